#include "proto/photo/photo_metadata_fixture.h"

#include <string>

namespace geo_photo_service {
namespace {

void SetPose(double latitude, double longitude, LocationInfo* pose) {
  pose->mutable_lat_lng()->set_latitude(latitude);
  pose->mutable_lat_lng()->set_longitude(longitude);
  pose->mutable_elevation()->set_altitude(2.5f);
  pose->mutable_rotation()->set_heading(127.25f);
  pose->mutable_rotation()->set_tilt(91.5f);
}

}  // namespace

PhotoMetadata MakePhotoMetadata(int channels, int targets) {
  PhotoMetadata metadata;
  metadata.mutable_image_key()->set_frontend(FRONTEND_PANORAMA);
  metadata.mutable_image_key()->set_id("CAoSLEFGMVFpcE1fZXhhbXBsZV9wYW5vcmFtYV9pZA");
  RenderInfo* render = metadata.mutable_render_info();
  render->mutable_image_size()->set_width(13312);
  render->mutable_image_size()->set_height(6656);
  render->mutable_tile_info()->mutable_tile_size()->set_width(512);
  render->mutable_tile_info()->mutable_tile_size()->set_height(512);
  metadata.mutable_description()->mutable_field_1()->set_text("Main Street, looking north");
  metadata.mutable_attribution()->add_field_1()->set_field_2("Image contributor");
  for (int c = 0; c < channels; ++c) {
    NavigationChannel* channel = metadata.add_navigation_channel();
    channel->mutable_key()->set_type(static_cast<NavigationChannelKey::Type>(1 + c % 5));
    SetPose(47.6062, -122.3321, channel->mutable_location());
    for (int t = 0; t < targets; ++t) {
      Target* target = channel->mutable_target_table()->add_targets();
      target->mutable_image_key()->set_frontend(FRONTEND_PANORAMA);
      target->mutable_image_key()->set_id("target-" + std::to_string(c) + "-" + std::to_string(t));
      SetPose(47.6062 + t * 1e-4, -122.3321 - t * 1e-4, target->mutable_location());
      NeighborTarget* neighbor = channel->add_neighbor_targets();
      neighbor->set_target_index(t);
      neighbor->mutable_direction_hint()->set_field_3(0.5f * t);
    }
    Overlays* overlays = channel->mutable_overlays();
    overlays->mutable_cursor_overlay_format()->set_format(CursorOverlayFormat::FORMAT_2);
    overlays->mutable_cursor_overlay()->set_data(std::string(512, '\x07'));
  }
  return metadata;
}

}  // namespace geo_photo_service
