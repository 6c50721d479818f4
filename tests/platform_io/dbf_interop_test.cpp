// Interoperability with an independent DBF implementation: the
// distribution's Python modules "dbf" (python3-dbf, reading and writing)
// and "dbfread" (python3-dbfread, reading), run by /usr/bin/python3.
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "dbf_fixture.h"

namespace {

namespace db = plat::dbf;
using dztest::DbfTest;
using plat::Value;

// Runs scripts for the other implementation. Tables pass between the two sides as files in the
// test's folder, so our side closes a table before a script opens it, and a script closes its
// table before we do.
class DbfInteropTest : public DbfTest {
 protected:
  // Runs a Python script with arguments; returns its standard output lines.
  std::vector<std::string> python(const std::string& script, const std::vector<std::string>& args = {}) {
    std::string py = dir.file("script.py");
    // Each call overwrites the script of the one before, which has finished by then because pclose
    // waits for it.
    dztest::write_bytes(py, script);
    std::string cmd = "/usr/bin/python3 -W ignore " + py;
    // The quotes make the shell pass an argument with blanks as one word.
    for (const std::string& a : args) cmd += " '" + a + "'";
    // Errors go to a file of their own, so they cannot mix with the lines the tests compare, and
    // the failure message below can show them.
    cmd += " 2>" + dir.file("py.err");
    std::vector<std::string> lines;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) {
      ADD_FAILURE() << "cannot run " << cmd;
      return lines;
    }
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // Called once the output has been read to its end, so Python is never cut off while writing.
    // It waits for the process and returns its status.
    int st = pclose(f);
    // A non-fatal check, because the fatal ASSERT macros work only in functions that return void.
    // The exit code has a meaning only if the process ended normally, so that is tested first.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
        << "python failed (needs the packages python3-dbf and python3-dbfread):\n"
        << dztest::read_bytes(dir.file("py.err"));
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
};

// Prints every record as "flag|field|field..." with the stored texts
// (padding included), through the writing module, and through the reading
// module ("dbfread", which strips trailing blanks) as "D|..." or " |...".
const char* kReadBoth = R"(
import sys, dbf
from dbfread import DBF
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print('count', len(t))
for r in t:
    print('dbf', ('*' if dbf.is_deleted(r) else ' ') + '|' + '|'.join(r))
t.close()
d = DBF(sys.argv[1], encoding='ascii')
print('fields', ' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in d.fields))
print('numrecords', d.header.numrecords)
for r in d:
    print('dbfread', ' |' + '|'.join(r.values()))
for r in d.deleted:
    print('dbfread', '*|' + '|'.join(r.values()))
)";

TEST_F(DbfInteropTest, WeReadWhatTheOtherImplementationWrote) {
  std::string p = dir.file("W.DBF");
  // The script counts records from 0, so t[1] is Beta, which is record 2 on our side. The last
  // record fills NAME and CITY to their full widths of 20 and 15, where no padding is added.
  python(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAME C(20); CITY C(15); NOTE C(254)', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Alpha', 'Rome', 'x' * 254))
t.append(('Beta', 'Oslo', ''))
t.append(('Gamma', 'Lima', 'with  inner  blanks'))
t.append(('exactly twenty chars', 'fifteen chars!!', 'n'))
with t[1] as r:
    dbf.delete(r)
t.close()
)",
         {p});
  ASSERT_TRUE(db::open(p));
  auto f = db::fields();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[2].name, "NOTE");
  EXPECT_EQ(f[2].width, 254);
  ASSERT_EQ(db::record_count(), 4);
  struct Row {
    std::string name, city, note;
    bool deleted;
  } rows[] = {{"Alpha", "Rome", std::string(254, 'x'), false},
              {"Beta", "Oslo", "", true},
              {"Gamma", "Lima", "with  inner  blanks", false},
              {"exactly twenty chars", "fifteen chars!!", "n", false}};
  for (long n = 1; n <= 4; ++n) {
    db::go_to(n);
    // Records count from 1 and the array from 0. The deleted record is visited like the others:
    // its fields can still be read, and just its flag differs.
    const Row& r = rows[n - 1];
    // field_get returns the full field width, so "Alpha" is compared with 15 blanks after it.
    EXPECT_EQ(text(db::field_get("NAME")), pad(r.name, 20)) << n;
    EXPECT_EQ(text(db::field_get("CITY")), pad(r.city, 15)) << n;
    EXPECT_EQ(text(db::field_get("NOTE")), pad(r.note, 254)) << n;
    EXPECT_EQ(db::deleted(), r.deleted) << n;
  }
}

