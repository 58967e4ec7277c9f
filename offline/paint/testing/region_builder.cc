#include "offline/paint/testing/region_builder.h"

#include "offline/paint/paint_file_names.h"

namespace zud {

using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflinePaintRegion;
using ::lumo_zud_offline::paint::OfflinePaintRegionListEntry;
using ::lumo_zud_offline::paint::OfflinePaintRegionResources;
using ::lumo_zud_offline::paint::TileFrustumGroup;

TileFrustumGroup Group(int32_t zoom, int32_t x, int32_t y, int32_t width, int32_t height,
                       std::vector<int32_t> levels) {
  TileFrustumGroup group;
  auto* root = group.mutable_origin()->mutable_root_tile();
  root->set_zoom(zoom);
  root->set_x(x);
  root->set_y(y);
  if (levels.empty()) levels = {zoom};
  for (int32_t level : levels) group.mutable_origin()->add_zoom_levels(level);
  group.set_width(width);
  group.set_height(height);
  return group;
}

OfflinePaintRegion Region(const std::string& region_id, uint64_t version,
                          const std::vector<TileFrustumGroup>& groups) {
  OfflinePaintRegion region;
  region.set_region_id(region_id);
  region.set_version(version);
  for (const TileFrustumGroup& group : groups) *region.add_frustum_groups() = group;
  return region;
}

OfflinePaintFrustumResource FrustumOf(const std::string& resource_id,
                                      const TileFrustumGroup& group, int cell) {
  OfflinePaintFrustumResource f;
  f.set_resource_id(resource_id);
  *f.mutable_frustum_id() = group.origin();
  const int64_t zoom = group.origin().root_tile().zoom();
  const int64_t wrap = zoom >= 0 && zoom < 31 ? int64_t{1} << zoom : INT64_MAX;
  auto* root = f.mutable_frustum_id()->mutable_root_tile();
  root->set_x(static_cast<int32_t>((root->x() + cell % group.width()) % wrap));
  root->set_y(static_cast<int32_t>((root->y() + cell / group.width()) % wrap));
  std::string name;
  Base32EncodeChecked(resource_id, &name);
  f.set_file_name(name);
  return f;
}

OfflinePaintRegionResources ResourcesFor(const OfflinePaintRegion& region,
                                         const std::vector<std::vector<std::string>>& ids) {
  OfflinePaintRegionResources resources;
  resources.set_region_id(region.region_id());
  for (size_t g = 0; g < ids.size() && g < static_cast<size_t>(region.frustum_groups_size());
       ++g) {
    auto* listed = resources.add_group_resources();
    *listed->mutable_group() = region.frustum_groups(static_cast<int>(g));
    for (size_t c = 0; c < ids[g].size(); ++c) {
      *listed->add_frustums() =
          FrustumOf(ids[g][c], region.frustum_groups(static_cast<int>(g)), static_cast<int>(c));
    }
  }
  return resources;
}

OfflinePaintRegionListEntry Entry(const OfflinePaintRegion& region,
                                  const std::string& resource_id, bool active) {
  OfflinePaintRegionListEntry entry;
  *entry.mutable_region() = region;
  entry.set_resource_id(resource_id);
  entry.set_active(active);
  return entry;
}

}  // namespace zud
