/*
 * Tests a span grammar against models written here that share none of its code, and tests the
 * composite terms that hold its derivations. In the randomised test one Expr is built into a
 * Grammar and also lowered for DerivationOracle; both must give the same piece texts in the same
 * order, and Recognise must agree on whether a parse exists. Fake matchers label a term with their
 * name and the span's first token, such as "a@0", so comparing DebugString() is enough to compare
 * derivations. The remaining tests fix repetition modes, error texts, reuse of one grammar and the
 * bound on readings.
 */
#include "offline/search/query/grammar.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/composite_terms.h"
#include "offline/search/query/testing/vector_query_node.h"

namespace zud {
namespace {

// A term for one matched token: its documents are {doc}, and it reads every document in
// `docs` as one DOC match carrying its label.
class LabelTerm final : public QueryTerm {
 public:
  LabelTerm(std::string label, std::vector<uint64_t> docs)
      : label_(std::move(label)), docs_(std::move(docs)) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override {
    return MakeVectorQueryNode(docs_, 0.0, label_);
  }
  // A document listed twice gives two readings, and an unlisted one gives an empty list with an ok
  // status, so "no match" is not an error.
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override {
    std::vector<TermMatchList> readings;
    for (uint64_t d : docs_) {
      if (d == doc_id) readings.push_back({TermMatch::Doc(d, true, label_, false)});
    }
    return readings;
  }
  std::string DebugString() const override { return label_; }

 private:
  std::string label_;
  std::vector<uint64_t> docs_;
};

// Matches spans of `width` tokens whose texts all equal `text` ("*" any text), answering one
// term labelled with the matcher's name and the span; counts its calls.
class FakeMatcher final : public SpanMatcher {
 public:
  // `calls` is not owned and may be null; when set, it must outlive the matcher.
  FakeMatcher(std::string name, std::string text, int width, int* calls = nullptr,
              std::vector<uint64_t> docs = {1})
      : name_(std::move(name)), text_(std::move(text)), width_(width), calls_(calls),
        docs_(std::move(docs)) {}
  StatusOr<QueryTermList> Match(const TokenSpan& span) override {
    // Counted before the width and text checks, so spans that are asked about but rejected count
    // too. The call-count tests rely on this to see each request the parser makes.
    if (calls_ != nullptr) ++*calls_;
    QueryTermList terms;
    if (span.end - span.begin != width_) return terms;
    for (int32_t i = span.begin; i < span.end; ++i) {
      if (text_ != "*" && (*span.tokens)[static_cast<size_t>(i)].text != text_) return terms;
    }
    terms.push_back(std::make_unique<LabelTerm>(
        name_ + "@" + std::to_string(span.begin), docs_));
    return terms;
  }

