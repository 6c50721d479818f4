// Resistance bindings: QX_NEWR, QX_GRFUNC and QX_CALLR.
#include <functional>
#include <random>

#include "dezed/circuits/binding_index.h"
#include "platform/dbf/dbf.h"
#include "support/dezed_fixture.h"
#include "support/tmpdir.h"

namespace dztest {
namespace {

namespace s = dz::sym;

const char* const kAddress = "Circuits\\Main\\Main\\Main";

// Probes that record how they were called.
std::vector<std::string> g_calls;
Value probe(plat::Args a) {
  std::string text = "PROBE(";
  for (std::size_t i = 0; i < a.count(); ++i) text += (i ? ", " : "") + plat::describe(a[i]);
  g_calls.push_back(text + ")");
  return Value();
}
Value probe_value(plat::Args a) {
  g_calls.push_back("VALUE");
  return a.count() ? a[0] : Value("result");
}
Value plus_one(plat::Args a) { return a[0].as_num("F") + 1; }
Value nested(plat::Args) {
  g_calls.push_back("NESTED");
  return dz::QX_CALLR("Circuits\\Inner\\Inner\\Inner");
}
Value binds_more(plat::Args) {
  g_calls.push_back("BINDS");
  dz::QX_NEWR("PROBE()", "Circuits\\Late\\Late\\Late");
  return dz::QX_CALLR("Circuits\\Late\\Late\\Late");
}

class BindingTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    g_calls.clear();
    plat::register_proc("PROBE", &probe);
    plat::register_proc("PROBE_VALUE", &probe_value);
    plat::register_proc("F", &plus_one);
    plat::register_proc("PROBE_NESTED", &nested);
    plat::register_proc("PROBE_BINDS", &binds_more);
    dz::QX_NEWSERVER("Server1", "Slave", "000");
  }
};

TEST_F(BindingTest, TheShippedBindingRunsOnce) {
  EXPECT_TRUE(dz::QX_NEWR("PROBE()", kAddress).is_nil());
  EXPECT_EQ(text_of(table(s::QX_RESISTANCES)), "{{1, \"PROBE()\", \"Circuits\\Main\\Main\\Main\"}}");
  EXPECT_TRUE(dz::QX_CALLR(kAddress).is_nil());
  EXPECT_EQ(g_calls, std::vector<std::string>{"PROBE()"});
}

TEST_F(BindingTest, CallReturnsTheValueOfTheCallText) {
  dz::QX_NEWR("probe_value()", kAddress);  // any case of the name
  EXPECT_TRUE(dz::QX_CALLR(kAddress).identical("result"));
}

TEST_F(BindingTest, AddressCompares) {
  dz::QX_NEWR("PROBE_VALUE()", kAddress);
  struct Case {
    const char* address;
    bool callr_finds, grfunc_finds;
  };
  const Case cases[] = {
      {"Circuits\\Main\\Main\\Main", true, true},
      {"CIRCUITS\\MAIN\\MAIN\\MAIN", true, true},
      {"circuits\\main\\main\\main", true, true},
      {"  circuits\\main\\main\\main  ", true, false},  // only QX_CALLR trims
      {"\t\r\ncircuits\\main\\main\\main", true, false},
      {"Circuits\\Main\\Main\\Main\t", false, false},  // trailing tabs stay
      {"Circuits\\Main\\Main\\Main()", true, false},   // only QX_CALLR cuts at "("
      {"Circuits\\Main\\Main", false, false},          // whole texts, no prefix
      {"Circuits\\Main\\Main\\Mains", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    Value got = dz::QX_CALLR(c.address);
    EXPECT_EQ(!g_calls.empty(), c.callr_finds) << c.address;
    EXPECT_EQ(got.identical("result"), c.callr_finds) << c.address;
    EXPECT_EQ(dz::QX_GRFUNC(c.address).identical("PROBE_VALUE()"), c.grfunc_finds) << c.address;
  }
}

TEST_F(BindingTest, ArgumentListReplacesTheLastTwoCharacters) {
  struct Case {
    const char* call_text;
    const char* suffix;
    const char* expect;  // recorded call, or the value of the evaluation
  };
  const Case cases[] = {
      {"PROBE()", "(5)", "PROBE(5)"},
      {"PROBE()", "(F(1))", "PROBE(2)"},
      {"PROBE()", "(1, 'a')   ", "PROBE(1, \"a\")"},  // trailing blanks of the list removed
      {"PROBE()", "()", "PROBE()"},
      {"PROBEXY", "(3)", "PROBE(3)"},  // whatever the last two characters are
      {"PROBE()", "(F(F(1)))", "PROBE(3)"},  // later "(" stay in the list
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_NEWSERVER("S", "Slave", "000");
    dz::QX_NEWR(c.call_text, kAddress);
    g_calls.clear();
    dz::QX_CALLR(std::string(kAddress) + c.suffix);
    ASSERT_EQ(g_calls.size(), 1u) << c.call_text << c.suffix;
    EXPECT_EQ(g_calls[0], c.expect) << c.call_text << c.suffix;
  }
}

TEST_F(BindingTest, ShortCallTextsAreReplacedWhole) {
  // A call text of fewer than two characters has nothing left before the
  // argument list: the list alone is evaluated.
  struct Case {
    const char* call_text;
    const char* suffix;
    double value;
  };
  const Case cases[] = {{"", "(7)", 7}, {"X", "(8)", 8}, {"AB", "(9)", 9}, {"F()", "(1)", 2}};
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_NEWSERVER("S", "Slave", "000");
    dz::QX_NEWR(c.call_text, kAddress);
    EXPECT_TRUE(dz::QX_CALLR(std::string(kAddress) + c.suffix).identical(c.value)) << c.call_text;
  }
}

