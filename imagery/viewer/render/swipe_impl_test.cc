#include "imagery/viewer/render/swipe_impl.h"

#include <cmath>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "imagery/viewer/render/renderer_impl.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/panorama_fixture.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::AreaMapBuilder;

// The photo on display, whatever the options.
class FixedPhotoSource : public DominantPhotoSource {
 public:
  FixedPhotoSource() : DominantPhotoSource(nullptr) {}
  Photo* GetDominantPhoto(const api::RenderOptions& options) override { return photo; }
  Photo* photo = nullptr;
};

constexpr int kSize = 100;

Vector3d Cross3(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A chain of photos going north: c, then b 22 m north, then a 22 m further.
class SwipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AreaMapOptions options;
    options.altitude = 2.5;
    map_ = std::make_unique<AreaMapBuilder>("a\n|\nb\n|\nc", options);
    const PhotoTarget& c = map_->Photo('c');
    map_->ServeCentre(&network_, config_, c.longitude, c.latitude, map_->PageOf('c'));
    for (int i = 0; i < 2; ++i) graph_.Update(ViewCamera(Camera(c)), nullptr, &network_);
    ASSERT_EQ(graph_.pages().size(), 1u);
    auto metadata = std::make_unique<geo_photo_service::PhotoMetadata>(
        testing::MakePanoramaMetadata("c", c.latitude, c.longitude, 0));
    metadata->mutable_image_key()->CopyFrom(AreaMapBuilder::Id('c').GetImageKey());
    photo_ = std::make_unique<Photo>(AreaMapBuilder::Id('c'), std::move(metadata), &holder_,
                                     &tiles_, true);
    photo_->swipeGroundDistance = 2.5;
    source_.photo = photo_.get();
    swipe_.SetClock(&clock_);
  }
  static lumo_shared::geom::Camera Camera(const PhotoTarget& at, float heading = 0) {
    lumo_shared::geom::Camera camera;
    camera.mutable_location()->set_lng_degrees(at.longitude);
    camera.mutable_location()->set_lat_degrees(at.latitude);
    camera.mutable_location()->set_altitude(at.altitude);
    camera.mutable_rotation()->set_heading(heading);
    camera.mutable_rotation()->set_tilt(90);
    camera.mutable_size()->set_width(kSize);
    camera.mutable_size()->set_height(kSize);
    camera.set_field_of_view(60);
    return camera;
  }
  // Drags the pointer from the centre down by `ndc` (negative: up) in `steps` moves 10 ms apart.
  lumo_shared::geom::Camera Drag(lumo_shared::geom::Camera camera, double ndc, int steps = 1,
                                 bool resume = false) {
    swipe_.DragStarted(resume, api::RenderOptions(), camera, kSize / 2.0, kSize / 2.0);
    for (int i = 1; i <= steps; ++i) {
      clock_.AdvanceMilliseconds(10);
      camera = swipe_.DragMoved(camera, kSize / 2.0, kSize / 2.0 + ndc * kSize / 2 * i / steps)
                   .GetCamera();
    }
    return camera;
  }
  // Metres north of c of the camera.
  double North(const lumo_shared::geom::Camera& camera) const {
    const PhotoTarget& c = map_->Photo('c');
    return (camera.location().lat_degrees() - c.latitude) * kDegreesToRadians *
           kEarthRadiusMeters;
  }
  double Edge() const { return North(Camera(map_->Photo('b'))); }

  api::ServicesConfig config_ = testing::TestServicesConfig();
  const api::ServicesConfig* holder_ = &config_;
  testing::FakeNetworkService network_;
  AreaConnectivityGraph graph_{&holder_};
  TileRequestCache tiles_;
  std::unique_ptr<AreaMapBuilder> map_;
  std::unique_ptr<Photo> photo_;
  FixedPhotoSource source_;
  FakeMonotonicClock clock_{5'000'000'000};
  SwipeImpl swipe_{nullptr, &source_, &graph_};
};

TEST_F(SwipeTest, InitialState) {
  EXPECT_EQ(swipe_.state.progress, 1.0f);
  EXPECT_FALSE(swipe_.state.dragging);
  EXPECT_FALSE(swipe_.state.from.IsValid());
  EXPECT_TRUE(swipe_.state.to.id.IsEmpty());
  EXPECT_EQ(swipe_.state.throwDuration, 0);
}

