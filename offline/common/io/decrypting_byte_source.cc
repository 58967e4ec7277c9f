/*
 * Serves plain byte ranges from an enciphered source: the stored bytes are read first, then passed
 * through the transformer under the mutex. The segmented class maps a request to whole stored
 * segments, deciphers them in a scratch buffer and copies out the part asked for. The other class
 * works directly in the caller's buffer, since its plain and stored offsets agree.
 */
#include "offline/common/io/decrypting_byte_source.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zud {

// The sizes are read through the members, not the moved-from parameters, which relies on inner_
// and decrypter_ being declared before them.
DecryptingByteSource::DecryptingByteSource(std::unique_ptr<ByteSource> inner,
                                           std::unique_ptr<BlockTransformer> decrypter)
    : inner_(std::move(inner)),
      decrypter_(std::move(decrypter)),
      segment_size_(decrypter_->SegmentSize()),
      overhead_(decrypter_->Overhead()),
      stored_size_(inner_->Size()) {}

int64_t DecryptingByteSource::Size() {
  const int64_t stored = stored_size_;
  if (stored < 0 || segment_size_ < 1) return -1;
  const int64_t stored_segment = segment_size_ + overhead_;
  // The division rounds up, so a short last segment counts its overhead too: with segments of 4096
  // + 16 bytes, 5000 stored bytes are 2 segments and 4968 plain bytes.
  return stored - overhead_ * ((stored + stored_segment - 1) / stored_segment);
}

Status DecryptingByteSource::Read(int64_t offset, int64_t n, char* buf) {
  const int64_t plain_size = Size();
  if (offset < 0 || n < 0 || plain_size < 0 || offset > plain_size || n > plain_size - offset) {
    return Status(kCodeFailure, 0);
  }
  if (n == 0) return Status();
  if (buf == nullptr) return Status(kCodeFailure, 0);
  const int64_t s = segment_size_;
  const int64_t stored_segment = s + overhead_;
  const int64_t first = offset / s;
  const int64_t last = (offset + n - 1) / s;
  const int64_t count = last - first + 1;
  // For 4968 plain bytes in segments of 4096 + 16, a read of 200 at 4000 covers segments 0 and 1
  // and fetches min(4968, 8192) + 32 = 5000 bytes.
  const int64_t stored_length = std::min(plain_size - first * s, count * s) + count * overhead_;
  std::string stored(static_cast<size_t>(stored_length), '\0');
  ZUD_RETURN_IF_ERROR(inner_->Read(first * stored_segment, stored_length, stored.data()));

  for (int64_t i = 0; i < count; ++i) {
    const int64_t segment = first + i;
    const int64_t plain_offset = segment * s;
    const int64_t plain_length = std::min(s, plain_size - plain_offset);
    char* bytes = stored.data() + i * stored_segment;
    {
      MutexLock lock(&mutex_);
      ZUD_RETURN_IF_ERROR(decrypter_->Transform(plain_offset, plain_length,
                                                plain_length + overhead_, bytes, bytes));
    }
    // The part of this segment that the request covers.
    const int64_t from = std::max(offset, plain_offset);
    const int64_t to = std::min(offset + n, plain_offset + plain_length);
    std::memcpy(buf + (from - offset), bytes + (from - plain_offset),
                static_cast<size_t>(to - from));
  }
  return Status();
}

Status OffsetDecryptingByteSource::Read(int64_t offset, int64_t n, char* buf) {
  if (offset < 0 || n < 0 || (n > 0 && buf == nullptr)) return Status(kCodeFailure, 0);
  ZUD_RETURN_IF_ERROR(inner_->Read(offset, n, buf));
  MutexLock lock(&mutex_);
  return decrypter_->Transform(offset, n, n, buf, buf);
}

std::unique_ptr<ByteSource> WrapDecryptingStream(std::unique_ptr<BlockTransformer> decrypter,
                                                 std::unique_ptr<ByteSource> inner) {
  if (decrypter->IsSegmented()) {
    return std::make_unique<DecryptingByteSource>(std::move(inner), std::move(decrypter));
  }
  return std::make_unique<OffsetDecryptingByteSource>(std::move(inner), std::move(decrypter));
}

}  // namespace zud
