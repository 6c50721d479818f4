// DBF tables in work areas: reading, writing, aliases, failures, corrupted
// headers. Lock rules between processes are in dbf_locks_test.cpp.
#include <sys/stat.h>

#include <functional>
#include <random>

#include "dbf_fixture.h"
#include "platform/dbf/dbf_format.h"

namespace {

namespace db = plat::dbf;
using dztest::DbfTest;
using plat::Value;

// The type is checked before the value is read, so an error whose can_default is not a logical
// counts as one that cannot default.
bool can_default(const plat::ErrorObject& e) { return e.can_default.is_logical() && e.can_default.log(); }
// A description that is not text becomes "", so a comparison with the expected wording fails as an
// ordinary mismatch instead of reading a text that is not there.
std::string desc(const plat::ErrorObject& e) { return e.description.is_text() ? e.description.str() : ""; }

// ---- Reading files written by another implementation ----

TEST_F(DbfTest, ReadsTheSampleFixtureIncludingItsDeletedRecord) {
  std::string p = dir.copy_fixture("SAMPLE.DBF");
  ASSERT_TRUE(db::open(p));
  EXPECT_EQ(db::alias(), "SAMPLE");
  // The size is asserted first, because the lines below index the first three entries directly.
  auto f = db::fields();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].name, "NAME");
  EXPECT_EQ(f[0].width, 20);
  EXPECT_EQ(f[1].name, "CITY");
  EXPECT_EQ(f[1].width, 15);
  EXPECT_EQ(f[2].name, "CODE");
  EXPECT_EQ(f[2].width, 10);
  EXPECT_EQ(f[2].type, 'C');
  EXPECT_EQ(db::record_count(), 3);  // the end-of-file byte is not a record
  EXPECT_EQ(db::record_number(), 1);
  EXPECT_FALSE(db::at_end());

  // The expected contents, in file order. Only the second record carries the deletion mark, which
  // shows that the mark neither hides a record from go_to nor shifts the numbers after it.
  struct Row {
    const char *name, *city, *code;
    bool deleted;
  } rows[] = {{"Alpha", "Rome", "1", false}, {"Beta", "Oslo", "2", true}, {"Gamma", "Lima", "3", false}};
  for (long n = 1; n <= 3; ++n) {
    db::go_to(n);
    // Record numbers start at 1 and the array at 0, so record 2 is checked against rows[1],
    // "Beta".
    const Row& r = rows[n - 1];
    EXPECT_EQ(db::record_number(), n);
    // Field values come back at the full width of the field, trailing blanks included, so the
    // expected text is padded as well.
    EXPECT_EQ(text(db::field_get("NAME")), pad(r.name, 20));
    EXPECT_EQ(text(db::field_get("city")), pad(r.city, 15));  // names in any case
    EXPECT_EQ(text(db::field_get("Code")), pad(r.code, 10));
    EXPECT_EQ(db::deleted(), r.deleted) << n;
  }
}

