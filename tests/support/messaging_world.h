// Servers, vetos, channels and connections for the messaging tests, built
// with the framework's own definition calls, and a log of what the veto
// handlers saw when they were called.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/dezed_fixture.h"

namespace dztest::msg {

// One handler call: which handler, which server was active, and the
// target's event fields and element count at that moment.
struct Seen {
  std::string label;
  double active;
  Value kind;
  Value received;
  std::size_t vars;
};

inline std::vector<Seen>& seen() {
  static std::vector<Seen> log;
  return log;
}

// T_EVENT('label'): the call text of every test handler.
inline Value t_event(plat::Args a) {
  const Value& as = dz::active();
  seen().push_back({a[0].str(), as.num(), dz::active_field(dz::EVENT_KIND), dz::active_field(dz::RECEIVED_VETO),
                    plat::len(plat::var(dz::sym::QX_VARS))});
  return Value();
}

// The acceptance test as the receiving side answers it: always true at
// link level 2, else the active server's CONN_ACCEPTED.
inline Value conacc_double(plat::Args) {
  if (plat::equals(dz::sysmem(dz::LINK_LEVEL), Value(2.0))) return true;
  return dz::active_field(dz::CONN_ACCEPTED);
}

inline std::vector<std::string> labels() {
  std::vector<std::string> out;
  for (const Seen& s : seen()) out.push_back(s.label);
  return out;
}

class MessagingTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    seen().clear();
    plat::register_proc("T_EVENT", &t_event);
    conacc_ = std::make_unique<ProcStandIn>("QX_CONACC", &conacc_double);
  }
  void TearDown() override {
    conacc_.reset();
    DezedTest::TearDown();
  }

  // A server whose vetos each call T_EVENT('<server>:<veto>'), with the
  // receiving veto `receiving`. Returns its index; it stays active.
  static double server(const std::string& name, std::initializer_list<std::string> vetos,
                       const std::string& receiving = "RV") {
    dz::QX_NEWSERVER(name, "Slave", "000");
    double index = dz::active().num();
    veto_mode();
    for (const std::string& v : vetos) {
      dz::QX_NEWVETO(v);
      dz::QX_NEWCIRCUIT("C");
      dz::QX_NEWBRANCH("B");
      dz::QX_NRESIS(v);
      dz::QX_NEWR("T_EVENT('" + name + ":" + v + "')", "Circuits\\C\\B\\" + v);
    }
    dz::server_field(Value(index), dz::RECEIVING_VETO) = receiving;
    return index;
  }

  // An input channel `channel` on the active server whose subshell is
  // DATA / K<shell> / INBOX, and that subshell itself.
  static void input_channel(const std::string& channel, const std::string& shell) {
    veto_mode();
    dz::QX_NEWCHANNEL(channel);
    dz::QX_NEWATOM("DATA");
    dz::QX_NEWSHELL("K" + shell);
    dz::QX_NEWSUBSHELL("INBOX");
    structure_mode();
    dz::QX_NEWATOM("DATA");
    dz::QX_NEWSHELL("K" + shell);
    dz::QX_NEWSUBSHELL("INBOX");
  }

  // A connection of the active server whose electron is DATA/K/P/MYCON,
  // to these targets.
  static void connection(std::initializer_list<Value> targets) {
    connection_mode();
    dz::QX_NEWCONNECTION("C1");
    dz::QX_CONSET("DATA", 5.0);
    dz::QX_CONSET("K", 6.0);
    dz::QX_CONSET("P", 7.0);
    dz::QX_CONSET("MYCON", 8.0);
    for (const Value& t : targets) dz::QX_CONSERVER(t);
  }

  // The sender "S" with one connection to these targets, selected.
  static double sender(std::initializer_list<Value> targets) {
    double s = server("S", {"SV"});
    connection(targets);
    EXPECT_TRUE(dz::QX_SCC("DATA", "K", "P", "MYCON").log());
    return s;
  }

  static void accept(double sender_index) {
    dz::server_field(Value(sender_index), dz::CONN_ACCEPTED) = true;
  }

 private:
  std::unique_ptr<ProcStandIn> conacc_;
};

}  // namespace dztest::msg
