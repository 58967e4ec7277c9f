// PhotoMetadataRequest: the fetch of one photo's metadata and what the viewer derives from the
// answer (the chosen navigation channel, the pose, the neighbour links). The callbacks run on
// a Java thread under the request's shared mutex; the GL thread reads the derived members only
// after it has seen `state` 3.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_PHOTO_METADATA_REQUEST_H_
#define ZUD_IMAGERY_VIEWER_RENDER_PHOTO_METADATA_REQUEST_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/gl/math/photo_pose.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/render/request_state.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {

// The channel key types the viewer asks for and accepts, in order of preference.
inline constexpr int32_t kPrimaryChannel = 1;
inline constexpr int32_t kSwipeChannel = 2;
inline constexpr int32_t kFallbackChannel = 4;

// The altitude assumed (and written back) for a photo without elevation, and the initial
// distance to the ground.
inline constexpr float kDefaultElevation = 2.8f;
inline constexpr double kDefaultGroundDistance = 2.8;

// Limits of ours on a metadata or single-image search answer, checked on its bytes before it is
// parsed; an answer over one is unusable (state 2). A parse builds a message or a string for
// every length-delimited field, however short: an empty sub-message is 2 bytes of answer and
// 48 to 176 bytes held (an empty navigation channel the most), so what an answer holds is
// bounded by its objects as well as its bytes (an answer of 1 MiB of empty navigation channels
// held 88 MiB, for as long as the photo stayed in the cache). A real photo's metadata has a
// few channels of some tens of targets (about ten objects each) and overlays of some hundred
// kilobytes: a few thousand objects and well under 1 MiB. The limits stay far above that:
// 4 MiB of answer and 65,536 objects (as CountMessageObjects counts them), which bound what one
// answer holds to its 4 MiB of bytes and about 11 MiB of objects.
inline constexpr int64_t kMaxMetadataAnswerBytes = int64_t{4} << 20;
inline constexpr int64_t kMaxMetadataAnswerObjects = 65536;

// Whether an answer of `length` bytes at `data` is within the limits above (and not empty): a
// walk of its bytes that allocates nothing. False as well on bytes that are not a message.
bool WithinMetadataAnswerLimits(const char* data, int64_t length);

// One usable neighbour target of the chosen channel.
struct NeighborLink {
  // Rotation about the photo's local z axis by (photo heading - bearing to the neighbour).
  Matrix4d rotation;
  api::PhotoId id;
  // Longitude, latitude (degrees), altitude (metres).
  Vector3d position;
};

// The first channel whose key type is `keyType`; -1 when none.
int32_t FindChannel(const geo_photo_service::PhotoMetadata& metadata, int32_t keyType);
// The channel of key type 1, else 2, else 4; -1 when none.
int32_t ChooseChannel(const geo_photo_service::PhotoMetadata& metadata);

class PhotoMetadataRequest : public api::NetworkRequest {
 public:
  // A request still to be fetched from `url`.
  PhotoMetadataRequest(const std::string& url, bool swipeNavigation);
  // A request over metadata the caller has: state 3 with everything derived, or 2 when it has
  // no channel of an accepted key type. A null metadata is state 2.
  PhotoMetadataRequest(std::unique_ptr<geo_photo_service::PhotoMetadata> metadata,
                       bool swipeNavigation);
  ~PhotoMetadataRequest() override;

  // From the chosen channel (the position from the swipe channel under swipe navigation); a
  // missing elevation is written back into the metadata as 2.8.
  void DerivePose();
  // Replaces the links: one per usable neighbour target; targets without index, key or
  // position, out of the table, or at the photo's own position are skipped.
  void DeriveNeighbors();

  std::atomic<int32_t> state{kRequestNone};
  std::unique_ptr<geo_photo_service::PhotoMetadata> metadata;
  int32_t channelIndex = -1;
  PhotoPose pose;
  double groundDistance = kDefaultGroundDistance;
  bool swipeNavigation;
  bool labelsExtracted = false;
  std::vector<std::pair<double, std::string>> labels;
  std::vector<NeighborLink> neighbors;

 protected:
  void OnRequestScheduled() override;
  // Accepts a MetadataResponse of exactly one photo with an accepted channel (state 3);
  // anything else, and answers over the limits above, is state 2 (refused before parsing). An
  // answer to a request already answered or failed is ignored: the GL thread may be reading
  // what the first one made.
  void OnSuccess(const char* data, int64_t length) override;
  void OnFailure(int code) override;

 private:
  // Reads an answer into the request; the state it reaches (see OnSuccess).
  int32_t TakeAnswer(const char* data, int64_t length);
  // Takes `taken`, chooses its channel and derives; state 3, or 2 without a channel.
  int32_t Accept(std::unique_ptr<geo_photo_service::PhotoMetadata> taken);
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_PHOTO_METADATA_REQUEST_H_
