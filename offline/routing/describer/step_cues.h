// StepCueWriter: the cues of a step (the names its sentence uses, each with what it is in the
// sentence and its texts for display, with alternative forms and for speech), written from
// the name references of the step's phrase. One writer per route part, on the request's
// thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_CUES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_CUES_H_

#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/step_phrase.h"
#include "proto/client/velkin_directions.pb.h"

namespace zud {

class StepCueWriter {
 public:
  // `localizer` (borrowed) outlives the writer.
  explicit StepCueWriter(const Localizer* localizer);

  // Appends one cue per name of each name reference of `phrase` whose role has a cue kind.
  void Write(const StepPhrase& phrase, lumo_velkin::directions::Step* step) const;

 private:
  const Localizer* localizer_;
  NameListOptions display_;
  NameListOptions alternative_;
  NameListOptions spoken_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_CUES_H_
