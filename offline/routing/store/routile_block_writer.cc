/*
 * Turns one block of encoded sections into a slice at the end of a payload file. WriteRoutileBlock
 * compresses the block, checksums or enciphers it, appends it and fills in the slice record on the
 * way, with the block string as the buffer throughout. In counter mode a tile's first slice also
 * makes StorePayloadFileKeys give both files an encryptor, whose key stream position must then
 * stay equal to the file's length.
 */
#include "offline/routing/store/routile_block_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <climits>
#include <memory>
#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encryption_params.h"
#include "offline/common/io/whole_file.h"
#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/detail_codes.h"
#include "util/statusor.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RCellSliceProto;

// A counter-mode encryptor under a fresh key, positioned at plain offset 0. Built here rather
// than through CreateCtrEncryptor because the payload file needs the concrete type to move
// its key stream to the file's end.
StatusOr<std::unique_ptr<CtrEncryptor>> NewPayloadFileEncryptor(SystemCalls::Holder* random) {
  ZUD_ASSIGN_OR_RETURN(std::string key, ReadRandomBytes(random));
  ZUD_ASSIGN_OR_RETURN(EncryptionParams params,
                       MakeEncryptionParams(std::move(key), MakeNonce(kEncryptionCtr),
                                            kEncryptionCtr, 0));
  auto encryptor = std::make_unique<CtrEncryptor>(std::move(params));
  ZUD_RETURN_IF_ERROR(encryptor->stream()->SeekTo(0));
  return encryptor;
}

// Gives every payload file of the tile its encryptor (a file opened earlier in the
// transaction keeps the one it has) and stores their keys in the header, once per tile.
Status StorePayloadFileKeys(SliceWriterContext* context) {
  RCellHeader* header = context->header;
  // A key's place in the list is the index of its file, so keys already present would shift the
  // new ones.
  if (header->file_key_size() != 0) return Status(kCodeFailure, 0);
  for (TileDataFileWriter* writer : context->writers) {
    // Both files need a writer here, even when the current slice goes to just one of them.
    if (writer == nullptr) return Status(kCodeFailure, 0);
    if (writer->encryptor() == nullptr) {
      ZUD_ASSIGN_OR_RETURN(std::unique_ptr<CtrEncryptor> encryptor,
                           NewPayloadFileEncryptor(context->random));
      // The key stream advances with the file: a file that already holds 1000 bytes starts at
      // position 1000, so a slice can be deciphered from its start_offset.
      ZUD_RETURN_IF_ERROR(encryptor->Seek(writer->length()));
      writer->set_encryptor(std::move(encryptor));
    }
    header->add_file_key(writer->encryptor()->params().key);
  }
  // Reached only after both keys are in. A failure halfway can leave one key in the header, and
  // the next call for this tile is then refused by the check at the top.
  context->keys_stored = true;
  return Status();
}

// Seals block in place: it grows by the encryptor's overhead.
Status Seal(BlockEncryptor* encryptor, std::string* block) {
  // The plain length is taken before the resize adds room for the overhead; Transform then works
  // within the same buffer.
  const int64_t plain = static_cast<int64_t>(block->size());
  const int64_t sealed = plain + encryptor->Overhead();
  block->resize(static_cast<size_t>(sealed));
  ZUD_ASSIGN_OR_RETURN(int64_t written,
                       encryptor->Transform(plain, block->data(), sealed, block->data()));
  if (written != sealed) return Status(kCodeFailure, 0);
  return Status();
}

}  // namespace

std::string XzCompressBlock(const char* data, size_t n) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 0)) return std::string();
  options.dict_size = 256 << 10;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.mode = LZMA_MODE_FAST;
  options.nice_len = 128;
  options.mf = LZMA_MF_HC3;
  options.depth = 4;
  lzma_filter filters[2];
  filters[0].id = LZMA_FILTER_LZMA2;
  filters[0].options = &options;
  filters[1].id = LZMA_VLI_UNKNOWN;
  filters[1].options = nullptr;
  // Room for the worst case, since the single-call encoder cannot ask for more output space.
  std::string out(lzma_stream_buffer_bound(n), '\0');
  size_t out_pos = 0;
  if (lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC64, nullptr,
                                reinterpret_cast<const uint8_t*>(data), n,
                                reinterpret_cast<uint8_t*>(out.data()), &out_pos,
                                out.size()) != LZMA_OK) {
    return std::string();
  }
  out.resize(out_pos);
  return out;
}

