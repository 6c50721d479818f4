// The shared lock layout between processes and between work areas of one
// process, and appends of several processes at once.
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>

#include "dbf_fixture.h"
#include "platform/os/os.h"
#include "support/child_process.h"

namespace {

namespace db = plat::dbf;
namespace os = plat::os;
using dztest::ChildProcess;
using dztest::DbfTest;
using dztest::taken;
using plat::Value;

constexpr std::int64_t B = db::kLockBase;

class DbfLockTest : public DbfTest {
 protected:
  // A table with `n` records "1", "2", ... in field A.
  std::string table_with(long n) {
    std::string p = make_table("T.DBF", {{"A", 'C', 8}, {"B", 'C', 8}});
    db::select_free_area();
    EXPECT_TRUE(db::open(p, "SETUP"));
    EXPECT_TRUE(db::file_lock());
    for (long i = 1; i <= n; ++i) {
      EXPECT_TRUE(db::append_blank());
      db::field_put("A", Value(std::to_string(i)));
    }
    db::close();
    return p;
  }
};

// A handler for child processes: may-default errors default (setting the
// network-error flag, as the program's handler does), others unwind.
void child_defaults(std::vector<int>* gens) {
  plat::set_error_handler([gens](const plat::ErrorObject& e) -> Value {
    gens->push_back(e.gen());
    if (e.can_default.is_logical() && e.can_default.log()) {
      plat::set_network_error(true);
      return Value(false);
    }
    throw plat::UnhandledError{e};
  });
}

TEST_F(DbfLockTest, LocksAreTheSharedByteRanges) {
  std::string p = table_with(3);
  ASSERT_TRUE(db::open(p));
  db::go_to(2);
  ASSERT_TRUE(db::record_lock());
  EXPECT_TRUE(taken(p, B + 2));
  EXPECT_FALSE(taken(p, B + 1));
  EXPECT_FALSE(taken(p, B + 3));
  EXPECT_FALSE(taken(p, B));
  ASSERT_TRUE(db::record_lock());  // held already: still held afterwards
  EXPECT_TRUE(taken(p, B + 2));

  db::go_to(3);
  ASSERT_TRUE(db::record_lock());  // releases the area's other record locks
  EXPECT_FALSE(taken(p, B + 2));
  EXPECT_TRUE(taken(p, B + 3));

  ASSERT_TRUE(db::file_lock());
  EXPECT_TRUE(taken(p, B + 1));
  EXPECT_TRUE(taken(p, B + 3));
  EXPECT_TRUE(taken(p, 2 * B));  // the last byte of the file lock
  EXPECT_FALSE(taken(p, 2 * B + 1));
  EXPECT_FALSE(taken(p, B));      // the header lock is apart
  EXPECT_TRUE(db::record_lock());  // covered by the file lock
  db::go_to(1);
  EXPECT_TRUE(db::record_lock());
  db::unlock();
  EXPECT_FALSE(taken(p, B, B + 1));  // nothing at all is left

  // An append without the file lock: header lock while the new record is
  // pending, then the new record's lock.
  db::go_to(1);
  ASSERT_TRUE(db::record_lock());
  ASSERT_TRUE(db::append_blank());
  EXPECT_EQ(db::record_number(), 4);
  EXPECT_TRUE(taken(p, B));
  EXPECT_TRUE(taken(p, B + 4));
  EXPECT_FALSE(taken(p, B + 1));
  db::field_put("A", Value("4"));
  db::commit_all(false);
  EXPECT_FALSE(taken(p, B));
  EXPECT_TRUE(taken(p, B + 4));
  db::unlock();
  EXPECT_FALSE(taken(p, B, B + 1));

  // With the file lock the append takes no record lock of its own.
  ASSERT_TRUE(db::file_lock());
  ASSERT_TRUE(db::append_blank());
  db::unlock();
  EXPECT_FALSE(taken(p, B, B + 1));
  db::close();
}

TEST_F(DbfLockTest, AnotherProcesssRecordLockMakesOurFileLockFail) {
  std::string p = table_with(3);
  ChildProcess child([&](ChildProcess& self) {
    db::select_free_area();
    if (!db::open(p)) return 1;
    db::go_to(1);
    if (!db::record_lock()) return 2;
    self.reply("locked");
    if (self.await() != "release") return 3;
    db::unlock();
    self.reply("released");
    self.await();
    db::close();
    return 0;
  });
  ASSERT_EQ(child.receive(), "locked");
  ASSERT_TRUE(db::open(p));
  EXPECT_FALSE(db::file_lock());
  db::go_to(1);
  EXPECT_FALSE(db::record_lock());
  db::go_to(2);
  EXPECT_TRUE(db::record_lock());
  EXPECT_FALSE(db::file_lock());  // drops our record lock first, then fails
  EXPECT_FALSE(taken(p, B + 2));
  auto e = expect_error([] { db::mark_deleted(); });
  EXPECT_EQ(e.description.str(), "Lock required");

  child.send("release");
  ASSERT_EQ(child.receive(), "released");
  EXPECT_TRUE(db::file_lock());
  child.send("end");
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(DbfLockTest, OurFileLockMakesTheOthersLocksFail) {
  std::string p = table_with(3);
  ChildProcess child([&](ChildProcess& self) {
    std::vector<int> gens;
    child_defaults(&gens);
    if (self.await() != "try") return 1;
    db::select_free_area();
    if (!db::open(p)) return 2;
    db::go_to(2);
    bool rec = db::record_lock();
    bool file = db::file_lock();
    bool app = db::append_blank();
    bool net = plat::network_error();
    self.reply(std::to_string(rec) + std::to_string(file) + std::to_string(app) + std::to_string(net) + " " +
               std::to_string(gens.size() == 1 ? gens[0] : -1) + " " + std::to_string(db::record_count()));
    if (self.await() != "again") return 3;
    rec = db::record_lock();
    file = db::file_lock();
    app = db::append_blank();
    net = plat::network_error();
    if (app) db::field_put("A", Value("child"));
    db::commit_all();
    db::unlock();
    self.reply(std::to_string(rec) + std::to_string(file) + std::to_string(app) + std::to_string(net) + " " +
               std::to_string(db::record_number()));
    db::close();
    return 0;
  });
  ASSERT_TRUE(db::open(p));
  ASSERT_TRUE(db::file_lock());
  child.send("try");
  // Record lock, file lock and the append's record lock all refused; the
  // append raised "Append lock failed" (40), which defaulted, and added nothing.
  EXPECT_EQ(child.receive(), "0001 40 3");
  db::unlock();
  child.send("again");
  EXPECT_EQ(child.receive(), "1110 4");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(db::record_count(), 4);
  db::go_to(4);
  EXPECT_EQ(text(db::field_get("A")), pad("child", 8));
}

TEST_F(DbfLockTest, TwoWorkAreasOfOneProcessConflictAsTwoProcesses) {
  std::string p = table_with(3);
  db::select_area(1);
  ASSERT_TRUE(db::open(p, "A"));
  db::select_area(2);
  ASSERT_TRUE(db::open(p, "B"));

  db::select_alias("A");
  db::go_to(1);
  ASSERT_TRUE(db::record_lock());
  db::select_alias("B");
  EXPECT_FALSE(db::file_lock());
  db::go_to(1);
  EXPECT_FALSE(db::record_lock());
  db::go_to(2);
  EXPECT_TRUE(db::record_lock());
  db::select_alias("A");
  EXPECT_FALSE(db::file_lock());  // B holds record 2 (and A's lock on 1 was released)
  db::select_alias("B");
  db::go_to(1);
  EXPECT_TRUE(db::record_lock());

  // Closing B drops B's locks only.
  db::select_alias("A");
  db::go_to(3);
  ASSERT_TRUE(db::record_lock());
  db::select_alias("B");
  db::close();
  EXPECT_TRUE(taken(p, B + 3));
  EXPECT_FALSE(taken(p, B + 1));
  db::select_alias("A");
  EXPECT_TRUE(db::file_lock());
  db::unlock();
}

TEST_F(DbfLockTest, AppendsOfTwoAreasOnOneFileNeverWaitOnThemselves) {
  std::string p = table_with(1);
  db::select_area(1);
  ASSERT_TRUE(db::open(p, "A"));
  db::select_area(2);
  ASSERT_TRUE(db::open(p, "B"));
  db::select_alias("A");
  ASSERT_TRUE(db::append_blank());  // pending, holding the header lock
  db::field_put("A", Value("fromA"));
  db::select_alias("B");
  ASSERT_TRUE(db::append_blank());  // writes A's record first, then appends after it
  EXPECT_EQ(db::record_number(), 3);
  db::field_put("A", Value("fromB"));
  db::commit_all(false);
  EXPECT_EQ(db::record_count(), 3);
  db::go_to(2);
  EXPECT_EQ(text(db::field_get("A")), pad("fromA", 8));
  db::go_to(3);
  EXPECT_EQ(text(db::field_get("A")), pad("fromB", 8));
}

TEST_F(DbfLockTest, AppendWaitsForTheHeaderLock) {
  std::string p = table_with(2);
  ChildProcess child([&](ChildProcess& self) {
    db::select_free_area();
    if (!db::open(p)) return 1;
    if (!db::append_blank()) return 2;  // holds the header lock until committed
    self.reply(std::to_string(db::record_number()));
    usleep(400 * 1000);
    db::field_put("A", Value("first"));
    db::commit_all(false);
    db::unlock();
    self.await();
    db::close();
    return 0;
  });
  ASSERT_EQ(child.receive(), "3");
  ASSERT_TRUE(db::open(p));
  EXPECT_EQ(db::record_count(), 2);  // the child's record is not visible before it is whole
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(db::append_blank());
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_EQ(db::record_number(), 4);
  db::field_put("A", Value("second"));
  db::commit_all(false);
  child.send("end");
  EXPECT_EQ(child.wait(), 0);
  db::go_to(3);
  EXPECT_EQ(text(db::field_get("A")), pad("first", 8));
  db::go_to(4);
  EXPECT_EQ(text(db::field_get("A")), pad("second", 8));
}

// Several processes append at once, some under the file lock (as messages
// are sent), some with record locks only; a reader without locks watches.
// Every record arrives once and whole, and the reader never sees a record
// that is not whole.
TEST_F(DbfLockTest, AppendsOfSeveralProcessesFollowOneAnother) {
  std::string p = make_qx2();
  constexpr int kProcs = 6, kRecords = 40;
  auto payload = [](int k, int i) {
    std::string s;
    while (s.size() < 254) s += "P" + std::to_string(k) + "S" + std::to_string(i) + ";";
    return s.substr(0, 254);
  };
  std::vector<std::unique_ptr<ChildProcess>> kids;
  for (int k = 0; k < kProcs; ++k) {
    kids.push_back(std::make_unique<ChildProcess>([&, k](ChildProcess& self) {
      std::vector<int> gens;
      child_defaults(&gens);
      db::select_free_area();
      if (!db::open(p)) return 1;
      bool with_file_lock = k % 2 == 0;
      self.await();
      for (int i = 0; i < kRecords; ++i) {
        for (int tries = 0;; ++tries) {
          if (tries > 20000) return 2;
          if (with_file_lock && !db::file_lock()) {
            usleep(200);
            continue;
          }
          if (db::append_blank()) break;  // refused while another holds the file lock
          usleep(200);
        }
        db::field_put("OP_CODE", Value("3"));
        db::field_put("QX_R1", Value("P" + std::to_string(k)));
        db::field_put("QX_R2", Value(std::to_string(i)));
        db::field_put("QX_R3", Value(payload(k, i)));
        db::commit_all(false);
        db::unlock();
      }
      db::close();
      return 0;
    }));
  }
  ASSERT_TRUE(db::open(p));
  for (auto& c : kids) c->send("go");

  // Read without locks while they append.
  long seen_max = 0;
  int torn = 0;
  for (int round = 0; round < 4000 && seen_max < kProcs * kRecords; ++round) {
    long n = db::record_count();
    if (n > seen_max) seen_max = n;
    if (n > 0) {
      db::go_to(n);
      std::string r1 = plat::rtrim_blanks(text(db::field_get("QX_R1")));
      std::string r2 = plat::rtrim_blanks(text(db::field_get("QX_R2")));
      std::string r3 = text(db::field_get("QX_R3"));
      if (text(db::field_get("OP_CODE")) != "3" || r1.size() < 2 || r2.empty() ||
          r3 != payload(std::stoi(r1.substr(1)), std::stoi(r2)))
        ++torn;
    }
  }
  for (auto& c : kids) EXPECT_EQ(c->wait(), 0);
  EXPECT_EQ(torn, 0);

  const long total = kProcs * kRecords;
  EXPECT_EQ(db::record_count(), total);
  std::map<int, std::set<int>> got;
  std::map<int, int> last_seq;
  for (long n = 1; n <= total; ++n) {
    db::go_to(n);
    int k = std::stoi(plat::rtrim_blanks(text(db::field_get("QX_R1"))).substr(1));
    int i = std::stoi(plat::rtrim_blanks(text(db::field_get("QX_R2"))));
    EXPECT_EQ(text(db::field_get("QX_R3")), payload(k, i));
    EXPECT_TRUE(got[k].insert(i).second) << "twice: " << k << "/" << i;
    if (last_seq.count(k)) {
      EXPECT_GT(i, last_seq[k]);  // each process's records in its order
    }
    last_seq[k] = i;
  }
  for (int k = 0; k < kProcs; ++k) EXPECT_EQ(got[k].size(), static_cast<std::size_t>(kRecords)) << k;
  db::close();
  std::string bytes = dztest::read_bytes(p);
  std::uint32_t hl = db::header_len_of(bytes);
  EXPECT_EQ(db::read_u32(bytes.data() + 4), static_cast<std::uint32_t>(total));
  EXPECT_EQ(bytes.size(), hl + total * 381u + 1u);
  EXPECT_EQ(bytes.back(), '\x1a');
}

}  // namespace
