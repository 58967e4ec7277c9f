/*
 * Renders search shards as text in two ways that can be compared line by line. DumpShards opens
 * the stored files through the index readers, finding keys and ids in the index descriptor, while
 * DescribeTestShard formats the contents a TestShard keeps in memory, without touching files. Both
 * use the same formatting helpers and the same order of sections, terms and features, so a change
 * to a line on one side has to be made on the other. Document keys carry the shard number, counted
 * over active shards from 0, and each place that counts shards has to skip inactive ones alike.
 */
#include "offline/search/testing/shard_reader.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/common/io/encryption_params.h"
#include "offline/search/index/feature_source.h"
#include "offline/search/index/feature_source_registry.h"
#include "offline/search/index/term_dictionary.h"
#include "strings/memblock.h"
#include "strings/stringprintf.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::IndexDescriptorProto;
using ::lumo_zud_offline::search::ShardDescriptorProto;

Status Failure() { return Status(kCodeFailure, 0); }

// Seven decimals resolve steps of 0.0000001 degree; smaller differences do not show in the text.
std::string Degrees(const S2LatLng& p) {
  return StringPrintf("(%.7f, %.7f)", p.lat().degrees(), p.lng().degrees());
}

// Leaves the shard out: key 0x0001000200000003 prints as "2/3". The shard stands in the heading
// line instead.
std::string DocumentText(uint64_t key) {
  return StringPrintf("%u/%u", static_cast<unsigned>((key >> 32) & 0xFFFF),
                      static_cast<unsigned>(key & 0xFFFFFFFFu));
}

// Ranges print their kind alone, so two different ranges look the same in the text.
std::string FormatFieldValue(const FieldValue& value) {
  switch (value.kind()) {
    case FieldValue::kLiteral:
      return "literal:" + std::get<FieldValue::Literal>(value.value).text;
    case FieldValue::kRange:
      return "range";
    case FieldValue::kReference:
      return "reference:" + DocumentText(std::get<FieldValue::Reference>(value.value).document_key);
    case FieldValue::kSeparator:
      return "separator:'" + std::get<FieldValue::Separator>(value.value).text + "'";
    // Whatever is not named above is taken for a newline. A kind added later needs its own case,
    // because std::get throws when the variant holds another type.
    default:
      return StringPrintf("newline:%d", std::get<FieldValue::Newline>(value.value).importance);
  }
}

// A failure becomes part of the text and does not end the dump, so a feature whose addresses
// cannot be decoded still gets its line. A feature without addresses prints empty brackets.
std::string FormatAddresses(const StatusOr<std::vector<FieldList>>& addresses) {
  if (!addresses.ok()) return " addresses failed";
  std::string out = " addresses [";
  for (const FieldList& list : addresses.value()) {
    out += "(";
    for (size_t i = 0; i < list.values.size(); ++i) {
      if (i > 0) out += " ";
      out += FormatFieldValue(list.values[i]);
    }
    out += ")";
  }
  return out + "]";
}

// Six significant digits: 0.12345678 prints as 0.123457, and differences beyond that are hidden
// from a comparison.
std::string FormatRank(float rank) { return StringPrintf("%.6g", rank); }

// A string source over strings in memory.
class VectorStringSource : public StringSource {
 public:
  explicit VectorStringSource(std::vector<std::string> strings) : strings_(std::move(strings)) {}
  StatusOr<std::string> Get(uint32_t index) override {
    // Indexes count from 0, unlike document numbers. One past the end is reported as an error, not
    // read.
    if (index >= strings_.size()) return Failure();
    return strings_[index];
  }

 private:
  std::vector<std::string> strings_;
};

