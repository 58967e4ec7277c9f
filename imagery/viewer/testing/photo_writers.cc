/*
 * Builds photo metadata messages piece by piece and writes the two binary overlay formats that can
 * be attached to them. A caller starts with MakePhoto, adds channels, then fills each through the
 * pointer AddChannel returns, and MetadataAnswer serializes the finished photos. WriteDepthMap and
 * WriteTargetMap produce byte strings that SetDepthOverlay and SetTargetOverlay store unchanged.
 * Nothing here checks that the values agree with each other, so malformed input can be built as
 * easily as well-formed input.
 */
#include "imagery/viewer/testing/photo_writers.h"

#include <cstring>

namespace geo_imagery_viewer_lib_render {
namespace testing {

namespace {

// Low byte first: 0x0102 is written as 02 01.
void PutU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

// Copies the float's bits into an integer and shifts them out low byte first, so the output does
// not depend on the host's byte order; 1.0f becomes 00 00 80 3f.
void PutF32(std::string& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xff);
}

}  // namespace

geo_photo_service::ImageKey MakeKey(int frontend, const std::string& id) {
  geo_photo_service::ImageKey key;
  key.set_frontend(static_cast<geo_photo_service::ImageFrontend>(frontend));
  key.set_id(id);
  return key;
}

geo_photo_service::PhotoMetadata MakePhoto(int frontend, const std::string& id) {
  geo_photo_service::PhotoMetadata photo;
  photo.mutable_image_key()->CopyFrom(MakeKey(frontend, id));
  return photo;
}

// The returned channel belongs to the photo and must not be deleted or used after the photo is
// gone.
geo_photo_service::NavigationChannel* AddChannel(geo_photo_service::PhotoMetadata* photo,
                                                 int keyType, double lat, double lng,
                                                 std::optional<float> elevation) {
  geo_photo_service::NavigationChannel* channel = photo->add_navigation_channel();
  channel->mutable_key()->set_type(static_cast<geo_photo_service::NavigationChannelKey::Type>(keyType));
  channel->mutable_location()->mutable_lat_lng()->set_latitude(lat);
  channel->mutable_location()->mutable_lat_lng()->set_longitude(lng);
  // Absent and zero differ: an elevation of 0 still creates the sub-message.
  if (elevation) channel->mutable_location()->mutable_elevation()->set_altitude(*elevation);
  return channel;
}

void SetRotation(geo_photo_service::NavigationChannel* channel, float heading,
                 std::optional<float> tilt, float roll) {
  geo_photo_service::Rotation* rotation = channel->mutable_location()->mutable_rotation();
  rotation->set_heading(heading);
  if (tilt) rotation->set_tilt(*tilt);
  rotation->set_roll(roll);
}

int AddTarget(geo_photo_service::NavigationChannel* channel, int frontend, const std::string& id,
              double lat, double lng, std::optional<float> elevation) {
  geo_photo_service::Target* target = channel->mutable_target_table()->add_targets();
  target->mutable_image_key()->CopyFrom(MakeKey(frontend, id));
  target->mutable_location()->mutable_lat_lng()->set_latitude(lat);
  target->mutable_location()->mutable_lat_lng()->set_longitude(lng);
  if (elevation) target->mutable_location()->mutable_elevation()->set_altitude(*elevation);
  // The new target is the last one, so its index is the size less one. This is the number
  // AddNeighbor takes.
  return channel->target_table().targets_size() - 1;
}

void AddNeighbor(geo_photo_service::NavigationChannel* channel, int32_t targetIndex) {
  channel->add_neighbor_targets()->set_target_index(targetIndex);
}

void SetDepthOverlay(geo_photo_service::NavigationChannel* channel, const std::string& bytes) {
  geo_photo_service::Overlays* overlays = channel->mutable_overlays();
  // The format is set along with the bytes, so the overlay never carries data without its format.
  overlays->mutable_cursor_overlay_format()->set_format(
      geo_photo_service::CursorOverlayFormat::FORMAT_2);
  overlays->mutable_cursor_overlay()->set_data(bytes);
}

void SetTargetOverlay(geo_photo_service::NavigationChannel* channel, const std::string& bytes) {
  geo_photo_service::Overlays* overlays = channel->mutable_overlays();
  overlays->mutable_target_overlay_format()->set_format(
      geo_photo_service::TargetOverlayFormat::FORMAT_2);
  overlays->mutable_field_4()->set_data(bytes);
}

void AddRouteAnnotation(geo_photo_service::NavigationChannel* channel,
                        const std::vector<std::string>& names,
                        const std::vector<float>& directions) {
  geo_photo_service::RouteAnnotation* annotation = channel->add_route_annotations();
  for (const std::string& name : names) annotation->add_field_1()->mutable_name()->set_text(name);
  for (const float direction : directions) annotation->add_field_2(direction);
}

std::string MetadataAnswer(const std::vector<geo_photo_service::PhotoMetadata>& photos) {
  geo_photo_service::MetadataResponse response;
  for (const auto& photo : photos) response.add_photo_metadata()->CopyFrom(photo);
  return response.SerializeAsString();
}

// The size is the larger of offset and 8, plus one byte per index and 16 per plane. Two indices
// and one plane at offset 8 give 8 + 2 + 16 = 26 bytes. The index count is not checked against
// width x height.
std::string WriteDepthMap(const DepthMapSpec& spec) {
  std::string out;
  out += static_cast<char>(spec.header);
  // declared_planes changes only this number, not the planes written below, so the header can
  // claim more or fewer than follow.
  PutU16(out, spec.declared_planes.value_or(static_cast<uint16_t>(spec.planes.size())));
  PutU16(out, spec.width);
  PutU16(out, spec.height);
  out += static_cast<char>(spec.offset);
  // Eight bytes are written by now. A larger offset is reached with zero bytes, two of them for
  // offset 10; a smaller one changes only the header byte and cuts nothing.
  out.resize(spec.offset < out.size() ? out.size() : spec.offset, '\0');
  out.append(spec.indices.begin(), spec.indices.end());
  for (const auto& plane : spec.planes) {
    for (const float value : plane) PutF32(out, value);
  }
  return out;
}

std::string WriteTargetMap(const TargetMapSpec& spec) {
  std::string out;
  out += static_cast<char>(spec.header);
  // The count is one more than the ids written: two ids are declared as 3.
  PutU16(out, spec.declared_entries.value_or(static_cast<uint16_t>(spec.ids.size() + 1)));
  PutU16(out, spec.width);
  PutU16(out, spec.height);
  out += static_cast<char>(spec.offset);
  out.append(spec.cells.begin(), spec.cells.end());
  for (const std::string& id : spec.ids) {
    // Cutting before padding gives each id exactly 22 bytes; "north" gets 17 underscores.
    std::string text = id.substr(0, 22);
    text.resize(22, '_');
    out += text;
  }
  // The pairs follow as a block after all the ids. The loop runs over ids, so surplus extras are
  // dropped and each id adds 22 + 8 = 30 bytes in total.
  for (size_t k = 0; k < spec.ids.size(); ++k) {
    const std::array<float, 2> pair = k < spec.extras.size() ? spec.extras[k]
                                                             : std::array<float, 2>{0, 0};
    for (const float value : pair) PutF32(out, value);
  }
  return out;
}

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render
