// Expression evaluator: a recursive-descent parser into a small tree, and a
// tree walk over it. Names are interned while parsing, so running a
// compiled text touches no string table.
#include "platform/core/eval.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/core/error.h"
#include "platform/core/runtime.h"

namespace plat {

enum class Op : std::uint8_t {
  Const, Var, Call, Index, Assign, Neg, Not,
  Add, Sub, Mul, Div, Mod,
  Eq, ExactEq, Ne, Lt, Le, Gt, Ge,
  And, Or,
};

struct Node {
  explicit Node(Op o = Op::Const) : op(o) {}
  Op op;
  int depth = 1;
  Value value;            // Const
  Symbol* sym = nullptr;  // Var, Call, Assign target
  std::vector<Node> kids;
};

struct Compiled {
  std::string text;
  Node root;
  // The name of a text that is one call without arguments ("NAME()"), the
  // shape of the call texts bindings hold; null for any other text.
  Symbol* bare_call = nullptr;
};

namespace {

[[noreturn]] void syntax_error(const std::string& text, const std::string& what) {
  fail(EG_SYNTAX, 1, "Syntax error: " + what + " in " + quoted(text), "evaluate");
}

// ---- Lexer ----

enum class Tok : std::uint8_t {
  End, Num, Str, Name, True, False, Nil, And, Or, Not,
  LParen, RParen, LBrack, RBrack, Comma,
  Plus, Minus, Star, Slash, Percent,
  Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Assign,
};

struct Token {
  Tok kind;
  std::string text;  // name or string body
  double num = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& src) : s_(src) {}

  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    if (i_ >= s_.size()) return {Tok::End, ""};
    char c = s_[i_];
    if (isdigit(c) || (c == '.' && i_ + 1 < s_.size() && isdigit(s_[i_ + 1]))) return number();
    if (isalpha(c) || c == '_') {
      std::size_t b = i_;
      while (i_ < s_.size() && (isalnum(s_[i_]) || s_[i_] == '_')) ++i_;
      std::string name = s_.substr(b, i_ - b);
      if (upper(name) == "NIL") return {Tok::Nil, name};
      return {Tok::Name, name};
    }
    if (c == '\'' || c == '"') {
      std::size_t e = s_.find(c, i_ + 1);
      if (e == std::string::npos) syntax_error(s_, "unterminated text");
      Token t{Tok::Str, s_.substr(i_ + 1, e - i_ - 1)};
      i_ = e + 1;
      return t;
    }
    if (c == '.') {
      // .T. .F. .AND. .OR. .NOT.
      std::size_t e = s_.find('.', i_ + 1);
      if (e != std::string::npos) {
        std::string w = upper(s_.substr(i_ + 1, e - i_ - 1));
        Tok k = Tok::End;
        if (w == "T" || w == "Y") k = Tok::True;
        else if (w == "F" || w == "N") k = Tok::False;
        else if (w == "AND") k = Tok::And;
        else if (w == "OR") k = Tok::Or;
        else if (w == "NOT") k = Tok::Not;
        if (k != Tok::End) {
          i_ = e + 1;
          return {k, ""};
        }
      }
      syntax_error(s_, "unexpected '.'");
    }
    ++i_;
    auto two = [&](char n) {
      if (i_ < s_.size() && s_[i_] == n) {
        ++i_;
        return true;
      }
      return false;
    };
    switch (c) {
      case '(': return {Tok::LParen, ""};
      case ')': return {Tok::RParen, ""};
      case '[': return {Tok::LBrack, ""};
      case ']': return {Tok::RBrack, ""};
      case ',': return {Tok::Comma, ""};
      case '+': return {Tok::Plus, ""};
      case '-': return {Tok::Minus, ""};
      case '*': return {Tok::Star, ""};
      case '/': return {Tok::Slash, ""};
      case '%': return {Tok::Percent, ""};
      case '#': return {Tok::Ne, ""};
      case '=': return two('=') ? Token{Tok::ExactEq, ""} : Token{Tok::Eq, ""};
      case '!': return two('=') ? Token{Tok::Ne, ""} : Token{Tok::Not, ""};
      case '<':
        if (two('=')) return {Tok::Le, ""};
        if (two('>')) return {Tok::Ne, ""};
        return {Tok::Lt, ""};
      case '>': return two('=') ? Token{Tok::Ge, ""} : Token{Tok::Gt, ""};
      case ':':
        if (two('=')) return {Tok::Assign, ""};
        break;
      default: break;
    }
    syntax_error(s_, std::string("unexpected character '") + c + "'");
  }

