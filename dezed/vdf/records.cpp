// Records of the open virtual data file: the electrons of its data
// subshell (of any type and server, in table order), each holding a list
// of field values. Adding, deleting, moving the record number, and loading
// and saving the current record through one variable per field.
#include <string>
#include <vector>

#include "dezed/access/electron_list.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/vdf/record_index.h"
#include "dezed/vdf/vdf.h"

namespace dz {

namespace {

double rec_no() { return sysmem(REC_NO).as_num("record number"); }
double rec_count() { return sysmem(REC_COUNT).as_num("record count"); }

// The current record's value list (held: loading a variable may replace
// the table the record is in) and the field variables, checked before
// anything is loaded or saved: a record holding fewer values than there
// are fields would otherwise pair later fields with the wrong values.
struct Binding {
  Value values;
  const std::vector<plat::Symbol*>* vars = nullptr;
};

bool bind_current(Binding& b) {
  std::size_t r = vdf::record_row(rec_no());
  if (r == 0) return false;
  b.values = plat::at(plat::at(tbl(sym::QX_VARS), r), ElectronRow::VALUE);
  std::size_t n = plat::len(vdf::field_list());
  if (!b.values.is_list() || plat::len(b.values) < n)
    plat::bound_error("virtual data file record " + plat::num_to_text(rec_no()) + ": fewer values than its " +
                      plat::num_to_text(static_cast<double>(n)) + " fields");
  b.vars = &vdf::field_vars();
  return true;
}

}  // namespace

Value QX_ADDNR_body(plat::Args) {
  double id = next_id(ELECTRON_COUNT);  // no active server: raises before anything changes
  Value values = Value::new_list();
  Value fields = sysmem(VDF_FIELDS);
  for (std::size_t i = 1; i <= plat::len(fields); ++i) {
    std::string type = plat::upper(plat::at(plat::at(fields, i), FieldDescriptor::TYPE).as_str("field type"));
    if (plat::has_prefix(type, "C"))
      plat::append(values, "");
    else if (plat::has_prefix(type, "N"))
      plat::append(values, 0.0);
  }
  plat::append(tbl(sym::QX_VARS), row_of({active(), sysmem(DATA_ATOMID), sysmem(DATA_SHELLID),
                                          sysmem(DATA_SUBSHELLID), id, kDatablock, kDataBlockName, values}));
  // The new row is the data subshell's last one. Counted afresh, so that it
  // is the current record even when other operations changed the subshell
  // since the open.
  double count = static_cast<double>(vdf::record_count());
  sysmem(REC_COUNT) = count;
  sysmem(REC_NO) = count;
  return Value();
}

Value QX_DELTR_body(plat::Args) {
  double no = rec_no();
  if (no == 0) return Value();
  std::size_t r = vdf::record_row(no);
  if (r == 0) return Value();
  plat::remove_at(tbl(sym::QX_VARS), static_cast<double>(r));
  sysmem(REC_NO) = no - 1;
  sysmem(REC_COUNT) = rec_count() - 1;
  return Value();
}

Value QX_GOTOFR_body(plat::Args) {
  if (rec_count() != 0) sysmem(REC_NO) = 1.0;
  return Value();
}

Value QX_GOTOLR_body(plat::Args) {
  sysmem(REC_NO) = rec_count();
  return Value();
}

Value QX_GOTONR_body(plat::Args) {
  double no = rec_no();
  if (no < rec_count()) sysmem(REC_NO) = no + 1;
  return Value();
}

Value QX_GOTOPR_body(plat::Args) {
  double no = rec_no();
  if (no > 1) sysmem(REC_NO) = no - 1;
  return Value();
}

Value QX_GRN_body(plat::Args) { return sysmem(REC_NO); }
Value QX_GRC_body(plat::Args) { return sysmem(REC_COUNT); }

Value QX_LR_body(plat::Args) {
  if (vdf::load_record(rec_no())) return Value();
  Binding b;
  if (!bind_current(b)) return Value();
  const std::vector<plat::Symbol*>& vars = *b.vars;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    plat::declare_public(vars[i]);  // a visible variable of that name is reused
    plat::assign(vars[i], plat::at(b.values, i + 1));
  }
  return Value();
}

Value QX_UR_body(plat::Args) {
  Binding b;
  if (!bind_current(b)) return Value();
  // Every variable is read before the record changes: a missing one raises
  // with the record untouched.
  std::vector<Value> current;
  for (plat::Symbol* v : *b.vars) current.push_back(plat::var(v));
  for (std::size_t i = 0; i < current.size(); ++i) plat::at(b.values, static_cast<double>(i + 1)) = current[i];
  return Value();
}

}  // namespace dz
