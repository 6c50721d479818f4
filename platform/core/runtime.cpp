#include "platform/core/runtime.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/error.h"

namespace plat {

namespace {

// Symbols live for the whole program; the table owns them.
std::unordered_map<std::string, std::unique_ptr<Symbol>>& symbols() {
  static auto* table = new std::unordered_map<std::string, std::unique_ptr<Symbol>>();
  return *table;
}

// Frames the error handler may use beyond the bound, per active handler
// call, so that a depth error can still be reported through procedures.
constexpr int kHandlerFrames = 100;

struct Frame {
  const char* name;
  int line;
  // This activation's private variables start here in CallStack::privates.
  std::size_t privates_begin;
};

// What a push and a pop touch, in static storage and constant-initialised,
// so that a call reaches it with no indirection and no test of whether the
// stack was made yet: the frames, innermost last, in one block made on the
// first push with room for the deepest stack the depth bound allows (it
// grows should it ever fill), and the count of private cells.
struct FrameTop {
  Frame* base = nullptr;
  Frame* top = nullptr;  // one past the innermost frame
  Frame* end = nullptr;
  // Stack address below which a push goes to the slow check, and the one
  // at which the outermost frame was last pushed.
  std::uintptr_t stack_limit = 0;
  std::uintptr_t stack_base = 0;
  std::size_t privates = 0;  // CallStack::privates.size(), kept with it
};
constinit FrameTop g_frames;

std::size_t frame_count() { return static_cast<std::size_t>(g_frames.top - g_frames.base); }

struct CallStack {
  std::vector<Frame> store;  // the block g_frames points into
  // The private variables of all active procedures, innermost last; each
  // frame releases its own on return. Cells stay put, so Symbols point at them.
  std::vector<std::pair<Symbol*, std::unique_ptr<Value>>> privates;
};

// Stack the frames may use: half the thread's stack, so that deep texts
// evaluated between two frames and the error handler still fit.
std::size_t compute_stack_budget() {
  constexpr std::size_t kCap = std::size_t{64} << 20;
  rlimit rl{};
  std::size_t size = std::size_t{8} << 20;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    size = static_cast<std::size_t>(rl.rlim_cur);
  return std::min(size, kCap) / 2;
}

// Made on first use (also from other files' static initialisers).
CallStack* g_stack = nullptr;
std::size_t g_stack_budget = 0;

[[gnu::noinline]] void make_stack() {
  g_stack_budget = compute_stack_budget();
  g_stack = new CallStack();
  g_stack->store.resize(kMaxCallDepth + kHandlerFrames * (kMaxHandlerDepth + 1));
  g_frames.base = g_frames.top = g_stack->store.data();
  g_frames.end = g_frames.base + g_stack->store.size();
}

inline CallStack& stack() {
  if (!g_stack) [[unlikely]]
    make_stack();
  return *g_stack;
}

[[gnu::noinline]] void grow_frames(CallStack& cs) {
  std::size_t depth = frame_count();
  cs.store.resize(cs.store.size() * 2);
  g_frames.base = cs.store.data();
  g_frames.top = g_frames.base + depth;
  g_frames.end = g_frames.base + cs.store.size();
}

// Past the frame count or the stack budget: the bound holds unless an error
// handler is running, which gets room of its own. The frame count alone
// does not bound the stack, as each level may evaluate a deeply nested text.
[[gnu::noinline, gnu::cold]] void check_depth(std::uintptr_t here, const char* name) {
  int handlers = handler_depth();
  int bound = kMaxCallDepth + kHandlerFrames * handlers;
  std::size_t used = g_frames.stack_base > here ? g_frames.stack_base - here : 0;
  std::size_t allowed = g_stack_budget;
  if (handlers > 0) allowed += allowed / 2;
  if (static_cast<int>(frame_count()) >= bound || used > allowed)
    fail(EG_COMPLEXITY, 1, "Call depth exceeded", name ? name : "");
}

// The outermost frame notes where the stack starts; a deep one goes to the
// depth check. Both are rare, so they share one test on the hot path.
[[gnu::noinline]] void frame_slow_path(std::uintptr_t here, const char* name) {
  CallStack& cs = stack();
  if (frame_count() == 0) {
    g_frames.stack_base = here;
    g_frames.stack_limit = here > g_stack_budget ? here - g_stack_budget : 0;
  } else {
    check_depth(here, name);
  }
  if (g_frames.top == g_frames.end) grow_frames(cs);
}

// Where the frame's function runs, for the stack budget.
#define PLAT_HERE() reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))

// Whether a push may skip the slow path: onto a stack of 1 to
// kMaxCallDepth - 1 frames, above the stack limit. One unsigned compare of
// the top's distance from the base (in bytes, so that it needs no
// division) tests both ends of the count. An outermost frame pushed where
// the last one was needs nothing noted either (C++ code calling procedure
// after procedure with none active).
inline bool frame_fits(std::uintptr_t here) {
  auto offset = static_cast<std::size_t>(reinterpret_cast<char*>(g_frames.top) -
                                         reinterpret_cast<char*>(g_frames.base));
  if (offset - sizeof(Frame) < (kMaxCallDepth - 1) * sizeof(Frame) && here >= g_frames.stack_limit) [[likely]]
    return true;
  return offset == 0 && here == g_frames.stack_base && g_frames.base;
}

inline void push_frame(std::uintptr_t here, const char* name, int line = 0) {
  if (!frame_fits(here)) [[unlikely]]
    frame_slow_path(here, name);
  *g_frames.top++ = Frame{name, line, g_frames.privates};
}

// The innermost private, else the public, else none.
void refresh_visible(Symbol* s) {
  s->visible = !s->privates.empty() ? s->privates.back() : (s->has_public ? &s->public_value : nullptr);
}

[[gnu::noinline]] void release_privates(std::size_t begin) {
  CallStack& cs = stack();
  while (cs.privates.size() > begin) {
    Symbol* s = cs.privates.back().first;
    s->privates.pop_back();
    refresh_visible(s);
    cs.privates.pop_back();
  }
  g_frames.privates = cs.privates.size();
}

// Pops the innermost frame. Read back from the stack rather than kept by
// the caller, so that nothing of the frame needs keeping across the call
// (a block grown meanwhile moved the frames; the top is always current).
inline void pop_frame() {
  std::size_t begin = g_frames.top[-1].privates_begin;
  if (g_frames.privates > begin) [[unlikely]] release_privates(begin);
  --g_frames.top;
}

struct PopFrame {
  PopFrame() = default;
  PopFrame(const PopFrame&) = delete;
  PopFrame& operator=(const PopFrame&) = delete;
  ~PopFrame() { pop_frame(); }
};

// A call whose frame takes the slow path (the outermost one, a deep one);
// kept apart so that the common call holds nothing across the call itself.
[[gnu::noinline]] Value call_slow(Proc* p, const Value* args, std::size_t n, std::uintptr_t here) {
  push_frame(here, p->name.c_str());
  PopFrame pop;
  return p->fn(Args(args, n));
}

const Value kNil;

}  // namespace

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
  if (s->exists()) return;
  s->has_public = true;
  s->public_value = false;
  refresh_visible(s);
}
void declare_public(std::string_view name) { declare_public(intern(name)); }

