/*
 * Drives photos, their cache and their road labels through fake services on an offscreen GL
 * context. A test serves a panorama, lets PreparePhoto or Photo::Update hand out the metadata and
 * root tile requests, runs the scheduler for deferred work, and checks the state reached or what
 * CompletePending reported. Tile tests then put patches in visibleSlots and call UpdateTiles,
 * which picks tile requests for them. Holding and threaded services replace the immediate fakes
 * where the order or the thread of the answers matters. The fixture owns the tile cache, clock and
 * services that the photos of one test share.
 */
#include "imagery/viewer/render/photo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/photo_cache.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"
#include "imagery/viewer/testing/panorama_fixture.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::HoldingNetworkService;
using testing::MakePanoramaMetadata;
using testing::PanoramaId;

// One completion as the callback saw it. Metadata is reduced to present or absent, so no pointer
// is kept after OnComplete returns.
struct Call {
  int status;
  api::PhotoId id;
  bool hasMetadata;
};

// Appends completions in the order they arrive, which lets a test tell a refusal reported at once
// from a result reported by a later CompletePending.
class RecordingCallback : public api::Callback {
 public:
  void OnComplete(int status, const api::PhotoId& id,
                  const geo_photo_service::PhotoMetadata* metadata) override {
    calls.push_back({status, id, metadata != nullptr});
  }
  std::vector<Call> calls;
};

// Keeps every image request's container unanswered until told.
class HoldingImageService : public api::ImageService {
 public:
  void PerformImageRequest(api::ImageRequest* request) override {
    // The container gets the bare request and may outlive it; DestroyedWithTilesInFlight relies on
    // that to answer after the photo is gone.
    held.push_back(std::make_unique<api::ImageRequestContainer>(request));
  }
  void PerformImageRequest(api::ImageRequest* request, int priority) override {
    PerformImageRequest(request);
  }
  // Cancelling leaves the container in `held`, so a test can still send a late answer through it.
  void CancelImageRequest(api::ImageRequest* request) override {}
  std::vector<std::unique_ptr<api::ImageRequestContainer>> held;
};

// A 1 x 1 image that counts the textures made from it.
class CountingImage : public api::Image {
 public:
  // `textures` is borrowed and is written on each CreateTexture call, so the counter must outlive
  // the images handed to containers.
  explicit CountingImage(int* textures)
      : api::Image(nullptr, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE), textures_(textures) {}
  std::unique_ptr<GlTexture> CreateTexture() override {
    // Counted before the base class makes the texture, so a second upload attempt shows even if it
    // yields nothing.
    ++*textures_;
    return api::Image::CreateTexture();
  }

 private:
  int* textures_;
};

// An image whose texture cannot be made.
class NoTextureImage : public api::Image {
 public:
  NoTextureImage() : api::Image(nullptr, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE) {}
  std::unique_ptr<GlTexture> CreateTexture() override { return nullptr; }
};

// The panorama `name` with two neighbour targets on its channel.
geo_photo_service::PhotoMetadata MetadataWithNeighbours(const std::string& name) {
  geo_photo_service::PhotoMetadata metadata = MakePanoramaMetadata(name, 10, 20, 30);
  geo_photo_service::NavigationChannel* channel = metadata.mutable_navigation_channel(0);
  // Targets lie at latitudes 10.001 and 10.002 with ids such as "held0" and "held1", which differ
  // from the panorama's own name. Index i names the target just added as long as the fixture's
  // channel starts with an empty target table.
  for (int i = 0; i < 2; ++i) {
    geo_photo_service::Target* target = channel->mutable_target_table()->add_targets();
    target->mutable_image_key()->set_frontend(static_cast<geo_photo_service::ImageFrontend>(3));
    target->mutable_image_key()->set_id(name + std::to_string(i));
    target->mutable_location()->mutable_lat_lng()->set_latitude(10.001 + i * 0.001);
    target->mutable_location()->mutable_lat_lng()->set_longitude(20);
    channel->add_neighbor_targets()->set_target_index(i);
  }
  return metadata;
}

// A square 64 x 64 view. The tile tests overwrite photoToClip after building a FrameContext from
// it, so this camera's direction does not decide which patches they see.
lumo_shared::geom::Camera MakeCamera() {
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(0);
  camera.mutable_location()->set_lat_degrees(0);
  camera.mutable_rotation()->set_tilt(90);
  camera.mutable_size()->set_width(64);
  camera.mutable_size()->set_height(64);
  camera.set_field_of_view(60);
  return camera;
}

// A clip matrix under which every point closer than 10^6 is in view.
Matrix4d EverythingInView() {
  Matrix4d m = Matrix4d::Identity();
  // With the other entries from the identity, w is 10^6 for every point while x, y and z stay as
  // they are. A patch vertex at distance 100 therefore lies far inside -w to w on each axis.
  m[15] = 1e6;
  return m;
}

