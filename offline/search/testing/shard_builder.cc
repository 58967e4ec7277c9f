/*
 * Turns a list of invented features into the files and records of one search shard, held in memory
 * until WriteTestShard puts the stored files on disk. BuildTestShard drives the work: it numbers
 * the features within their tiles, gathers their postings, writes the inverted index, and passes
 * the descriptor, the feature sources and the index through StoreResource, which enciphers them
 * and adds their resource records. Record columns and feature-source descriptor draw on the same
 * options, since decoders set up from the descriptor have to read those records. AddTestShard
 * merges the result into an index descriptor.
 */
#include "offline/search/testing/shard_builder.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "offline/common/io/encryption_params.h"
#include "offline/search/testing/feature_column_writer.h"
#include "offline/search/testing/index_names_writer.h"
#include "offline/search/testing/string_source_writer.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::AddressSetProto;
using ::lumo_zud_offline::search::FeatureDataProto;
using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ::lumo_zud_offline::search::IndexDescriptorProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The reference point the column decoders use: the stored float degrees in radians.
S2LatLng StoredPoint(const TestFeature& feature) {
  // Narrowing to float comes first because the offsets in the other columns are added to the
  // stored point, not to the test's double. Near 47 degrees neighbouring floats lie about
  // 0.0000038 degrees apart, so offsets from the unrounded value could decode visibly shifted.
  return S2LatLng::FromRadians(
      static_cast<double>(static_cast<float>(feature.lat_degrees)) * kRadiansPerDegree,
      static_cast<double>(static_cast<float>(feature.lng_degrees)) * kRadiansPerDegree);
}

// Only the space character separates terms, and runs of spaces give no empty ones: "a  b" yields
// "a" at 0, skips the empty stretch at 2, then yields "b" at 3.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> terms;
  size_t start = 0;
  // The last term has no blank after it, so end becomes size() and start then size() + 1, which
  // ends the loop. An empty text makes one pass and adds nothing.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) terms.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return terms;
}

std::string NamesColumn(const TestFeature& feature, const MinFixedHitRankCoder& coder) {
  std::vector<std::vector<std::string>> terms;
  for (const TestName& name : feature.names) {
    // An empty term list means "split the text", so a name whose column entry has no terms needs a
    // text that is empty or blank.
    terms.push_back(name.terms.empty() ? SplitAtBlanks(name.text) : name.terms);
  }
  return WriteIndexNames(IndexNameEntries(terms, feature.name_hit_ranks), coder);
}

std::string PhonesBytes(const TestPlaceSheet& sheet) {
  // The raw bytes win over `phones` and are passed on verbatim, so a test can store a value that
  // does not parse.
  if (sheet.raw_phones.has_value()) return *sheet.raw_phones;
  FeatureDataProto::PlacesheetDetailsProto::SimplePhonesProto phones;
  for (const TestPhone& phone : sheet.phones) {
    auto* entry = phones.add_phones();
    entry->set_display_number(phone.display_number);
    entry->set_extra(phone.extra);
    // Left unset when the test gives none, which is different from setting an empty number.
    if (phone.dial_number.has_value()) entry->set_dial_number(*phone.dial_number);
  }
  return phones.SerializeAsString();
}

void FillPlaceSheet(const TestPlaceSheet& sheet,
                    FeatureDataProto::PlacesheetDetailsProto* details) {
  // Each optional is copied only when engaged, so a rating of 0 given by the test is set
  // explicitly while a missing one leaves the field untouched.
  if (sheet.rating_tenths.has_value()) details->set_rating_tenths(*sheet.rating_tenths);
  if (sheet.rating_count.has_value()) details->set_rating_count(*sheet.rating_count);
  if (sheet.time_schedule.has_value()) details->set_time_schedule(*sheet.time_schedule);
  if (sheet.editorial_summary.has_value()) {
    details->set_editorial_summary(*sheet.editorial_summary);
  }
  // With neither phones nor raw bytes the field stays unset. Raw bytes that are present but empty
  // still set it.
  if (!sheet.phones.empty() || sheet.raw_phones.has_value()) {
    details->set_phones(PhonesBytes(sheet));
  }
}

