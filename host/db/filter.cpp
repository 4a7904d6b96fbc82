// Filter compilation into a tree of tests and logical groups, and its
// evaluation over an entity's group list.
#include "host/db/filter.h"

#include "host/db/wildcard.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace host {

namespace {

// BitAny and BitAll are mask tests on integers; testGroup answers them itself and does not pass
// them to compare.
enum class Op { Any, Eq, Ne, Lt, Le, Gt, Ge, BitAny, BitAll };
enum class Logic { And, Or, Xor, Not };

bool parseOp(std::string s, Op *op) {
  // Blanks are dropped, so "> =" reads as ">=". *op is set only when the operator is known.
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }),
          s.end());
  static const std::pair<const char *, Op> kOps[] = {
      {"*", Op::Any},  {"=", Op::Eq},  {"!=", Op::Ne}, {"/=", Op::Ne},     {"<>", Op::Ne},
      {"<", Op::Lt},   {"<=", Op::Le}, {">", Op::Gt},  {">=", Op::Ge},     {"&", Op::BitAny},
      {"&=", Op::BitAll}};
  for (auto [name, value] : kOps)
    if (s == name) {
      *op = value;
      return true;
    }
  return false;
}

// Reals are compared exactly, without a tolerance.
bool compare(double a, Op op, double b) {
  switch (op) {
  case Op::Any: return true;
  case Op::Eq: return a == b;
  case Op::Ne: return a != b;
  case Op::Lt: return a < b;
  case Op::Le: return a <= b;
  case Op::Gt: return a > b;
  case Op::Ge: return a >= b;
  default: return false;
  }
}

std::string upper(std::string s) {
  // The cast to unsigned char is required: toupper is undefined for the negative values that bytes
  // above 127 can have as char.
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Values entity lists may leave out.
const Group *defaultGroup(int code) {
  // Lets a test for colour 256 find an entity whose list has no group 62.
  // SelectionFilter::Node::matches turns to this table when the code is absent, not when it is
  // present with another value.
  static const Group kDefaults[] = {{62, 256}, {6, "BYLAYER"}, {67, 0},    {60, 0},
                                    {39, 0.0}, {48, 1.0},      {370, -1}, {210, Point3d{0, 0, 1}}};
  for (const Group &g : kDefaults)
    if (g.code == code) return &g;
  return nullptr;
}

} // namespace

// Either a test or a logical group, as isTest says; the fields of the other half are then unused.
struct SelectionFilter::Node {
  bool isTest = true;
  // A test.
  Group value;
  // Must not be empty, since testGroup reads ops[0]. Without an operator in the filter the test is
  // for equality.
  std::vector<Op> ops{Op::Eq}; // one, or one per point coordinate
  std::vector<std::string> apps; // for an extended-data test (code -3)
  // A group.
  Logic logic = Logic::And;
  std::vector<std::unique_ptr<Node>> children;

  bool matches(const GroupList &entity) const;
  bool testGroup(const Group &g) const;
};

// Compares one entity group with the wanted value. A value of another type fails even under "!=",
// except that integers and reals compare with each other. A lone "*" accepts whatever the group
// holds.
bool SelectionFilter::Node::testGroup(const Group &g) const {
  if (ops[0] == Op::Any && ops.size() == 1) return true;
  const GroupValue &want = value.value;
  if (const auto *s = std::get_if<std::string>(&want)) {
    const auto *have = std::get_if<std::string>(&g.value);
    // The parser lets strings have only "=", "!=" and "*", so anything but Eq here means "must not
    // match". Ids below work the same way.
    return have && (wildcardMatch(*have, *s, true) == (ops[0] == Op::Eq));
  }
  if (const auto *id = std::get_if<ObjectId>(&want)) {
    const auto *have = std::get_if<ObjectId>(&g.value);
    return have && ((*have == *id) == (ops[0] == Op::Eq));
  }
  if (const auto *p = std::get_if<Point3d>(&want)) {
    const auto *have = std::get_if<Point3d>(&g.value);
    if (!have) return false;
    const double a[3] = {have->x, have->y, have->z}, b[3] = {p->x, p->y, p->z};
    for (int i = 0; i < 3; ++i)
      if (!compare(a[i], ops[std::min<size_t>(i, ops.size() - 1)], b[i])) return false;
    return true;
  }
  if (const auto *bits = std::get_if<std::int64_t>(&want)) {
    if (ops[0] == Op::BitAny || ops[0] == Op::BitAll) {
      const auto *have = std::get_if<std::int64_t>(&g.value);
      if (!have) return false;
      // With a mask of 6, an entity value of 5 shares bit 4: "&" passes, but "&=" fails because
      // bit 2 is not set.
      return ops[0] == Op::BitAny ? (*have & *bits) != 0 : (*have & *bits) == *bits;
    }
  }
  double a = 0, b = 0;
  if (const auto *i = std::get_if<std::int64_t>(&g.value)) a = static_cast<double>(*i);
  else if (const auto *d = std::get_if<double>(&g.value)) a = *d;
  else return false;
  if (const auto *i = std::get_if<std::int64_t>(&want)) b = static_cast<double>(*i);
  else b = std::get<double>(want);
  return compare(a, ops[0], b);
}

