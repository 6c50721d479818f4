// The trace screen that every creation call shows while QX_VISIBLE is true.
//
// A screen is a title and a body. The usual body is two empty lines and one
// line per field: a fixed label followed by the value, a text as it is or a
// number right-aligned in 10 characters. Screens whose body differs give
// their own body writer. The colour set here is never restored.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/core/value.h"

namespace dz::trace {

enum class Kind { Text, Number };

struct Field {
  std::string_view label;
  plat::Value value;
  Kind kind;
};

// True while QX_VISIBLE is true; a value that is not a logical raises.
bool visible();

// The usual screen. No title (nullopt) writes no title line, so the body
// starts one row higher. A value of the wrong kind raises at its line,
// after the lines before it were written.
void show(std::optional<std::string_view> title, std::initializer_list<Field> fields);

// A screen with a body of its own: `body` writes console lines between the
// title and the key wait.
void show_with(std::optional<std::string_view> title, const std::function<void()>& body);

}  // namespace dz::trace
