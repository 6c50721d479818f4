// Shared helpers for the run-time circuit tests: recording procedures
// ("probes") bound to resistance addresses, stand-ins for the start-up by
// server kind and the message poll, and builders for servers, circuits,
// branches and resistances.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dezed/dezed.h"
#include "support/proc_stand_in.h"
#include "support/runtime_fixture.h"

namespace runtest {

// Every probe call appends its name to the log. A probe named "I" or
// "J" (idle resistances) appends "I@n" with the active server n. An
// action may be attached to a name; it gets the number of the call
// (1 for the first). A run that makes more than `limit` probe calls
// fails with a runtime error, so no test can spin for ever.
struct Probes {
  std::vector<std::string> log;
  std::map<std::string, int> counts;
  std::map<std::string, std::function<void(int)>> actions;
  std::size_t limit = 2000;
  bool sys_answer = true;

  std::string joined() const;
  void on(const std::string& name, std::function<void(int)> action) { actions[name] = std::move(action); }
  // Shuts the active server down at the n-th call of `name`.
  void shutdown_at(const std::string& name, int n);
};

Probes& probes();

// Fixture: the framework switched on, probes registered and reset,
// QX_SYSWORK answering probes().sys_answer and QX_CVSER recording "POLL".
class RunTest : public dztest::RuntimeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::vector<std::unique_ptr<dztest::ProcStandIn>> stand_ins_;
};

// ---- Builders (circuit mode is set by circuit()) ----
// A server of type "Slave"; it becomes the active server.
void server(const std::string& name);
void circuit_mode();
// A circuit with switch `sw`; a non-empty `main` probe name binds the
// address "Main\<circuit>" to it as the circuit main resistance.
void circuit(const std::string& name, const std::string& sw, const std::string& main = "");
void branch(const std::string& name, const std::string& sw);
// A resistance of the last branch, bound to the probe `probe` under the
// address the run loop builds ("Circuits\C\B\R").
void resistance(const std::string& circuit, const std::string& branch, const std::string& name,
                const std::string& probe);
// The server main resistance bound to probe "S".
void server_main();
// An idle resistance of the active server bound to the probe.
void idle(const std::string& probe);

}  // namespace runtest
