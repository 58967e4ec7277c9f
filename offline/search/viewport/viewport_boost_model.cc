#include "offline/search/viewport/viewport_boost_model.h"

#include <cstddef>

#include "base/logging.h"
#include "offline/search/viewport/viewport_boost_model_data.h"

namespace zud {

namespace {

// The unit that logs a model that does not parse.
constexpr char kLogFile[] = "compact-model";
constexpr int kParseCheckLine = 1;

template <typename T, size_t N>
constexpr size_t arraysize(const T (&)[N]) {
  return N;
}

}  // namespace

ViewportBoostFunctionSet ParseViewportBoostModel() {
  ViewportBoostFunctionSet proto_data;
  // The array's last byte terminates it and is no part of the message.
  CHECK_AT(kLogFile, kParseCheckLine,
           proto_data.ParseFromArray(kModelData, arraysize(kModelData) - 1));
  return proto_data;
}

}  // namespace zud