// The term lines of one index, every section of every term value (completion sections
// included), each term's lines sorted.
Status AppendTerms(const ShardInvertedIndex& index, std::string* out) {
  std::unique_ptr<TermIterator> terms = index.dictionary().NewIterator("");
  if (terms == nullptr) return Failure();
  // Every term is finished, down to its sorted text lines, before the iterator moves on, because
  // the value is only pointed to and not copied.
  for (; !terms->done(); terms->Next()) {
    const auto [data, size] = terms->value();
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(data);
    std::vector<TermValueEntry> entries;
    ZUD_RETURN_IF_ERROR(DecodeTermValue(index, begin, begin + size, &entries));
    std::vector<std::string> lines;
    for (const TermValueEntry& entry : entries) {
      const std::string& section = index.section_table().sections[entry.section].name();
      // The codec depends on tile and section together. The first argument is the upper half of
      // the document keys: shard 1 and tile 2 give 0x00010002, which stands above the 32-bit
      // document number.
      std::unique_ptr<PostingIterator> postings =
          index.section_table()
              .Codec(entry.tile, entry.section)
              ->NewIterator((uint32_t{index.shard()} << 16) | entry.tile,
                            std::make_unique<BorrowedMemBlock>(
                                reinterpret_cast<const char*>(entry.start),
                                static_cast<size_t>(entry.length)));
      for (; !postings->done(); postings->Next()) {
        PostingToken token;
        postings->FillAttachments(&token);
        std::string line = "term " + terms->key() + " " + section + " " +
                           DocumentText(postings->key());
        if (token.has_name_attachment()) {
          line += " rank " + FormatRank(token.name_attachment().score());
        }
        // An empty value list prints no "rel" at all; DescribeTestShard follows the same rule.
        if (token.rel_attachment().doc_numbers_size() > 0) {
          line += " rel";
          for (uint32_t v : token.rel_attachment().doc_numbers()) line += StringPrintf(" %u", v);
        }
        lines.push_back(line + "\n");
      }
      // The loop ends on done() alone, so the status has to be asked afterwards to tell a complete
      // list from one that broke off.
      if (!postings->status().ok()) return Failure();
    }
    // Sorted as text, so "0/10" comes before "0/2". This makes the output independent of the order
    // in which sections and tiles are stored, and DescribeTestShard sorts in the same way.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) *out += line;
  }
  return terms->status().ok() ? Status() : Failure();
}

// Takes plain tuples so that the section table of an opened index and the sections of a TestShard
// can both be printed here. The position in the list is the section number, and the attachment
// kind prints as a number.
void AppendSections(const std::vector<std::tuple<std::string, uint32_t, std::string>>& sections,
                    std::string* out) {
  for (size_t i = 0; i < sections.size(); ++i) {
    const auto& [name, kind, completion_of] = sections[i];
    *out += StringPrintf("section %zu %s %u", i, name.c_str(), kind);
    if (!completion_of.empty()) *out += " completion_of " + completion_of;
    *out += "\n";
  }
}

}  // namespace

// Looks up the resource record first, as it holds the key information, and then opens the file of
// the same name. A missing record gives kCodeNotFound, a file that cannot be opened gives the
// general failure.
StatusOr<std::unique_ptr<ByteSource>> OpenStoredFile(LocalDirectory* directory,
                                                     const IndexDescriptorProto& descriptor,
                                                     const std::string& id) {
  const auto* record = FindResourceMetadata(id, descriptor);
  if (record == nullptr) return Status(kCodeNotFound, 0);
  std::unique_ptr<ByteSource> file = directory->OpenForRead(id);
  if (file == nullptr) return Failure();
  const ResourceKeyInfo info = ResourceKeyInfoOf(*record);
  // Resources stored without a cipher are returned as they are; the others get a source around
  // them that deciphers on reading and takes over the file.
  if (!IsEncryptedResource(info)) return file;
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter, CreateDecrypter(info));
  return WrapDecryptingStream(std::move(decrypter), std::move(file));
}

// Reads the whole descriptor into memory through OpenStoredFile, so it works for enciphered and
// plain shards alike.
StatusOr<ShardDescriptorProto> ReadTestShardDescriptor(LocalDirectory* bulk,
                                                       const IndexDescriptorProto& descriptor,
                                                       const IndexDescriptorProto::Shard& shard) {
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file,
                       OpenStoredFile(bulk, descriptor, shard.resource_id()));
  const int64_t size = file->Size();
  // Has to precede the cast below, where -1 would turn into an enormous length.
  if (size < 0) return Failure();
  std::string bytes(static_cast<size_t>(size), '\0');
  ZUD_RETURN_IF_ERROR(file->Read(0, size, bytes.data()));
  ShardDescriptorProto parsed;
  if (!parsed.ParseFromString(bytes)) return Failure();
  return parsed;
}

