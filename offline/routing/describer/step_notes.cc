/*
 * Turns the toll, ferry, restriction and border data of a route's segments into notes on each
 * step, then sums them up as notices for the route. AddStepNotes handles one step: it clamps the
 * indices, runs the checks one after another, and each hands its text to AddStepNote, which keeps
 * the phrase's list sorted by type. Along the way the shared NoteContext gathers first
 * occurrences, restricted runs and visited countries. Steps therefore have to be noted once each
 * and in path order, with AddRouteNotices called after the last one.
 */
#include "offline/routing/describer/step_notes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "offline/routing/describer/english_messages.h"
#include "offline/routing/describer/language_rules.h"
#include "offline/routing/describer/message_format.h"
#include "offline/routing/describer/path_geometry.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/describer/step_markup.h"
#include "offline/routing/describer/travel_phrases.h"

namespace zud {
namespace {

// Second argument of HasTollNote: the road value drives the toll and partial toll notes, the zone
// value the notes about entering or leaving a zone.
constexpr int32_t kTollRoad = 0;
constexpr int32_t kTollZone = 1;
constexpr double kNearEndMeters = 200.0;
constexpr int32_t kTollNoteKind = 4;
constexpr int32_t kBorderNoteKind = 3;
constexpr int32_t kFeatureNoteKind = 7;
// Maneuver kinds without a continue note (a traffic circle, a ferry, a train), and the note
// code prefix of a main segment that suppresses it.
constexpr int32_t kKindNoContinueCircle = 9;
constexpr int32_t kKindNoContinueFerry = 13;
constexpr int32_t kKindNoContinueTrain = 14;
constexpr int32_t kNoContinueCodePrefix = 17;
// The name reference role of roads the distance phrase prefers.
constexpr uint32_t kNameRefPreferred = 19;

// Escaping is left to the callers: plain names go through EscapeMarkupText first, while the road
// list of AddContinueNote is markup already.
std::string Formatted(const NoteContext& context, const MessageWording& message,
                      std::string_view arg) {
  return FormatMessage(LocalizedMessage(context.localizer, message.id), {arg});
}

std::string Plain(const NoteContext& context, int32_t id) {
  return LocalizedMessage(context.localizer, id);
}

std::string Plain(const NoteContext& context, const MessageWording& message) {
  return Plain(context, message.id);
}

// "Entering %1$s" with the escaped name, with the German prepositions for "de".
std::string EnteringText(const NoteContext& context, const std::string& name) {
  std::string text = Formatted(context, kMessageNoteEntering, EscapeMarkupText(name));
  if (context.language == "de") ApplyGermanCountryPrepositions(&text);
  return text;
}

// An empty result means no usable name; the article is not applied then, so callers can still test
// for empty.
std::string CountryName(const NoteContext& context, const corvid::BorderLocationName& names) {
  std::string name = LocalizedBorderNameOf(context.localizer, names.name());
  if (!name.empty() && context.language == "en") ApplyEnglishCountryArticle(&name);
  return name;
}

// Counts the restricted runs of the step's segments; returns whether any segment is
// restricted and sets *partial when one at or after the main segment is not.
bool ScanRestricted(NoteContext* context, const StepNoteInput& step, bool* partial) {
  ExpandedPath& path = *context->path;
  RestrictedRuns& runs = context->restricted;
  bool any = false;
  *partial = false;
  for (int32_t i = step.first_segment; i < step.end_segment; ++i) {
    if (!path.At(i).HasNoteOfKind(kNoteKindRestricted)) {
      // Open segments before the main one do not make the restriction partial. With segments 0 to
      // 4 and main segment 2, restricted segments 2 to 4 give the full note even when 0 and 1 are
      // open.
      if (i >= step.main_segment) *partial = true;
      continue;
    }
    any = true;
    // A run may continue across steps: if one step ended with restricted segments 3 and 4,
    // last_end is 5, and a next step starting with restricted segment 5 extends the run to [3, 6)
    // instead of counting a second one. This is why segments must arrive in path order and once
    // each.
    if (runs.count > 0 && runs.last_end == i) {
      runs.last_end = i + 1;  // extends the run
    } else {
      runs.last_start = i;
      runs.last_end = i + 1;
      ++runs.count;
    }
    // While there is a single run, the first and last fields describe the same one. From the
    // second run on the first fields stay frozen, so with two runs both are fully known.
    if (runs.count == 1) {
      runs.first_start = runs.last_start;
      runs.first_end = runs.last_end;
    }
  }
  return any;
}

void AddRegionNotes(NoteContext* context, const StepNoteInput& step, StepPhrase* phrase) {
  size_t count = step.borders.size();
  // The last record is the country border itself and gets its own note from AddCountryBorderNote,
  // so it is left out here.
  if (step.crosses_country_border && count > 0) --count;
  std::vector<std::string> regions;
  for (size_t i = 0; i < count; ++i) {
    std::string name =
        LocalizedBorderNameOf(context->localizer, step.borders[i].names.secondary_name());
    if (!name.empty()) regions.push_back(std::move(name));
  }
  if (regions.empty()) return;
  // Regions A, B and C give a "passing through" note with "A, B" and then an "entering" note for
  // C. Both have the same type, so the stable sort keeps them in this order.
  if (regions.size() > 1) {
    std::string passed;
    for (size_t i = 0; i + 1 < regions.size(); ++i) {
      if (i > 0) passed += ", ";
      passed += regions[i];
    }
    AddStepNote(phrase, kStepNoteProvinceBorder, false, 0,
                Formatted(*context, kMessageNotePassingThrough, EscapeMarkupText(passed)));
  }
  AddStepNote(phrase, kStepNoteProvinceBorder, false, 0, EnteringText(*context, regions.back()));
}

}  // namespace

void AddStepNote(StepPhrase* phrase, uint32_t type, bool important, uint32_t value,
                 std::string text) {
  if (phrase->notes == nullptr) phrase->notes = std::make_unique<std::vector<StepNote>>();
  StepNote note;
  note.type = type;
  note.important = important;
  note.value = value;
  note.text = std::move(text);
  phrase->notes->push_back(std::move(note));
  // Stability matters because several notes can share a type, such as toll-zone crossings; those
  // stay in the order they were added.
  std::stable_sort(phrase->notes->begin(), phrase->notes->end(),
                   [](const StepNote& a, const StepNote& b) { return a.type < b.type; });
}

void AddStepNotes(NoteContext* context, const StepNoteInput& input, StepPhrase* phrase) {
  ExpandedPath& path = *context->path;
  StepNoteInput step = input;
  // The order of the clamps matters: the end is limited by the already clamped start, so the range
  // is empty at worst and never reversed. An empty range skips the segment checks, but border and
  // destination side notes are still added.
  step.first_segment = std::clamp(step.first_segment, 0, path.Size());
  step.end_segment = std::clamp(step.end_segment, step.first_segment, path.Size());
  if (step.end_segment > step.first_segment) {
    // Needs the non-empty range tested above; otherwise the upper bound would lie below the lower
    // one, which std::clamp does not allow.
    step.main_segment = std::clamp(step.main_segment, step.first_segment, step.end_segment - 1);
    // Ferry and car transport.
    RoadSegmentHandle& main = path.At(step.main_segment);
    bool travel = false;
    if (main.HasNoteOfKind(kNoteKindFerry)) {
      travel = true;
      // Keeps the first segment of the earliest such step, not the segment carrying the note;
      // later ferries leave it unchanged.
      if (context->first_ferry == kNoSegmentIndex) context->first_ferry = step.first_segment;
    } else if (main.HasNoteOfKind(kNoteKindCarTransport)) {
      travel = true;
      if (context->first_car_transport == kNoSegmentIndex) {
        context->first_car_transport = step.first_segment;
      }
    }
    // Tolls.
    int32_t tolled = 0;
    for (int32_t i = step.first_segment; i < step.end_segment; ++i) {
      if (HasTollNote(path.At(i), kTollRoad)) ++tolled;
    }
    if (tolled > 0) {
      // Each segment has to be tolled for the full note: 3 tolled segments of 5 give the partial
      // one.
      const bool all = tolled == step.end_segment - step.first_segment;
      AddStepNote(phrase, all ? kStepNoteToll : kStepNotePartialToll, true, 0,
                  Plain(*context, all ? kMessageNoteToll : kMessageNotePartialToll));
      // A tolled ferry or car transport step still gets its toll note, but this check does not let
      // it trigger the route's toll notice.
      if (!travel && context->first_toll == kNoSegmentIndex) {
        context->first_toll = step.first_segment;
      }
    }
    // Toll zones.
    if (step.previous_end > step.previous_first) {
      AddTollZoneNotes(context, step.previous_first, step.previous_end, true, phrase);
    }
    AddTollZoneNotes(context, step.first_segment, step.end_segment, false, phrase);
    AddContinueNote(context, step, phrase);
    // Restricted roads.
    bool partial = false;
    if (ScanRestricted(context, step, &partial)) {
      AddStepNote(
          phrase, partial ? kStepNotePartialPrivate : kStepNotePrivate, true, 0,
          Plain(*context, partial ? kMessageNotePartialRestricted : kMessageNoteRestricted));
    }
  }
  if (!context->borders_uncertain) AddRegionNotes(context, step, phrase);
  // Called even when borders are uncertain, because it also records the visited countries that
  // AddRouteNotices needs; it then leaves out only the note.
  AddCountryBorderNote(context, step, phrase);
  AddDestinationSideNote(phrase);
}

void AddContinueNote(NoteContext* context, const StepNoteInput& step, StepPhrase* phrase) {
  if (step.continuation_names == nullptr || step.other_names == nullptr) return;
  if (step.maneuver_kind == kKindNoContinueCircle || step.maneuver_kind == kKindNoContinueFerry ||
      step.maneuver_kind == kKindNoContinueTrain) {
    return;
  }
  ExpandedPath& path = *context->path;
  if (step.main_segment < 0 || step.main_segment >= path.Size()) return;
  if (path.At(step.main_segment).HasNoteCodePrefix(kNoContinueCodePrefix)) return;
  if (step.continuation_names->SameNames(context->localizer, *step.other_names)) return;
  NameSet selected;
  step.continuation_names->SelectForDisplay(context->localizer, true, nullptr, &selected);
  if (selected.empty()) return;
  NameListOptions options(context->localizer);
  // The names are escaped inside the list, since the result carries markup and goes into the
  // message without further escaping.
  options.escape = true;
  std::string list;
  FormatNameListMarkup(options, "roadlist", "road", selected, &list);
  AddStepNote(phrase, kStepNoteContinue, false, 0,
              Formatted(*context, kMessageNoteContinue, list));
  NameRef preferred;
  preferred.role = kNameRefPreferred;
  preferred.names = step.continuation_names;
  phrase->extra_name_refs.push_back(preferred);
}

void AddTollZoneNotes(NoteContext* context, int32_t first, int32_t end, bool before,
                      StepPhrase* phrase) {
  ExpandedPath& path = *context->path;
  const int32_t f = std::clamp(first, 0, path.Size());
  const int32_t e = std::clamp(end, f, path.Size());
  // Starts one segment early so that a change exactly at the part's start is seen. For the part
  // [5, 8) the pairs compared are 4-5, 5-6 and 6-7; a part at the path's start has no earlier
  // segment.
  const int32_t s = f >= 1 ? f - 1 : f;
  if (e - s < 2) return;
  bool any = false;
  for (int32_t i = s; i < e && !any; ++i) any = path.At(i).HasNoteOfKind(kTollNoteKind);
  if (!any) return;
  bool in_zone = HasTollNote(path.At(s), kTollZone);
  for (int32_t i = s; i + 1 < e; ++i) {
    const bool was_in_zone = in_zone;
    in_zone = HasTollNote(path.At(i + 1), kTollZone);
    if (in_zone == was_in_zone) continue;
    // Recorded before the distance tests below, so entering a zone counts for the route's toll
    // notice even if its note is left to the next step. Leaving a zone records nothing.
    if (in_zone && context->first_toll == kNoSegmentIndex) context->first_toll = f;
    // The boundary lies at the start of segment i + 1: d1 is the way from the part's start to it,
    // d2 the way from it to the part's end.
    const int32_t d1 = RouteLengthBetween(path, f, i + 1);
    const int32_t d2 = RouteLengthBetween(path, i + 1, e);
    TollZonePhrase zone(context->localizer);
    zone.entering = in_zone;
    if (before) {
      if (i + 1 == f || !(d2 <= 49 && d2 < d1)) continue;
    } else {
      // Counterpart of the test above. In a 300 m part with a boundary 40 m before its end, d1 is
      // 260 and d2 is 40, so it is skipped here and announced when the next step looks back. At
      // the path's end no step follows, so the note is made at once.
      if (e < path.Size() && i + 1 != f && d2 < 50 && d2 < d1) continue;
      // A boundary 250 m into the part is described with its distance and, if a chooser is set,
      // the road crossing at the last segment before it. A nearer one gets neither.
      if (d1 >= 200) {
        zone.distance = d1;
        if (context->choose_cross_road) context->choose_cross_road(i, &zone.at_roads);
      }
    }
    std::string text;
    RenderRequest request;
    request.formatting_context = context->formatting_context;
    zone.RenderText(request, &text);
    AddStepNote(phrase, kStepNoteTollZoneCrossing, true, 0, std::move(text));
  }
}

void AddCountryBorderNote(NoteContext* context, const StepNoteInput& step, StepPhrase* phrase) {
  if (!step.crosses_country_border || step.borders.empty()) return;
  const BorderRecord& record = step.borders.back();
  if (context->start_country.empty()) context->start_country = record.country_code;
  std::string name = CountryName(*context, record.names);
  // Without a name there is neither a note nor an entry among the visited countries, and the
  // current country stays as it was.
  if (name.empty()) return;
  std::string region = LocalizedBorderNameOf(context->localizer, record.names.secondary_name());
  if (!region.empty()) name += " (" + region + ")";
  if (!context->borders_uncertain) {
    AddStepNote(phrase, kStepNoteCountryBorder, true, 0, EnteringText(*context, name));
  }
  // A country entered again keeps its first record, while the current country follows the latest
  // border.
  context->visited_countries.emplace(record.country_code, record.names);
  context->current_country = record.country_code;
}

void AddDestinationSideNote(StepPhrase* phrase) {
  AddArrivalSideNote(phrase->destination_side, phrase);
}

// Uses the phrase's own localizer, so no NoteContext is needed.
void AddArrivalSideNote(int32_t side, StepPhrase* phrase) {
  if (side == kTurnSideNone) return;
  const bool right = side == kTurnSideRight;
  AddStepNote(
      phrase, kStepNoteSideOfRoad, false, right ? 2 : 1,
      LocalizedMessage(phrase->localizer,
                       (right ? kMessageNoteDestinationRight : kMessageNoteDestinationLeft).id));
}

void AddRouteNotices(NoteContext* context, std::vector<RouteNotice>* notices) {
  auto add = [&](int32_t kind, int32_t value, std::string text) {
    notices->push_back(RouteNotice{kind, value, std::move(text)});
  };
  if (context->first_ferry != kNoSegmentIndex) {
    add(kNoticeFerry, context->first_ferry, Plain(*context, kMessageNoticeFerry));
  }
  if (context->first_car_transport != kNoSegmentIndex) {
    add(kNoticeCarTransport, context->first_car_transport,
        Plain(*context, kMessageNoticeCarTransport));
  }
  if (context->first_toll != kNoSegmentIndex && !context->toll_notice_suppressed) {
    add(kNoticeTolls, context->first_toll, Plain(*context, kMessageNoticeTolls));
  }
  // Restricted roads: a single short run at either end of the route is excused.
  const RestrictedRuns& runs = context->restricted;
  if (runs.count > 0) {
    const int32_t size = context->path->Size();
    bool excused = false;
    // With at most two runs the first and last fields cover them all; a third would lie between
    // them, away from both ends. A single run needs to be near one end, while two runs must each
    // be near their own.
    if (runs.count <= 2) {
      const bool first_near =
          runs.first_start == 0 && RestrictedRunNearEnd(*context, false, runs.first_end);
      // The stop index is exclusive. For a last run [7, 10) on a path of 10 segments it is 6, so
      // segments 9, 8 and 7 are measured.
      const bool last_near =
          runs.last_end == size && RestrictedRunNearEnd(*context, true, runs.last_start - 1);
      excused = runs.count == 1 ? (first_near || last_near) : (first_near && last_near);
    }
    if (!excused)
      add(kNoticeRestricted, kNoSegmentIndex, Plain(*context, kMessageNoticeRestricted));
  }
  // Countries.
  const size_t visited = context->visited_countries.size();
  // What remains are countries passed through between start and destination. With start country A
  // and borders into B and then C, erasing C leaves B, which is named in the notice; with only a
  // border into B nothing remains, and the count taken before selects the single-border message.
  context->visited_countries.erase(context->current_country);
  context->visited_countries.erase(context->start_country);
  const size_t remaining = context->visited_countries.size();
  int32_t id = 0;
  std::string text;
  if (remaining > 0) {
    if (context->borders_uncertain) {
      id = kMessageNoticeMayCrossBorders.id;
    } else if (remaining > 1) {
      id = kMessageNoticeMultipleCountries.id;
    } else {
      text = Formatted(
          *context, kMessageNoticeCrossesThrough,
          EscapeMarkupText(CountryName(*context, context->visited_countries.begin()->second)));
    }
  } else if (visited > 0) {
    id = (context->borders_uncertain ? kMessageNoticeMayCrossBorders
          : visited == 1             ? kMessageNoticeCountryBorder
                                     : kMessageNoticeCountryBorders)
             .id;
  }
  // A zero id means that no fixed message was chosen: the text is either the crossing sentence
  // built above or empty, and then no notice is added.
  if (id != 0) text = Plain(*context, id);
  if (!text.empty()) add(kNoticeCountries, kNoSegmentIndex, std::move(text));
}

std::string LocalizedBorderName(const Localizer* localizer,
                                const std::vector<const corvid::PDataName*>& names) {
  if (names.empty()) return {};
  const std::string language = LanguageOfLocalizer(localizer);
  // Fallback with score 1: if the loop skips every name, the first one is used even though it was
  // skipped itself.
  const corvid::PDataName* best = names.front();
  int score = 1;
  for (const corvid::PDataName* name : names) {
    int s;
    if (name->language() == language) {
      s = (name->name_flags() & 1u) != 0 ? 4 : 3;
    } else if ((name->name_flags() & 0x200u) != 0) {
      continue;
    } else {
      s = 2;
    }
    // Ties keep the earlier name. For a French localizer, an English name without the 0x200 flag
    // scores 2, a French one 3, and a French one with the lowest flag bit 4, which no later name
    // can beat.
    if (s > score) {
      score = s;
      best = name;
    }
  }
  std::string text = best->has_field_6() ? best->field_6() : best->text();
  if (language == "en" && text == "United States") text = "United States of America";
  return text;
}

int32_t RouteLengthBetween(ExpandedPath& path, int32_t from, int32_t to) {
  from = std::max(from, 0);
  to = std::min(to, path.Size());
  float sum = 0.0f;
  for (int32_t i = from; i < to; ++i) {
    sum += static_cast<float>(path.At(i).GetLengthMeters() * SegmentShare(path, i));
  }
  // Halves go to the even number in the default rounding mode, so 48.5 gives 48. The toll-zone
  // limits compare these whole meters: 49.4 m counts as 49 and is close to the end, 49.6 m counts
  // as 50 and is not.
  return static_cast<int32_t>(std::nearbyint(sum));
}

// Fails at the first open segment, so the whole stretch up to the stop must be restricted. The sum
// is not rounded, and exactly 200 m still passes.
bool RestrictedRunNearEnd(NoteContext& context, bool from_end, int32_t stop) {
  ExpandedPath& path = *context.path;
  const int32_t step = from_end ? -1 : 1;
  double sum = 0.0;
  // The stop is tested before the range check inside, so a backward walk over the whole path may
  // end at -1 and still succeed.
  for (int32_t i = from_end ? path.Size() - 1 : 0; i != stop; i += step) {
    if (i < 0 || i >= path.Size()) return false;
    if (!path.At(i).HasNoteOfKind(kNoteKindRestricted)) return false;
    sum += path.At(i).GetLengthMeters() * SegmentShare(path, i);
    if (sum > kNearEndMeters) return false;
  }
  return true;
}

// On failure the record is left untouched; on success its changed flag keeps its previous value,
// as only names and country code are written.
bool FillBorderRecord(RoadSegmentHandle& segment, BorderRecord* record) {
  std::unique_ptr<NoteCursor> cursor = segment.NewNoteCursor(kBorderNoteKind);
  if (cursor == nullptr || cursor->Done()) return false;
  record->names = cursor->BorderLocationName();
  record->country_code = segment.GetCountryCode();
  return true;
}

void UpdateBorderRecord(const BorderRecord& source, BorderRecord* record) {
  // Only the name() entries are compared, in order and by their serialized bytes. A source
  // differing just in its secondary names or country code replaces the record only when marked
  // changed.
  bool same = source.names.name_size() == record->names.name_size();
  for (int i = 0; same && i < source.names.name_size(); ++i) {
    same = source.names.name(i).SerializeAsString() == record->names.name(i).SerializeAsString();
  }
  if (same && !source.changed) return;
  *record = source;
}

// The cursor is not advanced, so at most one feature note supplies the name.
std::string SegmentFeatureName(RoadSegmentHandle& segment) {
  std::unique_ptr<NoteCursor> cursor = segment.NewNoteCursor(kFeatureNoteKind);
  if (cursor == nullptr || cursor->Done()) return {};
  const std::string& first = cursor->Name().text();
  return first.empty() ? cursor->SecondName().text() : first;
}

}  // namespace zud
