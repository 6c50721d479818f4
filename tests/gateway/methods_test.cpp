// The gateway client's methods: the shared folder from "VETOPATH.TXT",
// the methods that act only inside a method call, accepting a connect,
// the attributes that must be set, and a file lock held elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gateway/gateway_fixture.h"
#include "support/child_process.h"

namespace dztest::gw {
namespace {

using plat::Value;

class MethodsTest : public GatewayTest {};

TEST_F(MethodsTest, StartupReadsTheSharedFolderAnew) {
  client();
  struct Case {
    const char* what;
    std::string content;
    std::string folder;
  } cases[] = {
      {"path and blanks", "/data/shared   ", "/data/shared"},
      {"leading blank lines", "\r\n\r\n  \t/data/shared", "/data/shared"},
      // Formerly a final line break stayed part of the folder; now one final
      // CR LF, LF or CR goes, with the blanks on either side of it.
      {"CR LF after the path", "/data/shared\r\n", "/data/shared"},
      {"LF after the path", "/data/shared\n", "/data/shared"},
      {"CR after the path", "/data/shared\r", "/data/shared"},
      {"blanks, then the line break", "/data/shared  \r\n", "/data/shared"},
      {"the line break, then blanks", "/data/shared\n  ", "/data/shared"},
      {"only one line break goes", "/data/shared\n\n", "/data/shared\n"},
      {"LF CR is two line breaks", "/data/shared\n\r", "/data/shared\n"},
      {"a line break inside stays", "/data/\nshared", "/data/\nshared"},
      {"only a line break", "\r\n", ""},
      {"trailing tab stays", "/data/shared \t", "/data/shared \t"},
      {"end-of-file character dropped", "/data/shared  \x1a", "/data/shared"},
      {"only one end-of-file character", "/data/shared\x1a\x1a", "/data/shared\x1a"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    vetopath(c.content);
    dz::QX_SVSL("1");
    dz::sysmem(dz::GATEWAY_ON) = false;
    EXPECT_TRUE(dz::QX_OOP2("VSL3.STARTUP()").is_nil()) << c.what;
    EXPECT_EQ(dz::QX_GVSP().str(), c.folder) << c.what;
    EXPECT_EQ(dz::QX_GVSL().num(), 2) << c.what;
    EXPECT_FALSE(gateway_on()) << c.what;  // not changed
  }
  // A missing file is the empty text; STARTUP acts also when called by
  // its address.
  std::remove(cwd.file("VETOPATH.TXT").c_str());
  dz::QX_SVSP("somewhere");
  dz::QX_CALLR("Circuits\\SYS_C1\\B1\\STARTUP");
  EXPECT_EQ(dz::QX_GVSP().str(), "");
  EXPECT_EQ(con().output(), "");
}

TEST_F(MethodsTest, AFolderFileFromAnyEditorReachesTheMessageFile) {
  // "VETOPATH.TXT" naming the real shared folder, ended as text editors
  // end a line (or not at all): the client's connect lands in its
  // "QX2.DBF". Formerly a final line break became part of the folder.
  struct Case {
    const char* what;
    const char* ending;
  } cases[] = {{"no line break", ""}, {"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"blanks and CR LF", "  \r\n"}};
  for (const Case& c : cases) {
    dz::QX_ON();
    dbf::close_all();
    shared.copy_fixture("QX2.DBF");
    vetopath(shared.path() + c.ending);
    client();
    EXPECT_EQ(dz::QX_GVSP().str(), shared.path()) << c.what;
    dz::QX_DSAP("CLIENT", "h", "1");
    ASSERT_TRUE(dz::QX_SSAP("CLIENT").log());
    dz::QX_OOP2("VSL3.CONNECT()");
    expect_records({connect_rec(), data_rec("h", 1), data_rec("1", 1), veto_rec("CONNECT", 1)});
    dbf::close_all();
  }
}

// A "VETOPATH.TXT" holding a NUL byte gives a folder that names nothing:
// the next open of the message file is an open error with the code for a
// path not found, never the file that the text before the NUL names.
TEST_F(MethodsTest, AVetopathWithANulByteNamesNoFolder) {
  client();
  dz::QX_DSAP("CLIENT", "h", "1");
  dz::QX_SSAP("CLIENT");
  const std::string before = read_bytes(qx2);
  for (const std::string& content : {qx2 + std::string(1, '\0'), shared.path() + std::string(1, '\0') + "x"}) {
    vetopath(content);
    dz::QX_OOP2("VSL3.STARTUP()");
    EXPECT_EQ(dz::QX_GVSP().str(), content);
    plat::ErrorObject e = expect_error([] { dz::QX_OOP2("VSL3.CONNECT()"); });
    EXPECT_EQ(e.gen(), plat::EG_OPEN) << error_text(e);
    EXPECT_EQ(e.oscode.num(), 3) << error_text(e);
    dz::sysmem(dz::SHARED_FILE_OPEN) = false;  // the failed open left it marked open
    EXPECT_EQ(read_bytes(qx2), before);
  }
}

TEST_F(MethodsTest, SendingMethodsCalledByAddressWriteNothing) {
  client();
  dz::QX_DSAP("CLIENT", "h", "1");
  ASSERT_TRUE(dz::QX_SSAP("CLIENT").log());
  dz::QX_OOP1("VSL3.DATASTR", "d");
  dz::QX_SCC("DATA", "K", "P", "MYCON");
  dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"TCPIP"});
  for (const char* method : {"CONNECT", "SENDDATA", "SENDVETO", "DATAARRIVAL"}) {
    EXPECT_TRUE(dz::QX_CALLR(std::string("Circuits\\SYS_C1\\B1\\") + method).is_nil()) << method;
    EXPECT_TRUE(records().empty()) << method;
  }
  // The same methods through the object layer do write.
  dz::QX_OOP2("VSL3.SENDVETO()");
  expect_records({data_rec("d", 0), veto_rec("SENDVETO", 0)});
  EXPECT_TRUE(dz::QX_OOP2("VSL3.DATAARRIVAL()").is_nil());
  EXPECT_EQ(records().size(), 2u);
  EXPECT_EQ(con().output(), "");
}

TEST_F(MethodsTest, CloseActsAlsoWhenCalledByAddress) {
  client();
  dz::QX_DSAP("CLIENT", "h", "1");
  dz::QX_SSAP("CLIENT");
  dz::QX_OOP2("VSL3.CONNECT()");
  EXPECT_FALSE(gateway_bound());  // only the routed connect binds
  dz::QX_CALLR("Circuits\\SYS_C1\\B1\\CLOSE");
  expect_records({connect_rec(), data_rec("h", 1), data_rec("1", 1), veto_rec("CONNECT", 1),
                  veto_rec("CLOSE", 1), disconnect_rec(1)});
}

Value acccon_count(plat::Args) {
  plat::line_out_text("<accepted>");
  return Value();
}

TEST_F(MethodsTest, NewConnectionAcceptsOnlyAConnect) {
  client();
  ProcStandIn acccon("QX_ACCCON", &acccon_count);
  struct Case {
    double kind;
    const char* output;
  } cases[] = {
      {1, "\nTHERE ARE CONNECTION\n<accepted>"},
      {2, ""},
      {3, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    std::size_t before = con().output().size();
    dz::active_field(dz::EVENT_KIND) = c.kind;
    // Called by its address: this method needs no method call.
    dz::QX_CALLR("Circuits\\SYS_C1\\B1\\NEW_CONNECTION");
    EXPECT_EQ(con().output().substr(before), c.output) << "kind " << c.kind;
  }
}

TEST_F(MethodsTest, AttributesNeverSetEndTheProgram) {
  struct Case {
    const char* what;
    void (*run)();
    const char* output;
    std::size_t records;
  } cases[] = {
      {"connect before any access point", [] { dz::QX_L3CON(); },
       "\nError : Method SOCKET_ADDRESS Not Found", 1},
      {"send before any wrapped send", [] { dz::QX_OOP2("VSL3.SENDDATA()"); },
       "\nError : Method DATASTR Not Found", 0},
      {"bind before any access point", [] { dz::QX_OOP2("VSL3.LISTEN()"); },
       "\nError : Method SOCKET_ADDRESS Not Found", 1},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dbf::close_all();
    shared.copy_fixture("QX2.DBF");
    client();
    Quit q = expect_quit(c.run);
    EXPECT_EQ(q.code, 1) << c.what;
    EXPECT_EQ(q.output, c.output) << c.what;
    EXPECT_EQ(records().size(), c.records) << c.what;
    dbf::close_all();
  }
}

TEST_F(MethodsTest, MethodsWithAnotherServerActiveEndTheProgram) {
  double other = server("OTHER");
  client();
  set_active(other);
  Quit q = expect_quit([] { dz::QX_OOP2("VSL3.CLOSE()"); });
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
  EXPECT_TRUE(records().empty());
}

TEST_F(MethodsTest, RefusedLockLosesThoseRecordsAndTheMethodGoesOn) {
  client();
  dz::QX_DSAP("B", "h", "1");
  app_connection({"B"});
  dz::QX_CCONNECT();
  std::vector<std::string> want = {connect_rec(), data_rec("h", 1), data_rec("1", 1), veto_rec("CONNECT", 1)};
  expect_records(want);
  dbf::close_all();

  auto child = hold_file_lock(qx2);
  ASSERT_TRUE(child);
  std::size_t before = con().output().size();
  dz::QX_CSD("lost");
  EXPECT_EQ(con().output().substr(before), "\nLock Process Failed\nLock Process Failed");
  EXPECT_TRUE(gateway_on());
  child->send("done");
  EXPECT_EQ(child->wait(), 0);
  // With the lock free again the next send goes through.
  dz::QX_CSD("kept");
  want.push_back(data_rec("kept", 1));
  want.push_back(veto_rec("SENDDATA", 1));
  expect_records(want);
}

}  // namespace
}  // namespace dztest::gw

namespace dztest::gw {
namespace {

TEST_F(MethodsTest, FiringTheClientServerRunsStartupAgain) {
  client();
  vetopath("\r\n" + shared.path() + "  ");
  dz::QX_SVSP("elsewhere");
  dz::QX_SVSL("1");
  dz::active_field(dz::SHUTDOWN_FLAG) = true;  // one pass only
  dz::QX_FIREON();
  EXPECT_EQ(dz::QX_GVSP().str(), shared.path());
  EXPECT_EQ(dz::QX_GVSL().num(), 2);
  EXPECT_TRUE(gateway_on());
  EXPECT_TRUE(records().empty());
}

}  // namespace
}  // namespace dztest::gw
