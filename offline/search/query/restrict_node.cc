/*
 * Wraps a restrict node so that its documents stay the same while their scores come from the
 * payload. Movement is forwarded to the inner node, whose document and done state are then copied
 * into the wrapper's own base state.
 */
#include "offline/search/query/restrict_node.h"

#include <cstdint>
#include <string>
#include <utility>

namespace zud {
namespace {

class PayloadScoredNode final : public RestrictNode {
 public:
  explicit PayloadScoredNode(std::unique_ptr<RestrictNode> inner) : inner_(std::move(inner)) {
    Mirror();
  }

  uint64_t Cost() const override { return inner_->Cost(); }
  void Reset() override {
    inner_->Reset();
    Mirror();
  }
  void Next() override {
    inner_->Next();
    Mirror();
  }
  void Advance(uint64_t target) override {
    inner_->Advance(target);
    Mirror();
  }
  double Score() override {
    // A fresh token each time: relation ids would otherwise pile up.
    token_.Clear();
    inner_->Payload(&token_);
    Mirror();  // a payload that fails to decode ends the inner node
    return token_.name_attachment().score();
  }
  // Score returns the payload's value, so the inner node's payload bound applies here, not its
  // ordinary score bound.
  double ScoreBound() override { return inner_->PayloadScoreBound(); }
  float PayloadScoreBound() override { return inner_->PayloadScoreBound(); }
  std::string DebugString() const override { return inner_->DebugString(); }
  bool MatchesAll() const override { return inner_->MatchesAll(); }
  void Payload(PostingToken* token) override {
    inner_->Payload(token);
    Mirror();
  }
  std::unique_ptr<RestrictNode> Copy() const override {
    // The constructor mirrors the copied node at once, so the new wrapper starts with its
    // position.
    return std::make_unique<PayloadScoredNode>(inner_->Copy());
  }

 private:
  // Must follow each inner call that can move or end the node; otherwise the wrapper would report
  // a stale document.
  void Mirror() {
    set_doc(inner_->doc());
    set_done(inner_->done());
  }

  std::unique_ptr<RestrictNode> inner_;
  PostingToken token_;
};

}  // namespace

std::unique_ptr<RestrictNode> MakePayloadScoredNode(std::unique_ptr<RestrictNode> node) {
  return std::make_unique<PayloadScoredNode>(std::move(node));
}

}  // namespace zud
