/*
 * Each converter is a state machine: one ReadChunk call yields one piece of the output file, and
 * the done flags pick the next piece in the order header, groups, trailer (written by the grouper,
 * checked and dropped by the ungroupers), descriptor. The grouper gathers end ordinals and group
 * offsets while it writes groups and puts them out after the end marker. The ungroupers share the
 * free functions here and count groups so that the stored count can be compared. Structured fields
 * go through a CodedInputStream, which has to be destroyed before the descriptor is read straight
 * from the stream beneath it. Output positions come from ByteCount() plus what the current chunk
 * already holds.
 */
#include "offline/search/index/string_source_converters.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "offline/search/index/string_group.h"
#include "offline/search/index/trailing_descriptor.h"
#include "proto/search/search_encodings.pb.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ::lumo_zud_offline::search::GroupedStringSourceHeaderProto;
using ::lumo_zud_offline::search::SkipHeaderProto;
using ::lumo_zud_offline::search::StringGroupCompression;
using ::lumo_zud_offline::search::StringSourceProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;

// Stands where a string length or a group size would. Real lengths above INT_MAX are refused, so
// no length can be mistaken for it; as a varint it takes five bytes, ff ff ff ff 0f.
constexpr uint32_t kEndMarker = 0xFFFFFFFF;
// The group body is reserved at group_size + 4096 bytes, but no more than this for the
// group_size of an untrusted header.
constexpr int64_t kMaxReserve = int64_t{1} << 20;

Status Failure() { return Status(kCodeFailure, 0); }

// The total limit is raised to INT_MAX, the most an int can state, so that the coded stream's own
// limit does not cut a large file short; -1 turns its size warning off.
std::unique_ptr<CodedInputStream> NewCoded(ZeroCopyInputStream* stream) {
  auto coded = std::make_unique<CodedInputStream>(stream);
  coded->SetTotalBytesLimit(INT_MAX, -1);
  return coded;
}

// A varint length h, then h bytes.
Status ReadLengthPrefixed(CodedInputStream* coded, std::string* bytes) {
  uint32_t length;
  // The range test comes before the cast, since a length above INT_MAX would turn negative as an
  // int.
  if (!coded->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX) ||
      !coded->ReadString(bytes, static_cast<int>(length))) {
    return Failure();
  }
  return Status();
}

// The grouped header, its compression (which must be known), and the ungrouped header it keeps
// written out as the ungrouped file begins.
Status ReadGroupedHeader(CodedInputStream* coded, GroupedStringSourceHeaderProto* grouped,
                         uint32_t* compression, std::string* out) {
  std::string bytes;
  ZUD_RETURN_IF_ERROR(ReadLengthPrefixed(coded, &bytes));
  if (!grouped->ParseFromString(bytes)) return Failure();
  *compression = static_cast<uint32_t>(grouped->compression());
  if (!IsKnownGroupCompression(*compression)) return Failure();
  // The stored header bytes are copied as they are. Serialising a parsed message again need not
  // give the same bytes, and the ungrouped file must come back unchanged.
  AppendVarint32(out, static_cast<uint32_t>(grouped->ungrouped_header().size()));
  out->append(grouped->ungrouped_header());
  return Status();
}

// Consumes the source's padding up to a position that is a multiple of 4.
Status SkipSourcePadding(CodedInputStream* coded) {
  // The outer % 4 turns a pad of 4 into 0: position 10 skips 2 bytes, position 12 skips none.
  // Positions count from where the coded stream was created, so the source has to start at the
  // beginning of the file.
  const int pad = (4 - coded->CurrentPosition() % 4) % 4;
  return coded->Skip(pad) ? Status() : Failure();
}

// The end marker and the zero padding that aligns the output position to 4.
void AppendEndMarker(int64_t byte_count, std::string* out) {
  // `byte_count` is the output of earlier chunks and *out may already hold a group, so alignment
  // uses their sum. With 10 bytes before and an empty chunk, the five marker bytes reach 15 and
  // one zero byte makes 16.
  AppendVarint32(out, kEndMarker);
  while ((byte_count + static_cast<int64_t>(out->size())) % 4 != 0) out->push_back('\0');
}