// A patch of two vertices spanning (u0, v0) to (u1, v1) at distance 100.
std::unique_ptr<TileSlot> PatchSlot(double u0, double v0, double u1, double v1) {
  // The caller owns the slot and must keep it alive while its raw pointer is in visibleSlots. A
  // new slot has chosen no tile yet, which is what lets the tests watch its first choice.
  auto slot = std::make_unique<TileSlot>();
  slot->mesh = std::make_unique<GlMesh>(
      std::vector<float>{static_cast<float>(u0), static_cast<float>(v0), 100,
                         static_cast<float>(u1), static_cast<float>(v1), 100},
      std::vector<uint16_t>{0, 1}, PanoramaProjection());
  return slot;
}

// Members are destroyed in reverse order: the tile cache goes before the GL context, and platform_
// before the services it points to. Locals of a test body go before all of them, so a photo or
// cache built there does not outlast what it was given.
class PhotoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = testing::OffscreenGlContext::Create(8, 8, &error);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // context.
    ASSERT_NE(context_, nullptr) << error;
    platform_.SetNetworkService(&network_);
    platform_.SetImageService(&images_);
    platform_.SetSchedulingService(&scheduler_);
    platform_.SetTextService(&text_);
  }

  // Serves the panorama `name` (with its tiles unless `tiles` is false).
  geo_photo_service::PhotoMetadata Serve(const std::string& name, bool tiles = true,
                                         int32_t width = testing::kPanoramaWidth) {
    geo_photo_service::PhotoMetadata metadata = MakePanoramaMetadata(name, 10, 20, 30, width);
    // Passing null for the image service leaves the tiles unserved while the metadata is still
    // answered; the missing root tile case depends on this.
    testing::ServePanorama(config_, metadata, &network_, tiles ? &images_ : nullptr, 2);
    return metadata;
  }

  // A ready photo of `name` outside any cache.
  std::unique_ptr<Photo> ReadyPhoto(const std::string& name) {
    Serve(name);
    auto photo = std::make_unique<Photo>(PanoramaId(name), &configPointer_, &tileCache_, false);
    photo->SetClock(&clock_);
    // One Update is enough with these fakes: the metadata is answered during the call, as
    // NothingUploadedKeepsNullRequests shows by finding a grid right after it. RunAll then does
    // the work that Update scheduled.
    photo->Update(&network_, &images_, &scheduler_);
    scheduler_.RunAll();
    return photo;
  }

  std::unique_ptr<testing::OffscreenGlContext> context_;
  api::ServicesConfig config_ = testing::TestServicesConfig();
  // Photos and caches take the address of this pointer, not the configuration itself, hence a
  // member of its own.
  const api::ServicesConfig* configPointer_ = &config_;
  testing::FakeNetworkService network_;
  testing::FakeImageService images_;
  testing::FakeSchedulingService scheduler_;
  testing::FakeTextService text_;
  PlatformContextImpl platform_;
  TileRequestCache tileCache_;
  // A fixed clock lets a test compare change times exactly.
  FakeMonotonicClock clock_{1000};
};

// Each case breaks one thing, so a failed outcome can be traced to the metadata, the root tile or
// the image width alone.
TEST_F(PhotoTest, SinglePreparationOutcomes) {
  struct Case {
    const char* name;
    bool metadata;   // served
    bool tiles;      // root tile served
    int32_t width;
    int expected;
  };
  const Case cases[] = {
      {"ready", true, true, testing::kPanoramaWidth, kPhotoReady},
      {"nometadata", false, true, testing::kPanoramaWidth, kPhotoFailed},
      {"noroottile", true, false, testing::kPanoramaWidth, kPhotoFailed},
      {"zerowidth", true, true, 0, kPhotoFailed},
      {"negativewidth", true, true, -5, kPhotoFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.metadata) {
      Serve(c.name, c.tiles, c.width);
    } else {
      // The tiles are served here and the metadata is not, so the failure cannot come from a
      // missing root tile.
      testing::ServePanorama(config_, MakePanoramaMetadata(c.name, 1, 2, 3), nullptr, &images_,
                             0);
    }
    PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, 4);
    RecordingCallback callback;
    // Accepted even for the cases that fail later: the return value says that the preparation
    // started, and the outcome comes through the callback.
    EXPECT_TRUE(cache.PreparePhoto(PanoramaId(c.name), &callback, nullptr));
    scheduler_.RunAll();
    // Has to follow RunAll, since a photo whose scheduled work is still waiting is not ready to be
    // reported.
    cache.CompletePending();
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].status, c.expected);
    EXPECT_TRUE(callback.calls[0].id == PanoramaId(c.name));
    // Metadata accompanies a ready photo and is null for a failed one.
    EXPECT_EQ(callback.calls[0].hasMetadata, c.expected == kPhotoReady);
    EXPECT_TRUE(cache.pending().empty());
    // A failed photo leaves the pending list without entering the cache, so Find gives null and a
    // later preparation would start afresh.
    EXPECT_EQ(cache.Find(PanoramaId(c.name)) != nullptr, c.expected == kPhotoReady);
  }
}

