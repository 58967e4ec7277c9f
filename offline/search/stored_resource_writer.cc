/*
 * Writes a payload stream into a named file of a local directory and returns the key information
 * that belongs to it. Data is pulled from the payload, through a grouper if asked for, and pushed
 * through an optional encrypting writer into the file. A write that fails at any step after
 * opening deletes the file. A resource may also be rebuilt on a stored base, which is first
 * unwrapped into a stream and handed to the reader; from there both ways share the same write.
 */
#include "offline/search/stored_resource_writer.h"

#include <memory>
#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encrypting_writer.h"
#include "offline/common/io/file_input_stream.h"
#include "offline/common/io/transforming_input_stream.h"
#include "offline/search/index/string_source_converters.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/search_detail_codes.h"

namespace zud {
namespace {

// The last link of the writing chain. It borrows the file, and Finish leaves it open because
// CopyAndFinish closes it after the whole chain has finished.
class FileSink : public SinkWriter {
 public:
  explicit FileSink(WritableFile* file) : file_(file) {}
  Status Write(const char* data, size_t n) override { return file_->Write(data, n); }
  Status Finish() override { return Status(); }

 private:
  WritableFile* const file_;
};

// The encryptor of a stored file of `kind` under a fresh key; null for an unenciphered kind.
StatusOr<std::unique_ptr<ResourceEncryptor>> MakeEncryptor(int32_t kind,
                                                           SystemCalls::Holder* holder) {
  if (kind == static_cast<int32_t>(kEncryptionCtr)) {
    return CreateCtrEncryptor(MakeNonce(kEncryptionCtr), holder);
  }
  if (kind == static_cast<int32_t>(kEncryptionSegmentedGcm)) {
    return CreateSegmentedEncryptor(MakeNonce(kEncryptionSegmentedGcm), kStoredSegmentSize,
                                    holder);
  }
  // OK with a null pointer tells the caller to write straight to the file.
  return std::unique_ptr<ResourceEncryptor>();
}

// Copies `input` into `out`, then finishes: the payload's status, the copy's failure, closing,
// the grouper's failure and the directory sync, in this order.
Status CopyAndFinish(ZeroCopyInputStream* input, const std::function<Status()>& payload_status,
                     const StringSourceGrouper* grouper, SinkWriter* out, WritableFile* file,
                     LocalDirectory* bulk) {
  Status copy;
  const void* data;
  int size;
  // The copy status is tested first, so no more input is pulled after a failed write.
  while (copy.ok() && input->Next(&data, &size)) {
    copy = out->Write(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  // Next returns false at the end and on a failure alike, so only this status tells a cut-off
  // payload from a whole one. It comes before the copy's own failure and is skipped when no
  // function was given.
  if (payload_status) ZUD_RETURN_IF_ERROR(payload_status());
  ZUD_RETURN_IF_ERROR(std::move(copy));
  // Finishing comes before closing, since a writer in the chain may still have bytes to pass down
  // to the file.
  ZUD_RETURN_IF_ERROR(out->Finish());
  ZUD_RETURN_IF_ERROR(file->Close());
  // A grouper that failed also just stops giving data, so it has to be asked.
  if (grouper != nullptr && grouper->failed()) return Status(kCodeFailure, kSearchGrouperFailed);
  // A failed sync fails the whole write, and the caller then deletes the file.
  return bulk->SyncDirectory("");
}

}  // namespace

StatusOr<ResourceKeyInfo> StoredResourceWriter::WriteResource(
    const StoredResourceSpec& spec, ZeroCopyInputStream* payload,
    const std::function<Status()>& payload_status, LocalDirectory* bulk) const {
  // Checked before the name reaches the directory.
  if (!IsSafeStoredName(spec.name)) return Status(kCodeFailure, 0);
  std::unique_ptr<WritableFile> file = bulk->OpenForWrite(spec.name, LocalDirectory::kTruncate);
  if (file == nullptr) return Status(kCodeFailure, kSearchOutputFile);

  // The steps run in a lambda so that each early return lands in written and passes the cleanup
  // below. The streams and writers made inside are gone by then, before the file they use.
  auto written = [&]() -> StatusOr<ResourceKeyInfo> {
    std::unique_ptr<StringSourceGrouper> grouper;
    ZeroCopyInputStream* input = payload;
    if (spec.conversion_mode == StoredResourceSpec::kGroupStringSource) {
      ZUD_ASSIGN_OR_RETURN(grouper, StringSourceGrouper::Create(payload, spec.compression));
      input = grouper.get();
    } else if (spec.conversion_mode != StoredResourceSpec::kAsDownloaded) {
      return Status(kCodeFailure, 0);
    }
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ResourceEncryptor> encryptor,
                         MakeEncryptor(spec.cipher_kind, holder_));
    ResourceKeyInfo cipher;
    std::unique_ptr<SinkWriter> out = std::make_unique<FileSink>(file.get());
    if (encryptor != nullptr) {
      // Taken before the encryptor is moved into the writer. Without an encryptor, cipher stays as
      // constructed.
      cipher = encryptor->params();
      out = std::make_unique<EncryptingWriter>(std::move(encryptor), std::move(out));
    }
    ZUD_RETURN_IF_ERROR(
        CopyAndFinish(input, payload_status, grouper.get(), out.get(), file.get(), bulk));
    return cipher;
  }();
  if (!written.ok()) {
    // The file object is destroyed before its name is deleted. The result returned is still the
    // failure of the write, not that of the deletion.
    file.reset();
    bulk->DeleteFile(spec.name);
  }
  return written;
}

StatusOr<ResourceKeyInfo> StoredResourceWriter::WriteResource(const StoredResourceSpec& spec,
                                                              ResourceReader* reader,
                                                              LocalDirectory* bulk) const {
  // Passed as a function because the reader's status counts only once it has been read to its end.
  return WriteResource(spec, reader, [reader] { return reader->status(); }, bulk);
}

StatusOr<ResourceKeyInfo> StoredResourceWriter::WriteResourceFromBase(
    const StoredBaseSpec& base, const ResourceKeyInfo& base_cipher,
    const StoredResourceSpec& spec, ResourceReader* reader, LocalDirectory* bulk) const {
  // The name is checked first, so an unsafe one is never looked up.
  if (!IsSafeStoredName(base.name) || !bulk->Exists(base.name)) {
    return Status(kCodeFailure, kSearchBaseFile);
  }
  std::unique_ptr<FileInputStream> file =
      NewFileInputStream(bulk->FullPath(base.name), FileInputStream::kDefaultBlockSize, holder_);
  if (file == nullptr || file->error() != 0) return Status(kCodeFailure, kSearchBaseFile);

  // The streams live until the write has returned; each reads the one before it.
  std::unique_ptr<TransformingInputStream> deciphered;
  // Declared after the streams they read from, so they are destroyed before them.
  std::unique_ptr<ChunkedInputStream> ungrouped;
  // Points to the last link built so far; a base stored unenciphered and ungrouped is handed over
  // as the file itself.
  ZeroCopyInputStream* stream = file.get();
  const bool encrypted = IsEncryptedResource(base_cipher);
  switch (base.base_mode) {
    case StoredBaseSpec::kAsStored:
    case StoredBaseSpec::kUngroup:
      if (encrypted) {
        ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter,
                             CreateDecrypter(base_cipher));
        deciphered = std::make_unique<TransformingInputStream>(std::move(decrypter), file.get());
        stream = deciphered.get();
      }
      if (base.base_mode == StoredBaseSpec::kUngroup) {
        ungrouped = std::make_unique<StringSourceUngrouper>(stream);
        stream = ungrouped.get();
      }
      break;
    case StoredBaseSpec::kPlainUngroup: {
      ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter,
                           CreateDecrypter(base_cipher));
      // This ungrouper takes ownership of the deciphering stream, whereas the one above borrows a
      // stream held by deciphered or file.
      ungrouped = std::make_unique<PlainStringSourceUngrouper>(
          std::make_unique<TransformingInputStream>(std::move(decrypter), file.get()));
      stream = ungrouped.get();
      break;
    }
    default:
      return Status(kCodeFailure, 0);
  }
  // The base is set before any reading, and a refusal returns before the output is opened, so an
  // existing file of that name stays as it was.
  if (!reader->SetBaseStream(stream)) return Status(kCodeFailure, kSearchBaseRefused);
  return WriteResource(spec, reader, bulk);
}

}  // namespace zud