 private:
  static bool isdigit(char c) { return c >= '0' && c <= '9'; }
  static bool isalpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isalnum(char c) { return isdigit(c) || isalpha(c); }

  Token number() {
    std::size_t b = i_;
    while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    if (i_ < s_.size() && s_[i_] == '.' && i_ + 1 < s_.size() && isdigit(s_[i_ + 1])) {
      ++i_;
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    }
    Token t{Tok::Num, ""};
    t.num = std::strtod(s_.substr(b, i_ - b).c_str(), nullptr);
    return t;
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

// ---- Parser ----

class Parser {
 public:
  explicit Parser(const std::string& src) : src_(src), lex_(src) { tok_ = lex_.next(); }

  Node parse() {
    Node n = expr();
    if (tok_.kind != Tok::End) syntax_error(src_, "unexpected text after the expression");
    return n;
  }

 private:
  void advance() { tok_ = lex_.next(); }
  void expect(Tok k, const char* what) {
    if (tok_.kind != k) syntax_error(src_, std::string("expected ") + what);
    advance();
  }

  struct Nest {
    Parser& p;
    explicit Nest(Parser& pp) : p(pp) {
      if (++p.nest_ > kMaxExprDepth) fail(EG_COMPLEXITY, 1, "Expression too complex: " + quoted(p.src_), "evaluate");
    }
    ~Nest() { --p.nest_; }
  };

  // Children are moved in: an initializer list would copy every subtree.
  Node make(Op op, Node a) {
    std::vector<Node> kids;
    kids.push_back(std::move(a));
    return make(op, std::move(kids));
  }
  Node make(Op op, Node a, Node b) {
    std::vector<Node> kids;
    kids.reserve(2);
    kids.push_back(std::move(a));
    kids.push_back(std::move(b));
    return make(op, std::move(kids));
  }
  Node make(Op op, std::vector<Node> kids) {
    Node n(op);
    for (auto& k : kids) n.depth = std::max(n.depth, k.depth + 1);
    if (n.depth > kMaxExprDepth) fail(EG_COMPLEXITY, 1, "Expression too complex: " + quoted(src_), "evaluate");
    n.kids = std::move(kids);
    return n;
  }

  Node expr() {
    Nest nest(*this);
    Node left = or_expr();
    if (tok_.kind == Tok::Assign) {
      if (left.op != Op::Var && left.op != Op::Index) syntax_error(src_, "assignment to a value");
      advance();
      Node right = expr();
      return make(Op::Assign, std::move(left), std::move(right));
    }
    return left;
  }

  Node or_expr() {
    Node n = and_expr();
    while (tok_.kind == Tok::Or) {
      advance();
      n = make(Op::Or, std::move(n), and_expr());
    }
    return n;
  }

  Node and_expr() {
    Node n = not_expr();
    while (tok_.kind == Tok::And) {
      advance();
      n = make(Op::And, std::move(n), not_expr());
    }
    return n;
  }

  Node not_expr() {
    if (tok_.kind == Tok::Not) {
      Nest nest(*this);
      advance();
      return make(Op::Not, not_expr());
    }
    return cmp_expr();
  }

  Node cmp_expr() {
    Node n = add_expr();
    for (;;) {
      Op op;
      switch (tok_.kind) {
        case Tok::Eq: op = Op::Eq; break;
        case Tok::ExactEq: op = Op::ExactEq; break;
        case Tok::Ne: op = Op::Ne; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Ge: op = Op::Ge; break;
        default: return n;
      }
      advance();
      n = make(op, std::move(n), add_expr());
    }
  }

  Node add_expr() {
    Node n = mul_expr();
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      Op op = tok_.kind == Tok::Plus ? Op::Add : Op::Sub;
      advance();
      n = make(op, std::move(n), mul_expr());
    }
    return n;
  }

  Node mul_expr() {
    Node n = unary();
    for (;;) {
      Op op;
      if (tok_.kind == Tok::Star) op = Op::Mul;
      else if (tok_.kind == Tok::Slash) op = Op::Div;
      else if (tok_.kind == Tok::Percent) op = Op::Mod;
      else return n;
      advance();
      n = make(op, std::move(n), unary());
    }
  }

  Node unary() {
    if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
      Nest nest(*this);
      bool neg = tok_.kind == Tok::Minus;
      advance();
      Node k = unary();
      if (!neg) return k;
      return make(Op::Neg, std::move(k));
    }
    return postfix();
  }