TEST_F(BindingTest, TheResultingTextIsEvaluatedAsItIs) {
  dz::QX_NEWR("PROBE(9)", kAddress);  // does not end in "()"
  auto e = expect_error([] { dz::QX_CALLR(std::string(kAddress) + "(2)"); });  // "PROBE((2)"
  EXPECT_EQ(e.gen(), plat::EG_SYNTAX);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(BindingTest, BadCallTextsRaise) {
  dz::QX_NEWR("NO_SUCH_PROC()", "a");
  dz::QX_NEWR("PROBE(", "b");
  dz::QX_NEWR(5, "c");
  EXPECT_EQ(expect_error([] { dz::QX_CALLR("a"); }).gen(), plat::EG_NOFUNC);
  EXPECT_EQ(expect_error([] { dz::QX_CALLR("b"); }).gen(), plat::EG_SYNTAX);
  EXPECT_EQ(expect_error([] { dz::QX_CALLR("c"); }).gen(), plat::EG_ARG);
  EXPECT_EQ(expect_error([] { dz::QX_CALLR("c(1)"); }).gen(), plat::EG_ARG);
  EXPECT_EQ(expect_error([] { dz::QX_CALLR(5); }).gen(), plat::EG_ARG);
  // QX_GRFUNC hands the stored value back without looking at it.
  EXPECT_TRUE(dz::QX_GRFUNC("c").identical(5.0));
}

TEST_F(BindingTest, AnAddressWithoutBindingCallsNothing) {
  EXPECT_TRUE(dz::QX_CALLR(kAddress).is_nil());
  EXPECT_TRUE(dz::QX_GRFUNC(kAddress).is_nil());
  dz::QX_NEWR("PROBE()", "elsewhere");
  EXPECT_TRUE(dz::QX_CALLR(std::string(kAddress) + "(1)").is_nil());
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(BindingTest, TheOlderOfTwoBindingsIsUsed) {
  dz::QX_NEWR("PROBE(1)", kAddress);
  dz::QX_NEWR("PROBE(2)", kAddress);
  dz::QX_CALLR(kAddress);
  EXPECT_EQ(g_calls, std::vector<std::string>{"PROBE(1)"});
  EXPECT_TRUE(dz::QX_GRFUNC(kAddress).identical("PROBE(1)"));
}

TEST_F(BindingTest, BindingsOfAnotherServerAreNeverFound) {
  dz::QX_NEWR("PROBE(1)", kAddress);
  dz::QX_NEWSERVER("Server2", "Slave", "000");
  EXPECT_TRUE(dz::QX_CALLR(kAddress).is_nil());
  EXPECT_TRUE(dz::QX_GRFUNC(kAddress).is_nil());
  dz::QX_NEWR("PROBE(2)", kAddress);
  dz::QX_CALLR(kAddress);
  set_active(1);
  dz::QX_CALLR(kAddress);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PROBE(2)", "PROBE(1)"}));
}

TEST_F(BindingTest, ABindingMadeWithoutAServerIsFoundOnlyWithout) {
  set_active(0);
  dz::QX_NEWR("PROBE(0)", kAddress);
  EXPECT_TRUE(plat::at(row(s::QX_RESISTANCES, 1), 1).identical(0.0));
  dz::QX_CALLR(kAddress);
  set_active(1);
  dz::QX_CALLR(kAddress);
  EXPECT_EQ(g_calls, std::vector<std::string>{"PROBE(0)"});
}

TEST_F(BindingTest, CallsNestAndFindBindingsMadeDuringACall) {
  dz::QX_NEWR("PROBE_NESTED()", kAddress);
  dz::QX_NEWR("PROBE_VALUE(42)", "Circuits\\Inner\\Inner\\Inner");
  EXPECT_TRUE(dz::QX_CALLR(kAddress).identical(42.0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"NESTED", "VALUE"}));
  g_calls.clear();
  dz::QX_NEWR("PROBE_BINDS()", "Circuits\\B\\B\\B");
  dz::QX_CALLR("Circuits\\B\\B\\B");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"BINDS", "PROBE()"}));
  EXPECT_TRUE(dz::QX_GRFUNC("Circuits\\Late\\Late\\Late").identical("PROBE()"));
}

