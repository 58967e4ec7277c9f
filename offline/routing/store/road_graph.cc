/*
 * Finds the stored tiles of a road graph and brings their slices into memory. Index entries are
 * matched by the square of the finest grid they cover; GetTile turns a packed key into a tile, and
 * LoadTile fills the slice cache through ReadSlice, which reads, deciphers, checks and
 * decompresses. Tiles, slices, open files and dataset slots are cached in the graph until
 * ReleaseAll. Methods that return pointers report errors through RecordFailure and a null result,
 * the others through a Status. ReadRerouteTile stands apart and unpacks a single payload without a
 * graph.
 */
#include "offline/routing/store/road_graph.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/retrying_calls.h"
#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/columnar_payload.h"
#include "offline/routing/store/detail_codes.h"
#include "proto/routing/routing_store_names.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::DatasetEntry;
using lumo_zud_offline::routing::MemoryRegionProto;
using lumo_zud_offline::routing::RCellEntry;
using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RCellSliceProto;

// Whether [lo, lo + 2^side_log2) contains v (signed, 64-bit so that nothing wraps).
bool InRange(int64_t v, int64_t lo, int side_log2) {
  // The range is half open: with lo = 72 and side_log2 = 3 it holds 72 to 79 and not 80.
  return v >= lo && v < lo + (int64_t{1} << side_log2);
}

bool ValidLevel(int32_t level) { return level >= 0 && level <= kFinestTileLevel; }