 private:
  std::string name_;
  std::string text_;
  int width_;
  int* calls_;
  std::vector<uint64_t> docs_;
};

std::vector<QueryToken> Tokens(const std::vector<std::string>& texts) {
  std::vector<QueryToken> tokens;
  // The matchers in this file read just the token's text, so its other fields stay zero or empty.
  for (const std::string& t : texts) tokens.push_back(QueryToken{0, 0, t, ""});
  return tokens;
}

// False means no derivation. A parse that returns an error also gives false, but fails the running
// test as well, so an expected false cannot hide an error.
bool Parses(Grammar* grammar, SymbolId start, const std::vector<std::string>& texts) {
  auto result = grammar->Parse(start, Tokens(texts));
  EXPECT_TRUE(result.ok());
  return result.ok() && !result.value().empty();
}

// A grammar described on the test side, recognised by exhaustive search.
struct Expr {
  enum Kind { kTerminal, kPair, kSeq, kOr, kOptional, kIfEven, kAnyOrder } kind;
  std::string text;                // kTerminal: the one token it matches
  std::vector<Expr> children;      // kSeq, kOr, kOptional, kIfEven, kAnyOrder
  // Runs parallel to children: modes[i] is the repetition of children[i].
  std::vector<RepeatMode> modes;   // kAnyOrder
};

// Declared ahead because Recognise and AnyOrderRest call each other.
bool Recognise(const Expr& e, const std::vector<std::string>& t, int b, int end);

// Tells whether e derives zero tokens, the one case Recognise does not take. A condition node
// falls to the default and counts as not matching empty whatever its child does;
// DerivationOracle::Empty answers the same way.
bool MatchesEmpty(const Expr& e) {
  switch (e.kind) {
    case Expr::kSeq:
      return MatchesEmpty(e.children[0]) && MatchesEmpty(e.children[1]);
    case Expr::kOr:
      for (const Expr& c : e.children) {
        if (MatchesEmpty(c)) return true;
      }
      return false;
    case Expr::kOptional:
      return true;
    case Expr::kAnyOrder:  // when no item must appear
      for (RepeatMode m : e.modes) {
        if (m == RepeatMode::kOnce || m == RepeatMode::kOneOrMore) return false;
      }
      return true;
    default:
      return false;
  }
}

// Backtracking search for the items that cover tokens [pos, end), where counts[i] says how often
// item i was used before pos. With a as kOneOrMore and b as kOnce, the tokens a b a a use a, b, a,
// a and reach the end with counts {3, 1}, so the answer is true; the single token b ends with {0,
// 1} and fails on a.
bool AnyOrderRest(const Expr& e, const std::vector<std::string>& t, int pos, int end,
                  std::vector<int>* counts) {
  if (pos == end) {
    for (size_t i = 0; i < e.modes.size(); ++i) {
      const RepeatMode m = e.modes[i];
      if ((m == RepeatMode::kOnce || m == RepeatMode::kOneOrMore) && (*counts)[i] == 0) return false;
    }
    return true;
  }
  for (size_t i = 0; i < e.modes.size(); ++i) {
    const RepeatMode m = e.modes[i];
    // These two modes allow one use at most, so a used item is passed over; the other two may be
    // taken again.
    if ((m == RepeatMode::kOnce || m == RepeatMode::kOptional) && (*counts)[i] > 0) continue;
    // A piece has at least one token, which keeps Recognise within its b < end condition and makes
    // the recursion end.
    for (int k = pos + 1; k <= end; ++k) {
      if (!Recognise(e.children[i], t, pos, k)) continue;
      ++(*counts)[i];
      const bool ok = AnyOrderRest(e, t, k, end, counts);
      // The count is put back before ok is looked at, so the caller gets its counts unchanged on
      // success and on failure alike.
      --(*counts)[i];
      if (ok) return true;
    }
  }
  return false;
}

// Whether e derives tokens [b, end), b < end.
bool Recognise(const Expr& e, const std::vector<std::string>& t, int b, int end) {
  switch (e.kind) {
    case Expr::kTerminal:
      return end - b == 1 && t[static_cast<size_t>(b)] == e.text;
    case Expr::kPair:
      return end - b == 2;
    case Expr::kSeq: {
      // k runs from b to end inclusive so that either side may be empty, and an empty side goes to
      // MatchesEmpty instead. For Seq(Opt(a) a) over the single token a, k == b leaves the left
      // side empty and the right side matches the token.
      for (int k = b; k <= end; ++k) {
        const bool left = k == b ? MatchesEmpty(e.children[0]) : Recognise(e.children[0], t, b, k);
        const bool right =
            k == end ? MatchesEmpty(e.children[1]) : Recognise(e.children[1], t, k, end);
        if (left && right) return true;
      }
      return false;
    }
    case Expr::kOr:
      for (const Expr& c : e.children) {
        if (Recognise(c, t, b, end)) return true;
      }
      return false;
    case Expr::kOptional:
      // The empty choice needs no test here, because the span holds at least one token.
      return Recognise(e.children[0], t, b, end);
    case Expr::kIfEven:
      return (end - b) % 2 == 0 && Recognise(e.children[0], t, b, end);
    case Expr::kAnyOrder: {
      std::vector<int> counts(e.modes.size(), 0);
      return AnyOrderRest(e, t, b, end, &counts);
    }
  }
  return false;
}

std::string ExprText(const Expr& e) {
  // Indexed by Expr::Kind, so the entries must keep the enumerators' order. The first two are not
  // printed, since terminals and pairs return before the name is used.
  static const char* const kNames[] = {"T", "P", "Seq", "Or", "Opt", "IfEven", "AnyOrder"};
  std::string text = kNames[e.kind];
  if (e.kind == Expr::kTerminal) return e.text;
  if (e.kind == Expr::kPair) return "P";
  text += "(";
  for (size_t i = 0; i < e.children.size(); ++i) {
    if (i > 0) text += " ";
    text += ExprText(e.children[i]);
    if (e.kind == Expr::kAnyOrder) text += "/" + std::to_string(static_cast<int>(e.modes[i]));
  }
  return text + ")";
}

const char* const kAlphabet[] = {"a", "b", "c"};

// Draws leaves at depth 0 and any kind above it, so the recursion is bounded by depth. The
// sequence of rng() calls determines every later grammar and query, so an added or reordered draw
// changes what the randomised test covers.
Expr RandomExpr(std::mt19937_64& rng, int depth, bool non_empty) {
  const int pick = depth == 0 ? static_cast<int>(rng() % 2) : static_cast<int>(rng() % 7);
  switch (pick) {
    case 0:
      return Expr{Expr::kTerminal, kAlphabet[rng() % 3], {}, {}};
    case 1:
      return Expr{Expr::kPair, "", {}, {}};
    case 2:
      // Passing non_empty to the right child is enough, as a sequence with one side that needs a
      // token needs one itself. The braces evaluate left to right, which fixes the order of the
      // draws.
      return Expr{Expr::kSeq, "", {RandomExpr(rng, depth - 1, false), RandomExpr(rng, depth - 1, non_empty)}, {}};
    case 3: {
      Expr e{Expr::kOr, "", {}, {}};
      const size_t n = 2 + rng() % 2;
      for (size_t i = 0; i < n; ++i) e.children.push_back(RandomExpr(rng, depth - 1, non_empty));
      return e;
    }
    case 4:
      // An optional would match empty, so a different expression is drawn one level down. This
      // case is reached with depth above 0, so depth - 1 does not go negative.
      if (non_empty) return RandomExpr(rng, depth - 1, true);
      return Expr{Expr::kOptional, "", {RandomExpr(rng, depth - 1, true)}, {}};
    case 5:
      return Expr{Expr::kIfEven, "", {RandomExpr(rng, depth - 1, true)}, {}};
    default: {
      Expr e{Expr::kAnyOrder, "", {}, {}};
      const size_t n = 1 + rng() % 3;
      for (size_t i = 0; i < n; ++i) {
        // Items are drawn at depth 0, so they are terminals or pairs and consume tokens;
        // AnyOrder() reports an error for an item that matches empty.
        e.children.push_back(RandomExpr(rng, 0, true));
        e.modes.push_back(static_cast<RepeatMode>(rng() % 4));
      }
      return e;
    }
  }
}

// Adds the symbols of e to g bottom-up and returns the root's id. Each leaf gets a matcher of its
// own, so two leaves with the text "a" are two separate terminals that print alike.
SymbolId Build(const Expr& e, Grammar* g) {
  switch (e.kind) {
    case Expr::kTerminal:
      return g->Terminal(std::make_unique<FakeMatcher>(e.text, e.text, 1));
    case Expr::kPair:
      // The name "P" and width 2 give labels such as "P@0", the text the oracle writes for a pair.
      return g->Terminal(std::make_unique<FakeMatcher>("P", "*", 2));
    case Expr::kSeq:
      return g->Seq({Build(e.children[0], g), Build(e.children[1], g)});
    case Expr::kOr: {
      std::vector<SymbolId> ids;
      for (const Expr& c : e.children) ids.push_back(Build(c, g));
      return g->Or(ids);
    }
    case Expr::kOptional:
      return g->Optional(Build(e.children[0], g));
    case Expr::kIfEven:
      // The same parity test stands in Recognise and in DerivationOracle::D; the three must change
      // together.
      return g->If([](const TokenSpan& s) { return (s.end - s.begin) % 2 == 0; },
                   Build(e.children[0], g));
    case Expr::kAnyOrder: {
      std::vector<AnyOrderItem> items;
      for (size_t i = 0; i < e.children.size(); ++i) {
        items.push_back({Build(e.children[i], g), e.modes[i]});
      }
      return g->AnyOrder(items);
    }
  }
  return kFailSymbol;
}

// The derivations that a grammar of Expr yields, enumerated without a chart: the piece texts
// of every derivation of the root, in order. Ambiguity below a sequence is folded into one
// piece printed as the choice term would print it. AnyOrder is spelled out as the subset
// construction over Seq, Or, the empty symbol and repetition, and then enumerated like the
// rest.
class DerivationOracle {
 public:
  using Pieces = std::vector<std::string>;
  using Readings = std::vector<Pieces>;

