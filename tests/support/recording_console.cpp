/*
 * Plays the screen and keyboard in memory. Each operation is logged in order, while written text
 * also goes to a flat output and to a grid of rows addressed by a cursor that set_pos and clear
 * move.
 */
#include "support/recording_console.h"

#include "platform/core/value.h"
#include "platform/os/clock.h"

namespace dztest {

RecordingConsole::RecordingConsole(std::string keys) : keys_(std::move(keys)) {}

void RecordingConsole::write(std::string_view text) {
  ops_.push_back({"write", std::string(text)});
  output_ += text;
  note_written(text);
  for (char ch : text) {
    if (ch == '\n') {
      ++row_;
      col_ = 0;
      if (rows_.size() < static_cast<std::size_t>(row_) + 1) rows_.resize(row_ + 1);  // an empty row exists too
      continue;
    }
    if (ch == '\r') {
      col_ = 0;
      continue;
    }
    if (rows_.size() <= static_cast<std::size_t>(row_)) rows_.resize(row_ + 1);
    std::string& r = rows_[row_];
    // Pads with blanks up to the cursor: writing at column 5 of an empty row first makes it six
    // characters long.
    if (r.size() <= static_cast<std::size_t>(col_)) r.resize(col_ + 1, ' ');
    r[col_++] = ch;
  }
}

void RecordingConsole::set_color(std::string_view color) {
  ops_.push_back({"color", std::string(color)});
  color_ = std::string(color);
}

void RecordingConsole::clear() {
  ops_.push_back({"clear", ""});
  rows_.clear();
  row_ = col_ = 0;
  note_column(0);
}

void RecordingConsole::set_pos(int row, int col) {
  // The log keeps the arguments as given; only the cursor has negatives raised to 0.
  ops_.push_back({"pos", "", row, col});
  row_ = row < 0 ? 0 : row;
  col_ = col < 0 ? 0 : col;
  note_column(col_);
}

int RecordingConsole::wait_key(double seconds) {
  int key = 0;
  if (!keys_.empty()) {
    // The cast keeps bytes above 127 from becoming negative keys. A scripted key returns without
    // advancing the clock; 0 means none was left.
    key = static_cast<unsigned char>(keys_.front());
    keys_.erase(0, 1);
  } else if (seconds > 0) {
    plat::clock().sleep(seconds);  // a fake clock advances; nothing really waits
  }
  ops_.push_back({"wait", plat::num_to_text(seconds), key, 0});
  return key;
}

int RecordingConsole::waits() const {
  int n = 0;
  for (const Op& op : ops_)
    if (op.kind == "wait") ++n;
  return n;
}

}  // namespace dztest
