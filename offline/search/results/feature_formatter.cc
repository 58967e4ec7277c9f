/*
 * Turns one search feature, and the reading that found it when there is one, into place, waypoint
 * and suggestion messages. Address text takes one path: BuildFieldLists chooses an address and
 * turns it into filtered pieces, ArrangeLines lays these out for a line mode, and LineText or
 * TextWithTerms joins each line into a message field. Places and waypoints use the alternate
 * address set, suggestions the other one. A failing step returns its status at once, and fields
 * already written to the caller's message stay. SetSuggestionRequests reads the text that
 * FillSuggestionText writes, so it has to run after it.
 */
#include "offline/search/results/feature_formatter.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "i18n/identifiers/time_zones.h"

namespace zud {
namespace {

constexpr uint32_t kUnlocatedFamily = 0xD4;
constexpr uint32_t kCategoryFamily = 0x12;
constexpr uint32_t kTransitFamily = 0x14;
constexpr uint32_t kCategorySuggestionType = 9;
constexpr int32_t kTransitIcon = 129;
constexpr int32_t kPlaceIcon = 12;
constexpr int32_t kTravelModeOne = 1;

Status Failure() { return Status(kCodeFailure, 0); }

StatusOr<std::vector<CandidateLine>> Render(const ResultFormatter& formatter,
                                            const std::vector<ResultCandidate>& pieces,
                                            LineMode mode, const std::string& language) {
  return formatter.ArrangeLines(pieces, mode, language);
}

}  // namespace

// Continuation bytes have the form 10xxxxxx and are skipped. "é" is C3 A9: C3 counts, A9 does not,
// so the result is 1. Malformed text is not rejected, only counted by the same rule.
int32_t Utf8CharacterCount(const std::string& text) {
  int32_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string FeatureIdText(uint64_t fingerprint) {
  // The longest id needs 6 characters of prefix, 16 hexadecimal digits and the terminator, 23
  // bytes in all. Digits are not padded: 255 becomes "0x0:0xff".
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x0:0x%" PRIx64, fingerprint);
  return buffer;
}

// A candidate holds one alternative at a time, so at most one of the two tests adds text; a
// candidate that is neither kind would add nothing.
std::string LineText(const CandidateLine& line) {
  std::string text;
  for (const ResultCandidate& candidate : line) {
    if (const auto* piece = std::get_if<TextPiece>(&candidate.value)) text += piece->text;
    if (const auto* separator = std::get_if<SeparatorPiece>(&candidate.value)) {
      text += separator->text;
    }
  }
  return text;
}

// Picks one address of the feature, binds its terms to the reading, makes candidates from them and
// filters these. `full` decides the address set, is handed to MakeCandidates and reaches the
// filter negated. Without a reading the first address is taken.
StatusOr<std::vector<ResultCandidate>> BuildFieldLists(bool full, const Feature& feature,
                                                       const QueryInterpretation* hit,
                                                       const std::string& region,
                                                       FeatureStore& store,
                                                       const ResultFormatter& formatter) {
  // The full address is the alternative formatting of the feature's address set.
  const uint64_t key = feature.DocumentKey();
  ZUD_ASSIGN_OR_RETURN(std::vector<FieldList> addresses,
                       full ? store.GetAlternateAddresses(key) : store.GetAddresses(key));
  if (addresses.empty()) return Failure();
  const int32_t chosen = hit == nullptr ? 0 : formatter.SelectAddress(addresses, *hit);
  // SelectAddress returns a signed index; the negative case is tested first because the cast to
  // size_t would turn it into a huge value.
  if (chosen < 0 || static_cast<size_t>(chosen) >= addresses.size()) return Failure();
  ZUD_ASSIGN_OR_RETURN(std::vector<BoundAddressTerm> bound,
                       formatter.BindAddressTerms(addresses[chosen], hit));
  // The lookup refers to `store` rather than owning it, so it must not be used after the store is
  // gone.
  FeatureLookup lookup = [&store](uint64_t document) { return store.GetFeature(document); };
  ZUD_ASSIGN_OR_RETURN(AddressCandidates made,
                       formatter.MakeCandidates(bound, hit, lookup, full));
  // Only the candidates are moved out of `made`, which leaves address_region valid as an argument
  // of the same call.
  return formatter.FilterCandidates(std::move(made.candidates), !full, region,
                                    made.address_region);
}

// Replaces `text` but appends to `terms`, so spans left from an earlier call would remain beside
// the new ones.
Status TextWithTerms(const QueryInterpretation* hit, const CandidateLine& line,
                     const Feature& feature, std::string* text,
                     RepeatedPtrField<::zud::Term>* terms) {
  text->clear();
  // Looked up before the loop, so an error returns with the text empty and no term added.
  ZUD_ASSIGN_OR_RETURN(S2LatLng location, QueryInterpretation::Location(feature, hit));
  size_t offset = 0;
  for (const ResultCandidate& candidate : line) {
    const auto* piece = std::get_if<TextPiece>(&candidate.value);
    // std::get throws when the candidate is not a separator, so a line passed here may hold only
    // text and separator pieces.
    const std::string& piece_text =
        piece != nullptr ? piece->text : std::get<SeparatorPiece>(candidate.value).text;
    // Offsets count characters, not bytes, and the end is exclusive. For a matched "Café", a
    // separator ", " and a matched "Bern" the terms span 0 to 4 and 6 to 10, although "Café" takes
    // five bytes.
    const size_t length = static_cast<size_t>(Utf8CharacterCount(piece_text));
    if (piece != nullptr && piece->matched) {
      ::zud::Term* term = terms->Add();
      term->set_start(static_cast<int32_t>(offset));
      term->set_end(static_cast<int32_t>(offset + length));
      term->set_kind(static_cast<int32_t>(piece->subkind));
      // Id 0 stands for a piece that names no feature; its term keeps just the span and the kind.
      if (piece->feature_id != 0) {
        term->set_feature_id(FeatureIdText(piece->feature_id));
        term->set_field_5(true);
        if (piece->feature_id == feature.Fingerprint()) {
          term->set_field_6(true);
          auto* point = term->mutable_efficient_map_point();
          // Rounding matters because a bare cast cuts toward zero: 8.5249378 degrees is 8524937.8,
          // stored as 8524938 instead of 8524937. Even 180 degrees gives 180000000, which fits an
          // int32.
          point->set_lat_e6(static_cast<int32_t>(std::nearbyint(location.lat().degrees() * 1e6)));
          point->set_lng_e6(static_cast<int32_t>(std::nearbyint(location.lng().degrees() * 1e6)));
        }
      }
    }
    *text += piece_text;
    offset += length;
  }
  return Status();
}

bool AreRepeatedPieces(const RenderedPiece& first, const RenderedPiece& second) {
  if (first.text != second.text) return false;
  // A shared key settles the matter before the flags are looked at, so two pieces with equal text
  // and key repeat each other even if flag_b is set. One emptiness test is enough, since the keys
  // must also be equal.
  if (!second.key.empty() && first.key == second.key) return true;
  if (first.flag_b || second.flag_b) return false;
  return !(first.flag_a && second.flag_a);
}

bool IsEmptyEntry(int64_t reported, std::string_view text) { return reported == 0 && text.empty(); }

std::unique_ptr<FeatureFormatter> FeatureFormatter::Create() {
  // The constructor is protected, so std::make_unique could not call it.
  return std::unique_ptr<FeatureFormatter>(new FeatureFormatter(ResultFormatter::Create()));
}

// Each mutable_ call creates the message it returns, so these calls sit inside the conditions and
// an empty sheet leaves the place without establishment info.
Status FeatureFormatter::FillPlaceSheet(const PlaceSheetRecord& sheet,
                                        ::zud::VelkinPlaceProto* place) const {
  // A negative rating means none, while 0 is written as a rating. The count is stored only
  // together with a rating, and a count of 0 stays unset.
  if (sheet.rating >= 0) {
    auto* rating = place->mutable_establishment_info()->mutable_velkin_rating();
    rating->set_rating(sheet.rating);
    if (sheet.rating_count != 0) rating->set_rating_count(static_cast<int32_t>(sheet.rating_count));
  }
  if (!sheet.time_schedule.empty()) {
    // ParseFromString clears its target first, so hours already in the place are replaced, not
    // merged. When parsing fails, a rating written above stays, and the time zone, summary and
    // phones below are not reached.
    if (!place->mutable_establishment_info()->mutable_opening_hours()->ParseFromString(
            sheet.time_schedule)) {
      return Failure();
    }
  }
  if (sheet.time_zone > 0) place->set_time_zone(TimeZones::GetInstance().IdOf(sheet.time_zone));
  if (!sheet.editorial_summary.empty()) {
    place->mutable_establishment_info()
        ->mutable_editorial_summaries()
        ->mutable_summary_quote()
        ->set_text(sheet.editorial_summary);
    place->mutable_map_label()->set_text(sheet.editorial_summary);
  }
  // One entry goes into each of the three repeated fields per phone, so equal indexes describe the
  // same phone. Skipping an add for an empty value would shift the later entries against each
  // other.
  for (const PhoneRecord& phone : sheet.phones) {
    auto* info = place->mutable_establishment_info();
    info->add_phone_number(phone.display_number);
    info->add_phone_number_info(phone.extra);
    info->add_dial_number(phone.dial_number);
  }
  return Status();
}

void FeatureFormatter::FillAccessPoints(const std::vector<AccessPoint>& points,
                                        WaypointPlace* place) const {
  // A point without travel mode 1 still gets its record and coordinates, only without a kind.
  // Records are appended, so a second call would list the points again.
  for (const AccessPoint& point : points) {
    auto* info = place->add_access_points();
    info->mutable_lat_lng()->set_lat_degrees(point.point.lat().degrees());
    info->mutable_lat_lng()->set_lng_degrees(point.point.lng().degrees());
    if (point.types.count(kTravelModeOne) != 0) {
      info->add_access_point_kind(::lumo_zud_offline::routing::ACCESS_POINT_KIND_1);
    }
  }
}

Status FeatureFormatter::FillPlaceIdAndLocation(const Feature& feature,
                                                const QueryInterpretation* hit,
                                                ::zud::VelkinPlaceProto* place) const {
  place->set_feature_id(FeatureIdText(feature.Fingerprint()));
  // The id is already set when this fails; the location and the fields below are then left as they
  // were.
  ZUD_ASSIGN_OR_RETURN(S2LatLng location, QueryInterpretation::Location(feature, hit));
  place->mutable_location()->set_lat_degrees(location.lat().degrees());
  place->mutable_location()->set_lng_degrees(location.lng().degrees());
  // Features of kUnlocatedFamily get false here, though their location is still written above.
  place->set_field_39(!IsFeatureTypeInFamily(feature.Type(), kUnlocatedFamily));
  place->set_field_16(true);
  place->set_field_49(::zud::PLACE_FIELD49_2);
  return Status();
}

Status FeatureFormatter::FillWaypointIdAndLocation(const Feature& feature,
                                                   const QueryInterpretation* hit,
                                                   WaypointPlace* place) const {
  place->set_feature_id(FeatureIdText(feature.Fingerprint()));
  ZUD_ASSIGN_OR_RETURN(S2LatLng location, QueryInterpretation::Location(feature, hit));
  place->mutable_lat_lng()->set_lat_degrees(location.lat().degrees());
  place->mutable_lat_lng()->set_lng_degrees(location.lng().degrees());
  return Status();
}

// Lays out the same pieces three times, once per mode. A mode that yields no lines leaves its
// fields unset and is not an error.
Status FeatureFormatter::FillAddressLines(const std::vector<ResultCandidate>& pieces,
                                          const std::string& language,
                                          ::zud::VelkinPlaceProto* place) const {
  ZUD_ASSIGN_OR_RETURN(std::vector<CandidateLine> address,
                       Render(*formatter_, pieces, kAddressMode, language));
  for (size_t i = 0; i < address.size(); ++i) {
    if (i == 0) {
      place->set_title(LineText(address[0]));
    } else {
      place->add_address_line(LineText(address[i]));
    }
  }
  ZUD_ASSIGN_OR_RETURN(std::vector<CandidateLine> subtitle,
                       Render(*formatter_, pieces, kSubtitleMode, language));
  // The last line is the subtitle when there are two and the title itself when there is one:
  // "Cafe" and "Main St 1" give "Main St 1", "Cafe" alone gives "Cafe".
  if (!subtitle.empty()) place->set_one_line_address(LineText(subtitle.back()));
  ZUD_ASSIGN_OR_RETURN(std::vector<CandidateLine> title,
                       Render(*formatter_, pieces, kTitleMode, language));
  if (!title.empty()) place->set_full_text(LineText(title[0]));
  return Status();
}

Status FeatureFormatter::FillPlaceAddress(const Feature& feature, const QueryInterpretation* hit,
                                          FeatureStore& store, const std::string& language,
                                          const std::string& region,
                                          ::zud::VelkinPlaceProto* place) const {
  ZUD_ASSIGN_OR_RETURN(std::vector<ResultCandidate> pieces,
                       BuildFieldLists(true, feature, hit, region, store, *formatter_));
  return FillAddressLines(pieces, language, place);
}

Status FeatureFormatter::FillWaypointAddress(const Feature& feature,
                                             const QueryInterpretation* hit, FeatureStore& store,
                                             const std::string& language,
                                             const std::string& region,
                                             WaypointPlace* place) const {
  ZUD_ASSIGN_OR_RETURN(std::vector<ResultCandidate> pieces,
                       BuildFieldLists(true, feature, hit, region, store, *formatter_));
  ::zud::VelkinPlaceProto scratch;
  // Rendering into a scratch place reuses FillAddressLines for the other message type, and keeps
  // the waypoint untouched if a mode fails halfway.
  ZUD_RETURN_IF_ERROR(FillAddressLines(pieces, language, &scratch));
  // The names do not line up: the first address line goes to address_field_2, while the waypoint's
  // title takes the one-line rendering in full_text. The has_ tests keep absent fields absent
  // instead of setting them to empty strings.
  if (scratch.has_title()) place->set_address_field_2(scratch.title());
  if (scratch.has_one_line_address()) place->set_address_field_3(scratch.one_line_address());
  for (const std::string& line : scratch.address_line()) place->add_address_lines(line);
  if (scratch.has_full_text()) place->set_title(scratch.full_text());
  return Status();
}

void FeatureFormatter::SetSuggestionTypes(const Feature& feature,
                                          ::zud::SuggestionProto* suggestion) const {
  uint32_t type = feature.Type();
  // The replacement comes first, so both field 14 and the icon choice below see 9 rather than the
  // feature's own type.
  if (IsFeatureTypeInFamily(type, kCategoryFamily)) type = kCategorySuggestionType;
  suggestion->set_field_14(static_cast<int32_t>(type));
  suggestion->set_field_19(IsFeatureTypeInFamily(type, kTransitFamily) ? kTransitIcon
                                                                        : kPlaceIcon);
  suggestion->set_suggestion_type(::zud::SUGGESTION_TYPE_8);
  suggestion->set_field_22(::zud::SUGGESTION_FIELD22_2);
  suggestion->set_field_12(2);
}

void FeatureFormatter::SetSuggestionInfo(::zud::SuggestionEntryProto* entry) const {
  auto* info = entry->mutable_suggestion_info();
  info->set_field_2(38);
  info->add_field_3(135);
}

// Makes two layouts of the same pieces: the one-line title mode fills `text`, and the subtitle
// mode fills `title` and `subtitle`. Each string has its own term list, because spans count from
// the start of their own string.
Status FeatureFormatter::FillSuggestionText(const Feature& feature,
                                            const QueryInterpretation& hit, FeatureStore& store,
                                            const std::string& language,
                                            const std::string& region,
                                            ::zud::SuggestionProto* suggestion) const {
  ZUD_ASSIGN_OR_RETURN(std::vector<ResultCandidate> pieces,
                       BuildFieldLists(false, feature, &hit, region, store, *formatter_));
  ZUD_ASSIGN_OR_RETURN(std::vector<CandidateLine> title,
                       Render(*formatter_, pieces, kTitleMode, language));
  if (!title.empty()) {
    ZUD_RETURN_IF_ERROR(TextWithTerms(&hit, title[0], feature, suggestion->mutable_text(),
                                      suggestion->mutable_term()));
  }
  ZUD_ASSIGN_OR_RETURN(std::vector<CandidateLine> lines,
                       Render(*formatter_, pieces, kSubtitleMode, language));
  // Returns before the formatting info is created, so a suggestion without these lines does not
  // carry an empty one.
  if (lines.empty()) return Status();
  auto* formatting = suggestion->mutable_extra_formatting_info();
  ZUD_RETURN_IF_ERROR(TextWithTerms(&hit, lines[0], feature, suggestion->mutable_title(),
                                    formatting->mutable_title_term()));
  // The second line must exist and hold at least one piece; otherwise the subtitle field is not
  // created.
  if (lines.size() >= 2 && !lines[1].empty()) {
    ZUD_RETURN_IF_ERROR(TextWithTerms(&hit, lines[1], feature, suggestion->mutable_subtitle(),
                                      formatting->mutable_subtitle_term()));
  }
  return Status();
}

void FeatureFormatter::SetSuggestionRequests(const Feature& feature,
                                             ::zud::SuggestionEntryProto* entry) const {
  // This reference points into the entry's suggestion and stays valid because the code below
  // changes only the entry's two request messages.
  const std::string& text = entry->suggestion().text();
  if (text.empty()) return;
  const std::string id = FeatureIdText(feature.Fingerprint());
  auto* details = entry->mutable_velkin_place_details_request();
  details->set_query(text);
  details->set_place_id(id);
  auto* waypoint = entry->mutable_waypoint_query();
  waypoint->set_query(text);
  waypoint->set_feature_id(id);
  // The waypoint takes the feature's own location, not the one for the reading that
  // FillPlaceIdAndLocation uses, so no lookup can fail here.
  const S2LatLng location = feature.Location();
  waypoint->mutable_lat_lng()->set_lat_degrees(location.lat().degrees());
  waypoint->mutable_lat_lng()->set_lng_degrees(location.lng().degrees());
}

bool FeatureFormatter::WantsSearchResult(const QueryInterpretation& hit) const {
  if (hit.kind == kNumberOnStreet || hit.kind == kHouseNumberRange) return false;
  // One excluded term rejects the whole reading. A reading without terms passes, and a term kind
  // not listed in the switch is accepted, so a new kind that should be kept out has to be added
  // there.
  for (const TermMatch& term : hit.terms) {
    switch (term.kind) {
      case kRangeTerm:
      case kRegexpTerm:
      case kRegexpPremiseTerm:
      case kStopwordTerm:
      case kRegexpSubPremiseTerm:
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace zud