  explicit DerivationOracle(const Expr& e) : root_(Lower(e)) {}

  // The query's token texts, kept by pointer until the next call.
  void SetTokens(const std::vector<std::string>* texts) {
    texts_ = texts;
    // The memo is keyed by node and span but not by token text, so readings of the previous query
    // would otherwise be returned for this one.
    memo_.clear();
  }
  // Needs b < end, and SetTokens must have been called first, since texts_ starts out null.
  Readings Derive(int b, int end) { return D(*root_, b, end); }

 private:
  // The lowered grammar: terminals, pairs, the empty symbol, Seq of two, Or, If-even, Star.
  struct Node {
    enum Kind { kTerminal, kPair, kEmpty, kSeq, kOr, kIfEven, kStar } kind;
    std::string text;
    std::vector<const Node*> children;
  };

  const Node* Add(Node::Kind kind, std::vector<const Node*> children, std::string text = "") {
    nodes_.push_back(std::make_unique<Node>(Node{kind, std::move(text), std::move(children)}));
    return nodes_.back().get();
  }
  // A lone alternative stands for itself instead of being wrapped in an Or node.
  const Node* OrOf(std::vector<const Node*> alternatives) {
    return alternatives.size() == 1 ? alternatives[0] : Add(Node::kOr, std::move(alternatives));
  }

