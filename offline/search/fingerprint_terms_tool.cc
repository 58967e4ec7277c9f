// Prints the "fprint" bucket terms of each fingerprint read from standard input (decimal, one
// a line), blank-separated, one line per fingerprint.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "offline/search/searcher_request_helpers.h"

int main() {
  char line[64];
  while (std::fgets(line, sizeof(line), stdin) != nullptr) {
    const uint64_t f = std::strtoull(line, nullptr, 10);
    std::string out;
    for (const std::string& term : zud::FingerprintBucketTerms(f)) {
      if (!out.empty()) out += ' ';
      out += term;
    }
    std::printf("%s\n", out.c_str());
  }
  return 0;
}
