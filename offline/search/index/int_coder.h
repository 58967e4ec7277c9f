// Integer transcoders: the coders of the index's integer columns, built from the formats of
// transcode.IntFormat (one value at a time, 32- or 64-bit) and transcode.FixedVectorIntFormat
// (bit-packed vectors of small numbers).
//
//   fixed_int    each value - offset in num_bytes little-endian bytes (none when num_bytes is 0:
//                every value is the offset)
//   dictionary   an index (a 32-bit coder); the index equal to the number of entries escapes
//                to the value itself, coded with escape_format
//   bit_packing  the stored numbers of a vector's elements one after another, each in its
//                num_bits bits, least significant bit first, padded with zero bits to a byte
//
// Decoders read from the front of a StringPiece and consume exactly the value's bytes; encoders
// append what the decoder consumes. Every failure made here is code 2, detail 0; failures of
// nested coders pass unchanged. Decoders and encoders are immutable after building and may be
// shared between threads.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_INT_CODER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_INT_CODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "proto/search/transcode.pb.h"
#include "strings/stringpiece.h"
#include "util/statusor.h"

namespace zud {

using IntFormat = lumo_zud_offline::search::transcode::IntFormat;
using FixedVectorIntFormat = lumo_zud_offline::search::transcode::FixedVectorIntFormat;

// The failure of every transcoder.
inline Status TranscodeFailure() { return Status(kCodeFailure, 0); }

template <typename T>
class IntDecoder {
 public:
  virtual ~IntDecoder() = default;
  // Decodes one value from the front of `input`, consuming its bytes. On failure the input may
  // be advanced and the value is unspecified.
  virtual Status Decode(StringPiece* input, T* value) const = 0;
  // Consumes the bytes of one value.
  virtual Status Skip(StringPiece* input) const = 0;
};

template <typename T>
class IntEncoder {
 public:
  virtual ~IntEncoder() = default;
  // Appends the coded `value`; fails on a value the format cannot hold (bytes may have been
  // appended then).
  virtual Status Encode(T value, std::string* out) const = 0;
};

// The builders reject a format without a case, a fixed width outside 0 to 4 (32-bit) or 0 to 8
// (64-bit) bytes, a 32-bit offset above 0xFFFFFFFF, a dictionary without index_format, and
// (32-bit encoders) dictionary values above 0xFFFFFFFF.
StatusOr<std::unique_ptr<IntDecoder<uint32_t>>> MakeIntDecoder32(const IntFormat& format);
StatusOr<std::unique_ptr<IntDecoder<uint64_t>>> MakeIntDecoder64(const IntFormat& format);
StatusOr<std::unique_ptr<IntEncoder<uint32_t>>> MakeIntEncoder32(const IntFormat& format);
StatusOr<std::unique_ptr<IntEncoder<uint64_t>>> MakeIntEncoder64(const IntFormat& format);

// The elements of a bit-packed vector format: width (0 to 32) and offset of each.
struct PackedElement {
  uint32_t num_bits;
  uint32_t offset;
};

class FixedVectorIntDecoder {
 public:
  // Decodes one vector into values[0 .. size() - 1]: fails, before consuming anything, when
  // `capacity` is below size(); then takes num_bytes() bytes. Entries from size() on are left
  // alone. Allocates nothing.
  Status Decode(StringPiece* input, uint32_t* values, int64_t capacity) const;

  size_t size() const { return elements_.size(); }
  size_t num_bytes() const { return num_bytes_; }

 private:
  friend StatusOr<std::unique_ptr<FixedVectorIntDecoder>> MakeFixedVectorIntDecoder(
      const FixedVectorIntFormat&);
  std::vector<PackedElement> elements_;
  size_t num_bytes_ = 0;
};

class FixedVectorIntEncoder {
 public:
  // Appends num_bytes() zero bytes to `out` and returns where they start.
  StatusOr<size_t> Reserve(std::string* out) const;
  // Packs `values` (exactly one per element) over the bytes reserved at `position` of `out`.
  // On failure the reserved bytes are left as they were.
  Status Write(const std::vector<uint32_t>& values, size_t position, std::string* out) const;

  size_t size() const { return elements_.size(); }
  size_t num_bytes() const { return num_bytes_; }

 private:
  friend StatusOr<std::unique_ptr<FixedVectorIntEncoder>> MakeFixedVectorIntEncoder(
      const FixedVectorIntFormat&);
  std::vector<PackedElement> elements_;
  size_t num_bytes_ = 0;
};

// Both reject a format without bit_packing, and an element wider than 32 bits (or of negative
// width) or with an offset above 0xFFFFFFFF.
StatusOr<std::unique_ptr<FixedVectorIntDecoder>> MakeFixedVectorIntDecoder(
    const FixedVectorIntFormat& format);
StatusOr<std::unique_ptr<FixedVectorIntEncoder>> MakeFixedVectorIntEncoder(
    const FixedVectorIntFormat& format);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_INT_CODER_H_