  Node postfix() {
    Node n = primary();
    while (tok_.kind == Tok::LBrack) {
      advance();
      for (;;) {
        n = make(Op::Index, std::move(n), expr());
        if (tok_.kind != Tok::Comma) break;
        advance();
      }
      expect(Tok::RBrack, "']'");
    }
    return n;
  }

  Node primary() {
    Nest nest(*this);
    Token t = tok_;
    switch (t.kind) {
      case Tok::Num: advance(); return konst(t.num);
      case Tok::Str: advance(); return konst(Value(t.text));
      case Tok::True: advance(); return konst(true);
      case Tok::False: advance(); return konst(false);
      case Tok::Nil: advance(); return konst(Value());
      case Tok::LParen: {
        advance();
        Node n = expr();
        expect(Tok::RParen, "')'");
        return n;
      }
      case Tok::Name: {
        advance();
        Symbol* sym = intern(t.text);
        if (tok_.kind != Tok::LParen) {
          Node n(Op::Var);
          n.sym = sym;
          return n;
        }
        advance();
        std::vector<Node> args;
        if (tok_.kind != Tok::RParen) {
          for (;;) {
            if (tok_.kind == Tok::Comma || tok_.kind == Tok::RParen) args.push_back(konst(Value()));
            else args.push_back(expr());
            if (tok_.kind != Tok::Comma) break;
            advance();
          }
        }
        expect(Tok::RParen, "')'");
        Node n = make(Op::Call, std::move(args));
        n.sym = sym;
        return n;
      }
      default: syntax_error(src_, "expression expected");
    }
  }

  static Node konst(Value v) {
    Node n(Op::Const);
    n.value = std::move(v);
    return n;
  }

  const std::string& src_;
  Lexer lex_;
  Token tok_;
  int nest_ = 0;
};

// ---- Evaluation ----

Value eval_node(const Node& n);

[[noreturn]] void operand_error(const char* op, const Value& a, const Value& b) {
  type_error(op, std::string("operands ") + type_name(a.type()) + " and " + type_name(b.type()));
}

// What a comparison gives, or that it raises (operands it cannot compare),
// found without raising: the one definition for eval and for conditions
// tested in place.
enum class Cmp : std::uint8_t { False, True, Bad };
Cmp cmp(bool b) { return b ? Cmp::True : Cmp::False; }

// Prefix compare of the system: the left text begins with the right one.
Cmp loose_equal(const Value& a, const Value& b) {
  if (a.is_nil() || b.is_nil()) return cmp(a.is_nil() && b.is_nil());
  if (a.type() != b.type()) return Cmp::Bad;
  switch (a.type()) {
    case Type::Text: return cmp(has_prefix(a.str(), b.str()));
    case Type::Number: return cmp(a.num() == b.num());
    case Type::Logical: return cmp(a.log() == b.log());
    default: return Cmp::Bad;
  }
}

Cmp exact_equal(const Value& a, const Value& b) {
  if (a.is_nil() || b.is_nil()) return cmp(a.is_nil() && b.is_nil());
  if (a.type() != b.type()) return Cmp::Bad;
  if (a.is_list()) return cmp(a.list_rep() == b.list_rep());
  return cmp(equals(a, b));
}

// -1, 0 or 1; `bad` set for operands without an order.
int order(const Value& a, const Value& b, bool& bad) {
  if (a.type() != b.type() || a.is_nil() || a.is_list() || a.is_logical()) {
    bad = true;
    return 0;
  }
  if (a.is_number()) return a.num() < b.num() ? -1 : (a.num() > b.num() ? 1 : 0);
  const std::string& x = a.str();
  const std::string& y = b.str();
  int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

bool is_comparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }

Cmp compare(Op op, const Value& a, const Value& b) {
  if (op == Op::Eq) return loose_equal(a, b);
  if (op == Op::ExactEq) return exact_equal(a, b);
  if (op == Op::Ne) {
    Cmp c = loose_equal(a, b);
    return c == Cmp::Bad ? c : cmp(c == Cmp::False);
  }
  bool bad = false;
  int o = order(a, b, bad);
  if (bad) return Cmp::Bad;
  switch (op) {
    case Op::Lt: return cmp(o < 0);
    case Op::Le: return cmp(o <= 0);
    case Op::Gt: return cmp(o > 0);
    default: return cmp(o >= 0);  // Ge
  }
}

const char* comparison_name(Op op) {
  switch (op) {
    case Op::Eq: return "=";
    case Op::ExactEq: return "==";
    case Op::Ne: return "!=";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    default: return ">=";
  }
}

Value divide(const Value& a, const Value& b, bool mod) {
  const char* op = mod ? "%" : "/";
  if (!a.is_number() || !b.is_number()) operand_error(op, a, b);
  if (b.num() == 0) {
    ErrorObject e;
    e.gencode = EG_ZERODIV;
    e.subcode = mod ? 2 : 1;
    e.description = "Zero divisor";
    e.operation = op;
    return raise(e);
  }
  return mod ? std::fmod(a.num(), b.num()) : a.num() / b.num();
}

// Room for a call's arguments: only as many values as the call has are
// built, each evaluated straight into place.
template <std::size_t N>
class ArgSlots {
 public:
  ArgSlots() = default;
  ArgSlots(const ArgSlots&) = delete;
  ArgSlots& operator=(const ArgSlots&) = delete;
  ~ArgSlots() {
    while (n_ > 0) data()[--n_].~Value();
  }
  void push(Value&& v) {
    new (raw_ + n_ * sizeof(Value)) Value(std::move(v));
    ++n_;
  }
  Value* data() { return std::launder(reinterpret_cast<Value*>(raw_)); }

 private:
  alignas(Value) unsigned char raw_[N * sizeof(Value)];
  std::size_t n_ = 0;
};

// Kept out of eval_node, whose recursion should stay small on the stack.
[[gnu::noinline]] Value call_node(const Node& n) {
  Proc* p = n.sym->proc;
  if (!p) fail(EG_NOFUNC, 1, "Undefined function: " + clipped(n.sym->name), clipped(n.sym->name));
  const std::size_t count = n.kids.size();
  if (count == 0) return call(p, nullptr, 0);
  constexpr std::size_t kInline = 8;
  if (count <= kInline) {
    ArgSlots<kInline> args;
    for (const Node& k : n.kids) args.push(eval_node(k));
    return call(p, args.data(), count);
  }
  std::vector<Value> args;
  args.reserve(count);
  for (const Node& k : n.kids) args.push_back(eval_node(k));
  return call(p, args.data(), count);
}

void assign_node(const Node& target, Value v) {
  if (target.op == Op::Var) {
    assign(target.sym, std::move(v));
    return;
  }
  Value list = eval_node(target.kids[0]);
  Value index = eval_node(target.kids[1]);
  if (!index.is_number()) bound_error("array index is a " + std::string(type_name(index.type())));
  at(list, index.num()) = std::move(v);
}

// A constant or a variable is read in place, without a copy; other operands
// are evaluated into `tmp`.
bool in_place(const Node& k) { return k.op == Op::Const || k.op == Op::Var; }
const Value& operand(const Node& k, Value& tmp) {
  if (k.op == Op::Const) return k.value;
  if (k.op == Op::Var)
    if (const Value* c = k.sym->cell()) return *c;
  tmp = eval_node(k);
  return tmp;
}

