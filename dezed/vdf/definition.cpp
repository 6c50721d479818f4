// Virtual data files: their definitions, opening and closing, and the area
// number an open is logged with. A file is a details subshell whose
// VARIABLE electrons name its fields and a data subshell whose electrons
// are its records; at most one file is open, process-wide.
#include <string>
#include <vector>

#include "dezed/access/electron_list.h"
#include "dezed/access/resolve.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/trace.h"
#include "dezed/vdf/vdf.h"
#include "platform/os/console.h"

namespace dz {

namespace {

// The last definition whose name begins with `name` (case as stored, not
// trimmed; an empty name matches every definition), or NIL when none does.
// Every definition's name is compared.
Value last_definition(const std::string& name) {
  Needle needle = Needle::of_text(name, kRawPrefix, "virtual data file name");
  std::size_t i =
      find_row({.table = sym::QX_VDFSA, .name = &needle, .name_field = VdfDefinitionRow::NAME, .take = Take::Last});
  return i ? plat::at(tbl(sym::QX_VDFSA), i) : Value();
}

// The subshell named by three fields of a definition (atom, shell and
// subshell names), from `first` on: at each level the first row of any
// server with the ids found above whose name begins with the field's,
// both upper-cased. A level not found leaves it and the levels beneath
// NIL. Each field is read when its level starts.
SubshellIds resolve_named(const Value& def, int first) {
  auto name = [&](int k) { return Needle::element(def, first + k, kUpperPrefix, "name compare", nullptr, true); };
  Needle names[] = {name(0), name(1), name(2)};
  Value found[3];
  resolve_path(subshell_path(), names, {}, found);
  return SubshellIds{found[0], found[1], found[2], Value()};
}

bool in_subshell(const Value& row, const SubshellIds& ids) {
  return plat::equals(plat::at(row, ElectronRow::ATOM), ids.atom) &&
         plat::equals(plat::at(row, ElectronRow::SHELL), ids.shell) &&
         plat::equals(plat::at(row, ElectronRow::SUBSHELL), ids.subshell);
}

// A details electron's name cut at its first two "_": {field, type, width}.
// The width keeps any further "_"; parts a shorter name lacks are empty.
Value cut_descriptor(const std::string& name) {
  std::size_t p = name.find('_');
  // In the order of FieldDescriptor.
  if (p == std::string::npos) return row_of({name, "", ""});
  std::size_t q = name.find('_', p + 1);
  if (q == std::string::npos) return row_of({name.substr(0, p), name.substr(p + 1), ""});
  return row_of({name.substr(0, p), name.substr(p + 1, q - p - 1), name.substr(q + 1)});
}

// An open that cannot find its file changes nothing and says why: going on
// with ids of an earlier open would read and write another file's records.
[[noreturn]] void refuse(const std::string& name, const char* why) {
  plat::fail(plat::EG_ARG, 1, "Virtual data file \"" + name + "\": " + why, "QX_OVDF", "DEZED");
}

void show_definition(const Value& def) {
  auto three = [&](int first) {
    return plat::at(def, first).as_str("trace screen") + " " + plat::at(def, first + 1).as_str("trace screen") +
           " " + plat::at(def, first + 2).as_str("trace screen");
  };
  trace::show_with(" Creating New Virtual Data File...", [&] {
    plat::line_out_text("");
    plat::line_out_text("");
    plat::line_out_text("     File Name :" + plat::at(def, VdfDefinitionRow::NAME).as_str("trace screen"));
    plat::line_out_text("     Details in :" + three(VdfDefinitionRow::DET_ATOM));
    plat::line_out_text("     Data in :" + three(VdfDefinitionRow::DATA_ATOM));
  });
}

void show_open(const std::string& name) {
  trace::show_with(" Open Virtual Data File...", [&] {
    plat::line_out_text("  " + name);
    plat::line_out_text("     Details :");
    Value fields = sysmem(VDF_FIELDS);
    for (std::size_t i = 1; i <= plat::len(fields); ++i) {
      const Value& d = plat::at(fields, i);
      for (int part : {FieldDescriptor::NAME, FieldDescriptor::TYPE, FieldDescriptor::WIDTH})
        plat::line_out_text(plat::at(d, part).as_str("trace screen") + " ");
    }
  });
}

}  // namespace

Value QX_NVDF_body(plat::Args a) {
  Value def = row_of({a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
  plat::append(tbl(sym::QX_VDFSA), def);
  if (trace::visible()) show_definition(def);
  return Value();
}

Value QX_OVDF_body(plat::Args a) {
  const std::string name = a[0].as_str("QX_OVDF file name");
  // Already open: the open name begins with the one asked for.
  if (plat::has_prefix(sysmem(VDF_NAME).as_str("VDF_NAME"), name)) return Value();

  // Everything is found before anything changes, so a refused open leaves
  // the file that was open (or none) as it was.
  Value def = last_definition(name);
  if (def.is_nil()) refuse(name, "no definition bears this name");
  SubshellIds data = resolve_named(def, VdfDefinitionRow::DATA_ATOM);
  if (!data.found()) refuse(name, "its data subshell does not exist");
  SubshellIds details = resolve_named(def, VdfDefinitionRow::DET_ATOM);
  if (!details.found()) refuse(name, "its details subshell does not exist");

  // One walk gives both the fields (the details subshell's VARIABLE
  // electrons, in table order) and the number of records.
  std::vector<Value> fields;
  double records = 0;
  const Value& vars = tbl(sym::QX_VARS);
  for (std::size_t i = 1; i <= plat::len(vars); ++i) {
    const Value& row = plat::at(vars, i);
    if (in_subshell(row, data)) ++records;
    if (in_subshell(row, details)) {
      const Value& type = plat::at(row, ElectronRow::TYPE);
      if (type.is_number() && type.num() == kVariable)
        fields.push_back(cut_descriptor(plat::at(row, ElectronRow::NAME).as_str("details electron name")));
    }
  }

  Value field_list = sysmem(VDF_FIELDS);  // the list itself, shared
  field_list.as_list("VDF_FIELDS");  // checked before anything changes
  plat::append(tbl(sym::QX_AREAS), row_of({sysmem(VDF_AREA), name}));  // an AreaRow
  sysmem(VDF_NAME) = name;
  sysmem(DATA_ATOMID) = data.atom;
  sysmem(DATA_SHELLID) = data.shell;
  sysmem(DATA_SUBSHELLID) = data.subshell;
  sysmem(DET_ATOMID) = details.atom;
  sysmem(DET_SHELLID) = details.shell;
  sysmem(DET_SUBSHELLID) = details.subshell;
  // The descriptors are appended: what an earlier open left stays in front
  // until QX_CVDF empties the list, so a file is closed before another is
  // opened.
  for (Value& d : fields) plat::append(field_list, std::move(d));
  sysmem(REC_NO) = 0.0;
  sysmem(REC_COUNT) = records;
  if (trace::visible()) show_open(name);
  return Value();
}

Value QX_CVDF_body(plat::Args) {
  // The record number and count, the subshell ids and the search state
  // keep their values.
  sysmem(VDF_NAME) = "";
  sysmem(VDF_AREA) = 0.0;
  sysmem(VDF_FIELDS) = Value::new_list();
  return Value();
}

Value QX_SAREA_body(plat::Args a) {
  sysmem(VDF_AREA) = a[0];
  return Value();
}

Value QX_GAANUM_body(plat::Args) { return sysmem(VDF_AREA); }
Value QX_GAVDFNAME_body(plat::Args) { return sysmem(VDF_NAME); }

}  // namespace dz
