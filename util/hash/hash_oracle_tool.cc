// Line tool for hash_model_test.py: each line is "<hex bytes> <decimal seed>"; prints Hash64,
// Hash64A, Hash64StringWithSeed and Hash32String of the bytes in hex.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "util/hash/hash.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string hex;
    uint64_t seed = 0;
    if (line[0] == ' ') {
      in >> seed;
    } else {
      in >> hex >> seed;
    }
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %08" PRIx32 "\n",
                zud::Hash64(bytes.data(), bytes.size()), zud::Hash64A(bytes.data(), bytes.size()),
                zud::Hash64StringWithSeed(bytes.data(), bytes.size(), seed),
                zud::Hash32String(bytes.data(), bytes.size()));
  }
  return 0;
}
