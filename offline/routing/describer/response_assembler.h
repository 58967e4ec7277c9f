// ResponseAssembler: one route of a directions response. The engine appends the route's legs
// and closes a path segment at every stop (AppendLeg, FinishPath); the describer then calls
// Assemble, which expands each path segment into its road segments, describes it into a path
// of the trip (steps, summaries, notices, cues), and writes the trip, its polyline, country
// codes, summary and requery token into the response. Owned by its RouteDescriber; one
// thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_RESPONSE_ASSEMBLER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_RESPONSE_ASSEMBLER_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/path_segments.h"
#include "offline/routing/search/road_graph_search.h"
#include "proto/client/velkin_directions.pb.h"
#include "proto/client/zud_directions.pb.h"
#include "proto/routing/describer.pb.h"

namespace zud {

class LanguageRules;
class PathDescriber;
class RouteDescriber;
class StepPhrase;
struct RenderRequest;

class ResponseAssembler {
 public:
  // `describer` (borrowed) owns the assembler.
  explicit ResponseAssembler(RouteDescriber* describer);
  virtual ~ResponseAssembler();
  ResponseAssembler(const ResponseAssembler&) = delete;
  ResponseAssembler& operator=(const ResponseAssembler&) = delete;

  // Adds one leg of the route search to the open path segment, opening one when the last was
  // finished. A leg without segments changes nothing. A leg continuing an open segment starts
  // with the segment where that one ends, which is dropped (a mismatch is logged).
  virtual void AppendLeg(const SearchLegResult& leg);
  // Closes the open path segment at `waypoint`, taking its address as the destination; true.
  virtual bool FinishPath(const lumo_velkin::directions::WaypointResult& waypoint);

  // Writes the route into `response`; false, with nothing of this route written, when a path
  // segment is empty or cannot be expanded into loaded road segments. Call once.
  bool Assemble(directions::VelkinDirectionsResponseProto* response);

  const std::vector<PathSegment>& segments() const { return parts_.segments(); }
  bool finished() const { return parts_.finished(); }

 private:
  // The road segments of `segment` into *path; false when the expansion fails or reaches a
  // segment that is not loaded.
  bool ExpandPart(const PathSegment& segment, ExpandedPath* path) const;
  // Appends the step's markup to the describer's log, when it has one.
  void LogMarkup(const StepPhrase* phrase) const;
  // The step after the last step plan of a part: an arrival phrase (when the part has
  // phrases, with the note of the arrival side) appended to `phrases`, and a destination step
  // at the polyline's last point.
  void WriteDestinationStep(const RenderRequest& request, LanguageRules* rules,
                            int32_t arrival_side,
                            std::vector<std::unique_ptr<StepPhrase>>* phrases,
                            lumo_velkin::directions::StepGroup* group) const;
  // What the parts of the route add up: polyline writer, totals, countries, notices.
  struct RouteState;
  // Describes one route part into `path` (of the trip) and `token_path`.
  void AssemblePart(const PathSegment& segment, ExpandedPath& expanded, RouteState* route,
                    lumo_velkin::directions::Path* path,
                    corvid::TripRequeryToken::Version3::Path* token_path);
  // The guidance events of a described part (its `plan_count` steps and the destination
  // step) into the steps of `path`.
  void WritePartGuidanceEvents(PathDescriber& part, size_t plan_count,
                               lumo_velkin::directions::Path* path) const;

  RouteDescriber* describer_;
  std::unique_ptr<lumo_velkin::directions::Trip> trip_;
  std::unique_ptr<directions::CompactPolylineProto> polyline_;
  PathSegmentList parts_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_RESPONSE_ASSEMBLER_H_
