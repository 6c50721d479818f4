// DBF tables in numbered work areas, shared between processes.
//
// Work areas are numbered from 1; each holds at most one open table, and
// one of them is the current area (area 1 at start). Every table is opened
// shared, for reading and writing. Operations on the current area that need
// a table raise "Workarea not in use" when it holds none; the queries
// record_number(), record_count(), alias() and deleted() answer 0, 0, "" and false.
//
// Locks are exclusive byte-range locks on the table file itself, the same
// layout for every process that shares the file:
//   header lock          1 byte at kLockBase (waits until granted; taken by
//                        an append while it extends the table)
//   record lock of n     1 byte at kLockBase + n (one try)
//   file lock            kLockBase bytes from kLockBase + 1 (one try)
// The locks belong to the work area: two areas of one process conflict as
// two processes do, and closing one area never drops another's locks.
//
// A table of another process may grow at any time: the record count is read
// from the file at each call. An appended record becomes visible only whole:
// it is written in one piece, under the header lock, when it is committed
// (commit_all, unlock, moving, locking, another append or closing), and then
// the new count in the header. When either write fails (a full disk, an I/O
// error), the file is put back byte for byte as the append found it before
// the header lock is released, and the write error is raised.
//
// Errors are raised through the program's error handler: a failed open as
// EG_OPEN carrying the OS code and may-default (the area then stays empty),
// a refused append lock as EG_APPENDLOCK with may-default; the rest cannot
// be defaulted. Paths are system paths (mapped through host_path).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/dbf/dbf_format.h"

namespace plat::dbf {

constexpr std::int64_t kLockBase = 1000000000;

// ---- Work areas ----
int current_area();
// Makes area n current; n of 0 or below selects the first free area.
void select_area(int n);
// Makes the lowest-numbered area with no table open current; returns it.
int select_free_area();
// Makes the area whose table has this alias (any case) current; an alias
// that no open table has raises "Alias does not exist".
void select_alias(std::string_view alias);
// Alias of the current area's table; "" when the area holds none.
std::string alias();
bool used();  // the current area holds a table

// ---- Opening and closing ----
// Opens the table at `path` in the current area (closing what the area
// held), shared and read-write, under `alias` or else the default alias:
// the file name without folder and extension, in capitals. An alias already
// used by another area raises "Alias already in use"; a header that does not
// fit the file raises EG_CORRUPTION. A file that cannot be opened raises
// EG_OPEN with the OS code (2 file not found, 3 path not found, also for a
// path holding a NUL byte, 5 access denied, 32 sharing violation); when the
// handler lets it default, open returns false and the area stays empty.
// Positions on record 1.
bool open(std::string_view path, std::string_view alias = {});
// Writes pending data, releases the area's locks, closes the table; the
// area becomes free and stays current. Nothing happens in an empty area.
void close();
void close_all();
// Writes every open table's pending record and header; with to_disk also
// flushes to disk the files written since their last flush (a table with
// nothing unwritten costs nothing).
void commit_all(bool to_disk = true);

// ---- Locks ----
// Releases the area's record locks, then tries the file lock once.
bool file_lock();
// Tries once to lock the current record, releasing the area's other record
// locks (with the file lock held, answers true at once).
bool record_lock();
// Releases the file lock and every record lock of the current area.
void unlock();

// ---- Records ----
// Clears the network-error flag, takes the header lock (waiting), adds a
// blank record after the last one and makes it current. Without the file
// lock the new record is locked (one try; refused: the header lock is
// released and EG_APPENDLOCK "Append lock failed" is raised; when it
// defaults, append_blank returns false and nothing is added).
bool append_blank();
// Moves to record n; a number beyond the last record (or below 1) positions
// on an empty record after the end.
void go_to(long n);
long record_number();
long record_count();
bool at_end();  // on the empty record after the end
bool deleted();
// Marks the current record deleted; needs the record lock or the file lock
// ("Lock required").
void mark_deleted();

// ---- Fields ----
// The stored text of a field of the current record, trailing blanks
// included. A name (any case) that is not a field raises.
Value field_get(std::string_view name);
// Writes a text into a field of the current record, cut to the field's
// width or filled up with blanks. Raises for a name that is not a field, a
// value that is not a text, the empty record after the end, and a record
// that the area has not locked ("Lock required").
void field_put(std::string_view name, const Value& v);
// The current table's fields, in order (empty for an empty area); for tests
// and tools, as are at_end() and create().
std::vector<Field> fields();
// The current table has a field of this name (any case); false for an
// empty area.
bool has_field(std::string_view name);

// ---- Files ----
// Creates an empty table file with these fields (the program itself never
// creates its tables; tests and tools do). Raises EG_CREATE on failure.
void create(std::string_view path, std::vector<Field> fields);

// Closes every table and makes area 1 current, as in a fresh process
// (between tests).
void reset_areas();

}  // namespace plat::dbf
