// The record index behind QX_LR, QX_UR, QX_DELTR, QX_ADDNR and the
// searches: every answer is the answer of the walk from the first row,
// after any change of the tables.
#include <algorithm>
#include <chrono>
#include <algorithm>
#include <chrono>
#include <map>
#include <random>

#include "dezed/vdf/record_index.h"
#include "vdf/vdf_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

class RecordIndexTest : public VdfTest {
 protected:
  static Value& vars() { return table(s::QX_VARS); }
  // An electron row of subshell (1, shell, sub), with values {name, age}.
  static Value electron(double shell, double sub, const char* name, double age) {
    return Value::list_of({1, 1, shell, sub, 99, 2, "DATA_BLOCK", Value::list_of({name, age})});
  }
  // The outcome of `f`: its value, or -1 when it raised.
  template <class F>
  static long outcome(F f) {
    try {
      return static_cast<long>(f());
    } catch (const plat::UnhandledError&) {
      return -1;
    }
  }
};

// A record's ids rewritten in place during a search, through a holder of
// the row: the search sees the record leave the file at once, as the walk
// does.
Value g_held_row;
Value move_away(plat::Args) {
  plat::at(g_held_row, 4) = 77.0;  // the data subshell's id is 2
  return true;
}

TEST_F(RecordIndexTest, ARecordRewrittenDuringASearchLeavesTheFile) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}, {"D", 40}});
  g_held_row = row(s::QX_VARS, 4);  // record 2 (rows 1-2 are the fields, 3 is record 1)
  ASSERT_EQ(dz::vdf::record_row(2), 4u);
  ProcStandIn p("MOVE_AWAY", &move_away);
  // At record 1 the condition moves record 2 away: record 2 is then "C".
  dz::QX_SEARABOUT("(NAME == 'A' .AND. MOVE_AWAY() .AND. .F.) .OR. AGE == 30");
  EXPECT_TRUE(dz::QX_TAR().as_log("t"));
  EXPECT_EQ(rec_no(), 2);
  EXPECT_EQ(pub("NAME"), "\"C\"");
  EXPECT_EQ(dz::vdf::record_row(2), dz::vdf::record_row_by_walk(2));
  g_held_row = Value();
}

// Records appended and removed by the condition itself are met, and
// missed, exactly as the walk meets them.
Value g_calls_left;
Value add_and_remove(plat::Args) {
  if (g_calls_left.num() > 0) {
    g_calls_left = g_calls_left.num() - 1;
    plat::append(plat::var(s::QX_VARS), Value::list_of({1, 1, 2, 2, 50, 2, "DATA_BLOCK",
                                                         Value::list_of({"NEW", 99})}));
    plat::remove_at(plat::var(s::QX_VARS), 3);  // record 1
  }
  return false;
}

TEST_F(RecordIndexTest, RecordsAddedAndRemovedByTheConditionAreSeen) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}});
  g_calls_left = 1;
  ProcStandIn p("ADD_AND_REMOVE", &add_and_remove);
  // After record 1 ("A") the table holds B, C, NEW: record 2 is "C", record
  // 3 "NEW". The count stays 3, as QX_DELTR and QX_ADDNR alone change it.
  dz::QX_SEARABOUT("ADD_AND_REMOVE() .OR. AGE == 99");
  EXPECT_TRUE(dz::QX_TAR().as_log("t"));
  EXPECT_EQ(rec_no(), 3);
  EXPECT_EQ(pub("NAME"), "\"NEW\"");
}

