// The gateway client: the definition built inside the server that asks for
// link level 3, the access points of the servers reached through the
// gateway server "TCPIP", binding, and the four wrappers through which the
// sends hand over to the client's object VSL3.
#include <string>

#include "dezed/circuits/circuits.h"
#include "dezed/gateway/gateway.h"
#include "dezed/gateway/gateway_off.h"
#include "dezed/lookup.h"
#include "dezed/messaging/messaging.h"
#include "dezed/objects/objects.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/store.h"

namespace dz {

namespace {

void flags(double f1, double f2, double f3) {
  plat::assign(sym::QX_FLAG, f1);
  plat::assign(sym::QX_FLAG2, f2);
  plat::assign(sym::QX_FLAG3, f3);
}

// The client's data: "DATA" / "K" with the connection electron "MYCON",
// and "DATA" / "L" / "S" with the electrons that become VSL3's attributes.
void define_data() {
  flags(1, 1, 1);  // structure mode
  QX_NEWATOM("DATA");
  QX_NEWSHELL("K");
  QX_NEWSUBSHELL("S");
  QX_NEWSUBSHELL("P");
  QX_NEWVAR("MYCON", 1.0, Value());
  QX_NEWSUBSHELL("D");
  QX_NEWSUBSHELL("F");
  QX_NEWSHELL("L");
  QX_NEWSUBSHELL("S");
  for (const char* name : {"Socket_Address", "Socket_Port", "DATASTR", "Feedback", "MultiSend"})
    QX_NEWVAR(name, 1.0, Value());  // no value, not the text "NULL"
}

// Circuit "SYS_C1": branch "B1" holds the methods, "B2" the main function.
void define_circuit() {
  flags(4, 3, 2);  // circuit mode
  QX_SMSR("CIRCUITS\\SYS_C1\\B1\\STARTUP");
  QX_NEWCIRCUIT("SYS_C1");
  QX_NEWBRANCH("B1");
  QX_BPATO(0.0);
  for (const char* res :
       {"CONNECT", "SENDDATA", "DATAARRIVAL", "CLOSE", "STARTUP", "SENDVETO", "NEW_CONNECTION", "LISTEN"})
    QX_NRESIS(res);
  QX_NEWBRANCH("B2");
  QX_BPATO(0.0);
  QX_NRESIS("MAIN");
}

// The veto "DATA_ARRIVAL" with its handler and the two channels; in this
// mode the circuit and structure calls fill in the rows being defined.
void define_veto_and_channels() {
  plat::assign(sym::QX_FLAG3, 3.0);  // veto-and-channel mode
  QX_NEWVETO("DATA_ARRIVAL");
  QX_VTYPE("GENERAL");
  QX_NEWCIRCUIT("SYS_C1");
  QX_NEWBRANCH("B1");
  QX_NRESIS("DATAARRIVAL");
  QX_NEWCHANNEL("MY_INPUT_CHANNEL");
  QX_CHTYPE("Input");
  QX_NEWATOM("DATA");
  QX_NEWSHELL("K");
  QX_NEWSUBSHELL("S");
  QX_NEWCHANNEL("MY_OUTPUT_CHANNEL");
  QX_CHTYPE("Output");
  QX_NEWATOM("DATA");
  QX_NEWSHELL("K");
  QX_NEWSUBSHELL("D");
}

// The connection "MYCON", whose only target is the gateway server.
void define_connection() {
  plat::assign(sym::QX_FLAG3, 4.0);  // connection mode
  QX_NEWCONNECTION("MYCON");
  QX_CONTYPE(1.0);
  QX_CONSET("MY_INPUT_CHANNEL", conset_k(ConnectionRow::INPUT));
  QX_CONSET("MY_OUTPUT_CHANNEL", conset_k(ConnectionRow::OUTPUT));
  QX_NEWATOM("DATA");
  QX_NEWSHELL("K");
  QX_NEWSUBSHELL("P");
  QX_CONSET("MYCON", conset_k(ConnectionRow::ELECTRON));
  QX_CONSERVER("TCPIP");
}

void bind_functions() {
  struct Binding {
    const char* call;
    const char* address;
  };
  static constexpr Binding bindings[] = {
      {"ravqin1()", "Circuits\\SYS_C1\\B1\\CONNECT"},
      {"ravqin2()", "Circuits\\SYS_C1\\B1\\SENDDATA"},
      {"ravqin3()", "Circuits\\SYS_C1\\B1\\DATAARRIVAL"},
      {"ravqin4()", "Circuits\\SYS_C1\\B1\\CLOSE"},
      {"ravqin5()", "Circuits\\SYS_C1\\B1\\STARTUP"},
      {"ravqin7()", "Circuits\\SYS_C1\\B1\\SENDVETO"},
      {"ravqin8()", "Circuits\\SYS_C1\\B1\\NEW_CONNECTION"},
      {"ravqin9()", "Circuits\\SYS_C1\\B2\\MAIN"},
      {"ravqin10()", "Circuits\\SYS_C1\\B1\\LISTEN"},
  };
  for (const Binding& b : bindings) QX_NEWR(b.call, b.address);
}

// GATEWAY_ON is cleared while a wrapped send runs, so that the method's own
// sends go to the message file; afterwards it has the value it had before
// (a wrapper called with the gateway off leaves it off).
void wrapped_send(const Value& text, const char* method) {
  with_gateway_off([&] {
    QX_OOP1("VSL3.DATASTR", text);
    QX_OOP2(method);
  });
}

}  // namespace

Value QX_L3STARTUP_body(plat::Args) {
  QX_IPCLI();
  return Value();
}

// Defines a complete client again at every call; nothing looks for one.
Value QX_IPCLI_body(plat::Args) {
  define_data();
  define_circuit();
  define_veto_and_channels();
  define_connection();
  bind_functions();
  QX_CALLR("Circuits\\SYS_C1\\B2\\MAIN");
  return Value();
}

Value QX_DSAP_body(plat::Args a) {
  plat::append(tbl(sym::QX_SAP), row_of({a[0], a[1], a[2]}));
  return Value();
}

// The first access point whose name, trimmed and upper-cased, is the whole
// given name so treated; its address and port go into VSL3.
Value QX_SSAP_body(plat::Args a) {
  const Value& points = tbl(sym::QX_SAP);
  if (plat::len(points) == 0) return false;
  Needle wanted(a[0], kKey, "QX_SSAP", "QX_SSAP: access point");
  wanted.prepare();
  std::size_t i = find_row({.table = sym::QX_SAP, .name = &wanted, .name_field = AccessPointRow::NAME});
  if (i == 0) return false;
  const Value& row = plat::at(points, i);
  Value address = plat::at(row, AccessPointRow::ADDRESS), port = plat::at(row, AccessPointRow::PORT);
  QX_OOP1("VSL3.SOCKET_ADDRESS", address);
  QX_OOP1("VSL3.SOCKET_PORT", port);
  return true;
}

Value QX_STARTBIND_body(plat::Args) {
  if (QX_SSAP(active_field(SRV_NAME)).as_log("QX_SSAP")) {
    QX_OOP2("VSL3.LISTEN()");
    sysmem(GATEWAY_BOUND) = true;
  }
  return Value();
}

Value QX_ENDBIND_body(plat::Args) { return Value(); }

Value QX_L3CON_body(plat::Args) {
  QX_OOP2("VSL3.CONNECT()");
  return Value();
}

Value QX_L3DIS_body(plat::Args) {
  QX_OOP2("VSL3.CLOSE()");
  return Value();
}

Value QX_L3SD_body(plat::Args a) {
  wrapped_send(a[0], "VSL3.SENDDATA()");
  return Value();
}

Value QX_L3SV_body(plat::Args a) {
  wrapped_send(a[0], "VSL3.SENDVETO()");
  return Value();
}

}  // namespace dz