// Accepts exactly one index resource per shard. `shard` goes into the document keys of the index,
// so it has to be the number under which the feature store knows the same shard.
StatusOr<std::unique_ptr<ShardInvertedIndex>> OpenTestShardIndex(
    LocalDirectory* bulk, const IndexDescriptorProto& descriptor,
    const ShardDescriptorProto& shard_descriptor, uint16_t shard) {
  if (shard_descriptor.inverted_index().resource_ids_size() != 1) return Failure();
  ZUD_ASSIGN_OR_RETURN(
      std::unique_ptr<ByteSource> file,
      OpenStoredFile(bulk, descriptor, shard_descriptor.inverted_index().resource_ids(0)));
  return OpenShardInvertedIndex(std::move(file), shard);
}

// Registers the feature sources of each active shard under consecutive numbers: with shards
// active, inactive, active, the third one becomes number 1. Any shard that cannot be read fails
// the whole call.
StatusOr<std::unique_ptr<FeatureStore>> OpenTestFeatureStore(
    const std::string& bulk_path, const IndexDescriptorProto& descriptor, bool cache) {
  auto registry = std::make_unique<FeatureSourceRegistry>();
  LocalDirectory bulk(bulk_path, SystemCalls::Default());
  uint32_t number = 0;
  for (const auto& shard : descriptor.shards()) {
    if (!shard.active()) continue;
    ZUD_ASSIGN_OR_RETURN(ShardDescriptorProto shard_descriptor,
                         ReadTestShardDescriptor(&bulk, descriptor, shard));
    std::vector<FeatureSourceRef> refs;
    for (const auto& tile : shard_descriptor.feature_source_tiles()) {
      // The references are collected in tile order, since the position in the descriptor is the
      // tile number. Skipping a tile would shift those after it, so a tile without exactly one
      // resource is an error.
      if (tile.resource_ids_size() != 1) return Failure();
      const auto* record = FindResourceMetadata(tile.resource_ids(0), descriptor);
      if (record == nullptr) return Failure();
      // The flag travels with the key information because it tells whether the file was stored in
      // the form in which it was downloaded.
      refs.push_back({ResourceKeyInfoOf(*record), record->stored_as_downloaded()});
    }
    // Each shard gets a directory object of its own, as `bulk` is a local variable and is gone
    // once the store is returned.
    ZUD_RETURN_IF_ERROR(registry->RegisterShard(
        number++, std::make_unique<LocalDirectory>(bulk_path, SystemCalls::Default()),
        shard_descriptor, std::move(refs)));
  }
  // 2097152 bytes are 2 MiB. Without `cache` the factory receives a null pointer in place of a
  // cache.
  constexpr int64_t kFeatureBlockCacheBytes = 2097152;
  auto factory = std::make_unique<FeatureSourceFactory>(
      cache ? std::make_unique<StringCache>(kFeatureBlockCacheBytes) : nullptr);
  return std::make_unique<FeatureStore>(std::move(factory), std::move(registry));
}

