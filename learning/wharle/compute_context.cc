/*
 * Turns a graph into something that can run. The constructor gives each data tensor one holder and
 * wires raw pointers to the holders into per-operator records, so data passes from operator to
 * operator without lookups by name. ComputeWithTensor fills the input holders, runs a calibration
 * pass first where the mode needs ranges, and hands over to RunOps, which sets the RNN states
 * before the first run and then computes the records in graph order. The debugging settings are
 * process-wide and are read afresh at the start of each RunOps.
 */
#include "learning/wharle/compute_context.h"

#include <cstdlib>
#include <set>

#include "base/logging.h"
#include "base/port/mutex.h"
#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

std::atomic<double> operator_index{-1.0};
// The selection is a string, so it has a lock of its own.
Mutex selection_mu(kLinkerInitialized);
std::string* selection = nullptr;  // guarded by selection_mu; null: empty

// The operator indices a selection names, read up to the first piece that is no integer.
std::set<long> SelectedIndices(const std::string& text) {
  std::set<long> indices;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    char* rest = nullptr;
    const long value = std::strtol(piece.c_str(), &rest, 10);
    // For "1,x,3" the result is {1}: strtol consumes nothing of "x", which ends the reading before
    // 3 is reached. An empty text gives one empty piece and so an empty set.
    if (piece.empty() || rest == piece.c_str() || *rest != '\0') break;
    indices.insert(value);
    start = end + 1;
  }
  return indices;
}

}  // namespace

double OperatorIndexSetting() { return operator_index.load(std::memory_order_relaxed); }

void SetOperatorIndexSetting(double index) {
  operator_index.store(index, std::memory_order_relaxed);
}

std::string OperatorSelectionSetting() {
  MutexLock lock(&selection_mu);
  return selection == nullptr ? std::string() : *selection;
}

void SetOperatorSelectionSetting(const std::string& text) {
  MutexLock lock(&selection_mu);
  if (selection == nullptr) selection = new std::string;
  *selection = text;
}

ComputeContext::ComputeContext(const ComputeGraph* graph, bool free_intermediates)
    : graph_(graph) {
  for (const std::string& name : graph->data_tensors()) {
    tensors_[name] = std::make_unique<GenericTensor>();
  }
  // ComputeGraph::Build puts input and output names into data_tensors, so operator[] finds a
  // holder here and adds no null entry.
  for (const std::string& name : graph->input_names()) inputs_.push_back(tensors_[name].get());
  for (const std::string& name : graph->output_names()) outputs_.push_back(tensors_[name].get());
  // A copy to count down, since the graph's own counts serve its other contexts too.
  std::unordered_map<std::string, int32_t> readers = graph->consumer_counts();
  const LayerRegistry& registry = LayerRegistry::Get();
  for (const OperatorProto& op : graph->operators()) {
    OpRecord record;
    record.layer = registry.CreateLayer(op);
    for (const std::string& name : op.inputs()) {
      auto it = tensors_.find(name);
      if (it != tensors_.end()) {
        record.inputs.push_back(it->second.get());
        // The read that brings the count to zero is the last one in graph order, and its operator
        // releases the holder. With "in" read by operators 0 and 1 the count goes from 2 to 1 to
        // 0, so operator 1 gets it.
        if (--readers[name] == 0 && free_intermediates) record.release.push_back(it->second.get());
      } else {
        // Parameters are read, never written, by the layers.
        record.inputs.push_back(const_cast<GenericTensor*>(graph->parameter(name)));
      }
    }
    for (const std::string& name : op.outputs()) record.outputs.push_back(tensors_[name].get());
    operators_.push_back(std::move(record));
  }
}

ComputeContext::~ComputeContext() {
  // The records keep raw pointers to the holders until operators_ is cleared, so nothing may
  // compute after this line.
  tensors_.clear();
  BufferPool::Trim();
  operators_.clear();
}