TEST_F(PhotoTest, ReadyPhotoGridAndState) {
  const std::unique_ptr<Photo> photo = ReadyPhoto("grid");
  ASSERT_NE(photo->grid, nullptr);
  // For 13312 x 6656 pixels in tiles of 512, as in GridTest, the width needs 26 tiles; 2^4 is too
  // few and 2^5 covers them. At zoom 2 the image is 8 times smaller, 1664 x 832, or 3.25 by 1.625
  // tiles, which round up to 4 and 2.
  EXPECT_EQ(photo->grid->maxZoom, 5);
  EXPECT_EQ(TileCounts(*photo->grid, 2), (std::array<int32_t, 2>{4, 2}));
  EXPECT_TRUE(photo->HasLocation());
  EXPECT_TRUE(photo->IsReady());
  EXPECT_DOUBLE_EQ(photo->swipeGroundDistance, 8.0);
  EXPECT_DOUBLE_EQ(photo->metadataRequest.groundDistance, kDefaultGroundDistance);
  EXPECT_DOUBLE_EQ(photo->GetPose().heading, 30);
}

TEST(GridTest, FromRenderInfo) {
  struct Case {
    int32_t width, height, tileWidth, tileHeight;
    GridInfo expected;
  };
  // In the second case a zero tile width replaces both tile dimensions by 512, including the
  // height of 256 that was given. A negative tile size is not taken as missing: it stays in the
  // grid, as the zero image width does, and maxZoom carries kGridUnusable.
  const Case cases[] = {
      {13312, 6656, 512, 512, {13312, 6656, 512, 512, 5}},
      {13312, 6656, 0, 256, {13312, 6656, 512, 512, 5}},  // a missing tile size is 512
      {300, 200, 512, 512, {300, 200, 512, 512, 0}},      // smaller than a tile: zoom 0
      {0, 6656, 512, 512, {0, 6656, 512, 512, kGridUnusable}},
      {100, 100, -4, 512, {100, 100, -4, 512, kGridUnusable}},
  };
  for (const Case& c : cases) {
    geo_photo_service::RenderInfo info;
    info.mutable_image_size()->set_width(c.width);
    info.mutable_image_size()->set_height(c.height);
    info.mutable_tile_info()->mutable_tile_size()->set_width(c.tileWidth);
    info.mutable_tile_info()->mutable_tile_size()->set_height(c.tileHeight);
    const GridInfo grid = GridFromRenderInfo(info);
    // Compared field by field, so an unusable grid is checked for the sizes it keeps as well as
    // for its zoom.
    EXPECT_EQ(std::tie(grid.width, grid.height, grid.tileWidth, grid.tileHeight, grid.maxZoom),
              std::tie(c.expected.width, c.expected.height, c.expected.tileWidth,
                       c.expected.tileHeight, c.expected.maxZoom));
  }
}

TEST_F(PhotoTest, RefusedPreparations) {
  Serve("a");
  Serve("b");
  RecordingCallback callback;
  {
    PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, 1);
    EXPECT_TRUE(cache.PreparePhoto(PanoramaId("a"), &callback, nullptr));
    // With a limit of 1 this call is both a repeat and one too many. The status expected for it
    // shows that the repeat is recognised before the limit is applied.
    EXPECT_FALSE(cache.PreparePhoto(PanoramaId("a"), &callback, nullptr));
    EXPECT_FALSE(cache.PreparePhoto(PanoramaId("b"), &callback, nullptr));
    // Both refusals have been reported by now, before CompletePending has run, while the accepted
    // preparation has not been reported at all.
    ASSERT_EQ(callback.calls.size(), 2u);
    EXPECT_EQ(callback.calls[0].status, kPhotoAlreadyPending);
    EXPECT_EQ(callback.calls[1].status, kTooManyPending);
    EXPECT_TRUE(callback.calls[1].id == PanoramaId("b"));
    scheduler_.RunAll();
    cache.CompletePending();
    ASSERT_EQ(callback.calls.size(), 3u);
    // The refusals did not disturb the preparation of "a", which still ends with a single report
    // of its own.
    EXPECT_EQ(callback.calls[2].status, kPhotoReady);
  }
  {
    // Limit 0: every preparation is refused and Trim empties the photos.
    callback.calls.clear();
    PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, 0);
    EXPECT_FALSE(cache.PreparePhoto(PanoramaId("a"), &callback, nullptr));
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].status, kTooManyPending);
  }
  {
    // A null callback: the preparation runs, nothing is reported.
    PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, 3);
    EXPECT_TRUE(cache.PreparePhoto(PanoramaId("a"), nullptr, nullptr));
    // Refused as a repeat with no one to tell, so the return value is the only sign of it.
    EXPECT_FALSE(cache.PreparePhoto(PanoramaId("a"), nullptr, nullptr));
    scheduler_.RunAll();
    cache.CompletePending();
    // Without a callback, the photo's presence in the cache is what shows that the preparation
    // finished.
    EXPECT_NE(cache.Find(PanoramaId("a")), nullptr);
  }
}