  const Node* Lower(const Expr& e) {
    switch (e.kind) {
      case Expr::kTerminal:
        return Add(Node::kTerminal, {}, e.text);
      case Expr::kPair:
        return Add(Node::kPair, {});
      case Expr::kSeq:
        return Add(Node::kSeq, {Lower(e.children[0]), Lower(e.children[1])});
      case Expr::kOr: {
        std::vector<const Node*> alternatives;
        for (const Expr& c : e.children) alternatives.push_back(Lower(c));
        return OrOf(alternatives);
      }
      case Expr::kOptional:
        // The empty alternative gives no reading over a span with tokens; it is there to make
        // Empty() true, so that an enclosing sequence may skip this node.
        return Add(Node::kOr, {Lower(e.children[0]), Add(Node::kEmpty, {})});
      case Expr::kIfEven:
        return Add(Node::kIfEven, {Lower(e.children[0])});
      case Expr::kAnyOrder:
        return LowerAnyOrder(e);
    }
    return nullptr;
  }

  // State m holds the items of mask m in some order; a state holding an any-number item is
  // impossible (such items live only in the tails).
  const Node* LowerAnyOrder(const Expr& e) {
    // With a as kOnce and b as kOptional, mask 0 is the empty symbol, mask 1 is Seq(0, a), mask 2
    // is Seq(0, b) and mask 3 is Or(Seq(2, a), Seq(1, b)). Masks 1 and 3 contain the required a,
    // so the result is the Or of those two states.
    const size_t n = e.children.size();
    std::vector<const Node*> items;
    for (const Expr& c : e.children) items.push_back(Lower(c));
    std::vector<const Node*> states(size_t{1} << n, nullptr);
    std::vector<const Node*> results;
    // Ascending order matters: clearing one bit gives a smaller mask, whose state has already been
    // built.
    for (size_t m = 0; m < states.size(); ++m) {
      bool possible = true;
      bool complete = true;
      for (size_t i = 0; i < n; ++i) {
        const bool in = (m >> i) & 1;
        if (in && e.modes[i] == RepeatMode::kAnyNumber) possible = false;
        if (!in && (e.modes[i] == RepeatMode::kOnce || e.modes[i] == RepeatMode::kOneOrMore)) {
          complete = false;
        }
      }
      if (!possible) continue;
      std::vector<const Node*> alternatives;
      // Mask 0 has no last item to append and starts from the empty symbol; a larger mask gets one
      // alternative for each item that could come last.
      if (m == 0) alternatives.push_back(Add(Node::kEmpty, {}));
      for (size_t i = 0; i < n; ++i) {
        if (((m >> i) & 1) == 0 || states[m & ~(size_t{1} << i)] == nullptr) continue;
        alternatives.push_back(Add(Node::kSeq, {states[m & ~(size_t{1} << i)], items[i]}));
      }
      const Node* state = OrOf(alternatives);
      std::vector<const Node*> tail;
      for (size_t i = 0; i < n; ++i) {
        // An any-number item may follow any state, but a one-or-more item may repeat only once the
        // mask shows its first use. For s as kAnyNumber and a as kOnce, mask 0 carries a tail of s
        // and the state of a another, which is how "s a s" is derived.
        if (e.modes[i] == RepeatMode::kAnyNumber ||
            (e.modes[i] == RepeatMode::kOneOrMore && ((m >> i) & 1))) {
          tail.push_back(items[i]);
        }
      }
      if (!tail.empty()) state = Add(Node::kSeq, {state, Add(Node::kStar, {OrOf(tail)})});
      states[m] = state;
      // At least one state is complete, the mask of exactly the required items, so results is not
      // empty. States are added in mask order, which sets the order of the readings.
      if (complete) results.push_back(state);
    }
    return OrOf(results);
  }

  // D() gives no readings for the empty string, so this answers separately whether a side of a
  // sequence may be left out.
  static bool Empty(const Node& x) {
    switch (x.kind) {
      case Node::kEmpty:
      case Node::kStar:
        return true;
      case Node::kSeq:
        return Empty(*x.children[0]) && Empty(*x.children[1]);
      case Node::kOr:
        for (const Node* c : x.children) {
          if (Empty(*c)) return true;
        }
        return false;
      default:
        return false;
    }
  }

  // The text of the term that folds several readings.
  static std::string Fold(const Readings& readings) {
    // A reading of several pieces becomes a conjunction and several readings become a choice. The
    // readings {P@0} and {a@0, b@1} fold to "(o P@0 (a a@0 b@1))", the format of the composite
    // terms' DebugString().
    auto one = [](const Pieces& p) {
      if (p.size() == 1) return p[0];
      std::string text = "(a";
      for (const std::string& piece : p) text += " " + piece;
      return text + ")";
    };
    if (readings.size() == 1) return one(readings[0]);
    std::string text = "(o";
    for (const Pieces& p : readings) text += " " + one(p);
    return text + ")";
  }
  // A single reading passes its pieces on one by one, while several become a single piece. An
  // ambiguous side therefore does not multiply the readings of the sequence around it.
  static Pieces Flatten(const Readings& readings) {
    return readings.size() == 1 ? readings[0] : Pieces{Fold(readings)};
  }
  static void Append(Readings from, Readings* to) {
    for (Pieces& p : from) to->push_back(std::move(p));
  }
  // Returns at most one reading for the split at k, and none when either side derives nothing. The
  // right side is not derived once the left has failed.
  Readings Pair(const Node& first, const Node& second, int b, int k, int end) {
    Readings left = D(first, b, k);
    if (left.empty()) return {};
    Readings right = D(second, k, end);
    if (right.empty()) return {};
    Pieces pieces = Flatten(left);
    for (std::string& p : Flatten(right)) pieces.push_back(std::move(p));
    return {pieces};
  }

