// Line tool for escaping_oracle_test.py. Each input line is a command and hex bytes:
//   "E <hex>"  prints the standard padded base64, the URL-safe unpadded base64 and the base32
//              encodings of the bytes, blank-separated;
//   "D <hex>"  decodes the bytes as URL-safe base64 and prints "ok <hex>" or "fail".
#include <cstdio>
#include <iostream>
#include <string>

#include "strings/escaping.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  char buf[3];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof(buf), "%02x", c);
    out += buf;
  }
  return out;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string bytes = FromHex(line.size() > 2 ? line.substr(2) : "");
    if (line[0] == 'E') {
      std::string standard, web_safe, base32;
      zud::Base64Escape(bytes, &standard);
      zud::WebSafeBase64Escape(bytes, &web_safe);
      zud::Base32Encode(bytes, &base32);
      std::cout << "[" << standard << "] [" << web_safe << "] [" << base32 << "]\n";
    } else {
      std::string decoded;
      if (zud::Base64Unescape(bytes, &decoded)) {
        std::cout << "ok " << ToHex(decoded) << "\n";
      } else {
        std::cout << "fail\n";
      }
    }
  }
  return 0;
}