// One group of a grouped source as ungrouped values, or the end marker.
Status UngroupOneGroup(CodedInputStream* coded, uint32_t compression,
                       const StringDecoder* decoder, bool partitioned, int64_t byte_count,
                       uint32_t* group_count, bool* body_done, std::string* out) {
  uint32_t size;
  if (!coded->ReadVarint32(&size)) return Failure();
  if (size == kEndMarker) {
    *body_done = true;
    AppendEndMarker(byte_count, out);
    // Source and output are padded separately, because the marker stands at different positions in
    // the two layouts.
    return SkipSourcePadding(coded);
  }
  if (size > static_cast<uint32_t>(INT_MAX)) return Failure();
  std::string compressed;
  if (!coded->ReadString(&compressed, static_cast<int>(size))) return Failure();
  std::string body;
  ZUD_RETURN_IF_ERROR(DecompressGroup(compression, compressed, &body));
  // Counted here so that CheckTrailer can compare it with the stored count; the end marker is not
  // a group.
  ++*group_count;
  // A null decoder means plain groups. Each value gets its own length varint back in front of it,
  // so "ab" is written as 02 'a' 'b'.
  if (decoder == nullptr) {
    return ForEachPlainString(body, [out](uint32_t, StringPiece value) {
      AppendVarint32(out, static_cast<uint32_t>(value.size()));
      out->append(value.data(), value.size());
      return true;
    });
  }
  StringPiece rest(body);
  if (partitioned) {
    uint32_t skip_size;
    // The skip header only helps a reader that jumps to one value. Here the values are decoded in
    // order, so it is passed over unparsed, once its size is known to lie inside the body.
    if (!ConsumeVarint32(&rest, &skip_size) || skip_size > rest.size()) return Failure();
    rest.remove_prefix(skip_size);
  }
  std::string value;
  while (!rest.empty()) {
    value.clear();
    const size_t before = rest.size();
    ZUD_RETURN_IF_ERROR(decoder->Decode(&rest, &value));
    // A decoder that consumes nothing would never reach the end of the body.
    if (rest.size() == before) return Failure();
    AppendVarint32(out, static_cast<uint32_t>(value.size()));
    out->append(value);
  }
  return Status();
}

// The end ordinals and group offsets (skipped) and the group count, which must match.
Status CheckTrailer(CodedInputStream* coded, uint32_t group_count) {
  // n groups store n end ordinals and n + 1 offsets, which is 2n + 1 words or 8n + 4 bytes; two
  // groups give 20. The sum is done in 64 bits, because a large group count would overflow 32.
  const int64_t skip = int64_t{group_count} * 8 + 4;
  uint32_t stored;
  if (skip > INT_MAX || !coded->Skip(static_cast<int>(skip)) || !coded->ReadLittleEndian32(&stored) ||
      stored != group_count) {
    return Failure();
  }
  return Status();
}

