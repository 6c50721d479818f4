// Fixture for the event hook tests: the framework switched on, test
// handlers that record the server they run as, and a small world of a
// network, a member and event servers built through the start-up by kind.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/dezed_fixture.h"

namespace hooktest {

using plat::Value;

// The fixed handler address of each slot, as the registration stores it.
const std::string& address(int slot);

// Test handler T_<name> records "<name>@<active server>" in calls(), then
// runs actions()[<name>] when there is one.
std::vector<std::string>& calls();
std::map<std::string, std::function<void()>>& actions();
std::string joined();

class HookTest : public dztest::DezedTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new server (it becomes the active one); returns its index.
  static double server(const char* name, const char* type, const char* eigen = "000");
  // A new server whose start-up by kind runs at once; returns its index.
  static double started(const char* name, const char* type);
  // Binds `call_text` to the slot's address for `server`; QX_AS is kept.
  static void bind(double server, int slot, const std::string& call_text);
  // Binds handler T_<name> for `server` in `slot`.
  static void handler(double server, int slot, const std::string& name);

  // The hook list of a slot, and readable forms of it.
  static Value& hooks(int slot) { return plat::at(table(dz::sym::QX_QXSYS), slot); }
  static std::size_t count(int slot) { return plat::len(hooks(slot)); }
  static std::string hook_text(int slot, double n) {
    return plat::describe(plat::at(hooks(slot), n));
  }
  static std::string slot_text(int slot) { return plat::describe(hooks(slot)); }
  static std::size_t total_hooks();
  // Fires the slot; the answer must be a logical.
  static bool fire(int slot) { return dz::QX_SYSRUN(static_cast<double>(slot)).as_log("answer"); }
};

}  // namespace hooktest
