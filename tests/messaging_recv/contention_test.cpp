// Processes talking through one "QX2.DBF" under load, on the disk the
// tests run on: request and reply between two processes, eight senders to
// one fired receiver, and a sender killed in the middle of its sends. Every
// child runs on the real clock (refused locks are tried again in real
// time), is bounded in time, and is ended by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messaging_recv/recv_world.h"
#include "platform/dbf/dbf_format.h"
#include "platform/os/os.h"
#include "support/child_process.h"
#include "support/dbfread.h"
#include "support/recording_console.h"

namespace dztest::recv {
namespace {

constexpr double kRunBound = 60;  // seconds a fired child runs at most

// ---- A fired server in a child ----

ChildProcess* g_self = nullptr;
bool g_told = false;
double g_until = 0;
std::function<bool()> g_done;

// The one resistance of a fired child: tells the test once that its first
// poll is done (the poll comes before the circuits in a pass), and ends the
// run when the child is done or at the bound.
Value t_pass(plat::Args) {
  if (!g_told) {
    g_told = true;
    g_self->reply("ready");
  }
  if ((g_done && g_done()) || plat::clock().monotonic() > g_until) dz::QX_SHUTDOWN();
  return Value();
}

// Fires the active server with one circuit calling t_pass, until `done`.
void fire(ChildProcess& self, std::function<bool()> done) {
  g_self = &self;
  g_told = false;
  g_until = plat::clock().monotonic() + kRunBound;
  g_done = std::move(done);
  double me = dz::active().num();
  plat::register_proc("T_PASS", &t_pass);
  circuit_mode();
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_MSWITCH("ON");
  dz::QX_NEWBRANCH("B");
  dz::QX_BSWITCH("ON");
  dz::QX_NRESIS("PASS");
  dz::QX_NEWR("T_PASS()", "Circuits\\Main\\B\\PASS");
  set_active(me);
  dz::QX_FIREON();
}

// The real clock in a child (the fixture's is a fake one).
void real_clock() { plat::set_clock(nullptr); }

// What the child's console said, "" when nothing, on one line (its line
// breaks as "/"), so that the whole of it reaches the test.
std::string said(const dztest::RecordingConsole& c) {
  std::string out = c.output();
  std::replace(out.begin(), out.end(), '\n', '/');
  return out;
}

// The values of the data elements a server received, in order.
std::vector<std::string> received() {
  std::vector<std::string> out;
  const Value& vars = plat::var(dz::sym::QX_VARS);
  for (std::size_t i = 1; i <= plat::len(vars); ++i) {
    const Value& row = plat::at(vars, static_cast<double>(i));
    if (plat::at(row, 7).str() == "DATA_BLOCK") out.push_back(plat::at(row, 8).str());
  }
  return out;
}

// Checks messages "<sender>:<k>": for each sender, k runs 0, 1, 2, ... with
// none missing or repeated. Returns "" or what is wrong, and fills counts.
std::string in_order(const std::vector<std::string>& values, std::map<std::string, int>& counts) {
  for (const std::string& v : values) {
    std::string::size_type colon = v.find(':');
    if (colon == std::string::npos) return "not a message: " + v;
    std::string sender = v.substr(0, colon);
    int k = std::stoi(v.substr(colon + 1));
    int& next = counts[sender];
    if (k != next) return sender + " sent " + std::to_string(k) + " where " + std::to_string(next) + " was due";
    ++next;
  }
  return "";
}

// The message file as stored: the header's count, the records wholly in the
// file by its size, and each record's flag and fields.
struct Stored {
  long header_count = 0;
  long by_size = 0;
  std::vector<std::string> flags;                 // " " or "*"
  std::vector<std::vector<std::string>> records;  // fields without trailing blanks
};

Stored stored_file(const std::string& path) {
  std::string bytes = read_bytes(path);
  plat::dbf::Header h;
  EXPECT_EQ(plat::dbf::parse_header(bytes, static_cast<std::int64_t>(bytes.size()), &h), "");
  Stored s;
  s.header_count = h.count;
  s.by_size = plat::dbf::whole_records(h, static_cast<std::int64_t>(bytes.size()));
  for (long n = 0; n < s.by_size; ++n) {
    std::string rec = bytes.substr(h.header_len + static_cast<std::size_t>(n) * h.record_len, h.record_len);
    s.flags.push_back(rec.substr(0, 1));
    std::vector<std::string> fields;
    for (const plat::dbf::Field& f : h.fields)
      fields.push_back(plat::rtrim_blanks(rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width))));
    s.records.push_back(fields);
  }
  return s;
}

