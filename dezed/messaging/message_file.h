// Records of the shared message file "QX2.DBF".
//
// Six character fields: OP_CODE, then QX_R1 to QX_R5, whose meaning depends
// on the op code (1 connect, 2 veto, 3 data, 4 disconnect). Records are only
// appended and marked deleted, so a record number names one record for the
// life of the file.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace dz::msgfile {

inline constexpr std::string_view kFileName = "QX2.DBF";

inline constexpr std::string_view kConnect = "1";
inline constexpr std::string_view kVeto = "2";
inline constexpr std::string_view kData = "3";
inline constexpr std::string_view kDisconnect = "4";

// One field of a record to write; fields left out stay blank.
struct FieldValue {
  std::string_view name;
  plat::Value value;
};
using Record = std::vector<FieldValue>;

// A connection record number as records carry it: right-aligned in 10.
std::string recno_text(const plat::Value& recno);

// Appends the records in order, each under a file lock of its own: the lock
// is tried once; refused, "Lock Process Failed" goes on a new console line
// and that record is left out. A granted record is appended, written,
// committed with every open table, and only then unlocked; `written` then
// gets its index and record number. The file is opened once around the
// whole batch and closed after it.
//
// Every value must be a text. They are all tested before the file is
// opened, so a wrong one raises with nothing written: a record that failed
// halfway would otherwise reach the file with its remaining fields blank.
void append_records(const std::vector<Record>& records,
                    const std::function<void(std::size_t index, long recno)>& written);

}  // namespace dz::msgfile
