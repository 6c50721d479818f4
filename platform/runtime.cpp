/*
 * Keeps the named variables, the procedures and the call stack of the running program. Names lead
 * to symbols, which carry a public value, a stack of private values and a procedure. A call pushes
 * a frame, runs the function and pops the frame on the way out, which also ends the privates
 * declared in it. Symbols, frames and procedures are global state without locking.
 */
#include "platform/runtime.h"

#include <memory>
#include <unordered_map>

#include "platform/error.h"

namespace plat {

namespace {

// Symbols live for the whole program; the table owns them.
std::unordered_map<std::string, std::unique_ptr<Symbol>>& symbols() {
  // Never deleted, so destructors that run at program exit can still use the table.
  static auto* table = new std::unordered_map<std::string, std::unique_ptr<Symbol>>();
  return *table;
}

struct Frame {
  // Only the pointer is kept, so the text must outlive the frame.
  const char* name;
  int line = 0;
  // Private variables this activation created, released on return.
  std::vector<std::pair<Symbol*, std::unique_ptr<Value>>> privates;
};

std::vector<Frame>& frames() {
  static auto* stack = [] {
    auto* s = new std::vector<Frame>();
    // push_frame stops at kMaxCallDepth, so the stack never reallocates and references to frames
    // stay valid while they are active.
    s->reserve(kMaxCallDepth + 1);
    return s;
  }();
  return *stack;
}

void push_frame(const char* name) {
  auto& st = frames();
  if (static_cast<int>(st.size()) >= kMaxCallDepth)
    fail(EG_COMPLEXITY, 1, "Call depth exceeded", name ? name : "");
  st.push_back(Frame{name, 0, {}});
}

// Symbols hold bare pointers to values the frame owns, so these are taken off before the frame
// frees the values. A name declared twice in one frame has two entries and loses two pointers.
void pop_frame() {
  auto& st = frames();
  for (auto it = st.back().privates.rbegin(); it != st.back().privates.rend(); ++it)
    it->first->privates.pop_back();
  st.pop_back();
}

const Value kNil;

}  // namespace

// Creates the symbol on first sight, even for a mere lookup. "total" and "Total" both give the
// symbol TOTAL, and its address stays the same as the table grows.
Symbol* intern(std::string_view name) {
  std::string key = upper(name);
  auto& table = symbols();
  auto it = table.find(key);
  if (it != table.end()) return it->second.get();
  auto sym = std::make_unique<Symbol>();
  sym->name = key;
  Symbol* raw = sym.get();
  table.emplace(std::move(key), std::move(sym));
  return raw;
}

// ---- Named variables ----

void declare_public(Symbol* s) {
  // An existing variable keeps its value; a new one starts as false, not NIL.
  if (s->exists()) return;
  s->has_public = true;
  s->public_value = false;
}
void declare_public(std::string_view name) { declare_public(intern(name)); }

Value& var(Symbol* s) {
  Value* c = s->cell();
  if (!c) fail(EG_NOVAR, 1, "Variable does not exist: " + s->name, s->name);
  return *c;
}
Value& var(std::string_view name) { return var(intern(name)); }

void declare_private(Symbol* s, Value v) {
  auto& st = frames();
  if (st.empty()) {  // no procedure active: the program level keeps it for good
    s->has_public = true;
    s->public_value = std::move(v);
    return;
  }
  // On the heap, so the symbol's pointer stays good when the frame's list grows.
  auto cell = std::make_unique<Value>(std::move(v));
  s->privates.push_back(cell.get());
  st.back().privates.emplace_back(s, std::move(cell));
}

// An unknown name becomes a private of the innermost frame, so it is gone once that procedure
// returns.
void assign(Symbol* s, Value v) {
  if (Value* c = s->cell()) {
    *c = std::move(v);
    return;
  }
  declare_private(s, std::move(v));
}
void assign(std::string_view name, Value v) { assign(intern(name), std::move(v)); }

bool var_exists(std::string_view name) { return intern(name)->exists(); }

// The symbols themselves stay, so pointers from intern() remain valid.
void reset_variables_for_tests() {
  for (auto& [k, s] : symbols()) {
    s->has_public = false;
    s->public_value = Value();
  }
}

// ---- Procedures ----

const Value& Args::operator[](std::size_t i) const { return i < n_ ? p_[i] : kNil; }

Proc* register_proc(std::string_view name, ProcFn fn) {
  Symbol* s = intern(name);
  if (!s->proc) {
    static auto* owned = new std::vector<std::unique_ptr<Proc>>();
    owned->push_back(std::make_unique<Proc>(Proc{s->name, fn}));
    s->proc = owned->back().get();
  } else {
    // Registering again swaps the function inside the same Proc, so pointers already handed out
    // call the new one.
    s->proc->fn = fn;
  }
  return s->proc;
}

Proc* find_proc(std::string_view name) { return intern(name)->proc; }

Value call(Proc* p, const Value* args, std::size_t n) {
  push_frame(p->name.c_str());
  // Set up after the push, so a refused push pops nothing, while an exception from the function
  // still pops its frame. The result is built before the pop ends the privates.
  struct Pop {
    ~Pop() { pop_frame(); }
  } pop;
  return p->fn(Args(args, n));
}

Value call_name(std::string_view name, std::initializer_list<Value> args) {
  Proc* p = find_proc(name);
  if (!p) fail(EG_NOFUNC, 1, "Undefined function: " + upper(name), std::string(name));
  return call(p, args.begin(), args.size());
}

static bool is_ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
static bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Trailing blanks are dropped first: "total  " passes, while " total", "2X", "F()" and an empty
// text are refused.
Value call_bare_name(const Value& text) {
  const std::string& t = text.as_str("call by name");
  std::string name = rtrim_blanks(t);
  bool ok = !name.empty() && is_ident_start(name[0]);
  for (char c : name) ok = ok && is_ident_char(c);
  if (!ok) fail(EG_SYNTAX, 1, "Not a procedure name: " + t, "call by name");
  return call_name(name);
}

// ---- Call stack ----

int call_depth() { return static_cast<int>(frames().size()); }

void set_line(int line) {
  auto& st = frames();
  if (!st.empty()) st.back().line = line;
}

bool frame_at(int level, std::string* name, int* line) {
  auto& st = frames();
  if (level < 0 || level >= static_cast<int>(st.size())) return false;
  // Level 0 is the innermost frame: with three frames, level 2 reads st[0] and level 3 gives
  // false.
  const Frame& f = st[st.size() - 1 - static_cast<std::size_t>(level)];
  if (name) *name = f.name ? f.name : "";
  if (line) *line = f.line;
  return true;
}

// Gives a block of code its own frame without a Proc. Guards must end in reverse order of
// creation, since each pops whatever frame is on top.
FrameGuard::FrameGuard(const char* name, int line) {
  push_frame(name);
  frames().back().line = line;
}
FrameGuard::~FrameGuard() { pop_frame(); }

}  // namespace plat
