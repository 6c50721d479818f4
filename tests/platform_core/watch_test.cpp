// Change tracking: every change of a marked slot counts on its watch,
// through whatever reference or operation it comes; appends, reads and
// changes of unmarked slots do not count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core_test.h"
#include "platform/core/eval.h"
#include "platform/core/value.h"
#include "platform/core/watch.h"

namespace {

using plat::Value;

class WatchTest : public coretest::CoreTest {};

// A table of two rows {1, "a"}, {2, "b"}, each list with room to grow; the
// watch marks the table's slots and field 2 of each row (not field 1).
struct Fixture {
  plat::Watch watch;
  Value row1 = Value::list_of({1, "a"});
  Value row2 = Value::list_of({2, "b"});
  Value table = Value::list_of({row1, row2});
  Fixture() {
    for (const Value* l : {&row1, &row2, &table}) plat::edit_items(*l, "room").reserve(8);
    watch.mark_list(table, true);
    watch.mark_item(row1, 2);
    watch.mark_item(row2, 2);
  }
};

struct Case {
  const char* what;
  std::function<void(Fixture&)> change;
  bool counts;
};

TEST_F(WatchTest, ChangesOfMarkedSlotsCount) {
  const Case cases[] = {
      {"a marked field assigned through the table", [](Fixture& f) { plat::at(f.table, 1, 2) = "x"; }, true},
      {"a marked field assigned through another holder of the row",
       [](Fixture& f) { plat::at(f.row2, 2) = 5; }, true},
      {"a marked field assigned through a reference kept from before",
       [](Fixture& f) {
         Value& kept = plat::at(f.row1, 2);
         plat::at(f.row2, 1) = 0;  // unmarked
         kept = Value::new_list();
       },
       true},
      {"a marked field assigned an equal value", [](Fixture& f) { plat::at(f.row1, 2) = "a"; }, true},
      {"a marked field moved from", [](Fixture& f) { Value v = std::move(plat::at(f.row1, 2)); }, true},
      {"a marked field move-assigned", [](Fixture& f) { plat::at(f.row1, 2) = Value("y"); }, true},
      {"a marked field exchanged", [](Fixture& f) {
         Value other("z");
         plat::at(f.row1, 2).swap(other);
       }, true},
      {"a row replaced", [](Fixture& f) { plat::at(f.table, 2) = Value::list_of({2, "b"}); }, true},
      {"a row removed", [](Fixture& f) { plat::remove_at(f.table, 1); }, true},
      {"the last row removed", [](Fixture& f) { plat::remove_at(f.table, 2); }, true},
      {"the table shrunk", [](Fixture& f) { plat::resize(f.table, 1); }, true},
      {"a row's marked field removed", [](Fixture& f) { plat::remove_at(f.row1, 2); }, true},
      {"the table edited in place", [](Fixture& f) { std::reverse(plat::edit_items(f.table, "t").begin(),
                                                                  plat::edit_items(f.table, "t").end()); }, true},
      {"the table grown by edit_items", [](Fixture& f) { plat::edit_items(f.table, "t").emplace_back(3); }, true},
      {"a row written by an evaluated text",
       [](Fixture& f) {
         plat::assign("WATCHED", f.table);
         plat::eval(Value("WATCHED[1][2] := 'by text'"));
       },
       true},
      {"the last holder of the table gone",
       [](Fixture& f) {
         f.table = Value();
       },
       true},
      // What does not count.
      // A list that grows past its room moves its slots, which counts.
      {"a row appended past the room", [](Fixture& f) {
         for (int i = 0; i < 7; ++i) plat::append(f.table, i);
       }, true},
      {"a row appended", [](Fixture& f) { plat::append(f.table, Value::list_of({3, "c"})); }, false},
      {"a field appended to a row", [](Fixture& f) { plat::append(f.row1, "more"); }, false},
      {"an unmarked field assigned", [](Fixture& f) { plat::at(f.row1, 1) = 7; }, false},
      {"reads and copies", [](Fixture& f) {
         Value copy = plat::at(f.table, 1);
         Value field = plat::at(copy, 2);
         field = "changed copy";  // a copy carries no mark
         EXPECT_EQ(plat::len(f.table), 2u);
       }, false},
      {"a copy of the table changed", [](Fixture& f) {
         Value copy = Value::new_list();
         for (const Value& r : f.table.as_list("t")) plat::append(copy, r);
         plat::at(copy, 1) = 0;
       }, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::uint64_t before = f.watch.changes();
    c.change(f);
    EXPECT_EQ(f.watch.changes() != before, c.counts) << c.what;
  }
}

TEST_F(WatchTest, WatchesCountApart) {
  plat::Watch a, b;
  Value list = Value::list_of({1, 2, 3});
  a.mark_item(list, 1);
  b.mark_item(list, 2);
  a.mark_item(list, 3);
  b.mark_item(list, 3);
  std::uint64_t a0 = a.changes(), b0 = b.changes();
  plat::at(list, 1) = 10;
  EXPECT_EQ(a.changes(), a0 + 1);
  EXPECT_EQ(b.changes(), b0);
  plat::at(list, 2) = 20;
  EXPECT_EQ(b.changes(), b0 + 1);
  plat::at(list, 3) = 30;  // marked by both
  EXPECT_EQ(a.changes(), a0 + 2);
  EXPECT_EQ(b.changes(), b0 + 2);
}

TEST_F(WatchTest, MarksStayWithTheSlotNotTheValue) {
  plat::Watch w;
  Value list = Value::list_of({"x"});
  w.mark_item(list, 1);
  Value copy = plat::at(list, 1);
  std::uint64_t before = w.changes();
  copy = "elsewhere";  // the copy is not the slot
  Value other = Value::list_of({0});
  plat::at(other, 1) = plat::at(list, 1);  // nor is a slot the value is copied into
  plat::at(other, 1) = 1;
  EXPECT_EQ(w.changes(), before);
  plat::at(list, 1) = copy;  // the slot keeps its mark through assignment
  plat::at(list, 1) = "again";
  EXPECT_EQ(w.changes(), before + 2);
}

}  // namespace
