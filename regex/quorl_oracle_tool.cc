// Test tool for quorl_oracle_test.py: reads lines "<pattern hex> <text hex>" and prints, for the
// leftmost-first unanchored match, "start,end" of the match and of every group ("~" for a group
// that did not take part), or "-" when nothing matches, or "error" for a bad pattern.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "regex/quorl.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string phex, thex;
    in >> phex >> thex;
    std::string pattern = FromHex(phex == "." ? "" : phex);
    std::string text = FromHex(thex == "." ? "" : thex);
    zud::Quorl re(pattern);
    if (!re.ok()) {
      std::cout << "error\n";
      continue;
    }
    int n = 1 + re.NumberOfCapturingGroups();
    std::vector<zud::StringPiece> sub(n);
    if (!re.Match(text, 0, static_cast<int64_t>(text.size()), zud::Quorl::kUnanchored, sub.data(),
                  n)) {
      std::cout << "-\n";
      continue;
    }
    for (int i = 0; i < n; i++) {
      if (i > 0) std::cout << " ";
      if (sub[i].data() == nullptr) {
        std::cout << "~";
      } else {
        long start = sub[i].data() - text.data();
        std::cout << start << "," << start + static_cast<long>(sub[i].size());
      }
    }
    std::cout << "\n";
  }
  return 0;
}
