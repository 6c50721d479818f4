// Idle resistances and the timed wait.
//
// An idle resistance is an address that a server registers to run again and
// again: QX_DOEVENTS runs every registered address, each as its own server,
// and QX_SLEEPT keeps running them while it waits.
#include <algorithm>

#include "dezed/circuits/circuits.h"
#include "dezed/rows.h"
#include "platform/os/clock.h"

namespace dz {

namespace {

// Between idle runs the timed wait gives the processor up for at most this
// long, so a wait does not spin a core; idle resistances still run about a
// thousand times a second.
constexpr double kWaitStep = 0.001;

// Whether the server of an idle row is shut down. An index that names no
// server row (0 among them: rows registered with no server active) counts
// as not shut down, so such a row still runs.
inline bool server_shut_down(const Value& index) {
  const Value& servers = tbl(sym::QX_SERVERS);
  if (!index.is_number()) return false;
  double i = index.num();
  if (i == g_server_pos.index) {  // a whole index of at least 1, seen before
    if (g_server_pos.pos > plat::len(servers)) return false;
    return plat::at(plat::at(servers, g_server_pos.pos), SHUTDOWN_FLAG).as_log("shutdown flag");
  }
  if (!(i >= 1) || i > static_cast<double>(plat::len(servers)) || i != static_cast<long long>(i))
    return false;
  return plat::at(servers, i, SHUTDOWN_FLAG).as_log("shutdown flag");
}

}  // namespace

Value QX_ADDRES_body(plat::Args a) {
  plat::append(tbl(sym::QX_IDLE), Value::list_of({active(), a[0]}));
  return {};
}

// Rows appended by an idle resistance run in the same call. A row is skipped
// when its own server is shut down, so a shut-down server's idle resistances
// stop while those of other servers go on.
Value QX_DOEVENTS_body(plat::Args) {
  if (plat::len(tbl(sym::QX_IDLE)) == 0) return {};
  Value caller = active();
  plat::Proc* callr = QX_CALLR_proc();
  for (std::size_t i = 1;; ++i) {
    const Value& idle = tbl(sym::QX_IDLE);
    if (i > plat::len(idle)) break;
    // The row is read in place up to the call: nothing runs before it.
    const Value& row = plat::at(idle, i);
    const Value& server = plat::at(row, IdleRow::SERVER);
    if (server_shut_down(server)) continue;
    active() = server;
    Value address = plat::at(row, IdleRow::ADDRESS);  // held: the call may rewrite the row
    plat::call(callr, &address, 1);
  }
  active() = caller;
  return {};
}

// Waits the given number of seconds (the number at the start of the text)
// on the monotonic clock, so a wait across midnight or a change of the
// clock lasts what it should. With more than 0 seconds the idle resistances
// run at least once.
Value QX_SLEEPT_body(plat::Args a) {
  double seconds = plat::text_to_number(a[0].as_str("QX_SLEEPT seconds"));
  if (!(seconds > 0)) return {};
  // Against a deadline, so that the last step slept reaches it exactly
  // even on a clock that moves only by the steps slept.
  double deadline = plat::clock().monotonic() + seconds;
  for (;;) {
    QX_DOEVENTS();
    double now = plat::clock().monotonic();
    if (now >= deadline) break;
    plat::clock().sleep(std::min(kWaitStep, deadline - now));
    if (plat::clock().monotonic() >= deadline) break;
  }
  return {};
}

Value QX_REPSTART_body(plat::Args) { return {}; }

Value QX_REPEND_body(plat::Args) { return {}; }

}  // namespace dz