TEST_F(BindingTest, ArgumentsSeeTheCallersPrivates) {
  dz::QX_NEWR("PROBE()", kAddress);
  plat::FrameGuard frame("CALLER");
  plat::declare_private(plat::intern("MYARG"), 11.0);
  dz::QX_CALLR(std::string(kAddress) + "(MYARG)");
  EXPECT_EQ(g_calls, std::vector<std::string>{"PROBE(11)"});
}

TEST_F(BindingTest, ActiveServerIsNotChanged) {
  dz::QX_NEWR("PROBE_VALUE(QX_AS)", kAddress);
  EXPECT_TRUE(dz::QX_CALLR(kAddress).identical(1.0));
  EXPECT_TRUE(table(s::QX_AS).identical(1.0));
}

// ---- The lookup keeps the table's "first matching row" through changes ----

TEST_F(BindingTest, LookupFollowsANewTable) {
  dz::QX_NEWR("PROBE(1)", kAddress);
  dz::QX_CALLR(kAddress);
  dz::QX_ON();  // replaces the table
  dz::QX_NEWSERVER("S", "Slave", "000");
  EXPECT_TRUE(dz::QX_CALLR(kAddress).is_nil());
  dz::QX_NEWR("PROBE(2)", kAddress);
  dz::QX_CALLR(kAddress);
  // The application assigns a table of its own.
  plat::assign(s::QX_RESISTANCES, Value::list_of({Value::list_of({1, "PROBE(3)", kAddress})}));
  dz::QX_CALLR(kAddress);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PROBE(1)", "PROBE(2)", "PROBE(3)"}));
}

TEST_F(BindingTest, LookupFollowsRowsRewrittenByTheApplication) {
  const Value address(kAddress);  // one address value, called again and again
  dz::QX_NEWR("PROBE(1)", kAddress);
  dz::QX_NEWR("PROBE(2)", kAddress);
  dz::QX_CALLR(address);
  plat::at(row(s::QX_RESISTANCES, 1), 3) = "moved";  // the first binding now names another address
  dz::QX_CALLR(address);
  row(s::QX_RESISTANCES, 2) = Value::list_of({2, "PROBE(3)", kAddress});  // a row replaced
  EXPECT_TRUE(dz::QX_CALLR(address).is_nil());
  plat::remove_at(table(s::QX_RESISTANCES), 1);  // the table shrinks
  dz::QX_CALLR("moved");
  set_active(2);
  dz::QX_CALLR(address);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PROBE(1)", "PROBE(2)", "PROBE(3)"}));
}

TEST_F(BindingTest, BadRowsRaiseWhereTheScanMeetsThem) {
  dz::QX_NEWR("PROBE(1)", kAddress);
  plat::append(table(s::QX_RESISTANCES), Value::list_of({1, "PROBE(2)", 7}));  // address not a text
  plat::append(table(s::QX_RESISTANCES), Value::list_of({2, "PROBE(3)", 8}));  // of another server
  dz::QX_NEWR("PROBE(4)", "later");
  // The first row matches before the bad one is reached.
  dz::QX_CALLR(kAddress);
  EXPECT_EQ(g_calls, std::vector<std::string>{"PROBE(1)"});
  // Looking further meets the bad row of the active server.
  EXPECT_EQ(expect_error([] { dz::QX_CALLR("later"); }).gen(), plat::EG_ARG);
  set_active(2);
  EXPECT_EQ(expect_error([] { dz::QX_CALLR("later"); }).gen(), plat::EG_ARG);
  // A server index of another type raises in the compare.
  plat::assign(s::QX_AS, "1");
  EXPECT_EQ(expect_error([] { dz::QX_CALLR(kAddress); }).gen(), plat::EG_ARG);
  // A row that is not a list raises on access.
  set_active(1);
  row(s::QX_RESISTANCES, 1) = "junk";
  EXPECT_EQ(expect_error([] { dz::QX_CALLR(kAddress); }).gen(), plat::EG_BOUND);
}

