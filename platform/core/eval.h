// Run-time evaluation of expression and call texts.
//
// A text is compiled once and the compiled form is kept: on the text's own
// shared body (so a call text stored in a table is looked up by pointer) and
// in a cache keyed by the exact text. Bad text only ever raises a runtime
// error (EG_SYNTAX for a text that does not parse).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace plat {

// Evaluates a text value; a non-text raises. The text is held for the
// length of the evaluation, so it may be a table's field that the evaluated
// code replaces.
Value eval(const Value& text);
Value eval(std::string_view text);
inline Value eval(const char* text) { return eval(std::string_view(text)); }
inline Value eval(const std::string& text) { return eval(std::string_view(text)); }
constexpr int kMaxExprDepth = 200;

struct Symbol;
struct Node;  // evaluator's node of a compiled text (eval.cpp)

// A condition tested over values in place. For a text made only of
// constants, variables, comparisons (= == != < <= > >=) and .AND., .OR.,
// .NOT., evaluating it runs nothing and changes nothing; test() gives what
// eval() of the text would give were the bound variables to hold the given
// values, without assigning them. Where eval() would raise (an operand of
// the wrong type, a variable that does not exist), the answer is Unknown,
// and the caller evaluates the text itself.
class Condition {
 public:
  enum class Answer : std::uint8_t { False, True, Unknown };

  // Null unless `text` is a text of that kind, compiled already (by eval).
  static std::unique_ptr<Condition> of(const Value& text);
  ~Condition();

  // From now on variable `vars[i]` reads `values[i]` of each test; a name
  // given twice reads its last value, as assigning the values in order
  // would leave it. Other variables are read where they are.
  void bind(const std::vector<Symbol*>& vars);
  // `values` holds at least as many values as the variables bound.
  Answer test(const Value* values) const;

 private:
  struct Item;
  Condition();
  int add(const Node& n);
  const Value* leaf(const Item& it, const Value* values) const;
  Answer logic(int i, const Value* values) const;

  std::shared_ptr<const Compiled> compiled_;  // holds the constants read in place
  std::vector<Item> items_;
  int root_ = -1;
};

// Empties the cache of compiled texts, as in a fresh process (between
// tests); texts that hold their compiled form keep it.
void reset_eval_cache();

}  // namespace plat