// Sixteen key bytes that differ for every (seed, file) pair: splitmix64 twice.
std::string FreshKey(uint64_t seed, uint64_t file) {
  std::string key;
  // Unsigned arithmetic wraps modulo 2^64 by design. The key depends on nothing but seed and file
  // number, so a rebuilt shard gets the same keys.
  uint64_t state = seed * 0x9E3779B97F4A7C15u + file;
  for (int word = 0; word < 2; ++word) {
    // Advancing the state in each round is what makes the two words differ: the mixing below is
    // one-to-one, so two different states cannot give the same word.
    state += 0x9E3779B97F4A7C15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // Writes the low byte first by shifting, so the key does not depend on the byte order of the
    // machine.
    for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>(z >> (8 * i)));
  }
  return key;
}

// Stores `payload` as `id`: enciphered under a fresh key of the shard's kind, with its record.
void StoreResource(const std::string& id, const std::string& payload, const std::string& plain,
                   bool stored_as_downloaded, const TestShardOptions& options, TestShard* shard) {
  IndexDescriptorProto::ResourceMetadata record;
  record.set_id(id);
  record.set_format_version(options.format_version);
  record.set_stored_as_downloaded(stored_as_downloaded);
  record.set_cipher_kind(
      static_cast<IndexDescriptorProto::ResourceMetadata::CipherKind>(options.cipher_kind));
  // `payload` is what a download would deliver, `plain` what the store holds before enciphering.
  // They differ for feature sources that arrive ungrouped and are grouped when stored.
  shard->downloaded[id] = payload;
  if (options.cipher_kind == kEncryptionNone) {
    shard->stored[id] = plain;
  } else {
    // The block size has a meaning for the segmented kind alone; the other enciphered kind records
    // 0, whatever the options say.
    const int32_t block_size =
        options.cipher_kind == kEncryptionSegmentedGcm ? options.block_size : 0;
    // The count of resources stored so far serves as the file number, so it has to be read before
    // the push_back below. Changing the order of the StoreResource calls changes which file gets
    // which key.
    const EncryptionParams params =
        EncryptionParamsForKind(FreshKey(options.key_seed, shard->resources.size()),
                                options.cipher_kind, block_size)
            .value();
    // Key and block size in the record have to be the ones used for enciphering, because readers
    // build their decrypter from the record.
    record.set_key(params.key);
    record.set_block_size(block_size);
    shard->stored[id] = EncryptStoredFile(plain, params);
  }
  shard->resources.push_back(std::move(record));
}

Status Failure() { return Status(kCodeFailure, 0); }

}  // namespace

// Packs the shard into bits 48 to 63, the tile into 32 to 47 and the document number into the low
// 32: shard 1, tile 2, document 3 gives 0x0001000200000003. The widening to 64 bits has to precede
// the shifts. `feature` is the position in the input list and must be in range.
uint64_t TestShard::Key(size_t feature, uint16_t shard) const {
  const auto& [tile, number] = documents[feature];
  return (uint64_t{shard} << 48) | (uint64_t{tile} << 32) | number;
}

