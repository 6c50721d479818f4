// The answer QX_CALLR keeps on an address value that it is given again and
// again: every change that can alter "the first matching row" must be seen
// at the next call of that same value.
#include <functional>

#include "dezed/circuits/binding_index.h"
#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Holds no "(", so a test can append an argument list to it, as in kAddress + "()".
const char* const kAddress = "Circuits\\Main\\Main\\Main";

std::vector<std::string> g_calls;
// Stands behind the call texts "P(...)". It records the arguments after evaluation, with a comma
// and no blank between them, so the text P(7, 'x') is recorded as P(7,"x"). The record shows which
// row's call text ran.
Value memo_probe(plat::Args a) {
  std::string text = "P(";
  for (std::size_t i = 0; i < a.count(); ++i) text += (i ? "," : "") + plat::describe(a[i]);
  g_calls.push_back(text + ")");
  return Value();
}

// A procedure frame with private variables hiding the public ones, as a
// calling procedure's privates would.
void with_private(plat::Symbol* name, Value v, const std::function<void()>& body) {
  // The guard must exist before the private is declared and must outlive body(). When it goes out
  // of scope the private goes with it, and the next call sees the public variable again.
  plat::FrameGuard frame("CALLER");
  plat::declare_private(name, std::move(v));
  body();
}

// Gives the tests two servers and the recording procedure P. Bindings made right after SetUp
// belong to server 1.
class AddressMemo : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    g_calls.clear();
    plat::register_proc("P", &memo_probe);
    dz::QX_NEWSERVER("Server1", "Slave", "000");
    dz::QX_NEWSERVER("Server2", "Slave", "000");
    // QX_NEWSERVER makes the new server the active one, so without this line the first bindings
    // would be stored for server 2.
    set_active(1);
  }
};

// Builds a row by hand in the layout that QX_NEWR appends: server in field 1, call text in field
// 2, address in field 3. Cases use it to replace a whole row in place.
Value binding(double server, const char* call, const Value& address) {
  return Value::list_of({server, call, address});
}

struct MemoCase {
  const char* what;
  // Run before the first call and between the two calls of the one
  // address value; the calls made by both are compared.
  std::function<void(const Value& address)> before;
  std::function<void(const Value& address)> change;
  // The recorded calls joined by single blanks. A lookup that finds no binding records nothing, so
  // the case "unbound, then bound" expects just "P(1)" although QX_CALLR runs twice.
  const char* calls;
};
// GoogleTest finds this function by the type of its argument and prints the case's description
// when it fails, in place of the bytes of the struct.
void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.what; }

class MemoChanges : public AddressMemo, public ::testing::WithParamInterface<MemoCase> {};

// The first call leaves an answer on the value, change() then alters what that answer depends on,
// and the second call must give what a fresh search would. A stale answer shows up as the first
// call's text repeated.
TEST_P(MemoChanges, TheSecondCallSeesTheChange) {
  const Value address(kAddress);  // one value, so its kept answer is reused
  GetParam().before(address);
  dz::QX_CALLR(address);
  GetParam().change(address);
  dz::QX_CALLR(address);
  std::string joined;
  for (const auto& c : g_calls) joined += (joined.empty() ? "" : " ") + c;
  EXPECT_EQ(joined, GetParam().calls);
}

// Fetches the variable anew at each use, because several cases put another table in its place.
Value& resistances() { return plat::var(s::QX_RESISTANCES); }
// Rows count from 1. The result is a reference, so an assignment through it changes the table in
// place.
Value& binding_row(double n) { return plat::at(resistances(), n); }

