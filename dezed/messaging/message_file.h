// Records of the shared message file "QX2.DBF".
//
// Six character fields: OP_CODE, then QX_R1 to QX_R5, whose meaning depends
// on the op code (1 connect, 2 veto, 3 data, 4 disconnect; see ConnectFields
// and SendFields). Records are only appended (through shared::append) and
// marked deleted, so a record number names one record for the life of the
// file.
#pragma once

#include <string>
#include <string_view>

#include "dezed/store/shared.h"
#include "platform/core/value.h"

namespace dz::msgfile {

inline constexpr std::string_view kFileName = "QX2.DBF";

inline constexpr std::string_view kConnect = "1";
inline constexpr std::string_view kVeto = "2";
inline constexpr std::string_view kData = "3";
inline constexpr std::string_view kDisconnect = "4";

inline constexpr std::string_view kOpCode = "OP_CODE";
// A connect record: its sender's name, type and eigenvalue, its target's
// name, and the target's answer ("FALSE" until the target accepts, "TRUE",
// or refuses, "FALSE").
struct ConnectFields {
  static constexpr std::string_view SENDER = "QX_R1", SENDER_TYPE = "QX_R2", SENDER_EIGEN = "QX_R3",
                                    TARGET = "QX_R4", ANSWER = "QX_R5";
};
// A veto, data or disconnect record: its sender's and target's names, the
// veto name or the data (nothing in a disconnect), the connection record
// number, and "FALSE" (nothing in a disconnect).
struct SendFields {
  static constexpr std::string_view SENDER = "QX_R1", TARGET = "QX_R2", ARGUMENT = "QX_R3", CONNECTION = "QX_R4",
                                    FLAG = "QX_R5";
};

using shared::Record;

// A connection record number as records carry it: right-aligned in 10.
std::string recno_text(const plat::Value& recno);

// ---- On the message file, open and current ----

// A field of the current record as stored, blanks included.
std::string field(std::string_view name);

// Record n, before record `back_to` (a connect record comes before every
// record of its connection), is a connect record and `name` is one of its
// two ends (its sender QX_R1 or its addressee QX_R4). The current record is
// moved to n and back to `back_to`.
bool connect_between(double n, std::string_view name, long back_to);

// The number of the connect record that the active server wrote to
// `target`: the last such entry of its accepted list (which holds the
// connections it opened), as records carry it; `otherwise` when there is
// none. Moves the current record.
std::string own_connect_to(const plat::Value& target, const std::string& otherwise);

}  // namespace dz::msgfile