// The same lines from the stored bytes.
std::vector<std::string> all_as_stored(const Stored& s) {
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < s.records.size() && static_cast<long>(n) < s.header_count; ++n) {
    std::string line = s.flags[n];
    for (const std::string& f : s.records[n]) line += "|" + f;
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class ContentionTest : public FileTest {
 protected:
  // A child sender "<name>" with a connection to RCV, connected when told
  // "go", sending `count` data messages "<name>:<k>" (0 for no end), then
  // answering "sent <k>|<console>".
  std::unique_ptr<ChildProcess> sender(const std::string& name, int count) {
    return std::make_unique<ChildProcess>([this, name, count](ChildProcess& self) {
      real_clock();
      server(name, {});
      connection({"RCV"});
      if (!dz::QX_SCC("DATA", "K", "P", "MYCON").log()) return 3;
      self.reply("defined");
      if (self.await(kRunBound) != "go") return 2;
      dz::QX_CCONNECT();
      int k = 0;
      for (; count == 0 || k < count; ++k) {
        dz::QX_CSD(name + ":" + std::to_string(k));
        if (k == 0) self.reply("sending");
      }
      self.reply("sent " + std::to_string(k) + "|" + said(con()));
      return 0;
    });
  }

  // The fired receiver RCV, accepting every connect and keeping the data
  // in its input channel until `total` messages arrived (or the bound),
  // then answering "<messages in order, or what is wrong>|<count>|<console>".
  std::unique_ptr<ChildProcess> receiver(std::function<bool(const std::vector<std::string>&)> done) {
    return std::make_unique<ChildProcess>([this, done](ChildProcess& self) {
      real_clock();
      double r = server("RCV", {"RV"});
      dz::QX_SICH("IN");
      input_channel("IN", "R");
      set_active(r);
      actions()["RCV:RV"] = [] {
        if (dz::QX_RTCON().log()) dz::QX_ACCCON();
      };
      std::size_t seen_vars = 0;
      fire(self, [&] {
        // Only when an element was added: the whole check is not for every pass.
        std::size_t now = plat::len(plat::var(dz::sym::QX_VARS));
        if (now == seen_vars) return false;
        seen_vars = now;
        return done(received());
      });
      std::map<std::string, int> counts;
      std::vector<std::string> values = received();
      std::string problem = in_order(values, counts);
      std::string summary;
      for (auto& [who, n] : counts) summary += who + "=" + std::to_string(n) + " ";
      self.reply((problem.empty() ? summary : problem) + "|" + std::to_string(values.size()) + "|" + said(con()));
      return 0;
    });
  }
};

TEST_F(ContentionTest, TwoHundredRoundTripsBetweenTwoProcesses) {
  constexpr int kTrips = 200;
  ChildProcess b([this](ChildProcess& self) {
    real_clock();
    double me = server("B", {"RV"});
    set_active(me);
    actions()["B:RV"] = [] {
      if (dz::QX_RTCON().log())
        dz::QX_ACCCON();
      else if (dz::QX_RTSD().log())
        dz::QX_CSD("pong");
      else if (dz::QX_RTSV().log())
        dz::QX_SHUTDOWN();
    };
    fire(self, nullptr);
    self.reply("end|" + said(con()));
    return 0;
  });
  ChildProcess a([this](ChildProcess& self) {
    real_clock();
    server("A", {"RV"});
    connection({"B"});
    if (!dz::QX_SCC("DATA", "K", "P", "MYCON").log()) return 3;
    static int answers = 0;
    answers = 0;
    actions()["A:RV"] = [] {
      if (dz::QX_RTSD().log()) ++answers;
    };
    dz::QX_CVSER();  // A's first poll: it reads from here on
    if (self.await(kRunBound) != "go") return 2;
    dz::QX_CCONNECT();
    double until = plat::clock().monotonic() + kRunBound;
    int trips = 0;
    for (; trips < kTrips && plat::clock().monotonic() < until; ++trips) {
      dz::QX_CSD("ping " + std::to_string(trips));
      while (answers <= trips && plat::clock().monotonic() < until) dz::QX_CVSER();
    }
    dz::QX_CSV("STOP");
    self.reply("trips " + std::to_string(answers) + "|" + said(con()));
    return 0;
  });
  ASSERT_EQ(b.receive(kRunBound), "ready");
  a.send("go");
  EXPECT_EQ(a.receive(kRunBound + 10), "trips " + std::to_string(kTrips) + "|");
  EXPECT_EQ(b.receive(kRunBound + 10), "end|");
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  // The connect record, 200 requests, 200 replies and the veto that ended
  // B; each but the connect record handled and marked by its addressee.
  Stored s = stored_file(qx2);
  EXPECT_EQ(s.header_count, s.by_size);
  ASSERT_EQ(s.header_count, 1 + 2 * kTrips + 1);
  for (std::size_t n = 0; n < s.records.size(); ++n)
    EXPECT_EQ(s.flags[n], s.records[n][0] == "1" ? " " : "*") << "record " << n + 1;
}

TEST_F(ContentionTest, EightSendersOfFiveHundredToOneReceiver) {
  constexpr int kSenders = 8;
  constexpr int kEach = 500;
  auto rcv = receiver([](const std::vector<std::string>& v) { return v.size() == kSenders * kEach; });
  std::vector<std::unique_ptr<ChildProcess>> senders;
  for (int p = 0; p < kSenders; ++p) senders.push_back(sender("P" + std::to_string(p), kEach));
  for (auto& s : senders) ASSERT_EQ(s->receive(kRunBound), "defined");
  // The receiver's first poll passes over what is in the file: the senders
  // connect only after it.
  ASSERT_EQ(rcv->receive(kRunBound), "ready");
  for (auto& s : senders) s->send("go");
  for (auto& s : senders) EXPECT_EQ(s->receive(kRunBound + 10), "sending");
  // None refused: no sender and not the receiver wrote "Lock Process Failed".
  for (auto& s : senders) EXPECT_EQ(s->receive(kRunBound + 10), "sent " + std::to_string(kEach) + "|");
  std::string want;
  for (int p = 0; p < kSenders; ++p) want += "P" + std::to_string(p) + "=" + std::to_string(kEach) + " ";
  // Each message handled once, in order per sender.
  EXPECT_EQ(rcv->receive(kRunBound + 10), want + "|" + std::to_string(kSenders * kEach) + "|");
  for (auto& s : senders) EXPECT_EQ(s->wait(), 0);
  EXPECT_EQ(rcv->wait(), 0);

  // The file: its header counts exactly the whole records by size, each
  // record is a connect or a data record written whole, every data record
  // was marked once handled, and the independent reader reads them all.
  Stored s = stored_file(qx2);
  EXPECT_EQ(s.header_count, s.by_size);
  ASSERT_EQ(s.header_count, kSenders + kSenders * kEach);
  std::map<std::string, int> data_of;
  for (std::size_t n = 0; n < s.records.size(); ++n) {
    const std::vector<std::string>& r = s.records[n];
    if (r[0] == "1") {
      EXPECT_EQ(r[4], "RCV") << "record " << n + 1;
      EXPECT_EQ(r[5], "TRUE") << "record " << n + 1;  // accepted
      EXPECT_EQ(s.flags[n], " ") << "record " << n + 1;
      continue;
    }
    ASSERT_EQ(r[0], "3") << "record " << n + 1;
    EXPECT_EQ(r[2], "RCV") << "record " << n + 1;
    EXPECT_EQ(r[3].substr(0, r[1].size() + 1), r[1] + ":") << "record " << n + 1;
    EXPECT_EQ(s.flags[n], "*") << "record " << n + 1;
    ++data_of[r[1]];
  }
  for (int p = 0; p < kSenders; ++p) EXPECT_EQ(data_of["P" + std::to_string(p)], kEach);
  EXPECT_EQ(read_all_with_dbfread(qx2), all_as_stored(s));
}

TEST_F(ContentionTest, SenderKilledInTheMiddleOfItsSends) {
  constexpr int kEach = 200;
  // The victim sends until it is killed; the others after it, 200 each.
  auto victim = sender("P0", 0);
  auto p1 = sender("P1", kEach);
  auto p2 = sender("P2", kEach);
  auto rcv = receiver([](const std::vector<std::string>& v) {
    int others = 0;
    for (const std::string& m : v) others += m.rfind("P0:", 0) != 0;
    return others == 2 * kEach;
  });
  for (auto* s : {victim.get(), p1.get(), p2.get()}) ASSERT_EQ(s->receive(kRunBound), "defined");
  ASSERT_EQ(rcv->receive(kRunBound), "ready");
  victim->send("go");
  ASSERT_EQ(victim->receive(kRunBound), "sending");
  plat::os::sleep_seconds(0.1);
  victim.reset();  // SIGKILL, in the middle of a send most likely, and reaped

  // The file stays readable by both readers, and no lock is left behind.
  // The victim may have died between writing a record and counting it:
  // then one uncounted record follows the counted ones, for the next
  // append to write over. (The receiver is still marking records, so the
  // records themselves are compared at the end.)
  Stored killed = stored_file(qx2);
  EXPECT_GT(killed.header_count, 1);
  EXPECT_GE(killed.by_size, killed.header_count);
  EXPECT_LE(killed.by_size, killed.header_count + 1);
  EXPECT_FALSE(read_all_with_dbfread(qx2).empty());
  EXPECT_EQ(static_cast<long>(read_with_ours(qx2, {"OP_CODE"}).size()), killed.header_count);
  dbf::select_free_area();
  ASSERT_TRUE(dbf::open(qx2, "PROBE"));
  EXPECT_TRUE(dbf::file_lock());  // one try: nothing holds a lock
  dbf::close();

  // The others go on: every message of theirs arrives, in order, and the
  // victim's messages that reached the file are whole and in order.
  p1->send("go");
  p2->send("go");
  for (auto* s : {p1.get(), p2.get()}) {
    EXPECT_EQ(s->receive(kRunBound + 10), "sending");
    EXPECT_EQ(s->receive(kRunBound + 10), "sent " + std::to_string(kEach) + "|");
  }
  std::string result = rcv->receive(kRunBound + 10);
  std::string::size_type p0 = result.find("P0=");
  ASSERT_NE(p0, std::string::npos) << result;
  std::string after = result.substr(result.find(' ', p0) + 1);
  EXPECT_EQ(after.substr(0, after.find('|')), "P1=" + std::to_string(kEach) + " P2=" + std::to_string(kEach) + " ")
      << result;
  EXPECT_EQ(result.substr(result.rfind('|')), "|") << result;  // the receiver said nothing
  EXPECT_EQ(p1->wait(), 0);
  EXPECT_EQ(p2->wait(), 0);
  EXPECT_EQ(rcv->wait(), 0);
  Stored s = stored_file(qx2);
  EXPECT_EQ(s.header_count, s.by_size);
  EXPECT_EQ(read_all_with_dbfread(qx2), all_as_stored(s));
}

}  // namespace
}  // namespace dztest::recv
