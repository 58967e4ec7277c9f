// The small writers of a directions response: summaries (distance, duration), the text
// component and the notices of a step, the route notices (kept unique, merged, ordered and
// written into the trip summary), and the envelope of the trip's requery token. Stateless
// apart from tables built at compile time; safe from any thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_RESPONSE_FIELDS_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_RESPONSE_FIELDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/step_markup.h"
#include "offline/routing/describer/step_notes.h"
#include "offline/routing/describer/step_plan.h"
#include "proto/client/velkin_directions.pb.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// The order value of route notices taken from a path description.
constexpr int32_t kPathNoticeOrder = 2147483647;

// Summary field 3: the distance rounded to the nearest meter and `units` as it is; field 4:
// the duration rounded to the nearest second.
void SetSummaryDistanceAndDuration(const StepTotals& totals, int32_t units,
                                   lumo_velkin::directions::Summary* summary);

// Adds a text box component holding `text` to the step's summary.
void AddTextComponent(const std::string& text, lumo_velkin::directions::Step* step);

// The notice type of a step note type (0 for types without one, 16 and above included).
uint32_t StepNoteNoticeType(uint32_t note_type);
// Adds `note` to the step summary's notices: its text made plain, its notice type (always
// written), importance and side.
void AddStepNotice(const StepNote& note, lumo_velkin::directions::Step* step);

// Appends {text, kind, order} unless a notice with the same text is in the list.
void AddRouteNoticeUnique(std::vector<RouteNotice>* notices, const std::string& text,
                          int32_t kind, int32_t order);
// Two border notices (kind 2) become one saying that the route crosses several countries, two
// seasonal-closure notices (kind 4) one saying that it includes such roads; then the list is
// put in display order: by the kind's rank when the kinds' classes differ, else by order value.
void MergeAndOrderRouteNotices(const Localizer* localizer, std::vector<RouteNotice>* notices);
// The notice type of a route notice kind; 0 for kinds outside 2 to 8.
uint32_t RouteNoticeType(int32_t kind);
// Adds each notice to the summary's notices, marked important, with its notice type unless
// the kind is 1.
void AddRouteNotices(const std::vector<RouteNotice>& notices,
                     lumo_velkin::directions::Summary* summary);

// The bytes of the trip's update token that carries `token` (version 3).
std::string EncodeTripUpdateToken(const corvid::TripRequeryToken::Version3& token);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_RESPONSE_FIELDS_H_
