// Console and keyboard.
//
// Every console operation of the program goes through the installed
// Console. The program installs the terminal console (ANSI sequences and
// raw keys on a terminal, plain text and standard input bytes otherwise);
// tests install a recording one (tests/support/recording_console.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace plat {

class Console {
 public:
  virtual ~Console() = default;
  // Writes text as it is (no line break).
  virtual void write(std::string_view text) = 0;
  // Sets the colour string, such as "BG+/RB" or "W/N".
  virtual void set_color(std::string_view color) = 0;
  // Clears the screen in the current colour.
  virtual void clear() = 0;
  // Places the cursor; row and column count from 0.
  virtual void set_pos(int row, int col) = 0;
  // Waits for a key up to `seconds` (0 waits without limit); a key already
  // waiting is taken at once. Returns the key code, or 0 on time-out.
  virtual int wait_key(double seconds) = 0;
  // Makes everything written so far reach the screen.
  virtual void flush() {}
  // Puts the terminal back as it was found (idempotent).
  virtual void restore() {}

  // Whether the last line written is unfinished: text was written after the
  // last line break (or the cursor was placed past the first column).
  bool line_open() const { return line_open_; }
  // Finishes an unfinished line, so that what comes next starts a line of its own.
  void end_line() {
    if (line_open_) write("\n");
  }

 protected:
  // Each console calls these from what it really puts on the screen.
  void note_written(std::string_view text) {
    if (!text.empty()) line_open_ = text.back() != '\n';
  }
  void note_column(int col) { line_open_ = col > 0; }

 private:
  bool line_open_ = false;
};

Console& console();
// Installs a console; returns the previous one.
std::unique_ptr<Console> set_console(std::unique_ptr<Console> c);
// The console for the real program, chosen by whether stdin/stdout are a terminal.
std::unique_ptr<Console> make_terminal_console();
// The same over given descriptors: ANSI output when out_fd is a terminal,
// raw keys when in_fd is the terminal at 0; otherwise plain text and each
// input byte a key (at end of input a timed wait sleeps out its time through
// clock(), an untimed one returns 0 at once).
std::unique_ptr<Console> make_stream_console(int in_fd, int out_fd);

// The ANSI sequence that shows a colour string such as "BG+/RB" (bright cyan
// on magenta): letters N B G R W and their mixes, "+" for a bright
// foreground, "*" for a bright background, or numbers 0-15; only the first
// pair (before any ",") counts; an empty side keeps its default (W/N).
std::string ansi_color(std::string_view color);

// The console operations as the framework uses them.
// A console line: a line break first, then the values joined by one blank.
void line_out(std::initializer_list<Value> values);
void line_out_text(std::string_view text);
// Without a line break.
void write_out(std::initializer_list<Value> values);
void set_color(std::string_view color);
void clear_screen();
void set_pos(int row, int col);
void end_input_form();  // nothing to end here; kept for the trace sequence
int wait_key(double seconds);

// Text of a value as the console shows it (numbers right-aligned in 10).
std::string console_text(const Value& v);

}  // namespace plat