GenericTensor* ComputeContext::tensor(const std::string& name) const {
  auto it = tensors_.find(name);
  return it == tensors_.end() ? nullptr : it->second.get();
}

bool ComputeContext::HasMinMax() const {
  for (const OpRecord& record : operators_) {
    std::vector<float> input_min, input_max, output_min, output_max;
    if (record.layer->GetMinMax(&input_min, &input_max, &output_min, &output_max)) return true;
  }
  return false;
}

void ComputeContext::ComputeWithTensor(const std::vector<GenericTensor*>& inputs) {
  CHECK_AT(kComputeGraphSource, __LINE__, inputs.size() == inputs_.size());
  auto copy_inputs = [&] {
    for (size_t i = 0; i < inputs.size(); ++i) inputs_[i]->CopyFrom(*inputs[i]);
  };
  if (PreferEightBitBuffers() && !calibrated_) {
    if (!HasMinMax()) {
      // The calibration pass: float products recording their ranges, for this run only.
      ScopedRunSettings calibration;
      calibration.set_mode(0);
      calibration.set_record_ranges(true);
      copy_inputs();
      RunOps();
    }
    // At least one layer must hold ranges by now. In these modes a graph whose layers record none
    // is fatal.
    CHECK_AT(kComputeGraphSource, __LINE__, HasMinMax());
    calibrated_ = true;
  }
  // Needed after a calibration pass too: that pass may have released the input holders.
  copy_inputs();
  RunOps();
}

void ComputeContext::InitializeStates() {
  states_initialized_ = true;
  if (graph_->rnn_init_states().empty()) return;
  CHECK_AT(kComputeGraphSource, __LINE__, !inputs_.empty()) << "RNN states need an input";
  // The batch size is known only once the input holders are filled, so the states wait for the
  // first run.
  const int batch = inputs_[0]->Get<float>()->batch();
  for (const auto& [name, holder] : graph_->rnn_init_states()) {
    const Tensor<float>* state = holder->Get<float>();
    Tensor<float>* tensor = tensors_[name]->GetOrCreate<float>();
    tensor->Resize(batch, state->height(), state->width(), state->depth(), false);
    // Build accepts only states of batch 1, so count() is the size of one row. A state {5, 50}
    // with batch 2 becomes {5, 50, 5, 50}.
    const int row = state->count();
    for (int b = 0; b < batch; ++b) {
      std::copy(state->data(), state->data() + row, tensor->data() + static_cast<size_t>(b) * row);
    }
  }
}

void ComputeContext::RunOps() {
  if (!states_initialized_) InitializeStates();
  const std::string selection_text = OperatorSelectionSetting();
  const bool select_all = selection_text == "all";
  const std::set<long> selected = select_all ? std::set<long>() : SelectedIndices(selection_text);
  const double index_setting = OperatorIndexSetting();
  for (size_t i = 0; i < operators_.size(); ++i) {
    OpRecord& record = operators_[i];
    std::unique_ptr<ScopedRunSettings> other_operator;
    // An index equal to no position, such as 1.5, or 9 with four operators, puts all of them in
    // mode 3. The scoped settings die at the end of the loop pass, so the next operator starts
    // from the run's own mode.
    if (index_setting != -1.0 && index_setting != static_cast<double>(i)) {
      other_operator = std::make_unique<ScopedRunSettings>();
      other_operator->set_mode(3);
    }
    const bool record_sliced = record.layer->proto().type() == "Conv" &&
                               (select_all || selected.count(static_cast<long>(i)) != 0);
    if (record_sliced) record.layer->SetRecordSlicedRanges(true);
    record.layer->Compute(record.inputs, &record.outputs);
    if (record_sliced) record.layer->SetRecordSlicedRanges(false);
    for (GenericTensor* holder : record.release) holder->Reset();
    if (graph_->tensor_pack() != nullptr) graph_->tensor_pack()->DropPages();
  }
}

}  // namespace wharle
}  // namespace zud
