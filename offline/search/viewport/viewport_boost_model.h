// The embedded viewport boost model: 112 boost functions selected by viewport level, feature
// class and a flag, parsed once by the search controller into its ViewportBoostFunctionTable.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_MODEL_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_MODEL_H_

#include "proto/client/viewport_boost.h"

namespace zud {

// The parsed model. The embedded bytes always parse; a failure is a fatal check.
ViewportBoostFunctionSet ParseViewportBoostModel();

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_MODEL_H_
