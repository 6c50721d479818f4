// The receiving side of server messaging: what a server names to receive
// with, what its handlers ask about the event that arrived, the answer to
// a connect, and the input channel's subshell.
#include <string>

#include "dezed/access/access.h"
#include "dezed/lookup.h"
#include "dezed/messaging/in_memory.h"
#include "dezed/messaging/message_file.h"
#include "dezed/messaging/messaging.h"
#include "dezed/messaging/record_numbers.h"
#include "dezed/rows.h"
#include "dezed/store/store.h"
#include "platform/dbf/dbf.h"

namespace dz {

namespace {

namespace dbf = plat::dbf;

bool level_two() { return plat::num_eq(QX_GVSL(), 2, "link level"); }

bool event_is(double kind) { return plat::equals(active_field(EVENT_KIND), Value(kind)); }

// Opens the message file on the pending connect record of the active
// server and takes its record lock (shared::lock, which tries again while
// another process holds it); `held` runs under the lock, which stays until
// the file is closed (closing writes the change). With no pending connect
// (none handled yet) there is nothing to answer and the file is not
// opened; a pending number that names no record of the file (a file
// shortened since) answers nothing either: there is no record to mark and
// none whose sender could be recorded.
template <class Held, class Any>
void answer_pending_connect(Held&& held, Any&& any) {
  double n = active_field(PENDING_CONNECT).as_num("pending connect");
  if (n == 0) return;
  QX_OVFILE(std::string(msgfile::kFileName));
  if (msgfile::names_record(n)) {
    dbf::go_to(static_cast<long>(n));
    if (shared::lock(shared::Lock::Record)) held();
    any();
  }
  QX_CVFILE();
}

// In memory: the answer goes into the row of the last connect's sender,
// found by its whole name as the connect finds its targets.
void answer_in_memory(bool accept) {
  if (plat::len(tbl(sym::QX_SERVERS)) == 0) return;
  if (double s = memlink::find_server(QX_GSSNAME())) server_field(s, CONN_ACCEPTED) = accept;
}

}  // namespace

Value QX_SICH_body(plat::Args a) {
  active_field(INPUT_CHANNEL) = a[0];
  return Value();
}

Value QX_RECVETO_body(plat::Args a) {
  active_field(RECEIVING_VETO) = a[0];
  return Value();
}

Value QX_SENVETO_body(plat::Args a) {
  active_field(SENDING_VETO) = a[0];
  return Value();
}

Value QX_GSSNAME_body(plat::Args) { return sysmem(SENDER_NAME); }
Value QX_GSSTYPE_body(plat::Args) { return sysmem(SENDER_TYPE); }
Value QX_GSSEV_body(plat::Args) { return sysmem(SENDER_EIGEN); }

Value QX_RTCON_body(plat::Args) { return event_is(EventKind::CONNECT); }
Value QX_RTSD_body(plat::Args) { return event_is(EventKind::DATA); }
Value QX_RTSV_body(plat::Args) { return event_is(EventKind::VETO); }

Value QX_RVNAME_body(plat::Args) { return active_field(RECEIVED_VETO); }

// Through the message file the sender hears nothing of the answer, so it
// may always send; in memory the target's answer is in the sender's row.
Value QX_CONACC_body(plat::Args) {
  if (level_two()) return true;
  return active_field(CONN_ACCEPTED);
}

Value QX_ACCCON_body(plat::Args) {
  if (!level_two()) {
    answer_in_memory(true);
    return Value();
  }
  answer_pending_connect([] { dbf::field_put(msgfile::ConnectFields::ANSWER, "TRUE"); },
                         [] {
                           // Recorded also when the lock was refused: nothing
                           // reads the answer, so the exchange goes on as accepted.
                           auto recno = static_cast<double>(dbf::record_number());
                           plat::append(active_field(ACCEPTED_LIST), recno);
                           active_field(CONN_RECNO) = recno;
                           sysmem(CONN_TARGETS) = Value::list_of({dbf::field_get(msgfile::ConnectFields::SENDER)});
                         });
  return Value();
}

Value QX_REFCON_body(plat::Args) {
  if (!level_two()) {
    answer_in_memory(false);
    return Value();
  }
  answer_pending_connect([] { dbf::field_put(msgfile::ConnectFields::ANSWER, "FALSE"); }, [] {});
  return Value();
}

Value QX_OPCH_body(plat::Args a) {
  const Value& channels = tbl(sym::QX_CHANNELS);
  if (plat::len(channels) == 0) return false;
  // The first of the active server's channels whose name, upper-cased,
  // begins with the given one, upper-cased (converted at the first own
  // channel).
  Needle name(a[0], kUpperPrefix, "QX_OPCH", "channel name");
  std::size_t i =
      find_row({.table = sym::QX_CHANNELS, .server = &active(), .name = &name, .name_field = ChannelRow::NAME});
  if (i == 0) return false;
  Value row = plat::at(channels, i);  // held: loading may replace the table
  QX_SELECT(1.0, plat::at(row, ChannelRow::ATOM));
  QX_SELECT(2.0, plat::at(row, ChannelRow::SHELL));
  QX_SELECT(3.0, plat::at(row, ChannelRow::SUBSHELL));
  QX_LOADSUBSHELL();
  return true;
}

// Both work on whatever subshell is selected and whatever the electron
// list holds, not on a channel.
Value QX_CLOSECH_body(plat::Args) {
  QX_UPLOADSUBSHELL();
  return Value();
}

Value QX_CLEARCH_body(plat::Args) {
  QX_DAAE();
  return Value();
}

Value QX_GVDEC_body(plat::Args) { return Value(); }

}  // namespace dz
