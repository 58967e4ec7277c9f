#include "tokenizer/url_prefixes.h"

namespace zud {
namespace {

// Both sets start from a request of 100 buckets.
constexpr size_t kInitialBuckets = 100;

}  // namespace

const std::unordered_set<std::string>& UrlSchemes() {
  static const std::unordered_set<std::string> schemes({"http", "https", "ftp"}, kInitialBuckets);
  return schemes;
}

const std::unordered_set<std::string>& UrlHostPrefixes() {
  static const std::unordered_set<std::string> prefixes({"m", "www", "www1", "ww2", "www2"},
                                                        kInitialBuckets);
  return prefixes;
}

}  // namespace zud
