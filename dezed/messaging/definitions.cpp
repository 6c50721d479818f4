// Veto, channel and connection definitions. Veto and channel calls act in
// veto-and-channel mode (QX_FLAG3 3), connection calls in connection mode
// (QX_FLAG3 4); in any other mode they do nothing at all. The fill-ins
// write the row of their kind that the active server created last.
#include "dezed/messaging/messaging.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/trace.h"

namespace dz {

namespace {

using trace::Kind;

bool veto_mode() { return flag_is(sym::QX_FLAG3, 3); }
bool connection_mode() { return flag_is(sym::QX_FLAG3, 4); }

}  // namespace

Value QX_NEWVETO_body(plat::Args a) {
  if (!veto_mode()) return Value();
  double id = next_id(VETO_COUNT);
  // Type and handler circuit, branch and resistance hold no value until set.
  Value row = row_of({active(), id, a[0], Value(), Value(), Value(), Value()});
  plat::append(tbl(sym::QX_VETOS), row);
  if (trace::visible())
    trace::show(" Creating New VETO...", {{" VETO NAME       : ", plat::at(row, VetoRow::NAME), Kind::Text},
                                          {" VETO ID         : ", plat::at(row, VetoRow::ID), Kind::Number}});
  return Value();
}

Value QX_VTYPE_body(plat::Args a) {
  if (veto_mode()) plat::at(last_own_row(sym::QX_VETOS, "veto"), VetoRow::TYPE) = a[0];
  return Value();
}

Value QX_NEWCHANNEL_body(plat::Args a) {
  if (!veto_mode()) return Value();
  double id = next_id(CHANNEL_COUNT);
  // Type and atom, shell and subshell names hold no value until set.
  Value row = row_of({active(), id, a[0], Value(), Value(), Value(), Value()});
  plat::append(tbl(sym::QX_CHANNELS), row);
  if (trace::visible())
    trace::show(" Creating New CHANNEL...", {{" CHANNEL NAME       : ", plat::at(row, ChannelRow::NAME), Kind::Text},
                                             {" CHANNEL ID         : ", plat::at(row, ChannelRow::ID), Kind::Number}});
  return Value();
}

Value QX_CHTYPE_body(plat::Args a) {
  if (veto_mode()) plat::at(last_own_row(sym::QX_CHANNELS, "channel"), ChannelRow::TYPE) = a[0];
  return Value();
}

Value QX_NEWCONNECTION_body(plat::Args a) {
  if (!connection_mode()) return Value();
  double id = next_id(CONN_COUNT);
  // The type to the electron name start as the number 0; the target list
  // starts empty.
  Value row = Value::new_list(ConnectionRow::FIELDS);
  for (int f = ConnectionRow::TYPE; f <= ConnectionRow::ELECTRON; ++f) plat::at(row, f) = 0.0;
  plat::at(row, ConnectionRow::SERVER) = active();
  plat::at(row, ConnectionRow::ID) = id;
  plat::at(row, ConnectionRow::NAME) = a[0];
  plat::at(row, ConnectionRow::TARGETS) = Value::new_list();
  plat::append(tbl(sym::QX_CONNECTIONS), row);
  if (trace::visible())
    trace::show(" Creating New CONNECTION...",
                {{" CONNECTION NAME       : ", plat::at(row, ConnectionRow::NAME), Kind::Text},
                 {" CONNECTION ID         : ", plat::at(row, ConnectionRow::ID), Kind::Number}});
  return Value();
}

Value QX_CONTYPE_body(plat::Args a) {
  if (connection_mode()) plat::at(last_own_row(sym::QX_CONNECTIONS, "connection"), ConnectionRow::TYPE) = a[0];
  return Value();
}

Value QX_CONSET_body(plat::Args a) {
  if (!connection_mode()) return Value();
  // TYPE + k may address any field; one outside the row raises.
  Value& row = last_own_row(sym::QX_CONNECTIONS, "connection");
  plat::at(row, static_cast<double>(ConnectionRow::TYPE) + a[1].as_num("QX_CONSET")) = a[0];
  return Value();
}

Value QX_CONSERVER_body(plat::Args a) {
  if (connection_mode())
    plat::append(plat::at(last_own_row(sym::QX_CONNECTIONS, "connection"), ConnectionRow::TARGETS), a[0]);
  return Value();
}

}  // namespace dz