// Fills the columns one by one from plain values; an absent optional leaves its column unset,
// while an engaged but empty one is still encoded. The encodings have to agree with what
// TestFeatureSourceDescriptor declares for the same options.
FeatureDataProto MakeTestRecord(const TestFeature& feature, const TestShardOptions& options) {
  FeatureDataProto record;
  // Viewport, polyline, access points and conflated addresses are all encoded relative to this
  // rounded point.
  const S2LatLng reference = StoredPoint(feature);
  record.set_fingerprint(feature.fingerprint);
  record.mutable_point()->set_lat_degrees(static_cast<float>(feature.lat_degrees));
  record.mutable_point()->set_lng_degrees(static_cast<float>(feature.lng_degrees));
  record.set_feature_type(feature.type);
  for (const TestName& name : feature.names) {
    auto* original = record.add_original_names();
    original->set_text(name.text);
    original->set_extra(name.extra);
  }
  if (!feature.names.empty()) {
    // A hit-rank setting the coder rejects ends the test here instead of returning a Status.
    // Features without names do not reach this.
    std::unique_ptr<MinFixedHitRankCoder> coder =
        MinFixedHitRankCoder::Create(options.hit_rank).ValueOrDie();
    record.set_names(NamesColumn(feature, *coder));
  }
  for (const AddressSetProto& set : feature.address_sets) {
    // Each set is serialized by itself and stored as bytes, one repeated value per set.
    record.add_address_set(set.SerializeAsString());
  }
  for (const TestNumberRange& range : feature.number_ranges) {
    auto* entry = record.add_number_ranges();
    for (int32_t n : range.house_numbers) entry->add_house_numbers(n);
    entry->set_same_parity(range.same_parity);
    entry->set_doc_number(range.doc_number);
    for (int32_t d : range.distances) entry->add_distances(d);
  }
  if (feature.viewport.has_value()) {
    record.set_viewport(EncodeViewport(reference, feature.viewport->first,
                                       feature.viewport->second));
  }
  if (feature.polyline.has_value()) {
    // The flag is true for E6 only. The descriptor takes its precision from the same option, so
    // the two stay in step.
    record.set_polyline(EncodePolyline(
        reference, *feature.polyline,
        options.polyline_precision == lumo_zud_offline::search::PolylineEncodingProto::E6));
  }
  if (feature.access_points.has_value()) {
    std::vector<AccessPointRecord> points;
    for (const TestAccessPoint& p : *feature.access_points) {
      points.push_back(MakeAccessPoint(reference, p.point, p.types));
    }
    record.set_access_points(EncodeAccessPoints(points));
  }
  if (feature.conflated.has_value()) {
    std::vector<LocatedNumber> located;
    for (const auto& [number, point] : feature.conflated->located) {
      // The offsets are in E6 units whatever the polyline precision is, latitude first and then
      // longitude.
      located.push_back({number, OffsetUnits(reference.lat().radians(), point.lat().radians(),
                                             kUnitsE6),
                         OffsetUnits(reference.lng().radians(), point.lng().radians(),
                                     kUnitsE6)});
    }
    record.set_conflated_address(
        EncodeConflatedAddresses(located, feature.conflated->unlocated));
  }
  if (feature.place_sheet.has_value()) {
    FillPlaceSheet(*feature.place_sheet, record.mutable_placesheet_details());
  }
  if (feature.term_penalty.has_value()) record.set_term_penalty(*feature.term_penalty);
  if (feature.time_zone.has_value()) record.set_time_zone(*feature.time_zone);
  if (feature.text14.has_value()) record.set_text14(*feature.text14);
  // Runs last so that a change made here is not overwritten by a column. A feature with raw_record
  // does not come through this function in BuildTestShard, so its edit has no effect there.
  if (feature.edit) feature.edit(&record);
  return record;
}

// Declares how the columns of MakeTestRecord are encoded. A change to an encoding there needs the
// matching change here, or the decoders will misread the records.
FeatureSourceDescriptorProto TestFeatureSourceDescriptor(const TestShardOptions& options) {
  FeatureSourceDescriptorProto descriptor;
  auto* format = descriptor.mutable_format()->mutable_proto_feature_source();
  *format->mutable_index_names()->mutable_keyless_trie()->mutable_hit_rank()->mutable_min_fixed() =
      options.hit_rank;
  format->mutable_polyline()->set_precision(
      static_cast<lumo_zud_offline::search::PolylineEncodingProto::Precision>(
          options.polyline_precision));
  format->mutable_viewport()->set_format(lumo_zud_offline::search::ViewportEncodingProto::DELTA_E7);
  // The option governs the declaration alone: MakeTestRecord writes the column whenever the
  // feature has access points. Turned off, it gives records holding a column that the descriptor
  // does not announce.
  if (options.access_point_column) format->mutable_access_points()->set_packed(true);
  format->mutable_formatted_address()->set_as_address_set(true);
  if (options.conflated_column) {
    format->mutable_conflated_address()->mutable_as_packed_conflated_address()->set_enabled(true);
  }
  return descriptor;
}

std::string WriteUngroupedFeatureSource(const std::vector<std::string>& records,
                                        const TestShardOptions& options) {
  FeatureSourceDescriptorProto descriptor = TestFeatureSourceDescriptor(options);
  // The edit touches the descriptor and not the records, so it can make the two disagree.
  // DescribeTestShard applies the same edit to decode them the same way.
  if (options.edit_descriptor) options.edit_descriptor(&descriptor);
  UngroupedStringSourceHeaderProto header;
  header.set_group_size(options.group_size);
  return WriteUngroupedStringSource(records, header, std::move(descriptor));
}

