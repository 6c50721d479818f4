// The records of the open virtual data file as the record operations find
// them: record n is the n-th row of QX_VARS, in table order, whose atom,
// shell and subshell ids equal the state block's DATA_ATOMID,
// DATA_SHELLID and DATA_SUBSHELLID (of any type and server).
//
// The walk from the first row gives that answer at the cost of the table's
// length. The index gives the same answer at once: it keeps the row number
// of every record, found in one walk, and marks with its watch
// (platform/core/watch.h) what that walk read: the three id slots of the state
// block, the table's item slots and the three ids of every row. It holds
// while no change was counted since, the state block and the table are the
// same lists and the table is as long; rows appended since are read on the
// next use, any other change makes it walk again. Where the walk would
// raise (a row too short or not a list, an id of another type), the index
// ends at that row, and every question that the rows before it cannot
// answer goes to the walk, which raises there.
//
// The field variables of the open file's field descriptors (VDF_FIELDS,
// whose slot, items and field names are marked the same way) are kept
// alongside, so that loading a record interns no name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dezed/access/electron_list.h"
#include "dezed/common.h"

namespace dz::vdf {

// The QX_VARS row number of record `n`, or 0 when there is none.
std::size_t record_row(double n);
// The number of records now.
std::size_t record_count();

// The same answers by the walk from the first row.
std::size_t record_row_by_walk(double n);
std::size_t record_count_by_walk();

// Loads record `n` into the field variables exactly as QX_LR does (nothing
// when there is no record `n`), where nothing on the way can raise; false,
// with nothing loaded, where QX_LR's own steps must do it.
bool load_record(double n);

// The records' values as load_record would load them, for a caller that
// reads record after record with nothing run in between (a search testing
// records in place): the index is brought up to date once, then each
// record costs a few checks. Valid until anything else runs.
struct RecordRun {
  const std::size_t* rows = nullptr;  // record n is row rows[n - 1]
  std::size_t count = 0;              // records the index answers for; 0 where it cannot load
  const Value* table = nullptr;       // the table's rows
  std::size_t fields = 0;             // values loaded per record
  std::uint64_t vars_stamp = 0;       // changes whenever the field variables do

  // The values load_record(n) would load into the field variables, for a
  // whole n of at least 1; null where it would load nothing or could not.
  const plat::ListRep* values(std::size_t n) const {
    if (n > count) return nullptr;
    const Value& row = table[rows[n - 1] - 1];  // a record row is a list (see classify)
    const auto& f = row.list_rep()->items;
    if (f.size() < ElectronRow::VALUE) return nullptr;
    const Value& v = f[ElectronRow::VALUE - 1];
    if (!v.is_list() || v.list_rep()->items.size() < fields) return nullptr;
    return v.list_rep();
  }
};
// Brings the index up to date as load_record does, raising where it raises.
RecordRun record_run();
// The field variables of the run's stamp, in field order, as kept; null
// when none are kept (field_vars() would have to find them).
const std::vector<plat::Symbol*>* kept_field_vars();

// The field descriptors (the value of VDF_FIELDS), and the variable of each
// descriptor's field name (a name that is not a variable name raises); both
// valid until the next call of any function here.
const Value& field_list();
const std::vector<plat::Symbol*>& field_vars();

}  // namespace dz::vdf
