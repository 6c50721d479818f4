// The name compares of the framework's lookups, and the lookup of a row by
// its server, its parent ids and its name.
//
// Each lookup has its own contract: how names are compared (trimmed or
// not, upper-cased or not, whole or as a prefix), which rows it searches
// (one server's or all), which match it takes (the first or the last) and
// in which order it tests a row's fields. Those choices are spelled at the
// lookup's call; this header gives the means.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "dezed/common.h"
#include "dezed/rows.h"

namespace dz {

// How a stored text is compared with a searched one: both trimmed as
// plat::trim does, or not; both upper-cased (ASCII), or not; the stored
// text equal to the searched one as a whole, or beginning with it (then an
// empty searched text matches every text).
struct Compare {
  bool trim, upper, prefix;
};
inline constexpr Compare kKey{true, true, false};        // trimmed, upper-cased, whole
inline constexpr Compare kKeyPrefix{true, true, true};   // trimmed, upper-cased, prefix
inline constexpr Compare kUpperWhole{false, true, false};
inline constexpr Compare kUpperPrefix{false, true, true};
inline constexpr Compare kTrimmedPrefix{true, false, true};  // case kept
inline constexpr Compare kRawPrefix{false, false, true};     // as stored

namespace lookup_detail {
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace lookup_detail

// Whether `stored` matches `searched` (`searched` already trimmed when the
// compare trims). Allocates nothing.
inline bool matches_prepared(std::string_view stored, std::string_view searched, Compare c) {
  if (c.trim) stored = plat::trim_view(stored);
  if (c.prefix ? stored.size() < searched.size() : stored.size() != searched.size()) return false;
  if (!c.upper) return stored.compare(0, searched.size(), searched) == 0;
  for (std::size_t i = 0; i < searched.size(); ++i)
    if (lookup_detail::upper_ascii(stored[i]) != lookup_detail::upper_ascii(searched[i])) return false;
  return true;
}

// Whether `stored` matches `searched`, both as they are given.
inline bool text_matches(std::string_view stored, std::string_view searched, Compare c) {
  return matches_prepared(stored, c.trim ? plat::trim_view(searched) : searched, c);
}

// The text as a compare sees it: trimmed and upper-cased as it says. Into
// `out`, reusing its storage, or as a new text.
void normalize(std::string_view s, Compare c, std::string& out);
std::string normalized(std::string_view s, Compare c);

// A searched text compared with stored texts. It is read and converted at
// its first compare, so a lookup that reaches no name test never reads it
// and never raises on it; prepare() does it at once where a lookup must.
// `what` names the searched text in an error, `stored_what` the stored
// ones (the same name when not given).
class Needle {
 public:
  Needle(const Value& searched, Compare c, const char* what, const char* stored_what = nullptr)
      : searched_(searched), c_(c), what_(what), stored_what_(stored_what ? stored_what : what) {}
  // A text in hand, which can never raise; the caller keeps it alive.
  static Needle of_text(std::string_view searched, Compare c, const char* stored_what) {
    Needle n(Value(), c, stored_what);
    n.text_ = c.trim ? plat::trim_view(searched) : searched;
    n.ready_ = true;
    return n;
  }
  // Element `index` of the list `list`, taken from it at the first compare
  // (a list too short raises only then) or, `at_level_start`, when
  // resolve_path starts the needle's level.
  static Needle element(const Value& list, std::size_t index, Compare c, const char* what,
                        const char* stored_what = nullptr, bool at_level_start = false) {
    Needle n(list, c, what, stored_what);
    n.index_ = index;
    n.at_level_start_ = at_level_start;
    return n;
  }

  // resolve_path starts the needle's level.
  void start_level() {
    if (at_level_start_) take_element();
  }
  void prepare() {
    if (ready_) return;
    take_element();
    text_ = searched_.as_str(what_);
    if (c_.trim) text_ = plat::trim_view(text_);
    ready_ = true;
  }
  // The searched text first, then the stored one.
  bool matches(const Value& stored) {
    prepare();
    return matches_prepared(stored.as_str(stored_what_), text_, c_);
  }
  // A stored text the caller has read (before the searched one).
  bool matches_text(std::string_view stored) {
    prepare();
    return matches_prepared(stored, text_, c_);
  }

