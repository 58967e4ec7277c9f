// The guidance events of a path written into its steps: each event goes to the step it
// belongs to (counting the steps of all step groups of the path in order), with its plain
// text, the icon of the step's maneuver for prepare and action events, and its numbers.
// Stateless; on the request's thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENT_WRITER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENT_WRITER_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "offline/routing/describer/guidance_event.h"
#include "offline/routing/describer/step_phrase.h"
#include "proto/client/velkin_directions.pb.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// Whether a dataset's describer configuration allows guidance events on a route part through
// `countries`: its country list is "ALL" or holds every code as a substring.
bool GuidanceEventsAllowed(const corvid::PDataDescriberConfig& config,
                           const std::set<std::string>& countries);

// The icon code of a phrase's maneuver; -1 for none.
int32_t GuidanceIconCode(const StepPhrase& phrase);

// Adds an event to the path's steps for every record; a record whose step index names no
// step of the path is dropped.
void WriteGuidanceEvents(const std::vector<PhraseRecord>& records,
                         lumo_velkin::directions::Path* path);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENT_WRITER_H_
