// ComputeContext: one run-time instance of a ComputeGraph: a tensor holder per data tensor,
// a layer per operator (built through the layer registry), and per operator the holders it
// reads, writes and may release afterwards. A context runs many times; RNN states carry over
// from run to run. In the 8-bit modes (6, 7) a context whose layers hold no ranges first runs
// one float pass that records them.
//
// A context is used by one thread at a time; contexts over one graph may run on several
// threads. The mode changes a context makes (its calibration pass, the operator-index debugging
// setting) hold for its own run only (settings.h), never for other contexts.
#ifndef ZUD_LEARNING_WHARLE_COMPUTE_CONTEXT_H_
#define ZUD_LEARNING_WHARLE_COMPUTE_CONTEXT_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "learning/wharle/compute_graph.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

// Debugging settings read by every run; with their defaults they change nothing.
// Operator index: when not −1, every other operator runs in mode 3.
double OperatorIndexSetting();
void SetOperatorIndexSetting(double index);
// Operator selection: "all" selects every "Conv" operator; otherwise a comma-separated list of
// operator indices, read up to the first piece that is no integer. A selected "Conv" records
// its per-channel ranges while it computes.
std::string OperatorSelectionSetting();
void SetOperatorSelectionSetting(const std::string& selection);

class ComputeContext {
 public:
  // `graph` must outlive the context. An operator type that is not registered is fatal.
  ComputeContext(const ComputeGraph* graph, bool free_intermediates);
  ComputeContext(const ComputeContext&) = delete;
  ComputeContext& operator=(const ComputeContext&) = delete;
  // Deletes the holders, trims the buffer pool, then deletes the layers.
  ~ComputeContext();

  // Runs the graph once on clones of `inputs` (as many as the graph has inputs); the results
  // stay in the output holders.
  void ComputeWithTensor(const std::vector<GenericTensor*>& inputs);
  // Runs every operator once.
  void RunOps();
  // Whether any layer holds recorded ranges.
  bool HasMinMax() const;

  int num_outputs() const { return static_cast<int>(outputs_.size()); }
  GenericTensor* output(int index) const { return outputs_[index]; }
  // The holder of a data tensor, or null.
  GenericTensor* tensor(const std::string& name) const;

 private:
  struct OpRecord {
    std::unique_ptr<Layer> layer;
    std::vector<GenericTensor*> inputs;
    std::vector<GenericTensor*> outputs;
    std::vector<GenericTensor*> release;
  };

  void InitializeStates();

  const ComputeGraph* graph_;
  std::unordered_map<std::string, std::unique_ptr<GenericTensor>> tensors_;
  std::vector<GenericTensor*> inputs_;
  std::vector<GenericTensor*> outputs_;
  bool states_initialized_ = false;
  std::vector<OpRecord> operators_;
  bool calibrated_ = false;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_COMPUTE_CONTEXT_H_
