// ByteSource decorators that decipher another source on every read:
//   DecryptingByteSource        a segmented transformer: each stored segment is segment size
//                               + overhead bytes and is transformed on its own;
//   OffsetDecryptingByteSource  an unsegmented one (counter mode): bytes at their offsets.
// Transform calls are serialised with a Mutex (decrypters are not reentrant); the stored bytes
// are read outside the lock, so reads may come from several threads.
#ifndef ZUD_OFFLINE_COMMON_IO_DECRYPTING_BYTE_SOURCE_H_
#define ZUD_OFFLINE_COMMON_IO_DECRYPTING_BYTE_SOURCE_H_

#include <cstdint>
#include <memory>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/block_transformer.h"
#include "offline/common/io/byte_source.h"
#include "util/status.h"

namespace zud {

class DecryptingByteSource : public ByteSource {
 public:
  // Owns both. The decrypter must be segmented with a segment size of at least 1.
  DecryptingByteSource(std::unique_ptr<ByteSource> inner,
                       std::unique_ptr<BlockTransformer> decrypter);

  // offset >= 0 and offset + n <= Size(), else Status(kCodeFailure, 0); the decrypter's error
  // otherwise.
  Status Read(int64_t offset, int64_t n, char* buf) override;
  // The plain size: stored size less the overhead of every segment; -1 when the inner size is
  // unknown. A stored size whose last segment is shorter than the overhead gives a size that
  // the reads' bounds reject. The stored size is taken once, when the source is made (every
  // read checks its bounds, and the stored files do not change while they are read).
  int64_t Size() override;

 private:
  const std::unique_ptr<ByteSource> inner_;
  Mutex mutex_;
  const std::unique_ptr<BlockTransformer> decrypter_ ZUD_PT_GUARDED_BY(mutex_);
  const int64_t segment_size_;
  const int64_t overhead_;
  const int64_t stored_size_;
};

class OffsetDecryptingByteSource : public ByteSource {
 public:
  OffsetDecryptingByteSource(std::unique_ptr<ByteSource> inner,
                             std::unique_ptr<BlockTransformer> decrypter)
      : inner_(std::move(inner)), decrypter_(std::move(decrypter)) {}

  Status Read(int64_t offset, int64_t n, char* buf) override;
  int64_t Size() override { return inner_->Size(); }

 private:
  const std::unique_ptr<ByteSource> inner_;
  Mutex mutex_;
  const std::unique_ptr<BlockTransformer> decrypter_ ZUD_PT_GUARDED_BY(mutex_);
};

// A DecryptingByteSource when the decrypter is segmented, else an OffsetDecryptingByteSource.
std::unique_ptr<ByteSource> WrapDecryptingStream(std::unique_ptr<BlockTransformer> decrypter,
                                                 std::unique_ptr<ByteSource> inner);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_DECRYPTING_BYTE_SOURCE_H_
