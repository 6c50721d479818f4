// The run loop: QX_FIREON fires the active server and walks its circuits,
// branches and resistances pass after pass until it sees the server's
// shutdown flag; and the run-control calls around it.
//
// Every table, flag and direction is read afresh where the walk needs it,
// because the code it calls may change any of them while the run goes on;
// "the server" always means the one QX_AS names at that moment.
#include <string>
#include <vector>

#include "dezed/circuits/circuits.h"
#include "dezed/rows.h"
#include "dezed/circuits/walk_rows.h"
#include "dezed/upcalls.h"
#include "platform/dbf/dbf.h"

namespace dz {

namespace {

const Value& no_branch() {
  static const Value v("No branch");
  return v;
}
const Value& no_resistance() {
  static const Value v("No resistance");
  return v;
}

bool blank(const Value& v, const char* what) { return plat::is_blank(v.as_str(what)); }

// On when the text, less leading blanks, tabs, CR and LF, begins with "ON"
// in any case (trailing blanks cannot change a two-letter prefix).
bool switch_on(const Value& v) {
  const std::string& s = v.as_str("switch text");
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return s.size() - i >= 2 && (s[i] == 'O' || s[i] == 'o') && (s[i + 1] == 'N' || s[i + 1] == 'n');
}

inline bool owned(const Value& row, int srv_field) {
  return plat::equals(plat::at(row, srv_field), active());
}

// The shutdown test: the run ends when it sees the flag.
inline bool shut_down() { return active_field(SHUTDOWN_FLAG).as_log("shutdown flag"); }
bool restart_requested() { return active_field(RESTART_FLAG).as_log("restart flag"); }
// The shutdown test and the restart check that follows it at once, with
// nothing run between them: one lookup of the server row serves both.
inline bool shut_down_then_restart(bool* restart) {
  const Value& server = active_row();
  if (plat::at(server, SHUTDOWN_FLAG).as_log("shutdown flag")) return true;
  *restart = plat::at(server, RESTART_FLAG).as_log("restart flag");
  return false;
}

bool direction_is(const Value& d, double n) { return plat::equals(d, Value(n)); }

// Resistance addresses by row of QX_RES, built once per run. Texts never
// change in place, so while a row's three names are the very texts an
// entry was built from, the entry holds the address they make; any other
// name is built afresh.
class Addresses {
 public:
  // The reference stays valid until the next get().
  [[gnu::always_inline]] const Value& get(std::size_t row, const Value& circuit, const Value& branch,
                                         const Value& res) {
    std::size_t i = row - 1;
    if (i >= entries_.size()) [[unlikely]]
      entries_.resize(i + 1);
    Entry& e = entries_[i];
    if (!same_text(e.circuit, circuit) || !same_text(e.branch, branch) || !same_text(e.res, res))
        [[unlikely]] {
      std::string p = "Circuits\\";
      p += circuit.as_str("circuit name");
      p += '\\';
      p += branch.as_str("branch name");
      p += '\\';
      p += res.as_str("resistance name");
      e = Entry{circuit, branch, res, Value(std::move(p))};
    }
    return e.address;
  }

 private:
  // The held value is a text (or NIL, never built): one type test suffices.
  static bool same_text(const Value& held, const Value& v) {
    return v.is_text() && held.is_text() && held.text_rep() == v.text_rep();
  }
  struct Entry {
    Value circuit, branch, res, address;
  };
  std::vector<Entry> entries_;
};

// What one run keeps to itself: the server main resistance, read once when
// the run starts, the addresses it has built, the rows of each circuit,
// branch and server, and the two procedures it calls at every step.
struct Run {
  Value main;
  bool has_main = false;
  Addresses addresses;
  WalkRows circuits{1}, branches{2}, resistances{3};
  plat::Proc* callr = QX_CALLR_proc();
  plat::Proc* doevents = QX_DOEVENTS_proc();

