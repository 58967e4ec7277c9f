// The notes of each step ("Toll road", "Entering %1$s", "Destination will be on the right"...)
// and the notices of the whole route ("This route has tolls."...), decided from the notes of
// the path's road segments and the border records of the steps. One NoteContext per response
// collects what the route notices need while the steps are noted in path order. Not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_NOTES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_NOTES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/formatting_context.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/step_phrase.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// A segment index not yet recorded.
constexpr int32_t kNoSegmentIndex = 2147483647;

// Step note types written here.
constexpr uint32_t kStepNoteContinue = 0;
constexpr uint32_t kStepNoteToll = 1;
constexpr uint32_t kStepNotePartialToll = 2;
constexpr uint32_t kStepNoteTollZoneCrossing = 3;
constexpr uint32_t kStepNotePrivate = 4;
constexpr uint32_t kStepNotePartialPrivate = 5;
constexpr uint32_t kStepNoteProvinceBorder = 13;
constexpr uint32_t kStepNoteCountryBorder = 14;

// Segment note kinds read here.
constexpr int32_t kNoteKindFerry = 5;
constexpr int32_t kNoteKindCarTransport = 6;
constexpr int32_t kNoteKindRestricted = 9;

// Route notice kinds.
constexpr int32_t kNoticeCountries = 2;
constexpr int32_t kNoticeFerry = 5;
constexpr int32_t kNoticeCarTransport = 6;
constexpr int32_t kNoticeTolls = 7;
constexpr int32_t kNoticeRestricted = 8;

// One border crossed inside a step: the names of the country and region entered.
struct BorderRecord {
  corvid::BorderLocationName names;
  std::string country_code;
  bool changed = false;  // copied over the current record even with the same names
};

// Copies the border data of the segment's border note (its names and the segment's country
// code) into *record; false when the segment has none.
bool FillBorderRecord(RoadSegmentHandle& segment, BorderRecord* record);
// Copies `source` into *record unless both hold the same country names and `source` is not
// marked changed.
void UpdateBorderRecord(const BorderRecord& source, BorderRecord* record);
// The name of the segment's feature note: its first name's text, or the second name's text
// when the first is empty; empty without the note.
std::string SegmentFeatureName(RoadSegmentHandle& segment);

// Runs of consecutive restricted segments; starts inclusive, ends exclusive.
struct RestrictedRuns {
  int32_t first_start = -1;
  int32_t first_end = -1;
  int32_t last_start = -1;
  int32_t last_end = -1;
  int32_t count = 0;
};

// Fills the names of the road crossing the route at segment `index` of the path; false when
// no road fits.
using CrossRoadChooser = std::function<bool(int32_t index, RoadNameSet* out)>;

struct NoteContext {
  ExpandedPath* path = nullptr;
  const Localizer* localizer = nullptr;
  bool toll_notice_suppressed = false;
  bool borders_uncertain = false;
  std::string language = "en";
  std::string start_country;
  std::string current_country;
  std::map<std::string, corvid::BorderLocationName> visited_countries;
  int32_t first_ferry = kNoSegmentIndex;
  int32_t first_car_transport = kNoSegmentIndex;
  int32_t first_toll = kNoSegmentIndex;
  RestrictedRuns restricted;
  // The cross roads of toll-zone notes; none when empty.
  CrossRoadChooser choose_cross_road;
  // Formats the distances of toll-zone notes; the localizer's plain numbers when null.
  FormattingContext* formatting_context = nullptr;
};

// What the notes read of one step: its path segments [first_segment, end_segment), its main
// segment, and its border records in path order.
struct StepNoteInput {
  int32_t first_segment = 0;
  int32_t end_segment = 0;
  int32_t main_segment = 0;
  std::vector<BorderRecord> borders;
  bool crosses_country_border = false;
  // The segments [previous_first, previous_end) of the step part before it; none when empty.
  int32_t previous_first = 0;
  int32_t previous_end = 0;
  // What the continue note compares: the step's maneuver kind, the names followed to its end
  // and the names taken at its start; no note while either set is null. The sets must outlive
  // the phrase, which keeps a reference to the followed names.
  int32_t maneuver_kind = 0;
  const RoadNameSet* continuation_names = nullptr;
  const RoadNameSet* other_names = nullptr;
};

// One notice of the route.
struct RouteNotice {
  int32_t kind = 0;
  int32_t value = kNoSegmentIndex;
  std::string text;
};

// Appends a note to the phrase's list (made on the first note) and stable-sorts it by type.
void AddStepNote(StepPhrase* phrase, uint32_t type, bool important, uint32_t value,
                 std::string text);

// The notes of one step, in order: ferry and car transport, tolls, toll zones, continuation,
// restricted roads, regions
// (unless borders are uncertain), country border and destination side. Step indices outside
// the path are clamped to it.
void AddStepNotes(NoteContext* context, const StepNoteInput& step, StepPhrase* phrase);
// Notes 3 for the toll-zone boundaries within or just before the segments [first, end): with
// `before` only a boundary close to the part's end, without distance or roads; otherwise
// with the distance from the part's start when it is 200 m or more, and then its cross road.
void AddTollZoneNotes(NoteContext* context, int32_t first, int32_t end, bool before,
                      StepPhrase* phrase);
// Note 0 "Continue to follow %1$s" when the step's followed names differ from the names taken
// at its start (not for traffic circles, ferries and trains, nor where the main segment carries
// a code with prefix 17); the followed names become the phrase's preferred roads.
void AddContinueNote(NoteContext* context, const StepNoteInput& step, StepPhrase* phrase);
void AddCountryBorderNote(NoteContext* context, const StepNoteInput& step, StepPhrase* phrase);
void AddDestinationSideNote(StepPhrase* phrase);
// The note of the destination side `side` (kTurnSideLeft or kTurnSideRight; none for others).
void AddArrivalSideNote(int32_t side, StepPhrase* phrase);

// The route's notices, once after the last step; changes the context's visited countries.
void AddRouteNotices(NoteContext* context, std::vector<RouteNotice>* notices);

// The name of `names` best fitting the localizer's language; empty for no names.
std::string LocalizedBorderName(const Localizer* localizer,
                                const std::vector<const corvid::PDataName*>& names);
template <typename Repeated>
std::string LocalizedBorderNameOf(const Localizer* localizer, const Repeated& names) {
  std::vector<const corvid::PDataName*> list;
  for (const corvid::PDataName& name : names) list.push_back(&name);
  return LocalizedBorderName(localizer, list);
}

// The length in meters along segments from .. to-1 of the path (their shares), rounded.
int32_t RouteLengthBetween(ExpandedPath& path, int32_t from, int32_t to);
// Whether the restricted segments from the path's start (or backwards from its end) reach
// `stop` within 200 m.
bool RestrictedRunNearEnd(NoteContext& context, bool from_end, int32_t stop);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_NOTES_H_
