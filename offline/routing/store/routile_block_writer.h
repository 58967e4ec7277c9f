// The routile block writer: turns one block of encoded sections (all sections of one group
// for one routile slot) into a slice of a payload file and describes it in the tile header.
//
// A block is compressed when that pays (zlib at level 9 or one xz stream at preset 0 with a
// CRC-64 check), protected by a CRC-32 when it stays plain and is not sealed per slice, and
// enciphered by the store's encryption kind:
//   kind 1  one AES-128-CTR key stream per payload file, positioned at the file's length; the
//           keys of both files go into the header's file_key list once per tile;
//   kind 2  a segmented AES-128-GCM encryptor per slice (one segment, a 16-byte tag), whose
//           key goes into the slice's slice_key.
// The slice record, appended to the header's slice list:
//   file_index         only when 1
//   start/end_offset   the byte range in the payload file
//   compression        1 zlib, 2 xz; only for a compressed slice
//   uncompressed_size  the block's length; only for a compressed slice
//   crc32              of the stored plain bytes; only for a plain slice unless kind 2
//   slice_key          only for kind 2
// Not thread-safe: the context belongs to one tile build.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROUTILE_BLOCK_WRITER_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROUTILE_BLOCK_WRITER_H_

#include <cstdint>
#include <string>

#include "offline/common/io/system_calls.h"
#include "offline/routing/store/tile_data_file_writer.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"

namespace zud {

// Compression requests and the compression recorded in a slice.
constexpr int32_t kSliceStored = 0;
constexpr int32_t kSliceZlib = 1;
constexpr int32_t kSliceXz = 2;

// Compression is tried only for blocks of at least this many bytes (500 / 0.95) ...
constexpr double kMinBlockLengthForCompression = 526.3157894736843;
// ... and kept only when it saves at least this many bytes ...
constexpr int64_t kMinCompressionSaving = 500;
// ... and the compressed block is at most this fraction of the block.
constexpr double kMaxCompressionRatio = 0.95;

// What the slice writer needs of the tile being built. The header and the writers are
// borrowed from the tile build.
struct SliceWriterContext {
  // 0 none, 1 counter mode per payload file, 2 segmented GCM per slice.
  int32_t encryption_kind = 0;
  lumo_zud_offline::routing::RCellHeader* header = nullptr;
  // Indexed by file index.
  TileDataFileWriter* writers[2] = {nullptr, nullptr};
  // Whether the kind-1 file keys are in the header already; false at the start of each tile.
  bool keys_stored = false;
  // Where fresh keys come from ("/dev/urandom" through the seam).
  SystemCalls::Holder* random = SystemCalls::Default();
};

// Writes `block` (consumed; it may be reused as a buffer) as one slice of payload file
// `file_index` (0 or 1) with the compression request `compression` (kSliceZlib or kSliceXz).
// The slice record is appended to the header first and stays there when a later step fails.
// Errors: kStorePayloadAppendFailed when the file rejects the append; detail 0 for an empty
// compressor output, kind-1 keys already in the header of a fresh tile, a writer without its
// encryptor or with a cipher position off its length, a missing writer, a sealed length or
// an append length that differ from the expected; the ciphers' and the random source's
// errors unchanged.
Status WriteRoutileBlock(SliceWriterContext* context, std::string* block, int32_t file_index,
                         int32_t compression);

// The xz stream of data[0, n): one LZMA2 filter at preset 0 (dictionary 256 KiB, lc 3, lp 0,
// pb 2, fast mode, nice length 128, match finder HC3, depth 4) and a CRC-64 check. Empty on
// failure.
std::string XzCompressBlock(const char* data, size_t n);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROUTILE_BLOCK_WRITER_H_
