// A failure in each statement of the step function, reported through the
// program's handler: the log names goal, step, resistance and relative line.
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "errorsys/errorsys.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/report_support.h"
#include "support/tmpdir.h"

namespace {

using plat::Value;

// Fails once, the first time the chosen operation is used; the report
// itself then finds the clock and the console working.
plat::ErrorObject device_error(const char* what) {
  plat::ErrorObject e;
  e.gencode = plat::EG_READ;
  e.subsystem = "TERM";
  e.subcode = 7;
  e.description = std::string(what) + " failed";
  return e;
}

struct FailingClock : dztest::FakeClock {
  bool armed = true;
  std::string time_of_day() override {
    if (armed) {
      armed = false;
      plat::fail(device_error("Clock"));
    }
    return FakeClock::time_of_day();
  }
};

struct FailingConsole : dztest::RecordingConsole {
  bool fail_write = false, fail_wait = false;
  void write(std::string_view t) override {
    if (fail_write) {
      fail_write = false;
      plat::fail(device_error("Console write"));
    }
    RecordingConsole::write(t);
  }
  int wait_key(double s) override {
    if (fail_wait) {
      fail_wait = false;
      plat::fail(device_error("Key wait"));
    }
    return RecordingConsole::wait_key(s);
  }
};

TEST(StepFailure, EachStatementMapsToItsStep) {
  struct Case {
    int line;
    const char* what;
    const char* step;
  } cases[] = {
      {46, "Clock", "mytime = System Time"},
      {47, "Console write", "Print Text (NEW LINE) mytime"},
      {48, "Key wait", "WAIT ( 10 SECONDS)"},
  };
  for (const Case& c : cases) {
    dztest::TmpDir dir;
    const std::string log = dir.file("ErrorLog.htm");
    dztest::ChildResult r = dztest::run_child([&] {
      auto clock = std::make_unique<dztest::FakeClock>();
      auto console = std::make_unique<FailingConsole>();
      if (c.line == 46) clock = std::make_unique<FailingClock>();
      console->fail_write = c.line == 47;
      console->fail_wait = c.line == 48;
      dztest::start_reporting(log, std::move(clock), std::move(console));
      // The program's order after the handler is installed.
      app::INIT_VARNOKE_TELSIRA_S();
      app::MAIN();
    });
    EXPECT_EQ(r.exit_code, 1) << c.line << r.err;
    const std::string rel = std::to_string(c.line - 45);
    const std::string map = std::string("Called From:  Goal: Main Step: ") + c.step +
                            " Resistance: Circuits\\Main\\Main\\Main Line: " + rel + " ( R8555908324_1() , " +
                            std::to_string(c.line) + " ) \r\n";
    const std::string message = std::string("Error TERM/7  ") + c.what + " failed";
    // Levels: the step function, QX_CALLR, MAIN.
    EXPECT_EQ(dztest::read_bytes(log),
              dztest::log_header() + dztest::log_record("01/01/27", "12:00:00", message, {map, "", ""}))
        << c.line;
    EXPECT_EQ(r.err, "Runtime Error\n" + message + "\n\nError Details:\n" + map.substr(0, map.size() - 2) + "\n")
        << c.line;
  }
}

}  // namespace