TEST_F(SwipeTest, SwipeScaleOfALevelView) {
  const Vector2d scale = SwipeImpl::SwipeScale(ViewCamera(Camera(map_->Photo('c'))), *photo_);
  EXPECT_DOUBLE_EQ(scale.y, 12);  // 17.5 m per unit near the ground, capped
  EXPECT_GT(scale.x, 0);
}

TEST_F(SwipeTest, DraggingMovesAlongTheRailAndStopsOnTheNextPhoto) {
  const double edge = Edge();
  ASSERT_NEAR(edge, 22.2, 0.1);
  // Half the screen down: 6 m towards b.
  lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c')), 0.5);
  EXPECT_TRUE(SameTarget(swipe_.state.from, map_->Photo('c')));
  EXPECT_EQ(swipe_.state.to.id, AreaMapBuilder::Id('b'));
  EXPECT_NEAR(swipe_.state.progress, 6 / edge, 1e-3);
  EXPECT_NEAR(North(camera), 6, 0.01);
  EXPECT_GT(Norm(swipe_.state.velocity), 0);
  // Further by 24 m: past b onto b-a, so the camera stops on b and `to` is cleared.
  clock_.AdvanceMilliseconds(10);
  camera = swipe_.DragMoved(camera, kSize / 2.0, kSize / 2.0 + 0.5 * kSize / 2 + kSize).GetCamera();
  EXPECT_TRUE(swipe_.state.to.id.IsEmpty());
  EXPECT_EQ(swipe_.state.progress, 0);
  EXPECT_EQ(swipe_.state.from.id, AreaMapBuilder::Id('b'));
  EXPECT_NEAR(North(camera), edge, 0.01);
}

TEST_F(SwipeTest, DraggingBackPastFromReversesTheEdge) {
  const double edge = Edge();
  lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c')), 0.5);
  ASSERT_NEAR(swipe_.state.progress, 6 / edge, 1e-3);
  // A quarter screen up: 3 m back towards c.
  clock_.AdvanceMilliseconds(10);
  camera = swipe_.DragMoved(camera, kSize / 2.0, kSize / 2.0 + 0.25 * kSize / 2).GetCamera();
  EXPECT_EQ(swipe_.state.from.id, AreaMapBuilder::Id('b'));
  EXPECT_EQ(swipe_.state.to.id, AreaMapBuilder::Id('c'));
  EXPECT_NEAR(swipe_.state.progress, 1 - 3 / edge, 1e-3);
  EXPECT_NEAR(North(camera), 3, 0.01);
}

TEST_F(SwipeTest, NoRailInTheDirectionKeepsTheCameraOnItsPhoto) {
  const lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c')), -0.5);  // south
  EXPECT_TRUE(swipe_.state.to.id.IsEmpty());
  EXPECT_EQ(swipe_.state.progress, 0);
  EXPECT_NEAR(North(camera), 0, 1e-6);
}

TEST_F(SwipeTest, TinyMovesTurnTheViewButDoNotMove) {
  // Looking 30 degrees east of the rail: the motion turns the view.
  lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c'), 30), 0.5, 5);
  const Vector3d velocity = swipe_.state.velocity;
  const double north = North(camera);
  const float heading = camera.rotation().heading();
  // 1.5 s after the blend began, half of the motion's angle is taken over.
  clock_.AdvanceMilliseconds(1500);
  const double y = kSize / 2.0 + 0.5 * kSize / 2;
  camera = swipe_.DragMoved(camera, kSize / 2.0 + 0.02, y).GetCamera();  // 0.0004 units
  EXPECT_EQ(North(camera), north);
  EXPECT_EQ(swipe_.state.velocity.x, velocity.x);
  EXPECT_EQ(swipe_.state.velocity.y, velocity.y);
  EXPECT_EQ(swipe_.state.velocity.z, velocity.z);
  EXPECT_LT(camera.rotation().heading(), heading);  // turned back towards north
}

