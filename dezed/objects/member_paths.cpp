// Member paths: "OBJECT.MEMBER", read or called with QX_OOP2 and set with
// QX_OOP1, through attributes that hold object references, with THIS,
// THISOBJ and MYSUPER, and with inheritance along the class chain.
//
// Everything is resolved afresh for every member of every path: the object,
// its class chain and the chain's attribute and method lists, so a path
// always sees the classes, electrons, resistances and bindings as they are.
// A missing object, parent class, method or attribute writes its message
// and ends the program.
#include <cmath>
#include <string>
#include <vector>

#include "dezed/circuits/circuits.h"
#include "dezed/lookup.h"
#include "dezed/objects/objects.h"
#include "dezed/resets.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "platform/os/console.h"

namespace dz {

namespace {

// The width every attribute entry records.
constexpr double kEntryWidth = 50;

// Names of objects, classes, attributes and methods are compared trimmed
// and upper-cased, as whole texts (the kKey compare): the lists below keep
// them so converted, as keys.

// The layer's fatal errors: the message on new console lines, then the end
// of the program with a failure's exit code.
[[noreturn]] void fatal(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) plat::line_out_text(line);
  plat::quit(1);
}

[[noreturn]] void object_not_found() { fatal({" ERROR : OBJECT NOT FOUND "}); }

[[noreturn]] void mother_class_missing(const std::string& name) {
  fatal({" Error Mother Class not found ! ", " Mother Class Name :- " + name});
}

Value object_row(std::size_t i) { return i ? plat::at(tbl(sym::QX_OBJECTS), i) : Value(); }

// The first object of the active server by name, or by the id an object
// reference carries; NIL when none.
Value object_by_name(const std::string& name) {
  Needle wanted = Needle::of_text(name, kKey, "object name");
  return object_row(
      find_row({.table = sym::QX_OBJECTS, .server = &active(), .name = &wanted, .name_field = ObjectRow::NAME}));
}

Value object_by_id(const Value& id) {
  const FieldIs with_id[] = {{ObjectRow::ID, &id}};
  return object_row(find_row({.table = sym::QX_OBJECTS, .server = &active(), .same = with_id}));
}

// One class of a chain: its specs and its row number.
struct Link {
  Value attrs, methods;
  std::size_t row;
};

// The object's class, then its parent, the parent's parent and so on, each
// found by name (trimmed, any case) among the active server's classes: the
// scan goes on after the class just found and starts again at the first
// row when it reaches the end. A parent that no class bears, and a chain
// that comes back to a class already in it (it would never end), give the
// mother-class error.
std::vector<Link> class_chain(const Value& object) {
  const Value& server = active();
  const Value& classes = tbl(sym::QX_CLASSES);
  const std::size_t count = plat::len(classes);
  std::vector<Link> chain;
  const FieldIs of_class[] = {{ClassRow::ID, &plat::at(object, ObjectRow::CLASS_ID)}};
  if (std::size_t i = find_row({.table = sym::QX_CLASSES, .server = &server, .same = of_class})) {
    const Value& row = plat::at(classes, i);
    chain.push_back({plat::at(row, ClassRow::ATTRS), plat::at(row, ClassRow::METHODS), i});
  }
  if (chain.empty())
    plat::fail(plat::EG_ARG, 1, "The class of object \"" + plat::describe(plat::at(object, ObjectRow::NAME)) +
                                    "\" no longer exists", "member path", "DEZED");
  Value sought = plat::at(plat::at(classes, chain.front().row), ClassRow::PARENT);
  // The parent's name, converted before the scan.
  auto parent_name = [&] {
    Needle n(sought, kKey, "parent class name", "class name");
    n.prepare();
    return n;
  };
  while (!plat::is_empty_value(sought)) {
    bool appended = false;
    Needle wanted = parent_name();
    for (std::size_t i = 1; i <= count; ++i) {
      const Value& row = plat::at(classes, i);
      if (!owned_by(row, server) || !wanted.matches(plat::at(row, ClassRow::NAME))) continue;
      for (const Link& l : chain)
        if (l.row == i) mother_class_missing(sought.str());
      chain.push_back({plat::at(row, ClassRow::ATTRS), plat::at(row, ClassRow::METHODS), i});
      appended = true;
      sought = plat::at(row, ClassRow::PARENT);
      if (plat::is_empty_value(sought)) break;
      wanted = parent_name();
    }
    if (!appended) mother_class_missing(sought.str());
  }
  return chain;
}

// The attribute list of a chain, as keys, class after class.
std::vector<std::string> attribute_keys(const std::vector<Link>& chain) {
  std::vector<std::string> keys;
  for (const Link& l : chain) {
    if (plat::is_empty_value(l.attrs)) continue;
    Value names = QX_HOOP2(l.attrs);
    for (std::size_t i = 1; i <= plat::len(names); ++i)
      keys.push_back(normalized(plat::at(names, i).as_str("attribute name"), kKey));
  }
  return keys;
}

// An entry of the method list and the chain position of its class.
struct Method {
  std::string key;
  std::size_t link;
};

std::vector<Method> method_list(const std::vector<Link>& chain) {
  std::vector<Method> methods;
  for (std::size_t c = 0; c < chain.size(); ++c) {
    if (plat::is_empty_value(chain[c].methods)) continue;
    Value names = QX_HOOP3(chain[c].methods);
    for (std::size_t i = 1; i <= plat::len(names); ++i)
      methods.push_back({normalized(plat::at(names, i).as_str("method name"), kKey), c});
  }
  return methods;
}

// The method calls running now, innermost last: on which object, from which
// class of its chain, and whether reached through MYSUPER. A super path
// inside a method that was itself reached through MYSUPER on the same object
// continues above that method's class, so super calls climb the chain
// instead of reaching the same method again without end.
struct MethodCall {
  Value server;
  std::string object;  // key of the object name
  std::size_t link;
  bool super;
};
std::vector<MethodCall> g_calls;

class CallMark {
 public:
  explicit CallMark(MethodCall c) { g_calls.push_back(std::move(c)); }
  ~CallMark() { g_calls.pop_back(); }
  CallMark(const CallMark&) = delete;
  CallMark& operator=(const CallMark&) = delete;
};

// The method of a name: the first in the list, so the class nearest to the
// object wins. A super path passes over the first and takes the second, or,
// inside a super-reached method of the same object, takes the first above
// that method's class. Null when none.
const Method* find_method(const std::vector<Method>& methods, const std::string& wanted, bool super,
                          const std::string& object) {
  const MethodCall* outer = nullptr;
  if (super && !g_calls.empty()) {
    const MethodCall& c = g_calls.back();
    if (c.super && c.object == normalized(object, kKey) && plat::equals(c.server, active())) outer = &c;
  }
  bool passed = false;
  for (const Method& m : methods) {
    if (m.key != wanted) continue;
    if (outer) {
      if (m.link > outer->link) return &m;
      continue;
    }
    if (super && !passed) {
      passed = true;
      continue;
    }
    return &m;
  }
  return nullptr;
}

// The attribute entry bears the name whose key is `key`.
bool entry_named(const Value& entry, const std::string& key) {
  return text_matches(plat::at(entry, AttributeEntry::NAME).as_str("attribute name"), key, kKey);
}

bool is_reference(const Value& v) {
  if (!v.is_list() || plat::len(v) != ObjectRef::FIELDS) return false;
  const Value& tag = plat::at(v, ObjectRef::TAG);
  return tag.is_text() && plat::has_prefix(tag.str(), "OBJECT");
}

// Calls a method through its resistance address with IN_METHOD and
// THIS_OBJECT set around the call. Afterwards an outermost call leaves
// IN_METHOD false and THIS_OBJECT naming its object; a call made inside
// another method gives that method its own values back.
Value call_method(const std::string& object, const std::string& member, const Link& link, const Method& m,
                  bool super) {
  Value server = active();
  Value was_in = server_field(server, IN_METHOD);
  Value was_this = server_field(server, THIS_OBJECT);
  const bool nested = was_in.is_logical() && was_in.log();
  server_field(server, IN_METHOD) = true;
  server_field(server, THIS_OBJECT) = object;
  Value result;
  {
    CallMark mark({server, normalized(object, kKey), m.link, super});
    result = QX_CALLR("CIRCUITS\\" + link.methods.as_str("method layout") + "\\" + member);
  }
  server_field(server, IN_METHOD) = nested ? was_in : Value(false);
  server_field(server, THIS_OBJECT) = nested ? was_this : Value(object);
  return result;
}

// Whether a walk serves a read or call (QX_OOP2) or a store (QX_OOP1).
enum class Mode { Read, Write };

// Where a member path leads: the object that its last member belongs to,
// that object's class chain and, for a read, the chain's methods; the last
// member and whether it is an attribute of the chain.
struct Walk {
  explicit Walk(Mode m) : mode(m), op(m == Mode::Read ? "QX_OOP2" : "QX_OOP1") {}
  Mode mode;
  const char* op;
  std::string object;
  Value row;
  std::vector<Link> chain;
  std::vector<Method> methods;  // read mode only: QX_HOOP3 may raise
  std::string member, member_key;
  bool declared = false;
  bool super = false;
};

// The path resolved member by member: each member but the last goes on
// through the attribute of that name, to the object its reference names.
Walk walk(const Value& given, Mode mode) {
  Walk w(mode);
  const bool read = mode == Mode::Read;
  std::string path = given.as_str(w.op);
  // A path beginning with "." is one of the default object's.
  const Value& with = active_field(WITH_OBJECT);
  if (!plat::is_empty_value(with) && !path.empty() && path[0] == '.')
    path = plat::trim(with.as_str("WITH_OBJECT")) + path;
  Value parts = QX_HOOP1(path);
  const std::size_t count = plat::len(parts);
  if (count < 2) plat::fail(plat::EG_ARG, 1, "The member path \"" + path + "\" names no member", w.op, "DEZED");

  w.object = plat::at(parts, 1).str();
  const std::string first = normalized(w.object, kKey);
  if (first == "THIS" || first == "THISOBJ") w.object = active_field(THIS_OBJECT).as_str("THIS_OBJECT");
  if (read && normalized(w.object, kKey) == "MYSUPER") {
    w.object = active_field(THIS_OBJECT).as_str("THIS_OBJECT");
    w.super = true;
  }

  // An object reached through a reference is found by the id it carries.
  Value reference;
  for (std::size_t i = 2; i <= count; ++i) {
    w.member = plat::at(parts, i).str();
    w.member_key = normalized(w.member, kKey);
    w.row = reference.is_nil() ? object_by_name(w.object) : object_by_id(reference);
    if (w.row.is_nil()) object_not_found();
    if (!reference.is_nil()) w.object = plat::at(w.row, ObjectRow::NAME).as_str("object name");
    w.chain = class_chain(w.row);
    std::vector<std::string> attrs = attribute_keys(w.chain);
    if (read) w.methods = method_list(w.chain);
    w.declared = false;
    for (const std::string& a : attrs)
      if (a == w.member_key) w.declared = true;
    if (!w.declared || i == count) continue;
    // Through an attribute: the last entry of the name holds the reference.
    const Value& entries = plat::at(w.row, ObjectRow::ENTRIES);
    for (std::size_t e = plat::len(entries); e >= 1; --e) {
      if (!entry_named(plat::at(entries, e), w.member_key)) continue;
      // The reference is followed by the object id it carries, so that an
      // object created with a name of its own is reached too; an id that is
      // not a whole number names no object and raises.
      const Value& v = plat::at(plat::at(entries, e), AttributeEntry::VALUE);
      if (!v.is_list() || plat::len(v) < ObjectRef::FIELDS || !plat::at(v, ObjectRef::ID).is_number() ||
          plat::at(v, ObjectRef::ID).num() != std::floor(plat::at(v, ObjectRef::ID).num()))
        plat::type_error(w.op, "Attribute \"" + w.member + "\" does not hold an object reference");
      reference = plat::at(v, ObjectRef::ID);
      break;
    }
  }
  return w;
}

// The value of the last member when it is an attribute with a value: an
// attribute wins over a method of the same name. Null when it is none.
const Value* attribute_value(const Walk& w) {
  if (!w.declared) return nullptr;
  const Value& entries = plat::at(w.row, ObjectRow::ENTRIES);
  for (std::size_t e = 1; e <= plat::len(entries); ++e)
    if (entry_named(plat::at(entries, e), w.member_key))
      return &plat::at(plat::at(entries, e), AttributeEntry::VALUE);
  return nullptr;
}

// Calls the last member as a method of the object's chain.
Value call_member(const Walk& w) {
  std::string name = w.member.substr(0, w.member.find('('));
  const Method* m = find_method(w.methods, normalized(name, kKey), w.super, w.object);
  if (!m) {
    // A class without an initialisation method is silent.
    std::string up = plat::upper(name);
    if (plat::has_prefix(up, "INIT") || plat::has_prefix(up, "CLASSINIT")) return Value();
    fatal({"Error : Method " + w.member + " Not Found"});
  }
  return call_method(w.object, w.member, w.chain[m->link], *m, w.super);
}

// Stores `value` in the object's entry of the last member's name, or in a
// new entry.
Value store_attribute(const Walk& w, const Value& value) {
  if (!w.declared) fatal({"Error : Attribute " + w.member + " Not Found"});
  Value type = is_reference(value) ? std::string("OBJECT") : std::string(1, plat::type_letter(value));
  const Value& entries = plat::at(w.row, ObjectRow::ENTRIES);
  for (std::size_t e = 1; e <= plat::len(entries); ++e) {
    Value& entry = plat::at(entries, e);
    if (!entry_named(entry, w.member_key)) continue;
    plat::at(entry, AttributeEntry::TYPE) = type;
    plat::at(entry, AttributeEntry::WIDTH) = kEntryWidth;
    plat::at(entry, AttributeEntry::VALUE) = value;
    return Value();
  }
  plat::append(entries, row_of({w.member, type, kEntryWidth, value}));
  return Value();
}

}  // namespace

Value QX_OOP2_body(plat::Args a) {
  Walk w = walk(a[0], Mode::Read);
  if (const Value* v = attribute_value(w)) return *v;
  return call_member(w);
}

Value QX_OOP1_body(plat::Args a) {
  Value value = a[1];
  return store_attribute(walk(a[0], Mode::Write), value);
}

void reset_method_calls() { g_calls.clear(); }

}  // namespace dz
