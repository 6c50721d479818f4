// Reading and naming records of the shared message file.
#include "dezed/messaging/message_file.h"

#include <string>

#include "dezed/dezed.h"
#include "dezed/messaging/record_numbers.h"
#include "platform/dbf.h"

namespace dz::msgfile {

namespace dbf = plat::dbf;

std::string recno_text(const plat::Value& recno) {
  return plat::num_str10(recno.as_num("connection record number"));
}

bool same_name(std::string_view stored, std::string_view name) {
  return plat::upper(plat::trim(stored)) == plat::upper(plat::trim(name));
}

std::string field(std::string_view name) { return dbf::field_get(name).as_str("message record"); }

bool op_is(std::string_view code) { return plat::has_prefix(field("OP_CODE"), code); }

bool connect_between(double n, std::string_view name, long back_to) {
  if (!names_record(n)) return false;
  dbf::go_to(static_cast<long>(n));
  bool joined = op_is(kConnect) && (same_name(field("QX_R1"), name) || same_name(field("QX_R4"), name));
  dbf::go_to(back_to);
  return joined;
}

std::string own_connect_to(const plat::Value& target, const std::string& otherwise) {
  const std::string& me = as_field(SRV_NAME).as_str("server name");
  const std::string& to = target.as_str("connection target");
  const Value& list = as_field(ACCEPTED_LIST);
  for (std::size_t i = plat::len(list); i >= 1; --i) {
    const Value& entry = plat::at(list, static_cast<double>(i));
    if (!entry.is_number() || !names_record(entry.num())) continue;
    dbf::go_to(static_cast<long>(entry.num()));
    if (op_is(kConnect) && same_name(field("QX_R1"), me) && same_name(field("QX_R4"), to))
      return recno_text(entry);
  }
  return otherwise;
}

}  // namespace dz::msgfile
