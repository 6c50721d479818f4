// The sending side of server messaging: connect to the current connection's
// targets, send them vetos and data, disconnect.
//
// Each operation takes one route: in memory (any link level but 2), the
// message file (level 2), or the gateway client's wrappers (level 2 with
// the gateway on, when the link is bound or a target has an access point).
#include <string>
#include <vector>

#include "dezed/messaging/in_memory.h"
#include "dezed/messaging/message_file.h"
#include "dezed/messaging/messaging.h"
#include "dezed/rows.h"
#include "dezed/store/store.h"
#include "dezed/upcalls.h"

namespace dz {

namespace {

enum class Route { Memory, Nothing, Gateway, Records };
enum class Op { Connect, Send, Disconnect };

bool level_two() { return plat::num_eq(QX_GVSL(), 2, "link level"); }

// The targets count as none when they are an empty list or the number 0.
bool no_targets(const Value& targets) {
  if (targets.is_number()) return targets.num() == 0;
  return plat::len(targets) == 0;
}

// Runs `f` on each target in list order. The list is held here: a handler
// that puts another list in CONN_TARGETS does not change this walk, and
// its length is read at each step, so one that shortens it cannot make the
// walk leave it.
template <class F>
void for_each_target(Value targets, F&& f) {
  if (no_targets(targets)) return;
  for (std::size_t i = 1; i <= plat::len(targets); ++i) {
    Value target = plat::at(targets, i);
    f(target);
  }
}

bool a_target_has_access_point(const Value& targets) {
  bool found = false;
  for_each_target(targets, [&](const Value& t) {
    if (!found) found = upcalls.has_access_point(t).as_log("QX_SSAP");
  });
  return found;
}

Route route(Op op) {
  if (!level_two()) return Route::Memory;
  Value targets = sysmem(CONN_TARGETS);
  if (no_targets(targets)) return Route::Nothing;
  bool on = sysmem(GATEWAY_ON).as_log("gateway on");
  bool bound = sysmem(GATEWAY_BOUND).as_log("gateway bound");
  if (bound) {
    if (op == Op::Send) return on ? Route::Gateway : Route::Records;
    if (op == Op::Disconnect) return Route::Gateway;
    // A connect while bound comes from the gateway's own connect method,
    // whose connection reaches the gateway server: the message file.
    return Route::Records;
  }
  // A disconnect while not bound has no link to close: the message file.
  if (on && op != Op::Disconnect && a_target_has_access_point(targets)) return Route::Gateway;
  return Route::Records;
}

// One record per target, built from the target.
template <class Build>
std::vector<msgfile::Record> records_for(const Value& targets, Build&& build) {
  std::vector<msgfile::Record> out;
  for_each_target(targets, [&](const Value& t) { out.push_back(build(t)); });
  return out;
}

// Veto, data and disconnect records: sender, target, the argument when
// there is one, and the sender's connection record number. To one target
// that is CONN_RECNO; to several, each record carries the sender's own
// connect record to its target, so that each target finds its connection
// (CONN_RECNO alone names only the connect record written last).
void send_records(std::string_view op, const Value* argument) {
  Value targets = sysmem(CONN_TARGETS);
  Value sender = active_field(SRV_NAME);
  std::string recno = msgfile::recno_text(active_field(CONN_RECNO));
  bool several = plat::len(targets) > 1;
  shared::append(msgfile::kFileName, [&] {
    return records_for(targets, [&](const Value& target) {
      Value number = several ? msgfile::own_connect_to(target, recno) : recno;
      using F = msgfile::SendFields;
      msgfile::Record r{{msgfile::kOpCode, op}, {F::SENDER, sender}, {F::TARGET, target}};
      if (argument) r.push_back({F::ARGUMENT, *argument});
      r.push_back({F::CONNECTION, number});
      if (argument) r.push_back({F::FLAG, "FALSE"});
      return r;
    });
  });
}

bool accepted() { return QX_CONACC().as_log("QX_CONACC"); }

}  // namespace

Value QX_CCONNECT_body(plat::Args) {
  const Value& connection = plat::at(tbl(sym::QX_CONNECTIONS), sysmem(CUR_CONN).as_num("current connection"));
  sysmem(CONN_TARGETS) = plat::at(connection, ConnectionRow::TARGETS);
  sysmem(SENDER_NAME) = active_field(SRV_NAME);
  sysmem(SENDER_TYPE) = active_field(SRV_TYPE);
  sysmem(SENDER_EIGEN) = active_field(SRV_EIGEN);
  switch (route(Op::Connect)) {
    case Route::Memory:
      for_each_target(sysmem(CONN_TARGETS), [](const Value& t) {
        if (double s = memlink::find_server(t)) memlink::call_receiving_veto(s, EventKind::CONNECT);
      });
      break;
    case Route::Nothing:
      break;
    case Route::Gateway:
      upcalls.gateway_connect();
      sysmem(GATEWAY_BOUND) = true;
      break;
    case Route::Records: {
      Value name = sysmem(SENDER_NAME), type = sysmem(SENDER_TYPE), eigen = sysmem(SENDER_EIGEN);
      Value targets = sysmem(CONN_TARGETS);
      shared::append(
          msgfile::kFileName,
          [&] {
            return records_for(targets, [&](const Value& target) {
              using F = msgfile::ConnectFields;
              return msgfile::Record{{msgfile::kOpCode, msgfile::kConnect}, {F::SENDER, name},
                                     {F::SENDER_TYPE, type},  {F::SENDER_EIGEN, eigen},
                                     {F::TARGET, target},     {F::ANSWER, "FALSE"}};
            });
          },
          // Each connect record written becomes the sender's connection.
          [](std::size_t, long recno) {
            active_field(CONN_RECNO) = static_cast<double>(recno);
            plat::append(active_field(ACCEPTED_LIST), static_cast<double>(recno));
          });
      break;
    }
  }
  return Value();
}

Value QX_CSV_body(plat::Args a) {
  if (!accepted()) return false;
  const Value& veto = a[0];
  switch (route(Op::Send)) {
    case Route::Memory:
      // Every receiving veto first, then the vetos of that name; the list
      // is read again for the second pass, as a handler may have changed it.
      for_each_target(sysmem(CONN_TARGETS), [&](const Value& t) {
        if (double s = memlink::find_server(t)) memlink::call_receiving_veto(s, EventKind::VETO, &veto);
      });
      for_each_target(sysmem(CONN_TARGETS), [&](const Value& t) {
        if (double s = memlink::find_server(t)) memlink::call_named_veto(s, veto);
      });
      break;
    case Route::Nothing:
      break;
    case Route::Gateway:
      upcalls.gateway_send_veto(veto);
      break;
    case Route::Records:
      send_records(msgfile::kVeto, &veto);
      break;
  }
  return Value();
}

Value QX_CSD_body(plat::Args a) {
  if (!accepted()) return false;
  const Value& data = a[0];
  switch (route(Op::Send)) {
    case Route::Memory:
      // Every receiving veto runs before any data are stored.
      for_each_target(sysmem(CONN_TARGETS), [](const Value& t) {
        if (double s = memlink::find_server(t)) memlink::call_receiving_veto(s, EventKind::DATA);
      });
      for_each_target(sysmem(CONN_TARGETS), [&](const Value& t) {
        if (double s = memlink::find_server(t)) memlink::store_in_input_channel(s, data);
      });
      break;
    case Route::Nothing:
      break;
    case Route::Gateway:
      upcalls.gateway_send_data(data);
      break;
    case Route::Records:
      send_records(msgfile::kData, &data);
      break;
  }
  return Value();
}

Value QX_CDISCONNECT_body(plat::Args) {
  switch (route(Op::Disconnect)) {
    case Route::Memory:
      // No target is told; the sender's CONN_ACCEPTED stays as it is.
      sysmem(CUR_CONN) = 0.0;
      sysmem(CONN_TARGETS) = 0.0;
      break;
    case Route::Nothing:
      break;
    case Route::Gateway:
      sysmem(GATEWAY_BOUND) = false;
      upcalls.gateway_disconnect();
      break;
    case Route::Records:
      send_records(msgfile::kDisconnect, nullptr);
      break;
  }
  return Value();
}

Value QX_SIC_body(plat::Args) { return Value(); }
Value QX_CBT_body(plat::Args) { return Value(); }
Value QX_CET_body(plat::Args) { return Value(); }
Value QX_CSIC_body(plat::Args) { return Value(); }
Value QX_CSOC_body(plat::Args) { return Value(); }
Value QX_CCPF_body(plat::Args) { return Value(); }
Value QX_CCGF_body(plat::Args) { return Value(); }

}  // namespace dz
