// A routile of realistic shape for tests and benchmarks: `segments` segments with one node and
// two arcs each, shared segments, polylines, note sets and `notes` notes with names and
// maneuver attributes.
#ifndef ZUD_PROTO_ROUTING_ROUTILE_FIXTURE_H_
#define ZUD_PROTO_ROUTING_ROUTILE_FIXTURE_H_

#include "proto/routing/routile.pb.h"

namespace zud {

corvid::RoutilesForCell MakeRoutilesForCell(int segments, int notes);

}  // namespace zud

#endif  // ZUD_PROTO_ROUTING_ROUTILE_FIXTURE_H_
