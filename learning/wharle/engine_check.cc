/*
 * Turns a failed engine check into a fatal record; a passed one returns.
 */
#include "learning/wharle/engine_check.h"

#include "base/logging.h"

namespace zud {
namespace wharle {

void EngineCheck::DieIfFailed() const {
  if (ok()) return;
  LOG_AT(source_, line_, FATAL) << text_;
}

}  // namespace wharle
}  // namespace zud
