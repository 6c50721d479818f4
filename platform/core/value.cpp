/*
 * Holds the parts of Value kept out of line: making and freeing shared bodies, raising type and
 * bound errors, editing lists, and converting and comparing values. A new body starts with a count
 * of 1 that belongs to the Value being built, and the inline destructor calls free_body once that
 * count drops to 0. Removing and resizing go through edit_items, which reports to the list's watch
 * channels before anything moves; append pushes directly and reports nothing. The error paths here
 * read a body only after testing the tag, because the union does not say which member is live.
 */
#include "platform/core/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/error.h"

namespace plat {

Value::Value(std::string s) : type_(Type::Text) { u_.text = new TextRep(std::move(s)); }

void Value::free_body() noexcept {
  if (type_ == Type::Text) {
    delete u_.text;
  } else if (type_ == Type::List) {
    if (u_.list->watch) detail::watched_change(u_.list->watch);  // its slots go with it
    // Destroying the items releases each one's own body in turn, so nested lists and texts go too
    // once nobody else holds them.
    delete u_.list;
  }
  type_ = Type::Nil;
}

Value Value::new_list(std::size_t n) {
  Value v;
  v.type_ = Type::List;
  // The count already starts at 1, so storing the pointer directly needs no retain.
  v.u_.list = new ListRep();
  v.u_.list->items.resize(n);
  return v;
}

// Elements of an initializer list are const, so they are copied: texts and lists among them are
// shared, not duplicated.
Value Value::list_of(std::initializer_list<Value> items) {
  Value v = new_list();
  v.u_.list->items.assign(items.begin(), items.end());
  return v;
}

const char* type_name(Type t) {
  switch (t) {
    case Type::Nil: return "no value";
    case Type::Logical: return "logical";
    case Type::Number: return "number";
    case Type::Text: return "text";
    case Type::List: return "list";
  }
  return "?";
}

char type_letter(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return 'U';
    case Type::Logical: return 'L';
    case Type::Number: return 'N';
    case Type::Text: return 'C';
    case Type::List: return 'A';
  }
  return 'U';
}

void Value::wrong_type(const char* what, const char* wanted) const {
  type_error(what, std::string(what) + ": " + wanted + " expected, " + type_name(type_) + " given");
}

// Unlike equals(), this returns false for differing types instead of raising. Two texts sharing
// one body match without comparing bytes.
bool Value::identical(const Value& o) const noexcept {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Nil: return true;
    case Type::Logical: return u_.log == o.u_.log;
    case Type::Number: return u_.num == o.u_.num;
    case Type::Text: return u_.text == o.u_.text || u_.text->bytes == o.u_.text->bytes;
    case Type::List: return u_.list == o.u_.list;
  }
  return false;
}

// ---- Checked list access ----

namespace detail {

void at_failed(const Value& list, double index) {
  // The type is tested first because the size below can be read only from a list. Index 2.5 on a
  // list of 3 reports "index 2.5 of 3".
  if (!list.is_list()) bound_error("array access on a " + std::string(type_name(list.type())));
  bound_error("array access: index " + num_to_text(index) + " of " +
              std::to_string(list.list_rep()->items.size()));
}

// as_list raises for any non-list, which is the only case len() sends here; the abort keeps the
// noreturn promise.
void len_failed(const Value& list) { list.as_list("length"); std::abort(); }

}  // namespace detail

// Appending changes no item: a watcher sees the list grow by its length.
void append(const Value& list, Value v) {
  list.as_list("append");  // raises on a non-list
  // Growth may reallocate the items, so a reference obtained earlier from at() must not be used
  // after an append.
  list.list_rep()->items.push_back(std::move(v));
}

std::vector<Value>& edit_items(const Value& list, const char* what) {
  list.as_list(what);  // raises on a non-list
  ListRep* rep = list.list_rep();
  // One call reports one change, however many edits follow through the returned reference. Fetch
  // it afresh for each edit.
  if (rep->watch) detail::watched_change(rep->watch);
  return rep->items;
}

void remove_at(const Value& list, double index) {
  // Raises before edit_items runs, so a rejected index neither changes the list nor counts as a
  // change.
  at(list, index);  // bound check
  auto& items = edit_items(list, "remove");
  // Indexes are 1-based: removing 2 erases begin() + 1, and the old item 3 becomes item 2.
  items.erase(items.begin() + static_cast<long>(index) - 1);
}

void resize(const Value& list, std::size_t n) { edit_items(list, "resize").resize(n); }

// ---- Text helpers ----

static bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string rtrim_blanks(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

bool is_blank(std::string_view s) {
  for (char c : s)
    if (!is_ws(c)) return false;
  return true;
}

// Zero, false and a list without items do not count as empty.
bool is_empty_value(const Value& v) { return v.is_nil() || (v.is_text() && is_blank(v.str())); }

bool has_prefix(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Only an optional sign, digits and one point are gathered, so " -12.5kg" gives -12.5 and "1e5"
// gives 1, the exponent being ignored.
double text_to_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_ws(s[i])) ++i;
  std::size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // A lone sign or point has no digits and gives 0, while "5." and ".5" are accepted.
  if (digits == 0) return 0;
  // strtod needs a terminated string, which a view does not guarantee; the copy also ends the
  // number where the scan stopped.
  std::string num(s.substr(start, i - start));
  return std::strtod(num.c_str(), nullptr);
}

std::string num_to_text(double d) {
  char buf[64];
  // Whole numbers up to 2^53 are exact in a double: print every digit.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0) {
    std::snprintf(buf, sizeof buf, "%.0f", d);
    // Negative zero passes the whole-number test and prints as "-0".
    if (buf[0] == '-' && buf[1] == '0' && buf[2] == 0) return "0";
  } else {
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, so distinct
    // numbers can give the same text.
    std::snprintf(buf, sizeof buf, "%.15g", d);
  }
  return buf;
}

std::string num_str10(double d) {
  std::string t = num_to_text(d);
  // 42 gets eight leading blanks; a longer text is returned whole, never cut.
  if (t.size() < 10) t.insert(0, 10 - t.size(), ' ');
  return t;
}

// ---- Comparison ----

bool detail::equals_general(const Value& a, const Value& b) {
  // NIL must be settled before the type test, which would otherwise raise for NIL against a
  // number.
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  if (a.type() != b.type())
    type_error("==", std::string("compare of ") + type_name(a.type()) + " with " + type_name(b.type()));
  switch (a.type()) {
    case Type::Logical: return a.log() == b.log();
    case Type::Number: return a.num() == b.num();
    case Type::Text: return a.str() == b.str();
    // Lists are equal only when they are the same list; equal items in two lists do not count.
    case Type::List: return a.list_rep() == b.list_rep();
    case Type::Nil: return true;
  }
  return false;
}

bool num_eq(const Value& a, double n, const char* what) { return a.as_num(what) == n; }
bool num_below(const Value& a, double n, const char* what) { return a.as_num(what) < n; }

std::string describe(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return "NIL";
    case Type::Logical: return v.log() ? ".T." : ".F.";
    case Type::Number: return num_to_text(v.num());
    // Quotes inside the text are not escaped, so the result is for reading, not for parsing back.
    case Type::Text: return "\"" + v.str() + "\"";
    case Type::List: {
      std::string r = "{";
      bool first = true;
      for (const auto& x : v.list_rep()->items) {
        if (!first) r += ", ";
        first = false;
        r += describe(x);
      }
      return r + "}";
    }
  }
  return "?";
}

}  // namespace plat