TEST_F(SwipeTest, SlowFlickIsThrownAtTheMinimumSpeed) {
  lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c')), 0.01, 1);
  swipe_.state.velocity = Scale(Normalize(swipe_.state.velocity), 0.1);
  const api::PhotoTransition end = swipe_.DragEnded(api::RenderOptions(), camera);
  EXPECT_EQ(swipe_.state.throwSpeed, kMinThrowSpeed);
  EXPECT_NEAR(Norm(swipe_.state.throwDirection), 1, 1e-12);
  EXPECT_GT(end.GetThrowDuration(), 0);
  // Stopping 0.3 % along the edge from the shown photo: back to c.
  EXPECT_EQ(end.GetAnimationFinalPhoto(), AreaMapBuilder::Id('c'));
  // DragThrow is a function of t alone: any order gives the same positions.
  const double north1 = North(swipe_.DragThrow(camera, 1).GetCamera());
  const double northHalf = North(swipe_.DragThrow(camera, 0.5).GetCamera());
  EXPECT_EQ(North(swipe_.DragThrow(camera, 1).GetCamera()), north1);
  EXPECT_EQ(North(swipe_.DragThrow(camera, 0.5).GetCamera()), northHalf);
  EXPECT_NEAR(north1, 0, 0.05);  // lands on c
}

TEST_F(SwipeTest, ThrowWithoutMotionLastsAtLeast0875Seconds) {
  // No motion at all: thrown at 0.825, which lasts ln(1.5) / 3 before any adjustment; the
  // landing distance is positive but there is no speed to retime from, so the throw lasts
  // 0.875 s and keeps the eased correction.
  lumo_shared::geom::Camera camera = Camera(map_->Photo('c'));
  swipe_.DragStarted(false, api::RenderOptions(), camera, kSize / 2.0, kSize / 2.0);
  const api::PhotoTransition end = swipe_.DragEnded(api::RenderOptions(), camera);
  EXPECT_EQ(swipe_.state.throwSpeed, kMinThrowSpeed);
  EXPECT_NEAR(-std::log(kThrowStopSpeed / swipe_.state.throwSpeed) / kThrowDecay,
              std::log(1.5) / 3, 1e-12);
  EXPECT_TRUE(swipe_.state.throwEases);
  EXPECT_EQ(swipe_.state.throwDuration, 0.875);
  EXPECT_EQ(end.GetThrowDuration(), 0.875f);
  EXPECT_EQ(end.GetAnimationFinalPhoto(), AreaMapBuilder::Id('c'));
}

TEST_F(SwipeTest, ResumeKeepsTheEdge) {
  lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c')), 0.5);
  swipe_.DragEnded(api::RenderOptions(), camera);
  camera = swipe_.DragThrow(camera, 0.3).GetCamera();
  const PhotoTarget from = swipe_.state.from, to = swipe_.state.to;
  const float progress = swipe_.state.progress;
  swipe_.DragStarted(true, api::RenderOptions(), camera, kSize / 2.0, kSize / 2.0);
  EXPECT_TRUE(SameTarget(swipe_.state.from, from));
  EXPECT_TRUE(SameTarget(swipe_.state.to, to));
  EXPECT_EQ(swipe_.state.progress, progress);
  swipe_.DragStarted(false, api::RenderOptions(), camera, kSize / 2.0, kSize / 2.0);
  EXPECT_TRUE(swipe_.state.to.id.IsEmpty());
  EXPECT_EQ(swipe_.state.from.id, AreaMapBuilder::Id('c'));
}

TEST_F(SwipeTest, HeadingBlendWeightRisesBetween1And2Seconds) {
  lumo_shared::geom::Camera camera = Drag(Camera(map_->Photo('c'), 30), 0.5, 2);
  ASSERT_TRUE(swipe_.state.turnInitialized);
  const double turnAngle = swipe_.state.turnAngle;
  ASSERT_NE(turnAngle, 0);
  const auto turnAt = [&](int64_t ms) {
    clock_.Set(swipe_.state.turnStartTime + ms * 1000000);
    ViewCamera view(camera);
    const float before = view.camera.rotation().heading();
    swipe_.AutoTurnHeading(view, false, 0);
    return before - view.camera.rotation().heading();
  };
  // Before 1 s the weight is 0: the turn is gain x (angle - turnAngle) = 0 for a steady motion.
  EXPECT_NEAR(turnAt(500), 0, 1e-4);
  // From 2 s the weight is 1: the whole angle at gain 0.25.
  EXPECT_NEAR(turnAt(2500), 0.25 * turnAngle, 1e-3);
}

