// Dynamic values: nothing (NIL), logical, number, text and list.
//
// A Value is one tag and one word. Texts are immutable and shared by
// reference count, so copying a value never copies its bytes; lists are
// shared by reference, so two holders of one list see each other's changes.
// The program runs on one thread, so the counts are plain integers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat {

class Value;
struct Compiled;  // evaluator's compiled form of a text (eval.cpp)

// What one lookup keyed by a text keeps on the text's own body (the lookup
// of resistance bindings does, for the addresses it is given again and
// again): found without hashing, and gone with the text, so it can never be
// taken for another text's. The lookup gives the fields their meaning and
// decides, by `stamp`, whether they still hold; `stamp` 0 means nothing is
// kept.
struct TextMemo {
  std::uint64_t stamp = 0;
  double key = 0;
  std::size_t found = 0;
  std::size_t extra = 0;
};

// Shared text body. `compiled` memoises the evaluator's parse of this very
// body, so a call text stored in a table is parsed at most once.
struct TextRep {
  long refs = 1;
  std::string bytes;
  mutable std::shared_ptr<const Compiled> compiled;
  mutable TextMemo memo;
  explicit TextRep(std::string s) : bytes(std::move(s)) {}
};

struct ListRep {
  long refs = 1;
  std::vector<Value> items;
  // Watch channels to which an edit of `items` (edit_items, remove_at,
  // resize) and the freeing of the list count as a change (see watch.h).
  std::uint8_t watch = 0;
};

namespace detail {
// Counts one change on each watch channel of `channels` (see watch.h).
[[gnu::cold, gnu::noinline]] void watched_change(std::uint8_t channels) noexcept;
}  // namespace detail

// The order matters: the two kinds that hold a counted body come last.
enum class Type : std::uint8_t { Nil, Logical, Number, Text, List };

class Value {
 public:
  Value() noexcept : type_(Type::Nil) { u_.num = 0; }
  Value(bool b) noexcept : type_(Type::Logical) { u_.log = b; }
  Value(double d) noexcept : type_(Type::Number) { u_.num = d; }
  Value(int n) noexcept : Value(static_cast<double>(n)) {}
  Value(long n) noexcept : Value(static_cast<double>(n)) {}
  Value(long long n) noexcept : Value(static_cast<double>(n)) {}
  Value(unsigned n) noexcept : Value(static_cast<double>(n)) {}
  Value(unsigned long n) noexcept : Value(static_cast<double>(n)) {}
  Value(std::string s);
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(const Value& o) noexcept : type_(o.type_), u_(o.u_) { retain(); }
  // A value moved out of a watched slot leaves the slot changed (NIL).
  Value(Value&& o) noexcept : type_(o.type_), u_(o.u_) {
    if (o.watch_) [[unlikely]] detail::watched_change(o.watch_);
    o.type_ = Type::Nil;
  }
  // Assignment replaces the contents and keeps the slot's watch marks: a
  // write into a watched slot, through any reference, counts as a change.
  Value& operator=(const Value& o) noexcept {
    if (!holds_body() && !watch_ && !o.holds_body()) [[likely]] {  // scalars into a plain slot
      type_ = o.type_;
      u_ = o.u_;
      return *this;
    }
    if (watch_) [[unlikely]] detail::watched_change(watch_);
    Value tmp(o);
    swap_contents(tmp);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (watch_) [[unlikely]] detail::watched_change(watch_);
    Value tmp(std::move(o));
    swap_contents(tmp);
    return *this;
  }
  // Only texts and lists hold a count; the body is freed with its last
  // holder. (A watched slot goes only with an edit of its list or with the
  // list itself, which count on the list's marks.)
  ~Value() {
    if (holds_body()) [[unlikely]]
      if (--body_refs() == 0) free_body();
  }
  void swap(Value& o) noexcept {
    if (watch_ | o.watch_) [[unlikely]] detail::watched_change(watch_ | o.watch_);
    swap_contents(o);
  }

  // A new empty list of its own.
  static Value new_list(std::size_t n = 0);
  // A new list holding the given values.
  static Value list_of(std::initializer_list<Value> items);

  Type type() const noexcept { return type_; }
  bool is_nil() const noexcept { return type_ == Type::Nil; }
  bool is_logical() const noexcept { return type_ == Type::Logical; }
  bool is_number() const noexcept { return type_ == Type::Number; }
  bool is_text() const noexcept { return type_ == Type::Text; }
  bool is_list() const noexcept { return type_ == Type::List; }

  // Unchecked accessors: call only after testing the type. The checked
  // forms below raise a runtime error on the wrong type.
  bool log() const noexcept { return u_.log; }
  double num() const noexcept { return u_.num; }
  const std::string& str() const noexcept { return u_.text->bytes; }
  const TextRep* text_rep() const noexcept { return u_.text; }
  ListRep* list_rep() const noexcept { return u_.list; }

  // Checked accessors; `what` names the operation in the error text. The
  // test is inline, the raising kept out of line and off the hot path.
  bool as_log(const char* what) const {
    if (!is_logical()) [[unlikely]] wrong_type(what, "logical");
    return u_.log;
  }
  double as_num(const char* what) const {
    if (!is_number()) [[unlikely]] wrong_type(what, "number");
    return u_.num;
  }
  const std::string& as_str(const char* what) const {
    if (!is_text()) [[unlikely]] wrong_type(what, "text");
    return u_.text->bytes;
  }
  // The items, to read; edit_items() below gives them to change.
  const std::vector<Value>& as_list(const char* what) const {
    if (!is_list()) [[unlikely]] wrong_type(what, "list");
    return u_.list->items;
  }

