#include "dezed/vdf/record_index.h"

#include "dezed/access/electron_list.h"
#include "dezed/resets.h"
#include "dezed/rows.h"
#include "platform/core/watch.h"

namespace dz::vdf {

namespace {

// The data subshell's ids, copied: a record walk must not see them change.
struct DataIds {
  Value atom, shell, subshell;
  static DataIds now() { return {sysmem(DATA_ATOMID), sysmem(DATA_SHELLID), sysmem(DATA_SUBSHELLID)}; }
  bool holds(const Value& row) const {
    return plat::equals(plat::at(row, ElectronRow::ATOM), atom) &&
           plat::equals(plat::at(row, ElectronRow::SHELL), shell) &&
           plat::equals(plat::at(row, ElectronRow::SUBSHELL), subshell);
  }
};

// What DataIds::holds gives for a row, or that it raises, found without
// raising: the same reads in the same order.
enum class RowKind { Record, Other, Raises };
RowKind classify(const Value& row, const DataIds& ids) {
  if (!row.is_list()) return RowKind::Raises;
  const auto& f = row.list_rep()->items;
  const Value* want[] = {&ids.atom, &ids.shell, &ids.subshell};
  for (std::size_t k = 0; k < 3; ++k) {
    std::size_t field = ElectronRow::ATOM + k;
    if (f.size() < field) return RowKind::Raises;
    switch (plat::equality(f[field - 1], *want[k])) {
      case plat::Equality::Equal: continue;
      case plat::Equality::Different: return RowKind::Other;
      case plat::Equality::Raises: return RowKind::Raises;
    }
  }
  return RowKind::Record;
}

struct Index {
  plat::Watch watch;
  std::uint64_t seen = 0;
  bool built = false;
  Value sysmem_list, vars;  // held, so that their lists cannot be freed and reused
  Value fields;             // VDF_FIELDS as read
  std::size_t fields_len = 0;
  DataIds ids;
  std::size_t scanned = 0;
  std::size_t bad = 0;            // the first row at which the walk raises; 0 for none
  std::vector<std::size_t> rows;  // record n is row rows[n - 1]
  bool have_vars = false;
  std::vector<plat::Symbol*> field_vars;
  std::uint64_t vars_stamp = 1;  // changes whenever field_vars may

  static std::size_t length_of(const Value& v) { return v.is_list() ? v.list_rep()->items.size() : 0; }

  bool holds(const Value& sm, const Value& t) const {
    return built && watch.changes() == seen && sm.list_rep() == sysmem_list.list_rep() &&
           t.list_rep() == vars.list_rep() && t.list_rep()->items.size() == scanned &&
           length_of(fields) == fields_len;
  }

  // Reads the state block and the table afresh, as the walk does (raising
  // where it raises), and the rows from the first.
  void rebuild(const Value& sm, const Value& t) {
    built = false;
    ids = DataIds::now();  // raises without the slots, as the walk does
    fields = sysmem(VDF_FIELDS);
    fields_len = length_of(fields);
    sysmem_list = sm;
    vars = t;
    watch.mark_item(sm, DATA_ATOMID);
    watch.mark_item(sm, DATA_SHELLID);
    watch.mark_item(sm, DATA_SUBSHELLID);
    watch.mark_item(sm, VDF_FIELDS);
    // The held values above may have let marked slots go: changes are
    // noted from here on.
    seen = watch.changes();
    scanned = 0;
    bad = 0;
    rows.clear();
    have_vars = false;
    field_vars.clear();
    ++vars_stamp;
    built = true;
  }

  // Reads the rows appended since the last read.
  void extend() {
    const auto& items = vars.list_rep()->items;
    for (; scanned < items.size(); ++scanned) {
      if (bad) continue;
      const Value& row = items[scanned];
      watch.mark_item(vars, scanned + 1);
      for (std::size_t k = ElectronRow::ATOM; k <= ElectronRow::SUBSHELL; ++k) watch.mark_item(row, k);
      switch (classify(row, ids)) {
        case RowKind::Record: rows.push_back(scanned + 1); break;
        case RowKind::Other: break;
        case RowKind::Raises: bad = scanned + 1; break;
      }
    }
  }

