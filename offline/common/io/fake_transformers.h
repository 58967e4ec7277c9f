// Test helpers: block transformers and an encryptor whose output is easy to predict.
//
// KeyedXorTransformer turns stored bytes into plain ones by XOR with a key stream that depends
// on the absolute plain offset, so a block transformed at the wrong offset comes out wrong.
// With an overhead, each stored block carries that many trailer bytes holding the block's
// plain offset modulo 256, checked on Transform. Counts its calls.
#ifndef ZUD_OFFLINE_COMMON_IO_FAKE_TRANSFORMERS_H_
#define ZUD_OFFLINE_COMMON_IO_FAKE_TRANSFORMERS_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "offline/common/io/block_transformer.h"

namespace zud {

constexpr int kFakeErrorCode = 320;

inline char KeyByte(int64_t offset) { return static_cast<char>((offset * 7 + 3) & 0xFF); }

class KeyedXorTransformer : public BlockTransformer {
 public:
  KeyedXorTransformer(int32_t segment_size, int overhead, int* calls = nullptr,
                      int64_t* ended_at = nullptr)
      : segment_size_(segment_size), overhead_(overhead), calls_(calls), ended_at_(ended_at) {}

  // Stored form of plain[0, n) beginning at plain offset 0, cut into segments.
  static std::string Store(const std::string& plain, int32_t segment_size, int overhead) {
    std::string stored;
    const size_t step = segment_size > 0 ? static_cast<size_t>(segment_size) : plain.size();
    for (size_t at = 0; at < plain.size(); at += step) {
      const size_t n = std::min(step, plain.size() - at);
      for (size_t i = 0; i < n; ++i) {
        stored.push_back(static_cast<char>(plain[at + i] ^ KeyByte(static_cast<int64_t>(at + i))));
      }
      stored.append(static_cast<size_t>(overhead), static_cast<char>(at & 0xFF));
    }
    return stored;
  }

  Status Transform(int64_t plain_offset, int64_t plain_length, int64_t input_length,
                   const char* in, char* out) override {
    if (calls_ != nullptr) ++*calls_;
    if (input_length != plain_length + overhead_) return Status(kCodeFailure, kFakeErrorCode);
    for (int i = 0; i < overhead_; ++i) {
      if (in[plain_length + i] != static_cast<char>(plain_offset & 0xFF)) {
        return Status(kCodeFailure, kFakeErrorCode);
      }
    }
    for (int64_t i = 0; i < plain_length; ++i) out[i] = in[i] ^ KeyByte(plain_offset + i);
    return Status();
  }
  int Overhead() override { return overhead_; }
  bool IsSegmented() override { return segment_size_ > 0; }
  int32_t SegmentSize() override { return segment_size_; }
  Status AtEndOfStream(int64_t plain_length) override {
    if (ended_at_ != nullptr) *ended_at_ = plain_length;
    return Status();
  }

 private:
  const int32_t segment_size_;
  const int overhead_;
  int* const calls_;
  int64_t* const ended_at_;
};

// Seals a segment by appending `overhead` bytes of its segment number, XOR-ing the payload
// with 0x5A. `wrong_length` makes it report one byte too many.
class FakeSegmentEncryptor : public BlockEncryptor {
 public:
  FakeSegmentEncryptor(int32_t segment_size, int overhead, bool wrong_length = false)
      : segment_size_(segment_size), overhead_(overhead), wrong_length_(wrong_length) {}

  StatusOr<int64_t> Transform(int64_t plain_length, const char* in, int64_t capacity,
                              char* out) override {
    if (plain_length + overhead_ > capacity) return Status(kCodeFailure, 313);
    for (int64_t i = 0; i < plain_length; ++i) out[i] = static_cast<char>(in[i] ^ 0x5A);
    std::memset(out + plain_length, '0' + segment_++, static_cast<size_t>(overhead_));
    return plain_length + overhead_ + (wrong_length_ ? 1 : 0);
  }
  int Overhead() override { return overhead_; }
  int32_t SegmentSize() override { return segment_size_; }

 private:
  const int32_t segment_size_;
  const int overhead_;
  const bool wrong_length_;
  int segment_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_FAKE_TRANSFORMERS_H_