INSTANTIATE_TEST_SUITE_P(
    AddressMemo, MemoChanges,
    ::testing::Values(
        MemoCase{"unbound, then bound",
                 [](const Value&) {},
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 "P(1)"},
        MemoCase{"an earlier binding of another server appended",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value&) {
                   // The new row 2 belongs to server 2, which stays active. The second call must
                   // therefore skip row 1, its earlier hit, and run P(2).
                   set_active(2);
                   dz::QX_NEWR("P(2)", kAddress);
                 },
                 "P(1) P(2)"},
        MemoCase{"a later binding of the same server appended",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value&) { dz::QX_NEWR("P(2)", kAddress); },
                 "P(1) P(1)"},
        MemoCase{"the table replaced by QX_ON",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value&) {
                   // The new binding is row 1 of a one-row table, just as the old one was. Row
                   // number and table length alone would not reveal the change.
                   dz::QX_ON();
                   dz::QX_NEWSERVER("S", "Slave", "000");
                   dz::QX_NEWR("P(2)", kAddress);
                 },
                 "P(1) P(2)"},
        MemoCase{"the table assigned by the application",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value&) {
                   // Again one row at the same position, but in a list that QX_NEWR did not build.
                   plat::assign(s::QX_RESISTANCES, Value::list_of({Value::list_of({1, "P(3)", kAddress})}));
                 },
                 "P(1) P(3)"},
        MemoCase{"the table emptied in place",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value&) { plat::resize(resistances(), 0); },
                 "P(1)"},
        MemoCase{"the active server changed",
                 [](const Value&) {
                   // Row 1 belongs to server 1 and row 2 to server 2. Going back to server 1 makes
                   // the first call hit row 1, and the table itself stays untouched between the
                   // calls.
                   dz::QX_NEWR("P(1)", kAddress);
                   set_active(2);
                   dz::QX_NEWR("P(2)", kAddress);
                   set_active(1);
                 },
                 [](const Value&) { set_active(2); },
                 "P(1) P(2)"},
        MemoCase{"the hit row's address rewritten",
                 [](const Value&) {
                   // Row 2 has the same server and address, so it becomes the first match as soon
                   // as row 1 stops matching.
                   dz::QX_NEWR("P(1)", kAddress);
                   dz::QX_NEWR("P(2)", kAddress);
                 },
                 [](const Value&) { plat::at(binding_row(1), 3) = "elsewhere"; },
                 "P(1) P(2)"},
        MemoCase{"the hit row's address rewritten with an equal text",
                 [](const Value&) {
                   // The rewrite stores a separate value with the same text. Row 1 still matches
                   // and must win over row 2, so an answer dropped because of the write has to be
                   // found again.
                   dz::QX_NEWR("P(1)", kAddress);
                   dz::QX_NEWR("P(2)", kAddress);
                 },
                 [](const Value&) { plat::at(binding_row(1), 3) = Value(std::string(kAddress)); },
                 "P(1) P(1)"},
        MemoCase{"the hit row's server rewritten",
                 [](const Value&) {
                   dz::QX_NEWR("P(1)", kAddress);
                   dz::QX_NEWR("P(2)", kAddress);
                 },
                 [](const Value&) { plat::at(binding_row(1), 1) = 2; },
                 "P(1) P(2)"},
        MemoCase{"the hit row's call text rewritten",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value&) { plat::at(binding_row(1), 2) = "P(5)"; },
                 "P(1) P(5)"},
        MemoCase{"the hit row replaced",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value& a) { binding_row(1) = binding(1, "P(9)", a); },
                 "P(1) P(9)"},
        MemoCase{"the hit row replaced by one of another server",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value& a) { binding_row(1) = binding(2, "P(9)", a); },
                 "P(1)"},
        MemoCase{"a row before the hit removed",
                 [](const Value&) {
                   // The hit starts as row 2 and moves to row 1 when the row before it goes. A
                   // kept row number 2 would then lie past the end of the table.
                   dz::QX_NEWR("P(0)", "before");
                   dz::QX_NEWR("P(1)", kAddress);
                 },
                 [](const Value&) { plat::remove_at(resistances(), 1); },
                 "P(1) P(1)"},
        MemoCase{"the hit row removed and another appended",
                 [](const Value&) {
                   dz::QX_NEWR("P(0)", "before");
                   dz::QX_NEWR("P(1)", kAddress);
                   dz::QX_NEWR("P(2)", kAddress);
                 },
                 [](const Value&) {
                   // Removing row 2 moves P(2) into its place, and the append brings the length
                   // back to 3. Position and length both look unchanged, yet row 2 now holds
                   // another call.
                   plat::remove_at(resistances(), 2);
                   dz::QX_NEWR("P(3)", "after");
                 },
                 "P(1) P(2)"},
        MemoCase{"a private QX_AS of a calling procedure",
                 [](const Value&) {
                   dz::QX_NEWR("P(1)", kAddress);
                   set_active(2);
                   dz::QX_NEWR("P(2)", kAddress);
                   set_active(1);
                 },
                 [](const Value& a) {
                   // This case makes three calls: P(1) for the public server 1, P(2) while the
                   // private QX_AS is 2, and P(1) again once the frame is gone.
                   with_private(s::QX_AS, 2, [&] { dz::QX_CALLR(a); });
                 },
                 "P(1) P(2) P(1)"},
        MemoCase{"a private QX_RESISTANCES of a calling procedure",
                 [](const Value&) { dz::QX_NEWR("P(1)", kAddress); },
                 [](const Value& a) {
                   // The private table has its match in row 1 too, so an answer kept for the
                   // public table must not be used on it, nor the other way round afterwards.
                   with_private(s::QX_RESISTANCES, Value::list_of({Value::list_of({1, "P(7)", kAddress})}),
                                [&] { dz::QX_CALLR(a); });
                 },
                 "P(1) P(7) P(1)"}));

// The argument list is cut from the value itself at every call, also when
// the lookup's answer is kept.
TEST_F(AddressMemo, ArgumentListsOfKeptAddresses) {
  // The argument list takes the place of the last two characters of the call text: "P()" with "(7,
  // 'x')" becomes "P(7, 'x')". The blank before "(" and those after ")" do not count.
  dz::QX_NEWR("P()", kAddress);
  const Value with_args(std::string(kAddress) + " (7, 'x')  ");
  const Value empty_args(std::string(kAddress) + "()");
  // The second pass repeats both values with answers already kept. Both hit the same row, so an
  // argument list stored with that row would show up in the wrong call.
  for (int i = 0; i < 2; ++i) {
    dz::QX_CALLR(with_args);
    dz::QX_CALLR(empty_args);
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"P(7,\"x\")", "P()", "P(7,\"x\")", "P()"}));
}

