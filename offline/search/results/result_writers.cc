/*
 * Turns search hits into the records handed to callers: search results, place details, waypoints
 * and suggestions. CachedPlaceWriter works from the cached place inside the hit, where the feature
 * may be absent, and sets most fields itself. ResultWriter first fetches the feature from the
 * store and leaves most fields to the formatter. In both, a suggestion can embed a complete search
 * result, written by the same method that serves plain searches. Records are filled in place and
 * nothing is rolled back, so after an error a record may be partly written.
 */
#include "offline/search/results/result_writers.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zud {
namespace {

// A cached place whose feature is in this family gets field_39 set to false.
constexpr uint32_t kUnlocatedFamily = 0xD4;
// Features of this family get a viewport of a single point in search results. Together with the
// group family below they are turned down by the methods that start from a document key.
constexpr uint32_t kCategoryFamily = 0x12;
constexpr uint32_t kCategoryGroupFamily = 0x11;
constexpr uint32_t kCategoryDebugType = 9;
// The one alias kind for which the alias also takes over the place's title as its name.
constexpr int32_t kHomeAliasKind = 3;
constexpr int32_t kCachedTermKind = 3345;
constexpr int32_t kCachedSuggestionField12 = 128;
constexpr char kCachedDetailPrefix[] = "cached_";

Status Failure() { return Status(kCodeFailure, 0); }

// Degrees times `scale`, rounded to nearest with ties to even.
int32_t Scaled(double degrees, double scale) {
  // nearbyint follows the current rounding mode, and ties go to even under the default one: 2.5
  // gives 2 and 3.5 gives 4. The product must fit in int32_t: 180 degrees at 1e7 is 1,800,000,000,
  // below the limit of 2,147,483,647.
  return static_cast<int32_t>(std::nearbyint(degrees * scale));
}

// The address lines joined with single blanks.
std::string AddressText(const CachedPlace& place) {
  // The lines are held in the aliases field. "Main St 5" and "Town" give "Main St 5 Town"; without
  // lines the result is empty, which FillCachedPlace uses to choose its fallback.
  std::string text;
  for (int i = 0; i < place.aliases_size(); ++i) {
    if (i > 0) text += ' ';
    text += place.aliases(i);
  }
  return text;
}

// An empty result stands for "no id", and WriteSuggestion then leaves out the fields and requests
// that need one.
std::string IdTextOrEmpty(const CachedPlace& place) {
  return place.has_id() ? FeatureIdText(place.id()) : std::string();
}

// The text shown for a cached place in suggestions and waypoints.
std::string DisplayText(const CachedPlace& place) {
  // A place with a kind shows its address alone, without the name. Any other shows the name
  // followed by the secondary text or, failing that, the address: "Cafe" with the line "Main St 5"
  // gives "Cafe Main St 5".
  if (place.has_kind()) return AddressText(place);
  return place.name() + " " + (place.has_secondary_text() ? place.secondary_text()
                                                           : AddressText(place));
}

void FillDebugRect(const S2LatLngRect& viewport, PlaceDebugData* debug) {
  auto* rect = debug->mutable_viewport();
  // The proto fields take unsigned values, so negative degrees wrap: -1 degree is -10,000,000 and
  // is stored as 4,284,967,296. A reader has to cast back to int32_t.
  rect->mutable_lo()->set_lat_e7(static_cast<uint32_t>(Scaled(viewport.lat_lo().degrees(), 1e7)));
  // For a rectangle across the 180th meridian the low longitude is greater than the high one, so
  // the two must not be sorted.
  rect->mutable_lo()->set_lng_e7(static_cast<uint32_t>(Scaled(viewport.lng_lo().degrees(), 1e7)));
  rect->mutable_hi()->set_lat_e7(static_cast<uint32_t>(Scaled(viewport.lat_hi().degrees(), 1e7)));
  rect->mutable_hi()->set_lng_e7(static_cast<uint32_t>(Scaled(viewport.lng_hi().degrees(), 1e7)));
}

}  // namespace

