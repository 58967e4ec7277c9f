/*
 * Turns a stored slice back into its plain block by undoing the writer's steps in reverse: cut the
 * slice's range out of the payload file, decipher it, compare the checksum, decompress. A failed
 * step gives an empty result.
 */
#include "offline/routing/store/slice_oracle.h"

#include <lzma.h>
#include <zlib.h>

#include <cstdint>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encryption_params.h"

namespace zud {

std::optional<std::string> OpenSliceWithOracles(
    const lumo_zud_offline::routing::RCellHeader& header,
    const lumo_zud_offline::routing::RCellSliceProto& slice, const std::string& file) {
  const int64_t start = slice.start_offset();
  const int64_t end = slice.end_offset();
  if (start < 0 || end < start || end > static_cast<int64_t>(file.size())) return std::nullopt;
  std::string stored = file.substr(start, end - start);
  // A slice with its own key is not also deciphered with the file key, even if the header has one
  // for its file.
  if (!slice.slice_key().empty()) {
    const int64_t plain = static_cast<int64_t>(stored.size()) - kGcmTagLength;
    if (plain < 1) return std::nullopt;
    auto decrypter = CreateGcmSegmentDecrypter(
        slice.slice_key(), MakeNonce(kEncryptionSegmentedGcm), static_cast<int32_t>(plain));
    if (!decrypter.ok() ||
        !decrypter.value()->Transform(0, plain, stored.size(), stored.data(), stored.data()).ok()) {
      return std::nullopt;
    }
    stored.resize(plain);
  } else if (slice.file_index() < header.file_key_size()) {
    // The key stream runs over the whole payload file, so deciphering starts at the slice's
    // offset: a slice stored at 100 uses the stream from position 100.
    auto decrypter =
        CreateCtrDecrypter(header.file_key(slice.file_index()), MakeNonce(kEncryptionCtr));
    if (!decrypter.ok() || !decrypter.value()
                                ->Transform(start, stored.size(), stored.size(), stored.data(),
                                            stored.data())
                                .ok()) {
      return std::nullopt;
    }
  }
  // The checksum covers the deciphered but still compressed bytes, so it has to be compared before
  // decompression.
  if (slice.has_crc32() &&
      slice.crc32() != crc32(0, reinterpret_cast<const Bytef*>(stored.data()), stored.size())) {
    return std::nullopt;
  }
  if (slice.compression() == lumo_zud_offline::routing::SLICE_COMPRESSION_DEFLATE) {
    std::string plain(slice.uncompressed_size(), '\0');
    // On entry the room available, on return the bytes produced; a block shorter than recorded is
    // refused by the comparison below.
    uLongf length = plain.size();
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                   reinterpret_cast<const Bytef*>(stored.data()), stored.size()) != Z_OK ||
        length != plain.size()) {
      return std::nullopt;
    }
    return plain;
  }
  if (slice.compression() == lumo_zud_offline::routing::SLICE_COMPRESSION_XZ) {
    std::string plain(slice.uncompressed_size(), '\0');
    uint64_t memlimit = UINT64_MAX;
    size_t in_pos = 0;
    size_t out_pos = 0;
    if (lzma_stream_buffer_decode(&memlimit, 0, nullptr,
                                  reinterpret_cast<const uint8_t*>(stored.data()), &in_pos,
                                  stored.size(), reinterpret_cast<uint8_t*>(plain.data()),
                                  &out_pos, plain.size()) != LZMA_OK ||
        out_pos != plain.size()) {
      return std::nullopt;
    }
    return plain;
  }
  return stored;
}

}  // namespace zud
