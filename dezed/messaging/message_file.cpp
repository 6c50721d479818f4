// Reading and naming records of the shared message file.
#include "dezed/messaging/message_file.h"

#include <charconv>
#include <cmath>
#include <string>

#include "dezed/common.h"
#include "dezed/lookup.h"
#include "dezed/messaging/record_numbers.h"
#include "platform/dbf/dbf.h"

namespace dz::msgfile {

namespace dbf = plat::dbf;

std::string recno_text(const plat::Value& recno) {
  double n = recno.as_num("connection record number");
  // A whole number, as every record number is, without the general
  // number formatting; the same text as num_str10 gives.
  if (n >= 0 && n < 1e15 && n == std::floor(n)) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(n)).ptr;
    auto len = static_cast<std::size_t>(end - digits);
    std::string text(len < 10 ? 10 - len : 0, ' ');
    text.append(digits, len);
    return text;
  }
  return plat::num_str10(n);
}

std::string field(std::string_view name) { return dbf::field_get(name).as_str("message record"); }

namespace {

bool op_is(std::string_view code) { return plat::has_prefix(field(kOpCode), code); }

// Server names in records are compared whole, trimmed and upper-cased on
// both sides: a server named SERV is not SERVER1.
bool same_name(std::string_view stored, std::string_view name) { return text_matches(stored, name, kKey); }

}  // namespace

bool connect_between(double n, std::string_view name, long back_to) {
  // A connect record comes before every record of its connection.
  if (!(n >= 1 && n < static_cast<double>(back_to) && n == static_cast<double>(static_cast<long>(n)))) return false;
  dbf::go_to(static_cast<long>(n));
  bool joined = op_is(kConnect) &&
                (same_name(field(ConnectFields::SENDER), name) || same_name(field(ConnectFields::TARGET), name));
  dbf::go_to(back_to);
  return joined;
}

std::string own_connect_to(const plat::Value& target, const std::string& otherwise) {
  const std::string& me = active_field(SRV_NAME).as_str("server name");
  const std::string& to = target.as_str("connection target");
  const Value& list = active_field(ACCEPTED_LIST);
  for (std::size_t i = plat::len(list); i >= 1; --i) {
    const Value& entry = plat::at(list, i);
    if (!entry.is_number() || !names_record(entry.num())) continue;
    dbf::go_to(static_cast<long>(entry.num()));
    if (op_is(kConnect) && same_name(field(ConnectFields::SENDER), me) && same_name(field(ConnectFields::TARGET), to))
      return recno_text(entry);
  }
  return otherwise;
}

}  // namespace dz::msgfile