// The fault the index mends: a search loaded each record with a walk from
// the first row, so its time grew with the square of the records. 32 times
// the records now take some 32 to 64 times as long (the caches have their
// say); the square would make it about 1,000. The best of several runs of
// each size is compared, with room for a loaded machine.
TEST_F(RecordIndexTest, ASearchTakesTimeInProportionToTheRecords) {
  auto best_time = [&](long records) {
    dz::QX_ON();
    dz::QX_NEWSERVER("S1", "Slave", "000");
    structure_mode();
    dz::QX_NEWATOM("CUST");
    dz::QX_NEWSHELL("DEF");
    dz::QX_NEWSUBSHELL("FIELDS");
    dz::QX_NEWVAR("NAME_C_20", 1.0);
    dz::QX_NEWVAR("AGE_N_3", 1.0);
    dz::QX_NEWSHELL("DATA");
    dz::QX_NEWSUBSHELL("ROWS");
    define("CUSTOMERS");
    for (long i = 0; i < records; ++i) plat::append(vars(), electron(2, 2, "N", double(i)));
    dz::QX_OVDF("CUSTOMERS");
    const Value cond("AGE == " + std::to_string(records - 1));  // the last record only
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
      auto start = std::chrono::steady_clock::now();
      dz::QX_SEARABOUT(cond);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_EQ(rec_no(), double(records));
    }
    return best;
  };
  double small = best_time(1000), large = best_time(32000);
  EXPECT_LT(large, 250 * small) << small << " s for 1,000 records, " << large << " s for 32,000";
}

// A row that the walk raises at (too short, ids of another type) raises
// for every question that reaches it, and only for those.
TEST_F(RecordIndexTest, ABadRowRaisesWhereTheWalkMeetsIt) {
  fill({{"A", 10}, {"B", 20}});
  plat::append(vars(), Value::list_of({1, 1}));                 // too short for its shell id
  plat::append(vars(), electron(2, 2, "C", 30));
  for (double n : {1.0, 2.0}) EXPECT_EQ(outcome([&] { return dz::vdf::record_row(n); }), outcome([&] {
                                          return dz::vdf::record_row_by_walk(n);
                                        }));
  EXPECT_EQ(outcome([] { return dz::vdf::record_row(3); }), -1);
  EXPECT_EQ(outcome([] { return dz::vdf::record_count(); }), -1);
  plat::at(row(s::QX_VARS, rows(s::QX_VARS) - 1), 2) = "1";  // a text against the number 1
  plat::append(row(s::QX_VARS, rows(s::QX_VARS) - 1), 2);
  EXPECT_EQ(outcome([] { return dz::vdf::record_row(3); }), -1);
  plat::at(row(s::QX_VARS, rows(s::QX_VARS) - 1), 2) = 5;  // another atom: no record, no error
  EXPECT_EQ(outcome([] { return dz::vdf::record_row(3); }), static_cast<long>(rows(s::QX_VARS)));
  EXPECT_EQ(outcome([] { return dz::vdf::record_count(); }), 3);
}