Value& var(Symbol* s) {
  Value* c = s->cell();
  if (!c) fail(EG_NOVAR, 1, "Variable does not exist: " + clipped(s->name), clipped(s->name));
  return *c;
}
Value& var(std::string_view name) { return var(intern(name)); }

void declare_private(Symbol* s, Value v) {
  CallStack& cs = stack();
  if (frame_count() == 0) {  // no procedure active: the program level keeps it for good
    s->has_public = true;
    s->public_value = std::move(v);
    refresh_visible(s);
    return;
  }
  auto cell = std::make_unique<Value>(std::move(v));
  s->privates.push_back(cell.get());
  refresh_visible(s);
  cs.privates.emplace_back(s, std::move(cell));
  g_frames.privates = cs.privates.size();
}

void assign(Symbol* s, Value v) {
  if (Value* c = s->cell()) {
    *c = std::move(v);
    return;
  }
  declare_private(s, std::move(v));
}
void assign(std::string_view name, Value v) { assign(intern(name), std::move(v)); }

void reset_variables_for_tests() {
  for (auto& [k, s] : symbols()) {
    s->has_public = false;
    s->public_value = Value();
    refresh_visible(s.get());
  }
}

// ---- Procedures ----

const Value& Args::missing() { return kNil; }

Proc* register_proc(std::string_view name, ProcFn fn) {
  Symbol* s = intern(name);
  if (!s->proc) {
    static auto* owned = new std::vector<std::unique_ptr<Proc>>();
    owned->push_back(std::make_unique<Proc>(Proc{s->name, fn}));
    s->proc = owned->back().get();
  } else {
    s->proc->fn = fn;
  }
  return s->proc;
}

Proc* find_proc(std::string_view name) { return intern(name)->proc; }

Value call(Proc* p, const Value* args, std::size_t n) {
  std::uintptr_t here = PLAT_HERE();
  if (!frame_fits(here)) [[unlikely]]
    return call_slow(p, args, n, here);
  *g_frames.top++ = Frame{p->name.c_str(), 0, g_frames.privates};
  PopFrame pop;
  return p->fn(Args(args, n));
}

Value call_name(std::string_view name, std::initializer_list<Value> args) {
  Proc* p = find_proc(name);
  if (!p) fail(EG_NOFUNC, 1, "Undefined function: " + clipped(upper(name)), clipped(name));
  return call(p, args.begin(), args.size());
}

static bool is_ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
static bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

Value call_bare_name(const Value& text) {
  const std::string& t = text.as_str("call by name");
  std::string name = rtrim_blanks(t);
  bool ok = !name.empty() && is_ident_start(name[0]);
  for (char c : name) ok = ok && is_ident_char(c);
  if (!ok) fail(EG_SYNTAX, 1, "Not a procedure name: " + t, "call by name");
  return call_name(name);
}

// ---- Call stack ----

int call_depth() { return static_cast<int>(frame_count()); }

void set_line(int line) {
  if (frame_count() > 0) g_frames.top[-1].line = line;
}

bool frame_at(int level, std::string* name, int* line) {
  if (level < 0 || level >= static_cast<int>(frame_count())) return false;
  const Frame& f = g_frames.top[-1 - level];
  if (name) *name = f.name ? f.name : "";
  if (line) *line = f.line;
  return true;
}

FrameGuard::FrameGuard(const char* name, int line) { push_frame(PLAT_HERE(), name, line); }
FrameGuard::~FrameGuard() { pop_frame(); }

}  // namespace plat
