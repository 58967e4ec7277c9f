#include "offline/common/io/resource_reader.h"

#include <zlib.h>

#include <utility>
#include <vector>

#include "base/port/regular_file.h"
#include "offline/common/io/block_verifier.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/file_input_stream.h"
#include "offline/common/io/offset_view_input_stream.h"
#include "offline/common/io/stream_skip.h"
#include "serialization/coded_input_stream.h"
#include "serialization/wire_format_lite.h"

namespace zud {
namespace {

constexpr int64_t kCompressionNone = 0;
constexpr int64_t kCompressionXz = 1;
constexpr int64_t kCompressionZlib = 2;

// The header's checksum field: one tag byte and four value bytes, written last.
constexpr uint32_t kChecksumFieldLength = 5;

Status Failure(int detail) { return Status(kCodeFailure, detail); }

// The encoding's compression value. A value that the schema's enum does not know is kept
// among the unknown fields; it is read from there so that it is refused rather than taken
// for "none".
int64_t CompressionValue(const lumo_zud_offline::ResourcePayloadEncoding& encoding) {
  int64_t value = encoding.compression();
  const std::string& unknown = encoding.unknown_fields();
  CodedInputStream in(reinterpret_cast<const uint8_t*>(unknown.data()),
                      static_cast<int>(unknown.size()));
  for (uint32_t tag; (tag = in.ReadTag()) != 0;) {
    if (WireFormatLite::GetTagFieldNumber(tag) == 1 &&
        WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_VARINT) {
      uint64_t raw;
      if (!in.ReadVarint64(&raw)) break;
      value = static_cast<int64_t>(raw);
    } else if (!WireFormatLite::SkipField(&in, tag)) {
      break;
    }
  }
  return value;
}

// Reads `stream` to its end; false when it fails first.
bool Drain(TransformingInputStream* stream) {
  const void* data;
  int size;
  while (stream->Next(&data, &size)) {
  }
  return !stream->failed();
}

}  // namespace

std::unique_ptr<ResourceReader> ResourceReader::Create(const std::string& path,
                                                       const std::string& key,
                                                       const std::string& verification,
                                                       SystemCalls::Holder* holder) {
  std::unique_ptr<FileInputStream> file = NewFileInputStream(path, kBufferSize, holder);
  if (file->error() == kNotRegularFileError) {
    // Refused before anything is read, like a file that cannot be opened; the text says why.
    std::unique_ptr<ResourceReader> reader(new ResourceReader());
    reader->Record(Status(kCodeFailure, kResourceNoFileStream,
                          "the resource file is not a regular file"));
    return reader;
  }
  if (file->error() != 0) file.reset();
  return CreateFromStream(std::move(file), key, verification);
}

std::unique_ptr<ResourceReader> ResourceReader::CreateFromStream(
    std::unique_ptr<ZeroCopyInputStream> file, const std::string& key,
    const std::string& verification) {
  std::unique_ptr<ResourceReader> reader(new ResourceReader());
  reader->file_ = std::move(file);
  reader->Record(reader->Init(key, verification));
  reader->Record(reader->Validate());
  return reader;
}

ResourceReader::~ResourceReader() = default;

void ResourceReader::Record(Status status) {
  if (status_.ok() && status.IsError()) status_ = std::move(status);
}

Status ResourceReader::Init(const std::string& key, const std::string& verification) {
  if (file_ == nullptr) return Failure(kResourceNoFileStream);
  if (verification.empty()) return Failure(kResourceEmptyVerificationInfo);
  lumo_zud_offline::common::FileVerificationInfo info;
  if (!info.ParseFromString(verification)) return Failure(kResourceBadVerificationInfo);
  std::vector<std::string> digests(info.block_digests().begin(), info.block_digests().end());
  verifying_ = std::make_unique<TransformingInputStream>(
      std::make_unique<BlockVerifier>(info.block_size(), std::move(digests)), file_.get());

  ZUD_RETURN_IF_ERROR(ReadHeader());

  const lumo_zud_offline::ResourcePayloadEncoding& encoding = header_.payload_encoding();
  const std::string& nonce = encoding.encryption_parameters();
  if (!key.empty() && !nonce.empty()) {
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter,
                         CreateCtrDecrypter(key, nonce));
    auto decrypting = std::make_unique<TransformingInputStream>(std::move(decrypter),
                                                                verifying_.get());
    decrypting_ = decrypting.get();
    decrypted_ = std::move(decrypting);
    enciphered_ = true;
  } else if (!key.empty()) {
    return Failure(kResourceKeyWithoutNonce);
  } else if (!nonce.empty()) {
    return Failure(kResourceNonceWithoutKey);
  } else {
    decrypted_ = std::make_unique<OffsetViewInputStream>(verifying_.get());
  }

