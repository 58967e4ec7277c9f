#include "proto/routing/routile_fixture.h"

#include <string>

namespace zud {

corvid::RoutilesForCell MakeRoutilesForCell(int segments, int notes) {
  corvid::RoutilesForCell cell;
  corvid::RoutileCellHeader* header = cell.mutable_cell_header();
  header->mutable_cell_id()->set_x(1000);
  header->mutable_cell_id()->set_y(2000);
  header->set_level(12);
  header->set_covering_level(11);
  corvid::Routile* routile = cell.add_routile();
  routile->mutable_header()->set_routile_index(0);
  *routile->mutable_cell_header() = *header;
  routile->add_cost_model()->set_node_count(segments);
  corvid::RoutileCountry* country = routile->add_country();
  country->set_country_code("CH");
  country->set_distance_units(corvid::COUNTRY_DISTANCE_UNITS_0);
  const int shared = (segments + 1) / 2;
  for (int s = 0; s < shared; ++s) {
    corvid::RoutileSharedSegment* segment = routile->add_shared_segment();
    segment->set_country_index(0);
    segment->mutable_feature_id()->set_field_1(0x1234567800000000ull + s);
    segment->mutable_feature_id()->set_field_2(s);
  }
  for (int p = 0; p < shared; p += 8) {
    corvid::RoutileMultiPolyline* polyline = routile->add_multi_polyline();
    polyline->set_encoded_polyline(std::string(40, static_cast<char>(p)));
    for (int j = 1; j < 8 && p + j < shared; ++j) polyline->add_vertex_value(3);
  }
  const int note_sets = notes / 4 + 1;
  for (int n = 0; n < note_sets; ++n) {
    corvid::RoutileNoteSet* set = routile->add_note_set();
    for (int k = 0; k < 4 && 4 * n + k < notes; ++k) set->add_note_index(4 * n + k);
  }
  for (int s = 0; s < segments; ++s) {
    corvid::RoutileSegment* segment = routile->add_segment();
    segment->set_shared_segment_index(s / 2);
    segment->set_reversed(s % 2 == 1);
    segment->set_note_set_kind_1(s % note_sets);
    segment->set_note_set_other((s + 1) % note_sets);
    corvid::RoutileNode* node = routile->add_node();
    node->set_segment_cost(10 + s % 90);
    for (int a = 1; a <= 2; ++a) {
      corvid::RoutileArc* arc = node->add_outgoing_arc();
      arc->set_target_index((s + a) % segments);
      arc->set_cost(5 * a + s % 7);
      arc->set_class_range(a);
      if (s % 5 == 0) arc->add_cost_modifier()->set_value(100);
    }
  }
  for (int s = 0; s < segments; s += 10) {
    corvid::RoutileExternalRef* ref = routile->add_external_ref();
    ref->mutable_cell_id()->set_x(1001);
    ref->mutable_cell_id()->set_y(2000);
    ref->set_index(s);
  }
  for (int n = 0; n < notes; ++n) {
    corvid::RoutileNote* note = routile->add_note();
    note->set_kind(n % 3 == 0 ? corvid::ROUTILE_NOTE_KIND_1 : corvid::ROUTILE_NOTE_KIND_22);
    note->add_field_2(n);
    corvid::PDataName* name = note->mutable_name();
    name->set_text("Main Street " + std::to_string(n));
    name->set_language("de");
    if (n % 4 == 0) {
      corvid::ManeuverAttributes* maneuver = note->add_maneuver_attributes();
      maneuver->set_maneuver(corvid::STEP_MANEUVER_TURN);
      maneuver->set_side(corvid::TURN_SIDE_RIGHT);
      *maneuver->add_name_list_18() = *name;
    }
  }
  routile->set_raw_data(std::string(64, '\x5A'));
  return cell;
}

}  // namespace zud