int TrailingZeros15(int64_t v) {
  // Zero is divisible by every power of two, so it gets the cap; the loop alone would also stop
  // there. For 12 the result is 2.
  if (v == 0) return 15;
  int n = 0;
  while ((v & 1) == 0 && n < 15) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Whether the wire-format bytes hold a field numbered `field` (unknown enum values of a
// message land there).
bool UnknownFieldsHold(const std::string& bytes, uint32_t field) {
  // Walks the fields one by one, skipping each value by its wire type. Malformed bytes end the
  // walk with false, so a field is reported only if it is reached before the damage.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = p + bytes.size();
  auto varint = [&](uint64_t* v) {
    *v = 0;
    // At most ten bytes are taken (shifts 0 to 63), so an endless run of continuation bits cannot
    // shift past 64 bits.
    for (int shift = 0; p < end && shift < 64; shift += 7) {
      const uint8_t b = *p++;
      *v |= uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  while (p < end) {
    uint64_t tag, value;
    if (!varint(&tag)) return false;
    if ((tag >> 3) == field) return true;
    switch (tag & 7) {
      case 0: if (!varint(&value)) return false; break;
      case 1: if (end - p < 8) return false; p += 8; break;
      case 5: if (end - p < 4) return false; p += 4; break;
      case 2:
        // The length is compared with the bytes left before p moves, so p never passes end.
        if (!varint(&value) || value > static_cast<uint64_t>(end - p)) return false;
        p += value;
        break;
      // Group tags and undefined wire types cannot be skipped by a known length, so the walk gives
      // up here.
      default: return false;
    }
  }
  return false;
}

// Decodes one xz stream into exactly `size` bytes.
bool XzDecodeExactly(const char* in, size_t n, char* out, size_t size) {
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0;
  size_t out_pos = 0;
  const lzma_ret ret = lzma_stream_buffer_decode(
      &memlimit, 0, nullptr, reinterpret_cast<const uint8_t*>(in), &in_pos, n,
      reinterpret_cast<uint8_t*>(out), &out_pos, size);
  // LZMA_OK alone is not enough: a stream shorter than the recorded size also decodes well but
  // leaves out_pos below size.
  return ret == LZMA_OK && out_pos == size;
}

// A scratch buffer above this size is not kept for a smaller slice.
constexpr size_t kMaxKeptScratch = size_t{1} << 20;

const std::string kZeroNonce(12, '\0');
const std::string kZeroNoncePrefix(8, '\0');

// Whether a slice's plain bytes are decompressed (into exactly its uncompressed size).
bool IsCompressedSlice(const RCellSliceProto& slice) {
  return slice.compression() == lumo_zud_offline::routing::SLICE_COMPRESSION_DEFLATE ||
         slice.compression() == lumo_zud_offline::routing::SLICE_COMPRESSION_XZ;
}

}  // namespace

// Deflate expands by at most about 1032 to 1, so a larger recorded size cannot be genuine. The
// constant 1024 leaves room for tiny inputs: 10 stored bytes allow 11344. Callers check sizes
// against this before allocating.
int64_t MaxInflatedSize(int64_t stored) { return 1032 * stored + 1024; }

// One xz stream decoder reused for every slice of a graph: each slice resets it (keeping its
// allocations when the dictionary size stays the same) and decodes in one call, with the
// checks of the single-call decoder: no memory limit, one stream, the stream's end reached
// exactly when the output is full.
class XzSliceDecoder {
 public:
  XzSliceDecoder() = default;
  XzSliceDecoder(const XzSliceDecoder&) = delete;
  XzSliceDecoder& operator=(const XzSliceDecoder&) = delete;
  ~XzSliceDecoder() { lzma_end(&stream_); }

  // Decodes one xz stream of `n` bytes into exactly `size` bytes.
  bool DecodeExactly(const char* in, size_t n, char* out, size_t size) {
    // Calling this on a stream already in use starts a new decode on it, which is what allows the
    // reuse of allocations between slices.
    if (lzma_stream_decoder(&stream_, UINT64_MAX, 0) != LZMA_OK) {
      Reset();
      return false;
    }
    stream_.next_in = reinterpret_cast<const uint8_t*>(in);
    stream_.avail_in = n;
    stream_.next_out = reinterpret_cast<uint8_t*>(out);
    stream_.avail_out = size;
    // LZMA_FINISH tells the decoder that no more input follows, so one call must reach the end of
    // the stream. Any other result means that the input was cut short, was damaged or did not fit
    // the output.
    const lzma_ret ret = lzma_code(&stream_, LZMA_FINISH);
    const bool ok = ret == LZMA_STREAM_END && stream_.avail_out == 0;
    // A failed stream may leave the decoder in a state that the next reset does not undo.
    if (ret != LZMA_STREAM_END) Reset();
    // The buffers belong to the caller and may be freed or reused after this call, so the decoder
    // keeps no pointers to them.
    stream_.next_in = nullptr;
    stream_.next_out = nullptr;
    return ok;
  }

 private:
  void Reset() {
    // lzma_end frees the decoder's memory; the fresh initial value then makes the next
    // lzma_stream_decoder call start from nothing.
    lzma_end(&stream_);
    stream_ = LZMA_STREAM_INIT;
  }

  lzma_stream stream_ = LZMA_STREAM_INIT;
};

// Visits the stored cells whose covered square contains the point (x, y) of the level-15 grid.
// Three filters narrow the walk, for superblock entries, modified superblocks and single cells,
// and each compares in level-15 units. The visitor returns false to stop the walk.
Status ForEachCellEntryAt(RoadGraphIndex* index, int32_t x, int32_t y,
                          const CellAtVisitor& visitor) {
  ZUD_RETURN_IF_ERROR(CheckTileXY(x, y, kFinestTileLevel));
  const auto& stored = index->index();
  // The superblock level falls back to 9 when the index records none. It is validated before the
  // filters run because they shift by 15 - s.
  const int32_t s = stored.has_superblock_level() ? stored.superblock_level() : 9;
  if (!ValidLevel(s)) return Status(kCodeFailure, kStoreBadTileCoordinates);
  auto superblock_filter = [&](const lumo_zud_offline::routing::RCellSuperblockEntry& e) {
    // A superblock can hold cells coarser than its own level, so its reach is taken from the
    // coarsest one. With s = 9 and x = 3 it starts at 192; a minimum level of 9 covers 192 to 255,
    // a minimum of 8 covers 192 to 319.
    const int32_t level = e.has_min_cell_level() ? e.min_cell_level() : s;
    if (!ValidLevel(level)) return false;
    const int64_t x0 = int64_t{e.x()} << (15 - s);
    const int64_t y0 = int64_t{e.y()} << (15 - s);
    return InRange(x, x0, 15 - level) && InRange(y, y0, 15 - level);
  };
  auto modified_filter = [&](const RoadGraphIndex::Coordinates& c) {
    const int64_t x0 = int64_t{c.first} << (15 - s);
    const int64_t y0 = int64_t{c.second} << (15 - s);
    // Only coordinates are known here, no minimum level, so the largest aligned square that can
    // start at this corner is assumed. With s = 9 and coordinates (2, 4) the corner is (128, 256),
    // whose trailing zeros are 7 and 8, so the side is 2^7 = 128. Cells that do not really cover
    // the point are dropped by the predicate.
    const int m = std::min(TrailingZeros15(x0), TrailingZeros15(y0));
    return InRange(x, x0, m) && InRange(y, y0, m);
  };
  auto predicate = [&](const RCellEntry& e) {
    const auto& cell = e.header().cell_header();
    const int32_t l = cell.level();
    // A cell may cover more than its own square. At level 12, x = 9 starts at 72 and covers 72 to
    // 79; with covering level 11 it covers 72 to 87.
    const int32_t cover = cell.has_covering_level() ? cell.covering_level() : l;
    if (!ValidLevel(l) || !ValidLevel(cover)) return false;
    const int64_t x0 = int64_t{e.key().cell_id().x()} << (15 - l);
    const int64_t y0 = int64_t{e.key().cell_id().y()} << (15 - l);
    return InRange(x, x0, 15 - cover) && InRange(y, y0, 15 - cover);
  };
  auto entry_visitor = [&](const RCellEntry& e) {
    // The visitor gets the block count of region_7 before the number of region ids. Callers take
    // these two by position, so the order matters.
    return visitor(e.key().cell_id().x(), e.key().cell_id().y(), e.key().dataset_version(),
                   e.header().region_7().block_start_size(), e.region_id_size(), e);
  };
  return index->ForEachCellEntry(superblock_filter, modified_filter, predicate, entry_visitor);
}

RoadGraph::RoadGraph(std::string data_directory, std::shared_ptr<RoadGraphIndex> index)
    : data_directory_(std::move(data_directory)), index_(std::move(index)) {}

char* RoadGraph::ScratchBuffer::Get(size_t size) {
  // Above the kept limit of 1 MiB, a buffer is given up as soon as a request fits within that
  // limit, so one huge slice does not hold its memory for good. Requests that are still oversized
  // reuse it.
  const bool oversized = capacity_ > kMaxKeptScratch && size <= kMaxKeptScratch;
  if (size > capacity_ || oversized) {
    // The old block is freed first so that both never exist at once. Its contents are lost, so a
    // caller must not expect earlier bytes to survive a call to Get.
    bytes_.reset();
    capacity_ = std::max<size_t>(size, 1);
    bytes_ = std::make_unique<char[]>(capacity_);
  }
  return bytes_.get();
}

void RoadGraph::ScratchBuffer::Release() {
  bytes_.reset();
  capacity_ = 0;
}

RoadGraph::~RoadGraph() { ReleaseAll(); }

Status CreateRoadGraph(const std::string& data_directory, std::shared_ptr<RoadGraphIndex> index,
                       std::unique_ptr<RoadGraph>* owner) {
  *owner = std::make_unique<RoadGraph>(data_directory, std::move(index));
  return Status();
}

void RoadGraph::RecordFailure(Status status) {
  // Only the first error is kept; later ones are often consequences of it.
  if (deferred_.ok() && status.IsError()) deferred_ = std::move(status);
}

const std::array<int64_t, 15>& RoadGraph::GetStoreStatistics() const {
  return index_->statistics();
}

void RoadGraph::CloseAllFiles() {
  for (auto& [name, fd] : open_files_) {
    // An entry holds -1 when its file could not be opened, and then there is nothing to close.
    if (fd != -1) CloseFile(index_->holder(), fd);
  }
  open_files_.clear();
}

// Drops the caches, so tile pointers, slice pointers and layer numbers handed out earlier are no
// longer valid. The index stays, and datasets must be selected again before tiles can be found.
void RoadGraph::ReleaseAll() {
  CloseAllFiles();
  slots_.clear();
  tiles_.clear();
  slices_.clear();
  reserved_pairs_ = {};
  statistics_ = {};
  xz_.reset();
  read_buffer_.Release();
  deciphered_buffer_.Release();
}

Status RoadGraph::AddDataset(int32_t dataset_version, int32_t* layer) {
  if (layer == nullptr) return Status(kCodeFailure, 0);
  return SelectDataset(dataset_version, layer);
}

// The layer is the position of the dataset in slots_, and it becomes part of every tile key. A
// version already present gets its old layer back even when all three slots are taken; only a new
// one is refused then. A failed index lookup adds no slot.
Status RoadGraph::SelectDataset(int32_t dataset_version, int32_t* layer) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].dataset_version() == dataset_version) {
      *layer = static_cast<int32_t>(i);
      return Status();
    }
  }
  if (slots_.size() >= 3) return Status(kCodeFailure, 0);
  DatasetEntry entry;
  ZUD_RETURN_IF_ERROR(index_->GetDataset(dataset_version, &entry));
  slots_.push_back(std::move(entry));
  *layer = static_cast<int32_t>(slots_.size() - 1);
  return Status();
}

