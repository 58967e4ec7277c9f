/*
 * Accumulates step totals in place; a flag set in either operand stays set, 1 | 4 giving 5.
 */
#include "offline/routing/describer/step_plan.h"

namespace zud {

void AddStepTotals(StepTotals* target, const StepTotals& source) {
  target->duration += source.duration;
  target->distance += source.distance;
  target->further[0] += source.further[0];
  target->further[1] += source.further[1];
  target->flags |= source.flags;
}

}  // namespace zud
