/*
 * Encodes the sections of a routile block, with one function per section listed in a table of two
 * groups. An encoder compares its section with the builder's current one and adds bytes just for
 * that section, but several still check input, count elements or record positions in the shared
 * RoutileTileState otherwise. Order matters for notes: EncodeNoteBlobs records blob offsets,
 * EncodeNoteSets resolves them and records its own element indexes, and EncodeSegments refers to
 * those. Integers are mostly written as prefix varints, with ZigZag for signed values and deltas.
 */
#include "offline/routing/store/routile_section_encoders.h"

#include <string>

#include "base/port/once.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/routile_arc_encoding.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

OnceWord encoders_once{kOnceIdle};
// Allocated once and not deleted, so the references handed out stay valid.
std::vector<RoutileSectionGroup>* encoders = nullptr;

// Note blobs, note sets and segments are listed in the order in which they depend on each other
// through the tile state.
void BuildEncoderTable() {
  encoders = new std::vector<RoutileSectionGroup>{
      {{{kSectionSharedAttributeWords, EncodeSharedAttributeWords},
        {kSectionExternalRefs, EncodeExternalRefs},
        {kSectionArcs, EncodeArcs},
        {kSectionNodes, EncodeNodes}},
       true},
      {{{kSectionNoteBlobs, EncodeNoteBlobs},
        {kSectionNoteSets, EncodeNoteSets},
        {kSectionSegments, EncodeSegments},
        {kSectionPolylines, EncodePolylines},
        {kSectionSharedSegmentCountries, EncodeSharedSegmentCountries},
        {kSectionFeatureIds, EncodeFeatureIds},
        {kSectionRawBytes, EncodeRawBytes}},
       false},
  };
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint32_t ZigZag(int32_t value) {
  return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

// The difference of two 32-bit values, wrapping like the readers' running sums.
int32_t WrappingDelta(int32_t value, int32_t previous) {
  // The subtraction is done unsigned because signed overflow is undefined. 2147483647 minus -1
  // gives -2147483648, and adding -1 back with wrapping restores the value.
  return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(previous));
}

void AppendVarint(std::string* out, uint32_t value) { PrefixVarint::Append32(out, value); }

// The element index in section 6 of the routile's note set `value` (-1 for none); the note
// set must have been recorded already (this or an earlier slot).
Status NoteSetElementIndex(const RoutileTileState& tile, bool present, int32_t value,
                           int32_t* index) {
  // An absent field and an explicit -1 mean the same.
  if (!present || value == -1) {
    *index = -1;
    return Status();
  }
  if (value < 0 || static_cast<size_t>(value) >= tile.note_set_indexes.size()) {
    return Status(kCodeFailure, kStoreBadTileData);
  }
  *index = tile.note_set_indexes[value];
  return Status();
}

// Lets an encoder leave out its bytes while it still does its checks and tile bookkeeping.
bool IsCurrent(const RoutileBlockBuilder* builder, int section) {
  return builder->current_section() == section;
}

}  // namespace

// The first call builds the table through OnceInit; later calls return the same one.
const std::vector<RoutileSectionGroup>& BuildRoutileSectionEncoders() {
  OnceInit(&encoders_once, BuildEncoderTable);
  return *encoders;
}

const corvid::RoutileNode& RoutileNodeOrDefault(const corvid::Routile& routile, int i) {
  // Nodes past the first cost model's node_count count as empty even if they are listed: with
  // node_count 3 and five nodes, indexes 3 and 4 give the default. Without a cost model the list
  // size alone decides.
  if (routile.cost_model_size() > 0 && i >= routile.cost_model(0).node_count()) {
    return corvid::RoutileNode::default_instance();
  }
  // A routile may list fewer nodes than segments; the others have no arcs.
  if (i < 0 || i >= routile.node_size()) return corvid::RoutileNode::default_instance();
  return routile.node(i);
}

