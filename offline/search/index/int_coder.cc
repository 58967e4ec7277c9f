/*
 * Turns format messages into coders between unsigned integers and bytes, and implements two
 * layouts itself: a single integer of fixed byte width plus an offset, and a vector of bit-packed
 * integers. The 32-bit and 64-bit makers share templated builders, which switch on the format case
 * and build a dictionary's index and escape coders recursively. Widths and offsets are checked
 * once, at build time, and the coding methods rely on that. Vector encoding takes two calls: room
 * is reserved first, and the values are written into it later.
 */
#include "offline/search/index/int_coder.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/dictionary_coder_internal.h"

namespace zud {
namespace {

template <typename T>
constexpr int kMaxBytes = static_cast<int>(sizeof(T));

template <typename T>
using DecoderOr = StatusOr<std::unique_ptr<IntDecoder<T>>>;
template <typename T>
using EncoderOr = StatusOr<std::unique_ptr<IntEncoder<T>>>;

// Reads num_bytes little-endian bytes and adds the offset. With 2 bytes and offset 10, the bytes
// 01 02 give 0x0201 = 513, hence 523. With 0 bytes it consumes nothing and yields the offset.
template <typename T>
class FixedIntDecoder final : public IntDecoder<T> {
 public:
  FixedIntDecoder(int num_bytes, T offset)
      : num_bytes_(num_bytes), offset_(offset),
        max_stored_(std::numeric_limits<T>::max() - offset) {}

  // Short input fails before anything is consumed. A stored value that is too large fails after
  // its bytes are consumed, with *value left unwritten.
  Status Decode(StringPiece* input, T* value) const override {
    if (input->size() < static_cast<size_t>(num_bytes_)) return TranscodeFailure();
    T stored = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(input->data());
    // The cast to T comes before the shift, so the upper bytes of a 64-bit value survive. The
    // shift stays below T's width because num_bytes is at most sizeof(T).
    for (int i = 0; i < num_bytes_; ++i) stored |= static_cast<T>(p[i]) << (8 * i);
    input->remove_prefix(static_cast<size_t>(num_bytes_));
    if (stored > max_stored_) return TranscodeFailure();
    *value = stored + offset_;
    return Status();
  }

  Status Skip(StringPiece* input) const override {
    if (input->size() < static_cast<size_t>(num_bytes_)) return TranscodeFailure();
    input->remove_prefix(static_cast<size_t>(num_bytes_));
    return Status();
  }

 private:
  int num_bytes_;
  T offset_;
  T max_stored_;  // so that stored + offset cannot wrap
};

template <typename T>
class FixedIntEncoder final : public IntEncoder<T> {
 public:
  // The full width is a case of its own because shifting by all of T's bits is undefined.
  // Otherwise the limit is the largest number the bytes hold, such as 255 for one byte.
  FixedIntEncoder(int num_bytes, T offset)
      : num_bytes_(num_bytes), offset_(offset),
        max_stored_(num_bytes == kMaxBytes<T> ? std::numeric_limits<T>::max()
                    : num_bytes == 0           ? T{0}
                                               : (T{1} << (8 * num_bytes)) - 1) {}

  // Testing value < offset_ first keeps the subtraction from wrapping. One byte with offset 10
  // accepts 10 to 265; anything else fails with nothing appended.
  Status Encode(T value, std::string* out) const override {
    if (value < offset_ || value - offset_ > max_stored_) return TranscodeFailure();
    const T stored = value - offset_;
    for (int i = 0; i < num_bytes_; ++i) out->push_back(static_cast<char>(stored >> (8 * i)));
    return Status();
  }

