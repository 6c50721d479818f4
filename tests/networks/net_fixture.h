// Fixture for the server kinds, start-up and network tests: the framework
// switched on, a call log that test procedures write to, and stand-ins for
// the hook registrations that the start-up calls and for the poll.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/dezed_fixture.h"

namespace nettest {

using plat::Value;

// What test procedures record, and what they do when called.
struct Log {
  std::vector<std::string> calls;
  std::map<std::string, std::function<void()>> actions;
  std::size_t limit = 200;  // a run that never ends fails instead of hanging

  std::string joined() const {
    std::string r;
    for (const auto& c : calls) r += (r.empty() ? "" : " ") + c;
    return r;
  }
};
Log& log();

// Records the entry "NAME@<active server>" and runs the action of NAME.
void record(const std::string& name);

class NetTest : public dztest::DezedTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A test procedure T_<name> that records <name>; callable by name.
  void probe(const std::string& name);
  // Stand-ins recording "SRDATA", "SRCODE", "SRVETO" and "POLL".
  void stand_in_hooks_and_poll();

  // A server; returns its index.
  static double server(const char* name, const char* type, const char* eigen = "000");
  // A switched-on circuit of the active server whose main resistance is
  // the test procedure T_<probe>.
  void circuit(const std::string& name, const std::string& probe);
  // The server main resistance of the active server, bound to T_<probe>.
  void server_main(const std::string& probe);

  static std::string text(const Value& v) { return plat::describe(v); }
  static Value& slot(int s) { return dz::sysmem(s); }

 private:
  std::vector<std::unique_ptr<dztest::ProcStandIn>> stand_ins_;
};

}  // namespace nettest
