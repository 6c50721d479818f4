/*
 * Builds servers, binds recording handlers to event slots and reports which of them ran. A handler
 * registered by name runs one shared body, which logs the name with the active server and then
 * runs any action a test stored under that name. The log and the actions are process-wide, so they
 * are cleared around each test. Binding switches the active server for a moment and then puts the
 * earlier one back.
 */
#include "hooks/hook_fixture.h"

namespace hooktest {

namespace {

// Order matters: slot n is entry n - 1, so slot 1 is atom_open and slot 23 is Veto_refused.
const std::vector<std::string> kAddresses = {
    "Circuits\\networks_data_events\\Atoms_Events\\atom_open",
    "Circuits\\networks_data_events\\Atoms_Events\\atom_close",
    "Circuits\\networks_data_events\\Shells_Events\\shell_open",
    "Circuits\\networks_data_events\\Shells_Events\\shell_close",
    "Circuits\\networks_data_events\\SubShells_Events\\subshell_open",
    "Circuits\\networks_data_events\\SubShells_Events\\subshell_close",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_add",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_delete",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_read",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_change",
    "Circuits\\networks_data_events\\Vessels_Events\\vessel_open",
    "Circuits\\networks_data_events\\Vessels_Events\\vessel_close",
    "Circuits\\networks_data_events\\Reactions_Events\\Reaction_open",
    "Circuits\\networks_data_events\\Reactions_Events\\Reaction_close",
    "Circuits\\networks_Code_events\\Circuit_Events\\Circuit_Start",
    "Circuits\\networks_Code_events\\Circuit_Events\\Circuit_end",
    "Circuits\\networks_Code_events\\Branch_Events\\Branch_Start",
    "Circuits\\networks_Code_events\\Branch_Events\\Branch_end",
    "Circuits\\networks_Code_events\\Resistances_Events\\Resistance_Start",
    "Circuits\\networks_Code_events\\Resistances_Events\\Resistance_end",
    "Circuits\\networks_veto_events\\Veto_Events\\Veto_request",
    "Circuits\\networks_veto_events\\Veto_Events\\Veto_accepted",
    "Circuits\\networks_veto_events\\Veto_Events\\Veto_refused"};

// One body for every test handler: the frame's name says which one runs.
Value handler_body(plat::Args) {
  std::string name;
  plat::frame_at(0, &name, nullptr);
  name = name.substr(2);  // less the "T_"
  // Logged before the action runs, so a handler whose action raises still shows in calls().
  calls().push_back(name + "@" + plat::describe(dz::active()));
  auto& acts = actions();
  auto it = acts.find(name);
  if (it != acts.end()) {
    auto action = it->second;  // the action may replace itself
    action();
  }
  return Value();
}

}  // namespace

// Slots count from 1; with at(), slot 0 or 24 throws std::out_of_range instead of reading outside
// the table.
const std::string& address(int slot) { return kAddresses.at(static_cast<std::size_t>(slot - 1)); }

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

std::map<std::string, std::function<void()>>& actions() {
  static std::map<std::string, std::function<void()>> a;
  return a;
}

std::string joined() {
  std::string r;
  for (const auto& c : calls()) r += (r.empty() ? "" : " ") + c;
  return r;
}

void HookTest::SetUp() {
  dztest::DezedTest::SetUp();
  calls().clear();
  actions().clear();
}

void HookTest::TearDown() {
  // Actions may capture the fixture's this, so they must not outlive the test.
  calls().clear();
  actions().clear();
  dztest::DezedTest::TearDown();
}

double HookTest::server(const char* name, const char* type, const char* eigen) {
  dz::QX_NEWSERVER(name, type, eigen);
  return dz::active().num();
}

// QX_SYSWORK takes no server argument: it relies on server() having just made the new one active.
double HookTest::started(const char* name, const char* type) {
  double index = server(name, type);
  dz::QX_SYSWORK();
  return index;
}

void HookTest::bind(double server, int slot, const std::string& call_text) {
  Value caller = dz::active();
  dztest::set_active(server);
  dz::QX_NEWR(call_text, address(slot));
  plat::assign(dz::sym::QX_AS, caller);
}

// For example, handler(3, 5, "A") registers T_A and binds "T_A()" to address(5) for server 3; when
// it runs as that server it logs "A@3".
void HookTest::handler(double server, int slot, const std::string& name) {
  plat::register_proc("T_" + name, handler_body);
  bind(server, slot, "T_" + name + "()");
}

std::size_t HookTest::total_hooks() {
  std::size_t n = 0;
  for (int s = 1; s <= 23; ++s) n += count(s);
  return n;
}

}  // namespace hooktest