// hit.place must be set, as it is used without a check; hit.feature may be null. Search results
// and place details both get their place here, so a change shows up in each of them.
Status CachedPlaceWriter::FillCachedPlace(const CachedHit& hit,
                                          ::zud::VelkinPlaceProto* place) const {
  const CachedPlace& cached = *hit.place;
  place->mutable_location()->set_lat_degrees(cached.latitude());
  place->mutable_location()->set_lng_degrees(cached.longitude());
  place->set_title(cached.name());
  for (const std::string& line : cached.aliases()) place->add_address_line(line);
  const std::string address = AddressText(cached);
  if (cached.has_id()) place->set_feature_id(FeatureIdText(cached.id()));
  // Without address lines the name fills both texts, so neither is left unset. With the name
  // "Cafe" and the line "Main St 5" they become "Main St 5" and "Cafe Main St 5".
  if (!address.empty()) {
    place->set_one_line_address(address);
    place->set_full_text(cached.name() + " " + address);
  } else {
    place->set_one_line_address(cached.name());
    place->set_full_text(cached.name());
  }
  // Written only when true, so personal_signals is not created for other places.
  if (cached.flag()) place->mutable_personal_signals()->set_field_1(true);
  if (cached.has_kind()) {
    auto* alias = place->mutable_alias_location_interpretation()->mutable_alias();
    // Reads the title back from the place, so set_title has to come before this.
    if (cached.kind() == kHomeAliasKind) alias->set_name(place->title());
    // A kind the alias type does not know is left out rather than written as an invalid value.
    if (::lumo_velkin::AliasType_IsValid(cached.kind())) {
      alias->mutable_alias_id()->set_type(static_cast<::lumo_velkin::AliasType>(cached.kind()));
    }
    // Written for each place with a kind, even when the kind was not a valid alias type and the
    // type was left out.
    alias->mutable_alias_id()->set_id(std::to_string(cached.extra_value()));
  }
  place->set_field_16(true);
  // False only when the feature is known and belongs to the family; a missing feature counts as
  // true.
  place->set_field_39(!(hit.feature != nullptr &&
                        IsFeatureTypeInFamily(hit.feature->Type(), kUnlocatedFamily)));
  place->set_field_49(::zud::PLACE_FIELD49_2);
  // A missing feature is replaced by a default record, so the formatter runs either way and its
  // status becomes the result of the method.
  return formatter_->FillPlaceSheet(
      hit.feature != nullptr ? hit.feature->PlaceSheet() : PlaceSheetRecord(), place);
}

Status CachedPlaceWriter::WriteSearchResult(const CachedHit& hit, const std::string&,
                                            const std::string&,
                                            SearchResultRecord* record) const {
  const CachedPlace& cached = *hit.place;
  record->score = hit.score;
  ZUD_RETURN_IF_ERROR(FillCachedPlace(hit, &record->place));
  // The viewport is a rectangle of zero size at the place's coordinates, even when the hit has a
  // feature with a viewport of its own.
  record->viewport =
      S2LatLngRect::FromPoint(S2LatLng::FromDegrees(cached.latitude(), cached.longitude()));
  // Debug data is filled only when the record already holds an object for it. The id is read back
  // from the place, so FillCachedPlace must have run before.
  if (record->debug != nullptr) {
    if (record->place.has_feature_id()) record->debug->set_feature_id(record->place.feature_id());
    record->debug->set_score(hit.score);
    record->debug->set_detail(kCachedDetailPrefix + cached.name());
  }
  return Status();
}

Status CachedPlaceWriter::WritePlaceDetails(const CachedHit& hit,
                                            ::zud::VelkinPlaceProto* place) const {
  return FillCachedPlace(hit, place);
}

Status CachedPlaceWriter::WriteWaypointPlace(const CachedHit& hit, const std::string&,
                                             const std::string&,
                                             WaypointResultRecord* record) const {
  const CachedPlace& cached = *hit.place;
  WaypointPlace& place = record->place;
  for (const std::string& line : cached.aliases()) place.add_address_lines(line);
  // For a place with a kind this title is the address; the bare name is still available in
  // address_field_2.
  place.set_title(DisplayText(cached));
  place.set_feature_id(FeatureIdText(cached.id()));
  place.mutable_lat_lng()->set_lat_degrees(cached.latitude());
  place.mutable_lat_lng()->set_lng_degrees(cached.longitude());
  place.set_address_field_2(cached.name());
  place.set_address_field_3(cached.name() + " " + AddressText(cached));
  // Without a feature the formatter gets an empty list instead of being skipped.
  formatter_->FillAccessPoints(
      hit.feature != nullptr ? hit.feature->AccessPoints() : std::vector<AccessPoint>(), &place);
  return Status();
}