// Works in a fixed order: number the features and collect postings, order the postings, write the
// index, name the resources in the descriptor, and only then store the files. The descriptor is
// serialized when stored, so the ids have to be in it by that time.
StatusOr<TestShard> BuildTestShard(const std::vector<TestFeature>& features,
                                   const TestShardOptions& options) {
  TestShard shard;
  shard.descriptor_id = options.name + "-descriptor";
  shard.index_id = options.name + "-index";

  uint16_t tiles = options.tile_count;
  if (tiles == 0) {
    // Features in tiles 0 and 3 give four tiles; tiles 1 and 2 then get feature sources without
    // records.
    for (const TestFeature& f : features) tiles = std::max<uint16_t>(tiles, f.tile + 1);
  }
  shard.records.resize(tiles);

  shard.index.paged = options.paged_dictionary;
  shard.index.entries_per_block = options.dictionary_block_entries;
  shard.index.levels = options.dictionary_levels;
  shard.index.sections = options.sections;
  shard.index.tiles.assign(tiles, IndexWriterTile{options.layout, options.hit_rank});
  std::map<std::string, uint32_t> section_numbers;
  for (size_t i = 0; i < options.sections.size(); ++i) {
    // emplace keeps the first of two sections with the same name, so entries go to the lower
    // number.
    section_numbers.emplace(options.sections[i].name, static_cast<uint32_t>(i));
  }

  for (const TestFeature& feature : features) {
    // Checked before the tile indexes `records`; it can fail only when tile_count was set
    // explicitly.
    if (feature.tile >= tiles) return Failure();
    std::vector<std::string>& tile_records = shard.records[feature.tile];
    tile_records.push_back(feature.raw_record.has_value()
                               ? *feature.raw_record
                               : MakeTestRecord(feature, options).SerializeAsString());
    // Taken after the push, so numbers start at 1 and count within the tile: the third feature of
    // tile 2 is document 3 however many features of other tiles stand between. A raw record takes
    // a number like any other.
    const uint32_t number = static_cast<uint32_t>(tile_records.size());
    shard.documents.emplace_back(feature.tile, number);
    for (const TestIndexEntry& entry : feature.index) {
      auto section = section_numbers.find(entry.section);
      if (section == section_numbers.end()) return Failure();
      PostingEntry posting;
      posting.document = number;
      posting.score = entry.hit_rank;
      posting.values = entry.values;
      // Posting lists need ascending, distinct values while tests may give them in any order: {5,
      // 2, 5} becomes {2, 5, 5} and then {2, 5}.
      std::sort(posting.values.begin(), posting.values.end());
      posting.values.erase(std::unique(posting.values.begin(), posting.values.end()),
                           posting.values.end());
      shard.index.terms[entry.term][{feature.tile, section->second}].push_back(
          std::move(posting));
    }
  }
  // Postings in document order; a document listed twice under one term keeps its first.
  for (auto& [term, postings] : shard.index.terms) {
    for (auto& [where, entries] : postings) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const PostingEntry& a, const PostingEntry& b) {
                         return a.document < b.document;
                       });
      // Duplicates arise when one feature names the same section and term twice. With ranks 0.9
      // and then 0.4 the posting keeps 0.9, which relies on the sort above being stable.
      entries.erase(std::unique(entries.begin(), entries.end(),
                                [](const PostingEntry& a, const PostingEntry& b) {
                                  return a.document == b.document;
                                }),
                    entries.end());
    }
  }
  if (options.completion_prefix_length > 0) {
    // Works on the ordered postings and changes shard.index in place, so the index file and the
    // `index` member returned to the test agree.
    AddCompletions(&shard.index, options.completion_prefix_length);
  }

  std::string index_bytes;
  ZUD_RETURN_IF_ERROR(WriteInvertedIndex(shard.index, &index_bytes));

  shard.descriptor.mutable_inverted_index()->add_resource_ids(shard.index_id);
  for (uint16_t tile = 0; tile < tiles; ++tile) {
    shard.feature_source_ids.push_back(options.name + "-features-" + std::to_string(tile));
    // The position in this repeated field is the tile number, so tiles without records need an
    // entry too.
    shard.descriptor.add_feature_source_tiles()->add_resource_ids(shard.feature_source_ids.back());
  }

  // Resource records in id order: descriptor, features-<t> (as strings), index.
  StoreResource(shard.descriptor_id, shard.descriptor.SerializeAsString(),
                shard.descriptor.SerializeAsString(), true, options, &shard);
  std::vector<std::pair<std::string, uint16_t>> by_id;
  for (uint16_t tile = 0; tile < tiles; ++tile) by_id.emplace_back(shard.feature_source_ids[tile], tile);
  // String order puts "-features-10" before "-features-2", so the position no longer tells the
  // tile and each id carries its own.
  std::sort(by_id.begin(), by_id.end());
  for (const auto& [id, tile] : by_id) {
    const std::string ungrouped = WriteUngroupedFeatureSource(shard.records[tile], options);
    ZUD_ASSIGN_OR_RETURN(std::string grouped, GroupStringSource(ungrouped, options.compression));
    if (options.download_grouped) {
      // The stored bytes are the grouped form in both branches; the download form and the flag in
      // the record are what differ.
      StoreResource(id, grouped, grouped, true, options, &shard);
    } else {
      StoreResource(id, ungrouped, grouped, false, options, &shard);
    }
  }
  StoreResource(shard.index_id, index_bytes, index_bytes, true, options, &shard);
  std::sort(shard.resources.begin(), shard.resources.end(),
            [](const IndexDescriptorProto::ResourceMetadata& a,
               const IndexDescriptorProto::ResourceMetadata& b) { return a.id() < b.id(); });

  shard.record.set_file_name(shard.descriptor_id);
  shard.record.set_resource_id(shard.descriptor_id);
  shard.record.set_active(options.active);
  shard.record.set_priority(options.priority);
  for (const std::string& region : options.region_ids) shard.record.add_region_ids(region);
  return shard;
}