TEST_F(PhotoTest, NegativeLimitSetsNoBound) {
  // The limit governs two things, the preparations that may be pending together and the photos
  // Trim keeps. Five of each pass here, where a limit of 4 would refuse the fifth preparation.
  PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, -1);
  EXPECT_EQ(cache.capacity(), UINT64_MAX);
  RecordingCallback callback;
  for (const char* name : {"n1", "n2", "n3", "n4", "n5"}) {
    Serve(name);
    EXPECT_TRUE(cache.PreparePhoto(PanoramaId(name), &callback, nullptr));
  }
  scheduler_.RunAll();
  cache.CompletePending();
  cache.Trim();
  EXPECT_EQ(cache.photos().size(), 5u);
  EXPECT_EQ(callback.calls.size(), 5u);
}

TEST_F(PhotoTest, CachedPhotoIsReusedAndTrimmed) {
  Serve("a");
  Serve("b");
  PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, 1);
  RecordingCallback callback;
  ASSERT_TRUE(cache.PreparePhoto(PanoramaId("a"), &callback, nullptr));
  scheduler_.RunAll();
  cache.CompletePending();
  // Find returns a pointer to the cache's shared_ptr; the raw photo pointer is taken from it to
  // check later that the same object is reused.
  const Photo* first = cache.Find(PanoramaId("a"))->get();
  const size_t fetches = network_.requested_urls().size();

  // Prepared again with metadata at hand: the cached photo is used, the holder left alone.
  auto metadata = std::make_unique<geo_photo_service::PhotoMetadata>(
      MakePanoramaMetadata("a", 0, 0, 0));
  // The holder is passed by address so that the cache can choose whether to take the metadata. It
  // stays full for a photo already cached and is emptied when a new photo is built from it.
  ASSERT_TRUE(cache.PreparePhoto(PanoramaId("a"), &callback, &metadata));
  EXPECT_NE(metadata, nullptr);
  // No RunAll is needed before this, because the cached photo has its metadata, grid and meshes
  // already.
  cache.CompletePending();
  ASSERT_EQ(callback.calls.size(), 2u);
  EXPECT_EQ(callback.calls[1].status, kPhotoReady);
  EXPECT_TRUE(callback.calls[1].hasMetadata);
  EXPECT_EQ(cache.Find(PanoramaId("a"))->get(), first);
  EXPECT_EQ(network_.requested_urls().size(), fetches);

  // A photo with its metadata given fetches none; the least recently used one goes.
  ASSERT_TRUE(cache.PreparePhoto(PanoramaId("b"), &callback, &metadata));
  EXPECT_EQ(metadata, nullptr);
  EXPECT_EQ(network_.requested_urls().size(), fetches);
  scheduler_.RunAll();
  cache.CompletePending();
  // The front of the list is the most recently used photo; Trim drops from the other end.
  EXPECT_EQ(cache.photos().front().first, PanoramaId("b"));
  cache.Trim();
  EXPECT_EQ(cache.photos().size(), 1u);
  EXPECT_EQ(cache.Find(PanoramaId("a")), nullptr);
}

TEST_F(PhotoTest, CallbackMayPrepareAgain) {
  Serve("a");
  Serve("b");
  PhotoCache cache(&platform_, &configPointer_, &tileCache_, false, 4);
  // Calls back into the cache from inside CompletePending, which must therefore cope with new
  // pending entries while it is reporting.
  struct Reentrant : api::Callback {
    void OnComplete(int status, const api::PhotoId& id,
                    const geo_photo_service::PhotoMetadata* metadata) override {
      statuses.push_back(status);
      // Restricted to the first completion; otherwise each report of "a" would request it again
      // without end.
      if (statuses.size() == 1) {
        // Must be accepted, so "a" has to be off the pending list before its callback runs;
        // otherwise this would be refused as already pending.
        accepted = cache->PreparePhoto(id, this, nullptr);
        cache->PreparePhoto(PanoramaId("b"), this, nullptr);
      }
    }
    PhotoCache* cache = nullptr;
    bool accepted = false;
    std::vector<int> statuses;
  } callback;
  callback.cache = &cache;
  ASSERT_TRUE(cache.PreparePhoto(PanoramaId("a"), &callback, nullptr));
  scheduler_.RunAll();
  cache.CompletePending();
  EXPECT_TRUE(callback.accepted);
  scheduler_.RunAll();
  cache.CompletePending();
  // Three reports: "a", then the two preparations made inside the first callback, "a" again and
  // "b". A refusal would show up here as another status.
  EXPECT_EQ(callback.statuses, (std::vector<int>{0, 0, 0}));
}

