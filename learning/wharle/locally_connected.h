// "LocallyConnected": a convolution whose filters differ at every output position, computed
// directly on the data (float only; fatal under 8-bit buffers). A layer is used by one thread
// at a time and keeps no state between runs.
#ifndef ZUD_LEARNING_WHARLE_LOCALLY_CONNECTED_H_
#define ZUD_LEARNING_WHARLE_LOCALLY_CONNECTED_H_

#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

EngineCheck LocallyConnectedParameters(const OperatorProto& proto);
// Data (B, H, W, D), filter (out_h · out_w · M, kheight, kwidth, D) and a bias of
// out_h · out_w · M values; the output (B, out_h, out_w, M). A window geometry without output
// positions is refused (M would be a division by zero).
EngineCheck LocallyConnectedShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                   std::vector<TensorShape>* out);

void RegisterLocallyConnectedLayer();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_LOCALLY_CONNECTED_H_