// Puts the decoded columns on one line in a fixed order. Names, ranges, access points and
// conflated addresses print their brackets even when empty; polyline, summary, phones and text14
// appear only when there is something to show.
std::string FormatFeature(const Feature& feature) {
  std::string out = feature.IdString();
  out += StringPrintf(" type 0x%x at %s penalty %s", feature.Type(),
                      Degrees(feature.Location()).c_str(), FormatRank(feature.TermPenalty()).c_str());
  const S2LatLngRect viewport = feature.Viewport();
  out += " viewport " + Degrees(viewport.lo()) + "-" + Degrees(viewport.hi());
  out += " names [";
  for (int i = 0; i < feature.OriginalNameCount(); ++i) {
    const auto [text, extra] = feature.OriginalName(i);
    // Names are joined by "|" and an extra follows its text after "/": the name "A" with extra "x"
    // and then "B" gives "A/x|B".
    out += (i > 0 ? "|" : "") + text + (extra.empty() ? "" : "/" + extra);
  }
  out += "] ranges [";
  for (const NumberRangeRecord& range : feature.NumberRanges()) {
    out += "(";
    // House numbers 1 and 9 with equal parity, document 2/4 and distance 5 give "(1 9 parity 1 doc
    // 2/4 dist 5)".
    for (int32_t n : range.house_numbers) out += StringPrintf("%d ", n);
    out += StringPrintf("parity %d doc %s dist", range.same_parity ? 1 : 0,
                        DocumentText(range.document).c_str());
    for (int32_t d : range.distances) out += StringPrintf(" %d", d);
    out += ")";
  }
  out += "]";
  // A null pointer stands for a feature without a polyline, which then prints nothing here.
  if (std::unique_ptr<S2Polyline> line = feature.Polyline(); line != nullptr) {
    out += " polyline [";
    for (int i = 0; i < line->num_vertices(); ++i) {
      out += Degrees(S2LatLng::FromPoint(line->vertex(i)));
    }
    out += "]";
  }
  const PlaceSheetRecord sheet = feature.PlaceSheet();
  out += StringPrintf(" sheet rating %s count %u tz %d", FormatRank(sheet.rating).c_str(),
                      sheet.rating_count, sheet.time_zone);
  if (!sheet.editorial_summary.empty()) out += " summary " + sheet.editorial_summary;
  for (const PhoneRecord& phone : sheet.phones) {
    // Both slashes are printed even when the extra or the dial number is empty, so the three parts
    // stay distinguishable.
    out += " phone " + phone.display_number + "/" + phone.extra + "/" + phone.dial_number;
  }
  out += " access [";
  for (const AccessPoint& point : feature.AccessPoints()) {
    out += Degrees(point.point);
    for (int32_t type : point.types) out += StringPrintf(":%d", type);
  }
  out += "] conflated [";
  for (const auto& [number, point] : feature.ConflatedAddresses()) {
    out += StringPrintf("%d@", number) + Degrees(point);
  }
  out += "]";
  if (!feature.Text14().empty()) out += " text14 " + feature.Text14();
  return out;
}

// Prints, for each active shard, a heading, its sections, its terms and then its features tile by
// tile. An error in opening a shard or reading its terms is returned, and the text gathered so far
// is dropped.
StatusOr<std::string> DumpShards(const std::string& bulk_path,
                                 const IndexDescriptorProto& descriptor) {
  LocalDirectory bulk(bulk_path, SystemCalls::Default());
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<FeatureStore> store,
                       OpenTestFeatureStore(bulk_path, descriptor, /*cache=*/false));
  std::string out;
  // Has to advance exactly as the counter in OpenTestFeatureStore does, or the keys built below
  // would ask the store for features of another shard.
  uint16_t number = 0;
  for (const auto& shard : descriptor.shards()) {
    if (!shard.active()) continue;
    ZUD_ASSIGN_OR_RETURN(ShardDescriptorProto shard_descriptor,
                         ReadTestShardDescriptor(&bulk, descriptor, shard));
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ShardInvertedIndex> index,
                         OpenTestShardIndex(&bulk, descriptor, shard_descriptor, number));
    out += StringPrintf("shard %u %s\n", number, shard.file_name().c_str());
    std::vector<std::tuple<std::string, uint32_t, std::string>> sections;
    for (const auto& section : index->section_table().sections) {
      sections.emplace_back(section.name(), static_cast<uint32_t>(section.attachment_kind()),
                            section.completion_of());
    }
    AppendSections(sections, &out);
    ZUD_RETURN_IF_ERROR(AppendTerms(*index, &out));
    for (int tile = 0; tile < shard_descriptor.feature_source_tiles_size(); ++tile) {
      // No record count is at hand, so the loop asks for documents 1, 2, 3 and so on until the
      // store refuses one, whatever the reason.
      for (uint32_t document = 1;; ++document) {
        // The same layout as TestShard::Key: shard from bit 48, tile from bit 32, document number
        // below.
        const uint64_t key = (uint64_t{number} << 48) | (uint64_t(tile) << 32) | document;
        StatusOr<std::shared_ptr<const Feature>> feature = store->GetFeature(key);
        if (!feature.ok()) break;  // past the tile's last record
        out += "feature " + DocumentText(key) + " " + FormatFeature(*feature.value()) +
               FormatAddresses(store->GetAddresses(key)) + "\n";
      }
    }
    ++number;
  }
  return out;
}