TEST_F(PhotoTest, TileChoiceOnThePanorama) {
  const std::unique_ptr<Photo> photo = ReadyPhoto("tiles");
  ASSERT_TRUE(photo->IsReady());
  const ViewCamera camera(MakeCamera());
  FrameContext frame(camera, photo->GetPose());
  // Replaces the camera's own matrix, so the tile chosen depends on the patch's extent and not on
  // where the camera looks.
  frame.photoToClip = EverythingInView();

  struct Case {
    double u0, v0, u1, v1;
    TileKey expected;
  };
  // With 3.25 by 1.625 tiles at zoom 2, u from 0.01 to 0.29 spans 0.03 to 0.94 and stays in column
  // 0, while u from 0.25 to 0.35 spans 0.81 to 1.14 and crosses. Zoom 1 has 1.625 columns, so that
  // patch fits there (0.41 to 0.57), but u from 0.5 to 0.7 spans 0.81 to 1.14 and falls back to
  // the root.
  const Case cases[] = {
      {0.01, 0.01, 0.29, 0.6, {0, 0, 2}},   // inside one zoom-2 tile
      {0.32, 0.65, 0.6, 0.9, {1, 1, 2}},
      {0.25, 0.1, 0.35, 0.2, {0, 0, 1}},    // across two zoom-2 tiles
      {0.5, 0.1, 0.7, 0.2, {0, 0, 0}},      // across two zoom-1 tiles too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u0);
    const std::unique_ptr<TileSlot> slot = PatchSlot(c.u0, c.v0, c.u1, c.v1);
    photo->visibleSlots = {slot.get()};
    clock_.Set(777);
    photo->UpdateTiles(frame, 2, &images_);
    PhotoTileRequest* request = photo->FindTileRequest(c.expected);
    ASSERT_NE(request, nullptr);
    // Requested, answered and uploaded within a single UpdateTiles call, since the fake image
    // service does not wait.
    EXPECT_EQ(request->state, kRequestUploaded);
    EXPECT_EQ(slot->current, request);
    // The root tile is the starting point of a new slot. In the last case the choice is the root
    // itself, so current and previous are the same request.
    EXPECT_EQ(slot->previous, &photo->rootTileRequest);
    EXPECT_EQ(slot->changeTime, 777);
    // The same choice again keeps the change time.
    clock_.Set(900);
    // Only a change of tile may restart the change time; resetting it on every frame would keep
    // the change from ever appearing to age.
    photo->UpdateTiles(frame, 2, &images_);
    EXPECT_EQ(slot->changeTime, 777);
  }
  // The root key is always the photo's own request.
  EXPECT_EQ(photo->FindTileRequest({0, 0, 0}), &photo->rootTileRequest);

  // A patch whose inner box is out of view asks for the root tile only.
  const size_t entries = tileCache_.size();
  Matrix4d looking;  // down -z: the patch at v 0 (straight up, +z) is behind
  looking[0] = looking[5] = 1;
  looking[10] = -1.002;
  // Makes w equal to -z. The patch lies within about 4 degrees of straight up at distance 100, so
  // its z is near +100 and its w near -100, which puts it behind the viewer.
  looking[11] = -1;
  looking[14] = -0.2;
  frame.photoToClip = looking;
  const std::unique_ptr<TileSlot> above = PatchSlot(0.2, 0.0, 0.22, 0.02);
  photo->visibleSlots = {above.get()};
  photo->UpdateTiles(frame, 5, &images_);
  EXPECT_EQ(tileCache_.size(), entries);
  EXPECT_EQ(above->current, &photo->rootTileRequest);
}

TEST_F(PhotoTest, NothingUploadedKeepsNullRequests) {
  Serve("cold");
  Photo photo(PanoramaId("cold"), &configPointer_, &tileCache_, false);
  // With no image service the root tile is never handed out, but the metadata still arrives and
  // gives the grid that UpdateTiles needs.
  photo.Update(&network_, nullptr, &scheduler_);
  ASSERT_NE(photo.grid, nullptr);
  const ViewCamera camera(MakeCamera());
  FrameContext frame(camera, photo.GetPose());
  frame.photoToClip = EverythingInView();
  const std::unique_ptr<TileSlot> slot = PatchSlot(0.01, 0.01, 0.29, 0.6);
  photo.visibleSlots = {slot.get()};
  photo.UpdateTiles(frame, 2, nullptr);
  EXPECT_EQ(slot->current, nullptr);
  EXPECT_EQ(slot->previous, nullptr);
  // The wanted tile has a cache entry even though nothing could fetch it. The slot keeps null
  // instead of pointing at a tile that has no texture.
  ASSERT_NE(photo.FindTileRequest({0, 0, 2}), nullptr);
  EXPECT_EQ(photo.FindTileRequest({0, 0, 2})->state, kRequestNone);
}

TEST_F(PhotoTest, VisibleSlotsAndTheirOrder) {
  const std::unique_ptr<Photo> photo = ReadyPhoto("select");
  const ViewCamera camera(MakeCamera());
  FrameContext frame(camera, photo->GetPose());
  frame.photoToClip = EverythingInView();
  // Selection must precede UpdateTiles, which works on the slots found here and also leaves them
  // sorted.
  photo->SelectVisibleSlots(frame, 2, &scheduler_);
  ASSERT_EQ(photo->visibleSlots.size(), 8u);
  photo->UpdateTiles(frame, 2, &images_);
  EXPECT_TRUE(std::is_sorted(photo->visibleSlots.begin(), photo->visibleSlots.end(),
                             [](const TileSlot* a, const TileSlot* b) {
                               // std::less gives a total order over unrelated pointers, which the
                               // built-in < does not promise. Sorting by tile first puts slots
                               // that share a tile next to each other.
                               const std::less<const void*> before;
                               if (a->current != b->current) return before(a->current, b->current);
                               return before(a->mesh.get(), b->mesh.get());
                             }));
  for (const TileSlot* slot : photo->visibleSlots) EXPECT_NE(slot->current, nullptr);
  // Level 3 is not built yet: nothing is visible and one build is scheduled.
  photo->SelectVisibleSlots(frame, 3, &scheduler_);
  EXPECT_TRUE(photo->visibleSlots.empty());
  // Counts the deferred build for level 3. It is left unrun, so the empty selection is the result
  // for a level still being built.
  EXPECT_EQ(scheduler_.pending(), 1u);
}

