/*
 * Implements the nodes of the retrieval query tree and the cursor that asks them for membership. A
 * composite moves its children first and then stores the resulting position in the document and
 * done flag that callers read. The OR node keeps its live children in a heap and gathers those on
 * the least document; the AND node advances its children until they agree on one. The builders
 * collapse empty and one-child lists, so both composites start with at least two children. Scores
 * are read from the children where they stand, so they belong to the current document only while
 * the node is not done.
 */
#include "offline/search/query/query_node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace zud {
namespace {

// Each clone stands as if newly built, so a composite made from the clones starts at its first
// document however far the source has walked.
QueryNodeList CloneAll(const QueryNodeList& nodes) {
  QueryNodeList clones;
  clones.reserve(nodes.size());
  for (const auto& node : nodes) clones.push_back(node->Clone());
  return clones;
}

// "NAME(" and the children's texts joined by ", ", then ")".
std::string ListDebugString(const char* name, const QueryNodeList& children) {
  std::string inner;
  for (const auto& child : children) {
    if (!inner.empty()) inner += ", ";
    inner += child->DebugString();
  }
  return std::string(name) + "(" + inner + ")";
}

// Orders an OR node's heap as a min-heap on the children's documents.
struct LaterDoc {
  // The standard heap functions keep the greatest element in front, so ranking a later document
  // lower brings the earliest one there.
  bool operator()(const QueryNode* a, const QueryNode* b) const { return a->doc() > b->doc(); }
};

class OrQueryNode final : public QueryNode {
 public:
  explicit OrQueryNode(QueryNodeList children) : children_(std::move(children)) {
    heap_.reserve(children_.size());
    for (const auto& child : children_) {
      if (child->MatchesAll()) any_matches_all_ = true;
      cost_ += child->Cost();  // wraps modulo 2^64
      // A finished child has no meaningful document to compare, so it stays out of the heap;
      // children_ still owns it and lists it in the debug text.
      if (!child->done()) heap_.push_back(child.get());
    }
    std::make_heap(heap_.begin(), heap_.end(), LaterDoc());
    Gather();
  }

  uint64_t Cost() const override { return cost_; }

  void Reset() override {
    // Rebuilt from children_, because Next and Advance drop finished children from heap_ and a
    // reset can bring them back to life.
    heap_.clear();
    for (const auto& child : children_) {
      child->Reset();
      if (!child->done()) heap_.push_back(child.get());
    }
    std::make_heap(heap_.begin(), heap_.end(), LaterDoc());
    // Gather can set the done flag but does not clear it, so the flag of a finished walk must go
    // first.
    set_done(false);
    Gather();
  }

  void Next() override {
    // Only the children on the current document (heap_[matched_, end)) move. The entry at
    // matched_ is always the next one to handle: a done child is replaced by the last entry,
    // a live one joins the heap, which grows by that one position.
    while (matched_ < heap_.size()) {
      // With children over {2, 4} and {2, 3}, both are matched at 2: one moves to 4, the other to
      // 3, each joins the heap, and Gather then takes 3.
      QueryNode* child = heap_[matched_];
      child->Next();
      if (child->done()) {
        heap_[matched_] = heap_.back();
        heap_.pop_back();
      } else {
        ++matched_;
        std::push_heap(heap_.begin(), heap_.begin() + matched_, LaterDoc());
      }
    }
    Gather();
  }

  void Advance(uint64_t target) override {
    if (done() || target <= doc()) return;
    // The target goes to every live child, matched or not. These moves break the heap order, so
    // the heap is built anew before Gather reads its front.
    size_t i = 0;
    while (i < heap_.size()) {
      heap_[i]->Advance(target);
      if (heap_[i]->done()) {
        heap_[i] = heap_.back();
        heap_.pop_back();
      } else {
        ++i;
      }
    }
    std::make_heap(heap_.begin(), heap_.end(), LaterDoc());
    Gather();
  }

  double Score() override {
    double best = -std::numeric_limits<double>::infinity();
    // std::max keeps its first argument when the second is NaN, so a NaN score from one child does
    // not hide the others.
    for (size_t i = matched_; i < heap_.size(); ++i) best = std::max(best, heap_[i]->Score());
    return best;
  }

  double ScoreBound() override {
    double bound = -std::numeric_limits<double>::infinity();
    for (size_t i = matched_; i < heap_.size(); ++i) {
      bound = std::max(bound, heap_[i]->ScoreBound());
    }
    return bound;
  }

  std::string DebugString() const override { return ListDebugString("OR", children_); }
  bool MatchesAll() const override { return any_matches_all_; }
  std::unique_ptr<QueryNode> Clone() const override {
    return MakeOrQueryNode(CloneAll(children_));
  }

