// Run-time evaluation of expression and call texts.
//
// A text is compiled once and the compiled form is kept: on the text's own
// shared body (so a call text stored in a table is looked up by pointer) and
// in a cache keyed by the exact text. Bad text only ever raises a runtime
// error (EG_SYNTAX for a text that does not parse).
#pragma once

#include <string_view>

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

// Empties the cache of compiled texts, as in a fresh process (between
// tests); texts that hold their compiled form keep it.
void reset_eval_cache();

}  // namespace plat
