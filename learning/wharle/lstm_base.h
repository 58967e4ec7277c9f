// "LSTM": one time step of a long short-term memory cell with peephole connections, an
// optional clip of the cell state and an optional output projection. Its two outputs are the
// graph's RNN state tensors: they hold the previous output h and cell state c when Compute
// starts and receive the new ones, in place and never resized.
//
// Inputs (through their sample matrices; K input size, U cells, P output size, B batch):
//   0 x (K × B); 1, 2 not read; input gate 3 W_i (K × U), 4 b_i (U), 5 R_i (P × U), 6 p_i (U);
//   forget gate 7 to 10 likewise; cell candidate 11 W_g, 12 b_g, 13 R_g; output gate 14 to 17;
//   with 20 inputs the projection 18 W_p (U × P) and 19 b_p (P).
// Outputs: 0 h (P × B), 1 c (U × B). Every count and shape is checked before computing.
//
// The layer keeps no state of its own; a layer is used by one thread at a time.
#ifndef ZUD_LEARNING_WHARLE_LSTM_BASE_H_
#define ZUD_LEARNING_WHARLE_LSTM_BASE_H_

#include <memory>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

std::unique_ptr<Layer> MakeLstm(const OperatorProto& proto);

// A present LSTMParam needs a positive clip_lstm_c ("Check failed: clip_lstm_c_ > 0 clip_lstm_c
// should be positive if set.").
EngineCheck LstmParameters(const OperatorProto& proto);

// 18 or 20 inputs, 2 outputs and the matrix shapes of the table above; the output shapes are
// those of inputs 1 and 2 when they fit the state roles, else (B, 1, 1, P) and (B, 1, 1, U).
EngineCheck LstmShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out);

// The whole check of Compute, the outputs' shapes included.
EngineCheck CheckLstmTensors(const std::vector<TensorShape>& in,
                             const std::vector<TensorShape>& out);

void RegisterLstmLayer();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_LSTM_BASE_H_
