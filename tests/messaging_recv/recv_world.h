// The receiving side's test world: the messaging servers of the sending
// tests with the real acceptance test, handlers that log what they saw and
// may run an action, and a real "QX2.DBF" in a temporary shared folder.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/dbf.h"
#include "support/messaging_world.h"
#include "support/tmpdir.h"

namespace dztest::recv {

using plat::Value;
using msg::seen;
namespace dbf = plat::dbf;

// What a handler does besides logging, by its label ("<server>:<veto>").
inline std::map<std::string, std::function<void()>>& actions() {
  static std::map<std::string, std::function<void()>> a;
  return a;
}

// One handler call, with the message file state and the current alias at
// that moment.
struct Call {
  std::string label;
  Value kind;
  bool file_open;
  std::string alias;
};
inline std::vector<Call>& calls() {
  static std::vector<Call> c;
  return c;
}

inline Value t_event_acting(plat::Args a) {
  msg::t_event(a);
  std::string label = a[0].str();
  calls().push_back({label, dz::active_field(dz::EVENT_KIND), dz::sysmem(dz::SHARED_FILE_OPEN).log(), dbf::alias()});
  auto it = actions().find(label);
  if (it != actions().end()) it->second();
  return Value();
}

inline std::vector<std::string> call_labels() {
  std::vector<std::string> out;
  for (const Call& c : calls()) out.push_back(c.label);
  return out;
}

class RecvTest : public msg::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    actions().clear();
    calls().clear();
    plat::register_proc("T_EVENT", &t_event_acting);
    // The sending tests stand a double in; these use the real one.
    real_conacc_ = std::make_unique<ProcStandIn>("QX_CONACC", &dz::QX_CONACC_body);
  }
  void TearDown() override {
    actions().clear();
    real_conacc_.reset();
    MessagingTest::TearDown();
  }

 private:
  std::unique_ptr<ProcStandIn> real_conacc_;
};

// Values of the data elements in the active server's input channel, joined
// by ","; "no channel" when it has none.
inline std::string channel_values() {
  std::string out;
  if (!dz::QX_OPCH("").log()) return "no channel";
  const Value& list = dz::sysmem(dz::ELIST);
  for (std::size_t i = 1; i <= plat::len(list); ++i) {
    const Value& row = plat::at(plat::var(dz::sym::QX_VARS), plat::at(list, static_cast<double>(i)).num());
    if (!out.empty()) out += ",";
    out += plat::at(row, 8).str();
  }
  return out;
}

// Link level 2 with a fresh, empty message file in the shared folder.
class FileTest : public RecvTest {
 protected:
  void SetUp() override {
    RecvTest::SetUp();
    dbf::close_all();
    dbf::select_area(1);
    qx2 = dir.copy_fixture("QX2.DBF");
    dir.copy_fixture("QX1.DBF");  // servers created at level 2 register there
    dz::QX_SVSP(dir.path());
    dz::QX_SVSL("2");
  }
  void TearDown() override {
    dbf::close_all();
    dbf::select_area(1);
    RecvTest::TearDown();
  }

  // Appends a record as another process writes it: under the file lock,
  // committed. Returns its number.
  long write(const std::string& op, const std::string& r1, const std::string& r2, const std::string& r3,
             const std::string& r4, const std::string& r5 = "FALSE") {
    int before = dbf::current_area();
    dbf::select_free_area();
    dbf::open(qx2, "WRITER");
    EXPECT_TRUE(dbf::file_lock());
    EXPECT_TRUE(dbf::append_blank());
    const std::pair<const char*, const std::string*> fields[] = {
        {"OP_CODE", &op}, {"QX_R1", &r1}, {"QX_R2", &r2}, {"QX_R3", &r3}, {"QX_R4", &r4}, {"QX_R5", &r5}};
    for (auto& f : fields) dbf::field_put(f.first, *f.second);
    dbf::commit_all();
    long n = dbf::record_number();
    dbf::unlock();
    dbf::close();
    dbf::select_area(before);
    return n;
  }
  long connect_to(const std::string& target, const std::string& sender = "S") {
    return write("1", sender, "Master", "007", target);
  }
  long veto_to(const std::string& target, const std::string& veto, long conn, const std::string& sender = "S") {
    return write("2", sender, target, veto, plat::num_str10(static_cast<double>(conn)));
  }
  long data_to(const std::string& target, const std::string& data, long conn, const std::string& sender = "S") {
    return write("3", sender, target, data, plat::num_str10(static_cast<double>(conn)));
  }
  long disconnect_to(const std::string& target, long conn, const std::string& sender = "S") {
    return write("4", sender, target, "", plat::num_str10(static_cast<double>(conn)), "");
  }

  // Runs f on record n (0: no move) of the message file, opened apart.
  template <class F>
  auto with_record(long n, F&& f) {
    int before = dbf::current_area();
    dbf::select_free_area();
    dbf::open(qx2, "CHECKER");
    if (n) dbf::go_to(n);
    auto out = f();
    dbf::close();
    dbf::select_area(before);
    return out;
  }

  // Record n as stored: whether it is marked deleted, and a field.
  bool deleted(long n) { return with_record(n, [] { return dbf::deleted(); }); }
  std::string stored(long n, const char* f) {
    return with_record(n, [f] { return dbf::field_get(f).str(); });
  }
  long count() { return with_record(0, [] { return dbf::record_count(); }); }

  // The first poll of the active server: every record then in the file
  // is passed over.
  void first_poll() {
    ASSERT_TRUE(dz::active_field(dz::FIRST_POLL).log());
    dz::QX_CVSER();
  }
  // The active server holds connection n as if it had opened it.
  static void holds(double n) { plat::append(dz::active_field(dz::ACCEPTED_LIST), n); }
  // A connection the active server holds: a connect record from `from`
  // to `to`, written before the first poll (which passes over it), and
  // its number in the accepted list. Returns that number.
  long opened(const std::string& to = "T", const std::string& from = "S") {
    EXPECT_TRUE(dz::active_field(dz::FIRST_POLL).log()) << "a connection is opened before the first poll";
    long n = connect_to(to, from);
    holds(static_cast<double>(n));
    return n;
  }

  TmpDir dir;
  std::string qx2;
};

}  // namespace dztest::recv
