// ExactBytes: a copy of some bytes in a heap block of exactly their size, so that
// AddressSanitizer reports any read past the last byte (a std::string may hold spare capacity
// behind its bytes).
#ifndef ZUD_OFFLINE_SEARCH_TESTING_EXACT_BYTES_H_
#define ZUD_OFFLINE_SEARCH_TESTING_EXACT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace zud {

class ExactBytes {
 public:
  explicit ExactBytes(const std::string& bytes)
      : size_(bytes.size()), block_(new uint8_t[bytes.size()]) {
    if (size_ > 0) std::memcpy(block_.get(), bytes.data(), size_);
  }
  const uint8_t* data() const { return block_.get(); }
  const uint8_t* end() const { return block_.get() + size_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> block_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_EXACT_BYTES_H_
