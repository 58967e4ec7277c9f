/*
 * Merges the results of child query terms into one result. Each composite asks its children in
 * order and joins what they return: query nodes under an OR or an AND, a document's readings by
 * concatenation or by cross product. The size limit is tested before a child's readings are
 * merged, and the first child error ends the call.
 */
#include "offline/search/query/composite_terms.h"

#include <utility>

namespace zud {
namespace {

QueryNodeList ChildNodes(const std::vector<std::unique_ptr<QueryTerm>>& children) {
  QueryNodeList nodes;
  nodes.reserve(children.size());
  for (const auto& child : children) nodes.push_back(child->BuildQueryNode());
  return nodes;
}

std::string CompositeText(const char* mark, const std::vector<std::unique_ptr<QueryTerm>>& children) {
  std::string text = std::string("(") + mark;
  for (const auto& child : children) text += " " + child->DebugString();
  return text + ")";
}

}  // namespace

AnyOfQueryTerm::AnyOfQueryTerm(std::vector<std::unique_ptr<QueryTerm>> children)
    : children_(std::move(children)) {}

std::unique_ptr<QueryNode> AnyOfQueryTerm::BuildQueryNode() const {
  return MakeOrQueryNode(ChildNodes(children_));
}

StatusOr<std::vector<TermMatchList>> AnyOfQueryTerm::Interpretations(uint64_t doc_id) {
  std::vector<TermMatchList> all;
  for (const auto& child : children_) {
    ZUD_ASSIGN_OR_RETURN(std::vector<TermMatchList> readings, child->Interpretations(doc_id));
    // With 1000 readings held, 24 more reach the limit of 1024 and pass, while 25 more fail.
    if (all.size() + readings.size() > kMaxInterpretations) return Status(kCodeFailure, 0);
    for (TermMatchList& reading : readings) all.push_back(std::move(reading));
  }
  return all;
}

std::string AnyOfQueryTerm::DebugString() const { return CompositeText("o", children_); }

AllOfQueryTerm::AllOfQueryTerm(std::vector<std::unique_ptr<QueryTerm>> children)
    : children_(std::move(children)) {}

std::unique_ptr<QueryNode> AllOfQueryTerm::BuildQueryNode() const {
  return MakeAndQueryNode(ChildNodes(children_));
}

StatusOr<std::vector<TermMatchList>> AllOfQueryTerm::Interpretations(uint64_t doc_id) {
  // One empty reading is the neutral start: the first child's readings come through unchanged.
  // Starting with no reading would make every product empty.
  std::vector<TermMatchList> running(1);
  for (const auto& child : children_) {
    ZUD_ASSIGN_OR_RETURN(std::vector<TermMatchList> readings, child->Interpretations(doc_id));
    // Dividing avoids an overflowing product, and the empty test a division by zero. With 3
    // running readings 1024 / 3 = 341, so 341 pass (1023 joined) and 342 fail. Once running is
    // empty it stays empty, yet later children are still asked and their errors returned.
    if (!running.empty() && readings.size() > kMaxInterpretations / running.size()) {
      return Status(kCodeFailure, 0);
    }
    std::vector<TermMatchList> product;
    product.reserve(running.size() * readings.size());
    for (const TermMatchList& before : running) {
      for (const TermMatchList& reading : readings) {
        TermMatchList joined = before;
        joined.insert(joined.end(), reading.begin(), reading.end());
        product.push_back(std::move(joined));
      }
    }
    running = std::move(product);
  }
  return running;
}

std::string AllOfQueryTerm::DebugString() const { return CompositeText("a", children_); }

}  // namespace zud
