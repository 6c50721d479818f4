// Link-level-1 delivery: finding a target's server, its handlers and its
// input channel by linear scans in table order, and calling into it.
#include "dezed/messaging/in_memory.h"

#include "dezed/circuits/circuits.h"
#include "dezed/lookup.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"

namespace dz::memlink {

double find_server(const Value& name) {
  tbl(sym::QX_SERVERS);  // the table first: before QX_ON that is the error
  Needle wanted(name, kKey, "server name");
  wanted.prepare();
  return static_cast<double>(find_row({.table = sym::QX_SERVERS, .name = &wanted, .name_field = SRV_NAME}));
}

std::optional<std::string> veto_handler(double server, const Value& wanted) {
  // The wanted name is converted at the first own veto.
  Needle name(wanted, kUpperPrefix, "veto name");
  const Value index = server;
  std::size_t i = find_row({.table = sym::QX_VETOS, .server = &index, .name = &name, .name_field = VetoRow::NAME,
                            .take = Take::LastBackward});
  if (i == 0) return std::nullopt;
  return handler_address(plat::at(tbl(sym::QX_VETOS), i));
}

std::string handler_address(const Value& row) {
  return "Circuits\\" + plat::at(row, VetoRow::HANDLER_CIRCUIT).as_str("veto handler circuit") + "\\" +
         plat::at(row, VetoRow::HANDLER_BRANCH).as_str("veto handler branch") + "\\" +
         plat::at(row, VetoRow::HANDLER_RES).as_str("veto handler resistance");
}

void call_receiving_veto(double server, double event_kind, const Value* veto_name) {
  ActiveFor as(server);
  server_field(server, EVENT_KIND) = event_kind;
  if (veto_name) server_field(server, RECEIVED_VETO) = *veto_name;
  Value receiving = server_field(server, RECEIVING_VETO);
  if (auto address = veto_handler(server, receiving)) QX_CALLR(*address);
}

void call_named_veto(double server, const Value& veto_name) {
  ActiveFor as(server);
  if (auto address = veto_handler(server, veto_name)) QX_CALLR(*address);
}

const Value* input_channel(double server) {
  // The server's INPUT_CHANNEL is converted at its first own channel.
  Needle name(server_field(server, INPUT_CHANNEL), kUpperPrefix, "input channel", "channel name");
  const Value index = server;
  std::size_t i =
      find_row({.table = sym::QX_CHANNELS, .server = &index, .name = &name, .name_field = ChannelRow::NAME});
  return i ? &plat::at(tbl(sym::QX_CHANNELS), i) : nullptr;
}

ChannelIds channel_subshell_ids(const Value& channel) {
  // All three names are converted first: a name never filled in raises.
  auto name = [&](int field, const char* what) {
    Needle n = Needle::element(channel, field, kUpperPrefix, what, "element name");
    n.prepare();
    return n;
  };
  Needle names[] = {name(ChannelRow::ATOM, "input channel atom"), name(ChannelRow::SHELL, "input channel shell"),
                    name(ChannelRow::SUBSHELL, "input channel subshell")};
  // The channel's own server's rows; shells and subshells under the ids found.
  const Value& server = plat::at(channel, ChannelRow::SERVER);
  Value ids[3];
  resolve_path(subshell_path(), names, {.server = &server}, ids);
  return ChannelIds{ids[0], ids[1], ids[2]};
}

void store_in_input_channel(double server, const Value& data) {
  ActiveFor as(server);
  const Value* found = input_channel(server);
  if (!found) return;
  Value channel = *found;
  ChannelIds ids = channel_subshell_ids(channel);
  double id = next_id(ELECTRON_COUNT);
  plat::append(tbl(sym::QX_VARS), row_of({server, ids.atom, ids.shell, ids.subshell, id, kDatablock,
                                          kDataBlockName, data}));
}

}  // namespace dz::memlink
