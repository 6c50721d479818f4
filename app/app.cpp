#include "app/app.h"

#include "dezed/circuits/circuits.h"
#include "dezed/store/store.h"
#include "errorsys/errorsys.h"
#include "platform/core/runtime.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"

namespace app {

using plat::Value;

namespace {
constexpr const char* kAddress = "Circuits\\Main\\Main\\Main";
}

void register_procs() {
  INIT_VARNOKE_TELSIRA_S_proc();
  MAIN_proc();
  R8555908324_1_proc();
  STARTSERVER_proc();
}

// Switches the framework on and records the error map of the step function.
Value INIT_VARNOKE_TELSIRA_S_body(plat::Args) {
  dz::QX_ON();
  errorsys::QX_ESARES(kAddress, 45);
  errorsys::QX_ESAGOAL(kAddress, "Main");
  errorsys::QX_ESASTEP(kAddress, "The First Step", 0, 0);
  errorsys::QX_ESASTEP(kAddress, "mytime = System Time", 1, 1);
  errorsys::QX_ESASTEP(kAddress, "Print Text (NEW LINE) mytime", 2, 2);
  errorsys::QX_ESASTEP(kAddress, "WAIT ( 10 SECONDS)", 3, 3);
  return Value();
}

// Builds server, circuit, branch and resistance, binds the step function to
// the resistance and calls it once through its address.
Value MAIN_body(plat::Args a) {
  plat::declare_public("TRUE");
  plat::declare_public("FALSE");
  plat::assign("TRUE", true);
  plat::assign("FALSE", false);
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  static const char* const kParams[] = {"SP1", "SP2", "SP3", "SP4", "SP5", "SP6", "SP7", "SP8"};
  for (std::size_t i = 0; i < 8; ++i) plat::declare_private(plat::intern(kParams[i]), a[i]);
  // Structure mode, then circuit mode.
  plat::assign(dz::sym::QX_FLAG3, 1);
  plat::assign(dz::sym::QX_FLAG, 1);
  plat::assign(dz::sym::QX_FLAG2, 1);
  plat::assign(dz::sym::QX_FLAG, 4);
  plat::assign(dz::sym::QX_FLAG2, 3);
  plat::assign(dz::sym::QX_FLAG3, 2);
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_NEWBRANCH("Main");
  dz::QX_NRESIS("Main");
  // Veto-and-channel mode.
  plat::assign(dz::sym::QX_FLAG3, 3);
  dz::QX_NEWR("R8555908324_1()", kAddress);
  dz::QX_CALLR(kAddress);
  return Value();
}

// The step: the time of day on a new line, then up to ten seconds for a
// key. Each statement reports its own source line, which the error map
// turns into the step an error was raised in.
Value R8555908324_1_body(plat::Args) {
  plat::set_line(kStepHead);
  plat::Symbol* mytime = plat::intern("MYTIME");
  plat::set_line(kStepTime);
  plat::declare_private(mytime, plat::clock().time_of_day());
  plat::set_line(kStepPrint);
  plat::line_out({plat::var(mytime)});
  plat::set_line(kStepWait);
  plat::wait_key(10);
  plat::set_line(kStepEnd);
  return Value();
}

// Fires the active server's run loop (nothing in the program calls it).
Value STARTSERVER_body(plat::Args) {
  dz::QX_FIREON();
  return Value();
}

}  // namespace app
