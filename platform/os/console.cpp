// The console: the stream console of the real program, the recording
// console of tests, and the operations the framework calls.
#include "platform/os/console.h"

#include <cctype>
#include <cstdio>

#include "platform/os/clock.h"
#include "platform/os/os.h"

namespace plat {

// ---- Colours ----

namespace {

// One side of a colour pair: bits 1 blue, 2 green, 4 red (as the letters
// mix), plus brightness.
struct ColorSide {
  int bits;
  bool bright = false;
  bool blink = false;
};

ColorSide parse_side(std::string_view s, int default_bits) {
  ColorSide c{0};
  bool any = false;
  int number = -1;
  for (char ch : s) {
    switch (std::toupper(static_cast<unsigned char>(ch))) {
      case 'N': any = true; break;
      case 'B': c.bits |= 1; any = true; break;
      case 'G': c.bits |= 2; any = true; break;
      case 'R': c.bits |= 4; any = true; break;
      case 'W': c.bits |= 7; any = true; break;
      case '+': c.bright = true; break;
      case '*': c.blink = true; break;
      default:
        if (ch >= '0' && ch <= '9') {
          number = (number < 0 ? 0 : number * 10) + (ch - '0');
          if (number > 99) number = 99;
        }
        break;  // other letters (underline, inverse...) have no colour
    }
  }
  if (number >= 0) {
    c.bits = number & 7;
    if (number & 8) c.bright = true;
    any = true;
  }
  if (!any) c.bits = default_bits;
  return c;
}

// ANSI numbers colours red 1, green 2, blue 4.
int ansi_index(int bits) { return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0); }

}  // namespace

std::string ansi_color(std::string_view color) {
  std::string_view pair = color.substr(0, color.find(','));
  std::string_view::size_type slash = pair.find('/');
  std::string_view fg_text = pair.substr(0, slash);
  std::string_view bg_text = slash == std::string_view::npos ? std::string_view() : pair.substr(slash + 1);
  ColorSide fg = parse_side(fg_text, 7);
  ColorSide bg = parse_side(bg_text, 0);
  // A blinking foreground shows on consoles as a bright background.
  bool bg_bright = bg.bright || bg.blink || fg.blink;
  int fg_code = (fg.bright ? 90 : 30) + ansi_index(fg.bits);
  int bg_code = (bg_bright ? 100 : 40) + ansi_index(bg.bits);
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", fg_code, bg_code);
  return buf;
}

// ---- The stream console ----

namespace {

class StreamConsole : public Console {
 public:
  StreamConsole(int in_fd, int out_fd)
      : in_(in_fd), out_(out_fd), ansi_(os::is_terminal(out_fd)),
        raw_keys_(in_fd == 0 && os::is_terminal(0)) {
    if (raw_keys_) raw_keys_ = os::enter_key_mode();
    if (ansi_ || raw_keys_) os::install_terminal_guards();
  }
  ~StreamConsole() override { restore(); }

  // Output is written through at once, so it stays in order with anything
  // else the process writes and nothing is lost however the process ends.
  void write(std::string_view text) override {
    os::write_stream(out_, text);
    note_written(text);
  }

  void set_color(std::string_view color) override {
    if (!ansi_) return;
    sgr_ = ansi_color(color);
    os::want_color_reset(true);
    os::write_stream(out_, sgr_);
  }

  void clear() override {
    if (!ansi_) return;
    os::write_stream(out_, sgr_ + "\x1b[2J\x1b[H");  // erase in the current colour, then home
    note_column(0);
  }

  void set_pos(int row, int col) override {
    if (!ansi_) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", (row < 0 ? 0 : row) + 1, (col < 0 ? 0 : col) + 1);
    os::write_stream(out_, buf);
    note_column(col);
  }

  int wait_key(double seconds) override {
    // Negative times make no sense as a limit: they only take a waiting key.
    bool unlimited = seconds == 0;
    double limit = seconds < 0 ? 0 : seconds;
    if (at_end_) return end_of_input(unlimited ? 0 : limit);
    double start = os::monotonic_seconds();
    int timeout_ms = unlimited ? -1 : static_cast<int>(limit * 1000 > 2e9 ? 2e9 : limit * 1000);
    int c = os::read_byte(in_, timeout_ms);
    if (c == os::kTimeout) return 0;
    if (c == os::kEndOfInput) {
      at_end_ = true;
      double left = unlimited ? 0 : limit - (os::monotonic_seconds() - start);
      return end_of_input(left);
    }
    if (c == 27 && raw_keys_) {
      // One key press of a terminal may send a sequence (arrows, function
      // keys): take it whole, so that it counts as one key.
      for (int i = 0; i < 16 && os::byte_ready(in_, 30); ++i)
        if (os::read_byte(in_, 0) < 0) break;
    }
    return c;
  }

  void restore() override { os::restore_terminal(); }

 private:
  // No more keys will ever come: a timed wait sleeps out its time (through
  // the installed clock), an untimed one returns at once, so no run hangs.
  int end_of_input(double seconds_left) {
    if (seconds_left > 0) clock().sleep(seconds_left);
    return 0;
  }

  int in_, out_;
  bool ansi_;
  bool raw_keys_;
  bool at_end_ = false;
  std::string sgr_;
};

// Never destroyed, so that code running at process exit still has a console.
Console*& slot() {
  static Console* c = nullptr;
  return c;
}

std::string join(std::initializer_list<Value> values) {
  std::string s;
  bool first = true;
  for (const Value& v : values) {
    if (!first) s += ' ';
    first = false;
    s += console_text(v);
  }
  return s;
}

}  // namespace

std::unique_ptr<Console> make_stream_console(int in_fd, int out_fd) {
  return std::make_unique<StreamConsole>(in_fd, out_fd);
}

std::unique_ptr<Console> make_terminal_console() { return make_stream_console(0, 1); }

Console& console() {
  Console*& c = slot();
  if (!c) c = make_terminal_console().release();
  return *c;
}

std::unique_ptr<Console> set_console(std::unique_ptr<Console> c) {
  Console*& s = slot();
  std::unique_ptr<Console> old(s);
  s = c.release();  // null: the terminal console is made again when next needed
  return old;
}

// ---- The framework's console operations ----

std::string console_text(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return "NIL";
    case Type::Logical: return v.log() ? ".T." : ".F.";
    case Type::Number: return num_str10(v.num());
    case Type::Text: return v.str();
    case Type::List: return "{...}";
  }
  return "";
}

void line_out(std::initializer_list<Value> values) { console().write("\n" + join(values)); }
void line_out_text(std::string_view text) { console().write("\n" + std::string(text)); }
void write_out(std::initializer_list<Value> values) { console().write(join(values)); }
void set_color(std::string_view color) { console().set_color(color); }
void clear_screen() { console().clear(); }
void set_pos(int row, int col) { console().set_pos(row, col); }
void end_input_form() {}
int wait_key(double seconds) { return console().wait_key(seconds); }

}  // namespace plat
