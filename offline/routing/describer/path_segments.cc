/*
 * Gathers search legs into path segments, with finished_ telling whether the next leg opens a new
 * one. Legs joined at a via share the id at the joint, so {a, b} and then {b, c} give a, b, c.
 * FinishPath sets the flag even when no address is given.
 */
#include "offline/routing/describer/path_segments.h"

#include "base/logging.h"

namespace zud {

void PathSegmentList::AppendLeg(const SearchLegResult& leg) {
  if (leg.path.empty()) return;
  if (finished_ || segments_.empty()) {
    segments_.emplace_back();
    segments_.back().start_fraction = leg.source_fraction;
    finished_ = false;
  }
  PathSegment& open = segments_.back();
  auto first = leg.path.begin();
  if (!open.segment_ids.empty()) {
    if (*first != open.segment_ids.back()) {
      LOG(ERROR) << "Continuing a path from a via must resume at the same node";
    }
    ++first;
  }
  open.segment_ids.insert(open.segment_ids.end(), first, leg.path.end());
  // Each leg overwrites the end, while the start stays that of the first leg.
  open.end_fraction = leg.destination_fraction;
}

bool PathSegmentList::FinishPath(const lumo_velkin::directions::WaypointResult& waypoint) {
  const lumo_velkin::directions::WaypointLocation& location = waypoint.location();
  if (location.has_address() && !segments_.empty()) {
    PathSegment& open = segments_.back();
    if (open.destination.get() != &location.address()) {
      auto address = std::make_unique<lumo_velkin::directions::Address>();
      address->MergeFrom(location.address());
      open.destination = std::move(address);
    }
  }
  finished_ = true;
  return true;
}

}  // namespace zud