 private:
  // Takes the heap's least document and moves every child on it behind the heap.
  void Gather() {
    if (heap_.empty()) {
      set_done(true);
      matched_ = 0;
      return;
    }
    const uint64_t current = heap_.front()->doc();
    set_doc(current);
    // The heap first spans all live children; each pop puts one child just behind the shrinking
    // heap. Children on 3, 3 and 8 leave matched_ at 1, with the two on 3 behind it.
    matched_ = heap_.size();
    while (matched_ > 0 && heap_.front()->doc() == current) {
      std::pop_heap(heap_.begin(), heap_.begin() + matched_, LaterDoc());
      --matched_;
    }
  }

  QueryNodeList children_;
  std::vector<QueryNode*> heap_;  // min-heap in [0, matched_), the matched children after it
  size_t matched_ = 0;
  uint64_t cost_ = 0;
  bool any_matches_all_ = false;
};

class AndQueryNode final : public QueryNode {
 public:
  explicit AndQueryNode(QueryNodeList children) : children_(std::move(children)) {
    // A stable sort: children of equal cost keep their construction order, so the walk and
    // the debug text repeat from run to run.
    std::stable_sort(children_.begin(), children_.end(),
                     [](const std::unique_ptr<QueryNode>& a, const std::unique_ptr<QueryNode>& b) {
                       return a->Cost() < b->Cost();
                     });
    // The cheapest child's cost times the number of children, modulo 2^64: costs 2, 2 and 5 give
    // 6. front() needs a non-empty list, which MakeAndQueryNode ensures.
    cost_ = children_.front()->Cost() * static_cast<uint64_t>(children_.size());
    for (const auto& child : children_) {
      if (!child->MatchesAll()) all_match_all_ = false;
    }
    Seek(0);
  }

  uint64_t Cost() const override { return cost_; }

  void Reset() override {
    // Seek can set the flag but does not clear it. All children must be back at their start before
    // Seek compares them.
    set_done(false);
    for (const auto& child : children_) child->Reset();
    Seek(0);
  }

  void Next() override {
    // Without this case doc() + 1 would wrap to 0, and Seek(0) would settle on the same document
    // again, so the walk would not end.
    if (doc() == std::numeric_limits<uint64_t>::max()) {
      set_done(true);  // no id follows the largest one
      return;
    }
    Seek(doc() + 1);
  }

  void Advance(uint64_t target) override {
    if (done() || target <= doc()) return;
    Seek(target);
  }

  double Score() override {
    double sum = 0.0;
    for (const auto& child : children_) sum += child->Score();
    return sum;
  }

  // The same sum over the children's bounds, in the same order: rounding keeps it above.
  double ScoreBound() override {
    double sum = 0.0;
    for (const auto& child : children_) sum += child->ScoreBound();
    return sum;
  }

  std::string DebugString() const override { return ListDebugString("AND", children_); }
  bool MatchesAll() const override { return all_match_all_; }
  std::unique_ptr<QueryNode> Clone() const override {
    return MakeAndQueryNode(CloneAll(children_));
  }

 private:
  // Leapfrogs the children, cheapest first, until all stand on one document.
  void Seek(uint64_t target) {
    // With the cheaper child over {7} and the other over {4, 7}, Seek(0) takes 7 as target from
    // the first, starts over, and moves the second from 4 to 7.
    size_t i = 0;
    while (i < children_.size()) {
      QueryNode* child = children_[i].get();
      child->Advance(target);
      if (child->done()) {
        // One finished child ends the intersection. doc() keeps its old value, which no longer
        // means a match.
        set_done(true);
        return;
      }
      // An advanced child stands at or past the target, so a mismatch can only raise it. Children
      // checked earlier may now lie behind, hence the restart from the cheapest.
      if (child->doc() != target) {
        target = child->doc();
        i = 0;
        continue;
      }
      ++i;
    }
    set_doc(target);
  }

  QueryNodeList children_;
  uint64_t cost_ = 0;
  bool all_match_all_ = true;
};

// Walks exactly as its child does and replaces only the score, without asking the child for its
// own.
class FixedPrescoreQueryNode final : public QueryNode {
 public:
  FixedPrescoreQueryNode(std::unique_ptr<QueryNode> child, double score)
      : child_(std::move(child)), score_(score) {
    Take();
  }

  uint64_t Cost() const override { return child_->Cost(); }
  void Reset() override {
    child_->Reset();
    Take();
  }
  void Next() override {
    child_->Next();
    Take();
  }
  void Advance(uint64_t target) override {
    // There is no guard here: staying put for a target behind the current document is left to the
    // child.
    child_->Advance(target);
    Take();
  }
  double Score() override { return score_; }
  double ScoreBound() override { return score_; }
  std::string DebugString() const override {
    return "FIXED_PRESCORE:" + FormatQueryScore(score_) + ":(" + child_->DebugString() + ")";
  }
  bool MatchesAll() const override { return child_->MatchesAll(); }
  std::unique_ptr<QueryNode> Clone() const override {
    return std::make_unique<FixedPrescoreQueryNode>(child_->Clone(), score_);
  }