// The index against the walk, over random changes of every kind: records
// and other electrons appended, rows removed or replaced, the ids of any
// row rewritten in place (through the table or a holder of the row, now and
// then with a value of another type or a row made too short), the table
// replaced by a list of the same rows, the data ids and the field list
// changed; and what QX_LR loads against the walk's record.
TEST_F(RecordIndexTest, AgreesWithTheWalk) {
  std::mt19937 rng(4711);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  dz::QX_OVDF("CUSTOMERS");
  std::vector<Value> held;
  const char* names[] = {"A", "B", "C", "D"};
  auto some_row = [&] {
    if (pick(6) == 0) return Value::list_of({1, 1, 2});                   // too short
    return electron(1 + pick(3), 1 + pick(3), names[pick(4)], pick(50));  // of subshell 2 or not
  };
  auto id_value = [&]() -> Value {
    switch (pick(10)) {
      case 0: return Value();
      case 1: return "2";
      default: return double(1 + pick(3));
    }
  };
  for (int round = 0; round < 4000; ++round) {
    Value& t = vars();
    std::size_t n = plat::len(t);
    auto any_row = [&] { return double(1 + pick(int(n))); };
    switch (pick(16)) {
      case 0:
      case 1:
      case 2: plat::append(t, some_row()); break;
      case 3:
        if (n > 0) plat::remove_at(t, any_row());
        break;
      case 4:
        if (n > 0) plat::at(t, any_row()) = some_row();
        break;
      case 5:
      case 6:
      case 7:
        if (n > 0) {
          const Value& r = plat::at(t, any_row());
          if (plat::len(r) >= 4) plat::at(r, 2 + pick(3)) = id_value();
        }
        break;
      case 8:
        if (n > 0) held.push_back(plat::at(t, any_row()));
        if (!held.empty()) {
          const Value& r = held[static_cast<std::size_t>(pick(int(held.size())))];
          if (plat::len(r) >= 4) plat::at(r, 4) = double(1 + pick(3));
          else if (pick(2)) plat::append(r, 2);  // a short row grows
        }
        break;
      case 9:
        if (pick(8) == 0) {
          Value copy = Value::new_list();
          for (std::size_t i = 1; i <= n; ++i) plat::append(copy, plat::at(t, i));
          plat::assign(s::QX_VARS, copy);
        }
        break;
      case 10:
        if (pick(4) == 0) slot(dz::DATA_SUBSHELLID) = double(1 + pick(3));
        break;
      case 11:
        if (pick(4) == 0) {
          // The field list: a descriptor appended (the list of an open
          // without a close), the list replaced, or a name rewritten.
          Value& fields = slot(dz::VDF_FIELDS);
          switch (pick(3)) {
            case 0: plat::append(fields, Value::list_of({"EXTRA", "C", "5"})); break;
            case 1:
              slot(dz::VDF_FIELDS) =
                  Value::list_of({Value::list_of({"NAME", "C", "20"}), Value::list_of({"AGE", "N", "3"})});
              break;
            default:
              if (plat::len(fields) > 0) plat::at(fields, 1, 1) = pick(2) ? "NAME" : "AGE";
          }
        }
        break;
      case 12:
        if (n > 0) {  // a record's values replaced
          const Value& r = plat::at(t, any_row());
          if (plat::len(r) >= 8) plat::at(r, 8) = Value::list_of({names[pick(4)], pick(50)});
        }
        break;
      default:
        slot(dz::REC_NO) = double(pick(int(n) + 2)) + (pick(10) == 0 ? 0.5 : 0);
    }
    long count = outcome([] { return dz::vdf::record_count_by_walk(); });
    ASSERT_EQ(outcome([] { return dz::vdf::record_count(); }), count) << "round " << round;
    for (double k = 0; k <= double(count) + 2; k += 0.5)
      ASSERT_EQ(outcome([&] { return dz::vdf::record_row(k); }),
                outcome([&] { return dz::vdf::record_row_by_walk(k); }))
          << "round " << round << " record " << k;
    // QX_LR against the walk's record: the field variables it sets, or
    // that it raises.
    plat::assign("NAME", "-");
    plat::assign("AGE", "-");
    plat::assign("EXTRA", "-");
    std::string want;
    try {
      std::size_t r = dz::vdf::record_row_by_walk(num(slot(dz::REC_NO)));
      const Value& fields = slot(dz::VDF_FIELDS);
      want = "-";
      if (r != 0) {
        const Value& values = plat::at(plat::at(vars(), r), 8);
        if (plat::len(values) < plat::len(fields)) throw plat::UnhandledError{};
        std::map<std::string, std::string> last;  // a name given twice keeps its last value
        for (std::size_t i = 1; i <= plat::len(fields); ++i)
          last[plat::at(fields, i, 1).str()] = plat::describe(plat::at(values, i));
        want = "";
        for (std::size_t i = 1; i <= plat::len(fields); ++i)
          want += plat::at(fields, i, 1).str() + "=" + last[plat::at(fields, i, 1).str()] + " ";
      }
    } catch (const plat::UnhandledError&) {
      want = "raises";
    }
    // Twice: the second load finds everything kept from the first.
    for (int pass = 0; pass < 2; ++pass) {
      std::string got;
      try {
        dz::QX_LR();
        if (want == "-") {
          got = pub("NAME") == "\"-\"" && pub("AGE") == "\"-\"" ? "-" : "loaded";
        } else {
          const Value& fields = slot(dz::VDF_FIELDS);
          for (std::size_t i = 1; i <= plat::len(fields); ++i) {
            const std::string& name = plat::at(fields, i, 1).str();
            got += name + "=" + pub(name.c_str()) + " ";
          }
        }
      } catch (const plat::UnhandledError&) {
        got = "raises";
      }
      ASSERT_EQ(got, want) << "round " << round << " pass " << pass;
    }
    if (plat::len(vars()) > 50) {
      plat::resize(vars(), 2);  // the two field electrons stay
      held.clear();
    }
  }
}

}  // namespace
}  // namespace dztest
