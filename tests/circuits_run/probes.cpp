/*
 * Records every procedure call a test provokes as one entry in a shared log, so that a test can
 * compare the order of calls with a single string. Procedures bound to resistance addresses end in
 * one function that logs, counts and then runs the action attached to the name. The fixture resets
 * this shared state around each test and puts recording procedures in place of the start-up and
 * the poll. The builders write the framework's tables through its own calls, so servers, circuits,
 * branches and resistances must be added in that order.
 */
#include "probes.h"

namespace runtest {

namespace {

plat::Value record(const std::string& name) {
  Probes& p = probes();
  std::string entry = name;
  if (name == "I" || name == "J") entry += "@" + plat::describe(dz::active());
  // Logged before the action runs, so calls the action provokes come after this entry.
  p.log.push_back(entry);
  // With the default limit of 2000 the 2001st entry raises; that call is logged but neither
  // counted nor acted on.
  if (p.log.size() > p.limit) plat::fail(plat::EG_ARG, 999, "probe limit reached", name);
  int n = ++p.counts[name];
  auto it = p.actions.find(name);
  if (it != p.actions.end()) {
    auto action = it->second;  // the action may replace itself
    action(n);
  }
  return {};
}

#define PROBE(N) \
  plat::Value probe_##N(plat::Args) { return record(#N); }
PROBE(S) PROBE(M) PROBE(M1) PROBE(M2) PROBE(M3) PROBE(R1) PROBE(R2) PROBE(R3) PROBE(R4)
PROBE(I) PROBE(J) PROBE(POLL)
#undef PROBE

plat::Value sys_probe(plat::Args) {
  record("SYS");
  return probes().sys_answer;
}

}  // namespace

std::string Probes::joined() const {
  std::string r;
  for (const auto& s : log) r += (r.empty() ? "" : " ") + s;
  return r;
}

void Probes::shutdown_at(const std::string& name, int n) {
  // Replaces an action already set for the name. The server shut down is the one active at that
  // moment, not at registration.
  on(name, [n](int k) {
    if (k == n) dz::QX_SHUTDOWN();
  });
}

Probes& probes() {
  static Probes p;
  return p;
}

void RunTest::SetUp() {
  dztest::RuntimeTest::SetUp();
  dz::register_procs();
  // The probes live in one static object, so logs, counts, actions and limits would otherwise leak
  // from test to test.
  probes() = Probes{};
  struct P {
    const char* name;
    plat::ProcFn fn;
  };
  for (P p : {P{"T_S", probe_S}, P{"T_M", probe_M}, P{"T_M1", probe_M1}, P{"T_M2", probe_M2},
              P{"T_M3", probe_M3}, P{"T_R1", probe_R1}, P{"T_R2", probe_R2}, P{"T_R3", probe_R3},
              P{"T_R4", probe_R4}, P{"T_I", probe_I}, P{"T_J", probe_J}})
    plat::register_proc(p.name, p.fn);
  stand_ins_.push_back(std::make_unique<dztest::ProcStandIn>("QX_SYSWORK", sys_probe));
  stand_ins_.push_back(std::make_unique<dztest::ProcStandIn>("QX_CVSER", probe_POLL));
  dz::QX_ON();
}

void RunTest::TearDown() {
  stand_ins_.clear();
  probes() = Probes{};
  dztest::RuntimeTest::TearDown();
}

void server(const std::string& name) { dz::QX_NEWSERVER(name, "Slave", "000"); }

void circuit_mode() {
  plat::assign("QX_FLAG", 4);
  plat::assign("QX_FLAG2", 3);
  plat::assign("QX_FLAG3", 2);
}

void circuit(const std::string& name, const std::string& sw, const std::string& main) {
  circuit_mode();
  dz::QX_NEWCIRCUIT(name);
  if (!main.empty()) {
    std::string address = "Main\\" + name;
    dz::QX_MRESIS(address);
    dz::QX_NEWR("T_" + main + "()", address);
  }
  dz::QX_MSWITCH(sw);
}

void branch(const std::string& name, const std::string& sw) {
  dz::QX_NEWBRANCH(name);
  dz::QX_BSWITCH(sw);
}

// `circuit` and `branch` only shape the address; the row goes to the last branch, so they must
// name the last ones added.
void resistance(const std::string& circuit, const std::string& branch, const std::string& name,
                const std::string& probe) {
  dz::QX_NRESIS(name);
  dz::QX_NEWR("T_" + probe + "()", "Circuits\\" + circuit + "\\" + branch + "\\" + name);
}

void server_main() {
  dz::QX_SMSR("Server\\Main");
  dz::QX_NEWR("T_S()", "Server\\Main");
}

// Repeating a probe binds the same address again but appends another row, so it runs once per row.
void idle(const std::string& probe) {
  std::string address = "Idle\\" + probe;
  dz::QX_NEWR("T_" + probe + "()", address);
  dz::QX_ADDRES(address);
}

}  // namespace runtest
