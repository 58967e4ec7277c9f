/*
 * Moves integers and raw bytes through cursors over a buffer: reads check what remains before buf_
 * advances, and writes call Ensure before they store. Fixed-width values are split into and built
 * from single bytes, so their order does not depend on the machine, and they pass through GetN and
 * PutN. Varints are handed to Varint; a parse that returns null leaves buf_ where it was.
 */
#include "util/coding/coder.h"

#include <algorithm>
#include <cstring>

#include "base/logging.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

// Passed to CHECK_AT as the reported place of a failed check. The death test matches
// "coder.cc:39", so these values and that pattern change together.
constexpr char kLogFile[] = ".//util/coding/coder.cc";
constexpr int kEnsureAllowedLine = 39;
constexpr int kAvailLine = 57;

}  // namespace

void Decoder::Reset(const void* data, size_t size) {
  orig_ = static_cast<const char*>(data);
  buf_ = orig_;
  limit_ = orig_ + size;
}

bool Decoder::GetVarint32(uint32_t* value) {
  const char* next = Varint::Parse32WithLimit(buf_, limit_, value);
  if (next == nullptr) return false;
  buf_ = next;
  return true;
}

bool Decoder::GetVarint64(uint64_t* value) {
  // With ten bytes left no valid varint can run past limit_, so the unbounded Parse64 may be used.
  // It expects a first byte with the high bit set, which is why one-byte values are taken here
  // first.
  if (avail() >= static_cast<size_t>(Varint::kMax64)) {
    if (static_cast<uint8_t>(*buf_) < 0x80) {
      *value = static_cast<uint8_t>(*buf_++);
      return true;
    }
    const char* next = Varint::Parse64(buf_, value);
    if (next == nullptr) return false;
    buf_ = next;
    return true;
  }
  const char* next = Varint::Parse64WithLimit(buf_, limit_, value);
  if (next == nullptr) return false;
  buf_ = next;
  return true;
}

bool Decoder::GetN(void* dst, size_t n) {
  if (avail() < n) return false;
  std::memcpy(dst, buf_, n);
  buf_ += n;
  return true;
}

bool Decoder::Skip(size_t n) {
  if (avail() < n) return false;
  buf_ += n;
  return true;
}

bool Decoder::Get8(uint8_t* value) { return GetN(value, 1); }

bool Decoder::Get32(uint32_t* value) {
  uint8_t b[4];
  if (!GetN(b, sizeof(b))) return false;
  *value = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool Decoder::Get64(uint64_t* value) {
  uint32_t low, high;
  const char* start = buf_;
  // With 7 bytes left the first half succeeds and the second fails, so the position is put back by
  // hand.
  if (!Get32(&low) || !Get32(&high)) {
    buf_ = start;
    return false;
  }
  *value = uint64_t{high} << 32 | low;
  return true;
}

Encoder::Encoder() : growable_(true) {}

Encoder::Encoder(void* buffer, size_t size)
    : orig_(static_cast<char*>(buffer)), buf_(orig_), limit_(orig_ + size) {}

Encoder::~Encoder() = default;

// The parameter is named N so that the check reads as the system logs it.
void Encoder::EnsureSlowPath(size_t N) {
  CHECK_AT(kLogFile, kEnsureAllowedLine, ensure_allowed());
  const size_t used = length();
  // With 10 bytes used, N = 3 gives max(20, 13) = 20 and N = 15 gives max(20, 25) = 25.
  const size_t new_size = std::max(2 * used, used + N);
  auto grown = std::make_unique<char[]>(new_size);
  // Must precede the move below, which frees the old growable buffer that orig_ still points to.
  if (used > 0) std::memcpy(grown.get(), orig_, used);
  underlying_ = std::move(grown);
  orig_ = underlying_.get();
  buf_ = orig_ + used;
  limit_ = orig_ + new_size;
  CHECK_AT(kLogFile, kAvailLine, avail() >= N);
}

void Encoder::PutVarint32(uint32_t value) {
  // Reserves the longest form, so a fixed buffer needs 5 free bytes even for a value that takes
  // one.
  Ensure(Varint::kMax32);
  buf_ = Varint::Encode32(buf_, value);
}

void Encoder::PutVarint64(uint64_t value) {
  Ensure(Varint::kMax64);
  buf_ = Varint::Encode64(buf_, value);
}

void Encoder::Put8(uint8_t value) { PutN(&value, 1); }

void Encoder::Put32(uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  PutN(b, sizeof(b));
}

void Encoder::Put64(uint64_t value) {
  Put32(static_cast<uint32_t>(value));
  Put32(static_cast<uint32_t>(value >> 32));
}

void Encoder::PutN(const void* src, size_t n) {
  Ensure(n);
  // buf_ is null in a growable encoder that has not grown yet, and memcpy may not be given null
  // even for zero bytes.
  if (n > 0) std::memcpy(buf_, src, n);
  buf_ += n;
}

}  // namespace zud