  // Same list (by reference) or same scalar value; for tests and lookups.
  bool identical(const Value& o) const noexcept;

 private:
  friend class Watch;
  // Exchanges the contents, leaving each slot's watch marks where they are.
  void swap_contents(Value& o) noexcept {
    std::swap(type_, o.type_);
    std::swap(u_, o.u_);
  }
  void retain() const noexcept {
    if (holds_body()) [[unlikely]]
      ++body_refs();
  }
  // Texts and lists come last in Type, so one compare tells them apart.
  bool holds_body() const noexcept { return type_ >= Type::Text; }

  long& body_refs() const noexcept { return type_ == Type::Text ? u_.text->refs : u_.list->refs; }
  void free_body() noexcept;  // after the count of a text or list reached 0
  [[noreturn, gnu::cold, gnu::noinline]] void wrong_type(const char* what, const char* wanted) const;

  Type type_;
  // Watch channels marking this very slot (see watch.h); never copied or
  // moved with the contents. It sits in what would be padding.
  std::uint8_t watch_ = 0;
  union {
    bool log;
    double num;
    TextRep* text;
    ListRep* list;
  } u_;
};

static_assert(sizeof(Value) == 16, "a value is one tag and one word");

const char* type_name(Type t);
// One-letter type code of a value: U nil, L logical, N number, C text, A list
// (the letters the object layer stores in attribute entries).
char type_letter(const Value& v);

// ---- Checked 1-based list access: the one path for indexing rows. ----
// Index 0, an index past the end, a fraction or a non-list raise the bound
// error; nothing here can read or write outside the list.
namespace detail {
// The raising halves of at() and len(), kept out of line so that the checks
// inlined into every row access stay a few instructions.
[[noreturn, gnu::cold, gnu::noinline]] void at_failed(const Value& list, double index);
[[noreturn, gnu::cold, gnu::noinline]] void len_failed(const Value& list);
}  // namespace detail
inline Value& at(const Value& list, double index) {
  if (list.is_list()) [[likely]] {
    auto& items = list.list_rep()->items;
    // Below 2^53 a double converts to an integer and back exactly, so the
    // round trip tests that the index is whole; no list is that long.
    if (index >= 1 && index < 9007199254740992.0) [[likely]] {
      auto i = static_cast<long long>(index);
      if (static_cast<double>(i) == index && static_cast<std::size_t>(i) <= items.size()) [[likely]]
        return items[static_cast<std::size_t>(i) - 1];
    }
  }
  detail::at_failed(list, index);
}
// A whole-number index (a row counter, a constant) needs no test for a
// fraction; the checks and the errors are those above.
template <std::integral I>
inline Value& at(const Value& list, I index) {
  if (list.is_list()) [[likely]] {
    auto& items = list.list_rep()->items;
    if (index >= 1 && static_cast<std::uint64_t>(index) <= items.size()) [[likely]]
      return items[static_cast<std::size_t>(index) - 1];
  }
  detail::at_failed(list, static_cast<double>(index));
}
// A named field (an enumerator of a row layout) is a whole number too.
template <class E>
  requires std::is_enum_v<E>
inline Value& at(const Value& list, E index) {
  return at(list, static_cast<std::underlying_type_t<E>>(index));
}
inline Value& at(const Value& list, double i, double j) { return at(at(list, i), j); }
inline std::size_t len(const Value& list) {  // raises on a non-list
  if (!list.is_list()) [[unlikely]] detail::len_failed(list);
  return list.list_rep()->items.size();
}
void append(const Value& list, Value v);      // raises on a non-list
// The items of a list, to change in place (raises on a non-list). The edit
// counts as a change on the list's watch channels, made before it.
std::vector<Value>& edit_items(const Value& list, const char* what);
void remove_at(const Value& list, double index);  // delete with shift
void resize(const Value& list, std::size_t n);    // new slots are NIL

// ---- Text helpers ----
std::string trim(std::string_view s);        // leading blank/tab/CR/LF, trailing blanks
std::string rtrim_blanks(std::string_view s);  // trailing blanks only
bool is_blank(std::string_view s);           // empty, or blanks/tabs/CR/LF only
bool is_empty_value(const Value& v);         // NIL, or a blank text
bool has_prefix(std::string_view s, std::string_view prefix);  // empty prefix matches
std::string upper(std::string_view s);       // ASCII only
// What trim keeps, as a view into s (inline: the name compares of the
// lookups trim every stored name they test).
inline std::string_view trim_view(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  std::size_t e = s.size();
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}
double text_to_number(std::string_view s);   // leading number of the text, 0 if none
std::string num_to_text(double d);           // decimal, no blanks
std::string num_str10(double d);             // right-aligned in 10 characters

// ---- Comparison as the framework uses it ----
// Numbers by value; NIL against anything is false without error (NIL == NIL
// is true); text against text exactly; other mixed pairs raise.
namespace detail {
bool equals_general(const Value& a, const Value& b);
}
inline bool equals(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) return a.num() == b.num();
  return detail::equals_general(a, b);
}
// What equals(a, b) gives, or that it would raise, found without raising
// (for lookups that must answer exactly as a walk of equals() tests).
enum class Equality { Equal, Different, Raises };
inline Equality equality(const Value& a, const Value& b) {
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil() ? Equality::Equal : Equality::Different;
  if (a.type() != b.type()) return Equality::Raises;
  return equals(a, b) ? Equality::Equal : Equality::Different;  // one type: never raises
}
// Numeric equality test on a value read from a table: a non-number raises.
bool num_eq(const Value& a, double n, const char* what);
bool num_below(const Value& a, double n, const char* what);

// Readable form for messages and tests.
std::string describe(const Value& v);

}  // namespace plat