StatusOr<int> RoadGraph::OpenPayloadFile(const RCellHeader& header, const std::string& name,
                                         int32_t file_index) {
  auto it = open_files_.find(name);
  if (it == open_files_.end()) {
    // At the limit every file is closed and the table starts again, rather than one file being
    // picked. Descriptors returned earlier are then invalid, so a caller must use its descriptor
    // before opening another file.
    if (open_files_.size() >= kMaxOpenPayloadFiles) CloseAllFiles();
    // The name is entered as -1 before the open, so a failed attempt leaves no usable descriptor
    // and the next call tries again.
    it = open_files_.emplace(name, -1).first;
  }
  if (it->second != -1) return it->second;
  SystemCalls::Holder* holder = index_->holder();
  // A name that would leave the data directory cannot be opened.
  StatusOr<std::string> path = DataFilePath(data_directory_, name);
  if (!path.ok()) return Status(kCodeFailure, kSliceFileUnopenable);
  const int fd = OpenFileForReading(holder, path.value().c_str());
  if (fd < 0) return Status(kCodeFailure, kSliceFileUnopenable);
  it->second = fd;
  // Readahead is requested only when a file is newly opened, because cached descriptors return
  // above. A file without a flag of its own in the header gets none.
  const bool readahead = file_index < header.prefetch_file_size() && header.prefetch_file(file_index);
  if (readahead) {
    const int64_t length = GetFileLength(holder, fd);
    if (length != -1) {
      while (holder->calls->readahead(fd, 0, static_cast<size_t>(length)) == -1 &&
             errno == EINTR) {
      }
      statistics_[kReadaheadCalls] += 1;
      statistics_[kReadaheadBytesPending] += length;
    }
  }
  return fd;
}