// Two values of one text, and one value called for two servers in turn,
// each find their own binding.
TEST_F(AddressMemo, EqualTextsAndAlternatingServers) {
  dz::QX_NEWR("P(1)", kAddress);
  set_active(2);
  // The leading blank and the lower case show that a stored address still matches kAddress despite
  // such differences.
  dz::QX_NEWR("P(2)", " circuits\\main\\main\\main");
  const Value a(kAddress), b(kAddress);
  // Going back to server 1 in the third step checks that the answer kept for server 2 is not used
  // for it.
  for (double server : {1.0, 2.0, 1.0, 2.0}) {
    set_active(server);
    dz::QX_CALLR(a);
    dz::QX_CALLR(b);
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"P(1)", "P(1)", "P(2)", "P(2)", "P(1)", "P(1)", "P(2)",
                                               "P(2)"}));
}

// The kept answer agrees with the plain scan, for held values, over random
// changes: rows appended, rows removed, the table replaced, the active
// server changed, and a row rewritten or replaced (the row that a value's
// lookup hits, or any other).
TEST_F(AddressMemo, KeptAnswersAgreeWithTheScan) {
  // Several texts share one key when looked up: "A", " a" and "A(" do, and so do "B(1)" and "b ".
  // One change to a row can thus alter the answers of several held values.
  const char* texts[] = {"A", " a", "B(1)", "b ", "A(", "", "Circuits\\X", "circuits\\x (2)"};
  constexpr unsigned kTexts = sizeof texts / sizeof texts[0];
  // The values live through all rounds, so an answer kept in one round meets the changes of the
  // next.
  std::vector<Value> held;
  for (const char* t : texts) held.emplace_back(t);
  // A fixed seed gives the same sequence of changes in each run, so a failing round number can be
  // reproduced.
  unsigned seed = 7;
  auto pick = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the higher ones are used. n
    // must not be 0.
    return (seed >> 16) % n;
  };
  auto scan = [](const Value& v) {
    std::string key;
    // Without a "(" find() gives npos, and substr() then takes the whole text.
    dz::normalize_address(std::string_view(v.str()).substr(0, v.str().find('(')), key);
    return dz::find_binding_by_scan(key);
  };
  for (int round = 0; round < 4000; ++round) {
    Value& t = resistances();
    std::size_t n = plat::len(t);
    unsigned target = pick(kTexts);
    std::size_t hit = scan(held[target]);
    // About half the time the change goes to a random row instead of the one the target hits. A
    // hit of 0 means no match, and cases 3 to 5 then change nothing.
    if (n > 0 && pick(2)) hit = 1 + pick(unsigned(n));  // any row
    switch (pick(8)) {
      case 0:
      case 1: plat::append(t, binding(1 + pick(2), "P()", Value(texts[pick(kTexts)]))); break;
      case 2:
        if (n > 0) plat::remove_at(t, double(1 + pick(unsigned(n))));
        break;
      case 3:
        if (hit) plat::at(plat::at(t, double(hit)), 3) = texts[pick(kTexts)];
        break;
      case 4:
        if (hit) plat::at(plat::at(t, double(hit)), 1) = double(1 + pick(2));
        break;
      case 5:
        if (hit) plat::at(t, double(hit)) = binding(1 + pick(2), "P()", Value(texts[pick(kTexts)]));
        break;
      case 6:
        if (pick(10) == 0) plat::assign(s::QX_RESISTANCES, Value::new_list());
        break;
      default: set_active(1 + pick(2));
    }
    // Every value, the one whose row changed first, so that each keeps an
    // answer for the next round.
    std::vector<const Value*> order{&held[target]};
    for (const Value& v : held) order.push_back(&v);
    for (const Value* p : order) {
      const Value& v = *p;
      dz::AddressLookup kept = dz::lookup_address(v);
      ASSERT_EQ(kept.row, scan(v)) << "round " << round << " \"" << v.str() << "\"";
      ASSERT_EQ(kept.paren, v.str().find('(')) << "round " << round;
      // Compares addresses, not texts: call_text must point at field 2 of the row in the current
      // table, and be null when no row matches.
      const Value* text = kept.row ? &plat::at(plat::at(resistances(), kept.row), 2) : nullptr;
      ASSERT_EQ(kept.call_text, text) << "round " << round;
    }
    // Starting over past 40 rows keeps the scans short and brings back the empty and nearly empty
    // tables.
    if (plat::len(resistances()) > 40) plat::assign(s::QX_RESISTANCES, Value::new_list());
  }
}

}  // namespace
}  // namespace dztest
