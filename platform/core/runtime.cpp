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

// The frames, innermost last, in one block made once with room for the
// deepest stack the depth bound allows (it grows should it ever fill), so
// that a push or a pop moves one pointer.
class FrameStack {
 public:
  explicit FrameStack(std::size_t room) : store_(room) { rebase(0); }
  bool empty() const { return top_ == base_; }
  std::size_t size() const { return static_cast<std::size_t>(top_ - base_); }
  // Past the frame count at which the depth check starts.
  bool deep() const { return top_ >= deep_; }
  Frame& back() { return top_[-1]; }
  const Frame& operator[](std::size_t i) const { return base_[i]; }
  // Pushes and gives the depth before the push.
  std::size_t push(const Frame& f) {
    if (top_ == end_) [[unlikely]]
      grow();
    *top_++ = f;
    return static_cast<std::size_t>(top_ - base_) - 1;
  }
  void pop() { --top_; }
  // Back to `depth` frames. A caller that knows its depth sets the top from
  // it rather than reading the top back (which the callee just wrote).
  void cut(std::size_t depth) { top_ = base_ + depth; }

 private:
  void rebase(std::size_t depth) {
    base_ = store_.data();
    top_ = base_ + depth;
    deep_ = base_ + kMaxCallDepth;
    end_ = base_ + store_.size();
  }
  [[gnu::noinline]] void grow() {
    std::size_t depth = size();
    store_.resize(store_.size() * 2);
    rebase(depth);
  }
  std::vector<Frame> store_;
  Frame* base_;
  Frame* top_;
  Frame* deep_;
  Frame* end_;
};

struct CallStack {
  FrameStack frames{kMaxCallDepth + kHandlerFrames * (kMaxHandlerDepth + 1)};
  // The private variables of all active procedures, innermost last; each
  // frame releases its own on return. Cells stay put, so Symbols point at them.
  std::vector<std::pair<Symbol*, std::unique_ptr<Value>>> privates;
  // Stack address at the outermost frame, and the address below which a
  // new frame goes to the slow check.
  std::uintptr_t stack_base = 0;
  std::uintptr_t stack_limit = 0;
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

// Made on first use (also from other files' static initialisers); a plain
// pointer keeps the hot path to one test.
CallStack* g_stack = nullptr;
std::size_t g_stack_budget = 0;

[[gnu::noinline]] void make_stack() {
  g_stack_budget = compute_stack_budget();
  g_stack = new CallStack();
}

inline CallStack& stack() {
  if (!g_stack) [[unlikely]]
    make_stack();
  return *g_stack;
}

// Past the frame count or the stack budget: the bound holds unless an error
// handler is running, which gets room of its own. The frame count alone
// does not bound the stack, as each level may evaluate a deeply nested text.
[[gnu::noinline, gnu::cold]] void check_depth(const CallStack& cs, std::uintptr_t here,
                                              const char* name) {
  int handlers = handler_depth();
  int bound = kMaxCallDepth + kHandlerFrames * handlers;
  std::size_t used = cs.stack_base > here ? cs.stack_base - here : 0;
  std::size_t allowed = g_stack_budget;
  if (handlers > 0) allowed += allowed / 2;
  if (static_cast<int>(cs.frames.size()) >= bound || used > allowed)
    fail(EG_COMPLEXITY, 1, "Call depth exceeded", name ? name : "");
}

// The outermost frame notes where the stack starts; a deep one goes to the
// depth check. Both are rare, so they share one test on the hot path.
[[gnu::noinline]] void frame_slow_path(CallStack& cs, std::uintptr_t here, const char* name) {
  if (cs.frames.empty()) {
    cs.stack_base = here;
    cs.stack_limit = here > g_stack_budget ? here - g_stack_budget : 0;
  } else {
    check_depth(cs, here, name);
  }
}

// Where the stack stood before a frame: its depth and private count.
struct FrameMark {
  std::size_t depth;
  std::size_t privates;
};

inline FrameMark push_frame(CallStack& cs, const char* name, int line = 0) {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (cs.frames.empty() || cs.frames.deep() || here < cs.stack_limit) [[unlikely]]
    frame_slow_path(cs, here, name);
  std::size_t privates = cs.privates.size();
  return {cs.frames.push(Frame{name, line, privates}), privates};
}

// The innermost private, else the public, else none.
void refresh_visible(Symbol* s) {
  s->visible = !s->privates.empty() ? s->privates.back() : (s->has_public ? &s->public_value : nullptr);
}

[[gnu::noinline]] void release_privates(CallStack& cs, std::size_t begin) {
  while (cs.privates.size() > begin) {
    Symbol* s = cs.privates.back().first;
    s->privates.pop_back();
    refresh_visible(s);
    cs.privates.pop_back();
  }
}

inline void pop_frame(CallStack& cs) {
  std::size_t begin = cs.frames.back().privates_begin;
  if (cs.privates.size() > begin) [[unlikely]] release_privates(cs, begin);
  cs.frames.pop();
}

// The same for a frame whose mark the caller kept.
inline void pop_frame(CallStack& cs, FrameMark m) {
  if (cs.privates.size() > m.privates) [[unlikely]] release_privates(cs, m.privates);
  cs.frames.cut(m.depth);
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
  if (cs.frames.empty()) {  // no procedure active: the program level keeps it for good
    s->has_public = true;
    s->public_value = std::move(v);
    refresh_visible(s);
    return;
  }
  auto cell = std::make_unique<Value>(std::move(v));
  s->privates.push_back(cell.get());
  refresh_visible(s);
  cs.privates.emplace_back(s, std::move(cell));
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
  CallStack& cs = stack();  // made once, never moved
  struct Pop {
    CallStack& cs;
    FrameMark mark;
    ~Pop() { pop_frame(cs, mark); }
  } pop{cs, push_frame(cs, p->name.c_str())};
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

int call_depth() { return static_cast<int>(stack().frames.size()); }

void set_line(int line) {
  auto& st = stack().frames;
  if (!st.empty()) st.back().line = line;
}

bool frame_at(int level, std::string* name, int* line) {
  auto& st = stack().frames;
  if (level < 0 || level >= static_cast<int>(st.size())) return false;
  const Frame& f = st[st.size() - 1 - static_cast<std::size_t>(level)];
  if (name) *name = f.name ? f.name : "";
  if (line) *line = f.line;
  return true;
}

FrameGuard::FrameGuard(const char* name, int line) { push_frame(stack(), name, line); }
FrameGuard::~FrameGuard() { pop_frame(stack()); }

}  // namespace plat