// Gives the text DumpShards would print for this one shard when it stands as active shard
// `number`. `options` must be those the shard was built with, because the hit-rank coder and the
// feature decoders are set up from them again.
StatusOr<std::string> DescribeTestShard(const TestShard& shard, const TestShardOptions& options,
                                        uint16_t number) {
  std::string out = StringPrintf("shard %u %s\n", number, shard.record.file_name().c_str());
  std::vector<std::tuple<std::string, uint32_t, std::string>> sections;
  for (const IndexWriterSection& section : shard.index.sections) {
    sections.emplace_back(section.name, static_cast<uint32_t>(section.kind),
                          section.completion_of.value_or(""));
  }
  AppendSections(sections, &out);

  std::unique_ptr<MinFixedHitRankCoder> coder =
      MinFixedHitRankCoder::Create(options.hit_rank).ValueOrDie();
  std::vector<std::string> terms;
  for (const auto& [term, postings] : shard.index.terms) terms.push_back(term);
  // The dictionary lists its terms in TermOrderLess order, which need not be the order of the map,
  // so the terms are sorted again here.
  std::sort(terms.begin(), terms.end(),
            [](const std::string& a, const std::string& b) { return TermOrderLess(a, b); });
  for (const std::string& term : terms) {
    std::vector<std::string> lines;
    for (const auto& [where, entries] : shard.index.terms.at(term)) {
      const auto& section = shard.index.sections[where.second];
      for (const PostingEntry& entry : entries) {
        const uint64_t key = (uint64_t{number} << 48) | (uint64_t{where.first} << 32) |
                             entry.document;
        std::string line = "term " + term + " " + section.name + " " + DocumentText(key);
        if (section.kind == lumo_zud_offline::search::NAME_ATTACHMENT) {
          // The score goes through the coder and back so that the text shows the rank a list can
          // hold, not the exact input. Level 0 stands for the coder's minimum and has no stored
          // number; the others are stored one lower, so level 5 decodes from 4.
          const uint64_t q = coder->Quantize(entry.score);
          line += " rank " + FormatRank(q == 0 ? ClampUnit(coder->min())
                                               : coder->DecodeStored(static_cast<uint32_t>(q - 1)));
        }
        // The values were sorted and freed of duplicates by BuildTestShard, so they can be
        // compared with the decoded list as they stand.
        if (section.kind == lumo_zud_offline::search::REL_ATTACHMENT && !entry.values.empty()) {
          line += " rel";
          for (uint32_t v : entry.values) line += StringPrintf(" %u", v);
        }
        lines.push_back(line + "\n");
      }
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) out += line;
  }

  auto descriptor = TestFeatureSourceDescriptor(options);
  // The same edit as in WriteUngroupedFeatureSource; without it the decoders here would differ
  // from those set up from the stored file.
  if (options.edit_descriptor) options.edit_descriptor(&descriptor);
  ZUD_ASSIGN_OR_RETURN(FeatureDecoders decoders,
                       MakeFeatureDecoders(descriptor.format().proto_feature_source()));
  for (size_t tile = 0; tile < shard.records.size(); ++tile) {
    // Reads the record strings straight from memory, past grouping, compression and cipher, while
    // the column decoders are the index's own.
    FeatureSource source(decoders, std::make_unique<VectorStringSource>(shard.records[tile]));
    for (uint32_t document = 1; document <= shard.records[tile].size(); ++document) {
      const uint64_t key = (uint64_t{number} << 48) | (uint64_t{tile} << 32) | document;
      // The number of records is known here, so a record that cannot be decoded is returned as an
      // error and does not count as the end of the tile.
      ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, source.GetFeature(key));
      out += "feature " + DocumentText(key) + " " + FormatFeature(*feature) +
             FormatAddresses(source.GetAddresses(key)) + "\n";
    }
  }
  return out;
}

}  // namespace zud