// Reads one slice and hands its plain bytes to the entry. The entry is changed only after every
// check has passed, so after a failure its bytes stay as they were and a later request can read
// again.
Status RoadGraph::ReadSlice(const RCellHeader& header, int32_t slice_index, SliceEntry* entry) {
  const RCellSliceProto& slice = header.slice(slice_index);
  const int32_t file_index = slice.file_index();
  if (file_index < 0 || file_index >= header.data_file_name_size() ||
      header.data_file_name(file_index).empty()) {
    return Status(kCodeFailure, kSliceNoFileName);
  }
  const std::string& name = header.data_file_name(file_index);
  const bool readahead = file_index < header.prefetch_file_size() && header.prefetch_file(file_index);
  ZUD_ASSIGN_OR_RETURN(int fd, OpenPayloadFile(header, name, file_index));
  SystemCalls::Holder* holder = index_->holder();

  // The record is checked against the file before anything is allocated.
  const int64_t file_length = GetFileLength(holder, fd);
  if (file_length == -1) return Status(kCodeFailure, kSliceUnreadable);
  int64_t start = 0;
  int64_t length = file_length;
  if (slice.has_start_offset()) {
    start = slice.start_offset();
    // The end may equal the file length but not pass it. Offsets 100 and 160 in a file of 160
    // bytes give a slice of 60.
    if (start < 0 || slice.end_offset() < start || slice.end_offset() > file_length) {
      return Status(kCodeFailure, kSliceUnreadable);
    }
    length = slice.end_offset() - start;
  }
  const int32_t compression = slice.compression();
  // An unrecognised compression value sits in the unknown fields while compression() returns its
  // default, so without this check the slice would be handled under the wrong compression.
  if (UnknownFieldsHold(slice.unknown_fields(), 4)) {
    return Status(kCodeFailure, kSliceDecompressionFailed);
  }
  if (compression != lumo_zud_offline::routing::SLICE_COMPRESSION_NONE) {
    const int64_t size = slice.uncompressed_size();
    // Deflate is bounded by the stored length. Xz has no comparably small ratio, so a fixed
    // ceiling applies instead.
    const int64_t limit = compression == lumo_zud_offline::routing::SLICE_COMPRESSION_DEFLATE
                              ? MaxInflatedSize(length)
                              : kMaxXzSliceSize;
    if (size < 0 || size > limit) return Status(kCodeFailure, kSliceDecompressionFailed);
  }

  // The slice is read into a reused buffer and deciphered out of place (in place costs the
  // cipher a copy through a buffer of its own): a stored slice into the buffer its cache entry
  // keeps, a compressed one into a second reused buffer, from which it is decompressed into
  // the entry's own.
  const bool compressed = IsCompressedSlice(slice);
  char* const read = read_buffer_.Get(static_cast<size_t>(length));
  std::unique_ptr<char[]> stored;
  char* buffer = nullptr;
  if (compressed) {
    buffer = deciphered_buffer_.Get(static_cast<size_t>(length));
  } else {
    // Not zeroed: the decrypter writes every plain byte that the entry keeps.
    stored.reset(new char[static_cast<size_t>(std::max<int64_t>(length, 1))]);
    buffer = stored.get();
  }
  const int64_t got = PreadFully(holder, fd, read, static_cast<size_t>(length), start);
  // A short read is an error, since the decrypter below is told that all `length` bytes are
  // present.
  if (got != length) return Status(kCodeFailure, kSliceUnreadable);
  statistics_[kBytesRead] += length;
  if (readahead) {
    // The bytes were counted as pending when the file was opened with readahead, and each slice
    // read takes its share off.
    statistics_[kReadaheadBytesPending] -= length;
  } else {
    statistics_[kReadsWithoutReadahead] += 1;
  }

  // Holds an error until one of the branches below replaces it; the last branch returns instead.
  StatusOr<std::unique_ptr<BlockTransformer>> decrypter = Status(kCodeFailure, 0);
  int64_t plain_offset = 0;
  if (!slice.slice_key().empty()) {
    // A slice with its own key is a segment of its own, so its plain offset stays 0. The key of
    // the slice takes precedence over the key of the file.
    decrypter = CreateGcmSegmentDecrypter(slice.slice_key(), kZeroNoncePrefix,
                                          static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
  } else if (file_index < header.file_key_size()) {
    decrypter = CreateCtrDecrypter(header.file_key(file_index), kZeroNonce);
    // The counter-mode key stream runs through the whole file, so decryption has to begin at the
    // slice's position in it. A slice at offset 100 uses the stream from byte 100.
    plain_offset = start;
  } else {
    return Status(kCodeFailure, kSliceDecryptionFailed);
  }
  if (!decrypter.ok()) {
    const Status error = std::move(decrypter).status();
    return Status(error.canonical_code(), kSliceDecryptionFailed,
                  "Couldn't create Decryptor: " + error.error());
  }
  // The stored length includes what the cipher adds. If that is 16 bytes, 60 stored bytes give 44
  // plain ones; a slice shorter than the overhead is refused.
  const int64_t plain_length = length - decrypter.value()->Overhead();
  if (plain_length < 0) return Status(kCodeFailure, kSliceDecryptionFailed);
  Status decrypted =
      decrypter.value()->Transform(plain_offset, plain_length, length, read, buffer);
  if (!decrypted.ok()) {
    return Status(decrypted.canonical_code(), kSliceDecryptionFailed,
                  "Couldn't decrypt slice: " + decrypted.error());
  }

  if (!compressed) {
    // The checksum covers the plain bytes and is checked only when the record has one. Compressed
    // slices do not come through here.
    if (slice.has_crc32()) {
      const uint32_t crc = static_cast<uint32_t>(
          crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(buffer),
                static_cast<uInt>(plain_length)));
      if (crc != slice.crc32()) return Status(kCodeFailure, kSliceDecryptionFailed);
    }
    entry->bytes = std::move(stored);
    entry->size = plain_length;
  } else {
    const int64_t size = slice.uncompressed_size();
    // Not zeroed up front: the decoder writes the bytes, and a zlib stream that ends short of
    // the recorded size leaves a tail that is zeroed below.
    std::unique_ptr<char[]> plain(new char[static_cast<size_t>(std::max<int64_t>(size, 1))]);
    bool ok = false;
    if (compression == lumo_zud_offline::routing::SLICE_COMPRESSION_DEFLATE) {
      size_t produced = 0;
      ok = inflater_.Inflate(reinterpret_cast<const uint8_t*>(buffer),
                             static_cast<size_t>(plain_length), static_cast<size_t>(size),
                             reinterpret_cast<uint8_t*>(plain.get()), &produced);
      if (ok && produced < static_cast<size_t>(size)) {
        std::memset(plain.get() + produced, 0, static_cast<size_t>(size) - produced);
      }
    } else {
      if (xz_ == nullptr) xz_ = std::make_unique<XzSliceDecoder>();
      ok = xz_->DecodeExactly(buffer, static_cast<size_t>(plain_length), plain.get(),
                              static_cast<size_t>(size));
    }
    if (!ok) return Status(kCodeFailure, kSliceDecompressionFailed);
    entry->bytes = std::move(plain);
    // The size is the recorded one even if inflation produced fewer bytes, because the tail has
    // been zeroed.
    entry->size = size;
  }
  statistics_[kPlainBytesCached] += entry->size;
  return Status();
}

