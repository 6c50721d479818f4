// DBF tables when a system call fails: a full disk, an I/O error, a lock or
// an open the system refuses, each made to happen through the platform's
// table of system calls. A failed append leaves the file byte for byte as
// it was, and every lock it took is released.
#include <cerrno>
#include <functional>

#include "dbf_fixture.h"
#include "support/dbfread.h"
#include "support/faults.h"

namespace {

namespace db = plat::dbf;
using dztest::Call;
using dztest::DbfTest;
using dztest::FailCall;
using dztest::Failure;
using dztest::taken;
using plat::Value;

class DbfFaultTest : public DbfTest {
 protected:
  // "T.DBF" with the records "one" and "two".
  std::string table() {
    std::string p = make_table("T.DBF", {{"A", 'C', 8}});
    db::select_free_area();
    db::open(p, "SETUP");
    db::file_lock();
    for (const char* a : {"one", "two"}) {
      db::append_blank();
      db::field_put("A", Value(a));
    }
    db::close();
    return p;
  }
  // Opens the table and appends "three", not yet written.
  void append_three(const std::string& p, bool file_lock) {
    db::select_free_area();
    ASSERT_TRUE(db::open(p));
    if (file_lock) {
      ASSERT_TRUE(db::file_lock());
    }
    ASSERT_TRUE(db::append_blank());
    db::field_put("A", Value("three"));
  }
};

struct FaultCase {
  const char* what;
  Call call;
  int nth;
  int err;
  Failure how;
  bool file_lock;                  // the append runs under the file lock
  std::function<void()> finish;    // writes the pending record (and fails)
  int gen;
  int dos;
};

TEST_F(DbfFaultTest, AFailedAppendLeavesTheFileAsItWas) {
  const FaultCase cases[] = {
      {"disk fills in the commit's record write", Call::write, 1, ENOSPC, Failure::torn, true,
       [] { db::commit_all(); }, plat::EG_WRITE, 112},
      {"disk full at the commit's first write", Call::write, 1, ENOSPC, Failure::once, true,
       [] { db::commit_all(false); }, plat::EG_WRITE, 112},
      {"I/O error on the commit's record write", Call::write, 1, EIO, Failure::once, true,
       [] { db::commit_all(); }, plat::EG_WRITE, 31},
      {"I/O error on the header's new count", Call::write, 2, EIO, Failure::once, true,
       [] { db::commit_all(); }, plat::EG_WRITE, 31},
      {"disk fills in the flush at unlock", Call::write, 1, ENOSPC, Failure::torn, true,
       [] { db::unlock(); }, plat::EG_WRITE, 112},
      {"disk fills in the flush at close", Call::write, 1, ENOSPC, Failure::torn, false,
       [] { db::close(); }, plat::EG_WRITE, 112},
      {"disk fills in the flush before the next append", Call::write, 1, ENOSPC, Failure::torn, false,
       [] { db::append_blank(); }, plat::EG_WRITE, 112},
      {"disk fills in the flush at a move", Call::write, 1, ENOSPC, Failure::torn, false,
       [] { db::go_to(1); }, plat::EG_WRITE, 112},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = table();
    const std::string before = dztest::read_bytes(p);
    append_three(p, c.file_lock);
    plat::ErrorObject e;
    {
      FailCall fault(c.call, c.nth, c.err, c.how, p);
      e = expect_error(c.finish);
      EXPECT_GE(fault.failed(), 1);
    }
    EXPECT_EQ(e.gen(), c.gen) << dztest::error_text(e);
    EXPECT_EQ(e.oscode.num(), c.dos) << dztest::error_text(e);
    EXPECT_EQ(dztest::read_bytes(p), before);
    EXPECT_FALSE(taken(p, db::kLockBase));  // the header lock is released
    db::close_all();
    EXPECT_EQ(dztest::read_bytes(p), before);
    EXPECT_EQ(dztest::read_with_dbfread(p), (std::vector<std::string>{"one", "two"}));

    // The table takes the next append as before.
    append_three(p, false);
    db::close_all();
    EXPECT_EQ(dztest::read_with_ours(p, {"A"}), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(dztest::read_with_dbfread(p), (std::vector<std::string>{"one", "two", "three"}));
    std::remove(p.c_str());
  }
}

// A failed write of a record that is already in the file raises; the file
// keeps the record as it was.
TEST_F(DbfFaultTest, AFailedRewriteRaisesAndKeepsTheRecord) {
  std::string p = table();
  const std::string before = dztest::read_bytes(p);
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  db::go_to(2);
  db::field_put("A", Value("TWO"));
  FailCall fault(Call::write, 1, EIO, Failure::once, p);
  plat::ErrorObject e = expect_error([] { db::commit_all(); });
  EXPECT_EQ(e.gen(), plat::EG_WRITE);
  EXPECT_EQ(dztest::read_bytes(p), before);
}

// The flush to disk fails after the record is written and counted: the
// commit raises, and the file holds the record whole (other processes may
// have seen it already, so it is not taken back).
TEST_F(DbfFaultTest, AFailedFlushToDiskRaisesWithTheRecordWhole) {
  std::string p = table();
  append_three(p, true);
  {
    FailCall fault(Call::fsync, 1, EIO, Failure::once, p);
    plat::ErrorObject e = expect_error([] { db::commit_all(); });
    EXPECT_EQ(e.gen(), plat::EG_WRITE);
    EXPECT_EQ(e.oscode.num(), 31);
    EXPECT_EQ(fault.failed(), 1);
  }
  EXPECT_FALSE(taken(p, db::kLockBase));
  db::close_all();
  EXPECT_EQ(dztest::read_with_dbfread(p), (std::vector<std::string>{"one", "two", "three"}));
}

// The system refuses the header lock of an append: a lock error, nothing
// added, no lock left behind.
TEST_F(DbfFaultTest, ARefusedHeaderLockAddsNothing) {
  std::string p = table();
  const std::string before = dztest::read_bytes(p);
  ASSERT_TRUE(db::open(p));
  {
    FailCall fault(Call::lock, 1, ENOLCK, Failure::once, p);
    plat::ErrorObject e = expect_error([] { db::append_blank(); });
    EXPECT_EQ(e.gen(), plat::EG_LOCK);
  }
  EXPECT_FALSE(taken(p, db::kLockBase));
  db::close_all();
  EXPECT_EQ(dztest::read_bytes(p), before);
}

// An open that the system refuses (too many open files) is an open error
// with its code; it may default, and the area then stays empty.
TEST_F(DbfFaultTest, ARefusedOpenIsAnOpenError) {
  std::string p = table();
  let_defaults();
  FailCall fault(Call::open, 1, EMFILE, Failure::once, p);
  db::select_area(1);
  EXPECT_FALSE(db::open(p));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].gen(), plat::EG_OPEN);
  EXPECT_EQ(errors[0].oscode.num(), 4);
  EXPECT_FALSE(db::used());
}

// A path that holds a NUL byte names no file: never the shorter path before
// the NUL. An open error with the code for a path not found.
TEST_F(DbfFaultTest, APathWithANulByteIsNotFound) {
  std::string p = table();
  const std::string before = dztest::read_bytes(p);
  for (const std::string& path : {p + std::string(1, '\0') + "\\QX2.DBF", p + std::string(1, '\0'),
                                  std::string(1, '\0') + p, dir.path() + std::string(1, '\0') + "/T.DBF"}) {
    plat::ErrorObject e = expect_error([&] { db::open(path); });
    EXPECT_EQ(e.gen(), plat::EG_OPEN) << dztest::error_text(e);
    EXPECT_EQ(e.oscode.num(), 3) << dztest::error_text(e);
    EXPECT_FALSE(db::used());
  }
  EXPECT_EQ(dztest::read_bytes(p), before);
}

}  // namespace
