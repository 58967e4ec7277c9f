/*
 * Holds the output interface's default aliasing write, which records a FATAL message and returns
 * false if control gets past it.
 */
#include "serialization/zero_copy_stream.h"

#include "serialization/runtime_support.h"

namespace zud {

bool ZeroCopyOutputStream::WriteAliasedRaw(const void* data, int size) {
  ZUD_RUNTIME_RECORD(FATAL) << "This ZeroCopyOutputStream doesn't support aliasing. "
                               "Reaching here usually means a ZeroCopyOutputStream "
                               "implementation bug.";
  return false;
}

}  // namespace zud