bool SelectionFilter::Node::matches(const GroupList &entity) const {
  if (!isTest) {
    switch (logic) {
    case Logic::And:
      // An And without children is true, which is how an empty filter matches every entity.
      return std::all_of(children.begin(), children.end(),
                         [&](const auto &c) { return c->matches(entity); });
    case Logic::Or:
      return std::any_of(children.begin(), children.end(),
                         [&](const auto &c) { return c->matches(entity); });
    // The fixed indexes rely on Parser::operands having refused an XOR without exactly two
    // operands and a NOT without exactly one.
    case Logic::Xor: return children[0]->matches(entity) != children[1]->matches(entity);
    case Logic::Not: return !children[0]->matches(entity);
    }
  }
  // Extended data: the applications named after -3 (1001 groups).
  auto xdata = std::find_if(entity.begin(), entity.end(), [](const Group &g) { return g.code == -3; });
  // Every application named in the filter must be found. An entity without a -3 group has xdata at
  // the end, so the search is empty and the test fails.
  if (value.code == -3) {
    for (const std::string &app : apps) {
      bool found = std::any_of(xdata, entity.end(), [&](const Group &g) {
        const auto *s = std::get_if<std::string>(&g.value);
        return g.code == 1001 && s && wildcardMatch(*s, app, true);
      });
      if (!found) return false;
    }
    return true;
  }
  bool present = false;
  // Stops at the extended data, so its groups don't answer ordinary tests. A code that occurs more
  // than once, such as a vertex point, passes when one occurrence does.
  for (auto it = entity.begin(); it != xdata; ++it) {
    if (it->code != value.code) continue;
    present = true;
    if (testGroup(*it)) return true;
  }
  // The default stands in for an absent group only. A code that is absent and has no default fails
  // under every operator, "!=" and "*" included.
  if (present) return false;
  const Group *d = defaultGroup(value.code);
  return d && testGroup(*d);
}

namespace {

using Node = SelectionFilter::Node;

// Deeper nesting than any hand-written filter needs is refused rather than
// recursed into.
constexpr int kMaxNesting = 64;

// Recursive-descent parser over the flat list. operands and test share the cursor pos, and each
// leaves it after what it has consumed. A failure unwinds through false or null returns, with its
// reason in why.
struct Parser {
  const GroupList &list;
  size_t pos = 0;
  std::string why;
  int depth = 0;

  bool fail(std::string reason) {
    // The first reason is kept. The false result lets callers write "return fail(...)", or
    // "fail(...), nullptr" where a node is expected.
    if (why.empty()) why = std::move(reason);
    return false;
  }

  // The -4 string at pos, or null.
  const std::string *opAt(size_t i) const {
    if (i >= list.size() || list[i].code != -4) return nullptr;
    return std::get_if<std::string>(&list[i].value);
  }

