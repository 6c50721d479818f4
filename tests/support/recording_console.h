// The console that tests install: it records what is written and keeps a
// screen of rows; keys are scripted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/console.h"

namespace dztest {

// A console that records what is written and keeps a screen of rows, with
// scripted keys; waits never sleep.
class RecordingConsole : public plat::Console {
 public:
  struct Op {
    std::string kind;  // "write", "color", "clear", "pos", "wait"
    std::string text;  // written text, colour, or the wait's seconds
    int a = 0, b = 0;  // row/col for "pos"; key returned for "wait"
  };
  explicit RecordingConsole(std::string keys = "");
  void write(std::string_view text) override;
  void set_color(std::string_view color) override;
  void clear() override;
  void set_pos(int row, int col) override;
  int wait_key(double seconds) override;

  void add_keys(std::string_view keys) { keys_ += keys; }
  const std::vector<Op>& ops() const { return ops_; }
  // Everything written, in order, as one text.
  const std::string& output() const { return output_; }
  // The screen as rows of text (rows start at 0; trailing rows may be absent).
  const std::vector<std::string>& rows() const { return rows_; }
  std::string row(std::size_t r) const { return r < rows_.size() ? rows_[r] : std::string(); }
  const std::string& color() const { return color_; }
  int waits() const;

 private:
  std::string keys_;
  std::vector<Op> ops_;
  std::string output_;
  std::vector<std::string> rows_;
  std::string color_ = "W/N";
  int row_ = 0, col_ = 0;
};

}  // namespace dztest