TEST_F(DbfTest, ReadsTheSharedFileFixtures) {
  struct Case {
    const char* file;
    std::vector<std::pair<const char*, int>> fields;
  } cases[] = {
      {"QX1.DBF", {{"QX_F1", 40}, {"QX_F2", 20}, {"QX_F3", 20}}},
      {"QX2.DBF", {{"OP_CODE", 1}, {"QX_R1", 40}, {"QX_R2", 40}, {"QX_R3", 254}, {"QX_R4", 40}, {"QX_R5", 5}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(db::open(dir.copy_fixture(c.file)));
    auto f = db::fields();
    // Asserted, not just expected: the loop below uses one index for both lists, so a differing
    // length has to end the test here.
    ASSERT_EQ(f.size(), c.fields.size()) << c.file;
    for (std::size_t i = 0; i < f.size(); ++i) {
      EXPECT_EQ(f[i].name, c.fields[i].first);
      EXPECT_EQ(f[i].width, c.fields[i].second);
    }
    EXPECT_EQ(db::record_count(), 0);
    // A table without records opens already at its end, on record number 1, which is the record
    // count plus one.
    EXPECT_TRUE(db::at_end());
    EXPECT_EQ(db::record_number(), 1);
    db::close();
  }
}

// ---- Writing ----

TEST_F(DbfTest, AppendWriteCommitAndReadBack) {
  std::string p = dir.copy_fixture("QX1.DBF");
  // The file is kept as it was before the append, so that the header can be compared byte by byte
  // afterwards.
  std::string before = dztest::read_bytes(p);
  std::uint32_t hl = db::header_len_of(before);
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  EXPECT_EQ(db::record_number(), 1);
  EXPECT_EQ(db::record_count(), 1);
  EXPECT_EQ(text(db::field_get("QX_F1")), std::string(40, ' '));  // a record of blanks
  db::field_put("QX_F1", Value("Server1"));
  db::field_put("QX_F2", Value("Slave"));
  db::field_put("QX_F3", Value("000"));
  db::commit_all();
  db::unlock();
  db::close();

  std::string after = dztest::read_bytes(p);
  // A record is 81 bytes: one for the deletion mark and 40 + 20 + 20 for the fields. The last byte
  // is the end-of-file byte 0x1A.
  ASSERT_EQ(after.size(), hl + 81u + 1u);
  EXPECT_EQ(db::read_u32(after.data() + 4), 1u);  // the count in the header
  EXPECT_EQ(after.substr(0, 1), before.substr(0, 1));
  // Bytes 0 and 8 up to the end of the header must match the old file. Bytes 4 to 7 hold the
  // count, which has just changed, and bytes 1 to 3, where the DBF format keeps the date of the
  // last update, are not compared.
  EXPECT_EQ(after.substr(4 + 4, hl - 8), before.substr(8, hl - 8));  // descriptors untouched
  // The leading blank is the mark of a record that is not deleted. The fields follow without
  // separators.
  EXPECT_EQ(after.substr(hl), " " + pad("Server1", 40) + pad("Slave", 20) + pad("000", 20) + "\x1a");

  ASSERT_TRUE(db::open(p));
  EXPECT_EQ(db::record_count(), 1);
  EXPECT_EQ(text(db::field_get("QX_F2")), pad("Slave", 20));
}

TEST_F(DbfTest, TextsAreCutOrPaddedToTheWidth) {
  std::string p = make_table("T.DBF", {{"A", 'C', 5}, {"B", 'C', 3}});
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  // The cases are written one after another into the same field of one record, so their order
  // matters. "" comes after "abcdefgh" and must give five blanks, which proves that a shorter text
  // leaves nothing of the longer one behind. "12345" is last and is the value read back after
  // reopening.
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {{"abc", "abc  "}, {"abcdefgh", "abcde"}, {"", "     "}, {"  x  y", "  x  "}, {"12345", "12345"}};
  for (const Case& c : cases) {
    db::field_put("A", Value(c.in));
    EXPECT_EQ(text(db::field_get("A")), c.stored) << c.in;
  }
  // The second field is cut at its own width: "xyz!" is stored as "xyz" and must not run on past
  // its three bytes.
  db::field_put("B", Value("xyz!"));
  db::commit_all();
  db::close();
  ASSERT_TRUE(db::open(p));
  EXPECT_EQ(text(db::field_get("A")), "12345");
  EXPECT_EQ(text(db::field_get("B")), "xyz");
}

TEST_F(DbfTest, MovingOffARecordWritesIt) {
  std::string p = make_table("T.DBF", {{"A", 'C', 4}});
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  // The second append moves off record 1 and the go_to(1) after the loop moves off record 2, so
  // both are written without a commit.
  for (const char* v : {"one", "two"}) {
    ASSERT_TRUE(db::append_blank());
    db::field_put("A", Value(v));
  }
  db::go_to(1);
  db::field_put("A", Value("ONE"));
  db::go_to(2);  // writes record 1
  // The file is read while the table is still open, so the bytes found are there because of the
  // move and not because of the close.
  std::string bytes = dztest::read_bytes(p);
  std::uint32_t hl = db::header_len_of(bytes);
  // Each record takes five bytes, a blank mark and four of text: " ONE " and then " two ",
  // followed by the end byte.
  EXPECT_EQ(bytes.substr(hl), " ONE  two \x1a");
  db::close();
}

TEST_F(DbfTest, FieldWriteFailures) {
  std::string p = make_table("T.DBF", {{"A", 'C', 4}});
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  // The file lock and a fresh record are in place before the cases run, so each refusal below
  // comes from the field name or the type of the value, not from a missing lock or record.
  ASSERT_TRUE(db::append_blank());
  struct Case {
    const char* what;
    const char* field;
    Value value;
    int gen;
    const char* description;
  } cases[] = {
      {"unknown field", "NOPE", Value("x"), plat::EG_NOVAR, "Field does not exist"},
      {"a number", "A", Value(12), plat::EG_DATATYPE, "Data type error"},
      {"a logical", "A", Value(true), plat::EG_DATATYPE, "Data type error"},
      {"no value", "A", Value(), plat::EG_DATATYPE, "Data type error"},
      {"a list", "A", Value::new_list(), plat::EG_DATATYPE, "Data type error"},
  };
  for (const Case& c : cases) {
    auto e = expect_error([&] { db::field_put(c.field, c.value); });
    EXPECT_EQ(e.gen(), c.gen) << c.what;
    // Only the beginning of the description is compared, so it may go on with details such as the
    // name of the field.
    EXPECT_EQ(desc(e).substr(0, std::string(c.description).size()), c.description) << c.what;
    EXPECT_FALSE(can_default(e)) << c.what;
  }
  auto e = expect_error([&] { db::field_get("NOPE"); });
  EXPECT_EQ(e.gen(), plat::EG_NOVAR);
  // The appended record must still be blank after the refused writes, so a value of the wrong type
  // is neither converted nor stored in part.
  EXPECT_EQ(text(db::field_get("A")), "    ");  // nothing was written
}

// A shared record is written only under a lock; the empty record after the
// end is never written (that would extend the file outside an append).
TEST_F(DbfTest, WritesNeedALockAndARecord) {
  std::string p = make_table("T.DBF", {{"A", 'C', 4}});
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  db::field_put("A", Value("one"));
  // The table stays open on record 1 after this. Only the lock is gone, and that alone must make
  // the next two changes fail.
  db::unlock();

  auto e = expect_error([] { db::field_put("A", Value("two")); });
  EXPECT_EQ(e.gen(), plat::EG_UNLOCKED);
  EXPECT_EQ(desc(e), "Lock required");
  e = expect_error([] { db::mark_deleted(); });
  EXPECT_EQ(e.gen(), plat::EG_UNLOCKED);
  EXPECT_EQ(desc(e), "Lock required");

  // A lock on the one record is enough to write it; the file lock is not needed.
  ASSERT_TRUE(db::record_lock());
  db::field_put("A", Value("two"));
  // The table has one record, so 5 leads to the empty record after the end. The move also writes
  // "two" into record 1.
  db::go_to(5);
  EXPECT_TRUE(db::at_end());
  // With the whole file locked, the write below can no longer fail for want of a lock. The
  // different code, EG_WRITE instead of EG_UNLOCKED, shows that the missing record is the cause.
  ASSERT_TRUE(db::file_lock());
  e = expect_error([] { db::field_put("A", Value("x")); });
  EXPECT_EQ(e.gen(), plat::EG_WRITE);
  db::close();
  std::string bytes = dztest::read_bytes(p);
  // One record and the end byte: "two" arrived, and the refused "x" did not lengthen the file.
  EXPECT_EQ(bytes.substr(db::header_len_of(bytes)), " two \x1a");
}

TEST_F(DbfTest, MarkDeletedKeepsTheRecord) {
  std::string p = dir.copy_fixture("SAMPLE.DBF");
  ASSERT_TRUE(db::open(p));
  db::go_to(3);
  // Marking a record as deleted changes it in the file, so it needs a lock just as a field write
  // does.
  ASSERT_TRUE(db::record_lock());
  db::mark_deleted();
  EXPECT_TRUE(db::deleted());
  db::unlock();
  db::close();
  // The table is closed and opened again so that the mark checked below comes from the file and
  // not from the record held in memory.
  ASSERT_TRUE(db::open(p));
  // Deletion sets a mark only. The count stays 3 and later records keep their numbers.
  EXPECT_EQ(db::record_count(), 3);
  db::go_to(3);
  EXPECT_TRUE(db::deleted());
  EXPECT_EQ(text(db::field_get("NAME")), pad("Gamma", 20));  // still read
  db::go_to(1);
  EXPECT_FALSE(db::deleted());
}

TEST_F(DbfTest, MovingPastTheEndGivesAnEmptyRecordAfterIt) {
  ASSERT_TRUE(db::open(dir.copy_fixture("SAMPLE.DBF")));
  // With three records, numbers beyond the end and numbers below 1 all lead to the same place: the
  // empty record 4, the count plus one. Zero and negative numbers are not clamped to the first
  // record.
  for (long n : {4L, 100L, 0L, -7L}) {
    db::go_to(n);
    EXPECT_TRUE(db::at_end()) << n;
    EXPECT_EQ(db::record_number(), 4) << n;
    EXPECT_EQ(text(db::field_get("NAME")), std::string(20, ' ')) << n;
    EXPECT_FALSE(db::deleted()) << n;
  }
  // Being past the end is not final; a valid number leads back to a real record.
  db::go_to(2);
  EXPECT_FALSE(db::at_end());
  EXPECT_EQ(db::record_number(), 2);
}

// ---- Work areas and aliases ----

TEST_F(DbfTest, WorkAreasAndAliases) {
  std::string qx1 = dir.copy_fixture("QX1.DBF");
  std::string qx2 = dir.copy_fixture("QX2.DBF");
  EXPECT_EQ(db::current_area(), 1);
  EXPECT_EQ(db::alias(), "");
  // Area 1 is current and empty, so it is itself the lowest free area. Once a table is open in it,
  // the same call gives 2.
  EXPECT_EQ(db::select_free_area(), 1);
  ASSERT_TRUE(db::open(qx1));
  EXPECT_EQ(db::alias(), "QX1");
  EXPECT_EQ(db::select_free_area(), 2);
  EXPECT_EQ(db::alias(), "");
  ASSERT_TRUE(db::open(qx2));
  EXPECT_EQ(db::alias(), "QX2");
  db::select_alias("qx1");  // any case
  EXPECT_EQ(db::current_area(), 1);
  EXPECT_EQ(db::alias(), "QX1");
  db::select_alias("QX2");
  EXPECT_EQ(db::current_area(), 2);

  auto e = expect_error([] { db::select_alias("QX3"); });
  EXPECT_EQ(e.gen(), plat::EG_NOALIAS);
  EXPECT_EQ(desc(e), "Alias does not exist");
  // A failed select must leave the current area alone, or the caller's next operation would reach
  // another table.
  EXPECT_EQ(db::current_area(), 2);  // unchanged

  // The same alias from another folder is refused; the area stays empty.
  dztest::TmpDir other;
  std::string qx1b = other.copy_fixture("QX1.DBF");
  db::select_area(3);
  e = expect_error([&] { db::open(qx1b); });
  EXPECT_EQ(e.gen(), plat::EG_DUPALIAS);
  EXPECT_EQ(desc(e), "Alias already in use");
  EXPECT_FALSE(db::used());
  // The same file opens once it has a different alias, so the refusal above concerned the name and
  // not the file.
  ASSERT_TRUE(db::open(qx1b, "OTHER"));  // under an alias of its own
  EXPECT_EQ(db::alias(), "OTHER");

  // Closing frees the area, which stays current; the lowest free one is found again.
  db::select_alias("QX1");
  db::close();
  EXPECT_EQ(db::current_area(), 1);
  EXPECT_EQ(db::alias(), "");
  // Another area is made current first, so the 1 returned below has to come from a search for the
  // lowest free area and not from staying where it was.
  db::select_area(3);
  EXPECT_EQ(db::select_free_area(), 1);

  // Opening in an area that holds a table closes that table first.
  db::select_alias("QX2");
  ASSERT_TRUE(db::open(dir.copy_fixture("SAMPLE.DBF")));
  EXPECT_EQ(db::alias(), "SAMPLE");
  // The alias QX2 went away with its table when SAMPLE was opened in that area.
  e = expect_error([] { db::select_alias("QX2"); });
  EXPECT_EQ(e.gen(), plat::EG_NOALIAS);

  db::close_all();
  // Area 1 was already empty; areas 2 and 3 held SAMPLE and OTHER until close_all.
  for (int n = 1; n <= 3; ++n) {
    db::select_area(n);
    EXPECT_FALSE(db::used());
  }
}

TEST_F(DbfTest, DefaultAliasIsTheFileNameInCapitals) {
  // Only the last extension is dropped, so "my.table.dbf" gives "MY.TABLE", and a name without a
  // dot is used whole.
  struct Case {
    const char* file;
    const char* alias;
  } cases[] = {{"QX1.DBF", "QX1"}, {"sample.dbf", "SAMPLE"}, {"my.table.dbf", "MY.TABLE"}, {"NOEXT", "NOEXT"}};
  for (const Case& c : cases) {
    make_table(c.file, {{"A", 'C', 1}});
    // The name has to be split off at the backslash too, otherwise part of the folder would end up
    // in the alias.
    ASSERT_TRUE(db::open(dir.path() + "\\" + c.file));  // a system path, joined with "\"
    EXPECT_EQ(db::alias(), c.alias);
    db::close();
  }
}

TEST_F(DbfTest, EmptyWorkAreaOperations) {
  // These operations need a table and raise EG_NOTABLE without one. The calls after the loop must
  // get by in an empty area.
  struct Case {
    const char* what;
    std::function<void()> op;
  } cases[] = {
      {"file lock", [] { db::file_lock(); }},
      {"record lock", [] { db::record_lock(); }},
      {"append", [] { db::append_blank(); }},
      {"move", [] { db::go_to(1); }},
      {"field read", [] { db::field_get("A"); }},
      {"field write", [] { db::field_put("A", Value("x")); }},
      {"delete", [] { db::mark_deleted(); }},
  };
  for (const Case& c : cases) {
    auto e = expect_error(c.op);
    EXPECT_EQ(e.gen(), plat::EG_NOTABLE) << c.what;
    EXPECT_EQ(desc(e), "Workarea not in use") << c.what;
  }
  // The queries answer for an empty area, and releasing or closing does nothing.
  EXPECT_EQ(db::record_number(), 0);
  EXPECT_EQ(db::record_count(), 0);
  EXPECT_EQ(db::alias(), "");
  EXPECT_FALSE(db::deleted());
  db::unlock();
  db::close();
  db::commit_all();
  // One error for each case and no more: the queries, unlock, close and commit_all above raised
  // none.
  EXPECT_TRUE(errors.size() == std::size(cases));
}

// ---- Opening failures ----

TEST_F(DbfTest, FailedOpenRaisesTheOpenErrorWithTheOsCode) {
  std::string missing = dir.file("QX1.DBF");
  std::string no_folder = dir.file("nofolder/QX1.DBF");
  std::string folder = dir.file("QX9.DBF");
  // A folder under a table's name, so that the path exists but cannot be opened as a file. Without
  // it this case would be just another missing file.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The codes tell the causes apart: 2 when only the file is missing, 3 when the folder on the way
  // to it is missing, 5 when the path is a folder.
  struct Case {
    std::string what, path;
    int oscode;
  } cases[] = {{"missing file", missing, 2}, {"missing folder", no_folder, 3}, {"a folder", folder, 5}};
  for (const Case& c : cases) {
    auto e = expect_error([&] { db::open(c.path); });
    EXPECT_EQ(e.gen(), plat::EG_OPEN) << c.what;
    EXPECT_EQ(e.oscode.num(), c.oscode) << c.what;
    // Open errors may default, unlike the field errors tested above. This is what allows the
    // handler further down to turn a failed open into a false result.
    EXPECT_TRUE(can_default(e)) << c.what;
    EXPECT_EQ(e.filename.str(), c.path) << c.what;
    EXPECT_EQ(desc(e).substr(0, 10), "Open error") << c.what;
    EXPECT_FALSE(db::used());
  }
  // A handler that lets it default: the open fails quietly, the area stays empty.
  let_defaults();
  ASSERT_TRUE(db::open(dir.copy_fixture("QX2.DBF")));
  // A free area is selected first because opening in an area in use closes its table, and QX2 has
  // to stay open for the check at the end.
  db::select_free_area();
  EXPECT_FALSE(db::open(missing));
  EXPECT_FALSE(db::used());
  EXPECT_EQ(db::alias(), "");
  // The failure that defaulted is still visible to the caller through the network-error flag,
  // besides the false result of open.
  EXPECT_TRUE(plat::network_error());
  auto e = expect_error([] { db::file_lock(); });  // the caller's next operation
  EXPECT_EQ(desc(e), "Workarea not in use");
  db::select_alias("QX2");  // the other table is untouched
  EXPECT_EQ(db::record_count(), 0);
}

TEST_F(DbfTest, SystemPathAtTheRootIsMapped) {
  // "\" followed by a name is at the root of the file system: the file is
  // not found there, and the error names the mapped path.
  auto e = expect_error([] { db::open("\\QX1_NOT_HERE.DBF"); });
  EXPECT_EQ(e.gen(), plat::EG_OPEN);
  EXPECT_EQ(e.filename.str(), "/QX1_NOT_HERE.DBF");
  // The code is 2 and not 3, because the root folder exists and only the file in it is missing.
  EXPECT_EQ(e.oscode.num(), 2);
}

// ---- Record count ----

TEST_F(DbfTest, RecordCountFollowsTheFile) {
  std::string p = make_table("T.DBF", {{"A", 'C', 3}});
  ASSERT_TRUE(db::open(p, "W"));
  db::select_free_area();
  // Both aliases are given by hand. The default alias would be "T" for both areas, and the second
  // open would be refused as a duplicate.
  ASSERT_TRUE(db::open(p, "R"));  // a second area on the same file reads it as another process would
  db::select_alias("W");
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  db::field_put("A", Value("abc"));
  EXPECT_EQ(db::record_count(), 1);  // this area counts its new record at once
  db::select_alias("R");
  // R counts from the file, where W's new record has not arrived. A record pending in one area
  // must not show in another.
  EXPECT_EQ(db::record_count(), 0);  // not yet committed: not in the file
  db::select_alias("W");
  db::commit_all(false);
  db::select_alias("R");
  EXPECT_EQ(db::record_count(), 1);  // counted from the file, without reopening
  // R reads the record that W committed while R was open, so the contents, like the count, do not
  // depend on reopening.
  db::go_to(1);
  EXPECT_EQ(text(db::field_get("A")), "abc");
}

// The count is the smaller of the header's count and the records wholly in
// the file, so neither a header that runs ahead nor bytes after the last
// counted record make a record appear; the end-of-file byte is optional.
TEST_F(DbfTest, RecordCountIsWholeCommittedRecords) {
  std::string p = make_table("T.DBF", {{"A", 'C', 3}});
  std::string base = dztest::read_bytes(p);
  std::uint32_t hl = db::header_len_of(base);
  std::string header = base.substr(0, hl);
  // Builds a header that differs from the real one only in the count, the four bytes at offset 4.
  auto with_count = [&](std::uint32_t n) {
    std::string h = header;
    db::write_u32(h.data() + 4, n);
    return h;
  };
  // A record takes 4 bytes here, the mark and three of text. For the half record, " aaa bbb cc" is
  // 11 bytes, which hold 2 whole records, and the smaller of 3 and 2 is 2. With data ahead of the
  // header it is the smaller of 1 and 2, so " bbb" stays unseen.
  struct Case {
    const char* what;
    std::string bytes;
    long count;
  } cases[] = {
      {"two records and the end byte", with_count(2) + " aaa bbb\x1a", 2},
      {"two records, no end byte", with_count(2) + " aaa bbb", 2},
      {"header ahead of the data", with_count(3) + " aaa bbb\x1a", 2},
      {"a half record at the end", with_count(3) + " aaa bbb cc", 2},
      {"data ahead of the header", with_count(1) + " aaa bbb\x1a", 1},
      {"empty", with_count(0), 0},
  };
  for (const Case& c : cases) {
    dztest::write_bytes(p, c.bytes);
    ASSERT_TRUE(db::open(p)) << c.what;
    EXPECT_EQ(db::record_count(), c.count) << c.what;
    // The record after the last counted one must be the end, even where the file still has bytes
    // at that place.
    db::go_to(c.count + 1);
    EXPECT_TRUE(db::at_end()) << c.what;
    db::close();
  }
  // An append after a header that ran ahead lands after the last whole record.
  dztest::write_bytes(p, with_count(3) + " aaa bbb cc");
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  // The new record is number 3, not 4: its place follows from the two whole records and not from
  // the 3 in the header.
  EXPECT_EQ(db::record_number(), 3);
  db::field_put("A", Value("ccc"));
  // Closing writes the pending record, without a commit before it.
  db::close();
  // " ccc" has replaced the half record " cc", and the header's count of 3 is now true.
  EXPECT_EQ(dztest::read_bytes(p), with_count(3) + " aaa bbb ccc\x1a");
}

// ---- Corrupted headers ----

struct Corruption {
  const char* what;
  // Changes a copy of the intact file's bytes in place; it may also shorten them.
  std::function<void(std::string&)> damage;
  const char* says;  // part of the description
};

TEST_F(DbfTest, CorruptedHeadersAreRuntimeErrors) {
  std::string p = make_table("T.DBF", {{"NAME", 'C', 10}, {"CODE", 'C', 5}});
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  // Two records are added so that data follows the header. The file is then 97 + 2 * 16 + 1 = 130
  // bytes long, so a header length of 5000 lies past its end.
  for (const char* v : {"a", "b"}) {
    ASSERT_TRUE(db::append_blank());
    db::field_put("NAME", Value(v));
  }
  db::close();
  const std::string good = dztest::read_bytes(p);
  const std::uint32_t hl = db::header_len_of(good);  // 32 + 2*32 + 1 = 97
  ASSERT_EQ(hl, 97u);
  // Writes a 16-bit number with the low byte first, as the header stores its lengths: 5000 is
  // 0x1388 and becomes 0x88, 0x13.
  auto set16 = [](std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  // Offset 8 holds the header length and 10 the record length, here 1 + 10 + 5 = 16. The
  // descriptors start at 32 and 64, with the type at +11 and the width at +16, and the end mark is
  // at 96. A header length of 96 leaves out the mark, while 80 ends in the middle of the second
  // descriptor. An 'X' at 96 looks like the start of a third descriptor that does not fit. The
  // mark 0x0D at 32 ends the list before its first field.
  const Corruption cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }, "shorter than a table header"},
      {"cut inside the fixed header", [](std::string& b) { b.resize(20); }, "shorter than a table header"},
      {"cut inside the descriptors", [](std::string& b) { b.resize(70); }, "past the end of the file"},
      {"header length too small", [&](std::string& b) { set16(b, 8, 40); }, "too small"},
      {"header length past the end", [&](std::string& b) { set16(b, 8, 5000); }, "past the end of the file"},
      {"header length 0", [&](std::string& b) { set16(b, 8, 0); }, "too small"},
      {"record length one more", [&](std::string& b) { set16(b, 10, 17); }, "does not match the fields (16)"},
      {"record length one less", [&](std::string& b) { set16(b, 10, 15); }, "does not match the fields (16)"},
      {"record length 0", [&](std::string& b) { set16(b, 10, 0); }, "record length 0"},
      {"no end mark", [&](std::string& b) { b[96] = 'X'; }, "cut off"},
      {"end mark too late", [&](std::string& b) { set16(b, 8, 96); }, "no end mark"},
      {"descriptor cut by the header length", [&](std::string& b) { set16(b, 8, 80); b[64] = 'Z'; }, "cut off"},
      {"field without a name", [&](std::string& b) { b[32] = 0; }, "has no name"},
      {"field of width 0", [&](std::string& b) { b[32 + 16] = 0; }, "width 0"},
      {"field without a type", [&](std::string& b) { b[32 + 11] = 0; }, "no type letter"},
      {"no fields", [&](std::string& b) { b[32] = 0x0D; }, "has no fields"},
  };
  for (const Corruption& c : cases) {
    // Each case starts from the intact bytes again, so damage does not add up from one case to the
    // next.
    std::string bad = good;
    c.damage(bad);
    dztest::write_bytes(p, bad);
    auto e = expect_error([&] { db::open(p); });
    EXPECT_EQ(e.gen(), plat::EG_CORRUPTION) << c.what;
    EXPECT_EQ(desc(e).substr(0, 20), "Corruption detected:") << c.what;
    // The common beginning alone would let a wrong diagnosis pass, so the part that names the
    // particular damage is looked for as well.
    EXPECT_NE(desc(e).find(c.says), std::string::npos) << c.what << ": " << desc(e);
    EXPECT_EQ(e.filename.str(), p) << c.what;
    EXPECT_FALSE(db::used()) << c.what;
    EXPECT_EQ(dztest::read_bytes(p), bad) << c.what;  // nothing written into the damaged file
  }
}

