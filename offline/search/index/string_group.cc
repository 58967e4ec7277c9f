/*
 * Compresses and decompresses group bodies, choosing the codec by the numeric compression value,
 * and reads the varints used in group layouts. The three functions that take a compression compare
 * it with the same two constants, so a new codec has to be added to each of them.
 */
#include "offline/search/index/string_group.h"

#include "compression/block/block_compressor.h"
#include "offline/common/io/zlib_util.h"
#include "proto/search/search_encodings.pb.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::BLOCK_COMPRESSED;
using ::lumo_zud_offline::search::ZLIB;

}  // namespace

bool IsKnownGroupCompression(uint32_t compression) {
  return compression == static_cast<uint32_t>(BLOCK_COMPRESSED) ||
         compression == static_cast<uint32_t>(ZLIB);
}

Status CompressGroup(uint32_t compression, StringPiece body, std::string* out) {
  if (compression == static_cast<uint32_t>(BLOCK_COMPRESSED)) {
    // The sink is given only a pointer and no capacity, so the buffer must have the worst-case
    // size before compression starts. It is cut to the written length afterwards.
    out->resize(BlockCompressor::MaxCompressedLength(body.size()));
    BlockCompressor::ArraySource source(body.data(), body.size());
    BlockCompressor::ArraySink sink(out->data());
    BlockCompressor::Compress(&source, &sink);
    out->resize(static_cast<size_t>(sink.position() - out->data()));
    return Status();
  }
  if (compression == static_cast<uint32_t>(ZLIB)) {
    if (!DeflateBuffer(reinterpret_cast<const uint8_t*>(body.data()), body.size(), true, out)) {
      return Status(kCodeFailure, 0);
    }
    return Status();
  }
  return Status(kCodeFailure, 0);
}

Status DecompressGroup(uint32_t compression, StringPiece compressed, std::string* out) {
  // An unknown compression matches neither branch, so it ends as a failure with the output
  // untouched.
  bool ok = false;
  if (compression == static_cast<uint32_t>(BLOCK_COMPRESSED)) {
    ok = BlockCompressor::Uncompress(compressed.data(), compressed.size(), out);
  } else if (compression == static_cast<uint32_t>(ZLIB)) {
    ok = InflateWithSizePrefix(reinterpret_cast<const uint8_t*>(compressed.data()),
                               compressed.size(), out);
  }
  return ok ? Status() : Status(kCodeFailure, 0);
}

bool ConsumeVarint32(StringPiece* input, uint32_t* value) {
  // The limit keeps the parse inside the input. For AC 02 the value is 300 and two bytes are
  // consumed; AC alone is incomplete, so the input stays as it was.
  const char* end = Varint::Parse32WithLimit(input->data(), input->end(), value);
  if (end == nullptr) return false;
  input->remove_prefix(static_cast<size_t>(end - input->data()));
  return true;
}

}  // namespace zud
