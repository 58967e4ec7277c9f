// A string format from the front of the input (two bytes of length, little-endian, then the
// serialized transcode.StringFormat), then values coded in it: decoding and skipping stay in
// the bytes, agree on what a value takes, and, where an encoder can be built, what decodes
// re-encodes to bytes that decode to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "offline/search/index/string_coder.h"
#include "strings/stringpiece.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t format_size = size_t{data[0]} | size_t{data[1]} << 8;
  if (format_size > size - 2) return 0;
  zud::StringFormat format;
  if (!format.ParseFromArray(data + 2, static_cast<int>(format_size))) return 0;
  auto decoder = zud::MakeStringDecoder(format);
  if (!decoder.ok()) return 0;
  auto encoder = zud::MakeStringEncoder(format);

  // An exact copy of the values, so that a read past the end is seen.
  const size_t length = size - 2 - format_size;
  std::unique_ptr<char[]> bytes(new char[length]);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(data[2 + format_size + i]);
  zud::StringPiece input(bytes.get(), length);
  for (int i = 0; i < 16 && !input.empty(); ++i) {
    zud::StringPiece decoding = input;
    zud::StringPiece skipping = input;
    std::string value;
    const bool decoded = decoder.value()->Decode(&decoding, &value).ok();
    const bool skipped = decoder.value()->Skip(&skipping).ok();
    if (decoding.size() > input.size()) std::abort();
    if (!decoded) break;
    if (!skipped || skipping.size() != decoding.size()) std::abort();
    if (encoder.ok()) {
      std::string coded;
      if (encoder.value()->Encode(value, &coded).ok()) {
        zud::StringPiece again(coded);
        std::string round_trip;
        if (!decoder.value()->Decode(&again, &round_trip).ok() || round_trip != value ||
            !again.empty()) {
          std::abort();
        }
      }
    }
    input = decoding;
  }
  return 0;
}