TEST_F(PhotoTest, DestroyedWithTilesInFlight) {
  Serve("flight");
  HoldingImageService holding;
  auto photo = std::make_unique<Photo>(PanoramaId("flight"), &configPointer_, &tileCache_, false);
  photo->Update(&network_, &holding, &scheduler_);
  ASSERT_NE(photo->grid, nullptr);
  const ViewCamera camera(MakeCamera());
  FrameContext frame(camera, photo->GetPose());
  frame.photoToClip = EverythingInView();
  const std::unique_ptr<TileSlot> slot = PatchSlot(0.01, 0.01, 0.29, 0.6);
  photo->visibleSlots = {slot.get()};
  photo->UpdateTiles(frame, 2, &holding);
  // Two containers but one cache entry: the root request is a member of the photo, and only the
  // zoom 2 tile lives in the shared cache.
  EXPECT_EQ(holding.held.size(), 2u);
  EXPECT_EQ(tileCache_.size(), 1u);
  // Destroying the photo must remove its entry from the shared cache and detach both requests from
  // their containers before those answer.
  photo.reset();
  EXPECT_EQ(tileCache_.size(), 0u);
  // Goes through the full sequence of answers, a failure after completion included, so that each
  // callback is tried on a container whose request no longer exists.
  for (const auto& container : holding.held) {
    container->OnRequestScheduled();
    container->OnDecodeComplete();
    container->OnFailure(7);
  }
}

// A preparation and two frames before any answer comes (the Java side has not yet reported
// the requests scheduled): each request goes to its service once, and answers, repeated ones
// included, reach the photo once: one texture, one set of neighbour links, the first metadata
// kept.
TEST_F(PhotoTest, HeldRequestsAreHandedOutOnceAndAnsweredOnce) {
  HoldingNetworkService network;
  HoldingImageService images;
  PlatformContextImpl platform;
  platform.SetNetworkService(&network);
  platform.SetImageService(&images);
  platform.SetSchedulingService(&scheduler_);
  PhotoCache cache(&platform, &configPointer_, &tileCache_, false, 10);
  const api::PhotoId id = PanoramaId("held");
  RecordingCallback callback;
  ASSERT_TRUE(cache.PreparePhoto(id, &callback, nullptr));
  cache.CompletePending();
  // The second frame finds the requests still without a schedule report. A photo that went by the
  // state alone would hand them out again.
  cache.CompletePending();
  EXPECT_EQ(network.held.size(), 1u);
  EXPECT_EQ(images.held.size(), 1u);

  geo_photo_service::MetadataResponse response;
  *response.add_photo_metadata() = MetadataWithNeighbours("held");
  const std::string answer = response.SerializeAsString();
  // Declared outside the lambda so that both rounds of answers add to the same count.
  int textures = 0;
  const auto answer_all = [&] {
    for (const auto& container : network.held) {
      container->OnRequestScheduled();
      container->OnSuccess(answer.data(), static_cast<int64_t>(answer.size()));
    }
    for (const auto& container : images.held) {
      container->OnRequestScheduled();
      container->SetImage(std::make_unique<CountingImage>(&textures));
      container->OnDecodeComplete();
    }
  };
  answer_all();
  // This frame takes in the answers and RunAll does the work that follows from them, so the next
  // CompletePending can report the photo.
  cache.CompletePending();
  scheduler_.RunAll();
  cache.CompletePending();
  ASSERT_EQ(callback.calls.size(), 1u);
  EXPECT_EQ(callback.calls[0].status, kPhotoReady);
  std::shared_ptr<Photo>* found = cache.Find(id);
  ASSERT_NE(found, nullptr);
  Photo& photo = **found;
  // Remembered by address: a repeated answer that parsed into new metadata would change the
  // pointer even if the contents were equal.
  const geo_photo_service::PhotoMetadata* metadata = photo.metadataRequest.metadata.get();
  EXPECT_EQ(photo.metadataRequest.neighbors.size(), 2u);
  EXPECT_EQ(textures, 1);

  // Offers the same metadata and a new image again. A second upload would raise `textures` to 2,
  // and links appended a second time would make 4 neighbours.
  answer_all();
  photo.Update(&network, &images, &scheduler_);
  EXPECT_EQ(photo.metadataRequest.state, kRequestAnswered);
  EXPECT_EQ(photo.metadataRequest.metadata.get(), metadata);
  EXPECT_EQ(photo.metadataRequest.neighbors.size(), 2u);
  EXPECT_EQ(photo.rootTileRequest.state, kRequestUploaded);
  EXPECT_EQ(textures, 1);
  // Being answered twice must not cause another hand-out either.
  EXPECT_EQ(network.held.size(), 1u);
  EXPECT_EQ(images.held.size(), 1u);
}

