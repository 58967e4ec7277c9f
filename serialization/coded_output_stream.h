// CodedOutputStream: encodes varints, sign-extended varints, little-endian words and raw bytes
// into the chunks of a ZeroCopyOutputStream, and computes the encoded sizes serializers need
// before they write. The static *ToArray forms write into memory the caller has sized.
//
// A sink that yields no more space sets HadError; the bytes that did not fit are dropped.
// Destroying the stream (or Trim) gives the unused tail of the chunk back to the sink, which
// then holds exactly the bytes written.
//
// Not thread-safe: one thread per stream.
#ifndef ZUD_SERIALIZATION_CODED_OUTPUT_STREAM_H_
#define ZUD_SERIALIZATION_CODED_OUTPUT_STREAM_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "serialization/zero_copy_stream.h"

namespace zud {

class CodedOutputStream {
 public:
  static constexpr int kMaxVarint32Bytes = 5;
  static constexpr int kMaxVarintBytes = 10;

  // With `eager_refresh` a chunk is fetched at once (a sink without space is an error only
  // once something is written).
  explicit CodedOutputStream(ZeroCopyOutputStream* output, bool eager_refresh = true);
  CodedOutputStream(const CodedOutputStream&) = delete;
  CodedOutputStream& operator=(const CodedOutputStream&) = delete;
  ~CodedOutputStream() { Trim(); }

  void Trim();

  bool HadError() const { return had_error_; }
  int ByteCount() const { return total_bytes_ - buffer_size_; }

  void WriteRaw(const void* data, int size);
  void WriteString(const std::string& s) { WriteRaw(s.data(), static_cast<int>(s.size())); }

  void WriteVarint32(uint32_t value) {
    if (buffer_size_ >= kMaxVarint32Bytes) {
      uint8_t* end = WriteVarint32ToArray(value, buffer_);
      Advance(static_cast<int>(end - buffer_));
    } else {
      WriteVarint32Slow(value);
    }
  }
  void WriteVarint64(uint64_t value);
  void WriteVarint32SignExtended(int32_t value) {
    if (value < 0) {
      WriteVarint64(static_cast<uint64_t>(static_cast<int64_t>(value)));
    } else {
      WriteVarint32(static_cast<uint32_t>(value));
    }
  }
  void WriteTag(uint32_t tag) { WriteVarint32(tag); }
  void WriteLittleEndian32(uint32_t value);
  void WriteLittleEndian64(uint64_t value);

  // Writers into memory with room for the encoding; each returns the byte past what it wrote.
  static uint8_t* WriteVarint32ToArray(uint32_t value, uint8_t* target) {
    while (value >= 0x80) {
      *target++ = static_cast<uint8_t>(value | 0x80);
      value >>= 7;
    }
    *target++ = static_cast<uint8_t>(value);
    return target;
  }
  static uint8_t* WriteVarint64ToArray(uint64_t value, uint8_t* target);
  static uint8_t* WriteVarint32SignExtendedToArray(int32_t value, uint8_t* target) {
    if (value < 0) {
      return WriteVarint64ToArray(static_cast<uint64_t>(static_cast<int64_t>(value)), target);
    }
    return WriteVarint32ToArray(static_cast<uint32_t>(value), target);
  }
  static uint8_t* WriteTagToArray(uint32_t tag, uint8_t* target) {
    return WriteVarint32ToArray(tag, target);
  }
  static uint8_t* WriteLittleEndian32ToArray(uint32_t value, uint8_t* target) {
    for (int i = 0; i < 4; ++i) target[i] = static_cast<uint8_t>(value >> (8 * i));
    return target + 4;
  }
  static uint8_t* WriteLittleEndian64ToArray(uint64_t value, uint8_t* target) {
    for (int i = 0; i < 8; ++i) target[i] = static_cast<uint8_t>(value >> (8 * i));
    return target + 8;
  }
  static uint8_t* WriteRawToArray(const void* data, int size, uint8_t* target) {
    if (size > 0) memcpy(target, data, size);
    return target + size;
  }
  static uint8_t* WriteStringToArray(const std::string& s, uint8_t* target) {
    return WriteRawToArray(s.data(), static_cast<int>(s.size()), target);
  }

  // Encoded sizes.
  static int VarintSize32(uint32_t value) {
    if (value < (1u << 7)) return 1;
    if (value < (1u << 14)) return 2;
    if (value < (1u << 21)) return 3;
    if (value < (1u << 28)) return 4;
    return 5;
  }
  static int VarintSize64(uint64_t value) {
    int size = 1;
    while (value >= 0x80) {
      value >>= 7;
      ++size;
    }
    return size;
  }
  static int VarintSize32SignExtended(int32_t value) {
    return value < 0 ? kMaxVarintBytes : VarintSize32(static_cast<uint32_t>(value));
  }

 private:
  void Advance(int amount) {
    buffer_ += amount;
    buffer_size_ -= amount;
  }
  bool Refresh();
  void WriteVarint32Slow(uint32_t value);

  ZeroCopyOutputStream* output_;
  uint8_t* buffer_ = nullptr;
  int buffer_size_ = 0;
  int total_bytes_ = 0;
  bool had_error_ = false;
};

}  // namespace zud

#endif  // ZUD_SERIALIZATION_CODED_OUTPUT_STREAM_H_
