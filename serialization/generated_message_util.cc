/*
 * Logs a fatal record with the source position and then aborts, which keeps the header's
 * [[noreturn]] promise.
 */
#include "serialization/generated_message_util.h"

#include <cstdlib>

namespace zud {
namespace internal {

void MergeFromFail(const char* source_path, int line) {
  LogFinisher() = ZUD_RUNTIME_LOG(RUNTIME_LOGLEVEL_FATAL, source_path, line)
                  << "CHECK failed: false: " << source_path << ":" << line;
  abort();
}

}  // namespace internal
}  // namespace zud