// Operators with two evaluated operands, kept apart from eval_node so that
// the recursive walk stays small on the stack.
[[gnu::noinline]] Value binary_node(const Node& n) {
  // The left operand is read in place only when the right one cannot change
  // it: evaluating a constant or a variable has no side effects.
  Value ta, tb;
  const Value& a = in_place(n.kids[1]) ? operand(n.kids[0], ta) : (ta = eval_node(n.kids[0]));
  const Value& b = operand(n.kids[1], tb);
  switch (n.op) {
    case Op::Add:
      if (a.is_number() && b.is_number()) return a.num() + b.num();
      if (a.is_text() && b.is_text()) return a.str() + b.str();
      operand_error("+", a, b);
    case Op::Sub:
      if (a.is_number() && b.is_number()) return a.num() - b.num();
      operand_error("-", a, b);
    case Op::Mul:
      if (a.is_number() && b.is_number()) return a.num() * b.num();
      operand_error("*", a, b);
    case Op::Div: return divide(a, b, false);
    case Op::Mod: return divide(a, b, true);
    case Op::Eq: case Op::ExactEq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
      Cmp c = compare(n.op, a, b);
      if (c == Cmp::Bad) operand_error(comparison_name(n.op), a, b);
      return c == Cmp::True;
    }
    default: break;
  }
  fail(EG_SYNTAX, 1, "Bad expression node", "evaluate");
}

[[gnu::noinline]] Value index_node(const Node& n) {
  Value list = eval_node(n.kids[0]);
  Value index = eval_node(n.kids[1]);
  if (!index.is_number()) bound_error("array index is a " + std::string(type_name(index.type())));
  return at(list, index.num());
}

Value eval_node(const Node& n) {
  switch (n.op) {
    case Op::Const: return n.value;
    case Op::Var:
      if (const Value* c = n.sym->cell()) return *c;
      return var(n.sym);  // raises: no such variable
    case Op::Call:
      if (n.kids.empty() && n.sym->proc) return call(n.sym->proc, nullptr, 0);
      return call_node(n);
    case Op::Index: return index_node(n);
    case Op::Assign: {
      Value v = eval_node(n.kids[1]);
      assign_node(n.kids[0], v);
      return v;
    }
    case Op::Neg: return -eval_node(n.kids[0]).as_num("unary -");
    case Op::Not: return !eval_node(n.kids[0]).as_log(".NOT.");
    case Op::And:
      if (!eval_node(n.kids[0]).as_log(".AND.")) return false;
      return eval_node(n.kids[1]).as_log(".AND.");
    case Op::Or:
      if (eval_node(n.kids[0]).as_log(".OR.")) return true;
      return eval_node(n.kids[1]).as_log(".OR.");
    default: return binary_node(n);
  }
}

// The cache by exact text. It is bounded in entries and in bytes of text
// (a long text compiles to many nodes): when full it starts afresh, while
// texts that already hold their compiled form keep it.
constexpr std::size_t kCacheLimit = 4096;
constexpr std::size_t kCacheBytes = std::size_t{1} << 20;
std::size_t g_cache_bytes = 0;
std::unordered_map<std::string, std::shared_ptr<const Compiled>>& cache() {
  static auto* c = new std::unordered_map<std::string, std::shared_ptr<const Compiled>>();
  return *c;
}

std::shared_ptr<const Compiled> compile(const std::string& text) {
  auto& c = cache();
  auto it = c.find(text);
  if (it != c.end()) return it->second;
  auto comp = std::make_shared<Compiled>();
  comp->text = text;
  comp->root = Parser(comp->text).parse();
  if (comp->root.op == Op::Call && comp->root.kids.empty()) comp->bare_call = comp->root.sym;
  if (c.size() >= kCacheLimit || g_cache_bytes + text.size() > kCacheBytes) {
    c.clear();
    g_cache_bytes = 0;
  }
  c.emplace(text, comp);
  g_cache_bytes += text.size();
  return comp;
}

// Everything but the call of a bare call text that is compiled already.
[[gnu::noinline]] Value eval_text(const Value& text) {
  const TextRep* rep = text.is_text() ? text.text_rep() : nullptr;
  if (!rep) type_error("evaluate", std::string("text expected, ") + type_name(text.type()) + " given");
  if (!rep->compiled) rep->compiled = compile(rep->bytes);
  const Node& root = rep->compiled->root;
  if (Symbol* s = rep->compiled->bare_call; s && s->proc) return call(s->proc, nullptr, 0);
  // Hold the text, and so its compiled form, for the length of the run:
  // the evaluated code may replace the table row the text came from.
  Value hold = text;
  return eval_node(root);
}

}  // namespace

// A call text as bindings hold it, "NAME()", of a registered procedure:
// called at once, exactly as eval_node would, with nothing else on the way
// (nothing of the text is read once the call has begun).
Value eval(const Value& text) {
  if (text.is_text()) [[likely]]
    if (const Compiled* c = text.text_rep()->compiled.get()) [[likely]]
      if (c->bare_call && c->bare_call->proc) [[likely]]
        return call(c->bare_call->proc, nullptr, 0);
  return eval_text(text);
}