// Creates an empty entry on first use; null bytes mark a slice that is not loaded. The key is file
// name and start offset, so tiles that refer to the same stored slice share one copy. A bad file
// index gives an empty name here and is refused later by ReadSlice.
SliceEntry* RoadGraph::SliceCacheEntry(const RCellHeader& header, int32_t slice) {
  if (slice < 0 || slice >= header.slice_size()) return nullptr;
  const RCellSliceProto& record = header.slice(slice);
  const int32_t file_index = record.file_index();
  std::string name = file_index >= 0 && file_index < header.data_file_name_size()
                         ? header.data_file_name(file_index)
                         : std::string();
  return &slices_[SliceKey{std::move(name), record.start_offset()}];
}

// Gives the size from the header alone, without reading. The result is -1 when only the file could
// tell and 0 when the slice does not exist or cannot load. For a plain slice it is an upper bound:
// offsets 100 to 160 give 60, overhead included.
int64_t RoadGraph::DeclaredSliceSize(const RoadGraphTile* tile, int32_t slice_index) const {
  const RCellHeader& header = tile->header();
  if (slice_index < 0 || slice_index >= header.slice_size()) return 0;
  const RCellSliceProto& slice = header.slice(slice_index);
  // A compressed slice holds exactly its recorded size (ReadSlice refuses a negative one).
  if (IsCompressedSlice(slice)) return std::max<int64_t>(slice.uncompressed_size(), 0);
  // A plain slice holds its stored range less the cipher's overhead, which comes off when it
  // is read; a reversed range does not load. Without a range the slice is its whole file.
  if (!slice.has_start_offset()) return -1;
  if (slice.start_offset() < 0 || slice.end_offset() < slice.start_offset()) return 0;
  return slice.end_offset() - slice.start_offset();
}

