// Dynamic values: nothing (NIL), logical, number, text and list.
//
// A Value is one tag and one word. Texts are immutable and shared by
// reference count, so copying a value never copies its bytes; lists are
// shared by reference, so two holders of one list see each other's changes.
// The program runs on one thread, so the counts are plain integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Value;
struct Compiled;  // evaluator's compiled form of a text (eval.cpp)

// Shared text body. `compiled` memoises the evaluator's parse of this very
// body, so a call text stored in a table is parsed at most once.
struct TextRep {
  long refs = 1;
  std::string bytes;
  mutable std::shared_ptr<const Compiled> compiled;
  explicit TextRep(std::string s) : bytes(std::move(s)) {}
};

struct ListRep {
  long refs = 1;
  std::vector<Value> items;
};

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
  Value(Value&& o) noexcept : type_(o.type_), u_(o.u_) { o.type_ = Type::Nil; }
  Value& operator=(const Value& o) noexcept {
    Value tmp(o);
    swap(tmp);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    Value tmp(std::move(o));
    swap(tmp);
    return *this;
  }
  // Only texts and lists hold a count; the body is freed with its last holder.
  ~Value() {
    if (type_ == Type::Text) {
      if (--u_.text->refs == 0) free_body();
    } else if (type_ == Type::List) {
      if (--u_.list->refs == 0) free_body();
    }
  }
  void swap(Value& o) noexcept {
    std::swap(type_, o.type_);
    std::swap(u_, o.u_);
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

  // Checked accessors; `what` names the operation in the error text.
  bool as_log(const char* what) const;
  double as_num(const char* what) const;
  const std::string& as_str(const char* what) const;
  std::vector<Value>& as_list(const char* what) const;

  // Same list (by reference) or same scalar value; for tests and lookups.
  bool identical(const Value& o) const noexcept;

 private:
  void retain() const noexcept {
    if (type_ == Type::Text) ++u_.text->refs;
    else if (type_ == Type::List) ++u_.list->refs;
  }
  void free_body() noexcept;  // after the count of a text or list reached 0

  Type type_;
  union {
    bool log;
    double num;
    TextRep* text;
    ListRep* list;
  } u_;
};

const char* type_name(Type t);
// One-letter type code, as the original runtime's VALTYPE gives it.
char type_letter(const Value& v);

// ---- Checked 1-based list access: the one path for indexing rows. ----
// Index 0, an index past the end, a fraction or a non-list raise the bound
// error; nothing here can read or write outside the list.
Value& at(const Value& list, double index);
inline Value& at(const Value& list, double i, double j) { return at(at(list, i), j); }
std::size_t len(const Value& list);           // raises on a non-list
void append(const Value& list, Value v);      // raises on a non-list
void remove_at(const Value& list, double index);  // delete with shift
void resize(const Value& list, std::size_t n);    // new slots are NIL

// ---- Text helpers ----
std::string trim(std::string_view s);        // leading blank/tab/CR/LF, trailing blanks
std::string rtrim_blanks(std::string_view s);  // trailing blanks only
std::string ltrim_ws(std::string_view s);    // leading blank/tab/CR/LF
bool is_blank(std::string_view s);           // empty, or blanks/tabs/CR/LF only
bool is_empty_value(const Value& v);         // NIL, or a blank text
bool has_prefix(std::string_view s, std::string_view prefix);  // empty prefix matches
std::string upper(std::string_view s);       // ASCII only
double text_to_number(std::string_view s);   // leading number of the text, 0 if none
std::string num_to_text(double d);           // decimal, no blanks
std::string num_str10(double d);             // right-aligned in 10 characters

// ---- Comparison as the framework uses it ----
// Numbers by value; NIL against anything is false without error (NIL == NIL
// is true); text against text exactly; other mixed pairs raise.
bool equals(const Value& a, const Value& b);
// Numeric equality test on a value read from a table: a non-number raises.
bool num_eq(const Value& a, double n, const char* what);
bool num_below(const Value& a, double n, const char* what);

// Readable form for messages and tests.
std::string describe(const Value& v);

}  // namespace plat
