/*
 * Builds small object-layer worlds for the tests and records what runs in them. Names bound
 * through bind() all share method_body, which logs each call in the static Calls record and then
 * runs the action a test stored under that name. Definitions are made top down, since each call
 * names only its own level and not its parent.
 */
#include "objects/obj_fixture.h"

namespace objtest {

// One record outlives the single tests, so SetUp and TearDown both replace it.
Calls& calls() {
  static Calls c;
  return c;
}

Value method_body(plat::Args a) {
  std::string name;
  int line = 0;
  // The running frame's name tells which of the registered names was called.
  plat::frame_at(0, &name, &line);
  const Value& in = dz::active_field(dz::IN_METHOD);
  std::string entry = name + " this=" + dz::active_field(dz::THIS_OBJECT).as_str("THIS_OBJECT") +
                      " in=" + (in.is_logical() && in.log() ? "T" : "F") + " (";
  for (std::size_t i = 0; i < a.count(); ++i) entry += (i ? "," : "") + plat::describe(a[i]);
  // Logged before the action runs, so an outer method stands ahead of the ones it calls.
  calls().log.push_back(entry + ")");
  auto act = calls().actions.find(name);
  if (act != calls().actions.end()) return act->second(a);
  return Value(name);
}

void ObjTest::SetUp() {
  DezedTest::SetUp();
  calls() = Calls{};
}

void ObjTest::TearDown() {
  calls() = Calls{};
  DezedTest::TearDown();
}

void ObjTest::server(const char* name) { dz::QX_NEWSERVER(name, "Slave", "000"); }

void ObjTest::subshell(const char* atom, const char* shell, const char* sub, std::vector<const char*> attrs) {
  dztest::structure_mode();
  dz::QX_NEWATOM(atom);
  dz::QX_NEWSHELL(shell);
  dz::QX_NEWSUBSHELL(sub);
  for (const char* a : attrs) dz::QX_NEWVAR(a, 1.0, Value());
}

void ObjTest::branch(const char* circuit, const char* br, std::vector<const char*> methods) {
  dztest::circuit_mode();
  dz::QX_NEWCIRCUIT(circuit);
  dz::QX_NEWBRANCH(br);
  for (const char* m : methods) dz::QX_NRESIS(m);
}

void ObjTest::gateway_defs() {
  dztest::structure_mode();
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("Other", 1.0, Value());
  dz::QX_NEWSHELL("L");
  dz::QX_NEWSUBSHELL("S");
  for (const char* a : {"Socket_Address", "Socket_Port", "DATASTR"}) dz::QX_NEWVAR(a, 1.0, "");
  dz::QX_NEWVAR("DATA_BLOCK", 2.0, "");
  dz::QX_NEWVAR("A_REF", 3.0, "");
  for (const char* a : {"Feedback", "MultiSend"}) dz::QX_NEWVAR(a, 1.0, false);
  branch("SYS_C1", "B1",
         {"CONNECT", "SENDDATA", "DATAARRIVAL", "CLOSE", "STARTUP", "SENDVETO", "NEW_CONNECTION", "LISTEN"});
}

void ObjTest::bind(const std::string& layout, const std::string& method, const std::string& proc) {
  plat::register_proc(proc, &method_body);
  // Layout SYS_C1\B1, method STARTUP and proc M_STARTUP bind "M_STARTUP()" to
  // Circuits\SYS_C1\B1\STARTUP.
  dz::QX_NEWR(proc + "()", "Circuits\\" + layout + "\\" + method);
}

ObjTest::Quit ObjTest::expect_quit(const std::function<void()>& f) {
  // Console output accumulates, so only the text past this length belongs to f; exceptions other
  // than QuitRequest pass through.
  std::size_t before = con().output().size();
  Quit q;
  try {
    f();
  } catch (const plat::QuitRequest& r) {
    q.code = r.exit_code;
  }
  q.output = con().output().substr(before);
  return q;
}

std::string ObjTest::log_text() {
  std::string r;
  for (const std::string& e : calls().log) r += (r.empty() ? "" : " | ") + e;
  return r;
}

}  // namespace objtest