// Returns the slice and makes sure that the slices of all blocks up to `block` are loaded as well.
// Null means a failure that was recorded in the graph. The entry pointer is held while
// PreloadRegionSlices adds others to slices_, so that container must keep its elements in place.
const SliceEntry* RoadGraph::LoadTile(RoadGraphTile* tile, int32_t slice, int32_t block) {
  const RCellHeader& header = tile->header();
  SliceEntry* entry = SliceCacheEntry(header, slice);
  if (entry == nullptr) {
    RecordFailure(Status(kCodeFailure, kSliceUnreadable));
    return nullptr;
  }
  const uint32_t b = static_cast<uint32_t>(block);
  if (entry->bytes != nullptr) {
    // The slice was loaded ahead for another block and is now wanted for the first time, so it
    // leaves the count of bytes not yet used.
    if (!entry->requested) {
      statistics_[kBytesLoadedAhead] -= entry->size;
      entry->requested = true;
    }
    // Blocks below the mark have already been walked, so nothing is left to preload. Mark 0
    // belongs to region_3 and mark 1 to region_7.
    if (b < tile->block_mark(search_indicator_ == 0 ? 0 : 1)) return entry;
  } else {
    Status status = ReadSlice(header, slice, entry);
    if (!status.ok()) {
      RecordFailure(std::move(status));
      return nullptr;
    }
    entry->requested = true;
  }
  if (!PreloadRegionSlices(tile, slice, block, 0, header.region_3())) return nullptr;
  if (search_indicator_ == 1 &&
      !PreloadRegionSlices(tile, slice, block, 1, header.region_7())) {
    return nullptr;
  }
  return entry;
}

bool RoadGraph::PreloadRegionSlices(RoadGraphTile* tile, int32_t slice, int32_t block, int mark,
                                    const MemoryRegionProto& region) {
  const RCellHeader& header = tile->header();
  // Resumes at the first block not yet walked: with the mark at 3 and block 5 it handles 3, 4 and
  // 5 and leaves the mark at 6. The 64-bit counter keeps k + 1 from overflowing.
  for (int64_t k = tile->block_mark(mark); k <= block; ++k) {
    // Blocks past the end of the region's list belong to slice 0.
    const int32_t j = k < region.block_slice_size() ? region.block_slice(static_cast<int>(k)) : 0;
    // LoadTile has already loaded the requested slice itself, and it must not be counted as loaded
    // ahead.
    if (j != slice) {
      SliceEntry* entry = SliceCacheEntry(header, j);
      if (entry == nullptr) {
        RecordFailure(Status(kCodeFailure, kSliceUnreadable));
        return false;
      }
      if (entry->bytes == nullptr) {
        Status status = ReadSlice(header, j, entry);
        if (!status.ok()) {
          RecordFailure(std::move(status));
          return false;
        }
        statistics_[kBytesLoadedAhead] += entry->size;
      }
    }
    // The mark moves after each block, so a failure leaves it at the block that failed and the
    // next call resumes there.
    tile->set_block_mark(mark, static_cast<uint32_t>(k + 1));
  }
  return true;
}

