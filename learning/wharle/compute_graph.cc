/*
 * Builds the fixed description that contexts run from, and checks it on the way. Build takes in
 * names in the order inputs, RNN states, parameters, operators, outputs, so each check can rely on
 * the names taken in before it, and it counts the reads from which contexts work out when a tensor
 * can be released. LoadParamsFromSource then fills the parameter holders that Build left empty,
 * either from the proto itself or from a tensor pack. Both return the first fault they meet as an
 * EngineCheck, which the public constructor turns into a fatal error.
 */
#include "learning/wharle/compute_graph.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/detail_codes.h"

namespace zud {
namespace wharle {
namespace {

// The line comes from the caller, because __LINE__ in here would name this helper for each fault.
EngineCheck GraphFault(int detail, const std::string& text, int line) {
  return EngineCheck::Failed(detail, text, kComputeGraphSource, line);
}

}  // namespace

ComputeGraph::ComputeGraph(const ComputeGraphProto& proto) {
  Build(proto, std::numeric_limits<int32_t>::max()).DieIfFailed();
  // Without parameter names the source is not looked at, so a proto that names no source is
  // accepted.
  if (proto.param_names_size() > 0) {
    LoadParamsFromSource(proto, nullptr, nullptr).DieIfFailed();
  }
}

// Parameters loaded from a pack were made by SharedDataCopy from its tensors, so they are dropped
// before the pack itself.
ComputeGraph::~ComputeGraph() {
  parameter_map_.clear();
  rnn_init_states_.clear();
  BufferPool::Trim();
  tensor_pack_.reset();
}

// Null means that the name is no parameter. Between Build and loading, a known name gives an empty
// holder.
const GenericTensor* ComputeGraph::parameter(const std::string& name) const {
  auto it = parameter_map_.find(name);
  return it == parameter_map_.end() ? nullptr : it->second.get();
}

// A fault leaves the members filled up to that point, so after a failed Build the graph must not
// be used. max_dataless_state bounds the summed element count of the states that come without
// data.
EngineCheck ComputeGraph::Build(const ComputeGraphProto& proto, int64_t max_dataless_state) {
  free_intermediates_ = proto.free_intermediates();
  aux_names_.assign(proto.aux_names().begin(), proto.aux_names().end());
  for (const std::string& name : proto.input_names()) {
    input_names_.push_back(name);
    data_tensors_.insert(name);
  }
  int64_t dataless_elements = 0;
  for (const TensorProto& src_state : proto.rnn_init_states()) {
    const std::string& name = src_state.name();
    data_tensors_.insert(name);
    if (rnn_init_states_.count(name) != 0) {
      return GraphFault(kGraphRnnStateTwice,
                        "Check failed: 0 == rnn_init_states_.count(name) Rnn state " + name +
                            " defined twice.",
                        __LINE__);
    }
    // The batch size belongs to a run, not to the graph: a context copies this single row once per
    // batch entry.
    if (src_state.batch() != 1) {
      return GraphFault(kGraphRnnStateBatch,
                        "Check failed: src_state.batch() == 1 The initialization state has to "
                        "have batch size 1.",
                        __LINE__);
    }
    const int64_t count =
        ShapeElementCount(1, src_state.height(), src_state.width(), src_state.depth());
    if (count < 0) {
      return GraphFault(kTensorNegativeDimension, "Rnn state " + name + " has a negative size.",
                        __LINE__);
    }
    // The count arrives in 64 bits, so a size beyond the int32 range is still seen here, before
    // the resize.
    if (count > std::numeric_limits<int32_t>::max()) {
      return GraphFault(kTensorTooManyElements, "Rnn state " + name + " is too large.",
                        __LINE__);
    }
    // Each state without data costs its storage for a few bytes of file: their sum is bounded.
    if (src_state.data_size() == 0) dataless_elements += count;
    // Tested after each addition, so the sum cannot run far past the limit. With a limit of 1000,
    // states of 600 and 500 elements fail at the second one, with 1100.
    if (dataless_elements > max_dataless_state) {
      return GraphFault(kGraphRnnStateTooLarge, "Rnn state " + name + " is too large to load.",
                        __LINE__);
    }
    // The data count is checked before the tensor takes its storage.
    if (src_state.data_size() > 0 && src_state.data_size() != count) {
      return GraphFault(kGraphRnnStateData,
                        "Check failed: float_state->count() == src_state.data_size() Source "
                        "state has incorrect size of data.",
                        __LINE__);
    }
    auto holder = std::make_unique<GenericTensor>();
    Tensor<float>* float_state = holder->GetOrCreate<float>();
    // A failed allocation comes back as a fault that the caller can handle.
    if (!float_state->TryResize(1, src_state.height(), src_state.width(), src_state.depth())) {
      return GraphFault(kTensorAllocation, "Rnn state " + name + " cannot be allocated.",
                        __LINE__);
    }
    if (src_state.data_size() > 0) {
      std::copy(src_state.data().begin(), src_state.data().end(), float_state->data());
    } else {
      // A state given without data starts as zeros.
      std::fill(float_state->data(), float_state->data() + float_state->count(), 0.0f);
    }
    rnn_init_states_[name] = std::move(holder);
    ++consumer_counts_[name];
  }
  for (const std::string& param_str : proto.param_names()) {
    if (data_tensors_.count(param_str) != 0) {
      return GraphFault(kGraphParameterIsData,
                        "Check failed: 0 == data_tensors_.count(param_str) Parameter " +
                            param_str +
                            " also defined as a normal data tensor. This should not happen: a "
                            "tensor can only be defined once.",
                        __LINE__);
    }
    if (parameter_map_.count(param_str) != 0) {
      return GraphFault(kGraphParameterTwice,
                        "Check failed: 0 == parameter_map_.count(param_str) Parameter " +
                            param_str + " defined twice.",
                        __LINE__);
    }
    // Only the name is known so far. LoadParamsFromSource puts the values into this holder.
    parameter_map_[param_str] = std::make_unique<GenericTensor>();
  }
  for (const OperatorProto& op : proto.operators()) {
    operators_.push_back(op);
    for (const std::string& input_str : op.inputs()) {
      // The operators must be listed in the order they run: an input has to be a graph input, a
      // state, a parameter or the output of an earlier operator. An operator can read its own
      // output only if that is an RNN state.
      if (data_tensors_.count(input_str) != 1 && parameter_map_.count(input_str) != 1) {
        return GraphFault(kGraphInputMissing,
                          "Check failed: data_tensors_.count(input_str) == 1 || "
                          "parameter_map_.count(input_str) == 1 Input " +
                              input_str + " does not exist.",
                          __LINE__);
      }
      // Counts mentions, not operators: one that names a tensor twice adds two. The context counts
      // down once per mention as well, so the two must stay in step.
      ++consumer_counts_[input_str];
    }
    for (const std::string& output_str : op.outputs()) {
      // A tensor other than an RNN state has one writer at most, and graph inputs are not
      // overwritten. States are exempt because writing them is how they move on to the next run.
      if (data_tensors_.count(output_str) != 0 && rnn_init_states_.count(output_str) != 1) {
        return GraphFault(kGraphOutputExists,
                          "Check failed: data_tensors_.count(output_str) == 0 || "
                          "rnn_init_states_.count(output_str) == 1 Output " +
                              output_str + " already exists, and is not an RNN state.",
                          __LINE__);
      }
      data_tensors_.insert(output_str);
    }
  }
  for (const std::string& output_str : proto.output_names()) {
    // A parameter cannot be a graph output, as only data tensors are looked up.
    if (data_tensors_.count(output_str) != 1) {
      return GraphFault(kGraphOutputNotFound,
                        "Check failed: 1 == data_tensors_.count(output_str) Output not found: " +
                            output_str,
                        __LINE__);
    }
    output_names_.push_back(output_str);
    // Set after all operators are counted, because a later increment would change the mark. It
    // keeps results out of the contexts' release lists, even when an operator reads them too.
    consumer_counts_[output_str] = kNeverReleased;
  }
  // Replaces the counts gathered above: a state must outlast its last reader, since the next run
  // reads it again.
  for (const auto& [name, state] : rnn_init_states_) consumer_counts_[name] = kNeverReleased;
  return EngineCheck();
}

// A null open_pack selects the fatal path. With an opener, a refused pack or tensor is returned as
// a fault that carries its own detail code. opener_context is only passed through to the opener.
EngineCheck ComputeGraph::LoadParamsFromSource(const ComputeGraphProto& proto,
                                               PackOpener open_pack,
                                               const void* opener_context) {
  // Made up front so that a proto without a source and a load that leaves parameters unfilled
  // report the same fault.
  const EngineCheck not_loaded =
      GraphFault(kGraphParamsNotLoaded, "Check failed: LoadParamsFromSource(proto) ", __LINE__);
  if (!proto.has_param_source()) return not_loaded;
  // Names still without values. Each loaded tensor removes its own, and success requires that none
  // are left.
  std::unordered_set<std::string> pending(proto.param_names().begin(),
                                          proto.param_names().end());
  switch (proto.param_source()) {
    case ComputeGraphProto::SOURCE_EMBEDDED:
      for (const TensorProto& tensor : proto.params()) {
        if (!tensor.has_name()) {
          return GraphFault(kGraphParamUnnamed, "Check failed: tensor.has_name() ", __LINE__);
        }
        const std::string& name = tensor.name();
        // A name is absent here if it was never declared or if an earlier tensor has already
        // filled it, so both cases share one message.
        if (pending.count(name) == 0) {
          return GraphFault(kGraphParamUnusedOrDuplicate,
                            "Found unused or duplicate parameter: " + name, __LINE__);
        }
        if (parameter_map_.count(name) != 1) {
          return GraphFault(kGraphParamNotParameter, "Check failed: 1 == parameter_map_.count(name) ",
                            __LINE__);
        }
        // The loading path refuses a tensor that does not fit its shape or whose storage the
        // pool cannot supply; the fatal path dies in its load.
        Tensor<float>* param = parameter_map_[name]->GetOrCreate<float>();
        if (open_pack == nullptr) {
          param->FromProto(tensor);
        } else if (const Status loaded = param->LoadFromProto(tensor); loaded.IsError()) {
          // Passes on the code of the refusal itself, so the caller learns the cause and not just
          // that a parameter failed.
          return GraphFault(loaded.logged_code(), "Parameter " + name + " refused.", __LINE__);
        }
        pending.erase(name);
      }
      break;
    case ComputeGraphProto::SOURCE_TENSOR_PACK: {
      tensor_pack_.reset();
      if (open_pack == nullptr) {
        tensor_pack_ = std::make_unique<TensorPack>(proto.tensor_pack_path());
      } else {
        StatusOr<std::unique_ptr<TensorPack>> pack = open_pack(proto.tensor_pack_path(),
                                                               opener_context);
        if (!pack.ok()) {
          return GraphFault(pack.logged_code(),
                            "Tensor pack " + proto.tensor_pack_path() + " refused.", __LINE__);
        }
        tensor_pack_ = pack.ValueOrDie();
      }
      for (const auto& [key, tensor] : tensor_pack_->tensors()) {
        // A pack may hold nothing beyond the declared parameters: a single extra tensor fails the
        // whole load.
        if (parameter_map_.count(key) != 1) {
          return GraphFault(kGraphParamNotParameter,
                            "Check failed: 1 == parameter_map_.count(key) " + key, __LINE__);
        }
        parameter_map_[key]->Reset(tensor->SharedDataCopy());
        pending.erase(key);
      }
      break;
    }
    // Loads nothing, so it succeeds only for a proto without parameter names.
    case ComputeGraphProto::SOURCE_NONE:
      break;
  }
  // With names "w" and "b" and a source that holds only "w", "b" is still pending and the load
  // fails.
  if (!pending.empty()) return not_loaded;
  return EngineCheck();
}

}  // namespace wharle
}  // namespace zud