// The ungrouped descriptor saved in the grouped one, framed again.
Status RestoreDescriptor(ZeroCopyInputStream* stream, std::string* out) {
  std::string bytes;
  ZUD_RETURN_IF_ERROR(ReadTrailingDescriptor(stream, &bytes));
  FeatureSourceDescriptorProto descriptor;
  if (!descriptor.ParseFromString(bytes)) return Failure();
  // Reading an unset submessage gives a default one and no error, so each level's presence is
  // tested. Otherwise a descriptor without the grouped part would come out as an empty ungrouped
  // descriptor.
  const auto& format = descriptor.format();
  if (!descriptor.has_format() || !format.has_proto_feature_source() ||
      !format.proto_feature_source().has_string_source() ||
      !format.proto_feature_source().string_source().has_grouped()) {
    return Failure();
  }
  return AppendTrailingDescriptor(
      format.proto_feature_source().string_source().grouped().ungrouped_descriptor(), out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StringSourceGrouper

StatusOr<std::unique_ptr<StringSourceGrouper>> StringSourceGrouper::Create(
    ZeroCopyInputStream* source, uint32_t compression) {
  if (!IsKnownGroupCompression(compression)) return Failure();
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<StringSourceGrouper>(new StringSourceGrouper(source, compression));
}

// The raw source is kept beside the coded stream because the descriptor is read from it directly
// at the end.
StringSourceGrouper::StringSourceGrouper(ZeroCopyInputStream* source, uint32_t compression)
    : source_(source), coded_(NewCoded(source)), compression_(compression) {}

StringSourceGrouper::~StringSourceGrouper() = default;

// Yields one piece per call. ReadGroup is called until it meets the end marker, which sets
// strings_done_; the call after that writes the trailer.
Status StringSourceGrouper::ReadChunk(std::string* out) {
  out->clear();
  if (!header_done_) return ReadHeader(out);
  if (!strings_done_) return ReadGroup(out);
  if (!trailer_done_) {
    // With end ordinals 5 and 7 the trailer is two ends, three offsets and the count 2, 24 bytes
    // in all. The end marker's padding has already aligned it to 4.
    for (uint32_t v : end_ordinals_) AppendFixed32(out, v);
    for (uint32_t v : group_offsets_) AppendFixed32(out, v);
    AppendFixed32(out, static_cast<uint32_t>(end_ordinals_.size()));
    trailer_done_ = true;
    return Status();
  }
  if (!finished_) return ReadDescriptor(out);
  return Failure();
}

Status StringSourceGrouper::ReadHeader(std::string* out) {
  std::string bytes;
  ZUD_RETURN_IF_ERROR(ReadLengthPrefixed(coded_.get(), &bytes));
  UngroupedStringSourceHeaderProto header;
  if (!header.ParseFromString(bytes)) return Failure();
  // A string closes its group once the running size reaches this, so a value of 1 or less gives
  // each string a group of its own.
  group_size_ = header.group_size();
  GroupedStringSourceHeaderProto grouped;
  grouped.set_ungrouped_header(bytes);
  grouped.set_compression(static_cast<StringGroupCompression>(compression_));
  // The presence of a string format is what makes the output transcoded. Without one encoder_
  // stays null, and ReadGroup takes that to mean plain groups.
  if (header.has_string_format()) {
    grouped.set_transcoded(true);
    grouped.set_partitioned(header.partitioned());
    partitioned_ = header.partitioned();
    ZUD_ASSIGN_OR_RETURN(encoder_, MakeStringEncoder(header.string_format()));
  } else if (header.partitioned()) {
    return Failure();
  }
  const std::string serialized = grouped.SerializeAsString();
  AppendVarint32(out, static_cast<uint32_t>(serialized.size()));
  out->append(serialized);
  header_done_ = true;
  return Status();
}

Status StringSourceGrouper::ReadString(bool* has, std::string* value) {
  uint32_t length;
  if (!coded_->ReadVarint32(&length)) return Failure();
  // Tested before the range check below, which would refuse the marker as an overlong length.
  // ReadGroup looks at strings_done_ after its loop to write the end of the body.
  if (length == kEndMarker) {
    strings_done_ = true;
    *has = false;
    return Status();
  }
  // At most UINT32_MAX - 1 strings are accepted, so consumed_ cannot wrap and each end ordinal
  // fits its 32-bit field.
  if (length > static_cast<uint32_t>(INT_MAX) || consumed_ == UINT32_MAX - 1 ||
      !coded_->ReadString(value, static_cast<int>(length))) {
    return Failure();
  }
  ++consumed_;
  *has = true;
  return Status();
}

// Gathers strings until the group is full or the end marker comes, builds the body in one of three
// forms, then compresses and frames it. The size is tested after a string is added, so the string
// that crosses group_size_ stays in this group.
Status StringSourceGrouper::ReadGroup(std::string* out) {
  const uint32_t first = consumed_;
  std::string body;
  // The clamp also turns a negative group_size into 0, which would otherwise become a huge
  // reservation when cast to size_t.
  body.reserve(static_cast<size_t>(std::clamp<int64_t>(group_size_, 0, kMaxReserve) + 4096));
  std::string value;
  bool has = true;
  if (encoder_ == nullptr) {
    // Count and lengths stand before the string bytes in a plain body, so the bytes are collected
    // apart until the group is complete: "a" and "b" become 02 01 01 'a' 'b'.
    std::string values;
    std::vector<uint32_t> lengths;
    int64_t size = 0;
    // Each string counts as its length plus the size of its length varint.
    while (true) {
      ZUD_RETURN_IF_ERROR(ReadString(&has, &value));
      if (!has) break;
      const auto length = static_cast<uint32_t>(value.size());
      lengths.push_back(length);
      values.append(value);
      size += int64_t{length} + Varint::Length32(length);
      // A 1000-byte string counts as 1002. With a group size of 4096 four of them make 4008 and
      // the group stays open; the fifth makes 5010 and closes it.
      if (size >= group_size_) break;
    }
    if (!lengths.empty()) {
      AppendVarint32(&body, static_cast<uint32_t>(lengths.size()));
      for (uint32_t length : lengths) AppendVarint32(&body, length);
      body.append(values);
    }
  } else if (!partitioned_) {
    while (true) {
      ZUD_RETURN_IF_ERROR(ReadString(&has, &value));
      if (!has) break;
      ZUD_RETURN_IF_ERROR(encoder_->Encode(value, &body));
      if (static_cast<int64_t>(body.size()) >= group_size_) break;
    }
  } else {
    SkipHeaderProto skip;
    size_t start = 0;
    int32_t count = 0;
    while (true) {
      ZUD_RETURN_IF_ERROR(ReadString(&has, &value));
      if (!has) break;
      // A partition is closed just before the next value is encoded, so the values after the last
      // close are not listed in the skip header. At 900 coded bytes a value, two make 1800 and
      // three make 2700, so the fourth value's arrival records a partition of 3 values and 2700
      // bytes.
      if (static_cast<int64_t>(body.size() - start) > kPartitionBytes) {
        // The size field is an int32, so a larger partition cannot be recorded.
        if (body.size() - start > static_cast<size_t>(INT32_MAX)) return Failure();
        SkipHeaderProto::Partition* partition = skip.add_partitions();
        partition->set_count(count);
        partition->set_size(static_cast<int32_t>(body.size() - start));
        start = body.size();
        count = 0;
      }
      ZUD_RETURN_IF_ERROR(encoder_->Encode(value, &body));
      ++count;
      if (static_cast<int64_t>(body.size()) >= group_size_) break;
    }
    const std::string header = skip.SerializeAsString();
    std::string prefixed;
    AppendVarint32(&prefixed, static_cast<uint32_t>(header.size()));
    prefixed.append(header);
    // The skip header is complete only after the last value, so it is put in front afterwards. Its
    // bytes do not count towards group_size_.
    body.insert(0, prefixed);
  }
  // When the last string filled the previous group, this call meets the end marker at once and
  // writes no group; whatever body was built is dropped.
  if (consumed_ > first) {
    std::string compressed;
    ZUD_RETURN_IF_ERROR(CompressGroup(compression_, body, &compressed));
    // A group's first ordinal is the end ordinal of the group before it, so ends are stored one
    // group late and the last one is added at the end marker. For groups of 5 and 2 strings, 5 is
    // stored here on the second group and 7 below.
    if (first > 0) end_ordinals_.push_back(first);
    // A group starts its chunk, so the count before this chunk is its offset. The cast could lose
    // bits only in a file that the check of `end` below refuses.
    group_offsets_.push_back(static_cast<uint32_t>(ByteCount()));
    AppendVarint32(out, static_cast<uint32_t>(compressed.size()));
    out->append(compressed);
  }
  if (strings_done_) {
    if (consumed_ > 0) end_ordinals_.push_back(consumed_);
    const int64_t end = ByteCount() + static_cast<int64_t>(out->size());
    // Offsets are stored as uint32; a larger grouped file cannot be described.
    if (end > static_cast<int64_t>(UINT32_MAX)) return Failure();
    // One offset more than there are groups: the end marker's position closes the last group, so
    // group g spans offsets g to g + 1. A source without strings stores this one offset and no end
    // ordinal.
    group_offsets_.push_back(static_cast<uint32_t>(end));
    AppendEndMarker(ByteCount(), out);
    return SkipSourcePadding(coded_.get());
  }
  return Status();
}

Status StringSourceGrouper::ReadDescriptor(std::string* out) {
  coded_.reset();  // hands its unread bytes back to the source
  std::string bytes;
  ZUD_RETURN_IF_ERROR(ReadTrailingDescriptor(source_, &bytes));
  // The new descriptor is the old one with its ungrouped part exchanged for a grouped part; the
  // other fields stay. The old bytes are stored whole inside it, which lets RestoreDescriptor give
  // them back exactly.
  FeatureSourceDescriptorProto descriptor;
  if (!descriptor.ParseFromString(bytes)) return Failure();
  const auto& format = descriptor.format();
  if (!descriptor.has_format() || !format.has_proto_feature_source() ||
      !format.proto_feature_source().has_string_source() ||
      !format.proto_feature_source().string_source().has_ungrouped()) {
    return Failure();
  }
  StringSourceProto* string_source =
      descriptor.mutable_format()->mutable_proto_feature_source()->mutable_string_source();
  string_source->clear_ungrouped();
  string_source->mutable_grouped()->set_ungrouped_descriptor(bytes);
  string_source->mutable_grouped()->set_compression(
      static_cast<StringGroupCompression>(compression_));
  ZUD_RETURN_IF_ERROR(AppendTrailingDescriptor(descriptor.SerializeAsString(), out));
  finished_ = true;
  return Status();
}

// ---------------------------------------------------------------------------------------------
// StringSourceUngrouper

StringSourceUngrouper::StringSourceUngrouper(ZeroCopyInputStream* source)
    : source_(source), coded_(NewCoded(source)) {}

StringSourceUngrouper::~StringSourceUngrouper() = default;

// The same steps as the grouper in reverse, except that the trailer yields no output: it is
// checked in the call that restores the descriptor.
Status StringSourceUngrouper::ReadChunk(std::string* out) {
  out->clear();
  if (!header_done_) {
    GroupedStringSourceHeaderProto grouped;
    ZUD_RETURN_IF_ERROR(ReadGroupedHeader(coded_.get(), &grouped, &compression_, out));
    UngroupedStringSourceHeaderProto header;
    // Parsed only to find the string format; the output already holds the raw header bytes.
    if (!header.ParseFromString(grouped.ungrouped_header())) return Failure();
    if (grouped.transcoded()) {
      partitioned_ = grouped.partitioned();
      if (!header.has_string_format()) return Failure();
      // decoder_ is set for transcoded files and left null for plain ones, which is how
      // UngroupOneGroup tells them apart.
      ZUD_ASSIGN_OR_RETURN(decoder_, MakeStringDecoder(header.string_format()));
    } else if (grouped.partitioned()) {
      return Failure();
    }
    header_done_ = true;
    return Status();
  }
  if (!body_done_) {
    return UngroupOneGroup(coded_.get(), compression_, decoder_.get(), partitioned_, ByteCount(),
                           &group_count_, &body_done_, out);
  }
  if (!finished_) {
    ZUD_RETURN_IF_ERROR(CheckTrailer(coded_.get(), group_count_));
    // As in the grouper, the coded stream may have buffered bytes past the trailer, and destroying
    // it returns them to source_ before the descriptor is read.
    coded_.reset();
    ZUD_RETURN_IF_ERROR(RestoreDescriptor(source_, out));
    finished_ = true;
    return Status();
  }
  return Failure();
}

// ---------------------------------------------------------------------------------------------
// PlainStringSourceUngrouper

PlainStringSourceUngrouper::PlainStringSourceUngrouper(
    std::unique_ptr<TransformingInputStream> inner)
    : inner_(std::move(inner)), coded_(NewCoded(inner_.get())) {}

// coded_ is declared after inner_ and so is destroyed first, while the stream it returns its
// unread bytes to still exists.
PlainStringSourceUngrouper::~PlainStringSourceUngrouper() = default;

Status PlainStringSourceUngrouper::ReadChunk(std::string* out) {
  out->clear();
  if (!header_done_) {
    GroupedStringSourceHeaderProto grouped;
    ZUD_RETURN_IF_ERROR(ReadGroupedHeader(coded_.get(), &grouped, &compression_, out));
    header_done_ = true;
    return Status();
  }
  if (!body_done_) {
    // Passes no decoder and no partitioning whatever the header's flags say, so group bodies are
    // read as plain ones.
    return UngroupOneGroup(coded_.get(), compression_, nullptr, false, ByteCount(), &group_count_,
                           &body_done_, out);
  }
  if (!finished_) {
    // The whole stored file is enciphered, the trailer and the descriptor included, so both
    // are read through the decrypting stream, which must then have ended cleanly.
    ZUD_RETURN_IF_ERROR(CheckTrailer(coded_.get(), group_count_));
    coded_.reset();
    ZUD_RETURN_IF_ERROR(RestoreDescriptor(inner_.get(), out));
    // A stream that fails ends its data much as a finished one does, so a descriptor that parsed
    // is not enough. The test comes after the read because a bad final segment shows up only once
    // the end is reached.
    if (inner_->failed()) return Failure();
    finished_ = true;
    return Status();
  }
  return Failure();
}

}  // namespace zud