// The fault that a row rewritten in place once caused: bindings A in row 1
// and B in row 2, row 1's address rewritten to B's through a reference to
// the row. Every lookup gives the first matching row, row 1, also when the
// rewrite comes through a holder of the row other than the table.
TEST_F(BindingTest, ARowRewrittenInPlaceIsTheFirstMatch) {
  struct Case {
    const char* what;
    std::function<void()> rewrite;
  };
  const Case cases[] = {
      {"through the table", [] { plat::at(row(s::QX_RESISTANCES, 1), 3) = "Circuits\\B\\B\\B"; }},
      {"through a holder of the row", [] {
         Value held = row(s::QX_RESISTANCES, 1);
         plat::at(held, 3) = "circuits\\b\\b\\b";
       }},
      {"through an evaluated text", [] { plat::eval("QX_RESISTANCES[1][3] := 'Circuits\\B\\B\\B'"); }},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_NEWSERVER("S", "Slave", "000");
    dz::QX_NEWR("PROBE(1)", "Circuits\\A\\A\\A");
    dz::QX_NEWR("PROBE(2)", "Circuits\\B\\B\\B");
    const Value b("Circuits\\B\\B\\B");  // one value, so its answer is kept
    g_calls.clear();
    dz::QX_CALLR(b);
    c.rewrite();
    dz::QX_CALLR(b);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"PROBE(2)", "PROBE(1)"})) << c.what;
    EXPECT_TRUE(dz::QX_GRFUNC("CIRCUITS\\B\\B\\B").identical("PROBE(1)")) << c.what;
  }
}

// The index, and the answers kept on held address values, against the
// plain scan over random tables and every kind of change: rows appended
// (also malformed ones), removed or replaced, any field of any row
// rewritten in place (also through a holder of a row that has left the
// table since), the table replaced (also by a list sharing its rows), and
// the active server changed.
TEST_F(BindingTest, IndexAgreesWithTheScan) {
  std::mt19937 rng(12345);
  const char* addresses[] = {"A", " a", "B", "b ", "C\t", "Circuits\\X", "circuits\\x", "", "A(1)"};
  constexpr int kAddresses = sizeof addresses / sizeof addresses[0];
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Value> held;
  for (const char* a : addresses) held.emplace_back(a);
  std::vector<Value> rows_held;  // rows kept by "the application"
  auto new_row = [&] { return Value::list_of({double(pick(3)), "PROBE()", addresses[pick(kAddresses)]}); };
  auto any_value = [&]() -> Value {
    switch (pick(8)) {
      case 0: return Value();
      case 1: return "PROBE()";
      case 2: return double(pick(3)) + 0.5;
      default: return pick(2) ? Value(double(pick(3))) : Value(addresses[pick(kAddresses)]);
    }
  };
  // The row found, or -1 when the lookup raised.
  auto outcome = [](auto lookup) -> long {
    try {
      return static_cast<long>(lookup());
    } catch (const plat::UnhandledError&) {
      return -1;
    }
  };
  for (int round = 0; round < 8000; ++round) {
    Value& t = table(s::QX_RESISTANCES);
    std::size_t n = plat::len(t);
    auto any_row = [&] { return double(1 + pick(int(n))); };
    switch (pick(14)) {
      case 0:
      case 1:
      case 2: plat::append(t, new_row()); break;
      case 3:
        if (pick(10) == 0) plat::append(t, Value::list_of({double(pick(3)), "PROBE()", 5}));  // scan takes over
        break;
      case 4:
        if (n > 0) plat::remove_at(t, any_row());
        break;
      case 5:
        if (n > 0) {  // a row removed and another appended before the next lookup
          plat::remove_at(t, any_row());
          plat::append(t, new_row());
        }
        break;
      case 6:
        if (n > 0) plat::at(t, any_row()) = new_row();
        break;
      case 7:
      case 8:
        // A server index or an address rewritten in place, now and then
        // with a value of another type.
        if (n > 0) {
          Value& r = plat::at(t, any_row());
          int f = pick(2) ? 1 : 3;
          plat::at(r, f) = pick(6) ? (f == 1 ? Value(double(pick(3))) : Value(addresses[pick(kAddresses)]))
                                   : any_value();
        }
        break;
      case 9:
        if (n > 0) plat::at(plat::at(t, any_row()), 2) = any_value();  // the call text
        break;
      case 10:
        if (n > 0) rows_held.push_back(plat::at(t, any_row()));
        if (!rows_held.empty()) {
          // Through a row kept by the application, in the table or not.
          Value& r = rows_held[static_cast<std::size_t>(pick(int(rows_held.size())))];
          plat::at(r, 3) = addresses[pick(kAddresses)];
        }
        break;
      case 11:
        if (pick(10) == 0) {
          plat::assign(s::QX_RESISTANCES, Value::new_list());
        } else if (pick(5) == 0) {  // a new list of the same rows, reversed
          Value copy = Value::new_list();
          for (std::size_t i = n; i >= 1; --i) plat::append(copy, plat::at(t, i));
          plat::assign(s::QX_RESISTANCES, copy);
        }
        break;
      default: set_active(pick(3));
    }
    for (int k = 0; k < kAddresses; ++k) {
      std::string key;
      dz::normalize_address(std::string_view(addresses[k]).substr(0, std::string_view(addresses[k]).find('(')),
                            key);
      long want = outcome([&] { return dz::find_binding_by_scan(key); });
      ASSERT_EQ(outcome([&] { return dz::find_binding(key); }), want) << "round " << round << " " << k;
      const Value& v = held[static_cast<std::size_t>(k)];
      ASSERT_EQ(outcome([&] { return dz::lookup_address(v).row; }), want) << "round " << round << " " << k;
    }
    if (plat::len(table(s::QX_RESISTANCES)) > 60) plat::assign(s::QX_RESISTANCES, Value::new_list());
    if (rows_held.size() > 20) rows_held.clear();
  }
}