TEST_F(DbfInteropTest, TheOtherImplementationReadsWhatWeWrote) {
  std::string p = make_table("OURS.DBF", {{"NAME", 'C', 20}, {"CITY", 'C', 15}, {"NOTE", 'C', 254}});
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  const std::vector<std::vector<std::string>> rows = {
      {"Alpha", "Rome", std::string(300, 'y')},  // cut to 254
      {"Beta", "Oslo", "to be deleted"},
      {"Gamma", "Lima", ""},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(db::append_blank());
    db::field_put("NAME", Value(r[0]));
    db::field_put("CITY", Value(r[1]));
    db::field_put("NOTE", Value(r[2]));
  }
  // The third record is still current after the loop, so the mark needs this move to reach Beta.
  db::go_to(2);
  db::mark_deleted();
  // The mark and the records must be in the file before the other process reads it, hence the
  // commit, unlock and close ahead of the script.
  db::commit_all();
  db::unlock();
  db::close();

  auto out = python(kReadBoth, {p});
  // The count of 3 includes the deleted record. The writing module lists records in file order,
  // while the script asks dbfread for the live ones first, so Beta comes last there. Gamma's empty
  // NOTE is 254 blanks in the first listing and an empty text in the second.
  std::vector<std::string> expect = {
      "count 3",
      "dbf  |" + pad("Alpha", 20) + "|" + pad("Rome", 15) + "|" + std::string(254, 'y'),
      "dbf *|" + pad("Beta", 20) + "|" + pad("Oslo", 15) + "|" + pad("to be deleted", 254),
      "dbf  |" + pad("Gamma", 20) + "|" + pad("Lima", 15) + "|" + std::string(254, ' '),
      "fields NAME:C:20 CITY:C:15 NOTE:C:254",
      "numrecords 3",
      "dbfread  |Alpha|Rome|" + std::string(254, 'y'),
      "dbfread  |Gamma|Lima|",
      "dbfread *|Beta|Oslo|to be deleted",
  };
  EXPECT_EQ(out, expect);
}

// Appending to a file the other implementation wrote (end-of-file byte,
// field offsets in the descriptors), then reading it back with both.
TEST_F(DbfInteropTest, WeAppendToTheirFileAndTheyReadItAll) {
  std::string p = dir.file("MIX.DBF");
  python(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'OP_CODE C(1); QX_R1 C(40); QX_R5 C(5)', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('1', 'theirs', 'FALSE'))
t.close()
)",
         {p});
  ASSERT_TRUE(db::open(p));
  ASSERT_EQ(db::record_count(), 1);
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  db::field_put("OP_CODE", Value("3"));
  db::field_put("QX_R1", Value("ours"));
  db::field_put("QX_R5", Value("TRUE"));
  db::commit_all();
  db::unlock();
  // Rewrite a field of their record under its record lock.
  db::go_to(1);
  ASSERT_TRUE(db::record_lock());
  // The field is five wide, so "TRUE" is stored with a blank after it, which overwrites the final
  // E of their "FALSE".
  db::field_put("QX_R5", Value("TRUE"));
  // No commit or unlock comes before this close, so the listing below also shows that closing
  // writes the pending change.
  db::close();

  auto out = python(kReadBoth, {p});
  std::vector<std::string> expect = {
      "count 2",
      "dbf  |1|" + pad("theirs", 40) + "|TRUE ",
      "dbf  |3|" + pad("ours", 40) + "|TRUE ",
      "fields OP_CODE:C:1 QX_R1:C:40 QX_R5:C:5",
      "numrecords 2",
      "dbfread  |1|theirs|TRUE",
      "dbfread  |3|ours|TRUE",
  };
  EXPECT_EQ(out, expect);

  // And they append after ours, which we count.
  python(R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_WRITE)
t.append(('2', 'theirs again', 'FALSE'))
t.close()
)",
         {p});
  // The table is opened afresh, and the count of 3 now includes the record their module added
  // after our two.
  ASSERT_TRUE(db::open(p));
  EXPECT_EQ(db::record_count(), 3);
  db::go_to(3);
  EXPECT_EQ(text(db::field_get("QX_R1")), pad("theirs again", 40));
}

TEST_F(DbfInteropTest, AMessageAppendedToTheFixtureIsReadBack) {
  std::string p = dir.copy_fixture("QX2.DBF");
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  db::field_put("OP_CODE", Value("1"));
  db::field_put("QX_R1", Value("Server1"));
  db::field_put("QX_R2", Value("Slave"));
  db::field_put("QX_R3", Value("000"));
  db::field_put("QX_R4", Value("SERVER2"));
  db::field_put("QX_R5", Value("FALSE"));
  db::commit_all();
  db::unlock();
  db::close();
  auto out = python(kReadBoth, {p});
  // One line each for the count, the fields and numrecords, plus one per module for the single
  // record: five in all. The copied table therefore had no records before the append.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "count 1");
  EXPECT_EQ(out[2], "fields OP_CODE:C:1 QX_R1:C:40 QX_R2:C:40 QX_R3:C:254 QX_R4:C:40 QX_R5:C:5");
  EXPECT_EQ(out[3], "numrecords 1");
  // The values come back in field order without their padding, and "000" keeps its zeros because
  // QX_R3 is a character field.
  EXPECT_EQ(out[4], "dbfread  |1|Server1|Slave|000|SERVER2|FALSE");
}

}  // namespace
