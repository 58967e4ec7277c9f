// Reading the oracle files that tools/wharle writes at build time, for the engine's tests.
#ifndef ZUD_LEARNING_WHARLE_TESTING_ORACLES_H_
#define ZUD_LEARNING_WHARLE_TESTING_ORACLES_H_

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zud {
namespace wharle {

inline std::string ReadOracleFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads little-endian values off the front of a byte string.
class OracleReader {
 public:
  explicit OracleReader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool done() const { return pos_ >= bytes_.size(); }
  bool ok() const { return ok_; }
  template <typename T>
  std::vector<T> Take(size_t count) {
    std::vector<T> out(count);
    if (pos_ + count * sizeof(T) > bytes_.size()) {
      ok_ = false;
      return out;
    }
    if (count > 0) std::memcpy(out.data(), bytes_.data() + pos_, count * sizeof(T));
    pos_ += count * sizeof(T);
    return out;
  }
  template <typename T>
  T TakeOne() {
    return Take<T>(1)[0];
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_TESTING_ORACLES_H_