TEST_F(SwipeTest, ThrowLandingThresholdsAroundTheShownPhoto) {
  const double edge = Edge();
  const Vector3d north = Normalize(Subtract(LngLatAltToWorld(map_->Photo('b').longitude,
                                                             map_->Photo('b').latitude, 2.5),
                                            LngLatAltToWorld(map_->Photo('c').longitude,
                                                             map_->Photo('c').latitude, 2.5)));
  const lumo_shared::geom::Camera camera = Camera(map_->Photo('c'));
  // An undisturbed throw at speed v covers (v - 0.55) / 3: pick v to stop at a fraction f.
  const auto thrown = [&](double f) {
    swipe_.DragStarted(false, api::RenderOptions(), camera, kSize / 2.0, kSize / 2.0);
    swipe_.state.velocity = Scale(north, 3 * f * edge + kThrowStopSpeed);
    return swipe_.DragEnded(api::RenderOptions(), camera);
  };
  EXPECT_EQ(thrown(0.03).GetAnimationFinalPhoto(), AreaMapBuilder::Id('c'));  // back to c
  EXPECT_EQ(thrown(0.06).GetAnimationFinalPhoto(), AreaMapBuilder::Id('b'));  // goes on
  // Most of the way to b: the retimed decay lands within a factor of two of the duration, so
  // the throw ends without the eased correction, exactly on b at t = 1.
  const api::PhotoTransition far = thrown(0.9);
  EXPECT_EQ(far.GetAnimationFinalPhoto(), AreaMapBuilder::Id('b'));
  EXPECT_FALSE(swipe_.state.throwEases);
  const double speed = 3 * 0.9 * edge + kThrowStopSpeed;
  const double plain = std::log(speed / kThrowStopSpeed) / kThrowDecay;
  EXPECT_NEAR(swipe_.state.throwDecay, (speed - kThrowStopSpeed) / edge, 1e-5);
  EXPECT_NEAR(swipe_.state.throwDuration,
              std::log(speed / kThrowStopSpeed) / swipe_.state.throwDecay, 1e-9);
  EXPECT_GT(swipe_.state.throwDuration, 0.5 * plain);
  EXPECT_LT(swipe_.state.throwDuration, 2 * plain);
  EXPECT_NEAR(North(swipe_.DragThrow(camera, 1).GetCamera()), edge, 1e-6);
}

TEST_F(SwipeTest, MotionTurningByMoreThan170DegreesStartsANewBlend) {
  const Vector3d up = Normalize(LngLatAltToWorld(map_->Photo('c').longitude,
                                                 map_->Photo('c').latitude, 2.5));
  ViewCamera view(Camera(map_->Photo('c')));
  const Vector3d east = Normalize(Cross3(view.forward, up));
  swipe_.state.velocity = Scale(east, 2);
  swipe_.AutoTurnHeading(view, false, 0);
  ASSERT_TRUE(swipe_.state.turnInitialized);
  const double first = swipe_.state.turnAngle;
  EXPECT_NEAR(std::fabs(first), 90, 1e-6);  // asin of a unit cross product, clamped
  const int64_t started = swipe_.state.turnStartTime;
  clock_.AdvanceMilliseconds(300);
  swipe_.state.velocity = Scale(east, -2);
  view = ViewCamera(Camera(map_->Photo('c')));  // the same view, before it turned
  swipe_.AutoTurnHeading(view, false, 0);
  EXPECT_NEAR(swipe_.state.turnAngle, -first, 1e-6);
  EXPECT_NE(swipe_.state.turnStartTime, started);
  EXPECT_EQ(swipe_.state.turnStartTime, clock_.NowNanoseconds());
  EXPECT_FALSE(std::isnan(view.camera.rotation().heading()));
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
