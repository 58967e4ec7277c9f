/*
 * Serves block reads by joining the two words asked for with the reader's own number into one key
 * for the shared cache; the source is called just on a miss.
 */
#include "strings/cached_block_reader.h"

#include <utility>

namespace zud {

CachedBlockReader::CachedBlockReader(BlockCacheState* state, std::unique_ptr<BlockSource> source)
    : state_(state), source_(std::move(source)), reader_number_(state->NewReaderNumber()) {}

CachedBlockReader::~CachedBlockReader() = default;

StatusOr<std::unique_ptr<MemBlock>> CachedBlockReader::Read(uint64_t a, uint64_t b) {
  return LookupOrLoadBlock(state_, {a, b, reader_number_},
                           [this, a, b]() -> StatusOr<std::unique_ptr<MemBlock>> {
                             // Tested inside the loader, so a hit needs no source.
                             if (source_ == nullptr) return Status(kCodeFailure, 0);
                             return source_->Load(a, b);
                           });
}

}  // namespace zud
