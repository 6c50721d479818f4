// Classes and objects: the rows of QX_CLASSES and QX_OBJECTS, the class
// object every class gets, the initialisation call every new object
// receives, the default object of member paths and the deletions.
//
// Every call works on the active server: its rows only, its counters and
// its default object.
#include <string>

#include "dezed/lookup.h"
#include "dezed/objects/objects.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "platform/os/console.h"

namespace dz {

namespace {

// The first row of the active server in `table` whose trimmed name begins
// with the trimmed `name`, case-sensitive (an empty name matches the first
// row); 0 when none. The given name is converted at the first compare, so
// with no row to compare it is never read.
std::size_t first_own_prefix(plat::Symbol* table, int name_field, const Value& name) {
  Needle needle(name, kTrimmedPrefix, "name compare");
  return find_row({.table = table, .server = &active(), .name = &needle, .name_field = name_field});
}

}  // namespace

Value QX_NCLASS_body(plat::Args a) {
  Value parent = a[1].is_nil() ? Value("") : a[1];
  double id = next_id(CLASS_COUNT);
  // Nothing is validated: the parent, the specs and the name are taken as
  // they come; the class object's initialisation finds a missing parent.
  plat::append(tbl(sym::QX_CLASSES), row_of({active(), id, a[0], parent, a[2], a[3]}));
  QX_NOBJECT(a[0], a[0]);
  return Value();
}

Value QX_NOBJECT_body(plat::Args a) {
  const Value& class_name = a[1];
  double id = next_id(OBJECT_COUNT);
  std::size_t class_row = first_own_prefix(sym::QX_CLASSES, ClassRow::NAME, class_name);
  if (class_row == 0) {
    plat::line_out_text("Error : class not found");
    // A failure, so the program ends with a failure's exit code.
    plat::quit(1);
  }
  Value class_id = plat::at(plat::at(tbl(sym::QX_CLASSES), class_row), ClassRow::ID);
  Value name = a[0].is_nil() ? Value("OBJ_" + plat::num_to_text(id)) : a[0];
  plat::append(tbl(sym::QX_OBJECTS), row_of({active(), id, name, class_name, class_id, Value::new_list()}));
  // A class object gets CLASSINIT, any other object INIT; a class without
  // such a method runs nothing.
  const bool class_object = text_matches(name.as_str("object name"), class_name.as_str("class name"), kKey);
  const char* init = class_object ? ".CLASSINIT()" : ".INIT()";
  QX_OOP2(name.str() + init);
  return Value::list_of({"OBJECT", id});
}

Value QX_WITHOBJ_body(plat::Args a) {
  active_field(WITH_OBJECT) = a[0];
  std::size_t row = first_own_prefix(sym::QX_OBJECTS, ObjectRow::NAME, a[0]);
  // Only noted: member paths complete "." paths by the name, not the id.
  active_field(WITH_OBJECT_ID) = row == 0 ? Value(0.0) : plat::at(plat::at(tbl(sym::QX_OBJECTS), row), ObjectRow::ID);
  return Value();
}

Value QX_EWITHOBJECT_body(plat::Args) {
  active_field(WITH_OBJECT) = "";
  active_field(WITH_OBJECT_ID) = 0.0;
  return Value();
}

// A deletion touches nothing else: a class's objects keep their class id,
// references to a removed object stay as they are.
Value QX_DELCLASS_body(plat::Args a) {
  std::size_t row = first_own_prefix(sym::QX_CLASSES, ClassRow::NAME, a[0]);
  if (row != 0) plat::remove_at(tbl(sym::QX_CLASSES), static_cast<double>(row));
  return Value();
}

Value QX_DELOBJECT_body(plat::Args a) {
  std::size_t row = first_own_prefix(sym::QX_OBJECTS, ObjectRow::NAME, a[0]);
  if (row != 0) plat::remove_at(tbl(sym::QX_OBJECTS), static_cast<double>(row));
  return Value();
}

Value QX_CASMETHOD_body(plat::Args) { return active_field(IN_METHOD); }

}  // namespace dz
