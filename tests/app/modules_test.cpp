// The modules' reset between tests: each piece of state left behind by one
// test is back to what a fresh process has.
#include <gtest/gtest.h>

#include <memory>

#include "app/modules.h"
#include "dezed/circuits/binding_index.h"
#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "platform/core/error.h"
#include "platform/dbf/dbf.h"
#include "platform/kit/kit.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/os.h"
#include "platform/os/syscalls.h"
#include "platform/os/textfile.h"
#include "support/dezed_fixture.h"
#include "support/fake_clock.h"
#include "support/tmpdir.h"

namespace {

using plat::Value;
namespace dbf = plat::dbf;
namespace tf = plat::textfile;

int no_fsync(int) { return -1; }

// True when another open file description holds a lock on the file.
bool locked(const std::string& path) {
  namespace os = plat::os;
  const int fd = os::open_file(path, os::OpenMode::read_write);
  if (fd < 0) return false;
  const os::LockResult r = os::lock_range(fd, 0, 1, false, nullptr);
  if (r == os::LockResult::granted) os::unlock_range(fd, 0, 1);
  os::close_file(fd);
  return r == os::LockResult::busy;
}

class ResetTest : public dztest::DezedTest {
 protected:
  dztest::TmpDir dir;
};

TEST_F(ResetTest, VariablesAndTheFrameworksTablesAreForgotten) {
  plat::assign("LEFT_BEHIND", 1);
  ASSERT_TRUE(plat::intern("QX_SERVERS")->exists());
  app::reset_modules();
  EXPECT_FALSE(plat::intern("LEFT_BEHIND")->exists());
  EXPECT_FALSE(plat::intern("QX_SERVERS")->exists());
  // The registered procedures stay: callers hold them.
  EXPECT_NE(plat::find_proc("QX_ON"), nullptr);
}

TEST_F(ResetTest, HandlerFlagsConsoleAndClockAreTheDefaults) {
  plat::set_network_error(true);
  app::reset_modules();
  EXPECT_FALSE(plat::network_error());
  EXPECT_EQ(plat::handler_depth(), 0);
  plat::ErrorObject e;
  e.gencode = plat::EG_ARG;
  EXPECT_THROW(plat::raise(e), plat::UnhandledError);  // no handler installed
  // No console is installed (the terminal console is made at its next use)
  // and the clock is the system's.
  EXPECT_EQ(plat::set_console(nullptr), nullptr);
  EXPECT_EQ(dynamic_cast<dztest::FakeClock*>(&plat::clock()), nullptr);
}

TEST_F(ResetTest, TablesAreClosedAndAreaOneIsCurrent) {
  const std::string path = dir.file("T.DBF");
  dbf::create(path, {{"NAME", 'C', 10}});
  dbf::select_area(3);
  ASSERT_TRUE(dbf::open(path));
  app::reset_modules();
  EXPECT_EQ(dbf::current_area(), 1);
  dbf::select_area(3);
  EXPECT_FALSE(dbf::used());
  dbf::select_area(1);
}

TEST_F(ResetTest, TextFileHandlesAreClosedAndNeverReused) {
  const int h = tf::create(dir.file("a.txt"));
  ASSERT_GT(h, 0);
  EXPECT_FALSE(tf::close(12345));  // sets last_error
  app::reset_modules();
  EXPECT_EQ(tf::last_error(), 0);
  EXPECT_FALSE(tf::close(h));  // closed by the reset
  const int next = tf::create(dir.file("b.txt"));
  EXPECT_GT(next, h);
  tf::close(next);
}

TEST_F(ResetTest, TheRealSystemCallsAreBack) {
  plat::os::syscalls().fsync = no_fsync;
  app::reset_modules();
  EXPECT_EQ(plat::os::syscalls().fsync, plat::os::real_syscalls().fsync);
}

TEST_F(ResetTest, TheErrorSystemsDetailFlagAndLogRecords) {
  app::register_modules();
  plat::kit::INIT();
  const std::string log = dir.file("ErrorLog.htm");
  errorsys::SETERRORLOGFILE(log);
  errorsys::LSHOWDETAILERROR(false);
  ASSERT_GT(errorsys::HTML_ERRORLOG().num(), 0);  // a record begun, under the log's lock
  ASSERT_TRUE(locked(log));
  app::reset_modules();
  EXPECT_FALSE(locked(log));  // its handle closed, and the lock with it
  EXPECT_TRUE(errorsys::LSHOWDETAILERROR(Value()).log());  // on again
  // The next report's record takes the lock itself: nothing left of the
  // earlier record counts as a lock this process holds.
  plat::kit::INIT();
  errorsys::SETERRORLOGFILE(log);
  const Value next = errorsys::HTML_ERRORLOG();
  EXPECT_TRUE(locked(log));
  errorsys::HTML_END(next);
}

TEST_F(ResetTest, TheServerMemoAndTheBindingIndexHoldForNothing) {
  dz::g_server_pos = dz::ServerPos{2, 2};
  dz::lookup_address(Value("CIRCUITS\\A\\B\\C"));  // the index now holds for QX_RESISTANCES
  const dz::binding_detail::State& st = dz::binding_detail::g_state;
  ASSERT_NE(st.table, nullptr);
  const auto stamp = st.stamp;
  app::reset_modules();
  EXPECT_EQ(dz::g_server_pos.index, -1);
  EXPECT_EQ(st.table, nullptr);
  EXPECT_GT(st.stamp, stamp);  // answers kept under an earlier stamp are not taken again
}

}  // namespace