 private:
  // Must follow every move of the child. The flag is copied both ways, so resetting a finished
  // child also clears done here.
  void Take() {
    set_doc(child_->doc());
    set_done(child_->done());
  }

  std::unique_ptr<QueryNode> child_;
  double score_;
};

// Computes its position instead of reading a list. Its high cost places it behind cheaper children
// of an AND node, where it follows their targets rather than leading the walk through every id.
class AllDocsQueryNode final : public QueryNode {
 public:
  explicit AllDocsQueryNode(double score) : score_(score) { set_doc(1); }

  uint64_t Cost() const override { return kAllDocsCost; }
  void Reset() override { set_doc(1); }
  void Next() override { set_doc(doc() + 1); }
  void Advance(uint64_t target) override { set_doc(std::max(doc(), target)); }
  double Score() override { return score_; }
  double ScoreBound() override { return score_; }
  std::string DebugString() const override { return "ALL_DOCS"; }
  bool MatchesAll() const override { return true; }
  std::unique_ptr<QueryNode> Clone() const override {
    return std::make_unique<AllDocsQueryNode>(score_);
  }

 private:
  double score_;
};

class EmptyQueryNode final : public QueryNode {
 public:
  // No method clears this flag. Cost 0 sorts the node to the front of an AND, whose Seek then
  // stops at once.
  EmptyQueryNode() { set_done(true); }

  uint64_t Cost() const override { return 0; }
  void Reset() override {}
  void Next() override {}
  void Advance(uint64_t) override {}
  double Score() override { return 0.0; }
  std::string DebugString() const override { return "EMPTY"; }
  bool MatchesAll() const override { return false; }
  std::unique_ptr<QueryNode> Clone() const override {
    return std::make_unique<EmptyQueryNode>();
  }
};

}  // namespace

std::unique_ptr<QueryNode> MakeOrQueryNode(QueryNodeList nodes) {
  if (nodes.empty()) return MakeEmptyQueryNode();
  // The lone node is handed on where it stands, without a reset.
  if (nodes.size() == 1) return std::move(nodes.front());
  return std::make_unique<OrQueryNode>(std::move(nodes));
}

std::unique_ptr<QueryNode> MakeAndQueryNode(QueryNodeList nodes) {
  if (nodes.empty()) return MakeEmptyQueryNode();
  if (nodes.size() == 1) return std::move(nodes.front());
  return std::make_unique<AndQueryNode>(std::move(nodes));
}

std::unique_ptr<QueryNode> MakeAllDocsQueryNode(double score) {
  return std::make_unique<AllDocsQueryNode>(score);
}

std::unique_ptr<QueryNode> MakeEmptyQueryNode() { return std::make_unique<EmptyQueryNode>(); }

std::unique_ptr<QueryNode> WrapWithFixedPrescore(std::unique_ptr<QueryNode> node) {
  return MakeFixedPrescoreQueryNode(std::move(node), kFixedPrescore);
}

std::unique_ptr<QueryNode> MakeFixedPrescoreQueryNode(std::unique_ptr<QueryNode> node,
                                                      double score) {
  return std::make_unique<FixedPrescoreQueryNode>(std::move(node), score);
}

std::string FormatQueryScore(double score) {
  char buffer[64];
  int precision = 15;
  std::snprintf(buffer, sizeof(buffer), "%.*g", precision, score);
  // 0.1 + 0.2 first prints as 0.3, which reads back as a different double, so it is printed again
  // as 0.30000000000000004. The value -0.9 passes with 15 digits.
  if (!std::isfinite(score) || std::strtod(buffer, nullptr) != score) {
    precision = 17;
    std::snprintf(buffer, sizeof(buffer), "%.*g", precision, score);
  }
  return buffer;
}

bool DocCursor::Contains(uint64_t doc) {
  if (doc >= last_) {
    // Between questions the node stands on its first match at or after last_. A question short of
    // that match is therefore false without a move, and last_ may stay as it is.
    if (node_->done() || doc < node_->doc()) return false;
    if (doc == node_->doc()) return true;
    node_->Advance(doc);
  } else {
    // Nodes do not walk backward, so a question behind last_ starts over from the first document.
    node_->Reset();
    node_->Advance(doc);
  }
  last_ = doc;
  return !node_->done() && node_->doc() == doc;
}

}  // namespace zud
