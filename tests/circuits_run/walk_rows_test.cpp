// The rows the walks step to (WalkRows) against the walk's own row tests,
// and walks over branches whose resistance rows interleave while rows are
// rewritten in place during the run.
#include <optional>
#include <random>

#include "dezed/circuits/walk_rows.h"
#include "probes.h"

using namespace runtest;
using plat::Value;

namespace {

class WalkRowsTest : public RunTest {};

// The walk's test of one row: whether its first fields equal the key, or
// that it raises.
enum class RowTest { Match, Other, Raises };
RowTest plain_test(const Value& row, const Value* key, std::size_t n) {
  try {
    for (std::size_t i = 1; i <= n; ++i)
      if (!plat::equals(plat::at(row, i), key[i - 1])) return RowTest::Other;
    return RowTest::Match;
  } catch (const plat::UnhandledError&) {
    return RowTest::Raises;
  }
}

// Random tables of three key fields, random changes of every kind between
// the questions, and every answer checked against the plain tests: the
// rows stepped over are another's and do not raise, the row stepped to
// matches; no answer is given only where a row that raises comes first.
TEST_F(WalkRowsTest, AnswersAgreeWithThePlainTests) {
  std::mt19937 rng(2024);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto field = [&]() -> Value {
    switch (pick(12)) {
      case 0: return Value();
      case 1: return "1";
      default: return double(1 + pick(2));
    }
  };
  auto new_row = [&]() -> Value {
    if (pick(15) == 0) return Value::list_of({1, 1});  // too short
    return Value::list_of({field(), field(), field(), 0, "R"});
  };
  dz::WalkRows rows(3);
  Value table = Value::new_list();
  std::vector<Value> held;
  dz::WalkRows::Hint hint;
  for (int round = 0; round < 6000; ++round) {
    std::size_t n = plat::len(table);
    auto any_row = [&] { return double(1 + pick(int(n))); };
    switch (pick(10)) {
      case 0:
      case 1:
      case 2: plat::append(table, new_row()); break;
      case 3:
        if (n > 0) plat::remove_at(table, any_row());
        break;
      case 4:
        if (n > 0) plat::at(table, any_row()) = new_row();
        break;
      case 5:
      case 6:
        if (n > 0) {
          const Value& r = plat::at(table, any_row());
          if (plat::len(r) >= 3) plat::at(r, 1 + pick(3)) = field();
        }
        break;
      case 7:
        if (n > 0) held.push_back(plat::at(table, any_row()));
        if (!held.empty()) {
          const Value& r = held[static_cast<std::size_t>(pick(int(held.size())))];
          if (plat::len(r) >= 3) plat::at(r, 3) = field();
        }
        break;
      case 8:
        if (pick(6) == 0) {  // another list of the same rows
          Value copy = Value::new_list();
          for (std::size_t i = 1; i <= n; ++i) plat::append(copy, plat::at(table, i));
          table = copy;
        }
        break;
      default: hint = dz::WalkRows::Hint{};
    }
    n = plat::len(table);
    const Value key[] = {double(1 + pick(2)), double(1 + pick(2)), pick(8) ? Value(double(1 + pick(2))) : Value()};
    const Value* const keyp[] = {&key[0], &key[1], &key[2]};
    std::size_t from = 1 + static_cast<std::size_t>(pick(int(n) + 2));
    std::optional<std::size_t> next = rows.next(table, keyp, from, hint);
    // The plain walk from `from` up.
    std::size_t want = n + 1;
    bool raises = false;
    for (std::size_t i = from; i <= n; ++i) {
      RowTest t = plain_test(plat::at(table, i), key, 3);
      if (t == RowTest::Other) continue;
      raises = t == RowTest::Raises;
      want = i;
      break;
    }
    if (next) {
      ASSERT_FALSE(raises) << "round " << round;
      ASSERT_EQ(*next, want) << "round " << round << " from " << from;
    } else {
      // Only a row that raises, up to the row the walk would stop at, keeps
      // the answer back (a walk never gets past such a row).
      bool any_raises = false;
      for (std::size_t i = 1; i <= std::min(want, n); ++i)
        any_raises = any_raises || plain_test(plat::at(table, i), key, 3) == RowTest::Raises;
      ASSERT_TRUE(any_raises) << "round " << round << " from " << from;
    }
    // The plain walk from `from` down.
    std::optional<std::size_t> prev = rows.prev(table, keyp, from, hint);
    std::size_t down = 0;
    bool down_raises = false;
    for (std::size_t i = std::min(from, n); i >= 1; --i) {
      RowTest t = plain_test(plat::at(table, i), key, 3);
      if (t == RowTest::Other) continue;
      down_raises = t == RowTest::Raises;
      down = i;
      break;
    }
    if (prev) {
      ASSERT_LE(from, n) << "round " << round;
      ASSERT_FALSE(down_raises) << "round " << round;
      ASSERT_EQ(*prev, down) << "round " << round << " from " << from;
    }
    if (n > 40) table = Value::new_list();
    if (held.size() > 20) held.clear();
  }
}

// Two branches whose resistance rows interleave in QX_RES: B1 holds rows 1
// and 4, B2 rows 2, 3, 5 and 6.
void interleaved_world() {
  server("S1");
  circuit("C", "ON");
  branch("B1", "ON");
  branch("B2", "ON");
  struct Row {
    double branch;
    const char* name;
    const char* probe;
  };
  const Row rows[] = {{1, "R1", "R1"}, {2, "X1", "R3"}, {2, "X2", "R4"},
                      {1, "R2", "R2"}, {2, "X3", "M1"}, {2, "X4", "M2"}};
  double id = 0;
  for (const Row& r : rows) {
    plat::append(dz::tbl(dz::sym::QX_RES), Value::list_of({1, 1, r.branch, ++id, r.name}));
    dz::QX_NEWR(std::string("T_") + r.probe + "()",
                std::string("Circuits\\C\\B") + (r.branch == 1 ? "1" : "2") + "\\" + r.name);
  }
}

// A row of B2 moved into B1 through a holder of the row, in the second pass,
// after the walks have stepped over it once: B1's walk reaches it at its
// place, B2's walk steps over it.
TEST_F(WalkRowsTest, AForwardWalkSeesARowRewrittenInPlace) {
  interleaved_world();
  dz::QX_NEWR("T_M3()", "Circuits\\C\\B1\\X4");
  Value row6 = plat::at(dz::tbl(dz::sym::QX_RES), 6);
  Value row3 = plat::at(dz::tbl(dz::sym::QX_RES), 3);
  probes().on("R1", [row6, row3](int n) {
    if (n != 2) return;
    plat::at(row6, 3) = 1;  // X4 into B1
    plat::at(row3, 3) = 9;  // X2 into no branch
  });
  probes().shutdown_at("POLL", 3);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL R1 R2 R3 R4 M1 M2 POLL R1 R2 M3 R3 M1 POLL");
}

TEST_F(WalkRowsTest, ABackwardWalkSeesARowRewrittenInPlace) {
  interleaved_world();
  dz::QX_NEWR("T_M3()", "Circuits\\C\\B1\\X1");
  dz::QX_SDUP();
  Value row2 = plat::at(dz::tbl(dz::sym::QX_RES), 2);
  probes().on("R2", [row2](int n) {
    if (n == 2) plat::at(row2, 3) = 1;  // X1 into B1, below the walk, behind a row of B2
  });
  probes().shutdown_at("POLL", 3);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL R2 R1 M2 M1 R4 R3 POLL R2 M3 R1 M2 M1 R4 POLL");
}

// Rows appended during a forward walk behind rows of another branch are
// reached; a row of the branch removed ahead of the walk is not.
TEST_F(WalkRowsTest, AForwardWalkReachesRowsAppendedBehindOthers) {
  interleaved_world();
  dz::QX_NEWR("T_M3()", "Circuits\\C\\B1\\NEW");
  probes().on("R1", [](int n) {
    if (n != 2) return;
    plat::append(dz::tbl(dz::sym::QX_RES), Value::list_of({1, 1, 1, 7, "NEW"}));
    plat::remove_at(dz::tbl(dz::sym::QX_RES), 4);  // R2
  });
  probes().shutdown_at("POLL", 3);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL R1 R2 R3 R4 M1 M2 POLL R1 M3 R3 R4 M1 M2 POLL");
}

// Circuits of two servers interleaved: each server's walk visits its own,
// also a row that changed hands in place behind a row of the other server.
TEST_F(WalkRowsTest, CircuitsOfAnotherServerAreSteppedOver) {
  server("S1");
  circuit("C1", "OFF", "M1");
  server("S2");
  circuit("C2", "OFF", "M2");
  circuit("C4", "OFF");
  dz::QX_MRESIS("Main\\C4");
  dz::active() = 1;
  dz::QX_NEWR("T_S()", "Main\\C4");  // C4's main resistance, as server 1 finds it
  circuit("C3", "OFF", "M3");
  probes().on("M3", [](int n) {
    if (n == 1) plat::at(plat::at(dz::tbl(dz::sym::QX_CIRCUITS), 3), 1) = 1;  // C4 to server 1
  });
  probes().shutdown_at("POLL", 3);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL M1 M3 POLL M1 S M3 POLL M1");
}

}  // namespace