// Random damage to the header never crashes nor writes: the open either
// succeeds with a consistent table or raises a runtime error.
TEST_F(DbfTest, RandomHeaderDamageIsHandled) {
  std::string p = dir.copy_fixture("SAMPLE.DBF");
  const std::string good = dztest::read_bytes(p);
  // The seed is fixed, so a failing round comes back with the same damage on the next run.
  std::mt19937 rng(12345);
  int opened = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string bad = good;
    int changes = 1 + static_cast<int>(rng() % 4);
    // Offsets 0 to 0x80 are hit, which is 32 + 3 * 32 + 1 = 129 bytes, the header of a table with
    // three fields. Up to four bytes change, and a byte may happen to get its old value, so some
    // rounds can leave the file intact.
    for (int k = 0; k < changes; ++k) bad[rng() % 0x81] = static_cast<char>(rng() % 256);
    // About one round in eight also cuts the file, to a length from 0 up to one less than before.
    // The cut has to come after the changes, because those index into the full length.
    if (rng() % 8 == 0) bad.resize(rng() % bad.size());
    dztest::write_bytes(p, bad);
    try {
      ASSERT_TRUE(db::open(p));
      ++opened;
      long n = db::record_count();
      // The file has data for three records, so a damaged count must not make more appear.
      EXPECT_LE(n, 3);
      // Runs one past the count, so the empty record after the end is read too. Each field must
      // give a text of exactly its width.
      for (long r = 1; r <= n + 1; ++r) {
        db::go_to(r);
        for (const auto& f : db::fields()) EXPECT_EQ(text(db::field_get(f.name)).size(), static_cast<std::size_t>(f.width));
      }
      db::close();
    } catch (const plat::UnhandledError& e) {
      ++refused;
      int g = e.error.gen();
      EXPECT_TRUE(g == plat::EG_CORRUPTION || g == plat::EG_READ) << desc(e.error);
      EXPECT_FALSE(db::used());
    }
    // Checked after both outcomes: neither a refused open nor opening, reading and closing may
    // change a byte.
    ASSERT_EQ(dztest::read_bytes(p), bad);
  }
  // Both outcomes must occur, otherwise the loop would have tested only one of the two paths.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

