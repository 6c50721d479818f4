/*
 * Checks how colours and values become console text, then how the consoles behave. The recording
 * console is driven through the plat functions and keeps three views that the tests compare: the
 * text written, the screen rows, and a log of operations. The stream console runs over pipes,
 * where the tests supply its input bytes and collect its output. Waits are measured on the fake
 * clock, apart from the one test that lets real time pass. The last test sends standard error to a
 * file to see a message box next to the console's output.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "platform/core/runtime.h"
#include "platform/kit/kit.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/runtime_fixture.h"

namespace {

using plat::Value;

// ---- Colours ----

TEST(AnsiColor, ParsesColourStrings) {
  // Each expected sequence starts with 0, which resets earlier attributes, then gives foreground
  // and background. Foregrounds are 30 to 37, or 90 to 97 when bright; backgrounds are 40 to 47,
  // or 100 to 107 when bright. So "BG+/RB" gives 96 and 45, and "W/B*" gives 37 and 104: the star
  // brightens the background and leaves the foreground alone.
  struct Case {
    const char* color;
    const char* sgr;
  } cases[] = {
      {"BG+/RB", "\x1b[0;96;45m"},   // bright cyan on magenta
      {"W/N", "\x1b[0;37;40m"},
      {"N/W", "\x1b[0;30;47m"},
      {"GR+/B", "\x1b[0;93;44m"},    // yellow on blue
      {"RG/GB", "\x1b[0;33;46m"},    // mixes in any order
      {"R/G", "\x1b[0;31;42m"},
      {"W+/R", "\x1b[0;97;41m"},
      {"N+/N", "\x1b[0;90;40m"},     // dark grey
      {"bg+/rb", "\x1b[0;96;45m"},   // any case
      {"BG+/RB,W/N,N/W", "\x1b[0;96;45m"},  // only the first pair
      {"G", "\x1b[0;32;40m"},        // no background: black
      {"/R", "\x1b[0;37;41m"},       // no foreground: white
      {"", "\x1b[0;37;40m"},
      {"W/B*", "\x1b[0;37;104m"},    // "*": bright background
      {"15/1", "\x1b[0;97;44m"},     // numbers
  };
  for (const Case& c : cases) EXPECT_EQ(plat::ansi_color(c.color), c.sgr) << c.color;
}

// ---- Console text ----

TEST(ConsoleText, ShowsValuesAsTheConsoleDoes) {
  EXPECT_EQ(plat::console_text(Value()), "NIL");
  EXPECT_EQ(plat::console_text(Value(true)), ".T.");
  EXPECT_EQ(plat::console_text(Value(false)), ".F.");
  // Numbers are right-aligned in ten columns, and a minus sign takes one of them: 42 gets eight
  // blanks before it, and so does -3.
  EXPECT_EQ(plat::console_text(Value(0.0)), "         0");
  EXPECT_EQ(plat::console_text(Value(42)), "        42");
  EXPECT_EQ(plat::console_text(Value(-3)), "        -3");
  EXPECT_EQ(plat::console_text(Value("  text  ")), "  text  ");
  EXPECT_EQ(plat::console_text(Value::new_list()), "{...}");
}

class RecordingConsoleTest : public dztest::RuntimeTest {};

TEST_F(RecordingConsoleTest, ConsoleLinesStartWithALineBreak) {
  // The break comes before the text, not after it, so the first line lands in row 1 and row 0
  // stays empty.
  plat::line_out({Value("14:05:09")});
  EXPECT_EQ(con().output(), "\n14:05:09");
  // The ten blanks between "a" and "1" are one separator and nine of the number's own padding.
  plat::line_out({Value("a"), Value(1), Value(true), Value()});
  EXPECT_EQ(con().output(), "\n14:05:09\na          1 .T. NIL");
  // write_out adds no break, so "x y" continues the row that ends in NIL.
  plat::write_out({Value("x"), Value("y")});
  plat::line_out_text("t");
  plat::line_out({});
  EXPECT_EQ(con().output(), "\n14:05:09\na          1 .T. NILx y\nt\n");
  ASSERT_GE(con().rows().size(), 4u);
  EXPECT_EQ(con().row(0), "");
  EXPECT_EQ(con().row(1), "14:05:09");
  EXPECT_EQ(con().row(2), "a          1 .T. NILx y");
  EXPECT_EQ(con().row(3), "t");
  EXPECT_EQ(con().row(4), "");
  // A row past the end reads as empty text and is no error.
  EXPECT_EQ(con().row(99), "");
}

TEST_F(RecordingConsoleTest, TraceScreenSequenceIsRecorded) {
  con().add_keys("k");
  plat::set_color("BG+/RB");
  plat::clear_screen();
  plat::set_pos(0, 0);
  plat::end_input_form();
  plat::line_out_text(" Creating New Server...");
  plat::line_out({});
  plat::line_out({});
  plat::line_out({Value(" NAME     : " + plat::console_text(Value("Server1")))});  // label and value joined
  // Joined text gets no separator: the ten blanks after the colon are one from the label and nine
  // from the number's padding.
  plat::line_out({Value(" ATOMS    : " + plat::console_text(Value(0)))});
  plat::line_out({Value("a"), Value(2)});                                        // values: one blank between
  EXPECT_EQ(plat::wait_key(0), 'k');

  EXPECT_EQ(con().color(), "BG+/RB");
  EXPECT_EQ(con().row(0), "");
  EXPECT_EQ(con().row(1), " Creating New Server...");
  EXPECT_EQ(con().row(2), "");
  EXPECT_EQ(con().row(3), "");
  EXPECT_EQ(con().row(4), " NAME     : Server1");
  EXPECT_EQ(con().row(5), " ATOMS    :          0");
  EXPECT_EQ(con().row(6), "a          2");
  const auto& ops = con().ops();
  // Stops here if the log is too short, since the indexes below would run past its end.
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, "color");
  EXPECT_EQ(ops[0].text, "BG+/RB");
  EXPECT_EQ(ops[1].kind, "clear");
  EXPECT_EQ(ops[2].kind, "pos");
  EXPECT_EQ(ops.back().kind, "wait");
  // A wait is logged with its limit as text and the key it returned in a.
  EXPECT_EQ(ops.back().text, "0");
  EXPECT_EQ(ops.back().a, 'k');
  EXPECT_EQ(con().waits(), 1);
}

TEST_F(RecordingConsoleTest, ClearEmptiesTheScreenAndPositionsOverwrite) {
  plat::line_out_text("first");
  plat::line_out_text("second");
  plat::clear_screen();
  EXPECT_TRUE(con().rows().empty());
  plat::write_out({Value("abcdef")});  // at the home position after a clear
  // Row first, then column, both counted from 0: "XY" replaces the "cd" of "abcdef".
  plat::set_pos(0, 2);
  plat::write_out({Value("XY")});
  // Writing beyond the existing text fills the gap: row 1 appears empty, and row 2 gets three
  // blanks before the "z".
  plat::set_pos(2, 3);
  plat::write_out({Value("z")});
  EXPECT_EQ(con().row(0), "abXYef");
  EXPECT_EQ(con().row(1), "");
  EXPECT_EQ(con().row(2), "   z");
  EXPECT_EQ(con().output(), "\nfirst\nsecondabcdefXYz");  // everything written, in order
}

TEST_F(RecordingConsoleTest, WaitsTakeScriptedKeysAndNeverSleep) {
  con().add_keys("ab");
  double start = clk().monotonic();
  EXPECT_EQ(plat::wait_key(10), 'a');  // a waiting key is taken at once
  EXPECT_EQ(clk().monotonic(), start);
  EXPECT_EQ(plat::wait_key(0), 'b');
  EXPECT_EQ(plat::wait_key(0), 0);     // no key and no limit: returns at once
  EXPECT_EQ(clk().monotonic(), start);
  EXPECT_EQ(plat::wait_key(10), 0);    // no key: the time passes on the fake clock
  EXPECT_DOUBLE_EQ(clk().monotonic(), start + 10);
  // Every call counts as a wait, including those that returned at once.
  EXPECT_EQ(con().waits(), 4);
  EXPECT_EQ(con().ops().back().text, "10");
}

// ---- The stream console without a terminal ----

struct Pipe {
  // -1 marks an end that is closed or was never opened. The close functions test for it and set it
  // again, so the destructor does not close a number that may belong to another file by then.
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      r = fds[0];
      w = fds[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (r >= 0) close(r);
    r = -1;
  }
  void close_write() {
    if (w >= 0) close(w);
    w = -1;
  }
  // The write end is closed first because read reports the end of the data only when no write end
  // is open; otherwise the loop would block. Nothing empties the pipe before this call, so a
  // test's output has to fit in the pipe's buffer.
  std::string drain() {
    close_write();
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = read(r, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
  }
};

class StreamConsoleTest : public dztest::RuntimeTest {};

TEST_F(StreamConsoleTest, WritesPlainTextWithoutEscapes) {
  Pipe in, out;
  auto c = plat::make_stream_console(in.r, out.w);
  c->set_color("BG+/RB");
  c->clear();
  c->set_pos(3, 4);
  c->write("\n12:00:00");
  c->write("\nnext");
  c->restore();
  // Destroyed before the drain, so that anything written during restore or destruction would show
  // up in the comparison.
  c.reset();
  EXPECT_EQ(out.drain(), "\n12:00:00\nnext");
}

TEST_F(StreamConsoleTest, EachInputByteIsAKeyAndEndOfInputNeverHangs) {
  Pipe in, out;
  auto c = plat::make_stream_console(in.r, out.w);
  // Both bytes are there before the first wait, which must take one and leave the other for the
  // next call.
  ASSERT_EQ(write(in.w, "xy", 2), 2);
  double start = clk().monotonic();
  EXPECT_EQ(c->wait_key(0), 'x');
  EXPECT_EQ(c->wait_key(5), 'y');
  EXPECT_EQ(clk().monotonic(), start);
  in.close_write();  // end of input
  // Real time is measured beside the fake clock: the fake one must move 10 and then 3 seconds
  // while hardly any real time passes.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(c->wait_key(10), 0);  // a timed wait sleeps out its time, on the installed clock
  EXPECT_NEAR(clk().monotonic(), start + 10, 0.5);
  EXPECT_EQ(c->wait_key(0), 0);   // an untimed wait returns at once
  EXPECT_NEAR(clk().monotonic(), start + 10, 0.5);
  EXPECT_EQ(c->wait_key(3), 0);
  EXPECT_NEAR(clk().monotonic(), start + 13, 0.5);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));  // nothing really waited
}

TEST_F(StreamConsoleTest, OpenInputWithoutKeysTimesOut) {
  Pipe in, out;
  auto c = plat::make_stream_console(in.r, out.w);
  auto t0 = std::chrono::steady_clock::now();
  // in.w stays open, so this is silence and not end of input, and the wait takes real time. The
  // bounds leave room for timer slack and a busy machine.
  EXPECT_EQ(c->wait_key(0.2), 0);
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(StreamConsoleTest, ClosedInputCountsAsEndOfInput) {
  Pipe in, out;
  // Copied first, because close_read sets in.r to -1. Both pipes already exist, so neither can
  // have been given the freed number.
  int fd = in.r;
  in.close_read();  // a descriptor that is not open
  auto c = plat::make_stream_console(fd, out.w);
  double start = clk().monotonic();
  EXPECT_EQ(c->wait_key(0), 0);
  EXPECT_EQ(c->wait_key(4), 0);
  EXPECT_NEAR(clk().monotonic(), start + 4, 0.5);
}

TEST_F(StreamConsoleTest, ProgramConsoleWithoutTerminalInAChild) {
  Pipe out;
  dztest::ChildProcess child([&](dztest::ChildProcess& self) {
    int null_fd = open("/dev/null", O_RDONLY);
    // Standard input and output are replaced in the child, so the test program keeps its own.
    // Neither is a terminal now, and reading /dev/null gives end of input at once.
    dup2(null_fd, 0);
    dup2(out.w, 1);
    plat::set_clock(std::make_unique<dztest::FakeClock>());
    auto c = plat::make_terminal_console();
    c->set_color("BG+/RB");
    c->clear();
    c->set_pos(0, 0);
    c->write("\nhello");
    double before = plat::clock().monotonic();
    int key = c->wait_key(3);
    double slept = plat::clock().monotonic() - before;
    int key2 = c->wait_key(0);
    c->restore();
    // Adding 0.5 before the cast rounds to the nearest second, so a sleep measured as 2.9999 is
    // still reported as 3.
    self.reply(std::to_string(key) + " " + std::to_string(key2) + " " + std::to_string(static_cast<int>(slept + 0.5)));
    return 0;
  });
  EXPECT_EQ(child.receive(), "0 0 3");
  EXPECT_EQ(child.wait(), 0);
  // Drained after the child has ended, because its copies of the write end would keep the read
  // from finishing.
  EXPECT_EQ(out.drain(), "\nhello");  // no escape sequence at all
}

}  // namespace

// ---- The stop box after console output ----

namespace {

// Runs f with standard error sent to a file; returns what it wrote there.
template <class F>
std::string capture_stderr(F&& f) {
  // A writable array, since mkstemp puts the real name in place of the X's.
  char name[] = "/tmp/dz_stderr_XXXXXX";
  int fd = mkstemp(name);
  // Keeps the real standard error open under another number, so it can be put back after f has
  // run.
  int saved = dup(2);
  dup2(fd, 2);
  f();
  dup2(saved, 2);
  close(saved);
  std::string text;
  char buf[256];
  ssize_t n;
  // Descriptor 2 shared its file position with fd, which therefore stands after the text just
  // written; reading has to start from the beginning.
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  unlink(name);
  return text;
}

}  // namespace

TEST_F(RecordingConsoleTest, StopBoxStartsOnALineOfItsOwn) {
  plat::kit::register_procs();
  struct Case {
    const char* before;   // console output before the box
    const char* after;    // the console's output once the box is shown
  } cases[] = {
      {"\n10:05:32", "\n10:05:32\n"},  // the time line is unfinished: it is ended first
      {"\n10:05:32\n", "\n10:05:32\n"},  // a finished line is left as it is
      {"", ""},  // nothing written: nothing added
  };
  for (const Case& c : cases) {
    con().clear();
    // The transcript can still hold the text of earlier cases, so only the part after this mark is
    // compared.
    std::size_t mark = con().output().size();
    if (*c.before) plat::write_out({Value(c.before)});
    // The call passes the text first and the title second, but the box prints the title first. It
    // goes to standard error, so the console transcript shows nothing but the line break that may
    // precede it.
    std::string err = capture_stderr([] { plat::call_name("MSGSTOP", {Value("the text"), Value("Runtime Error")}); });
    EXPECT_EQ(con().output().substr(mark), c.after) << c.before;
    EXPECT_EQ(err, "Runtime Error\nthe text\n");
  }
}
