#include "util/gtl/hashtable_common.h"

#include <limits>

#include "base/logging.h"

namespace zud {
namespace gtl {
namespace {

// The record names the file and line of the table headers, as the system logs them.
constexpr char kLogFile[] = ".//util/gtl/hashtable_common.h";
constexpr int kDoublingOverflowLine = 179;

}  // namespace

size_t MinBuckets(size_t num_elts, size_t min_buckets_wanted, float enlarge) {
  size_t sz = kMinBuckets;
  while (sz < min_buckets_wanted ||
         num_elts >= static_cast<size_t>(static_cast<float>(sz) * enlarge)) {
    if (sz > std::numeric_limits<size_t>::max() / 2) {
      LOG_AT(kLogFile, kDoublingOverflowLine, FATAL)
          << "min_buckets: doubling of " << sz << " overflows size_type. "
          << " initial=" << kMinBuckets << " num_elts=" << num_elts << " enlarge=" << enlarge;
    }
    sz *= 2;
  }
  return sz;
}

}  // namespace gtl
}  // namespace zud
