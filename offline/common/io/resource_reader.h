// ResourceReader: the zero-copy input stream over one downloaded resource file. The file is
//
//   varint L | L header bytes | payload
//
// where the header is a serialized lumo_zud_offline.ResourceResponseHeader (its checksum
// field, when present, is the Adler-32 of the header bytes less their last five, and is
// written last). The payload is enciphered with AES-128-CTR (key stream from offset 0 at the
// first payload byte) when the header's payload encoding carries a nonce, compressed with xz
// or zlib/gzip as the encoding says, and after decompression begins with
// `inner_header_length` bytes of further header fields, merged into the header. The rest is
// the resource content, or a delta against a base stream (DeltaDecoder) when header field 6
// is non-empty. Every block of the whole file is checked against the SHA-256 digests of the
// lumo_zud_offline.common.FileVerificationInfo that the caller passes with it, before any
// byte of the block is used.
//
// Failures are Status(kCodeFailure, 200 to 221) of detail_codes.h, or the decrypter's 300 to
// 322, and are sticky: Next then answers false for ever. Creation reports what it can check
// at once; digests of later blocks, the decompressor's end state and the delta's checksums
// are checked as the data flows and at its end, so a consumer must read until Next answers
// false and then look at status() before trusting anything it read. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_RESOURCE_READER_H_
#define ZUD_OFFLINE_COMMON_IO_RESOURCE_READER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/delta_decoder.h"
#include "offline/common/io/gzip_input_stream.h"
#include "offline/common/io/system_calls.h"
#include "offline/common/io/transforming_input_stream.h"
#include "offline/common/io/xz_input_stream.h"
#include "proto/client/offline_api_protos.pb.h"
#include "serialization/zero_copy_stream.h"
#include "util/status.h"

namespace zud {

class ResourceReader : public ZeroCopyInputStream {
 public:
  static constexpr int kBufferSize = 0x10000;

  // Opens the file at `path` (a file that cannot be opened is detail 200, and so is a path
  // that names no regular file, refused without blocking and with a text that says so).
  // `key` is the payload key, empty for a payload that is not enciphered; `verification` the
  // serialized verification information. Never null; check status() before reading.
  static std::unique_ptr<ResourceReader> Create(
      const std::string& path, const std::string& key, const std::string& verification,
      SystemCalls::Holder* holder = SystemCalls::Default());
  // The same over an already open stream of the file's bytes (null is detail 200).
  static std::unique_ptr<ResourceReader> CreateFromStream(
      std::unique_ptr<ZeroCopyInputStream> file, const std::string& key,
      const std::string& verification);

  ResourceReader(const ResourceReader&) = delete;
  ResourceReader& operator=(const ResourceReader&) = delete;
  ~ResourceReader() override;

  // While a delta waits for its base, Next records 213 and Skip 214. Skip reads the skipped
  // bytes, so they are verified like the rest.
  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override;

  // OK, or the first failure; a recorded detail of 0 reads as 221.
  Status status() const;
  // The header as read from the file, with the continuation merged in.
  const lumo_zud_offline::ResourceResponseHeader& header() const { return header_; }
  // Whether the content is a delta still waiting for SetBaseStream.
  bool delta_pending() const { return delta_pending_; }
  // Makes the content the delta applied to `base` (not owned). Only while a delta is
  // pending; otherwise records 212 and answers false. `base` is read only inside Next and
  // Skip while the delta lasts, and none of its bytes are held between calls: it need only
  // stay valid while the reader is read, may be destroyed before the reader (a caller that
  // stops reading part-way included), and once the content has ended it stands just after
  // the delta's last window.
  bool SetBaseStream(ZeroCopyInputStream* base);

 private:
  ResourceReader() = default;

  Status Init(const std::string& key, const std::string& verification);
  Status ReadHeader();
  Status MergeContinuation();
  // The failure that the streams show, first match wins; OK when none.
  Status Validate() const;
  // After the content ended: verifies the rest of the file, validates, releases the stream.
  void Finish();
  void Record(Status status);

  Status status_;
  bool delta_pending_ = false;
  lumo_zud_offline::ResourceResponseHeader header_;
  int64_t compression_ = 0;
  bool enciphered_ = false;
  int64_t final_count_ = 0;

  // Each stream reads the one before it; destroyed from the last back to the file.
  std::unique_ptr<ZeroCopyInputStream> file_;
  std::unique_ptr<TransformingInputStream> verifying_;
  std::unique_ptr<ZeroCopyInputStream> decrypted_;
  std::unique_ptr<ZeroCopyInputStream> decompressed_;
  std::unique_ptr<ZeroCopyInputStream> final_;
  // Typed views of the streams above, for their failure states.
  TransformingInputStream* decrypting_ = nullptr;
  XzInputStream* xz_ = nullptr;
  GzipInputStream* gzip_ = nullptr;
  DeltaDecoder* delta_ = nullptr;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_RESOURCE_READER_H_