  // The readings of x over tokens [b, end), b < end; none when x does not derive them.
  Readings D(const Node& x, int b, int end) {
    const auto key = std::make_tuple(&x, b, end);
    auto memo = memo_.find(key);
    if (memo != memo_.end()) return memo->second;
    Readings out;
    switch (x.kind) {
      case Node::kTerminal:
        if (end - b == 1 && (*texts_)[static_cast<size_t>(b)] == x.text) {
          out.push_back({x.text + "@" + std::to_string(b)});
        }
        break;
      case Node::kPair:
        if (end - b == 2) out.push_back({"P@" + std::to_string(b)});
        break;
      case Node::kEmpty:
        break;
      case Node::kSeq:
        // Inner splits come first, then the empty left side, then the empty right side. The test
        // compares ordered lists, so this order has to stay in step with the parser's. Repeats are
        // kept: Seq(Opt(a) Opt(a)) over one token a gives the reading a@0 twice, once for each
        // skipped side.
        for (int k = b + 1; k < end; ++k) {
          Append(Pair(*x.children[0], *x.children[1], b, k, end), &out);
        }
        if (Empty(*x.children[0])) Append(D(*x.children[1], b, end), &out);
        if (Empty(*x.children[1])) Append(D(*x.children[0], b, end), &out);
        break;
      case Node::kOr:
        for (const Node* c : x.children) Append(D(*c, b, end), &out);
        break;
      case Node::kIfEven:
        if ((end - b) % 2 == 0) out = D(*x.children[0], b, end);
        break;
      case Node::kStar:
        // One repetition over the whole span comes first, then a first repetition followed by the
        // same star over the rest. The rest starts at k > b, so it is shorter and the recursion
        // ends.
        Append(D(*x.children[0], b, end), &out);
        for (int k = b + 1; k < end; ++k) Append(Pair(*x.children[0], x, b, k, end), &out);
        break;
    }
    // Empty results are stored as well, so a span that failed is not searched again.
    memo_[key] = out;
    return out;
  }

