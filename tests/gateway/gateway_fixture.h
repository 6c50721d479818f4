// Fixture for the gateway client: a real "QX2.DBF" in a temporary shared
// folder, a temporary current folder holding "VETOPATH.TXT" that names it,
// and the records of the message file read back as texts.
#pragma once

#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "platform/dbf/dbf.h"
#include "support/dbfread.h"
#include "support/dezed_fixture.h"
#include "support/tmpdir.h"

namespace dztest::gw {

namespace dbf = plat::dbf;

// Works in `folder` until the end of the scope.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old_ = buf;
    ok_ = chdir(folder.c_str()) == 0;
  }
  ~InFolder() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) std::perror("chdir back");
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

inline std::string r10(double n) { return plat::num_str10(n); }

class GatewayTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dbf::close_all();
    dbf::select_area(1);
    qx2 = shared.copy_fixture("QX2.DBF");
    vetopath(shared.path());
    ASSERT_TRUE(in_cwd.ok());
  }
  void TearDown() override {
    dbf::close_all();
    dbf::select_area(1);
    DezedTest::TearDown();
  }

  void vetopath(const std::string& content) { write_bytes(cwd.file("VETOPATH.TXT"), content); }

  // A new server that becomes the active one.
  static double server(const std::string& name) {
    dz::QX_NEWSERVER(name, "Slave", "000");
    return dz::active().num();
  }
  // The server "CLIENT" with the gateway client (link level 3).
  static double client() {
    double s = server("CLIENT");
    dz::QX_SVSL("3");
    return s;
  }
  // A connection "C1" of the active server whose electron is
  // DATA/K/P/APP, to these targets, selected.
  static void app_connection(std::initializer_list<Value> targets) {
    connection_mode();
    dz::QX_NEWCONNECTION("C1");
    dz::QX_CONSET("DATA", 5.0);
    dz::QX_CONSET("K", 6.0);
    dz::QX_CONSET("P", 7.0);
    dz::QX_CONSET("APP", 8.0);
    for (const Value& t : targets) dz::QX_CONSERVER(t);
    ASSERT_TRUE(dz::QX_SCC("DATA", "K", "P", "APP").log());
  }

  // The records as our reader sees them: the six fields joined by "|",
  // trailing blanks removed.
  std::vector<std::string> records() const {
    return read_with_ours(qx2, {"OP_CODE", "QX_R1", "QX_R2", "QX_R3", "QX_R4", "QX_R5"});
  }
  // Both readers agree, and the file holds exactly `want`.
  void expect_records(const std::vector<std::string>& want) {
    EXPECT_EQ(records(), want);
    EXPECT_EQ(read_with_dbfread(qx2), want);
  }

  // Record texts from the client "CLIENT" to the gateway server.
  static std::string connect_rec() { return "1|CLIENT|Slave|000|TCPIP|FALSE"; }
  static std::string veto_rec(const std::string& v, double recno) {
    return "2|CLIENT|TCPIP|" + v + "|" + r10(recno) + "|FALSE";
  }
  static std::string data_rec(const std::string& d, double recno) {
    return "3|CLIENT|TCPIP|" + d + "|" + r10(recno) + "|FALSE";
  }
  static std::string disconnect_rec(double recno) { return "4|CLIENT|TCPIP||" + r10(recno) + "|"; }

  // Runs `f`, which must end the program; gives the exit code (-1 when it
  // returned) and what it wrote to the console meanwhile.
  struct Quit {
    int code = -1;
    std::string output;
  };
  template <class F>
  Quit expect_quit(F&& f) {
    std::size_t before = con().output().size();
    Quit q;
    try {
      f();
    } catch (const plat::QuitRequest& r) {
      q.code = r.exit_code;
    }
    q.output = con().output().substr(before);
    return q;
  }

  static Value attr(const char* name) { return dz::QX_OOP2(std::string("VSL3.") + name); }
  static bool gateway_on() { return dz::sysmem(dz::GATEWAY_ON).log(); }
  static bool gateway_bound() { return dz::sysmem(dz::GATEWAY_BOUND).log(); }

  TmpDir shared;  // the shared folder with "QX2.DBF"
  TmpDir cwd;     // the current folder with "VETOPATH.TXT"
  InFolder in_cwd{cwd.path()};
  std::string qx2;
};

}  // namespace dztest::gw