// Files are named by resource id and replace earlier ones of that name. On an error the files
// already written stay behind.
Status WriteTestShard(const TestShard& shard, LocalDirectory* bulk) {
  for (const auto& [name, bytes] : shard.stored) {
    std::unique_ptr<WritableFile> file = bulk->OpenForWrite(name, LocalDirectory::kTruncate);
    if (file == nullptr) return Failure();
    ZUD_RETURN_IF_ERROR(file->Write(bytes.data(), bytes.size()));
    // Close is checked as well, since a write error may surface only there.
    ZUD_RETURN_IF_ERROR(file->Close());
  }
  return Status();
}

// Shards keep the order in which they are added, and the readers number the active ones in that
// order. Resource ids start with the shard's name, so shards sharing a descriptor need different
// names.
void AddTestShard(const TestShard& shard, IndexDescriptorProto* descriptor) {
  *descriptor->add_shards() = shard.record;
  // The existing records are copied out first because the field is cleared before the merged list
  // is written back.
  std::vector<IndexDescriptorProto::ResourceMetadata> all(descriptor->resources().begin(),
                                                          descriptor->resources().end());
  all.insert(all.end(), shard.resources.begin(), shard.resources.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const IndexDescriptorProto::ResourceMetadata& a,
                      const IndexDescriptorProto::ResourceMetadata& b) { return a.id() < b.id(); });
  descriptor->clear_resources();
  for (auto& record : all) *descriptor->add_resources() = std::move(record);
}

AddressSetProto MakeTestAddressSet(const std::vector<std::vector<AddressSetProto::Term>>& addresses) {
  AddressSetProto set;
  for (const auto& terms : addresses) {
    AddressSetProto::TermSet term_set;
    for (const AddressSetProto::Term& term : terms) *term_set.add_terms() = term;
    auto* address = set.add_addresses();
    // Read before the set is appended, so the size is the zero-based index of the set about to be
    // added: the second address gets 1. Equal term lists are not shared.
    address->mutable_term_set()->set_index(static_cast<uint32_t>(set.term_sets_size()));
    set.add_term_sets(term_set.SerializeAsString());
  }
  return set;
}

AddressSetProto::Term MakeLiteralTermProto(const std::string& text) {
  AddressSetProto::Term term;
  term.mutable_literal()->set_text(text);
  return term;
}

AddressSetProto::Term MakeSeparatorTermProto(const std::string& text, int32_t precedence) {
  AddressSetProto::Term term;
  term.mutable_separator()->set_text(text);
  term.mutable_separator()->set_precedence(precedence);
  return term;
}

AddressSetProto::Term MakeNewLineTermProto(int32_t importance) {
  AddressSetProto::Term term;
  term.mutable_newline()->set_importance(importance);
  return term;
}

// The proto gets the bare document number, without tile or shard.
AddressSetProto::Term MakeReferenceTermProto(uint32_t doc_number) {
  AddressSetProto::Term term;
  term.mutable_reference()->set_doc_number(doc_number);
  return term;
}

}  // namespace zud