RoadGraphTile* RoadGraph::GetTile(TileKey key) {
  auto found = tiles_.find(key);
  if (found != tiles_.end()) return found->second.get();
  // The null placeholder remembers that the key has no tile, so repeated lookups do not search the
  // superblock again. A found tile replaces it at the end.
  tiles_.emplace(key, nullptr);
  statistics_[kTileDecodings] += 1;
  const uint32_t layer = TileKeyLayer(key);
  if (layer >= slots_.size()) return nullptr;
  const DatasetEntry& slot = slots_[layer];
  const int32_t version = slot.dataset_version();
  const int32_t level = slot.tile_level();
  const int32_t x = static_cast<int32_t>(TileKeyX(key));
  const int32_t y = static_cast<int32_t>(TileKeyY(key));
  auto fail = [&](Status status) -> RoadGraphTile* {
    // Removing the placeholder separates an error from a missing tile: after an error, the next
    // call tries again.
    tiles_.erase(key);
    RecordFailure(std::move(status));
    return nullptr;
  };
  Status checked = CheckTileXY(x, y, level);
  if (!checked.ok()) return fail(std::move(checked));
  const auto coordinates = index_->SuperblockCoordinates(x, y, level);
  auto superblock = index_->LoadSuperblock(coordinates.first, coordinates.second);
  if (!superblock.ok()) return fail(std::move(superblock).status());
  const RCellEntry* chosen = nullptr;
  for (const RCellEntry& entry : superblock.value()->cell()) {
    const auto& k = entry.key();
    if (k.cell_id().x() != x || k.cell_id().y() != y || k.dataset_version() != version) continue;
    // Several entries can share coordinates and version; the one with the most region_7 blocks
    // wins, and the first one on a tie.
    if (chosen == nullptr ||
        entry.header().region_7().block_start_size() >
            chosen->header().region_7().block_start_size()) {
      chosen = &entry;
    }
  }
  if (chosen == nullptr) return nullptr;
  if (chosen->header().field_15() != kCellFormatVersion) {
    return fail(Status(kCodeFailure, kTileFormatUnsupported));
  }
  const auto& tiling = slot.routile_metadata().tiling();
  // The tile gets the address of a header inside the loaded superblock, so that superblock has to
  // outlive the tile.
  auto tile = std::make_unique<RoadGraphTile>(&chosen->header(), this, layer,
                                              static_cast<uint32_t>(level),
                                              static_cast<uint32_t>(tiling.field_6()));
  RoadGraphTile* result = tile.get();
  tiles_[key] = std::move(tile);
  return result;
}

// Finds the stored tile that covers a cell given at the tile level of the layer's dataset. The
// covering tile can have other coordinates than the cell, so the key is built from the entry that
// was found.
RoadGraphTile* RoadGraph::FindTileAt(int32_t x, int32_t y, uint32_t layer) {
  if (layer >= slots_.size()) return nullptr;
  const int32_t version = slots_[layer].dataset_version();
  const int32_t level = slots_[layer].tile_level();
  if (!ValidLevel(level)) {
    RecordFailure(Status(kCodeFailure, kStoreBadTileCoordinates));
    return nullptr;
  }
  bool found = false;
  int32_t found_x = 0;
  int32_t found_y = 0;
  Status walked = ForEachCellEntryAt(
      index_.get(), static_cast<int32_t>(static_cast<uint32_t>(x) << (15 - level)),
      static_cast<int32_t>(static_cast<uint32_t>(y) << (15 - level)),
      [&](int32_t ex, int32_t ey, int32_t v, int32_t, int32_t, const RCellEntry&) {
        // Entries of other datasets are passed over; the first one of the wanted version ends the
        // walk.
        if (v != version) return true;
        found = true;
        found_x = ex;
        found_y = ey;
        return false;
      });
  if (!walked.ok()) {
    RecordFailure(std::move(walked));
    return nullptr;
  }
  // No stored tile covers the cell: no tile (never a stand-in tile (0, 0)).
  if (!found) return nullptr;
  return GetTile(PackTileKey(static_cast<uint32_t>(found_x), static_cast<uint32_t>(found_y),
                             layer));
}

