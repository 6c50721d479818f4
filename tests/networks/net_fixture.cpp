#include "networks/net_fixture.h"

namespace nettest {

Log& log() {
  static Log l;
  return l;
}

void record(const std::string& name) {
  Log& l = log();
  l.calls.push_back(name + "@" + plat::describe(dz::active()));
  if (l.calls.size() > l.limit) plat::fail(plat::EG_ARG, 999, "call limit reached", name);
  auto it = l.actions.find(name);
  if (it != l.actions.end()) {
    auto action = it->second;  // the action may replace itself
    action();
  }
}

namespace {

// One body for every test procedure: the frame's name says which one runs.
Value probe_body(plat::Args) {
  std::string name;
  plat::frame_at(0, &name, nullptr);
  record(name.substr(2));  // less the "T_"
  return Value();
}

#define STAND_IN(N) \
  Value stand_in_##N(plat::Args) { record(#N); return Value(); }
STAND_IN(SRDATA) STAND_IN(SRCODE) STAND_IN(SRVETO) STAND_IN(POLL)
#undef STAND_IN

}  // namespace

void NetTest::SetUp() {
  dztest::DezedTest::SetUp();
  log() = Log{};
}

void NetTest::TearDown() {
  stand_ins_.clear();
  log() = Log{};
  dztest::DezedTest::TearDown();
}

void NetTest::probe(const std::string& name) { plat::register_proc("T_" + name, probe_body); }

void NetTest::stand_in_hooks_and_poll() {
  stand_ins_.push_back(std::make_unique<dztest::ProcStandIn>("QX_SRDATA", stand_in_SRDATA));
  stand_ins_.push_back(std::make_unique<dztest::ProcStandIn>("QX_SRCODE", stand_in_SRCODE));
  stand_ins_.push_back(std::make_unique<dztest::ProcStandIn>("QX_SRVETO", stand_in_SRVETO));
  stand_ins_.push_back(std::make_unique<dztest::ProcStandIn>("QX_CVSER", stand_in_POLL));
}

double NetTest::server(const char* name, const char* type, const char* eigen) {
  dz::QX_NEWSERVER(name, type, eigen);
  return dz::active().num();
}

void NetTest::circuit(const std::string& name, const std::string& probe_name) {
  probe(probe_name);
  dztest::circuit_mode();
  dz::QX_NEWCIRCUIT(name);
  std::string address = "Main\\" + name;
  dz::QX_MRESIS(address);
  dz::QX_NEWR("T_" + probe_name + "()", address);
  dz::QX_MSWITCH("ON");
}

void NetTest::server_main(const std::string& probe_name) {
  probe(probe_name);
  std::string address = "Server\\" + probe_name;
  dz::QX_SMSR(address);
  dz::QX_NEWR("T_" + probe_name + "()", address);
}

}  // namespace nettest
