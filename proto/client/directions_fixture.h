// A directions answer of realistic size for tests and benchmarks: one trip of `paths` paths,
// `steps` steps in all with text, cues, guidance events and summaries, and a polyline of
// `points` points.
#ifndef ZUD_PROTO_CLIENT_DIRECTIONS_FIXTURE_H_
#define ZUD_PROTO_CLIENT_DIRECTIONS_FIXTURE_H_

#include "proto/client/zud_directions.pb.h"

namespace zud {

directions::VelkinDirectionsResponseProto MakeDirectionsAnswer(int paths, int steps, int points);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_DIRECTIONS_FIXTURE_H_