// Picks the one dataset version that best serves all waypoint lists together, then writes the key
// of the covering tile into each record. It returns false, with records and slots untouched, when
// no version has a usable tile for every list.
StatusOr<bool> RoadGraph::LoadTilesForWaypoints(
    std::vector<std::vector<WaypointLocationRecord>>* lists) {
  for (const auto& list : *lists) {
    if (list.empty()) return Status(kCodeFailure, 0);
  }
  struct Group {
    int32_t version;
    int32_t level;
    int32_t expected_blocks;
    std::vector<int64_t> counts;
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> tiles;
  };
  std::map<int32_t, Group> groups;
  ZUD_RETURN_IF_ERROR(index_->ForEachDataset([&](const DatasetEntry& entry) {
    if (!entry.has_routile_metadata()) return true;
    // If a version occurs more than once, its first entry with routile metadata defines the group.
    if (groups.count(entry.dataset_version()) == 0) {
      const auto& tiling = entry.routile_metadata().tiling();
      groups[entry.dataset_version()] = Group{entry.dataset_version(), tiling.tile_level(),
                                              tiling.level_limit(),
                                              std::vector<int64_t>(lists->size(), 0), {}};
    }
    return true;
  }));
  for (size_t i = 0; i < lists->size(); ++i) {
    for (const WaypointLocationRecord& record : (*lists)[i]) {
      // A record at (-1, -1) has no position. It counts for no list and ends up with kNoTileKey.
      if (record.x == -1 && record.y == -1) continue;
      Status inner;
      Status walked = ForEachCellEntryAt(
          index_.get(), record.x, record.y,
          [&](int32_t x, int32_t y, int32_t version, int32_t blocks, int32_t regions,
              const RCellEntry&) {
            if (regions < 1) return true;
            auto group = groups.find(version);
            if (group == groups.end()) {
              // The visitor can only say stop or go on, so its error travels through `inner` and
              // is checked after the walk.
              inner = Status(kCodeFailure, 0);
              return false;
            }
            // Only tiles with exactly the expected number of region_7 blocks count. If several
            // match one position, each adds to the count and the last one visited is kept.
            if (blocks == group->second.expected_blocks) {
              group->second.counts[i] += 1;
              group->second.tiles[{record.x, record.y}] = {x, y};
            }
            return true;
          });
      ZUD_RETURN_IF_ERROR(std::move(walked));
      ZUD_RETURN_IF_ERROR(std::move(inner));
    }
  }
  const Group* best = nullptr;
  double best_score = 0;
  for (const auto& [version, group] : groups) {
    double score = 1;
    // The product makes one uncovered list rule out the version: counts of 2 and 3 score 6, while
    // 5 and 0 score 0.
    for (int64_t count : group.counts) score *= static_cast<double>(count);
    // Ascending versions: ties go to the later (higher) version.
    if (best == nullptr || score >= best_score) {
      best = &group;
      best_score = score;
    }
  }
  if (best == nullptr || best_score == 0) return false;
  int32_t layer = 0;
  // The dataset takes a slot only now that it has won, since there are just three.
  ZUD_RETURN_IF_ERROR(SelectDataset(best->version, &layer));
  for (auto& list : *lists) {
    for (WaypointLocationRecord& record : list) {
      auto tile = best->tiles.find({record.x, record.y});
      record.tile = tile == best->tiles.end()
                        ? kNoTileKey
                        : PackTileKey(static_cast<uint32_t>(tile->second.first),
                                      static_cast<uint32_t>(tile->second.second),
                                      static_cast<uint32_t>(layer));
    }
  }
  return true;
}

// Undoes the layers in a fixed order: decryption, decompression, columnar decoding, then parsing.
// Any failure before the parse returns false and leaves `out` untouched.
bool ReadRerouteTile(const corvid::RoadGraphTileProto::EncodedPayload& payload,
                     const std::string& key, MessageLite* out) {
  std::string bytes = payload.data();
  const int encryption = payload.encryption();
  // An unrecognised encryption or compression value would otherwise read as the field's default
  // and the payload would be opened the wrong way.
  if (UnknownFieldsHold(payload.unknown_fields(), 4) ||
      UnknownFieldsHold(payload.unknown_fields(), 1)) {
    return false;
  }
  if (encryption == corvid::PAYLOAD_ENCRYPTION_AES_GCM) {
    auto decrypter = CreateCtrDecrypter(key, payload.encryption_parameters());
    if (!decrypter.ok()) return false;
    std::string plain(bytes.size(), '\0');
    const int64_t n = static_cast<int64_t>(bytes.size());
    if (!decrypter.value()->Transform(0, n, n, bytes.data(), plain.data()).ok()) return false;
    bytes = std::move(plain);
  } else if (encryption != corvid::PAYLOAD_ENCRYPTION_0 &&
             encryption != corvid::PAYLOAD_ENCRYPTION_1) {
    return false;
  }
  const int compression = payload.compression();
  if (compression != corvid::PAYLOAD_COMPRESSION_NONE) {
    // Both decoders need the plain size in advance to allocate the output, so a compressed payload
    // without it is refused.
    if (!payload.has_uncompressed_size()) return false;
    const int64_t size = payload.uncompressed_size();
    const int64_t stored = static_cast<int64_t>(bytes.size());
    if (compression == corvid::PAYLOAD_COMPRESSION_XZ) {
      if (size < 0 || size > kMaxXzSliceSize) return false;
      std::string plain(static_cast<size_t>(size), '\0');
      if (!XzDecodeExactly(bytes.data(), bytes.size(), plain.data(), plain.size())) return false;
      bytes = std::move(plain);
    } else if (compression == corvid::PAYLOAD_COMPRESSION_ZLIB) {
      // The bound uses the deciphered length and is checked before the allocation, so a small
      // payload cannot claim a huge buffer.
      if (size < 0 || size > MaxInflatedSize(stored)) return false;
      std::string plain(static_cast<size_t>(size), '\0');
      if (!InflateBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                         plain.size(), reinterpret_cast<uint8_t*>(plain.data()))) {
        return false;
      }
      bytes = std::move(plain);
    } else {
      return false;
    }
  }
  if (payload.transcoded()) {
    std::string decoded;
    // A payload that does not decode is refused rather than parsed as it stands.
    if (!DecodeColumnarPayload(bytes, &decoded)) return false;
    bytes = std::move(decoded);
  }
  return out->ParseFromString(bytes);
}

}  // namespace zud
