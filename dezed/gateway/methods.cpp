// The gateway client's methods (the resistances of "SYS_C1" / "B1", run
// through the object VSL3) and its main function ("SYS_C1" / "B2"). The
// methods turn a connect, a bind, a send and a close into message records
// for the gateway server "TCPIP"; they keep nothing of their own.
#include <string>

#include "dezed/gateway/gateway.h"
#include "dezed/gateway/gateway_off.h"
#include "dezed/lookup.h"
#include "dezed/messaging/messaging.h"
#include "dezed/objects/objects.h"
#include "dezed/rows.h"
#include "dezed/store/store.h"
#include "platform/os/console.h"
#include "platform/os/textfile.h"

namespace dz {

namespace {

constexpr char kEndOfFile = '\x1a';

// The methods that send data act only when run through the object layer.
bool in_method() { return QX_CASMETHOD().as_log("QX_CASMETHOD"); }

bool is_text(const Value& v, const char* text) { return v.is_text() && v.str() == text; }

// Makes the client's own connection current: the first connection of the
// active server named "MYCON" whose connection electron is DATA / K / P /
// MYCON, as the client definition made it. A prefix search over every
// server's connections could pick another server's client or a connection
// of the application whose names only begin alike. With none, the current
// connection stays, as after a selection that finds nothing.
void select_own_connection() {
  std::size_t i = find_row({.table = sym::QX_CONNECTIONS, .server = &active()}, [](const Value& row) {
    if (!is_text(plat::at(row, ConnectionRow::NAME), "MYCON")) return false;
    int f = ConnectionRow::ATOM;  // the connection electron's names, ATOM to ELECTRON
    for (const char* name : {"DATA", "K", "P", "MYCON"})
      if (!is_text(plat::at(row, f++), name)) return false;
    return true;
  });
  if (i != 0) sysmem(CUR_CONN) = i;
}

// CONNECT and LISTEN begin alike: the client's connection, a connect to
// its target, then the socket address and port as data. They speak to the
// gateway server itself, so their sends run with GATEWAY_ON cleared and go
// to the message file: with the gateway on, a gateway server that was given
// an access point would otherwise hand the connect back to this method,
// without end.
void open_link() {
  select_own_connection();
  QX_CCONNECT();
  QX_CSD(QX_OOP2("VSL3.SOCKET_ADDRESS"));
  QX_CSD(QX_OOP2("VSL3.SOCKET_PORT"));
}

// A switch the application may set before a bind: its ON or OFF veto.
void send_switch(const std::string& attribute) {
  bool on = QX_OOP2("VSL3." + attribute).as_log(attribute.c_str());  // anything but a logical raises
  QX_CSV(attribute + (on ? "ON" : "OFF"));
}

// The whole file, one final end-of-file character dropped; "" when it
// cannot be read.
std::string read_shared_folder_file() {
  std::string text = plat::textfile::read_all("VETOPATH.TXT").value_or("");
  if (!text.empty() && text.back() == kEndOfFile) text.pop_back();
  return text;
}

}  // namespace

// CONNECT
Value RAVQIN1_body(plat::Args) {
  if (!in_method()) return Value();
  with_gateway_off([] {
    open_link();
    QX_CSV("CONNECT");
  });
  return Value();
}

// SENDDATA
Value RAVQIN2_body(plat::Args) {
  if (!in_method()) return Value();
  QX_CSD(QX_OOP2("VSL3.DATASTR"));
  QX_CSV("SENDDATA");
  return Value();
}

// DATAARRIVAL: the handler of the client's veto; nothing to do.
Value RAVQIN3_body(plat::Args) { return Value(); }

// CLOSE
Value RAVQIN4_body(plat::Args) {
  QX_CSV("CLOSE");
  QX_CDISCONNECT();
  return Value();
}

// STARTUP: link level 2 and the shared folder from "VETOPATH.TXT", read
// anew at each run. Leading blanks and line breaks go, and so do trailing
// blanks together with one final line break (CR LF, LF or CR), which text
// editors put after the last line; it would otherwise end the folder name.
Value RAVQIN5_body(plat::Args) {
  std::string folder = plat::trim(read_shared_folder_file());
  if (folder.ends_with("\r\n"))
    folder.resize(folder.size() - 2);
  else if (folder.ends_with('\n') || folder.ends_with('\r'))
    folder.pop_back();
  folder = plat::rtrim_blanks(folder);
  QX_SVSL("2");
  QX_SVSP(folder);
  return Value();
}

// SENDVETO: the veto name travels as data.
Value RAVQIN7_body(plat::Args) {
  if (!in_method()) return Value();
  QX_CSD(QX_OOP2("VSL3.DATASTR"));
  QX_CSV("SENDVETO");
  return Value();
}

// NEW_CONNECTION: accepts a connect being delivered.
Value RAVQIN8_body(plat::Args) {
  if (QX_RTCON().as_log("QX_RTCON")) {
    plat::line_out_text("THERE ARE CONNECTION");
    QX_ACCCON();
  }
  return Value();
}

// The main function: the class VSL3 with its class object, started.
Value RAVQIN9_body(plat::Args) {
  QX_NCLASS("VSL3", Value(), "DATA:L:S", "SYS_C1\\B1");
  QX_OOP2("VSL3.STARTUP()");
  QX_OOP1("VSL3.FEEDBACK", false);
  QX_OOP1("VSL3.MULTISEND", false);
  return Value();
}

// LISTEN: as CONNECT, then the bind and its two switches.
Value RAVQIN10_body(plat::Args) {
  with_gateway_off([] {
    open_link();
    QX_CSV("BIND");
    send_switch("MULTISEND");
    send_switch("FEEDBACK");
  });
  return Value();
}

}  // namespace dz
