// Test helper: regions, frustum groups, frustum resources and their resource lists in a few
// words, and the store files that hold them.
//
//   OfflinePaintRegion region = Region("r1", 7, {Group(10, 4, 4, 2, 1)});
//   OfflinePaintRegionResources list = ResourcesFor(region, {{"f1", "f2"}});
#ifndef ZUD_OFFLINE_PAINT_TESTING_REGION_BUILDER_H_
#define ZUD_OFFLINE_PAINT_TESTING_REGION_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "proto/paint/paint_protos.pb.h"

namespace zud {

// A group of width x height frustums of root zoom `zoom` from root (x, y), covering `levels`
// (the root zoom alone when empty).
lumo_zud_offline::paint::TileFrustumGroup Group(int32_t zoom, int32_t x, int32_t y,
                                                int32_t width, int32_t height,
                                                std::vector<int32_t> levels = {});
lumo_zud_offline::paint::OfflinePaintRegion Region(
    const std::string& region_id, uint64_t version,
    const std::vector<lumo_zud_offline::paint::TileFrustumGroup>& groups);
// The frustum resource `resource_id` of cell `cell` of `group`, named by Base32.
lumo_zud_offline::paint::OfflinePaintFrustumResource FrustumOf(
    const std::string& resource_id, const lumo_zud_offline::paint::TileFrustumGroup& group,
    int cell);
// The resource list of `region`: for group g, the resource ids of its cells in cell order.
lumo_zud_offline::paint::OfflinePaintRegionResources ResourcesFor(
    const lumo_zud_offline::paint::OfflinePaintRegion& region,
    const std::vector<std::vector<std::string>>& ids);
lumo_zud_offline::paint::OfflinePaintRegionListEntry Entry(
    const lumo_zud_offline::paint::OfflinePaintRegion& region, const std::string& resource_id,
    bool active);

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_TESTING_REGION_BUILDER_H_
