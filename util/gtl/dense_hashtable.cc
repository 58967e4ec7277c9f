#include "util/gtl/dense_hashtable.h"

#include <cstdlib>
#include <limits>

#include "base/logging.h"

namespace zud {
namespace gtl {
namespace dense_internal {
namespace {

// The records name the file and lines of the table header, as the system logs them.
constexpr char kLogFile[] = ".//util/gtl/densehashtable.h";
constexpr int kGrowOverflowLine = 686;
constexpr int kMaxSizeLine = 1326;
constexpr int kReallocLine = 1784;

}  // namespace

void FailGrowOverflow() {
  LOG_AT(kLogFile, kGrowOverflowLine, FATAL) << "Growing hashtable overflows size_type";
  __builtin_unreachable();
}

void FailMaxSize() {
  LOG_AT(kLogFile, kMaxSizeLine, FATAL) << "size will exceed max_size";
  __builtin_unreachable();
}

void* ReallocBucketsOrDie(void* ptr, size_t n, size_t bucket_size) {
  void* retval = nullptr;
  if (n <= std::numeric_limits<size_t>::max() / bucket_size)
    retval = std::realloc(ptr, n * bucket_size);
  if (retval == nullptr) {
    LOG_AT(kLogFile, kReallocLine, FATAL)
        << "Check failed: retval != NULL "
        << "failed to reallocate " << n << "elements for ptr " << ptr;
  }
  return retval;
}

}  // namespace dense_internal
}  // namespace gtl
}  // namespace zud
