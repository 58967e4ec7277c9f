/*
 * Puts a descriptor and its little-endian length at the end of a byte string, and takes them off
 * again from either a random-access source or a stream. Both readers start from the last four
 * bytes, since only these tell where the descriptor begins. The split accepts other bytes before
 * the descriptor and hands them back as a slice, while the stream reader refuses them.
 */
#include "offline/search/index/trailing_descriptor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "offline/common/io/byte_source_slice.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

// One read of this many bytes fetches the length together with any descriptor of up to 4092 bytes.
constexpr int64_t kTailRead = 4096;
constexpr uint64_t kMaxDescriptor = uint64_t{1} << 31;

// Assembles the value byte by byte, so neither the alignment of `p` nor the byte order of the host
// matters; bytes 01 02 00 00 give 513.
uint32_t LoadFixed32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace

void AppendVarint32(std::string* out, uint32_t value) {
  char buf[Varint::kMax32];
  char* end = Varint::Encode32(buf, value);
  out->append(buf, static_cast<size_t>(end - buf));
}

void AppendFixed32(std::string* out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out->append(bytes, 4);
}

bool SplitTrailingDescriptor(std::unique_ptr<ByteSource>* source, std::string* descriptor) {
  ByteSource* s = source->get();
  const int64_t size = s->Size();
  if (size < 4) return false;
  const int64_t tail_size = std::min(size, kTailRead);
  std::string tail(static_cast<size_t>(tail_size), '\0');
  if (s->Read(size - tail_size, tail_size, tail.data()).IsError()) return false;
  const int64_t length = LoadFixed32(tail.data() + tail_size - 4);
  // `size` is at least 4 here and `length` is a widened uint32, so the comparison neither wraps
  // nor goes negative.
  if (length > size - 4) return false;
  if (length > tail_size - 4) {
    // The length is at most the source size, whose bytes exist, so this buffer is bounded.
    std::string bytes(static_cast<size_t>(length), '\0');
    if (s->Read(size - 4 - length, length, bytes.data()).IsError()) return false;
    *descriptor = std::move(bytes);
  } else {
    // With a 100-byte source and length 20 the descriptor starts at 100 - 4 - 20 = 76, and the
    // slice below keeps bytes 0 to 75.
    descriptor->assign(tail.data() + tail_size - 4 - length, static_cast<size_t>(length));
  }
  *source = std::make_unique<ByteSourceSlice>(std::move(*source), 0, size - length - 4);
  return true;
}

Status AppendTrailingDescriptor(StringPiece descriptor, std::string* out) {
  if (descriptor.size() >= kMaxDescriptor) return Status(kCodeFailure, 0);
  out->append(descriptor.data(), descriptor.size());
  AppendFixed32(out, static_cast<uint32_t>(descriptor.size()));
  return Status();
}

Status ReadTrailingDescriptor(ZeroCopyInputStream* stream, std::string* descriptor) {
  std::string all;
  const void* data;
  int size;
  while (stream->Next(&data, &size)) {
    if (size > 0) all.append(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  if (all.size() < 4) return Status(kCodeFailure, 0);
  const uint64_t length = LoadFixed32(all.data() + all.size() - 4);
  // Exactly one descriptor: nothing may precede it.
  if (length != all.size() - 4) return Status(kCodeFailure, 0);
  all.resize(all.size() - 4);
  *descriptor = std::move(all);
  return Status();
}

}  // namespace zud
