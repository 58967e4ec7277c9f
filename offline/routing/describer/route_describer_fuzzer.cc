// Describes a fixture route whose road names, signs and maneuver notes come from the input:
//
//   A--B--C
//   |     |
//   D--E--F
//
// The route A -> B -> C -> F -> E -> D. The input is a sequence of chunks, each a length
// byte and that many bytes: the names of the roads AB, BC, CF and FE (texts), a sign note of
// road AB (a serialized corvid.PDataSign), then maneuver records (serialized
// corvid.ManeuverAttributes), each preceded in its chunk by two bytes: the route segment the
// note belongs to and the length of its pattern along the route. Whatever the records hold
// (positions or onto offsets beyond the route, unknown kinds), the route is described whole.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/fixture_routes.h"

namespace {

struct ChunkReader {
  const uint8_t* data;
  size_t size;
  bool Next(std::string* out) {
    if (size == 0) return false;
    const size_t length = data[0] < size - 1 ? data[0] : size - 1;
    out->assign(reinterpret_cast<const char*>(data + 1), length);
    data += 1 + length;
    size -= 1 + length;
    return true;
  }
};

corvid::RoutileNote NameNote(const std::string& text) {
  corvid::RoutileNote note;
  note.set_kind(corvid::ROUTILE_NOTE_KIND_1);
  note.mutable_name()->set_text(text);
  note.mutable_name()->set_language("en");
  return note;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<char, int> at;
  zud::roadnet::RoadNetwork network =
      zud::roadnet::ParseAsciiMap({"A--B--C", "|     |", "D--E--F"}, 100, &at);
  const char route[] = "ABCFED";
  ChunkReader reader{data, size};
  std::string chunk;
  std::vector<int> segments;
  for (int k = 0; k + 1 < 6; ++k) {
    segments.push_back(zud::SegmentBetween(network, at[route[k]], at[route[k + 1]]));
  }
  // Road r carries segments 2r and 2r + 1.
  const auto road_of = [&](size_t k) -> zud::roadnet::Road& {
    return network.roads[static_cast<size_t>(segments[k] / 2)];
  };
  for (int k = 0; k < 4 && reader.Next(&chunk); ++k) {
    road_of(static_cast<size_t>(k)).notes.push_back(NameNote(chunk));
  }
  if (reader.Next(&chunk)) {
    corvid::RoutileNote sign;
    sign.set_kind(static_cast<corvid::RoutileNoteKind>(2));
    if (sign.mutable_sign()->ParseFromString(chunk)) {
      road_of(0).notes.push_back(sign);
    }
  }

  while (reader.Next(&chunk) && network.maneuvers.size() < 8) {
    if (chunk.size() < 2) continue;
    zud::roadnet::ManeuverNote note;
    const size_t first = static_cast<uint8_t>(chunk[0]) % segments.size();
    note.segment = segments[first];
    const size_t length = static_cast<uint8_t>(chunk[1]) % 4;
    for (size_t j = first + 1; j < segments.size() && j <= first + length; ++j) {
      note.path.push_back(segments[j]);
    }
    corvid::ManeuverAttributes attributes;
    if (!attributes.ParseFromString(chunk.substr(2))) continue;
    note.attributes.push_back(attributes);
    network.maneuvers.push_back(note);
  }

  const zud::FixtureNetwork fixture(network);
  zud::DescribeOptions options;
  options.destinations = {"Destination"};
  const zud::DescribedRoute described =
      zud::DescribeFixtureRoute(fixture, {fixture.Leg(segments, 0.25, 0.75)}, options);
  zud::GoldenText(described);
  return 0;
}