 private:
  void take_element() {
    if (index_ == 0) return;
    searched_ = plat::at(searched_, index_);  // held: the text stays while the needle does
    index_ = 0;
  }

  Value searched_;  // held (or the list it is taken from)
  std::size_t index_ = 0;  // the element to take from it; 0 when taken or none
  bool at_level_start_ = false;
  std::string_view text_;
  Compare c_;
  const char* what_;
  const char* stored_what_;
  bool ready_ = false;
};

// Whether the row is one of the server's: its server index equals `server`.
inline bool owned_by(const Value& row, const Value& server) {
  return plat::equals(plat::at(row, kServerIndexField), server);
}

// ---- One row of a table ----

// Which matching row a lookup takes: the first; the last, with every row
// tested (so a row after the last match that cannot be tested still
// raises); or the last by a scan from the end that stops at it.
enum class Take { First, Last, LastBackward };

struct FieldIs {
  int field;
  const Value* value;
};

// The tests of one row, in this order: the server index equals `server`
// (no test when null); each field of `same` equals its value; field
// `name_field` matches `name` (no test when null). With `name_first` the
// name is tested first.
struct RowQuery {
  plat::Symbol* table;
  const Value* server = nullptr;
  std::span<const FieldIs> same = {};
  Needle* name = nullptr;
  int name_field = 0;
  Take take = Take::First;
  bool name_first = false;
};

// Every test of the query passes for `row`.
inline bool passes(const Value& row, const RowQuery& q) {
  if (q.name_first && !q.name->matches(plat::at(row, q.name_field))) return false;
  if (q.server && !plat::equals(plat::at(row, kServerIndexField), *q.server)) return false;
  for (const FieldIs& f : q.same)
    if (!plat::equals(plat::at(row, f.field), *f.value)) return false;
  return q.name_first || !q.name || q.name->matches(plat::at(row, q.name_field));
}

// The number (1-based) of the row the query takes, among those that pass
// its tests and then `accept`; 0 for none.
template <class Accept>
std::size_t find_row(const RowQuery& q, Accept&& accept) {
  const Value& rows = tbl(q.table);
  if (q.take == Take::LastBackward) {
    for (std::size_t i = plat::len(rows); i >= 1; --i) {
      const Value& row = plat::at(rows, i);
      if (passes(row, q) && accept(row)) return i;
    }
    return 0;
  }
  std::size_t found = 0;
  for (std::size_t i = 1; i <= plat::len(rows); ++i) {
    const Value& row = plat::at(rows, i);
    if (!passes(row, q) || !accept(row)) continue;
    if (q.take == Take::First) return i;
    found = i;
  }
  return found;
}
inline std::size_t find_row(const RowQuery& q) {
  return find_row(q, [](const Value&) { return true; });
}

// ---- A path of elements: atom, shell, subshell; circuit, branch ----

// One level of a path. Its rows hold the server index, the ids of the
// levels above in order, then the level's own id and name (dezed/rows.h
// asserts it for each such table).
struct PathLevel {
  plat::Symbol* table;
  int id_field, name_field;
};
// The levels of a subshell path and of a branch path.
std::span<const PathLevel, 3> subshell_path();
std::span<const PathLevel, 2> branch_path();

// Where a path is looked for: the rows of `server` at every level (no
// server test when null), below the ids `above` of the levels above the
// first one looked for (a shell path below an atom id found already, say).
// With `name_first` the first level tests the name before the server.
struct PathScope {
  const Value* server = nullptr;
  std::span<const Value> above = {};
  bool name_first = false;
};

// The ids of the path, level by level, into `ids`: at each level the id of
// the first row of the scope whose parent ids are those above and whose
// name matches that level's needle. A level not found, or whose id holds
// no value, stops the walk: its id and those beneath it are left NIL.
// Returns the number of levels found.
std::size_t resolve_path(std::span<const PathLevel> levels, std::span<Needle> names, const PathScope& scope,
                         std::span<Value> ids);

}  // namespace dz
