// QueryNode: the retrieval query tree of the offline search, its builders and DocCursor.
//
// A node walks the ids of the documents it matches in ascending unsigned order: doc() is the
// document it stands on, meaningful while done() is false. Every builder returns a node
// already on its first document (or done). Composite nodes own their children. Ids are
// 64-bit: the high 32 bits name the shard, the low 32 bits the document within it.
//
// Nodes belong to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_QUERY_NODE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_QUERY_NODE_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zud {

class QueryNode {
 public:
  virtual ~QueryNode() = default;

  uint64_t doc() const { return doc_; }
  bool done() const { return done_; }

  // An estimate of the work of walking the node; orders the children of an AND node.
  virtual uint64_t Cost() const = 0;
  // Back to the first document.
  virtual void Reset() = 0;
  // To the next document, or done. Called only while not done.
  virtual void Next() = 0;
  // To the first document whose id is at least `target`, or done.
  virtual void Advance(uint64_t target) = 0;
  // The score of the current document.
  virtual double Score() = 0;
  // An upper bound of Score() on the current document, found without decoding what Score
  // reads (never NaN where Score is a number); +infinity when the node cannot tell. Candidate
  // selection passes over a document whose bound cannot enter its buckets without scoring it.
  virtual double ScoreBound() { return std::numeric_limits<double>::infinity(); }
  virtual std::string DebugString() const = 0;
  // Whether the node matches every document.
  virtual bool MatchesAll() const = 0;
  // An independent node over clones of the children, standing as if newly built.
  virtual std::unique_ptr<QueryNode> Clone() const = 0;

 protected:
  void set_doc(uint64_t doc) { doc_ = doc; }
  void set_done(bool done) { done_ = done; }

 private:
  uint64_t doc_ = 0;
  bool done_ = false;
};

using QueryNodeList = std::vector<std::unique_ptr<QueryNode>>;

// The score that a fixed-prescore node gives by WrapWithFixedPrescore.
constexpr double kFixedPrescore = -0.9;
// The cost of an all-documents node: behind every real list in an AND.
constexpr uint64_t kAllDocsCost = 500000000;

// No node gives an empty node, one node is returned itself, two or more give an OR node
// (every document of any child; the score is the greatest among the children on it).
std::unique_ptr<QueryNode> MakeOrQueryNode(QueryNodeList nodes);
// The same collapsing; two or more give an AND node (the documents of all children, in
// ascending cost order; the score is the sum of the children's).
std::unique_ptr<QueryNode> MakeAndQueryNode(QueryNodeList nodes);
// Every id from 1 upward with the given score; never done.
std::unique_ptr<QueryNode> MakeAllDocsQueryNode(double score);
// No document.
std::unique_ptr<QueryNode> MakeEmptyQueryNode();
// The documents of `node` with the fixed score kFixedPrescore.
std::unique_ptr<QueryNode> WrapWithFixedPrescore(std::unique_ptr<QueryNode> node);
// The same with any fixed score.
std::unique_ptr<QueryNode> MakeFixedPrescoreQueryNode(std::unique_ptr<QueryNode> node,
                                                      double score);

// A score as debug texts print it: "%.*g" with 15 digits, or 17 when the value is not finite
// or the 15-digit text does not read back as the same double.
std::string FormatQueryScore(double score);

// Tells whether a node matches documents asked for in any order: forward questions advance
// the node, a question behind the last one resets it first. The node must outlive the cursor.
class DocCursor {
 public:
  explicit DocCursor(QueryNode* node)
      : node_(node), last_(node->done() ? 0 : node->doc()) {}

  bool Contains(uint64_t doc);

  QueryNode* node() const { return node_; }

 private:
  QueryNode* node_;
  uint64_t last_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_QUERY_NODE_H_
