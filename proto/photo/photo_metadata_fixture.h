// A photo's metadata of realistic size for the tests and benchmarks.
#ifndef ZUD_PROTO_PHOTO_PHOTO_METADATA_FIXTURE_H_
#define ZUD_PROTO_PHOTO_PHOTO_METADATA_FIXTURE_H_

#include "proto/photo/metadataservice.pb.h"

namespace geo_photo_service {

// Metadata of a panorama with `channels` navigation channels of `targets` targets each (every
// target with its key, pose and a neighbour target pointing at it), its render information, a
// description, attributions and overlays.
PhotoMetadata MakePhotoMetadata(int channels, int targets);

}  // namespace geo_photo_service

#endif  // ZUD_PROTO_PHOTO_PHOTO_METADATA_FIXTURE_H_