 private:
  int num_bytes_;
  T offset_;
  T max_stored_;
};

// The fixed-width case's checks: the width for T and, for 32 bits, the offset.
template <typename T>
bool FixedIntAccepted(const IntFormat::FixedInt& fixed) {
  // A negative width is refused as well. The offset bound makes the builders' cast to T lossless.
  return fixed.num_bytes() >= 0 && fixed.num_bytes() <= kMaxBytes<T> &&
         fixed.offset() <= std::numeric_limits<T>::max();
}

// The unnamed pointer is never read: its type picks the overload, since return types cannot. The
// builders below call these for escape formats, hence the declarations ahead of them.
DecoderOr<uint32_t> MakeDecoder(const IntFormat& format, uint32_t*);
DecoderOr<uint64_t> MakeDecoder(const IntFormat& format, uint64_t*);
EncoderOr<uint32_t> MakeEncoder(const IntFormat& format, uint32_t*);
EncoderOr<uint64_t> MakeEncoder(const IntFormat& format, uint64_t*);

// Fails on a format case it does not know, and passes on the error of a nested format that cannot
// be built.
template <typename T>
DecoderOr<T> BuildDecoder(const IntFormat& format) {
  switch (format.format_case()) {
    case IntFormat::kFixedInt: {
      if (!FixedIntAccepted<T>(format.fixed_int())) return TranscodeFailure();
      return std::unique_ptr<IntDecoder<T>>(new FixedIntDecoder<T>(
          format.fixed_int().num_bytes(), static_cast<T>(format.fixed_int().offset())));
    }
    case IntFormat::kDictionary: {
      const IntFormat::Dictionary& dictionary = format.dictionary();
      // Indexes are 32-bit whatever T is; only the escape coder and the values have type T.
      auto index = MakeIntDecoder32(dictionary.index_format());
      if (!index.ok()) return std::move(index).status();
      // Stays null when the format has no escape.
      std::unique_ptr<IntDecoder<T>> escape;
      if (dictionary.has_escape_format()) {
        auto built = MakeDecoder(dictionary.escape_format(), static_cast<T*>(nullptr));
        if (!built.ok()) return std::move(built).status();
        escape = built.ValueOrDie();
      }
      // The 32-bit decoder keeps the low 32 bits of each entry.
      std::vector<T> values(dictionary.values().begin(), dictionary.values().end());
      return std::unique_ptr<IntDecoder<T>>(new DictionaryDecoder<IntDecoder<T>, T>(
          index.ValueOrDie(), std::move(escape), std::move(values)));
    }
    default:
      return TranscodeFailure();
  }
}

template <typename T>
EncoderOr<T> BuildEncoder(const IntFormat& format) {
  switch (format.format_case()) {
    case IntFormat::kFixedInt: {
      if (!FixedIntAccepted<T>(format.fixed_int())) return TranscodeFailure();
      return std::unique_ptr<IntEncoder<T>>(new FixedIntEncoder<T>(
          format.fixed_int().num_bytes(), static_cast<T>(format.fixed_int().offset())));
    }
    case IntFormat::kDictionary: {
      const IntFormat::Dictionary& dictionary = format.dictionary();
      auto index = MakeIntEncoder32(dictionary.index_format());
      if (!index.ok()) return std::move(index).status();
      std::unique_ptr<IntEncoder<T>> escape;
      if (dictionary.has_escape_format()) {
        auto built = MakeEncoder(dictionary.escape_format(), static_cast<T*>(nullptr));
        if (!built.ok()) return std::move(built).status();
        escape = built.ValueOrDie();
      }
      // Inverts the value list to map each value to its position. For a repeated value the last
      // position wins: 7, 9, 7 gives 7 -> 2 and 9 -> 1, while position ends at 3, counting the
      // repeat.
      std::map<T, uint32_t> indexes;
      uint32_t position = 0;
      for (uint64_t v : dictionary.values()) {
        // Checked before the cast, so that two different 64-bit values cannot collapse into one
        // 32-bit key.
        if (v > std::numeric_limits<T>::max()) return TranscodeFailure();
        indexes[static_cast<T>(v)] = position++;
      }
      return std::unique_ptr<IntEncoder<T>>(new DictionaryEncoder<IntEncoder<T>, T, T>(
          index.ValueOrDie(), std::move(escape), std::move(indexes), position));
    }
    default:
      return TranscodeFailure();
  }
}

DecoderOr<uint32_t> MakeDecoder(const IntFormat& format, uint32_t*) {
  return BuildDecoder<uint32_t>(format);
}
DecoderOr<uint64_t> MakeDecoder(const IntFormat& format, uint64_t*) {
  return BuildDecoder<uint64_t>(format);
}
EncoderOr<uint32_t> MakeEncoder(const IntFormat& format, uint32_t*) {
  return BuildEncoder<uint32_t>(format);
}
EncoderOr<uint64_t> MakeEncoder(const IntFormat& format, uint64_t*) {
  return BuildEncoder<uint64_t>(format);
}

// The elements of a bit-packing format and the bytes one vector takes.
Status ReadPacking(const FixedVectorIntFormat& format, std::vector<PackedElement>* elements,
                   size_t* num_bytes) {
  if (format.format_case() != FixedVectorIntFormat::kBitPacking) return TranscodeFailure();
  uint64_t bits = 0;
  for (const auto& value : format.bit_packing().values()) {
    // Compared as unsigned: a negative width is as wrong as one above 32.
    if (static_cast<uint32_t>(value.num_bits()) > 32 || value.offset() > UINT32_MAX) {
      return TranscodeFailure();
    }
    // Elements are appended as they pass, so a later failure leaves the list partly filled; the
    // makers then drop the whole object.
    elements->push_back(
        {static_cast<uint32_t>(value.num_bits()), static_cast<uint32_t>(value.offset())});
    // The sum is rounded up to whole bytes once per vector, not per element: widths 3, 5 and 9
    // make 17 bits, so 3 bytes.
    bits += static_cast<uint32_t>(value.num_bits());
  }
  *num_bytes = static_cast<size_t>((bits + 7) / 8);
  return Status();
}

}  // namespace

StatusOr<std::unique_ptr<IntDecoder<uint32_t>>> MakeIntDecoder32(const IntFormat& format) {
  return BuildDecoder<uint32_t>(format);
}
StatusOr<std::unique_ptr<IntDecoder<uint64_t>>> MakeIntDecoder64(const IntFormat& format) {
  return BuildDecoder<uint64_t>(format);
}
StatusOr<std::unique_ptr<IntEncoder<uint32_t>>> MakeIntEncoder32(const IntFormat& format) {
  return BuildEncoder<uint32_t>(format);
}
StatusOr<std::unique_ptr<IntEncoder<uint64_t>>> MakeIntEncoder64(const IntFormat& format) {
  return BuildEncoder<uint64_t>(format);
}

// Needs room for all elements and all of the vector's bytes before it consumes input. If an
// element overflows later, the input has already advanced and the earlier values are written.
Status FixedVectorIntDecoder::Decode(StringPiece* input, uint32_t* values,
                                     int64_t capacity) const {
  if (capacity < 0 || static_cast<uint64_t>(capacity) < elements_.size()) {
    return TranscodeFailure();
  }
  if (input->size() < num_bytes_) return TranscodeFailure();
  const auto* p = reinterpret_cast<const uint8_t*>(input->data());
  input->remove_prefix(num_bytes_);
  // The reader sees only the vector's bytes.
  BitReader reader(p, p + num_bytes_);
  for (size_t i = 0; i < elements_.size(); ++i) {
    const uint32_t stored = reader.ReadBits(elements_[i].num_bits);
    // Compares against the room left above the offset, so the addition below cannot wrap.
    if (stored > UINT32_MAX - elements_[i].offset) return TranscodeFailure();
    values[i] = stored + elements_[i].offset;
  }
  return Status();
}

// Appends zero bytes as a placeholder and returns where they start. The result is an index, not a
// pointer, so it stays valid when the string grows before Write is called.
StatusOr<size_t> FixedVectorIntEncoder::Reserve(std::string* out) const {
  const size_t position = out->size();
  out->append(num_bytes_, '\0');
  return position;
}

// Packs the values into a separate writer first, so a failed check leaves *out as it was. The
// values must match the elements in number and order.
Status FixedVectorIntEncoder::Write(const std::vector<uint32_t>& values, size_t position,
                                    std::string* out) const {
  if (values.size() != elements_.size()) return TranscodeFailure();
  BitWriter writer;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const PackedElement& e = elements_[i];
    // A shift of a 32-bit one by 32 is undefined, hence the separate case. Width 0 gives 0, so
    // only the offset itself can be coded.
    const uint32_t max_stored = e.num_bits == 32 ? UINT32_MAX : (uint32_t{1} << e.num_bits) - 1;
    if (values[i] < e.offset || values[i] - e.offset > max_stored) return TranscodeFailure();
    writer.WriteBits(values[i] - e.offset, e.num_bits);
  }
  // The first test keeps the subtraction in the second from wrapping.
  if (position > out->size() || out->size() - position < num_bytes_) return TranscodeFailure();
  std::string packed;
  writer.Flush(&packed);
  out->replace(position, num_bytes_, packed);
  return Status();
}

// Fills the new object's members directly; on an error the early return destroys it, so no caller
// gets a partly built coder.
StatusOr<std::unique_ptr<FixedVectorIntDecoder>> MakeFixedVectorIntDecoder(
    const FixedVectorIntFormat& format) {
  std::unique_ptr<FixedVectorIntDecoder> decoder(new FixedVectorIntDecoder());
  ZUD_RETURN_IF_ERROR(ReadPacking(format, &decoder->elements_, &decoder->num_bytes_));
  return decoder;
}

StatusOr<std::unique_ptr<FixedVectorIntEncoder>> MakeFixedVectorIntEncoder(
    const FixedVectorIntFormat& format) {
  std::unique_ptr<FixedVectorIntEncoder> encoder(new FixedVectorIntEncoder());
  ZUD_RETURN_IF_ERROR(ReadPacking(format, &encoder->elements_, &encoder->num_bytes_));
  return encoder;
}

}  // namespace zud
