// A missing register, under the program's own error handler: the report is
// logged with the operating system's code and the program ends.
#include <gtest/gtest.h>

#include "errorsys/child_support.h"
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

}  // namespace
}  // namespace dztest
