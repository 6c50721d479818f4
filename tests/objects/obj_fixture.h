// Fixture for the object layer: a server with the gateway client's data and
// method definitions, classes built on their own subshells and branches,
// test methods that record how they were called, and the fatal errors
// caught as the quit requests they are.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/dezed_fixture.h"

namespace objtest {

using plat::Value;

// What the test methods record, and what each does when called.
struct Calls {
  std::vector<std::string> log;
  std::map<std::string, std::function<Value(plat::Args)>> actions;
};
Calls& calls();

// The body of every test method: records
// "NAME this=<THIS_OBJECT> in=<T|F> (<args>)" and runs the action of NAME.
Value method_body(plat::Args a);

class ObjTest : public dztest::DezedTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new Slave server, which becomes the active one.
  void server(const char* name = "GW");
  // The gateway client's definitions: atom DATA with shell K (subshell S
  // holding "Other") and shell L (subshell S holding the five attributes
  // and a DATABLOCK), circuit SYS_C1 with branch B1 and its 8 resistances.
  void gateway_defs();
  // A subshell ATOM:SH:SUB with VARIABLE electrons `attrs`.
  void subshell(const char* atom, const char* shell, const char* sub, std::vector<const char*> attrs);
  // A circuit and branch with resistances `methods`.
  void branch(const char* circuit, const char* br, std::vector<const char*> methods);
  // Binds "Circuits\<layout>\<method>" to a test method named `proc`
  // ("<proc>()" as call text).
  void bind(const std::string& layout, const std::string& method, const std::string& proc);

  // Runs `f`, which must end the program; gives the exit code (-1 when it
  // returned) and what it wrote to the console meanwhile.
  struct Quit {
    int code = -1;
    std::string output;
  };
  Quit expect_quit(const std::function<void()>& f);

  Value field_of_as(int f) { return dz::active_field(f); }
  static std::string text(const Value& v) { return plat::describe(v); }
  static std::string log_text();
};

}  // namespace objtest