  // False when the tables are not what the index can follow (the walk
  // then answers, raising where it must).
  bool update() {
    const Value* smc = sym::QX_SYSMEM->cell();
    const Value* tc = sym::QX_VARS->cell();
    if (!smc || !tc || !smc->is_list() || !tc->is_list()) [[unlikely]]
      return false;
    const Value& sm = *smc;
    const Value& t = *tc;
    if (holds(sm, t)) [[likely]]
      return true;
    if (!built || watch.changes() != seen || sm.list_rep() != sysmem_list.list_rep() ||
        t.list_rep() != vars.list_rep() || t.list_rep()->items.size() < scanned ||
        length_of(fields) != fields_len)
      rebuild(sm, t);
    extend();
    return true;
  }
};

Index* g_index = nullptr;
inline Index& index() {
  if (!g_index) [[unlikely]]
    g_index = new Index();
  return *g_index;
}

// Below 2^53 a double converts to an integer and back exactly.
bool whole(double n) {
  return n >= 1 && n < 9007199254740992.0 && static_cast<double>(static_cast<long long>(n)) == n;
}

}  // namespace

std::size_t record_row_by_walk(double n) {
  if (n < 1) return 0;
  DataIds ids = DataIds::now();
  const Value& vars = tbl(sym::QX_VARS);
  double seen = 0;
  for (std::size_t i = 1; i <= plat::len(vars); ++i)
    if (ids.holds(plat::at(vars, i)) && ++seen == n) return i;
  return 0;
}

std::size_t record_count_by_walk() {
  DataIds ids = DataIds::now();
  const Value& vars = tbl(sym::QX_VARS);
  std::size_t seen = 0;
  for (std::size_t i = 1; i <= plat::len(vars); ++i)
    if (ids.holds(plat::at(vars, i))) ++seen;
  return seen;
}

std::size_t record_row(double n) {
  if (n < 1) return 0;
  Index& ix = index();
  if (!ix.update()) return record_row_by_walk(n);
  if (whole(n) && n <= static_cast<double>(ix.rows.size())) return ix.rows[static_cast<std::size_t>(n) - 1];
  return ix.bad ? record_row_by_walk(n) : 0;
}

std::size_t record_count() {
  Index& ix = index();
  if (!ix.update() || ix.bad) return record_count_by_walk();
  return ix.rows.size();
}

namespace {

// The run over an index brought up to date.
RecordRun run_of(const Index& ix) {
  if (!ix.have_vars || !ix.fields.is_list()) return RecordRun();
  return RecordRun{ix.rows.data(), ix.rows.size(), ix.vars.list_rep()->items.data(), ix.fields_len,
                   ix.vars_stamp};
}

}  // namespace

RecordRun record_run() {
  Index& ix = index();
  if (!ix.update()) return RecordRun();
  return run_of(ix);
}

bool load_record(double n) {
  if (n < 1) return true;
  Index& ix = index();
  if (!ix.update()) return false;
  if (!whole(n) || n > static_cast<double>(ix.rows.size())) return !ix.bad;
  const plat::ListRep* values = run_of(ix).values(static_cast<std::size_t>(n));
  if (!values) return false;
  // Read in place: assigning a variable changes no list, and the index
  // holds the table, so the row and its values stay.
  const std::vector<plat::Symbol*>& vars = ix.field_vars;
  for (std::size_t i = 0; i < ix.fields_len; ++i) {
    // A visible variable of that name is reused; none visible: a public.
    if (!vars[i]->cell()) plat::declare_public(vars[i]);
    *vars[i]->cell() = values->items[i];
  }
  return true;
}

const std::vector<plat::Symbol*>* kept_field_vars() {
  const Index& ix = index();
  return ix.built && ix.have_vars ? &ix.field_vars : nullptr;
}

const Value& field_list() {
  Index& ix = index();
  if (!ix.update()) {
    static Value fields;
    fields = sysmem(VDF_FIELDS);
    return fields;
  }
  return ix.fields;
}

const std::vector<plat::Symbol*>& field_vars() {
  Index& ix = index();
  static std::vector<plat::Symbol*> unkept;
  const bool kept = ix.update();
  std::vector<plat::Symbol*>& vars = kept ? ix.field_vars : unkept;
  if (kept && ix.have_vars) return vars;
  Value fields = kept ? ix.fields : sysmem(VDF_FIELDS);
  vars.clear();
  if (kept) ++ix.vars_stamp;
  for (std::size_t i = 1; i <= plat::len(fields); ++i) {
    const Value& descriptor = plat::at(fields, i);
    vars.push_back(mirror_symbol(plat::at(descriptor, FieldDescriptor::NAME)));
    if (kept) {
      ix.watch.mark_item(fields, i);
      ix.watch.mark_item(descriptor, FieldDescriptor::NAME);
    }
  }
  ix.have_vars = kept;
  return vars;
}

void reset_record_index() {
  delete g_index;  // its watch lets go of its channel
  g_index = nullptr;
}

}  // namespace dz::vdf