Status WriteRoutileBlock(SliceWriterContext* context, std::string* block, int32_t file_index,
                         int32_t compression) {
  RCellHeader* header = context->header;
  RCellSliceProto* slice = header->add_slice();
  if (file_index != 0) slice->set_file_index(file_index);
  if (file_index != 0 && file_index != 1) return Status(kCodeFailure, 0);
  TileDataFileWriter* writer = context->writers[file_index];
  if (writer == nullptr) return Status(kCodeFailure, 0);

  const size_t n = block->size();
  // Segment sizes and zlib's lengths are 32-bit.
  if (n > static_cast<size_t>(INT32_MAX)) return Status(kCodeFailure, 0);
  // Lengths are whole, so 526 bytes stay plain and 527 are tried; a 527-byte block must shrink to
  // 27 bytes to be kept.
  if (static_cast<double>(n) < kMinBlockLengthForCompression) compression = kSliceStored;
  if (compression == kSliceZlib || compression == kSliceXz) {
    std::string compressed =
        compression == kSliceZlib
            ? DeflateToString(reinterpret_cast<const uint8_t*>(block->data()), n)
            : XzCompressBlock(block->data(), n);
    if (compressed.empty()) return Status(kCodeFailure, 0);
    // The first test keeps the unsigned subtraction from wrapping when the output grew. Below
    // 10000 bytes the saving is the stricter limit, above it the ratio: 20000 bytes shrunk to
    // 19200 save 800 but give 0.96 and stay plain.
    const bool pays =
        compressed.size() <= n && n - compressed.size() >= static_cast<size_t>(kMinCompressionSaving) &&
        static_cast<double>(compressed.size()) / static_cast<double>(n) <= kMaxCompressionRatio;
    if (pays) {
      *block = std::move(compressed);
    } else {
      compression = kSliceStored;
    }
  } else {
    compression = kSliceStored;
  }

  if (compression == kSliceStored) {
    // The checksum covers the plain bytes, so it has to be taken before Seal overwrites them. A
    // GCM tag already detects changes.
    if (context->encryption_kind != kEncryptionSegmentedGcm) {
      slice->set_crc32(static_cast<uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(block->data()), static_cast<uInt>(block->size()))));
    }
  } else {
    slice->set_compression(
        static_cast<lumo_zud_offline::routing::SliceCompression>(compression));
    slice->set_uncompressed_size(static_cast<int64_t>(n));
  }

  if (context->encryption_kind == kEncryptionCtr) {
    if (!context->keys_stored) ZUD_RETURN_IF_ERROR(StorePayloadFileKeys(context));
    CtrEncryptor* encryptor = writer->encryptor();
    // Bytes appended without this encryptor would leave its key stream behind the file's end, and
    // the slice could not be deciphered from its offset.
    if (encryptor == nullptr || encryptor->position() != writer->length()) {
      return Status(kCodeFailure, 0);
    }
    ZUD_RETURN_IF_ERROR(Seal(encryptor, block));
  } else if (context->encryption_kind == kEncryptionSegmentedGcm) {
    // The size passed is the length after compression, so the whole slice fits one segment.
    ZUD_ASSIGN_OR_RETURN(
        std::unique_ptr<ResourceEncryptor> encryptor,
        CreateSegmentedEncryptor(MakeNonce(kEncryptionSegmentedGcm),
                                 static_cast<int32_t>(block->size()), context->random));
    slice->set_slice_key(encryptor->params().key);
    ZUD_RETURN_IF_ERROR(Seal(encryptor.get(), block));
  }

  const int64_t start = writer->length();
  slice->set_start_offset(start);
  if (!writer->Write(block->data(), static_cast<int64_t>(block->size()))) {
    return Status(kCodeFailure, kStorePayloadAppendFailed);
  }
  slice->set_end_offset(writer->length());
  if (writer->length() - start != static_cast<int64_t>(block->size())) {
    return Status(kCodeFailure, 0);
  }
  return Status();
}

}  // namespace zud