Status CachedPlaceWriter::WriteSuggestion(const CachedHit& hit, const std::string& language,
                                          const std::string& region,
                                          SuggestResultRecord* record) const {
  const CachedPlace& cached = *hit.place;
  ::zud::SuggestionEntryProto& entry = record->entry;
  ::zud::SuggestionProto* suggestion = entry.mutable_suggestion();
  const std::string id = IdTextOrEmpty(cached);

  ::zud::Term* term = suggestion->add_term();
  term->set_start(0);
  // The term covers the whole name and its end is counted in characters, not bytes: "Café" ends at
  // 4 although it takes 5 bytes in UTF-8.
  term->set_end(Utf8CharacterCount(cached.name()));
  term->set_kind(kCachedTermKind);
  term->set_field_5(true);
  term->set_field_6(true);
  if (!id.empty()) term->set_feature_id(id);
  if (record->debug != nullptr) {
    if (!id.empty()) record->debug->set_feature_id(id);
    record->debug->set_score(hit.score);
    record->debug->set_detail(kCachedDetailPrefix + cached.name());
  }
  // Millionths of a degree here, unlike the ten-millionths of the debug rectangle: 48.8566 becomes
  // 48856600.
  term->mutable_efficient_map_point()->set_lat_e6(Scaled(cached.latitude(), 1e6));
  term->mutable_efficient_map_point()->set_lng_e6(Scaled(cached.longitude(), 1e6));

  // Built once because the suggestion text and the queries of both follow-up requests must be the
  // same string.
  const std::string display = DisplayText(cached);
  suggestion->set_text(display);
  suggestion->set_suggestion_type(::zud::SUGGESTION_TYPE_8);
  suggestion->set_field_22(::zud::SUGGESTION_FIELD22_2);
  suggestion->set_field_12(kCachedSuggestionField12);
  if (cached.has_kind()) suggestion->set_field_18(cached.kind());
  suggestion->set_field_19(cached.value());
  suggestion->set_title(cached.name());
  // The secondary text takes precedence over the address lines; with neither, the subtitle stays
  // unset.
  if (cached.has_secondary_text()) {
    suggestion->set_subtitle(cached.secondary_text());
  } else if (cached.aliases_size() > 0) {
    suggestion->set_subtitle(AddressText(cached));
  }
  // The title term is a copy, so it has to be made after the id and the map point are set on the
  // original; later changes to that term would not reach it.
  if (hit.count >= 1 && suggestion->term_size() > 0) {
    ::zud::Term* copy = suggestion->mutable_extra_formatting_info()->add_title_term();
    *copy = suggestion->term(0);
    copy->set_field_9(0);
    copy->set_field_5(true);
    copy->set_field_10(hit.count);
  }
  formatter_->SetSuggestionInfo(&entry);
  // Set before the result is written, so it stays true when the next call fails; callers must look
  // at the status first.
  record->has_search_result = true;
  ZUD_RETURN_IF_ERROR(WriteSearchResult(hit, language, region, &record->search_result));
  // Both requests identify the place by its id, so a place without one gets neither.
  if (!id.empty()) {
    auto* details = entry.mutable_velkin_place_details_request();
    details->set_query(display);
    details->set_place_id(id);
    auto* waypoint = entry.mutable_waypoint_query();
    waypoint->set_query(display);
    waypoint->set_feature_id(id);
    waypoint->mutable_lat_lng()->set_lat_degrees(cached.latitude());
    waypoint->mutable_lat_lng()->set_lng_degrees(cached.longitude());
    // Kinds 0 and 1 become place kinds 1 and 2; for any other kind the field is left unset.
    if (cached.kind() == 0 || cached.kind() == 1) {
      waypoint->set_place_kind(static_cast<::lumo_velkin::directions::PlaceKind>(cached.kind() + 1));
    }
  }
  return Status();
}

StatusOr<std::shared_ptr<const Feature>> ResultWriter::FeatureForHit(
    const QueryInterpretation& hit) const {
  // Also catches a reading without terms, where even index 0 is out of range.
  if (hit.focus_term >= hit.terms.size()) return Failure();
  const TermMatch& term = hit.terms[hit.focus_term];
  if (!term.HasDocs()) return Failure();
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store_->GetFeature(term.docs()));
  // The store can report success and still hand over a null pointer. Turning that into a failure
  // lets callers dereference the result without a check of their own; a failed fetch keeps the
  // store's own status.
  if (feature == nullptr) return Failure();
  return feature;
}

// hit is null when the place is asked for by document key, with no reading behind it. The steps
// stop at the first failure, and what earlier steps wrote stays in the place.
Status ResultWriter::FillPlaceFromFeature(const Feature& feature, const QueryInterpretation* hit,
                                          ::zud::VelkinPlaceProto* place,
                                          const std::string& language,
                                          const std::string& region) const {
  ZUD_RETURN_IF_ERROR(formatter_->FillPlaceIdAndLocation(feature, hit, place));
  ZUD_RETURN_IF_ERROR(
      formatter_->FillPlaceAddress(feature, hit, *store_, language, region, place));
  return formatter_->FillPlaceSheet(feature.PlaceSheet(), place);
}

Status ResultWriter::FillWaypointFromFeature(const Feature& feature,
                                             const QueryInterpretation* hit, WaypointPlace* place,
                                             const std::string& language,
                                             const std::string& region) const {
  // Follows the same pattern as FillPlaceFromFeature, but with access points in place of the place
  // sheet.
  ZUD_RETURN_IF_ERROR(formatter_->FillWaypointIdAndLocation(feature, hit, place));
  ZUD_RETURN_IF_ERROR(
      formatter_->FillWaypointAddress(feature, hit, *store_, language, region, place));
  formatter_->FillAccessPoints(feature.AccessPoints(), place);
  return Status();
}