// A tile whose image makes no texture is released and handed out afresh; the old container's
// late answers reach nothing.
TEST_F(PhotoTest, TileWithoutTextureIsHandedOutAgainOnce) {
  Serve("retry");
  HoldingImageService images;
  Photo photo(PanoramaId("retry"), &configPointer_, &tileCache_, false);
  photo.Update(&network_, &images, &scheduler_);
  ASSERT_EQ(images.held.size(), 1u);
  images.held[0]->OnRequestScheduled();
  images.held[0]->SetImage(std::make_unique<NoTextureImage>());
  images.held[0]->OnDecodeComplete();
  // This one Update finds that no texture can be made, resets the request and hands it out again,
  // hence the second container.
  photo.Update(&network_, &images, &scheduler_);
  ASSERT_EQ(images.held.size(), 2u);
  EXPECT_EQ(photo.rootTileRequest.state, kRequestNone);
  // The state is back at kRequestNone, yet nothing more is handed out: the request remembers its
  // hand-out separately from its state.
  photo.Update(&network_, &images, &scheduler_);
  EXPECT_EQ(images.held.size(), 2u);
  // A failure sent through the first container must not fail the request, which now belongs to the
  // second.
  images.held[0]->OnFailure(5);
  EXPECT_EQ(photo.rootTileRequest.state, kRequestNone);
  EXPECT_EQ(images.held[0]->GetUrl(), "");
  EXPECT_EQ(images.held[1]->GetUrl(), photo.rootTileRequest.GetUrl());
}

// Answers every image request from a thread of its own, a few milliseconds after the hand-out
// (as a busy Java side reports a request scheduled only when it gets to it), with a 4 x 4
// image of one colour.
class DelayedImageService : public api::ImageService {
 public:
  // Destroying a std::thread that is still joinable terminates the program, so the threads are
  // joined first.
  ~DelayedImageService() override { Wait(); }
  void PerformImageRequest(api::ImageRequest* request) override {
    // Shared with the thread's lambda, which keeps the container alive after this call has
    // returned.
    auto container = std::make_shared<api::ImageRequestContainer>(request);
    std::lock_guard<std::mutex> lock(mu_);
    ++handOuts_;
    threads_.emplace_back([container] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      container->OnRequestScheduled();
      // 4 x 4 pixels of four bytes each, 64 bytes in all.
      const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
      container->SetImage(std::make_unique<api::Image>(pixels.data(), pixels.size(), 4, 4,
                                                       GL_RGBA, GL_UNSIGNED_BYTE));
      container->OnDecodeComplete();
    });
  }
  void PerformImageRequest(api::ImageRequest* request, int priority) override {
    PerformImageRequest(request);
  }
  void CancelImageRequest(api::ImageRequest* request) override {}
  void Wait() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The threads are swapped out under the mutex and joined without it, so a hand-out or a call
      // to handOuts is not held up by the joins. Threads started after the swap are left for the
      // next Wait.
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }
  int handOuts() {
    std::lock_guard<std::mutex> lock(mu_);
    return handOuts_;
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
  int handOuts_ = 0;
};