// ---- Reselection of the application's table during the poll ----

class ReselectTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    std::vector<plat::dbf::Field> fields = {{"NAME", 'C', 10, 0, 0}};
    plat::dbf::create(dir.file("APP.DBF"), fields);
    plat::dbf::create(dir.file("OTHER.DBF"), fields);
    plat::dbf::select_area(1);
    ASSERT_TRUE(plat::dbf::open(dir.file("APP.DBF")));
    for (int i = 0; i < 3; ++i) plat::dbf::append_blank();
    plat::dbf::unlock();
    plat::dbf::select_area(2);
    ASSERT_TRUE(plat::dbf::open(dir.file("OTHER.DBF")));
    dz::QX_NEWR("PROBE()", kAddress);
  }
  void TearDown() override {
    plat::dbf::close_all();
    BindingTest::TearDown();
  }
  void poll(bool in_poll, Value alias, double recno) {
    dz::sysmem(dz::IN_POLL) = in_poll;
    dz::sysmem(dz::SAVED_ALIAS) = alias;
    dz::sysmem(dz::SAVED_RECNO) = recno;
  }
  TmpDir dir;
};

TEST_F(ReselectTest, DuringThePollTheApplicationsTableIsMadeCurrent) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {{"bound", [] { dz::QX_CALLR(kAddress); }},
                        {"unbound", [] { dz::QX_CALLR("nothing"); }},
                        {"grfunc", [] { dz::QX_GRFUNC("nothing"); }}};
  for (const Case& c : cases) {
    plat::dbf::select_alias("OTHER");
    poll(true, "app", 2);
    c.call();
    EXPECT_EQ(plat::dbf::alias(), "APP") << c.what;
    EXPECT_EQ(plat::dbf::record_number(), 2) << c.what;
  }
}

TEST_F(ReselectTest, OutsideThePollOrWithoutTableNothingIsTouched) {
  const std::pair<bool, Value> cases[] = {{false, "APP"}, {true, ""}, {true, "   "}};
  for (const auto& [in_poll, alias] : cases) {
    plat::dbf::select_alias("OTHER");
    poll(in_poll, alias, 2);
    dz::QX_CALLR(kAddress);
    dz::QX_GRFUNC(kAddress);
    EXPECT_EQ(plat::dbf::alias(), "OTHER");
  }
}

TEST_F(ReselectTest, AnAliasThatIsNotOpenRaisesBeforeTheLookup) {
  poll(true, "GONE", 1);
  EXPECT_EQ(expect_error([] { dz::QX_CALLR(kAddress); }).gen(), plat::EG_NOALIAS);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
}  // namespace dztest