Value eval(std::string_view text) {
  std::shared_ptr<const Compiled> comp = compile(std::string(text));
  return eval_node(comp->root);
}

void reset_eval_cache() {
  cache().clear();
  g_cache_bytes = 0;
}

// ---- Conditions tested in place ----

// A node of the condition: a leaf (a constant, a variable, bound to a
// value slot or read where it is), a comparison of two leaves, or a
// logical operator over other items.
struct Condition::Item {
  Op op;
  const Value* konst = nullptr;  // Const
  Symbol* sym = nullptr;         // Var
  int slot = -1;                 // Var bound to values[slot]
  int a = -1, b = -1;            // operands
};

Condition::Condition() = default;
Condition::~Condition() = default;

// The item for `n`, or -1 where `n` is not of the kind tested in place.
int Condition::add(const Node& n) {
  Item it{n.op};
  switch (n.op) {
    case Op::Const: it.konst = &n.value; break;
    case Op::Var: it.sym = n.sym; break;
    case Op::Not:
      if ((it.a = add(n.kids[0])) < 0) return -1;
      break;
    case Op::And: case Op::Or:
      if ((it.a = add(n.kids[0])) < 0 || (it.b = add(n.kids[1])) < 0) return -1;
      break;
    default: {
      if (!is_comparison(n.op)) return -1;
      auto is_leaf = [](const Node& k) { return k.op == Op::Const || k.op == Op::Var; };
      if (!is_leaf(n.kids[0]) || !is_leaf(n.kids[1])) return -1;
      it.a = add(n.kids[0]);
      it.b = add(n.kids[1]);
    }
  }
  items_.push_back(it);
  return static_cast<int>(items_.size()) - 1;
}

std::unique_ptr<Condition> Condition::of(const Value& text) {
  if (!text.is_text() || !text.text_rep()->compiled) return nullptr;
  std::unique_ptr<Condition> c(new Condition());
  c->compiled_ = text.text_rep()->compiled;
  c->root_ = c->add(c->compiled_->root);
  if (c->root_ < 0) return nullptr;
  return c;
}

void Condition::bind(const std::vector<Symbol*>& vars) {
  for (Item& it : items_) {
    if (it.op != Op::Var) continue;
    it.slot = -1;
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (vars[i] == it.sym) it.slot = static_cast<int>(i);
  }
}

// A leaf's value as eval reads it; null where eval raises (no such variable).
const Value* Condition::leaf(const Item& it, const Value* values) const {
  if (it.op == Op::Const) return it.konst;
  if (it.slot >= 0) return &values[it.slot];
  return it.sym->cell();
}

// The same steps as eval_node and binary_node, in the same order.
Condition::Answer Condition::logic(int i, const Value* values) const {
  const Item& it = items_[static_cast<std::size_t>(i)];
  switch (it.op) {
    case Op::Const: case Op::Var: {  // read as a logical (as_log)
      const Value* v = leaf(it, values);
      if (!v || !v->is_logical()) return Answer::Unknown;
      return v->log() ? Answer::True : Answer::False;
    }
    case Op::Not: {
      Answer x = logic(it.a, values);
      return x == Answer::Unknown ? x : (x == Answer::True ? Answer::False : Answer::True);
    }
    case Op::And: {
      Answer x = logic(it.a, values);
      return x == Answer::True ? logic(it.b, values) : x;
    }
    case Op::Or: {
      Answer x = logic(it.a, values);
      return x == Answer::False ? logic(it.b, values) : x;
    }
    default: {
      const Value* a = leaf(items_[static_cast<std::size_t>(it.a)], values);
      const Value* b = leaf(items_[static_cast<std::size_t>(it.b)], values);
      if (!a || !b) return Answer::Unknown;
      switch (compare(it.op, *a, *b)) {
        case Cmp::False: return Answer::False;
        case Cmp::True: return Answer::True;
        case Cmp::Bad: return Answer::Unknown;
      }
      return Answer::Unknown;
    }
  }
}

Condition::Answer Condition::test(const Value* values) const { return logic(root_, values); }

}  // namespace plat
