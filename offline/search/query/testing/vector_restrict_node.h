// VectorRestrictNode: a test-only restrict node over a sorted list of documents, each with the
// token payload it carries (name-attachment score, related ids). Scores 0 everywhere.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_RESTRICT_NODE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_RESTRICT_NODE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/query/restrict_node.h"

namespace zud {

struct PayloadDoc {
  uint64_t doc = 0;
  float name_score = 0.0f;      // the name attachment, when `has_name`
  bool has_name = false;
  std::vector<uint32_t> related;  // the rel attachment, when not empty
};

class VectorRestrictNode final : public RestrictNode {
 public:
  // `docs` ascending without repeats.
  VectorRestrictNode(std::vector<PayloadDoc> docs, std::string name);

  uint64_t Cost() const override { return docs_.size(); }
  void Reset() override;
  void Next() override;
  void Advance(uint64_t target) override;
  double Score() override { return 0.0; }
  std::string DebugString() const override { return name_; }
  bool MatchesAll() const override { return false; }
  void Payload(PostingToken* token) override;
  std::unique_ptr<RestrictNode> Copy() const override;

 private:
  void Take();

  std::vector<PayloadDoc> docs_;
  std::string name_;
  size_t position_ = 0;
};

// A node over `docs` without payloads.
std::unique_ptr<RestrictNode> MakeVectorRestrictNode(const std::vector<uint64_t>& docs,
                                                     std::string name = "VEC");

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_RESTRICT_NODE_H_
