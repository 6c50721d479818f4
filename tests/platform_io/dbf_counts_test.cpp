// The record count of an open table while other writers change the file,
// tables whose header or records go past the open's first read, and the
// deletion mark written alone.
#include <string>
#include <vector>

#include "dbf_fixture.h"
#include "platform/dbf/dbf_format.h"

namespace {

namespace db = plat::dbf;
using dztest::DbfTest;
using plat::Value;

// A table of wide records (more than the open's first read holds two of),
// as bytes: its header with the count given, then `records` records.
struct Wide {
  std::string header;
  std::size_t record_len = 0;

  explicit Wide(const std::string& path) {
    db::create(path, {{"A", 'C', 250}, {"B", 'C', 250}});
    std::string bytes = dztest::read_bytes(path);
    header = bytes.substr(0, db::header_len_of(bytes));
    record_len = 501;
  }
  std::string with(std::uint32_t count, std::size_t records, std::size_t extra_bytes = 0) const {
    std::string h = header;
    db::write_u32(h.data() + 4, count);
    for (std::size_t i = 0; i < records; ++i) h += " " + std::string(500, static_cast<char>('a' + i % 26));
    return h + std::string(extra_bytes, 'z');
  }
};

TEST_F(DbfTest, CountOfAnOpenTableFollowsOtherWriters) {
  std::string p = dir.file("W.DBF");
  Wide w(p);
  dztest::write_bytes(p, w.with(5, 5));
  ASSERT_TRUE(db::open(p));
  EXPECT_EQ(db::record_count(), 5);
  // Each state as another writer leaves the file, the same file throughout.
  struct Case {
    const char* what;
    std::uint32_t header;
    std::size_t records, extra;
    long count;
  } cases[] = {
      {"a record written, not yet counted", 5, 6, 0, 5},
      {"the same, counted", 6, 6, 0, 6},
      {"half of the next record", 6, 6, 200, 6},
      {"a header ahead of the data", 8, 6, 0, 6},
      {"the data caught up", 8, 8, 0, 8},
      {"shortened by another program", 3, 3, 0, 3},
      {"grown again", 4, 4, 0, 4},
  };
  for (const Case& c : cases) {
    dztest::write_bytes(p, w.with(c.header, c.records, c.extra));
    EXPECT_EQ(db::record_count(), c.count) << c.what;
  }
  // A move past the records known reads the count afresh.
  dztest::write_bytes(p, w.with(7, 7));
  db::go_to(7);
  EXPECT_FALSE(db::at_end());
  EXPECT_EQ(db::field_get("A").str(), std::string(250, 'g'));
  db::go_to(8);
  EXPECT_TRUE(db::at_end());
}

TEST_F(DbfTest, OpenReadsWhatGoesPastItsFirstRead) {
  struct Case {
    const char* what;
    std::vector<db::Field> fields;
    long records;
  } cases[] = {
      {"40 fields: a header longer than the first read", {}, 3},
      {"records longer than the first read", {{"A", 'C', 250}, {"B", 'C', 250}, {"C", 'C', 250}, {"D", 'C', 250},
                                              {"E", 'C', 250}}, 2},
      {"no record at all", {{"A", 'C', 250}, {"B", 'C', 250}, {"C", 'C', 250}, {"D", 'C', 250},
                            {"E", 'C', 250}}, 0},
  };
  for (int i = 0; i < 40; ++i) cases[0].fields.push_back({"F" + std::to_string(i), 'C', 3});
  for (const Case& c : cases) {
    std::string p = make_table("T.DBF", c.fields);
    ASSERT_TRUE(db::open(p)) << c.what;
    for (long n = 0; n < c.records; ++n) {
      ASSERT_TRUE(db::file_lock());
      ASSERT_TRUE(db::append_blank());
      db::field_put(c.fields.back().name, Value("r" + std::to_string(n)));
      db::unlock();
    }
    db::close();
    ASSERT_TRUE(db::open(p)) << c.what;
    EXPECT_EQ(db::fields().size(), c.fields.size()) << c.what;
    EXPECT_EQ(db::record_count(), c.records) << c.what;
    EXPECT_EQ(db::at_end(), c.records == 0) << c.what;
    if (c.records > 0) {
      EXPECT_EQ(plat::rtrim_blanks(db::field_get(c.fields.back().name).str()), "r0") << c.what;
    }
    db::close();
  }
}

TEST_F(DbfTest, MarkOfARecordNotReadWritesItsFlagAlone) {
  std::string p = make_table("T.DBF", {{"A", 'C', 5}});
  ASSERT_TRUE(db::open(p));
  for (const char* v : {"one", "two", "three"}) {
    ASSERT_TRUE(db::file_lock());
    ASSERT_TRUE(db::append_blank());
    db::field_put("A", Value(v));
    db::unlock();
  }
  std::string before = dztest::read_bytes(p);
  db::go_to(2);
  ASSERT_TRUE(db::record_lock());
  db::mark_deleted();
  db::unlock();
  std::string after = dztest::read_bytes(p);
  std::size_t flag = db::header_len_of(before) + 6;  // record 2's first byte
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[flag], '*');
  after[flag] = ' ';
  EXPECT_EQ(after, before);
  // Read after the mark, the record is marked and keeps its fields; a
  // field written then goes out with the mark.
  db::go_to(3);
  ASSERT_TRUE(db::record_lock());
  db::mark_deleted();
  EXPECT_TRUE(db::deleted());
  db::field_put("A", Value("THREE"));
  db::close();
  ASSERT_TRUE(db::open(p));
  db::go_to(3);
  EXPECT_TRUE(db::deleted());
  EXPECT_EQ(db::field_get("A").str(), "THREE");
  db::go_to(2);
  EXPECT_TRUE(db::deleted());
  EXPECT_EQ(db::field_get("A").str(), "two  ");
}

}  // namespace