  // A test at pos, with the relational operator given (if any).
  std::unique_ptr<Node> test(const std::string *opText) {
    auto n = std::make_unique<Node>();
    const Group &g = list[pos++];
    n->value = g;
    if (g.code == -3) {
      // The names belong to this one test, so the cursor moves past them here; operands would
      // otherwise read them as tests of their own.
      while (pos < list.size() && list[pos].code == 1001) {
        const auto *s = std::get_if<std::string>(&list[pos++].value);
        if (!s) return fail("group 1001 after -3 must name an application"), nullptr;
        n->apps.push_back(*s);
      }
      if (n->apps.empty()) return fail("group -3 must be followed by 1001 application names"), nullptr;
      if (opText) return fail("a relational operator cannot apply to -3"), nullptr;
      return n;
    }
    if (std::holds_alternative<std::monostate>(g.value))
      return fail("group " + std::to_string(g.code) + " has no value to test"), nullptr;
    if (!opText) return n;
    bool isPoint = std::holds_alternative<Point3d>(g.value);
    // Drops the default Eq, which would otherwise stay in front as the operator for x.
    n->ops.clear();
    std::string text = *opText;
    size_t start = 0;
    for (;;) {
      // Commas separate operators for points alone: ">,>,*" gives three, with z left free. For
      // other values the whole text goes to parseOp, which refuses a comma.
      size_t comma = isPoint ? text.find(',', start) : std::string::npos;
      Op op;
      std::string part = text.substr(start, comma == std::string::npos ? comma : comma - start);
      if (!parseOp(part, &op)) return fail("unknown relational operator \"" + *opText + "\""), nullptr;
      n->ops.push_back(op);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (n->ops.size() > 3) return fail("a point takes at most three operators"), nullptr;
    bool isInt = std::holds_alternative<std::int64_t>(g.value);
    bool isReal = std::holds_alternative<double>(g.value);
    // Bit tests need an integer, and ordering needs a number or a point, so strings and ids are
    // left with "=", "!=" and "*".
    for (Op op : n->ops) {
      bool bitwise = op == Op::BitAny || op == Op::BitAll;
      bool ordered = op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
      if ((bitwise && !isInt) || (ordered && !isInt && !isReal && !isPoint))
        return fail("operator \"" + *opText + "\" does not apply to the value of group " +
                    std::to_string(g.code)),
               nullptr;
    }
    return n;
  }

  // Operands until the closing operator of `logic` (or the end at top level).
  bool operands(Node &group, const std::string *closing) {
    while (pos < list.size()) {
      const std::string *op = opAt(pos);
      // opAt gives null both for another code and for a -4 without a string; this tells the two
      // apart.
      if (!op && list[pos].code == -4) return fail("group -4 must hold an operator string");
      if (op) {
        // Upper-cased and without blanks, so "< and" opens the same group as "<AND".
        std::string name = upper(*op);
        name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }),
                   name.end());
        // The letter after "<" separates a group opener from the relational "<", "<=" and "<>".
        if (name.size() > 1 && name.front() == '<' && std::isalpha(static_cast<unsigned char>(name[1]))) {
          Logic logic;
          std::string kind = name.substr(1);
          if (kind == "AND") logic = Logic::And;
          else if (kind == "OR") logic = Logic::Or;
          else if (kind == "XOR") logic = Logic::Xor;
          else if (kind == "NOT") logic = Logic::Not;
          else return fail("unknown grouping operator \"" + *op + "\"");
          // Counts the groups now open, not the total: depth drops again once a group closes.
          // Failure paths leave it raised, as compile gives up then.
          if (++depth > kMaxNesting) return fail("grouping operators nest too deeply");
          ++pos;
          auto child = std::make_unique<Node>();
          child->isTest = false;
          child->logic = logic;
          // "<AND" must be closed by "AND>". The string lives in this frame, which outlasts the
          // recursive call that points to it.
          std::string close = kind + ">";
          if (!operands(*child, &close)) return false;
          --depth;
          // The operand counts can be checked only now, after the closing operator; matches
          // depends on them.
          size_t n = child->children.size();
          if (n == 0) return fail("\"" + *op + "\" has no operands");
          if (logic == Logic::Xor && n != 2) return fail("\"<XOR\" takes exactly two operands");
          if (logic == Logic::Not && n != 1) return fail("\"<NOT\" takes exactly one operand");
          group.children.push_back(std::move(child));
          continue;
        }
        // The leading letter keeps ">" and "<>" out of this branch.
        if (name.size() > 1 && name.back() == '>' && std::isalpha(static_cast<unsigned char>(name[0]))) {
          if (!closing) return fail("\"" + *op + "\" closes nothing");
          if (name != *closing) return fail("\"" + *op + "\" closes the wrong group; \"" + *closing + "\" expected");
          ++pos;
          return true;
        }
        ++pos;
        // Another -4 cannot follow, so a relational operator can't be applied to a whole group.
        // The check also guarantees that test has a group to read.
        if (pos >= list.size() || list[pos].code == -4)
          return fail("operator \"" + *op + "\" is not followed by a group to test");
        auto n = test(op);
        if (!n) return false;
        group.children.push_back(std::move(n));
        continue;
      }
      auto n = test(nullptr);
      if (!n) return false;
      group.children.push_back(std::move(n));
    }
    // The list ran out inside a group. At top level closing is null, and the end of the list is
    // the normal way out.
    if (closing) return fail("\"" + *closing + "\" is missing");
    return true;
  }
};

} // namespace

// The root is an And without children, so a filter that has not been compiled matches every
// entity.
SelectionFilter::SelectionFilter() : root_(std::make_unique<Node>()) {
  root_->isTest = false;
}
// Defaulted here, where Node is complete, as unique_ptr needs that to delete it. A moved-from
// filter has no root and must be assigned or compiled again before matches is called.
SelectionFilter::SelectionFilter(SelectionFilter &&) noexcept = default;
SelectionFilter &SelectionFilter::operator=(SelectionFilter &&) noexcept = default;
SelectionFilter::~SelectionFilter() = default;

bool SelectionFilter::compile(const GroupList &filter, SelectionFilter *out, std::string *why) {
  Parser p{filter};
  auto root = std::make_unique<Node>();
  root->isTest = false;
  if (!p.operands(*root, nullptr)) {
    if (why) *why = p.why;
    return false;
  }
  // Replaced only after the whole list has parsed, so a bad filter leaves *out as it was. The
  // nodes hold copies of the groups, and the list need not outlive this call.
  out->root_ = std::move(root);
  return true;
}

bool SelectionFilter::matches(const GroupList &entity) const { return root_->matches(entity); }

} // namespace host
