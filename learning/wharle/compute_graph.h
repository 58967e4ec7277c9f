// ComputeGraph: the loaded, checked and immutable form of one ComputeGraphProto: its input and
// output names, its operators in execution order, the RNN initial states and the parameter
// tensors (embedded in the message or bound to a mapped tensor pack). Built once per model and
// then read by any number of compute contexts on any threads.
//
// Two ways in: the constructor treats every inconsistency as a fatal check; LoadComputeGraph
// (model_loader.h) runs the same checks first and returns a Status for a bad model.
#ifndef ZUD_LEARNING_WHARLE_COMPUTE_GRAPH_H_
#define ZUD_LEARNING_WHARLE_COMPUTE_GRAPH_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/tensor.h"
#include "learning/wharle/tensor_pack.h"
#include "proto/engine/wharle.pb.h"

namespace zud {
namespace wharle {

using ::calyxen::wharle::ComputeGraphProto;
using ::calyxen::wharle::OperatorProto;

inline constexpr char kComputeGraphSource[] = "calyxen/learning/wharle/compute_graph";
// The consumer count of graph outputs and RNN states, which are never released.
inline constexpr int32_t kNeverReleased = 2147483647;

class ComputeGraph {
 public:
  using TensorMap = std::unordered_map<std::string, std::unique_ptr<GenericTensor>>;

  // Builds the graph; fatal on any inconsistency. A tensor pack named by the message is opened
  // at its path as given.
  explicit ComputeGraph(const ComputeGraphProto& proto);
  ComputeGraph(const ComputeGraph&) = delete;
  ComputeGraph& operator=(const ComputeGraph&) = delete;
  // Deletes the parameters and states, trims the buffer pool, then releases the tensor pack.
  ~ComputeGraph();

  // The parameter holder of a name, or null when the name is no parameter.
  const GenericTensor* parameter(const std::string& name) const;
  const TensorMap& rnn_init_states() const { return rnn_init_states_; }
  const std::set<std::string>& data_tensors() const { return data_tensors_; }
  const std::vector<std::string>& input_names() const { return input_names_; }
  const std::vector<std::string>& output_names() const { return output_names_; }
  const std::vector<OperatorProto>& operators() const { return operators_; }
  const std::unordered_map<std::string, int32_t>& consumer_counts() const {
    return consumer_counts_;
  }
  const TensorPack* tensor_pack() const { return tensor_pack_.get(); }
  // Names the graph keeps without computing with them.
  const std::vector<std::string>& aux_names() const { return aux_names_; }
  bool free_intermediates() const { return free_intermediates_; }

 private:
  friend class ComputeGraphLoader;
  // Opens the tensor pack at a path; the loader's version reports failures as a Status.
  using PackOpener = StatusOr<std::unique_ptr<TensorPack>> (*)(const std::string& path,
                                                                 const void* context);

  ComputeGraph() = default;
  // Construction steps 1 to 7 (structure and RNN states). RNN states without data may hold
  // at most `max_dataless_state` elements together (their storage is taken whatever the
  // file's size). A state whose storage the pool cannot supply is kTensorAllocation.
  EngineCheck Build(const ComputeGraphProto& proto, int64_t max_dataless_state);
  // Step 8: the parameters from their source. `open_pack` null: the fatal path.
  EngineCheck LoadParamsFromSource(const ComputeGraphProto& proto, PackOpener open_pack,
                                   const void* opener_context);

  TensorMap parameter_map_;
  TensorMap rnn_init_states_;
  std::set<std::string> data_tensors_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
  std::vector<OperatorProto> operators_;
  std::vector<std::string> aux_names_;
  std::unique_ptr<TensorPack> tensor_pack_;
  bool free_intermediates_ = false;
  std::unordered_map<std::string, int32_t> consumer_counts_;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_COMPUTE_GRAPH_H_
