// Atoms, shells, subshells and electrons, and what the same calls hand on
// in the other definition modes: vessel members, reaction items and the
// subshell names of the channel or connection being defined.
#include "dezed/store/rows.h"
#include "dezed/store/store.h"
#include "dezed/store/trace.h"
#include "dezed/upcalls.h"

namespace dz {

namespace {

using trace::Kind;

// Veto-and-channel mode: the channel being defined gets one subshell name.
// Connection mode: the connection being defined gets it through QX_CONSET.
void fill_channel_or_connection(const Value& name, int channel_field, int conset_k) {
  if (flag_is(sym::QX_FLAG3, 3)) plat::at(last_own_row(sym::QX_CHANNELS, "channel"), channel_field) = name;
  if (flag_is(sym::QX_FLAG3, 4)) upcalls.fill_connection(name, conset_k);
}

void new_atom(const Value& name) {
  double id = next_id(ATOM_COUNT);
  Value row = row_of({active(), id, name});
  plat::append(tbl(sym::QX_ATOMS), row);
  if (trace::visible())
    trace::show(" Creating New ATOM...", {{" ATOM NAME                : ", plat::at(row, 3), Kind::Text},
                                          {" ATOM ID                  : ", plat::at(row, 2), Kind::Number}});
}

void new_vessel_member(const Value& name) {
  Value row = row_of({active(), active_field(VESSEL_COUNT), name});
  plat::append(tbl(sym::QX_VSATOMS), row);
  if (trace::visible())
    trace::show(" Adding New ATOM TO VESSEL...",
                {{" ATOM NAME                  : ", plat::at(row, 3), Kind::Text},
                 {" VESSEL ID                  : ", plat::at(row, 2), Kind::Number}});
}

void new_shell(const Value& name) {
  double id = next_id(SHELL_COUNT);
  Value row = row_of({active(), active_field(ATOM_COUNT), id, name});
  plat::append(tbl(sym::QX_SHELLS), row);
  if (trace::visible())
    trace::show(" Creating New SHELL...", {{" ATOM ID                : ", plat::at(row, 2), Kind::Number},
                                           {" SHELL ID               : ", plat::at(row, 3), Kind::Number},
                                           {" SHELL NAME             : ", plat::at(row, 4), Kind::Text}});
}

void new_subshell(const Value& name) {
  double id = next_id(SUBSHELL_COUNT);
  Value row = row_of({active(), active_field(ATOM_COUNT), active_field(SHELL_COUNT), id, name});
  plat::append(tbl(sym::QX_SUBSHELLS), row);
  if (trace::visible())
    trace::show(" Creating New SUBSHELL...",
                {{" ATOM ID                : ", plat::at(row, 2), Kind::Number},
                 {" SHELL ID               : ", plat::at(row, 3), Kind::Number},
                 {" SUBSHELL ID            : ", plat::at(row, 4), Kind::Number},
                 {" SUBSHELL NAME          : ", plat::at(row, 5), Kind::Text}});
}

std::optional<std::string_view> electron_title(const Value& type) {
  if (type.is_number()) {
    if (type.num() == 1) return " Creating New ELECTRON(VARIABLE)...";
    if (type.num() == 2) return " Creating New ELECTRON(DATABLOCK)...";
    if (type.num() == 3) return " Creating New ELECTRON(REFRENCE)...";
  }
  return std::nullopt;  // any other type: the screen has no title line
}

void new_electron(const Value& name, const Value& type, const Value& value) {
  double id = next_id(ELECTRON_COUNT);
  Value row = row_of({active(), active_field(ATOM_COUNT), active_field(SHELL_COUNT), active_field(SUBSHELL_COUNT),
                      id, type, name, value});
  plat::append(tbl(sym::QX_VARS), row);
  if (trace::visible())
    trace::show(electron_title(plat::at(row, 6)),
                {{" ATOM ID                : ", plat::at(row, 2), Kind::Number},
                 {" SHELL ID               : ", plat::at(row, 3), Kind::Number},
                 {" SUBSHELL ID            : ", plat::at(row, 4), Kind::Number},
                 {" ELECTRON ID            : ", plat::at(row, 5), Kind::Number},
                 {" ELECTRON TYPE          : ", plat::at(row, 6), Kind::Number},
                 {" ELECTRON NAME          : ", plat::at(row, 7), Kind::Text}});
}

}  // namespace

Value QX_NEWATOM_body(plat::Args a) {
  const Value& name = a[0];
  if (flag_below(sym::QX_FLAG, 4)) {
    if (flag_is(sym::QX_FLAG2, 1)) {
      if (flag_is(sym::QX_FLAG, 1))
        new_atom(name);
      else if (flag_is(sym::QX_FLAG, 2))
        new_vessel_member(name);
    } else if (flag_is(sym::QX_FLAG2, 2)) {
      QX_NEWRITEM(name, 2.0);
    }
  }
  fill_channel_or_connection(name, 5, 5);
  return Value();
}

Value QX_NEWSHELL_body(plat::Args a) {
  const Value& name = a[0];
  if (flag_below(sym::QX_FLAG, 4)) {
    if (flag_is(sym::QX_FLAG, 1)) new_shell(name);
    if (flag_is(sym::QX_FLAG2, 2)) QX_NEWRITEM(name, 3.0);
  }
  fill_channel_or_connection(name, 6, 6);
  return Value();
}

Value QX_NEWSUBSHELL_body(plat::Args a) {
  const Value& name = a[0];
  if (flag_below(sym::QX_FLAG, 4) && flag_is(sym::QX_FLAG, 1)) new_subshell(name);
  fill_channel_or_connection(name, 7, 7);
  return Value();
}

Value QX_NEWVAR_body(plat::Args a) {
  // Two arguments store the text "NULL"; one stores no value (and no type).
  Value value = a.count() == 2 ? Value("NULL") : a[2];
  if (flag_is(sym::QX_FLAG, 1)) new_electron(a[0], a[1], value);
  return Value();
}

}  // namespace dz
