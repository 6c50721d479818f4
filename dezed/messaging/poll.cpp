// The message file poll: at link level 2 a fired server reads the next
// record of "QX2.DBF" it has not looked at, one per pass of its run loop,
// and handles it when it is addressed to it: a connect, or a veto, data or
// disconnect of a connection it opened or accepted (its accepted list).
//
// The message file is never held open across a call into application
// code: the handlers may send, accept or refuse, and each of those opens
// and closes the file itself.
#include <string>
#include <string_view>

#include "dezed/circuits/circuits.h"
#include "dezed/lookup.h"
#include "dezed/messaging/in_memory.h"
#include "dezed/messaging/message_file.h"
#include "dezed/messaging/messaging.h"
#include "dezed/messaging/record_numbers.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/store.h"
#include "platform/dbf/dbf.h"

namespace dz {

namespace {

namespace dbf = plat::dbf;

void open_file() { QX_OVFILE(std::string(msgfile::kFileName)); }

using msgfile::field;

// The addressee field, trimmed and upper-cased, is the server's name,
// trimmed and upper-cased, as a whole.
bool addressed_here(std::string_view addressee_field) {
  return text_matches(field(addressee_field), active_field(SRV_NAME).as_str("server name"), kKey);
}

// QX_R4 read as a number, leading blanks ignored; 0 when it holds none.
double connection_recno() { return plat::text_to_number(field(msgfile::SendFields::CONNECTION)); }

bool holds_connection(const Value& n) {
  const Value& list = active_field(ACCEPTED_LIST);
  for (std::size_t i = 1; i <= plat::len(list); ++i)
    if (plat::equals(plat::at(list, i), n)) return true;
  return false;
}

// Marks the current record deleted under its record lock, released right
// after.
void mark_current_deleted() {
  if (!shared::lock(shared::Lock::Record)) return;
  dbf::mark_deleted();
  dbf::unlock();
}

// A call into application code with the message file closed; afterwards,
// when the record is still to be read or marked, the file is opened again
// on it.
void call_closed(const std::string& address, long back_to) {
  QX_CVFILE();
  QX_CALLR(address);
  if (back_to) {
    open_file();
    dbf::go_to(back_to);
  }
}

// Every veto row of the active server whose name, trimmed and upper-cased,
// equals its RECEIVING_VETO, trimmed and upper-cased, is called, in table
// order, with EVENT_KIND set just before each call.
void call_receiving_vetos(double kind, long back_to) {
  for (std::size_t i = 1; i <= plat::len(tbl(sym::QX_VETOS)); ++i) {
    Value row = plat::at(tbl(sym::QX_VETOS), i);
    if (!plat::equals(plat::at(row, VetoRow::SERVER), active())) continue;
    const std::string& wanted = active_field(RECEIVING_VETO).as_str("receiving veto");
    if (!text_matches(plat::at(row, VetoRow::NAME).as_str("veto name"), wanted, kKey)) continue;
    active_field(EVENT_KIND) = kind;
    call_closed(memlink::handler_address(row), back_to);
  }
}

void connect_record(long recno) {
  sysmem(SENDER_NAME) = dbf::field_get(msgfile::ConnectFields::SENDER);
  sysmem(SENDER_TYPE) = dbf::field_get(msgfile::ConnectFields::SENDER_TYPE);
  sysmem(SENDER_EIGEN) = dbf::field_get(msgfile::ConnectFields::SENDER_EIGEN);
  active_field(PENDING_CONNECT) = static_cast<double>(recno);
  // The handlers may accept or refuse; the record stays unmarked until a
  // disconnect of its connection.
  call_receiving_vetos(EventKind::CONNECT, 0);
}

enum class Kind { Other, Connect, Veto, Data, Disconnect };

// What the poll made of the current record: its kind, and for a veto,
// data or disconnect record the fields it read to take it (its connection
// record number and its sender as stored).
struct Incoming {
  Kind kind = Kind::Other;
  double connection = 0;
  Value sender;
};

// What veto and data records share first: the connection and its sender
// become the current ones, then the receiving vetos run.
void connection_event(const Incoming& in, long recno, double kind) {
  active_field(CONN_RECNO) = in.connection;
  sysmem(CONN_TARGETS) = Value::list_of({in.sender});
  call_receiving_vetos(kind, recno);
}

void veto_record(const Incoming& in, long recno) {
  // The veto name as sent, less the field's padding, as the in-memory
  // delivery sets it, before the handlers ask for it.
  active_field(RECEIVED_VETO) = plat::rtrim_blanks(field(msgfile::SendFields::ARGUMENT));
  connection_event(in, recno, EventKind::VETO);
  // The last own veto whose name begins with the one received.
  if (auto address = memlink::veto_handler(active().as_num("active server"),
                                           Value(plat::trim(field(msgfile::SendFields::ARGUMENT)))))
    call_closed(*address, recno);
  mark_current_deleted();
}

void data_record(const Incoming& in, long recno) {
  connection_event(in, recno, EventKind::DATA);
  double server = active().as_num("active server");
  if (const Value* found = memlink::input_channel(server)) {
    // Leading blanks are the sender's; only the field's padding goes.
    Value data = plat::rtrim_blanks(field(msgfile::SendFields::ARGUMENT));
    Value channel = *found;
    memlink::ChannelIds ids = memlink::channel_subshell_ids(channel);
    if (ids.atom.is_nil() || ids.shell.is_nil() || ids.subshell.is_nil())
      plat::bound_error("message poll: the input channel's subshell does not exist");
    double id = next_id(ELECTRON_COUNT);
    plat::append(tbl(sym::QX_VARS),
                 row_of({server, ids.atom, ids.shell, ids.subshell, id, kDatablock, kDataBlockName, data}));
  }
  mark_current_deleted();
}

void disconnect_record(const Incoming& in) {
  QX_VSL2DFCA(in.connection);
  mark_current_deleted();
}

// What the current record is to this server. A veto, data or disconnect
// record counts only on a connection the server holds whose connect
// record joins the record's sender: another server's number, or a number
// that names no connect record, cannot reach into a connection.
Incoming classify(long recno) {
  Incoming in;
  // The op code test: OP_CODE begins with the code.
  std::string op = field(msgfile::kOpCode);
  auto is = [&op](std::string_view code) { return plat::has_prefix(op, code); };
  if (is(msgfile::kConnect)) {
    if (addressed_here(msgfile::ConnectFields::TARGET)) in.kind = Kind::Connect;
    return in;
  }
  Kind kind = is(msgfile::kVeto)         ? Kind::Veto
              : is(msgfile::kData)       ? Kind::Data
              : is(msgfile::kDisconnect) ? Kind::Disconnect
                                         : Kind::Other;
  if (kind == Kind::Other || !addressed_here(msgfile::SendFields::TARGET)) return in;
  in.connection = connection_recno();
  if (!holds_connection(in.connection)) return in;
  in.sender = dbf::field_get(msgfile::SendFields::SENDER);
  if (msgfile::connect_between(in.connection, in.sender.str(), recno)) in.kind = kind;
  return in;
}

}  // namespace

Value QX_CVSER_body(plat::Args) {
  if (!plat::num_eq(QX_GVSL(), 2, "link level")) return Value();
  open_file();
  if (active_field(FIRST_POLL).as_log("first poll")) {
    // Every record already in the file is passed over for good.
    active_field(MSG_CURSOR) = static_cast<double>(dbf::record_count());
    active_field(FIRST_POLL) = false;
  }
  double cursor = active_field(MSG_CURSOR).as_num("message cursor");
  auto count = static_cast<double>(dbf::record_count());
  if (count < cursor) {
    // Shortened by another process: what is left was looked at or is
    // gone; new records are read from the new end on.
    active_field(MSG_CURSOR) = count;
    cursor = count;
  }
  if (count == cursor) {
    QX_CVFILE();
    return Value();
  }
  // The one record of this call: the cursor is past it whatever follows.
  auto recno = static_cast<long>(cursor) + 1;
  active_field(MSG_CURSOR) = static_cast<double>(recno);
  dbf::go_to(recno);
  Incoming in = classify(recno);
  switch (in.kind) {
    case Kind::Connect: connect_record(recno); break;
    case Kind::Veto: veto_record(in, recno); break;
    case Kind::Data: data_record(in, recno); break;
    case Kind::Disconnect: disconnect_record(in); break;
    case Kind::Other: break;
  }
  QX_CVFILE();
  return Value();
}

Value QX_VSL2ICA_body(plat::Args a) { return holds_connection(a[0]); }

Value QX_VSL2DFCA_body(plat::Args a) {
  double n = a[0].as_num("QX_VSL2DFCA");
  long back = dbf::record_number();
  const Value& list = active_field(ACCEPTED_LIST);
  for (std::size_t i = plat::len(list); i >= 1; --i)
    if (plat::equals(plat::at(list, i), Value(n))) plat::remove_at(list, static_cast<double>(i));
  // Only a record of the file is marked.
  if (msgfile::names_record(n)) {
    dbf::go_to(static_cast<long>(n));
    mark_current_deleted();
  }
  dbf::go_to(back);
  return Value();
}

}  // namespace dz