  compression_ = CompressionValue(encoding);
  if (compression_ == kCompressionXz) {
    auto xz = std::make_unique<XzInputStream>(decrypted_.get());
    xz_ = xz.get();
    decompressed_ = std::move(xz);
    // A decoder that cannot be set up would read as an empty payload.
    if (!xz_->ok()) return Failure(kResourceXzFailed);
  } else if (compression_ == kCompressionZlib) {
    auto gzip = std::make_unique<GzipInputStream>(decrypted_.get(), GzipInputStream::AUTO,
                                                  kBufferSize);
    gzip_ = gzip.get();
    decompressed_ = std::move(gzip);
  } else if (compression_ == kCompressionNone) {
    decompressed_ = std::make_unique<OffsetViewInputStream>(decrypted_.get());
  } else {
    return Failure(kResourceUnknownCompression);
  }

  ZUD_RETURN_IF_ERROR(MergeContinuation());

  if (header_.field_6().empty()) {
    final_ = std::make_unique<OffsetViewInputStream>(decompressed_.get());
  } else {
    delta_pending_ = true;
  }
  return Status();
}

Status ResourceReader::ReadHeader() {
  // The coded stream gives back what it buffered beyond the header when it goes out of scope.
  CodedInputStream in(verifying_.get());
  uint32_t length;
  if (!in.ReadVarint32(&length)) return Failure(kResourceHeaderLengthUnreadable);
  std::string bytes;
  if (length > static_cast<uint32_t>(INT32_MAX) ||
      !in.ReadString(&bytes, static_cast<int>(length))) {
    return Failure(kResourceHeaderUnreadable);
  }
  if (!header_.ParseFromString(bytes)) return Failure(kResourceHeaderUnparsable);
  if (header_.has_checksum()) {
    if (length < kChecksumFieldLength) return Failure(kResourceHeaderTooShortForChecksum);
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                static_cast<uInt>(length - kChecksumFieldLength));
    if (static_cast<uint32_t>(adler) != header_.checksum()) {
      return Failure(kResourceHeaderChecksumMismatch);
    }
  }
  return Status();
}

Status ResourceReader::MergeContinuation() {
  const int32_t length = header_.inner_header_length();
  if (length <= 0) return Status();
  CodedInputStream in(decompressed_.get());
  in.PushLimit(length);
  // A cut tag also ends the merge quietly; only a clean end at the limit is a whole
  // continuation.
  if (!header_.MergePartialFromCodedStream(&in) || !in.ConsumedEntireMessage() ||
      !header_.IsInitialized() || in.CurrentPosition() != length) {
    return Failure(kResourceBadHeaderContinuation);
  }
  return Status();
}

Status ResourceReader::Validate() const {
  if (verifying_ != nullptr && verifying_->failed()) return Failure(kResourceVerificationFailed);
  if (enciphered_ && decrypting_->failed()) return Failure(kResourceDecryptionFailed);
  if (xz_ != nullptr && !xz_->ok()) return Failure(kResourceXzFailed);
  if (gzip_ != nullptr && !gzip_->ok()) return Failure(kResourceInflateFailed);
  if (decompressed_ != nullptr && compression_ != kCompressionNone &&
      compression_ != kCompressionXz && compression_ != kCompressionZlib) {
    return Failure(kResourceUnknownCompression);
  }
  if (delta_ != nullptr && delta_->failed()) return Failure(kResourceDeltaFailed);
  return Status();
}

void ResourceReader::Finish() {
  // The content may end before the file does (a decompressor's end, a delta's last window);
  // the rest of the file must still match its digests, and the verifier checks that every
  // listed block arrived.
  if (status_.ok()) Drain(verifying_.get());
  Record(Validate());
  final_count_ = final_->ByteCount();
  delta_ = nullptr;
  final_.reset();
}

bool ResourceReader::Next(const void** data, int* size) {
  if (status_.IsError()) return false;
  if (delta_pending_) {
    Record(Failure(kResourceNextBeforeBase));
    return false;
  }
  if (final_ == nullptr) return false;
  if (final_->Next(data, size)) return true;
  Finish();
  return false;
}

void ResourceReader::BackUp(int count) {
  if (final_ != nullptr) final_->BackUp(count);
}

bool ResourceReader::Skip(int count) {
  if (status_.IsError()) return false;
  if (delta_pending_) {
    Record(Failure(kResourceSkipBeforeBase));
    return false;
  }
  // Skipped bytes are read like any others, so that every block is verified and the end
  // of the content is seen.
  return SkipByReading(this, count);
}

int64_t ResourceReader::ByteCount() const {
  return final_ != nullptr ? final_->ByteCount() : final_count_;
}

Status ResourceReader::status() const {
  if (status_.ok()) return Status();
  const int detail = status_.logged_code();
  return Status(status_.canonical_code(), detail == 0 ? kResourceUnspecified : detail,
                status_.error());
}

bool ResourceReader::SetBaseStream(ZeroCopyInputStream* base) {
  if (!delta_pending_) {
    Record(Failure(kResourceNotADelta));
    return false;
  }
  if (status_.IsError()) return false;
  auto delta = std::make_unique<DeltaDecoder>(base, decompressed_.get());
  delta_ = delta.get();
  final_ = std::move(delta);
  delta_pending_ = false;
  return true;
}

}  // namespace zud
