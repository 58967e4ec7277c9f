// The inflate of the paint store's deflated records: one zlib or gzip stream (the framing is
// detected) that must inflate to exactly the stated size. Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_PAINT_PAINT_INFLATE_H_
#define ZUD_OFFLINE_PAINT_PAINT_INFLATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace zud {

// The most bytes `deflated_size` deflated bytes can inflate to: deflate expands at most
// 1032:1, and the slack covers the framing of tiny streams.
uint64_t MaxInflatedSize(uint64_t deflated_size);

// Inflates `input` into *output, true only when the stream ends after exactly `size` bytes.
// A size above MaxInflatedSize of the input is refused before anything is allocated.
bool InflateExactly(const uint8_t* input, size_t input_size, uint64_t size, std::string* output);
inline bool InflateRecord(const std::string& deflated, uint64_t size, std::string* output) {
  return InflateExactly(reinterpret_cast<const uint8_t*>(deflated.data()), deflated.size(), size,
                        output);
}

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_INFLATE_H_