  // Must be declared before root_, whose initialiser runs Lower() and fills this vector. Nodes are
  // held by pointer so that their addresses survive its growth; children lists and memo keys are
  // made of those addresses.
  std::vector<std::unique_ptr<Node>> nodes_;
  const Node* root_;
  const std::vector<std::string>* texts_ = nullptr;
  std::map<std::tuple<const Node*, int, int>, Readings> memo_;
};

TEST(GrammarTest, RandomGrammarsAgreeWithExhaustiveEnumeration) {
  // The fixed seed makes every run test the same grammars and queries, so a failure can be
  // repeated.
  std::mt19937_64 rng(7);
  int parsed = 0;
  for (int round = 0; round < 300; ++round) {
    const Expr expr = RandomExpr(rng, 3, false);
    Grammar grammar;
    const SymbolId start = Build(expr, &grammar);
    ASSERT_TRUE(grammar.errors().empty()) << grammar.errors().front();
    // An expression can reduce to the fail or the empty symbol, and Parse() refuses both as a
    // start.
    if (start <= kEmptySymbol) continue;
    DerivationOracle oracle(expr);
    for (int q = 0; q < 20; ++q) {
      // One to five tokens over three letters keep the exhaustive searches small and matches
      // frequent.
      std::vector<std::string> texts(1 + rng() % 5);
      for (std::string& t : texts) t = kAlphabet[rng() % 3];
      const int n = static_cast<int>(texts.size());
      oracle.SetTokens(&texts);
      const DerivationOracle::Readings expected = oracle.Derive(0, n);
      auto result = grammar.Parse(start, Tokens(texts));
      ASSERT_TRUE(result.ok());
      DerivationOracle::Readings got;
      for (const Derivation& d : result.value()) {
        DerivationOracle::Pieces pieces;
        for (const auto& term : d) pieces.push_back(term->DebugString());
        got.push_back(pieces);
      }
      const std::string where = ExprText(expr) + " " + ::testing::PrintToString(texts);
      EXPECT_EQ(got, expected) << where;
      // Whether a parse exists, by a recogniser that knows nothing of the construction.
      EXPECT_EQ(!got.empty(), Recognise(expr, texts, 0, n)) << where;
      parsed += got.empty() ? 0 : 1;
    }
  }
  // Guards against passing on empty results alone: of at most 300 * 20 = 6000 queries, more than
  // 200 must have a derivation.
  EXPECT_GT(parsed, 200);
}

SymbolId Term(Grammar* g, const std::string& text, int* calls = nullptr) {
  return g->Terminal(std::make_unique<FakeMatcher>(text, text, 1, calls));
}

TEST(GrammarTest, AnyOrderModes) {
  Grammar g;
  const SymbolId a = Term(&g, "a");
  const SymbolId b = Term(&g, "b");
  const SymbolId s = Term(&g, "s");
  // The three start symbols share terminals in one grammar, so this also covers parsing from
  // different starts in turn.
  const SymbolId ab = g.AnyOrder({{a, RepeatMode::kOnce}, {b, RepeatMode::kOptional}});
  const SymbolId abs =
      g.AnyOrder({{a, RepeatMode::kOnce}, {b, RepeatMode::kOptional}, {s, RepeatMode::kAnyNumber}});
  const SymbolId plus = g.AnyOrder({{a, RepeatMode::kOneOrMore}, {b, RepeatMode::kOnce}});
  ASSERT_TRUE(g.errors().empty());
  struct Case {
    SymbolId start;
    std::vector<std::string> tokens;
    bool parses;
  };
  // The rows to keep in mind are {"b", "a"}, as order is free; {"a", "a"}, as kOnce forbids a
  // second use; {"s", "s"}, as the required a is missing; and {"a", "b", "a", "a"}, as a
  // kOneOrMore item may resume after another item.
  const Case cases[] = {
      {ab, {"a"}, true},           {ab, {"a", "b"}, true},      {ab, {"b", "a"}, true},
      {ab, {"b"}, false},          {ab, {"a", "a"}, false},     {ab, {"a", "b", "b"}, false},
      {abs, {"s", "a", "s"}, true}, {abs, {"a", "s", "s"}, true}, {abs, {"s", "s"}, false},
      {abs, {"s", "b", "s", "a"}, true}, {plus, {"a", "b", "a", "a"}, true},
      {plus, {"b", "a"}, true},    {plus, {"b"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parses(&g, c.start, c.tokens), c.parses) << ::testing::PrintToString(c.tokens);
  }
}

TEST(GrammarTest, ErrorTextsAndFailSymbol) {
  struct Case {
    const char* name;
    std::function<SymbolId(Grammar*)> build;
    const char* error;
  };
  const Case cases[] = {
      {"empty seq", [](Grammar* g) { return g->Seq({}); }, "Seq() requires at least one symbol"},
      {"empty or", [](Grammar* g) { return g->Or({}); }, "Or() requires at least one symbol"},
      {"if-else over empty",
       [](Grammar* g) {
         return g->IfElse([](const TokenSpan&) { return true; }, Term(g, "a"), kEmptySymbol);
       },
       "IfElse() requires both symbols to not match empty string"},
      {"no items", [](Grammar* g) { return g->AnyOrder({}); },
       "AnyOrder() requires between 1 and 63 symbols"},
      {"64 items",
       [](Grammar* g) {
         // Term() runs once and its id is repeated 64 times, one more than the limit, so the item
         // count is the only error recorded.
         return g->AnyOrder(std::vector<AnyOrderItem>(64, {Term(g, "a"), RepeatMode::kOnce}));
       },
       "AnyOrder() requires between 1 and 63 symbols"},
      {"empty-matching item",
       [](Grammar* g) {
         return g->AnyOrder({{Term(g, "a"), RepeatMode::kOnce}, {g->Optional(Term(g, "b")), RepeatMode::kOnce}});
       },
       "AnyOrder() requires symbols that don't match empty string"},
      {"unknown id", [](Grammar* g) { return g->Or({Term(g, "a"), 99}); },
       "Unknown symbol used: 99"},
      {"negative id", [](Grammar* g) { return g->Seq({Term(g, "a"), -4}); },
       "Unknown symbol used: -4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grammar g;
    const SymbolId id = c.build(&g);
    ASSERT_EQ(g.errors().size(), 1u);
    EXPECT_EQ(g.errors()[0], c.error);
    // An unknown id inside a list still yields the combined symbol; the other errors 0.
    if (std::string(c.name).find(" id") == std::string::npos) {
      // Cases are told apart by their names: one containing " id" skips this check, so the name
      // given to a new case matters.
      EXPECT_EQ(id, kFailSymbol);
    }
    // A recorded build error must surface as a failed parse, here started from the highest symbol
    // id.
    auto parse = g.Parse(static_cast<SymbolId>(g.size() - 1), Tokens({"a"}));
    EXPECT_FALSE(parse.ok());
    EXPECT_EQ(parse.canonical_code(), kCodeFailure);
    EXPECT_EQ(parse.logged_code(), 0);
  }

  Grammar g;
  EXPECT_EQ(g.Seq({77}), 77);  // one id passes unchecked
  EXPECT_EQ(g.Or({78}), 78);
  EXPECT_TRUE(g.errors().empty());
  // None of these can start a parse: the two reserved symbols, an id that was not added to g, and
  // a negative one.
  for (SymbolId start : {kFailSymbol, kEmptySymbol, SymbolId{2}, SymbolId{-1}}) {
    EXPECT_FALSE(g.Parse(start, Tokens({"a"})).ok()) << start;
  }
}

TEST(GrammarTest, SymbolAskedTwiceForOneSpanIsMatchedOnce) {
  Grammar g;
  int calls = 0;
  const SymbolId a = Term(&g, "a", &calls);
  // Both alternatives reach the symbol a over the span [0, 1), directly and after an empty left
  // side. The matcher must run once, yet both derivations are reported with no merging of equal
  // ones.
  const SymbolId both = g.Or({a, g.Seq({kEmptySymbol, a})});
  auto parse = g.Parse(both, Tokens({"a"}));
  ASSERT_TRUE(parse.ok());
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(parse.value().size(), 2u);
  EXPECT_EQ(parse.value()[0][0]->DebugString(), "a@0");
  // An empty token list gives an ok result with no derivations rather than an error.
  EXPECT_TRUE(g.Parse(both, {}).value().empty());
}

// Fails the parse at any span holding the text "x".
class FailingMatcher final : public SpanMatcher {
 public:
  StatusOr<QueryTermList> Match(const TokenSpan& span) override {
    for (int32_t i = span.begin; i < span.end; ++i) {
      // Returns an error, unlike the empty list below, which just means no match. This matcher
      // produces no term for any span.
      if ((*span.tokens)[static_cast<size_t>(i)].text == "x") return Status(kCodeFailure, 0);
    }
    return QueryTermList();
  }
};

// Matches single "b" tokens with terms that count how many of them are alive.
class CountedMatcher final : public SpanMatcher {
 public:
  explicit CountedMatcher(int* alive) : alive_(alive) {}
  StatusOr<QueryTermList> Match(const TokenSpan& span) override {
    QueryTermList terms;
    // Reads the first token before checking the width, so the span must hold at least one.
    const std::string& text = (*span.tokens)[static_cast<size_t>(span.begin)].text;
    if (span.end - span.begin == 1 && text == "b") {
      terms.push_back(std::make_unique<CountedTerm>(alive_));
    }
    return terms;
  }

 private:
  // The count rises on construction and falls on destruction, so 0 means that no term is left,
  // whoever owned it.
  class CountedTerm final : public QueryTerm {
   public:
    explicit CountedTerm(int* alive) : alive_(alive) { ++*alive_; }
    ~CountedTerm() override { --*alive_; }
    std::unique_ptr<QueryNode> BuildQueryNode() const override { return MakeEmptyQueryNode(); }
    StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override {
      return std::vector<TermMatchList>();
    }
    std::string DebugString() const override { return "b"; }

   private:
    int* alive_;
  };
  int* alive_;
};

// A grammar keeps its chart from parse to parse: each parse matches every pair afresh, long
// and short token lists alike, also after a failed parse, and keeps no term once it returns.
TEST(GrammarTest, LaterParsesOfOneGrammarStartAfresh) {
  // The matchers keep pointers to calls and alive, so a Built must stay at the address where
  // build() filled it.
  struct Built {
    Grammar grammar;
    int calls = 0;
    int alive = 0;
    SymbolId start = 0;
  };
  auto build = [](Built* b) {
    Grammar& g = b->grammar;
    const SymbolId a = Term(&g, "a", &b->calls);
    const SymbolId counted = g.Terminal(std::make_unique<CountedMatcher>(&b->alive));
    const SymbolId fail = g.Terminal(std::make_unique<FailingMatcher>());
    // The failing item matches nothing, but its presence makes the parser ask about spans, so a
    // token "x" turns the parse into an error.
    b->start = g.AnyOrder({{a, RepeatMode::kOneOrMore},
                           {counted, RepeatMode::kAnyNumber},
                           {fail, RepeatMode::kOptional}});
  };
  Built kept;
  build(&kept);
  const std::vector<std::string> long_list = {"b", "a", "a", "b", "a", "a", "a", "b", "a", "a",
                                              "b", "a", "a", "a", "b", "a", "a", "b", "a", "a"};
  // The order is deliberate: short lists follow a long one, {"b"} has no parse because a is
  // required, {"a", "x"} fails, and the long list then returns right after that failure.
  const std::vector<std::vector<std::string>> lists = {
      long_list, {"a", "b"}, {"b"}, {"a", "x"}, long_list, {"b", "a"}, {"a"}};
  for (const auto& texts : lists) {
    SCOPED_TRACE(::testing::PrintToString(texts));
    Built fresh;
    build(&fresh);
    // Only calls is reset; alive has to come back to 0 by itself.
    kept.calls = 0;
    {
      // Both results own terms, so the enclosing block destroys them before alive is checked; what
      // still counted then would be held by the grammar.
      auto got = kept.grammar.Parse(kept.start, Tokens(texts));
      auto expected = fresh.grammar.Parse(fresh.start, Tokens(texts));
      EXPECT_EQ(kept.calls, fresh.calls);
      ASSERT_EQ(got.ok(), expected.ok());
      if (got.ok()) {
        ASSERT_EQ(got.value().size(), expected.value().size());
        for (size_t i = 0; i < got.value().size(); ++i) {
          ASSERT_EQ(got.value()[i].size(), expected.value()[i].size());
          for (size_t j = 0; j < got.value()[i].size(); ++j) {
            EXPECT_EQ(got.value()[i][j]->DebugString(), expected.value()[i][j]->DebugString());
          }
        }
      }
    }
    EXPECT_EQ(kept.alive, 0);
  }
}

TEST(GrammarTest, TwoParsesUnderOneSideOfASequenceGiveOneChoiceTerm) {
  Grammar g;
  // The document sets are chosen to separate the cases: 6 is in street and place, 4 in street
  // alone, 5 in none, and city holds 4, 6 and 9.
  const SymbolId street = g.Terminal(std::make_unique<FakeMatcher>("street", "elm", 1, nullptr,
                                                                   std::vector<uint64_t>{4, 6}));
  const SymbolId place = g.Terminal(std::make_unique<FakeMatcher>("place", "elm", 1, nullptr,
                                                                  std::vector<uint64_t>{6, 9}));
  const SymbolId city = g.Terminal(std::make_unique<FakeMatcher>("city", "york", 1, nullptr,
                                                                 std::vector<uint64_t>{4, 6, 9}));
  const SymbolId start = g.Seq({g.Or({street, place}), city});
  auto parse = g.Parse(start, Tokens({"elm", "york"}));
  ASSERT_TRUE(parse.ok());
  ASSERT_EQ(parse.value().size(), 1u);
  ASSERT_EQ(parse.value()[0].size(), 2u);
  std::unique_ptr<QueryTerm> tree = BuildQueryTermTree(parse.value());
  EXPECT_EQ(tree->DebugString(), "(a (o street@0 place@0) city@1)");
  EXPECT_EQ(tree->BuildQueryNode()->DebugString(), "AND(city@1, OR(street@0, place@0))");
  auto readings = tree->Interpretations(6);
  ASSERT_TRUE(readings.ok());
  // Readings multiply across the sequence: document 6 has two for the choice and one for the city,
  // so 2 * 1 = 2. Document 4 gives 1 * 1 = 1, and document 5 gives none.
  ASSERT_EQ(readings.value().size(), 2u);
  EXPECT_EQ(readings.value()[0][0].DebugString(), "*DOC(0:0:6, street@0)");
  EXPECT_EQ(readings.value()[1][0].DebugString(), "*DOC(0:0:6, place@0)");
  EXPECT_EQ(readings.value()[1][1].DebugString(), "*DOC(0:0:6, city@1)");
  EXPECT_EQ(tree->Interpretations(4).value().size(), 1u);
  EXPECT_TRUE(tree->Interpretations(5).value().empty());
}

// A term with `n` readings of every document.
class ManyReadingsTerm final : public QueryTerm {
 public:
  // The readings are identical and ignore the document, since the bound depends on their number
  // alone.
  explicit ManyReadingsTerm(size_t n) : n_(n) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return MakeAllDocsQueryNode(0); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override {
    return std::vector<TermMatchList>(n_, TermMatchList{TermMatch::Bare(kRegexpTerm)});
  }
  std::string DebugString() const override { return "many"; }

 private:
  size_t n_;
};

TEST(CompositeTermsTest, ReadingsAreBounded) {
  auto all_of = [](size_t a, size_t b) {
    std::vector<std::unique_ptr<QueryTerm>> children;
    children.push_back(std::make_unique<ManyReadingsTerm>(a));
    children.push_back(std::make_unique<ManyReadingsTerm>(b));
    return AllOfQueryTerm(std::move(children));
  };
  // A conjunction multiplies its children's readings: 32 * 32 = 1024 is exactly the limit and
  // passes, while 32 * 33 = 1056 must fail.
  EXPECT_EQ(all_of(32, 32).Interpretations(1).value().size(), kMaxInterpretations);
  auto too_many = all_of(32, 33).Interpretations(1);
  EXPECT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.canonical_code(), kCodeFailure);
  // A child without readings makes the product 0, so 5000 readings on the other side are no error.
  EXPECT_TRUE(all_of(0, 5000).Interpretations(1).value().empty());

  std::vector<std::unique_ptr<QueryTerm>> choices;
  // A choice adds its children's readings: 1000 + 25 = 1025 is one over the limit.
  choices.push_back(std::make_unique<ManyReadingsTerm>(1000));
  choices.push_back(std::make_unique<ManyReadingsTerm>(25));
  AnyOfQueryTerm any(std::move(choices));
  EXPECT_FALSE(any.Interpretations(1).ok());
  EXPECT_EQ(any.DebugString(), "(o many many)");
}

}  // namespace
}  // namespace zud