Status ResultWriter::WriteSearchResult(const ScoredInterpretation& hit,
                                       const std::string& language, const std::string& region,
                                       SearchResultRecord* record) const {
  // Set before the feature is fetched, so the score is present even in a record whose writing
  // failed.
  record->score = hit.score;
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                       FeatureForHit(hit.interpretation));
  ZUD_RETURN_IF_ERROR(
      FillPlaceFromFeature(*feature, &hit.interpretation, &record->place, language, region));
  const bool category = IsFeatureTypeInFamily(feature->Type(), kCategoryFamily);
  if (category) {
    // Uses the location that FillPlaceFromFeature has just written, so the viewport must be
    // computed after that call.
    record->viewport = S2LatLngRect::FromPoint(S2LatLng::FromDegrees(
        record->place.location().lat_degrees(), record->place.location().lng_degrees()));
  } else {
    record->viewport = feature->Viewport();
  }
  if (record->debug != nullptr) {
    record->debug->set_feature_id(FeatureIdText(feature->Fingerprint()));
    // A category is reported under one fixed type; any other feature shows its real one.
    record->debug->set_feature_type(category ? kCategoryDebugType : feature->Type());
    record->debug->set_score(hit.score);
    // Copies the record's viewport, so it has to follow the choice made above.
    FillDebugRect(record->viewport, record->debug.get());
  }
  return Status();
}

Status ResultWriter::WriteSuggestion(const ScoredInterpretation& hit, const std::string& language,
                                     const std::string& region,
                                     SuggestResultRecord* record) const {
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                       FeatureForHit(hit.interpretation));
  ::zud::SuggestionProto* suggestion = record->entry.mutable_suggestion();
  formatter_->SetSuggestionTypes(*feature, suggestion);
  formatter_->SetSuggestionInfo(&record->entry);
  ZUD_RETURN_IF_ERROR(formatter_->FillSuggestionText(*feature, hit.interpretation, *store_,
                                                     language, region, suggestion));
  if (record->debug != nullptr) {
    record->debug->set_score(hit.score);
    record->debug->set_feature_id(FeatureIdText(feature->Fingerprint()));
  }
  // The flag is cleared explicitly, so an earlier value in the record does not survive. The
  // follow-up requests are left out too, while the text and types set above remain.
  if (!formatter_->WantsSearchResult(hit.interpretation)) {
    record->has_search_result = false;
    return Status();
  }
  record->has_search_result = true;
  // Fetches the feature from the store a second time through FeatureForHit and fills the embedded
  // record with the same score.
  ZUD_RETURN_IF_ERROR(WriteSearchResult(hit, language, region, &record->search_result));
  formatter_->SetSuggestionRequests(*feature, &record->entry);
  return Status();
}

// The result has three outcomes: an error, false for a category or category group with the place
// left untouched, and true for a filled place.
StatusOr<bool> ResultWriter::WritePlaceDetails(uint64_t document, const std::string& language,
                                               const std::string& region,
                                               ::zud::VelkinPlaceProto* place) const {
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store_->GetFeature(document));
  if (feature == nullptr) return Failure();
  if (IsFeatureTypeInFamily(feature->Type(), kCategoryFamily) ||
      IsFeatureTypeInFamily(feature->Type(), kCategoryGroupFamily)) {
    return false;
  }
  ZUD_RETURN_IF_ERROR(FillPlaceFromFeature(*feature, nullptr, place, language, region));
  return true;
}

// Takes the feature from the hit's focus term and writes it whatever its family; only the variant
// by document key turns categories away.
Status ResultWriter::WriteWaypointFromHit(const ScoredInterpretation& hit,
                                          const std::string& language, const std::string& region,
                                          WaypointResultRecord* record) const {
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                       FeatureForHit(hit.interpretation));
  return FillWaypointFromFeature(*feature, &hit.interpretation, &record->place, language, region);
}

StatusOr<bool> ResultWriter::WriteWaypointForFeature(uint64_t document,
                                                     const std::string& language,
                                                     const std::string& region,
                                                     WaypointPlace* place) const {
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store_->GetFeature(document));
  if (feature == nullptr) return Failure();
  // Tested before anything is written, so on false the caller's waypoint is unchanged.
  if (IsFeatureTypeInFamily(feature->Type(), kCategoryFamily) ||
      IsFeatureTypeInFamily(feature->Type(), kCategoryGroupFamily)) {
    return false;
  }
  // Null stands for the missing reading, so the formatter has only the feature, language and
  // region to go by.
  ZUD_RETURN_IF_ERROR(FillWaypointFromFeature(*feature, nullptr, place, language, region));
  return true;
}

}  // namespace zud