// The services answer on threads of their own while the GL thread draws a frame every
// millisecond, and go on drawing after the photo is ready: the root tile and the tile in view
// are each handed out once, uploaded once, and no answer meets an image being uploaded.
TEST_F(PhotoTest, AnswersFromServiceThreadsDuringFrames) {
  testing::FakeNetworkService network(testing::AnswerMode::kThread);
  const geo_photo_service::PhotoMetadata metadata = MetadataWithNeighbours("threads");
  // Only the metadata is served here; the tiles come from DelayedImageService.
  testing::ServePanorama(config_, metadata, &network, nullptr, 0);
  DelayedImageService images;
  Photo photo(PanoramaId("threads"), &configPointer_, &tileCache_, false);
  const std::unique_ptr<TileSlot> slot = PatchSlot(0.01, 0.01, 0.29, 0.6);
  const ViewCamera camera(MakeCamera());
  int framesAfterUpload = 0;
  // Stops after 30 frames with the tile uploaded, at least 30 ms, which is well beyond the 5 ms
  // answer delay, so the answer to a mistaken second hand-out would have time to arrive. The limit
  // of 5000 frames turns a missing answer into a failed check instead of a hang.
  for (int frame = 0; frame < 5000 && framesAfterUpload < 30; ++frame) {
    photo.Update(&network, &images, &scheduler_);
    // Scheduled work runs here on the drawing thread; only the network and image answers come from
    // other threads.
    scheduler_.RunAll();
    if (photo.IsReady()) {
      FrameContext context(camera, photo.GetPose());
      context.photoToClip = EverythingInView();
      photo.visibleSlots = {slot.get()};
      photo.UpdateTiles(context, 2, &images);
      const PhotoTileRequest* tile = photo.FindTileRequest({0, 0, 2});
      if (tile != nullptr && tile->state == kRequestUploaded) ++framesAfterUpload;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Both services are joined before the checks, so no answer can change the photo while it is
  // being read or destroyed.
  network.Wait();
  images.Wait();
  ASSERT_TRUE(photo.IsReady());
  const PhotoTileRequest* tile = photo.FindTileRequest({0, 0, 2});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->state, kRequestUploaded);
  EXPECT_EQ(slot->current, tile);
  EXPECT_EQ(photo.metadataRequest.neighbors.size(), 2u);
  EXPECT_EQ(network.requested_urls().size(), 1u);
  // One hand-out for the root tile and one for the zoom 2 tile.
  EXPECT_EQ(images.handOuts(), 2);
}

TEST(RoadLabelsTest, ExtractionAndLineBreaks) {
  geo_photo_service::PhotoMetadata metadata = MakePanoramaMetadata("labels", 0, 0, 0);
  EXPECT_TRUE(ExtractRoadLabels(metadata, 0).empty());
  // A channel index past the end gives no labels, just as a channel without annotations does.
  EXPECT_TRUE(ExtractRoadLabels(metadata, 5).empty());
  geo_photo_service::NavigationChannel* channel = metadata.mutable_navigation_channel(0);
  // The roads at 10 and 13 degrees are 3 degrees apart and neither gets a label. The annotation
  // with two headings gives two labels, and 358 survives although it is 12 degrees from 10 across
  // north. The one without a name gives none.
  testing::AddRouteAnnotation(channel, {"Close One"}, {10});
  testing::AddRouteAnnotation(channel, {"Close Two"}, {13});
  testing::AddRouteAnnotation(channel, {"Far Road", "Other"}, {100, 358});
  testing::AddRouteAnnotation(channel, {}, {200});
  const auto labels = ExtractRoadLabels(metadata, 0);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], (std::pair<double, std::string>{100, "Far Road"}));
  EXPECT_EQ(labels[1].first, 358);

  struct Case {
    std::string text;
    std::string broken;
    int lines;
  };
  // A break replaces a space, so the text keeps its length. The second case has 14 two-letter
  // words, 41 characters, and splits into lines of 17, 14 and 8. In the last case the bytes a0 and
  // 85 would count as blanks in Latin-1; the only break is at the real space after 18 bytes.
  const Case cases[] = {
      {"aaaaaaaaaaaaaaa bbbbbbbbbbbbbbb cccccccc", "aaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbb\ncccccccc", 3},
      {"ab cd ef gh ij kl mn op qr st uv wx yz 12", "ab cd ef gh ij kl\nmn op qr st uv\nwx yz 12",
       3},
      {"short name", "short name", 1},
      // Bytes of UTF-8 sequences are never white space.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc2\xa0\x85x y",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc2\xa0\x85x\ny", 2},
  };
  for (const Case& c : cases) {
    // BreakLabelLines edits its argument in place, so it is given a copy.
    std::string text = c.text;
    EXPECT_EQ(BreakLabelLines(text), c.lines);
    EXPECT_EQ(text, c.broken);
  }
}

TEST_F(PhotoTest, RoadLabelsOfTheShownPhoto) {
  geo_photo_service::PhotoMetadata metadata = MakePanoramaMetadata("road", 10, 20, 30);
  testing::AddRouteAnnotation(metadata.mutable_navigation_channel(0), {"Far Road"}, {120});
  testing::ServePanorama(config_, metadata, &network_, &images_, 2);
  Photo photo(PanoramaId("road"), &configPointer_, &tileCache_, false);
  photo.Update(&network_, &images_, &scheduler_);
  RoadLabels labels;
  labels.Update(photo, &text_);
  ASSERT_EQ(labels.requests.size(), 1u);
  EXPECT_EQ(labels.requests[0]->GetText(), "Far Road");
  EXPECT_EQ(labels.requests[0]->GetFontSize(), 30.0f);
  EXPECT_EQ(labels.requests[0]->GetNumLines(), 1);
  EXPECT_EQ(labels.requests[0]->state, kRequestFailed);  // the fake has no such text
  // The road's heading relative to the photo's, 120 - 30 = 90 degrees. Angles run from +y towards
  // +x, so the label sits at x = 5 and y = 0, lowered by the ground distance.
  const double a = (120 - 30) * kDegreesToRadians;
  const Matrix4d& m = labels.matrices[0];
  EXPECT_NEAR(m[12], 5 * std::sin(a), 1e-12);
  EXPECT_NEAR(m[13], 5 * std::cos(a), 1e-12);
  EXPECT_NEAR(m[14], -kDefaultGroundDistance, 1e-12);
  // The length of the first column is the label's scale, which turning the label leaves at 1.5.
  EXPECT_NEAR(std::hypot(m[0], m[1]), 1.5, 1e-12);
  RoadLabelRequest* kept = labels.requests[0].get();
  // A second update for the same photo keeps the existing request, although it failed, and does
  // not ask for the text again.
  labels.Update(photo, &text_);
  EXPECT_EQ(labels.requests[0].get(), kept);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
