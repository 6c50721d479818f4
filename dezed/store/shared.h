// The shared files of the shared folder: taking their locks while other
// processes work on them, and the one way records are appended to them
// (the server register "QX1.DBF" and the message file "QX2.DBF").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace dz::shared {

// How long a refused lock is tried again, in all, before the step is
// skipped: long enough to outlast another process's commit under load,
// short enough that a lock held for good costs one pause.
inline constexpr double kLockWaitSeconds = 2.0;

enum class Lock {
  File,    // the file lock of the current work area's table
  Record,  // the record lock of its current record
};

// Takes the lock, trying again after a short pause that grows while
// another process holds it, for at most kLockWaitSeconds in all (measured
// by the installed clock, which also does the waiting). Refused
// throughout: "Lock Process Failed" on a new console line, and false.
bool lock(Lock what);

// This process's lock tries after a refusal so far, and the pauses among
// them (for the figures of the benchmarks).
struct LockRetries {
  std::uint64_t tries = 0;
  std::uint64_t pauses = 0;
};
LockRetries lock_retries();

// One field of a record to append; fields left out stay blank.
struct FieldValue {
  std::string_view name;
  plat::Value value;
};
using Record = std::vector<FieldValue>;

// Appends records to the shared file `file_name`, each under a file lock
// of its own (lock(Lock::File)): appended, written whole, committed, and
// only then unlocked; a record whose lock is refused is left out, and
// `written` (when given) gets the index and record number of each one
// written. The file is opened once around the batch and closed after it.
//
// Every value must be a text and every field named must be a field of the
// file. Both are tested before the first lock, and a fault raises with
// the file closed and as it was. Any raise from inside the batch also
// closes the file and releases its locks first, so no half record is
// committed later and no lock outlives the call.
//
// `build` makes the records once the file is open and current, so that it
// can read the file (the message file's connection numbers).
void append(std::string_view file_name, const std::function<std::vector<Record>()>& build,
            const std::function<void(std::size_t index, long recno)>& written = nullptr);

}  // namespace dz::shared

namespace dz {

// Registers a new server in the shared register ("QX1.DBF"), as
// QX_NEWSERVER does at link level 2: one record {name, type, eigenvalue}
// through the append above.
void register_server_shared(const plat::Value& name, const plat::Value& type,
                            const plat::Value& eigen);

}  // namespace dz