  // QX_CALLR, in its frame as always, of an address that the walk holds for
  // the length of the call (in this Run or in a Visit): passed in place,
  // without the copy of a call by value.
  void call(const Value& address) const { plat::call(callr, &address, 1); }
  void idle() const { plat::call(doevents, nullptr, 0); }
};

// What a circuit entry reads; fixed for the whole visit.
struct Visit {
  Value id, name, main;
  bool has_main = false;
};

inline bool belongs(const Value& row, const Visit& c, const Value& branch) {
  return owned(row, ResistanceRow::SERVER) && plat::equals(plat::at(row, ResistanceRow::CIRCUIT), c.id) &&
         plat::equals(plat::at(row, ResistanceRow::BRANCH), branch);
}

// Each walk tests every row of its table in turn. A row that does not pass
// does nothing but the walk's checks after it (a restart check, a direction
// read), and the rows that follow it until the next that passes would only
// repeat those checks, with nothing run between, to the same answers. So
// after such a row the walk asks its WalkRows for the next row that passes
// and goes on there; where WalkRows cannot tell, at the row after.
enum class Step { Next, Leave, Shutdown };

// A resistance row of the branch in a first-to-last walk: the circuit main
// resistance before and after the resistance, the shutdown test around
// every call.
Step forward_step(Run& run, const Visit& c, const Value& branch_name, std::size_t k, const Value& row) {
  // The name is read in place: nothing runs between the length test and
  // the address being made, and the address is held by the run.
  const Value& name = plat::at(row, ResistanceRow::NAME);
  sysmem(RUN_RES) = name;
  const Value& address = run.addresses.get(k, c.name, branch_name, name);
  // The shutdown test before the first call is not repeated here: every
  // call of the walk is followed by a test, and nothing has run since the
  // last one, so this one would give its answer.
  if (c.has_main) {
    run.call(c.main);
    if (shut_down()) return Step::Shutdown;
  }
  run.call(address);
  if (shut_down()) return Step::Shutdown;
  if (c.has_main) {
    run.call(c.main);
    if (shut_down()) return Step::Shutdown;
  }
  run.idle();
  bool restart = false;
  if (shut_down_then_restart(&restart)) return Step::Shutdown;
  return restart ? Step::Leave : Step::Next;
}

// First to last, over the rows present at each step (rows appended on the
// way are reached).
bool walk_forward(Run& run, const Visit& c, const Value& branch, const Value& branch_name) {
  WalkRows::Hint hint;
  for (std::size_t k = 1;;) {
    const Value& res = tbl(sym::QX_RES);
    if (k > plat::len(res)) break;
    const Value& row = plat::at(res, k);
    if (belongs(row, c, branch)) {
      switch (forward_step(run, c, branch_name, k, row)) {
        case Step::Shutdown: return true;
        case Step::Leave: return false;
        case Step::Next: ++k;
      }
      continue;
    }
    if (restart_requested()) return false;
    const Value* const key[] = {&active(), &c.id, &branch};
    k = run.resistances.next(res, key, k + 1, hint).value_or(k + 1);
  }
  return false;
}

// A resistance row of the branch in a last-to-first walk: the server main
// resistance before the resistance, the circuit main resistance and the
// idle resistances after it, and one shutdown test at the end.
Step backward_step(Run& run, const Visit& c, const Value& branch_name, std::size_t k, const Value& row) {
  const Value& name = plat::at(row, ResistanceRow::NAME);
  sysmem(RUN_RES) = name;
  const Value& address = run.addresses.get(k, c.name, branch_name, name);
  if (run.has_main) run.call(run.main);
  run.call(address);
  if (c.has_main) run.call(c.main);
  run.idle();
  bool restart = false;
  if (shut_down_then_restart(&restart)) return Step::Shutdown;
  return restart ? Step::Leave : Step::Next;
}

// Last to first, over the rows present when the walk starts.
bool walk_backward(Run& run, const Visit& c, const Value& branch, const Value& branch_name) {
  WalkRows::Hint hint;
  for (std::size_t k = plat::len(tbl(sym::QX_RES)); k >= 1;) {
    const Value& row = plat::at(tbl(sym::QX_RES), k);
    if (belongs(row, c, branch)) {
      switch (backward_step(run, c, branch_name, k, row)) {
        case Step::Shutdown: return true;
        case Step::Leave: return false;
        case Step::Next: --k;
      }
      continue;
    }
    if (restart_requested()) return false;
    const Value* const key[] = {&active(), &c.id, &branch};
    k = k > 1 ? run.resistances.prev(tbl(sym::QX_RES), key, k - 1, hint).value_or(k - 1) : 0;
  }
  return false;
}

// The branches of one circuit; the direction is read before each branch
// row. A restart request leaves the walk with the flag still set.
bool walk_branches(Run& run, const Visit& c) {
  WalkRows::Hint hint;
  for (std::size_t j = 1;;) {
    const Value& branches = tbl(sym::QX_BRANCHES);
    if (j > plat::len(branches)) break;
    Value direction = active_field(WALK_DIR);
    // The row is read in place up to the walks, which get what they need
    // of it held.
    const Value& row = plat::at(branches, j);
    if (owned(row, BranchRow::SERVER) && plat::equals(plat::at(row, BranchRow::CIRCUIT), c.id)) {
      Value id = plat::at(row, BranchRow::ID);
      Value name = plat::at(row, BranchRow::NAME);
      const Value& on = plat::at(row, BranchRow::SWITCH);
      sysmem(RUN_BRANCH) = name;
      if (switch_on(on)) {
        if (direction_is(direction, WalkDir::DOWN) || direction_is(direction, WalkDir::DOWN_UP))
          if (walk_forward(run, c, id, name)) return true;
        // UP_DOWN walks last to first only, as UP does.
        if (direction_is(direction, WalkDir::UP) || direction_is(direction, WalkDir::DOWN_UP) ||
            direction_is(direction, WalkDir::UP_DOWN))
          if (walk_backward(run, c, id, name)) return true;
      }
      if (restart_requested()) return false;
      ++j;
      continue;
    }
    if (restart_requested()) return false;
    const Value* const key[] = {&active(), &c.id};
    j = run.branches.next(tbl(sym::QX_BRANCHES), key, j + 1, hint).value_or(j + 1);
  }
  return false;
}

// Circuit entry: the main resistance runs whether or not the circuit is on.
bool visit_circuit(Run& run, const Value& row) {
  Visit c{plat::at(row, CircuitRow::ID), plat::at(row, CircuitRow::NAME), plat::at(row, CircuitRow::MAIN)};
  Value on = plat::at(row, CircuitRow::SWITCH);
  sysmem(RUN_CIRCUIT) = c.name;
  sysmem(RUN_BRANCH) = no_branch();
  sysmem(RUN_RES) = no_resistance();
  c.has_main = !blank(c.main, "circuit main resistance");
  if (c.has_main) run.call(c.main);
  if (shut_down()) return true;
  return switch_on(on) && walk_branches(run, c);
}

// The server's circuits in table order, rows appended on the way included.
// A restart request starts the walk again at the first row. A server that
// owns no circuit row gets one shutdown test per pass, so that it too can
// be shut down.
bool walk_circuits(Run& run) {
  bool visited = false;
  WalkRows::Hint hint;
  for (std::size_t i = 1;;) {
    const Value& circuits = tbl(sym::QX_CIRCUITS);
    if (i > plat::len(circuits)) break;
    // Read in place: the visit takes what it needs of the row before it
    // runs anything.
    const Value& row = plat::at(circuits, i);
    bool own = owned(row, CircuitRow::SERVER);
    if (own) {
      visited = true;
      if (visit_circuit(run, row)) return true;
    }
    if (restart_requested()) {
      active_field(RESTART_FLAG) = false;
      i = 1;
    } else if (own) {
      ++i;
    } else {
      const Value* const key[] = {&active()};
      i = run.circuits.next(tbl(sym::QX_CIRCUITS), key, i + 1, hint).value_or(i + 1);
    }
  }
  return !visited && shut_down();
}

// The message file poll works in a work area of its own. The application's
// current table and record are noted in the state block, where the calls
// into application code made meanwhile find them, and selected again
// afterwards.
void poll() {
  std::string alias = plat::dbf::alias();
  long recno = plat::dbf::record_number();
  // One shared empty text, so that a pass with no table open builds none.
  static const Value empty("");
  sysmem(IN_POLL) = true;
  sysmem(SAVED_ALIAS) = alias.empty() ? empty : Value(alias);
  sysmem(SAVED_RECNO) = recno;
  upcalls.message_poll();
  sysmem(IN_POLL) = false;
  sysmem(SAVED_ALIAS) = empty;
  sysmem(SAVED_RECNO) = 0;
  if (alias.empty()) return;
  plat::dbf::select_alias(alias);
  plat::dbf::go_to(recno);
}

}  // namespace

Value QX_FIREON_body(plat::Args) {
  Run run;
  run.main = active_field(MAIN_RES);
  run.has_main = !blank(run.main, "server main resistance");
  if (run.has_main) run.call(run.main);
  if (!upcalls.start_up_by_kind().as_log("server start-up result")) return {};
  if (plat::len(tbl(sym::QX_CIRCUITS)) == 0) return {};
  for (;;) {
    run.idle();
    poll();
    if (walk_circuits(run)) return {};
  }
}

Value QX_SHUTDOWN_body(plat::Args) {
  active_field(SHUTDOWN_FLAG) = true;
  return {};
}

Value QX_RESTART_body(plat::Args) {
  active_field(RESTART_FLAG) = true;
  return {};
}

Value QX_SDDOWN_body(plat::Args) {
  active_field(WALK_DIR) = WalkDir::DOWN;
  return {};
}

Value QX_SDUP_body(plat::Args) {
  active_field(WALK_DIR) = WalkDir::UP;
  return {};
}

Value QX_SDDU_body(plat::Args) {
  active_field(WALK_DIR) = WalkDir::DOWN_UP;
  return {};
}

Value QX_SDUD_body(plat::Args) {
  active_field(WALK_DIR) = WalkDir::UP_DOWN;
  return {};
}

Value QX_SMSR_body(plat::Args a) {
  active_field(MAIN_RES) = a[0];
  return {};
}

Value QX_GACIRCUIT_body(plat::Args) { return sysmem(RUN_CIRCUIT); }

Value QX_GABRANCH_body(plat::Args) { return sysmem(RUN_BRANCH); }

Value QX_GARES_body(plat::Args) { return sysmem(RUN_RES); }

Value QX_MEFIREON_body(plat::Args) { return {}; }

}  // namespace dz
