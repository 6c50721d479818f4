// Veto, channel and connection definitions. Veto and channel calls act in
// veto-and-channel mode (QX_FLAG3 3), connection calls in connection mode
// (QX_FLAG3 4); in any other mode they do nothing at all. The fill-ins
// write the row of their kind that the active server created last.
#include "dezed/messaging/messaging.h"
#include "dezed/store/rows.h"
#include "dezed/store/trace.h"

namespace dz {

namespace {

using trace::Kind;

bool veto_mode() { return flag_is(sym::QX_FLAG3, 3); }
bool connection_mode() { return flag_is(sym::QX_FLAG3, 4); }

constexpr int kConnectionFields = 13;
constexpr int kConnTargets = 13;

}  // namespace

Value QX_NEWVETO_body(plat::Args a) {
  if (!veto_mode()) return Value();
  double id = next_id(VETO_COUNT);
  // Type and handler circuit, branch and resistance hold no value until set.
  Value row = row_of({active(), id, a[0], Value(), Value(), Value(), Value()});
  plat::append(tbl(sym::QX_VETOS), row);
  if (trace::visible())
    trace::show(" Creating New VETO...", {{" VETO NAME       : ", plat::at(row, 3), Kind::Text},
                                          {" VETO ID         : ", plat::at(row, 2), Kind::Number}});
  return Value();
}

Value QX_VTYPE_body(plat::Args a) {
  if (veto_mode()) plat::at(last_own_row(sym::QX_VETOS, "veto"), 4) = a[0];
  return Value();
}

Value QX_NEWCHANNEL_body(plat::Args a) {
  if (!veto_mode()) return Value();
  double id = next_id(CHANNEL_COUNT);
  // Type and atom, shell and subshell names hold no value until set.
  Value row = row_of({active(), id, a[0], Value(), Value(), Value(), Value()});
  plat::append(tbl(sym::QX_CHANNELS), row);
  if (trace::visible())
    trace::show(" Creating New CHANNEL...", {{" CHANNEL NAME       : ", plat::at(row, 3), Kind::Text},
                                             {" CHANNEL ID         : ", plat::at(row, 2), Kind::Number}});
  return Value();
}

Value QX_CHTYPE_body(plat::Args a) {
  if (veto_mode()) plat::at(last_own_row(sym::QX_CHANNELS, "channel"), 4) = a[0];
  return Value();
}

Value QX_NEWCONNECTION_body(plat::Args a) {
  if (!connection_mode()) return Value();
  double id = next_id(CONN_COUNT);
  // Fields 4 to 12 start as the number 0; the target list starts empty.
  Value row = Value::new_list(kConnectionFields);
  for (int f = 4; f < kConnTargets; ++f) plat::at(row, f) = 0.0;
  plat::at(row, 1) = active();
  plat::at(row, 2) = id;
  plat::at(row, 3) = a[0];
  plat::at(row, kConnTargets) = Value::new_list();
  plat::append(tbl(sym::QX_CONNECTIONS), row);
  if (trace::visible())
    trace::show(" Creating New CONNECTION...",
                {{" CONNECTION NAME       : ", plat::at(row, 3), Kind::Text},
                 {" CONNECTION ID         : ", plat::at(row, 2), Kind::Number}});
  return Value();
}

Value QX_CONTYPE_body(plat::Args a) {
  if (connection_mode()) plat::at(last_own_row(sym::QX_CONNECTIONS, "connection"), 4) = a[0];
  return Value();
}

Value QX_CONSET_body(plat::Args a) {
  if (!connection_mode()) return Value();
  // 4 + k may address any field; one outside the row raises.
  Value& row = last_own_row(sym::QX_CONNECTIONS, "connection");
  plat::at(row, 4 + a[1].as_num("QX_CONSET")) = a[0];
  return Value();
}

Value QX_CONSERVER_body(plat::Args a) {
  if (connection_mode())
    plat::append(plat::at(last_own_row(sym::QX_CONNECTIONS, "connection"), kConnTargets), a[0]);
  return Value();
}

}  // namespace dz