// ---- Closing ----

TEST_F(DbfTest, CloseAllWritesPendingRecords) {
  std::string a = make_table("A.DBF", {{"X", 'C', 2}});
  std::string b = make_table("B.DBF", {{"X", 'C', 2}});
  for (const std::string& p : {a, b}) {
    // Each table needs an area of its own. Opening B in A's area would close A and write its
    // record before close_all is reached.
    db::select_free_area();
    ASSERT_TRUE(db::open(p));
    ASSERT_TRUE(db::file_lock());
    ASSERT_TRUE(db::append_blank());
    db::field_put("X", Value("ok"));
  }
  db::close_all();
  for (const std::string& p : {a, b}) {
    std::string bytes = dztest::read_bytes(p);
    // No commit was made, so the record and the count of 1 in the header can only come from the
    // closing.
    EXPECT_EQ(bytes.substr(db::header_len_of(bytes)), " ok\x1a") << p;
    EXPECT_EQ(db::read_u32(bytes.data() + 4), 1u);
  }
}

TEST_F(DbfTest, CreateRefusesBadFields) {
  // A table needs at least one field, and each field a width above 0. Both are refused as bad
  // arguments.
  auto e = expect_error([&] { db::create(dir.file("X.DBF"), {}); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
  e = expect_error([&] { db::create(dir.file("X.DBF"), {{"A", 'C', 0}}); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
  // The field is valid this time, so the failure comes from the missing folder and carries the
  // same code 3 as a failed open.
  e = expect_error([&] { db::create(dir.file("nodir/X.DBF"), {{"A", 'C', 1}}); });
  EXPECT_EQ(e.gen(), plat::EG_CREATE);
  EXPECT_EQ(e.oscode.num(), 3);
}

}  // namespace
