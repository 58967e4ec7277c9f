// Describes a route over a small generated network whose road names, signs, intersection,
// border, ferry and feature notes and maneuver notes are drawn from the input bytes: the walk,
// the step plans and every phrase's markup must hold for any such tile data.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/path_describer.h"
#include "offline/routing/describer/testing/phrase_markup.h"
#include "offline/routing/describer/testing/route_fixture.h"

namespace zud {
namespace {

// The input as a stream of small values; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The zeros after the end turn counts such as Next() % 4 into 0, so the loops that draw from it
  // stop adding.
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  int8_t Signed() { return static_cast<int8_t>(Next()); }
  // A short text of printable characters, markup characters among them.
  std::string Text() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz ABC0123456789<>&'\"-/.";
    std::string text;
    // Up to 8 characters: a first byte of 20 gives 20 % 9 = 2. The size less 1 keeps the
    // terminating NUL out.
    for (int n = Next() % 9; n > 0; --n) text += kChars[Next() % (sizeof(kChars) - 1)];
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

corvid::RoutileNote Note(int number) {
  corvid::RoutileNote note;
  note.set_kind(static_cast<corvid::RoutileNoteKind>(NoteKindCode(number)));
  return note;
}

void FillName(Bytes& in, corvid::PDataName* name) {
  name->set_text(in.Text());
  static const char* const kLanguages[] = {"", "en", "de", "fr", "ja"};
  name->set_language(kLanguages[in.Next() % 5]);
  // Two bytes give flags of 0 to 65535, among them the bit that AddSegmentNames reads as a
  // crossing.
  name->set_name_flags(in.Next() | (uint32_t{in.Next()} << 8));
}

//   A---B---C---E
//       |   |
//       D---F
void Describe(Bytes& in) {
  std::map<char, int> at;
  roadnet::RoadNetwork network = roadnet::ParseAsciiMap(
      {"A---B---C---E", "    |   |    ", "    D---F    "}, 100, &at);
  network.countries = {"US", "GB", "JP"};
  if (in.Next() % 2 != 0) network.left_hand_traffic = {1};
  // Road r has segment 2r in its drawn direction and 2r + 1 back: road 3 has 6 and 7. The routes
  // below use only drawn roads, so they never yield -1.
  auto segment = [&](char from, char to) {
    for (size_t r = 0; r < network.roads.size(); ++r) {
      if (network.roads[r].from == at[from] && network.roads[r].to == at[to]) return int(2 * r);
      if (network.roads[r].to == at[from] && network.roads[r].from == at[to]) return int(2 * r + 1);
    }
    return -1;
  };
  for (roadnet::Road& road : network.roads) {
    road.country = in.Next() % 3;
    road.name = in.Text();
    // One bit per note, except that bit 32 only chooses between 17 and 6 when bit 16 is set. A
    // value of 49 (1 + 16 + 32) gives a sign note and a note 17.
    const uint8_t kinds = in.Next();
    if (kinds & 1) {
      corvid::RoutileNote sign = Note(2);
      for (int n = in.Next() % 4; n > 0; --n) FillName(in, sign.mutable_sign()->add_sign_text());
      road.notes.push_back(sign);
    }
    if (kinds & 2) {
      corvid::RoutileNote crossing = Note(8);
      FillName(in, crossing.mutable_name());
      road.notes.push_back(crossing);
    }
    if (kinds & 4) {
      corvid::RoutileNote border = Note(3);
      FillName(in, border.mutable_border_location_name()->add_name());
      if (in.Next() % 2 != 0) FillName(in, border.mutable_border_location_name()->add_secondary_name());
      road.notes.push_back(border);
    }
    if (kinds & 8) road.notes.push_back(Note(5));
    if (kinds & 16) road.notes.push_back(Note(kinds & 32 ? 17 : 6));
    if (kinds & 64) {
      corvid::RoutileNote feature = Note(7);
      FillName(in, feature.mutable_name());
      road.notes.push_back(feature);
    }
  }
  // The last route comes back to B, so a path can pass an intersection twice.
  static const char* const kRoutes[] = {"ABCE", "ABDF", "ABCFD", "FDBA", "ECBA", "ABCFDB"};
  const std::string route = kRoutes[in.Next() % 6];
  std::vector<int> ids;
  for (size_t k = 0; k + 1 < route.size(); ++k) ids.push_back(segment(route[k], route[k + 1]));
  for (int notes = in.Next() % 5; notes > 0; --notes) {
    roadnet::ManeuverNote note;
    note.segment = ids[in.Next() % ids.size()];
    for (int n = in.Next() % 4; n > 0; --n) note.path.push_back(ids[in.Next() % ids.size()]);
    for (int n = in.Next() % 4; n > 0; --n) {
      corvid::ManeuverAttributes a;
      // The remainder keeps the sign: -7 to 7, so offsets also fall behind the walk or off the
      // path, cases FormSteps has to skip.
      a.set_field_1(in.Signed() % 8);
      // Kind, severity and side are drawn independently, so combinations that end the record loop
      // of FormSteps occur too.
      a.set_maneuver(static_cast<corvid::StepManeuver>(in.Next() % 15));
      a.set_turn_kind(static_cast<corvid::TurnKind>(in.Next() % 7));
      a.set_side(static_cast<corvid::TurnSide>(1 + in.Next() % 3));
      a.set_name_change(in.Next() % 2 != 0);
      a.set_field_7(in.Signed());
      a.set_field_10(in.Next() % 4);
      // An absent field_11 ends BorderChangesAround early; an absent field_12 sends it to the next
      // maneuver set.
      if (in.Next() % 2 != 0) a.set_field_11(in.Signed() % 8);
      if (in.Next() % 2 != 0) a.set_field_12(in.Signed() % 8);
      a.set_field_13(in.Signed() % 8);
      a.set_name_change_kind(static_cast<corvid::NameChangeKind>(1 + in.Next() % 3));
      a.set_maneuver_flags(in.Next() % 8);
      note.attributes.push_back(a);
    }
    network.maneuvers.push_back(note);
  }
  RouteFixture fixture(network);
  // One of 0, 0.25, 0.5, 0.75 and 1. Each route has at least three segments, so an end fraction
  // below the start fraction still gives a forward path.
  const double start = (in.Next() % 5) / 4.0;
  const double end = (in.Next() % 5) / 4.0;
  // Zero and negative scales occur, which DatasetTimeScale turns into 1.
  const corvid::RoutileDatasetMetadata dataset = ScaledDataset(in.Signed());
  DescribedPath described(fixture.Path(ids, start, end), &dataset);
  for (std::unique_ptr<StepPhrase>& phrase : described.describer->phrases()) {
    // The results are dropped: the run looks for crashes and failed checks inside the calls.
    PhraseMarkup(*phrase, 0);
    PhraseMarkup(*phrase, 1);
  }
  for (int32_t k = 0; k < static_cast<int32_t>(described.describer->plans().size()); ++k) {
    described.describer->StepNoteInputOf(k);
  }
}

}  // namespace
}  // namespace zud

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zud::Bytes in(data, size);
  zud::Describe(in);
  return 0;
}
