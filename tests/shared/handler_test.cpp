// A missing register, under the program's own error handler: the report is
// logged with the operating system's code and the program ends.
#include <gtest/gtest.h>

#include "support/report_support.h"
#include "support/tmpdir.h"

namespace dztest {
namespace {

TEST(SharedReport, MissingRegisterEndsInTheErrorHandler) {
  TmpDir dir;
  std::string log = dir.file("ErrorLog.htm");
  ChildResult r = run_child([&] {
    start_reporting(log);
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    dz::QX_SVSL("2");
    dz::QX_NEWSERVER("Server1", "Slave", "000");
  });
  EXPECT_EQ(r.exit_code, 1);
  std::string text = read_bytes(log);
  EXPECT_NE(text.find(" (DOS Error 2)</p><BR>\r\n"), std::string::npos) << text;
  EXPECT_EQ(r.err.rfind("Runtime Error\n", 0), 0u) << r.err;
}

// A shared folder holding a NUL byte names no folder: the open is an error
// with the code for a path not found, and the file that the path before the
// NUL names is never opened, let alone appended to.
TEST(SharedReport, AFolderWithANulByteIsAPathNotFound) {
  TmpDir dir;
  const std::string log = dir.file("ErrorLog.htm");
  const std::string qx1 = dir.copy_fixture("QX1.DBF");
  const std::string before = read_bytes(qx1);
  for (const std::string& folder : {qx1 + std::string(1, '\0'), dir.path() + std::string(1, '\0') + "x"}) {
    std::remove(log.c_str());
    ChildResult r = run_child([&] {
      start_reporting(log);
      dz::QX_ON();
      dz::QX_SVSP(folder);
      dz::QX_SVSL("2");
      dz::QX_NEWSERVER("Server1", "Slave", "000");
    });
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    std::string text = read_bytes(log);
    EXPECT_NE(text.find(" (DOS Error 3)</p><BR>\r\n"), std::string::npos) << text;
    EXPECT_EQ(r.err.rfind("Runtime Error\nError DBF/1021  Open error", 0), 0u) << r.err;
    EXPECT_EQ(read_bytes(qx1), before);
  }
}

}  // namespace
}  // namespace dztest