Status EncodeSharedAttributeWords(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  RoutileTileState& tile = builder->tile();
  // The words belong to the tile, not to one routile. The flag is set before the section check, so
  // once a call has passed here, later ones add nothing while it stays set.
  if (tile.shared_words_written) return Status();
  tile.shared_words_written = true;
  if (!IsCurrent(builder, kSectionSharedAttributeWords)) return Status();
  // Anything already in the section would shift the position of the words.
  if (builder->ElementIndex() != 0) return Status(kCodeFailure, kStoreEncodingFailed);
  std::string words;
  for (uint32_t word : tile.shared_words) AppendUint32(&words, word);
  builder->AppendPending(words);
  return Status();
}

Status EncodeExternalRefs(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  struct Ref {
    int32_t id, dx, dy;
  };
  std::vector<Ref> refs;
  refs.reserve(routile.external_ref_size());
  const int level = builder->cell_level();
  for (const corvid::RoutileExternalRef& ref : routile.external_ref()) {
    // Widened to 64 bits so that the subtraction cannot overflow.
    int64_t dx = int64_t{ref.cell_id().x()} - builder->cell_x();
    // Columns wrap around the grid of the level (2^level cells wide).
    if (level >= 1 && level <= 30) {
      const int64_t h = int64_t{1} << (level - 1);
      // Takes the shorter way round, into the range from -h to h - 1. On level 3 the grid is 8
      // wide and h is 4, so from column 0 to column 7 the difference 7 becomes -1.
      if (dx >= h) {
        dx -= 2 * h;
      } else if (dx < -h) {
        dx += 2 * h;
      }
    }
    const int64_t dy = int64_t{ref.cell_id().y()} - builder->cell_y();
    refs.push_back({ref.index(), static_cast<int32_t>(dx), static_cast<int32_t>(dy)});
  }
  // Set even when another section is current, unlike the bytes below.
  builder->SetRunElementCount(static_cast<int32_t>(refs.size()));
  if (!IsCurrent(builder, kSectionExternalRefs)) return Status();
  std::string out;
  for (size_t begin = 0; begin < refs.size();) {
    size_t end = begin + 1;
    // Gathers neighbouring references to the same cell. The list is not sorted, so a cell that
    // comes up again later opens a new group.
    while (end < refs.size() && refs[end].dx == refs[begin].dx && refs[end].dy == refs[begin].dy) {
      ++end;
    }
    AppendVarint(&out, ZigZag(refs[begin].dx));
    AppendVarint(&out, ZigZag(refs[begin].dy));
    // A group has at least one reference, so its size is stored less one: three references give 2.
    AppendVarint(&out, static_cast<uint32_t>(end - begin - 1));
    // Restarting at 0 lets a group be decoded by itself. The ids 10, 12, 11 give the deltas 10, 2,
    // -1, stored as 20, 4, 1.
    int32_t previous = 0;
    for (size_t i = begin; i < end; ++i) {
      AppendVarint(&out, ZigZag(WrappingDelta(refs[i].id, previous)));
      previous = refs[i].id;
    }
    begin = end;
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeArcs(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  const bool current = IsCurrent(builder, kSectionArcs);
  const auto& shared = builder->tile().shared_word_index;
  std::string out;
  // Runs over the segments, as EncodeNodes does, because there may be fewer nodes. Both also take
  // outgoing before incoming, so the arc counts written there match the order of the arcs here.
  for (int i = 0; i < routile.segment_size(); ++i) {
    const corvid::RoutileNode& node = RoutileNodeOrDefault(routile, i);
    for (const auto* arcs : {&node.outgoing_arc(), &node.incoming_arc()}) {
      for (const corvid::RoutileArc& arc : *arcs) {
        if (current) {
          ZUD_RETURN_IF_ERROR(EncodePackedArc(arc, shared, &out));
        } else {
          // Called for its error alone: an arc with bad attributes fails the routile whichever
          // section is being written.
          ZUD_ASSIGN_OR_RETURN(ArcAttributes ignored, GetArcAttributes(arc));
          (void)ignored;
        }
      }
    }
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeNodes(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  const int count = routile.segment_size();
  builder->SetRunElementCount(count);
  if (!IsCurrent(builder, kSectionNodes)) return Status();
  std::string out;
  for (int i = 0; i < count; ++i) {
    const corvid::RoutileNode& node = RoutileNodeOrDefault(routile, i);
    AppendVarint(&out, static_cast<uint32_t>(node.outgoing_arc_size()));
    AppendVarint(&out, static_cast<uint32_t>(node.incoming_arc_size()));
  }
  // Zero means the same cost and delta as the node before, so a cost is stored plus one. The pairs
  // (5, 0), (5, 0), (7, -1) become 6 0, then 0, then 8 1. The comparison starts from (0, 0), so a
  // first node without costs takes a single zero.
  int32_t previous_cost = 0;
  int32_t previous_delta = 0;
  for (int i = 0; i < count; ++i) {
    const corvid::RoutileNode& node = RoutileNodeOrDefault(routile, i);
    if (node.segment_cost() == previous_cost && node.mode_0_cost_delta() == previous_delta) {
      AppendVarint(&out, 0);
    } else {
      AppendVarint(&out, static_cast<uint32_t>(node.segment_cost()) + 1);
      AppendVarint(&out, ZigZag(node.mode_0_cost_delta()));
    }
    previous_cost = node.segment_cost();
    previous_delta = node.mode_0_cost_delta();
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeNoteBlobs(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  RoutileTileState& tile = builder->tile();
  const bool current = IsCurrent(builder, kSectionNoteBlobs);
  // The tile's small data goes ahead of the first note, once per tile, and is left out when it
  // lists no country. The flag is set even when another section is current.
  if (!tile.small_data_written) {
    tile.small_data_written = true;
    if (current && tile.small_data.country_size() > 0) {
      std::string blob;
      const std::string data = tile.small_data.SerializeAsString();
      AppendVarint(&blob, static_cast<uint32_t>(data.size()));
      blob += data;
      builder->AppendPending(blob);
    }
  }
  for (const corvid::RoutileNote& note : routile.note()) {
    // Notes that are not stored keep -1, and so do all notes while another section is current. An
    // entry is pushed in either case so that the list stays aligned with the note indexes.
    int32_t offset = -1;
    if ((note.usage_mask() & 1) != 0 && note.has_kind()) {
      const int kind = static_cast<int>(note.kind());
      // The kind has to fit the single byte that leads the blob.
      if (kind == -1 || kind > 127) return Status(kCodeFailure, 0);
      if (current) {
        // Taken before the append, so it names the start of this blob.
        offset = builder->ElementIndex();
        if (offset == -1) return Status(kCodeFailure, kStoreEncodingFailed);
        corvid::RoutileNote stored = note;
        // The leading byte already carries the kind, so it is dropped from the message.
        stored.clear_kind();
        const std::string data = stored.SerializeAsString();
        std::string blob(1, static_cast<char>(kind));
        AppendVarint(&blob, static_cast<uint32_t>(data.size()));
        blob += data;
        builder->AppendPending(blob);
      }
    }
    tile.note_blob_offsets.push_back(offset);
  }
  return Status();
}

Status EncodePolylines(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  // Here the element count is set for the current section only, unlike in EncodeExternalRefs.
  if (!IsCurrent(builder, kSectionPolylines)) return Status();
  const int count = routile.multi_polyline_size();
  builder->SetRunElementCount(count);
  if (count == 0) return Status();
  // The vertex values are encoded first because their byte lengths go into the records that
  // precede them.
  std::vector<std::string> vertex_values(count);
  std::string out;
  for (int i = 0; i < count; ++i) {
    const corvid::RoutileMultiPolyline& polyline = routile.multi_polyline(i);
    for (int32_t value : polyline.vertex_value()) {
      AppendVarint(&vertex_values[i], static_cast<uint32_t>(value));
    }
    // Three numbers per polyline: the count of vertex values, the bytes of the encoded polyline
    // and the bytes of the vertex values. With them a reader can find where a string starts by
    // adding up lengths.
    AppendVarint(&out, static_cast<uint32_t>(polyline.vertex_value_size()));
    AppendVarint(&out, static_cast<uint32_t>(polyline.encoded_polyline().size()));
    AppendVarint(&out, static_cast<uint32_t>(vertex_values[i].size()));
  }
  for (const std::string& values : vertex_values) out += values;
  for (const corvid::RoutileMultiPolyline& polyline : routile.multi_polyline()) {
    out += polyline.encoded_polyline();
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeNoteSets(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  RoutileTileState& tile = builder->tile();
  const bool current = IsCurrent(builder, kSectionNoteSets);
  for (const corvid::RoutileNoteSet& set : routile.note_set()) {
    // The index is taken before the set is appended, and recorded also when another section is
    // current, so that segments can refer to the set.
    const int32_t index = builder->ElementIndex();
    if (index == -1) return Status(kCodeFailure, kStoreEncodingFailed);
    tile.note_set_indexes.push_back(index);
    std::vector<int32_t> offsets;
    for (int32_t note : set.note_index()) {
      if (note < 0 || static_cast<size_t>(note) >= tile.note_blob_offsets.size()) {
        return Status(kCodeFailure, kStoreBadTileData);
      }
      // Notes without a stored blob drop out of the set silently.
      if (tile.note_blob_offsets[note] != -1) offsets.push_back(tile.note_blob_offsets[note]);
    }
    if (!current) continue;
    std::string words;
    if (offsets.empty()) {
      // An empty set still takes one word, so it has an element of its own to refer to.
      AppendUint32(&words, 0x7FFFFFFF);
    } else {
      for (size_t i = 0; i < offsets.size(); ++i) {
        // The top bit says that another word of the set follows: the offsets 8 and 20 give
        // 0x80000008 and 0x00000014.
        const uint32_t more = i + 1 < offsets.size() ? 0x80000000u : 0u;
        AppendUint32(&words, (static_cast<uint32_t>(offsets[i]) & 0x7FFFFFFF) | more);
      }
    }
    builder->AppendPending(words);
  }
  return Status();
}

Status EncodeSegments(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  struct Record {
    uint8_t flags;
    int32_t shared_segment, twin, s5, s6, s7;
  };
  const RoutileTileState& tile = builder->tile();
  std::vector<Record> records;
  records.reserve(routile.segment_size());
  for (const corvid::RoutileSegment& segment : routile.segment()) {
    Record record;
    // The field's sign tells just whether there is a twin; the index written comes from the tile's
    // twin table.
    const bool has_twin = segment.field_2() >= 0;
    record.flags = (segment.reversed() ? 1 : 0) | (has_twin ? 2 : 0) |
                   (segment.segment_flag_2() ? 4 : 0);
    record.shared_segment = segment.shared_segment_index();
    ZUD_RETURN_IF_ERROR(NoteSetElementIndex(tile, segment.has_note_set_kind_1(),
                                            segment.note_set_kind_1(), &record.s5));
    ZUD_RETURN_IF_ERROR(NoteSetElementIndex(tile, segment.has_note_set_other(),
                                            segment.note_set_other(), &record.s7));
    if (!has_twin) {
      record.twin = -1;
      ZUD_RETURN_IF_ERROR(NoteSetElementIndex(tile, segment.has_note_set_kind_22(),
                                              segment.note_set_kind_22(), &record.s6));
    } else {
      // Looked up by shared segment and direction. A missing entry or -1 is an error, since the
      // flag would promise a twin that cannot be written.
      auto it = tile.twins.find({segment.shared_segment_index(), segment.reversed()});
      if (it == tile.twins.end() || it->second == -1) return Status(kCodeFailure, 0);
      // A twin's record has no place for this note set, as s6 is written for segments without a
      // twin.
      if (segment.has_note_set_kind_22()) return Status(kCodeFailure, 0);
      record.twin = it->second;
      record.s6 = -1;
    }
    records.push_back(record);
  }
  // The records are checked and counted for any section; the bytes below follow for the current
  // one.
  builder->SetRunElementCount(static_cast<int32_t>(records.size()));
  if (!IsCurrent(builder, kSectionSegments)) return Status();

  std::string out;
  // The values are written column by column. The flags come first because bit 2 decides whether a
  // segment has an entry in the twin column or in the s6 column.
  for (const Record& r : records) out.push_back(static_cast<char>(r.flags));
  int32_t previous = 0;
  for (const Record& r : records) {
    // The shared segments 7, 7, 8 give the deltas 7, 0, 1, stored as 14, 0, 2.
    AppendVarint(&out, ZigZag(WrappingDelta(r.shared_segment, previous)));
    previous = r.shared_segment;
  }
  for (const Record& r : records) {
    if (r.flags & 2) AppendVarint(&out, static_cast<uint32_t>(r.twin));
  }
  // Consecutive records with the same shared segment form a group, so a reader can derive the
  // groups from the column just written.
  auto starts_group = [&records](size_t i) {
    return i == 0 || records[i].shared_segment != records[i - 1].shared_segment;
  };
  for (size_t i = 0; i < records.size(); ++i) {
    // The first record of a group stores its value whole, and an absent note set, -1, goes out as
    // 4294967295. The rest follow further down as differences.
    if (starts_group(i)) AppendVarint(&out, static_cast<uint32_t>(records[i].s5));
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (starts_group(i)) AppendVarint(&out, static_cast<uint32_t>(records[i].s7));
  }
  for (const Record& r : records) {
    if (!(r.flags & 2)) AppendVarint(&out, static_cast<uint32_t>(r.s6));
  }
  for (size_t i = 0; i < records.size(); ++i) {
    // The difference is to the record just before, within the same group. For s5 values 40, 40, -1
    // in one group, the first is stored as 40 above and the others here as 0 and 81.
    if (!starts_group(i)) AppendVarint(&out, ZigZag(WrappingDelta(records[i].s5, records[i - 1].s5)));
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (!starts_group(i)) AppendVarint(&out, ZigZag(WrappingDelta(records[i].s7, records[i - 1].s7)));
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeSharedSegmentCountries(RoutileBlockBuilder* builder,
                                    const corvid::Routile& routile) {
  RoutileTileState& tile = builder->tile();
  const bool current = IsCurrent(builder, kSectionSharedSegmentCountries);
  std::string out;
  for (const corvid::RoutileSharedSegment& shared : routile.shared_segment()) {
    // Counted whichever section is current, as is the range check that follows.
    ++tile.shared_segment_count;
    // Readers expect one record per shared segment: an index that does not fit would leave
    // the section one record short and shift every later country.
    if (shared.country_index() < 0 || shared.country_index() > 15) {
      return Status(kCodeFailure, kStoreBadTileData);
    }
    if (current) AppendUint32(&out, static_cast<uint32_t>(shared.country_index()));
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeFeatureIds(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  RoutileTileState& tile = builder->tile();
  const bool current = IsCurrent(builder, kSectionFeatureIds);
  std::string out;
  for (const corvid::RoutileSharedSegment& shared : routile.shared_segment()) {
    // Shared segments without an id leave no gap, so an id's position in the section is not the
    // index of its shared segment.
    if (!shared.has_feature_id()) continue;
    ++tile.feature_id_count;
    if (!current) continue;
    for (uint64_t half : {shared.feature_id().field_1(), shared.feature_id().field_2()}) {
      // The low 32 bits go first: 0x1122334455667788 is stored as 0x55667788, then 0x11223344. One
      // id takes four such words.
      AppendUint32(&out, static_cast<uint32_t>(half));
      AppendUint32(&out, static_cast<uint32_t>(half >> 32));
    }
  }
  builder->AppendPending(out);
  return Status();
}

Status EncodeRawBytes(RoutileBlockBuilder* builder, const corvid::Routile& routile) {
  // Copied unchanged, with no length written in front.
  if (IsCurrent(builder, kSectionRawBytes)) builder->AppendPending(routile.raw_data());
  return Status();
}

}  // namespace zud
