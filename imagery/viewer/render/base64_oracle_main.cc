// Reads one hex string per line from stdin and prints WebSafeBase64Encode of its bytes, one
// line each, for base64_oracle_test.py. Test-only.
#include <iostream>
#include <string>
#include <vector>

#include "imagery/viewer/render/service_urls.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    std::cout << geo_imagery_viewer_lib_render::WebSafeBase64Encode(bytes) << "\n";
  }
  return 0;
}
