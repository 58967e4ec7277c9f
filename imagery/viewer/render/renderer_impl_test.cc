/*
 * Drives a RendererImpl against fake platform services and a real offscreen GL context, and checks
 * callbacks, caches, pixels and picking. A test registers answers with the fake services, starts
 * work with PreparePhoto or Search, then alternates OnDrawFrame with the scheduler's RunAll: the
 * frame takes the answers and tells the callbacks, and the scheduled tasks run in between.
 * SetPhotos shows a photo only once it is ready, so the usual order is Serve, Ready, SetPhotos,
 * Frame. Fades follow the fake clock, which tests advance by hand. The threading tests swap in a
 * network that holds its requests and answer those from threads of their own.
 */
#include "imagery/viewer/render/renderer_impl.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/render/overlay_geometry.h"
#include "imagery/viewer/render/service_urls.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"
#include "imagery/viewer/testing/panorama_fixture.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::PanoramaId;

// Every OnComplete call: (code, photo id string, metadata present).
class RecordingCallback : public api::Callback {
 public:
  // Keeps copies only, the id as a string and the metadata as a yes or no, so a test can compare
  // the calls after the photo or its metadata is gone.
  void OnComplete(int status, const api::PhotoId& id,
                  const geo_photo_service::PhotoMetadata* metadata) override {
    calls.emplace_back(status, id.GetId(), metadata != nullptr);
  }
  // In order of arrival. Empty means nothing was heard yet, which the frame loops below use as
  // their condition to go on.
  std::vector<std::tuple<int, std::string, bool>> calls;
};
using Calls = std::vector<std::tuple<int, std::string, bool>>;

// A network that takes requests and never answers them.
class SilentNetwork : public api::NetworkService {
 public:
  // Drops the pointer and only counts, so the request stays outstanding until the renderer itself
  // gives it up.
  void PerformRequest(api::NetworkRequest* request) override { ++requests; }
  int requests = 0;
};

// Width and height of both the GL surface and the camera. The expected tile levels and the tap
// positions depend on it: the centre is at pixel 8, and 2 degrees of view give 8 pixels per
// degree.
constexpr int kSurface = 16;

// With `located` false the camera has no location at all, and a frame with it takes answers
// without drawing. The altitude of 2.5 matches the origin that Local() measures from.
lumo_shared::geom::Camera CameraAt(double lat, double lng, bool located = true,
                                   float fieldOfView = 60) {
  lumo_shared::geom::Camera camera;
  // Calling mutable_location() is enough to make has_location() true, so the branch has to skip it
  // altogether; a location of 0, 0 would still count as one.
  if (located) {
    camera.mutable_location()->set_lng_degrees(lng);
    camera.mutable_location()->set_lat_degrees(lat);
    camera.mutable_location()->set_altitude(2.5);
  }
  // A tilt of 90 looks level at the horizon; smaller values look down, as the rail tests need to
  // see the ground.
  camera.mutable_rotation()->set_tilt(90);
  camera.mutable_size()->set_width(kSurface);
  camera.mutable_size()->set_height(kSurface);
  camera.set_field_of_view(fieldOfView);
  return camera;
}

// The other options keep their defaults; tests that need arrows, rails or road labels set those
// opacities themselves.
api::RenderOptions Opacities(float a, float b) {
  api::RenderOptions options;
  options.photoAOpacity = a;
  options.photoBOpacity = b;
  return options;
}

// Gives each test a renderer with a pending limit of 8 and no swipe; a test that needs another
// limit, swipe or network calls Make again.
class RendererTest : public ::testing::Test {
 protected:
  // The context comes first because OnSurfaceCreated, called from Make, needs GL, and the services
  // are set before the renderer is created over the platform. If the context cannot be made, the
  // fatal failure here keeps gtest from running the test body with a null renderer_.
  void SetUp() override {
    std::string error;
    context_ = testing::OffscreenGlContext::Create(kSurface, kSurface, &error);
    ASSERT_NE(context_, nullptr) << error;
    platform_.SetNetworkService(&network_);
    platform_.SetImageService(&images_);
    platform_.SetSchedulingService(&scheduler_);
    platform_.SetTextService(&text_);
    Make(8);
  }
  // Starts over with an empty renderer: photos, searches and route of the old one are gone, while
  // answers registered with the fake services stay.
  void Make(int pendingLimit, bool swipe = false) {
    // Destroys the old renderer before the next one is created. The reset below would by itself
    // create the new one first, and both would then be alive on one GL context.
    renderer_.reset();
    // The factory returns the interface; the downcast gives the tests the caches and other
    // internals they inspect. renderer_ owns the result.
    renderer_.reset(static_cast<RendererImpl*>(
        api::Renderer::createRenderer(config_, &platform_, swipe, pendingLimit)));
    // Set before the first frame, so that no fade starts from another clock's time.
    renderer_->SetClock(&clock_);
    renderer_->OnSurfaceCreated();
  }
  // Serves the panorama `name` at (10, 20) with every tile of one colour.
  void Serve(const std::string& name, testing::Rgba colour = {255, 0, 0, 255}) {
    // The colour is captured by value, so the lambda stays valid after Serve returns, when tiles
    // are fetched in later frames.
    testing::ServePanorama(config_, testing::MakePanoramaMetadata(name, 10, 20, 0), &network_,
                           &images_, 2, [colour](const TileKey&) { return colour; });
  }
  // Prepares the served photo and runs frames (and the level builds) until it is ready.
  void Ready(const std::string& name) {
    // The renderer keeps this address until the photo completes. Nodes of a std::map do not move,
    // so adding further names leaves earlier callbacks in place.
    RecordingCallback& callback = ready_[name];
    // A failed ASSERT leaves only this helper; the test body that called it runs on.
    ASSERT_TRUE(renderer_->PreparePhoto(PanoramaId(name), &callback));
    // Several rounds are allowed because an answer taken in one frame can lead to work that
    // finishes in a later one; the bound turns a photo that never completes into a failure and not
    // a hang. The camera has no location, so these frames neither draw nor trim the tile cache.
    for (int i = 0; i < 4 && callback.calls.empty(); ++i) {
      renderer_->OnDrawFrame(CameraAt(10, 20, false), api::RenderOptions());
      scheduler_.RunAll();
    }
    // Compares the whole list, so a second call fails as well as a wrong code.
    ASSERT_EQ(callback.calls, (Calls{{kPhotoReady, name, true}}));
  }
  // A field of view of 2 degrees on the 16-pixel surface asks for zoom 2.
  void Frame(const api::RenderOptions& options, float fieldOfView = 60) {
    // Looks from the very position at which Serve places its panoramas.
    renderer_->OnDrawFrame(CameraAt(10, 20, true, fieldOfView), options);
  }

  std::unique_ptr<testing::OffscreenGlContext> context_;
  api::ServicesConfig config_ = testing::TestServicesConfig();
  testing::FakeNetworkService network_;
  testing::FakeImageService images_;
  testing::FakeSchedulingService scheduler_;
  testing::FakeTextService text_;
  PlatformContextImpl platform_;
  FakeMonotonicClock clock_{1'000'000'000};
  std::map<std::string, RecordingCallback> ready_;
  // Declared last and so destroyed first, while the GL context, the services, the clock and the
  // callbacks it points to are still alive. A member it uses must be declared above it.
  std::unique_ptr<RendererImpl> renderer_;
};

// Each slot is judged on its own: an id that is not ready leaves its slot empty and does not
// disturb the other one.
TEST_F(RendererTest, SetPhotosShowsOnlyReadyPhotos) {
  Serve("a");
  Serve("b");
  Ready("a");
  Ready("b");
  renderer_->SetPhotos(PanoramaId("a"), PanoramaId("b"));
  EXPECT_EQ(renderer_->photo_b(), PanoramaId("b"));
  // Naming one photo clears slot b; it does not keep the photo shown there before.
  static_cast<api::Renderer*>(renderer_.get())->SetPhotos(PanoramaId("a"));
  EXPECT_EQ(renderer_->photo_a(), PanoramaId("a"));
  EXPECT_TRUE(renderer_->photo_b().IsEmpty());
  renderer_->SetPhotos(PanoramaId("never"), PanoramaId("b"));
  EXPECT_TRUE(renderer_->photo_a().IsEmpty());
  EXPECT_EQ(renderer_->photo_b(), PanoramaId("b"));
}

TEST_F(RendererTest, SetPhotosCancelsAndDropsOtherPhotosTiles) {
  TileRequestCache& tiles = renderer_->tile_request_cache();
  // Eight tiles, one per state for each of two photos. "a" keeps its four. Of the four of "other",
  // two are cancelled but stay in the cache, the uploaded one stays too and only the failed one
  // goes, so 8 - 1 = 7 remain.
  const int32_t states[] = {kRequestScheduled, kRequestFailed, kRequestAnswered,
                            kRequestUploaded};
  for (int i = 0; i < 4; ++i) {
    for (const char* name : {"other", "a"}) {
      auto request = std::make_unique<PhotoTileRequest>("", TileKey{i, 0, 1}, true);
      request->state = states[i];
      tiles.Insert({PanoramaId(name), i, 0, 1}, std::move(request));
    }
  }
  // Tiles are kept by the id that was asked for, not by what is shown: the slot for "a" ends up
  // empty, yet its tiles survive.
  renderer_->SetPhotos(PanoramaId("a"), api::PhotoId());
  EXPECT_TRUE(renderer_->photo_a().IsEmpty());  // never prepared
  EXPECT_EQ(images_.cancels(), 2);              // "other" in states 1 and 3
  EXPECT_EQ(tiles.size(), 7u);                  // "other"'s failed request removed
  EXPECT_EQ(tiles.Find({PanoramaId("other"), 1, 0, 1}), nullptr);
  EXPECT_NE(tiles.Find({PanoramaId("a"), 1, 0, 1}), nullptr);
}

// A search equal to one under way is dropped without a word: no second request goes out and its
// callback is never called, so a caller cannot count on hearing from it.
TEST_F(RendererTest, EqualSearchesMakeOneRequestAndCallTheFirstCallback) {
  Serve("found");
  // The fake network looks answers up by URL, so this must be built with the same values as the
  // two Search calls below.
  const std::string url = BuildSingleImageSearchUrl(config_, PanoramaId("q"), 10, 20, 50);
  geo_photo_service::SingleImageSearchResponse response;
  response.mutable_photo_metadata()->CopyFrom(testing::MakePanoramaMetadata("found", 10, 20, 0));
  network_.SetResponse(url, response.SerializeAsString());
  RecordingCallback first, second;
  renderer_->Search(PanoramaId("q"), &first, 10, 20, 50);
  renderer_->Search(PanoramaId("q"), &second, 10, 20, 50);
  EXPECT_EQ(renderer_->search_requests().size(), 1u);
  // The caller is told when the found photo is ready, not when the search is answered, hence the
  // loop.
  for (int i = 0; i < 4 && first.calls.empty(); ++i) {
    renderer_->OnDrawFrame(CameraAt(10, 20, false), api::RenderOptions());
    scheduler_.RunAll();
  }
  EXPECT_TRUE(renderer_->search_requests().empty());
  EXPECT_EQ(first.calls, (Calls{{kPhotoReady, "found", true}}));
  EXPECT_TRUE(second.calls.empty());
  // Counts this URL alone, because the list holds whatever else was requested on the way.
  int searches = 0;
  for (const std::string& requested : network_.requested_urls()) searches += requested == url;
  EXPECT_EQ(searches, 1);
}

TEST_F(RendererTest, BadSearchAnswersCompleteWithCode3) {
  geo_photo_service::SingleImageSearchResponse found;
  found.mutable_photo_metadata()->CopyFrom(testing::MakePanoramaMetadata("x", 10, 20, 0));
  const std::string good = found.SerializeAsString();
  std::string flipped = good;
  // Sets the top bit of the first byte. In the protobuf wire format that bit says the number goes
  // on, so the field tag swallows the length byte after it and the rest is misread. Cutting off
  // two bytes, as the answer before it does, leaves a field whose stated length runs past the end.
  flipped[0] = static_cast<char>(flipped[0] ^ 0x80);
  const std::string answers[] = {"", "\xff\xff\xff", good.substr(0, good.size() - 2), flipped,
                                 geo_photo_service::SingleImageSearchResponse().SerializeAsString()};
  // Each answer gets a radius of its own, 2, 3, 4 and so on, and with it a URL of its own; the
  // radius also tells in a failure message which answer went wrong.
  double radius = 1;
  for (const std::string& answer : answers) {
    radius += 1;
    network_.SetResponse(BuildSingleImageSearchUrl(config_, PanoramaId("q"), 10, 20, radius),
                         answer);
    RecordingCallback callback;
    renderer_->Search(PanoramaId("q"), &callback, 10, 20, radius);
    // One frame without a scheduler run is enough: a bad answer has no photo to prepare, so the
    // caller hears of it in the frame that takes it.
    renderer_->OnDrawFrame(CameraAt(10, 20, false), api::RenderOptions());
    EXPECT_EQ(callback.calls, (Calls{{kPhotoFailed, "", false}})) << radius;
  }
}

// The bytes of a search that finds the panorama `name`.
std::string SearchAnswer(const std::string& name) {
  geo_photo_service::SingleImageSearchResponse response;
  *response.mutable_photo_metadata() = testing::MakePanoramaMetadata(name, 10, 20, 0);
  return response.SerializeAsString();
}

// The callbacks of one search, each on a service thread of its own and in the order listed
// (each thread joined before the next starts), then frames: the caller hears the first answer
// or failure, whatever follows it. A late schedule report must not hide an answer from the
// frame, nor a later answer or failure replace it.
TEST_F(RendererTest, SearchCallerHearsTheFirstAnswerOnly) {
  // Both photos are served, so a wrongly taken second answer would show up as "b" and not merely
  // as a missing call.
  Serve("a");
  Serve("b");
  using Step = std::function<void(api::NetworkRequestContainer&)>;
  const Step scheduled = [](api::NetworkRequestContainer& c) { c.OnRequestScheduled(); };
  // The number does not reach the caller, who hears kPhotoFailed just as for an answer that cannot
  // be parsed.
  const Step failure = [](api::NetworkRequestContainer& c) { c.OnFailure(500); };
  const auto answer = [](std::string bytes) -> Step {
    return [bytes](api::NetworkRequestContainer& c) {
      // Data and size go together because serialised bytes may contain zeros, which would end a C
      // string early.
      c.OnSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
    };
  };
  const Step foundA = answer(SearchAnswer("a")), foundB = answer(SearchAnswer("b"));
  const Step refused = answer("\xff");
  const Calls readyA = {{kPhotoReady, "a", true}}, failed = {{kPhotoFailed, "", false}};
  const struct {
    const char* name;
    std::vector<Step> steps;
    Calls heard;
  } cases[] = {
      {"scheduled, found", {scheduled, foundA}, readyA},
      {"found, late schedule report", {foundA, scheduled}, readyA},
      {"found twice", {scheduled, foundA, foundB}, readyA},
      {"found, then refused", {scheduled, foundA, refused}, readyA},
      {"found, then failed", {scheduled, foundA, failure}, readyA},
      {"failed, then found", {scheduled, failure, foundA}, failed},
      {"refused, late schedule report, found", {refused, scheduled, foundA}, failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A network and a renderer for each case, so that no search or photo of one case can satisfy
    // the next. The network has to be set before Make.
    testing::HoldingNetworkService network;
    platform_.SetNetworkService(&network);
    Make(8);
    RecordingCallback callback;
    renderer_->Search(PanoramaId("q"), &callback, 10, 20, 50);
    ASSERT_EQ(network.held.size(), 1u);
    // Each thread works on its own copy of the step, and with it of the answer's bytes, and that
    // copy is gone once the thread has ended. The request must therefore have parsed or copied the
    // answer before OnSuccess returns; a kept pointer would dangle by the time the frame runs.
    for (const Step& step : c.steps) std::thread(step, std::ref(*network.held[0])).join();
    for (int i = 0; i < 4 && callback.calls.empty(); ++i) {
      renderer_->OnDrawFrame(CameraAt(10, 20, false), api::RenderOptions());
      scheduler_.RunAll();
    }
    EXPECT_EQ(callback.calls, c.heard);
    EXPECT_TRUE(renderer_->search_requests().empty());
    // The renderer has to go before `network` and `callback`, which end with this round of the
    // loop; it would otherwise live on to the next Make.
    renderer_.reset();
  }
}

// A RecordingCallback that runs `hook` after recording each call.
class HookedCallback : public RecordingCallback {
 public:
  explicit HookedCallback(std::function<void()> hook) : hook_(std::move(hook)) {}
  void OnComplete(int status, const api::PhotoId& id,
                  const geo_photo_service::PhotoMetadata* metadata) override {
    // Recorded before the hook runs, so the call is already in the list while the hook blocks.
    RecordingCallback::OnComplete(status, id, metadata);
    hook_();
  }

 private:
  std::function<void()> hook_;
};

// A second answer comes on a service thread while the frame takes the first one (while the
// caller hears it, the search taken but not yet destroyed): it neither writes the search nor
// races with the frame. The two threads hand over through relaxed atomics only, so that
// ThreadSanitizer sees no ordering between them but what the request itself provides.
TEST_F(RendererTest, SecondSearchAnswerDuringTheFrameTouchesNothing) {
  testing::HoldingNetworkService network;
  platform_.SetNetworkService(&network);
  Make(0);  // the found photo is refused at once: the caller hears code 2 inside the frame
  const std::string first = SearchAnswer("a"), second = SearchAnswer("b");
  std::atomic<bool> go{false}, done{false};
  // Runs inside OnDrawFrame. It releases the late thread and then holds the frame until that
  // thread's OnSuccess has returned, which pins the second answer to the moment the first one is
  // being handled.
  HookedCallback callback([&] {
    go.store(true, std::memory_order_relaxed);
    while (!done.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  renderer_->Search(PanoramaId("q"), &callback, 10, 20, 50);
  ASSERT_EQ(network.held.size(), 1u);
  api::NetworkRequestContainer& search = *network.held[0];
  // Joined at once, so the first answer is complete before the frame begins; only the second one
  // overlaps with it.
  std::thread([&] {
    search.OnRequestScheduled();
    search.OnSuccess(first.data(), static_cast<int64_t>(first.size()));
  }).join();
  std::thread late([&] {
    while (!go.load(std::memory_order_relaxed)) std::this_thread::yield();
    search.OnSuccess(second.data(), static_cast<int64_t>(second.size()));
    done.store(true, std::memory_order_relaxed);
  });
  renderer_->OnDrawFrame(CameraAt(10, 20, false), api::RenderOptions());
  go.store(true, std::memory_order_relaxed);  // the thread ends even when nothing was heard
  // Must come before renderer_.reset(), because the thread still uses `search`, which belongs to
  // the renderer.
  late.join();
  // The refusal carries the id of the first answer's photo, and without metadata, since the photo
  // was never taken in.
  EXPECT_EQ(callback.calls, (Calls{{kTooManyPending, "a", false}}));
  EXPECT_TRUE(renderer_->search_requests().empty());
  // Destroyed here and not by the fixture, because `network` and `callback` are locals that end
  // with the test.
  renderer_.reset();
}

// Keeps the requests it is handed, unanswered; the test answers them straight through the
// request, as a Java service does when it calls NetworkRequest_onSuccess on the request it got.
class KeepingNetwork : public api::NetworkService {
 public:
  // The pointers are borrowed, not owned. The list only grows, one request per round, and the test
  // uses just the newest, whose search is still open.
  void PerformRequest(api::NetworkRequest* request) override { held.push_back(request); }
  std::vector<api::NetworkRequest*> held;
};

// Two service threads answer one search at once, straight through the request, each with
// another photo: the answers are serialised under the request's mutex, one is taken whole and
// the caller hears it once. The threads start together on a relaxed flag, so that nothing but
// the request orders them.
TEST_F(RendererTest, DirectSearchAnswersFromTwoThreadsAreSerialised) {
  // Which thread gets in first is up to the scheduler, so the race is run several times to meet
  // different interleavings.
  constexpr int kRounds = 20;
  KeepingNetwork network;
  platform_.SetNetworkService(&network);
  Make(0);  // the found photo is refused at once: the caller hears code 2 inside the frame
  const std::string answers[] = {SearchAnswer("a"), SearchAnswer("b")};
  // Sized once and never grown: the renderer holds the address of an element during each round,
  // and a reallocation would move it.
  std::vector<RecordingCallback> callbacks(kRounds);
  for (int round = 0; round < kRounds; ++round) {
    // A new radius each round makes a new search, so no round can be taken for a repeat of an
    // earlier one.
    renderer_->Search(PanoramaId("q"), &callbacks[round], 10, 20, 50 + round);
    ASSERT_EQ(network.held.size(), static_cast<size_t>(round + 1));
    api::NetworkRequest* search = network.held.back();
    std::atomic<bool> go{false};
    std::vector<std::thread> java;
    for (const std::string& answer : answers) {
      // The request pointer is copied; `answer` and `go` are referenced, which holds because both
      // outlive the joins below.
      java.emplace_back([search, &answer, &go] {
        while (!go.load(std::memory_order_relaxed)) std::this_thread::yield();
        // This may come after the other thread's success, so the rounds also cover a late schedule
        // report.
        search->ReportScheduled();
        search->ReportSuccess(answer.data(), static_cast<int64_t>(answer.size()));
      });
    }
    go.store(true, std::memory_order_relaxed);
    // Both threads end before the frame, so only the two answers compete with each other, not with
    // the frame.
    for (std::thread& thread : java) thread.join();
    renderer_->OnDrawFrame(CameraAt(10, 20, false), api::RenderOptions());
    ASSERT_EQ(callbacks[round].calls.size(), 1u) << round;
    const auto& [status, id, withMetadata] = callbacks[round].calls[0];
    EXPECT_EQ(status, kTooManyPending);
    // Either photo is right, as long as the id is whole and belongs to one of the two answers.
    EXPECT_TRUE(id == "a" || id == "b") << id;
  }
  EXPECT_TRUE(renderer_->search_requests().empty());
  renderer_.reset();
}

// Giving up tells each waiting caller once, for searches and preparations alike. The id is empty
// even for the preparation, whose photo is known.
TEST_F(RendererTest, AbandonedCallbacksHearCode4Once) {
  SilentNetwork silent;
  platform_.SetNetworkService(&silent);
  RecordingCallback search, preparation;
  renderer_->Search(PanoramaId("q"), &search, 1, 2, 3);
  ASSERT_TRUE(renderer_->PreparePhoto(PanoramaId("p"), &preparation));
  renderer_->AbandonPendingCallbacks();
  EXPECT_EQ(search.calls, (Calls{{kPhotoAbandoned, "", false}}));
  EXPECT_EQ(preparation.calls, (Calls{{kPhotoAbandoned, "", false}}));
  EXPECT_TRUE(renderer_->search_requests().empty());
  EXPECT_TRUE(renderer_->photo_cache().pending().empty());
  // Later frames must not find the callbacks again: they are locals and end before renderer_ does.
  for (int i = 0; i < 2; ++i) renderer_->OnDrawFrame(CameraAt(10, 20), api::RenderOptions());
  EXPECT_EQ(search.calls.size(), 1u);
  EXPECT_EQ(preparation.calls.size(), 1u);
}

// Metadata without an image key gives no id to file the photo under, so the result is an empty id
// and the caller hears the failure at once. A null callback is accepted and simply not told.
TEST_F(RendererTest, CreatePhotoNeedsAnImageKey) {
  RecordingCallback callback;
  EXPECT_TRUE(renderer_->CreatePhoto(geo_photo_service::PhotoMetadata(), &callback).IsEmpty());
  EXPECT_EQ(callback.calls, (Calls{{kPhotoFailed, "", false}}));
  EXPECT_TRUE(renderer_->CreatePhoto(geo_photo_service::PhotoMetadata(), nullptr).IsEmpty());
  // With a key, the caller's metadata is used: no metadata request goes out.
  RecordingCallback made;
  const api::PhotoId id =
      renderer_->CreatePhoto(testing::MakePanoramaMetadata("made", 10, 20, 0), &made);
  EXPECT_EQ(id, PanoramaId("made"));
  EXPECT_TRUE(network_.requested_urls().empty());
}

// The cases fit comparing what is left of A under B, a * (1 - b), with b. For 1 and 0.5 that is
// 0.5 against 0.5, a tie, which goes to A; for 1 and 0.6 it is 0.4 against 0.6, so B. Both zero is
// a tie as well and gives A.
TEST_F(RendererTest, DominantPhotoIsBOnlyWhenStrictlyHeavier) {
  Serve("a");
  Serve("b");
  Ready("a");
  Ready("b");
  struct Case {
    float a, b;
    bool withB;
    const char* expected;
  };
  const Case cases[] = {
      {1, 0.5f, true, "a"}, {1, 0.6f, true, "b"}, {1, 1, false, "a"}, {0, 0.1f, true, "b"},
      {0, 0, true, "a"},
  };
  for (const Case& c : cases) {
    renderer_->SetPhotos(PanoramaId("a"), c.withB ? PanoramaId("b") : api::PhotoId());
    Photo* photo = renderer_->GetDominantPhoto(Opacities(c.a, c.b));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->id.GetId(), c.expected) << c.a << " " << c.b;
  }
  // With no photo shown the result is null whatever the opacities, so callers have to check it.
  renderer_->SetPhotos(api::PhotoId(), api::PhotoId());
  EXPECT_EQ(renderer_->GetDominantPhoto(Opacities(1, 1)), nullptr);
}

TEST_F(RendererTest, RouteAndRouteArrow) {
  // Takes degrees and stores radians. The turn is the first angle less the second: 90 - 0 gives a
  // quarter turn, and -30 - 60 = -90 further down gives a quarter turn the other way.
  renderer_->SetRouteArrow(90, 0);
  EXPECT_FLOAT_EQ(renderer_->route_arrow_turn(), static_cast<float>(kHalfPi));
  EXPECT_FLOAT_EQ(renderer_->route_arrow_heading(), static_cast<float>(kHalfPi));
  EXPECT_TRUE(renderer_->route_arrow_visible());
  renderer_->ClearRouteArrow();
  EXPECT_FALSE(renderer_->route_arrow_visible());
  renderer_->SetRouteArrow(-30, 60);
  EXPECT_FLOAT_EQ(renderer_->route_arrow_turn(), static_cast<float>(-kHalfPi));
  renderer_->PushBackRouteVertex(1, 2, 3);
  renderer_->InsertRouteEdge(0, 7);  // names a vertex that does not exist: only stored
  EXPECT_EQ(renderer_->route_geometry().vertices.size(), 1u);
  EXPECT_EQ(renderer_->route_geometry().edges.size(), 1u);
  renderer_->ClearRoute();
  EXPECT_TRUE(renderer_->route_geometry().vertices.empty());
  EXPECT_TRUE(renderer_->route_geometry().edges.empty());
  // The fixture's renderer is made without swipe, so there is no swipe object to get and no rail
  // to locate.
  EXPECT_EQ(renderer_->GetSwipe(), nullptr);
  // Filled with a marker to show that a failed LocateRail leaves the output as it was.
  double out[4] = {7, 7, 7, 7};
  EXPECT_FALSE(renderer_->LocateRail(CameraAt(1, 2), api::RenderOptions(), out));
  EXPECT_EQ(out[0], 7);
  EXPECT_FALSE(renderer_->FindClickTarget(CameraAt(1, 2), 31, api::RenderOptions(), 0, 0)
                   .DidHit());
}

// With a limit of 0 PreparePhoto returns false and calls the callback before it returns, with the
// id that was refused. The threading tests above rely on this to have a search complete within a
// single frame.
TEST_F(RendererTest, PendingLimitZeroAcceptsNothing) {
  Make(0);
  Serve("a");
  RecordingCallback callback;
  EXPECT_FALSE(renderer_->PreparePhoto(PanoramaId("a"), &callback));
  EXPECT_EQ(callback.calls, (Calls{{kTooManyPending, "a", false}}));
  EXPECT_EQ(renderer_->photo_cache().capacity(), 0u);
}

// Any unsigned comparison with the limit then passes, so the code that checks it needs no special
// case for "no limit".
TEST_F(RendererTest, NegativeLimitSetsNoBound) {
  Make(-1);
  EXPECT_EQ(renderer_->photo_cache().capacity(), UINT64_MAX);
  EXPECT_EQ(renderer_->photo_cache().pendingLimit(), UINT64_MAX);
}

TEST_F(RendererTest, ClearCacheKeepsTheShownPhotos) {
  for (const char* name : {"a", "b", "c"}) {
    Serve(name);
    Ready(name);
  }
  renderer_->SetPhotos(PanoramaId("b"), api::PhotoId());
  // All three photos are ready, but only "b" is in a slot; "a" and "c" are dropped although
  // nothing is wrong with them.
  renderer_->ClearCache();
  ASSERT_EQ(renderer_->photo_cache().photos().size(), 1u);
  EXPECT_EQ(renderer_->photo_cache().photos().front().first, PanoramaId("b"));
}

TEST_F(RendererTest, FrameWithoutLocationTakesAnswersButNeitherDrawsNorTrims) {
  TileRequestCache& tiles = renderer_->tile_request_cache();
  // More tiles than a drawing frame leaves in the cache, so that trimming shows: 60 before it, 50
  // after.
  for (int i = 0; i < 60; ++i) {
    tiles.Insert({PanoramaId("t"), i, 0, 1},
                 std::make_unique<PhotoTileRequest>("", TileKey{i, 0, 1}, true));
  }
  Serve("a");
  RecordingCallback callback;
  ASSERT_TRUE(renderer_->PreparePhoto(PanoramaId("a"), &callback));
  for (int i = 0; i < 4 && callback.calls.empty(); ++i) {
    // Photo A is at full opacity, so it is the missing location alone that keeps this frame from
    // drawing and trimming.
    renderer_->OnDrawFrame(CameraAt(10, 20, false), Opacities(1, 0));
    scheduler_.RunAll();
  }
  EXPECT_EQ(callback.calls.size(), 1u);
  EXPECT_EQ(tiles.size(), 60u);
  renderer_->OnDrawFrame(CameraAt(10, 20), Opacities(1, 0));
  EXPECT_EQ(tiles.size(), 50u);
}

// The tiles of a freshly shown photo cross-fade from the root tile over 150 ms; while any
// fades, one redraw task is outstanding.
TEST_F(RendererTest, CrossFadeAndRedrawTask) {
  Serve("a");
  Ready("a");
  renderer_->SetPhotos(PanoramaId("a"));
  // The narrow view asks for tiles finer than the root, which is what gives the photo something to
  // fade to.
  Frame(Opacities(1, 0), 2);
  ASSERT_EQ(scheduler_.pending(), 1u);
  const RedrawTask* first = &renderer_->redraw_task();
  EXPECT_TRUE(first->scheduled);
  PhotoSphereProgram& program = *renderer_->photo_program();
  // Reads back the value GL holds from the last draw. The -1 stays if GL refuses the query, so a
  // wrong program or location fails the check and does not pass as 0.
  const auto j = [&] {
    float value = -1;
    glGetUniformfv(program.programId(), program.j.UniformLocation(), &value);
    return value;
  };
  // Half of the 150 ms, hence the 0.5 below.
  clock_.AdvanceMilliseconds(75);
  Frame(Opacities(1, 0), 2);
  EXPECT_FLOAT_EQ(j(), 0.5f);
  EXPECT_EQ(scheduler_.pending(), 1u);  // still the first task
  scheduler_.RunAll();
  EXPECT_TRUE(renderer_->redraw_task().ran);
  // 100 ms into the fade, still short of 150, so the frame has to ask for another redraw now that
  // the first task has run.
  clock_.AdvanceMilliseconds(25);
  Frame(Opacities(1, 0), 2);
  EXPECT_EQ(scheduler_.pending(), 1u);  // a new task after the first one ran
  EXPECT_FALSE(renderer_->redraw_task().ran);
  // Long after every change the fades are over and nothing is scheduled.
  clock_.AdvanceMilliseconds(1000);
  Frame(Opacities(1, 0), 2);
  // Runs the task left over from the frame at 100 ms. Only then does a count of 0 after the next
  // frame prove that it scheduled nothing itself.
  scheduler_.RunAll();
  Frame(Opacities(1, 0), 2);
  EXPECT_EQ(scheduler_.pending(), 0u);
  for (const TileSlot* slot : renderer_->GetDominantPhoto(Opacities(1, 0))->visibleSlots) {
    EXPECT_EQ(slot->previous, slot->current);
  }
}

// The test clears to black and serves an opaque red panorama, so anything drawn would change the
// centre pixel. Nothing fades either, so no redraw is asked for.
TEST_F(RendererTest, PhotoAOpacityZeroDrawsNothing) {
  Serve("a");
  Ready("a");
  renderer_->SetPhotos(PanoramaId("a"));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Frame(Opacities(0, 0));
  EXPECT_EQ(context_->PixelAt(kSurface / 2, kSurface / 2), (testing::Rgba{0, 0, 0, 255}));
  EXPECT_EQ(scheduler_.pending(), 0u);
}

TEST_F(RendererTest, PhotoBBlendsOverPhotoA) {
  Serve("a", {255, 0, 0, 255});
  Serve("b", {0, 0, 255, 255});
  Ready("a");
  Ready("b");
  renderer_->SetPhotos(PanoramaId("a"), PanoramaId("b"));
  // Each step is longer than the 150 ms fade, so the tiles are fully faded in by the last frame.
  // The surface is cleared every time, as B would otherwise blend over what the frame before had
  // left.
  for (int i = 0; i < 3; ++i) {
    clock_.AdvanceMilliseconds(200);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Frame(Opacities(1, 0.5f));
  }
  const testing::Rgba pixel = context_->PixelAt(kSurface / 2, kSurface / 2);
  // Half of B over A leaves 255 * 0.5 = 127.5 of red and adds as much blue; the tolerance covers
  // rounding.
  EXPECT_NEAR(pixel[0], 128, 2);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_NEAR(pixel[2], 128, 2);
}

TEST_F(RendererTest, NewSurfaceUploadsAgainWithoutNewRequests) {
  Serve("a");
  Ready("a");
  renderer_->SetPhotos(PanoramaId("a"));
  Frame(Opacities(1, 0));
  Photo* photo = renderer_->GetDominantPhoto(Opacities(1, 0));
  ASSERT_NE(photo, nullptr);
  ASSERT_EQ(photo->rootTileRequest.state, kRequestUploaded);
  // Noted before the new surface, which drops this texture.
  const GLuint oldName = photo->rootTileRequest.texture->name();
  const size_t urls = network_.requested_urls().size();
  const size_t tiles = renderer_->tile_request_cache().size();
  const int uploads = images_.uploads();
  // Only the GL side is lost. The request goes back from uploaded to answered, so the next frame
  // uploads the image it already has and asks the network for nothing.
  renderer_->OnSurfaceCreated();
  EXPECT_EQ(photo->rootTileRequest.state, kRequestAnswered);
  EXPECT_EQ(glIsTexture(oldName), GL_FALSE);
  clock_.AdvanceMilliseconds(200);
  Frame(Opacities(1, 0));
  EXPECT_EQ(photo->rootTileRequest.state, kRequestUploaded);
  EXPECT_GT(images_.uploads(), uploads);
  EXPECT_EQ(network_.requested_urls().size(), urls);
  EXPECT_EQ(renderer_->tile_request_cache().size(), tiles);
}

TEST_F(RendererTest, TileLevelFromTheScreen) {
  Serve("a");
  Ready("a");
  Photo* photo = renderer_->photo_cache().Find(PanoramaId("a"))->get();
  // The level is worked out from the camera and the photo alone, without a frame, so one ready
  // photo serves for all the values below.
  const auto level = [&](float fieldOfView, double density) {
    return ChooseTileLevel(ViewCamera(CameraAt(10, 20, true, fieldOfView)), *photo, density);
  };
  // 6656 image pixels over pi radians against 16 pixels over 2 degrees: 5 - log2(4.63).
  EXPECT_EQ(level(2, 1), 2);
  // 5 - log2(4.63) is about 2.79, cut to 2. The expectations fit a density that counts only above
  // 2.1875: twice that takes one level off, 2.79 - 1 = 1.79, cut to 1.
  for (const double density : {1.0, 1.5, 2.0, 2.1875}) EXPECT_EQ(level(2, density), 2) << density;
  EXPECT_EQ(level(2, 2.1875 * 2), 1);
  // 160 pixels per degree would need about level 7, beyond what the photo has. At 60 degrees the
  // sum falls below zero and is held at 0.
  EXPECT_EQ(level(0.1f, 1), 5);  // clamped to maxZoom
  EXPECT_EQ(level(60, 1), 0);
  EXPECT_EQ(level(0, 1), 0);     // no field of view
  // NaN fails every ordinary comparison and so slips through a plain clamp, and turning it into an
  // integer is undefined; the result must be level 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(level(2, nan), 0);
  EXPECT_EQ(level(std::numeric_limits<float>::quiet_NaN(), 1), 0);
  EXPECT_EQ(level(2, std::numeric_limits<double>::infinity()), 0);
  // A frame with NaN options draws without trouble.
  renderer_->SetPhotos(PanoramaId("a"));
  api::RenderOptions options = Opacities(1, 0);
  options.displayDensity = std::numeric_limits<float>::quiet_NaN();
  Frame(options, 2);
}

TEST_F(RendererTest, NoRoadLabelsWhileTheRouteArrowShows) {
  geo_photo_service::PhotoMetadata metadata = testing::MakePanoramaMetadata("a", 10, 20, 0);
  // Gives the photo a named road, so that the first check, with no requests, is down to the arrow
  // and not to a lack of names.
  testing::AddRouteAnnotation(metadata.mutable_navigation_channel(0), {"Main Street"}, {90});
  testing::ServePanorama(config_, metadata, &network_, &images_, 2);
  Ready("a");
  renderer_->SetPhotos(PanoramaId("a"));
  api::RenderOptions options = Opacities(1, 0);
  options.roadLabelOpacity = 1;
  renderer_->SetRouteArrow(10, 0);
  Frame(options);
  EXPECT_TRUE(renderer_->road_labels().requests.empty());
  renderer_->ClearRouteArrow();
  Frame(options);
  EXPECT_EQ(renderer_->road_labels().requests.size(), 1u);
  EXPECT_EQ(renderer_->road_labels().photoId, PanoramaId("a"));
}

TEST_F(RendererTest, BadMetadataCompletesWithCode3) {
  const std::string good =
      testing::MetadataAnswer({testing::MakePanoramaMetadata("m", 10, 20, 0)});
  std::string flipped = good;
  // Changes every seventh byte, beginning with the first, so tags, lengths and contents are all
  // likely to be hit.
  for (size_t i = 0; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
  struct Case {
    const char* name;
    std::string answer;
  };
  // The name doubles as the photo id, which gives each case its own URL and a photo not seen
  // before. The last case parses well and fails for its zero sizes alone.
  const Case cases[] = {
      {"unparsable", "\xff\xff\xff\xff"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"flipped", flipped},
      {"zero_size",
       testing::MetadataAnswer({testing::MakePanoramaMetadata("zero_size", 10, 20, 0, 0, 0, 0)})},
  };
  for (const Case& c : cases) {
    network_.SetResponse(BuildPhotoMetadataUrl(config_, PanoramaId(c.name)), c.answer);
    RecordingCallback callback;
    ASSERT_TRUE(renderer_->PreparePhoto(PanoramaId(c.name), &callback));
    for (int i = 0; i < 4 && callback.calls.empty(); ++i) {
      Frame(Opacities(1, 0));
      scheduler_.RunAll();
    }
    // Unlike a failed search, a failed preparation reports the id, because the caller named the
    // photo.
    EXPECT_EQ(callback.calls, (Calls{{kPhotoFailed, c.name, false}})) << c.name;
  }
}

TEST_F(RendererTest, TruncatedDepthMapFallsBackToTheResetState) {
  geo_photo_service::PhotoMetadata metadata = testing::MakePanoramaMetadata("d", 10, 20, 0);
  testing::DepthMapSpec depth;
  depth.width = 2;
  depth.height = 1;
  depth.indices = {1, 0};
  depth.planes = {{0, 0, 1, 2.5f}};
  // Keeps only the first 20 bytes of a valid 2 x 1 map. Ready below still has to succeed: a depth
  // map that cannot be read costs the photo its depth, not its place in the cache.
  testing::SetDepthOverlay(metadata.mutable_navigation_channel(0),
                           testing::WriteDepthMap(depth).substr(0, 20));
  testing::ServePanorama(config_, metadata, &network_, &images_, 2);
  Ready("d");
  renderer_->SetPhotos(PanoramaId("d"));
  Frame(Opacities(1, 0), 2);
  Photo* photo = renderer_->GetDominantPhoto(Opacities(1, 0));
  ASSERT_NE(photo, nullptr);
  // Checks the type key first, since the static_cast below has no check of its own.
  ASSERT_TRUE(photo->geometry->depth().IsInstanceOf(&DepthMap::kTypeKey));
  const auto& map = static_cast<const DepthMap&>(photo->geometry->depth());
  // A width of 1 and not the 2 that was written shows that nothing of the cut map was used; the
  // distance is then 100 at any position.
  EXPECT_EQ(map.width(), 1u);
  const double uv[2] = {0.3, 0.6};
  EXPECT_DOUBLE_EQ(map.DistanceAt(uv), 100);
}

// Frames over mutated fixture answers, with shown photos, searches and odd options: nothing
// may crash or read out of bounds (the sanitizer build watches).
TEST_F(RendererTest, RandomFramesOverMutatedAnswers) {
  // A fixed seed, and a generator whose sequence the C++ standard lays down, so a failing run can
  // be repeated exactly.
  std::mt19937 random(92);
  for (int round = 0; round < 12; ++round) {
    const std::string name = "r" + std::to_string(round);
    geo_photo_service::PhotoMetadata metadata = testing::MakePanoramaMetadata(name, 10, 20, 0);
    testing::SetDepthOverlay(metadata.mutable_navigation_channel(0), std::string(9, '\x08'));
    std::string answer = testing::MetadataAnswer({metadata});
    // Between none and three single bit flips, so some rounds run over an intact answer.
    for (int flips = random() % 4; flips > 0; --flips) {
      answer[random() % answer.size()] ^= static_cast<char>(1 << (random() % 8));
    }
    testing::ServePanorama(config_, metadata, &network_, &images_, 2);
    // Has to follow ServePanorama, which registers the intact metadata for this same photo.
    network_.SetResponse(BuildPhotoMetadataUrl(config_, PanoramaId(name)), answer);
    // Kept in the fixture and not in the loop, because a damaged round may leave its callback
    // pending for later rounds. For the same reason the result of PreparePhoto is not checked.
    RecordingCallback& callback = ready_[name];
    renderer_->PreparePhoto(PanoramaId(name), &callback);
    renderer_->Search(PanoramaId(name), &callback, 10, 20, round);
    for (int frame = 0; frame < 6; ++frame) {
      api::RenderOptions options = Opacities(static_cast<float>(random() % 3) / 2,
                                             static_cast<float>(random() % 3) / 2);
      options.displayDensity = static_cast<float>(random() % 5);
      options.roadLabelOpacity = 1;
      // The second photo may belong to a round still to come; its slot then stays empty.
      renderer_->SetPhotos(PanoramaId(name), PanoramaId("r" + std::to_string(random() % 12)));
      clock_.AdvanceMilliseconds(random() % 200);
      Frame(options, static_cast<float>(random() % 90));
      scheduler_.RunAll();
    }
  }
  renderer_->AbandonPendingCallbacks();
}

// Metres east, north and up of (lat 10, lng 20, altitude 2.5) as (longitude, latitude, altitude).
std::array<double, 3> Local(double east, double north, double up = 0) {
  // A degree of longitude shrinks with the cosine of the latitude, so metres east are divided by
  // the smaller length at latitude 10, while metres north use the full one. At about 111 km per
  // degree, 10 m north adds some 0.00009 degrees.
  const double metresPerDegree = kEarthRadiusMeters * kDegreesToRadians;
  return {20 + east / (metresPerDegree * std::cos(10 * kDegreesToRadians)),
          10 + north / metresPerDegree, 2.5 + up};
}

lumo_shared::geom::Camera LookingNorth(float tilt) {
  lumo_shared::geom::Camera camera = CameraAt(10, 20);
  camera.mutable_rotation()->set_heading(0);
  camera.mutable_rotation()->set_tilt(tilt);
  return camera;
}

// The pixel at which `world` (earth-centred) is seen.
Vector2d PixelOf(const lumo_shared::geom::Camera& camera, const Vector3d& world) {
  // Normalised device coordinates run from -1 to 1 with y upwards, pixels from 0 to 16 with y
  // downwards, hence the flipped sign for y: (0, 0) lands on pixel (8, 8) and (-1, 1) on (0, 0).
  const ViewCamera view(camera);
  const Vector3d ndc = TransformPoint(view.viewProjection, world);
  return {(ndc.x + 1) / 2 * kSurface, (1 - ndc.y) / 2 * kSurface};
}

// Shows a black panorama "c" at the camera's position with one neighbour "n", 10 m north, and
// swipe switched on so that there is a rail set to query.
class RailQueryTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // Replaces the renderer the base class has just made, and so must come before Ready, or "c"
    // would be lost with it.
    Make(8, true);
    geo_photo_service::PhotoMetadata metadata = testing::MakePanoramaMetadata("c", 10, 20, 0);
    const std::array<double, 3> north = Local(0, 10);
    // Local gives longitude first, AddTarget takes latitude first, hence the swapped indices.
    const int n = testing::AddTarget(metadata.mutable_navigation_channel(0), 3, "n", north[1],
                                     north[0], 2.5f);
    testing::AddNeighbor(metadata.mutable_navigation_channel(0), n);
    testing::ServePanorama(config_, metadata, &network_, &images_, 2,
                           [](const TileKey&) { return testing::Rgba{0, 0, 0, 255}; });
    Ready("c");
    renderer_->SetPhotos(PanoramaId("c"));
  }
  // Writes the geometry directly, so the queries can be tested without an area graph. Edges hold
  // indices into `vertices`, and their order matters when distances are equal.
  void SetRails(const std::vector<std::array<double, 3>>& vertices,
                const std::vector<std::pair<int32_t, int32_t>>& edges) {
    renderer_->rail_set()->geometry.vertices = vertices;
    renderer_->rail_set()->geometry.edges = edges;
  }
  // The centre of the hit sphere of n's arrow, in the photo's frame.
  Vector3d ArrowCentre(const lumo_shared::geom::Camera& camera) {
    Photo* photo = renderer_->photo_cache().Find(PanoramaId("c"))->get();
    EXPECT_EQ(photo->metadataRequest.neighbors.size(), 1u);
    // The arrow's anchor is worked out from the camera, so the centre holds only for the camera
    // passed in, and a tap has to use the same one.
    const FrameContext frame(ViewCamera(camera), photo->GetPose());
    const Vector3d anchor = ArrowAnchor(frame);
    // The product turns the point by the neighbour's rotation first and then moves it to the
    // anchor, so the 0.6 is measured along the arrow itself.
    return TransformPoint(Multiply(Translation(anchor.x, anchor.y, anchor.z),
                                   photo->metadataRequest.neighbors[0].rotation),
                          {0, 0.6, 0});
  }
  bool Locate(float railOpacity, double out[4]) {
    api::RenderOptions options = Opacities(1, 0);
    options.uiSwipeRailOpacity = railOpacity;
    return renderer_->LocateRail(LookingNorth(70), options, out);
  }
};

TEST_F(RailQueryTest, LocateRailFindsTheNearestEdgeWithin5m) {
  // An east-west edge 1 m north of the camera (3.6 m ahead once on the ground), another 4 m
  // further north, beyond 5 m from the eye.
  SetRails({Local(-2, 1), Local(2, 1), Local(-2, 5), Local(2, 5)}, {{2, 3}, {0, 1}});
  // Receives two points: the nearest one on the rail, then another on the same edge that gives its
  // direction.
  double out[4] = {9, 9, 9, 9};
  ASSERT_TRUE(Locate(1, out));
  EXPECT_NEAR(out[0], 0, 1e-6);    // straight below the centre
  EXPECT_LT(out[1], 0);
  EXPECT_GT(out[1], -0.5);
  EXPECT_LT(out[2], -0.1);         // the other point: the edge's first end, to the left
  EXPECT_NEAR(out[3], out[1], 1e-6);
  // Negative opacity still locates; 0 does not.
  EXPECT_TRUE(Locate(-1, out));
  double untouched[4] = {9, 9, 9, 9};
  EXPECT_FALSE(Locate(0, untouched));
  EXPECT_EQ(untouched[0], 9);
  // Only the far edge: nothing within 5 m.
  SetRails({Local(-2, 5), Local(2, 5)}, {{0, 1}});
  EXPECT_FALSE(Locate(1, untouched));
  EXPECT_EQ(untouched[0], 9);
}

TEST_F(RailQueryTest, LocateRailKeepsTheFirstOfEqualEdgesAndPointsAlongTheRail) {
  // The same edge twice, the second reversed: the first is kept (its first end is to the left).
  SetRails({Local(-2, 1), Local(2, 1)}, {{0, 1}, {1, 0}});
  double out[4];
  ASSERT_TRUE(Locate(1, out));
  EXPECT_LT(out[2], 0);
  // Nearest at the edge's first end: the direction point is its second end.
  SetRails({Local(0, 1), Local(3, 2.5)}, {{0, 1}});
  ASSERT_TRUE(Locate(1, out));
  EXPECT_NEAR(out[0], 0, 1e-6);
  EXPECT_GT(out[2], 0.1);
  EXPECT_GT(out[3], out[1]);
}

TEST_F(RailQueryTest, ClicksOnArrowsAndRails) {
  // The rails: c under the camera, p 20 m north (3 m west) and q 20 m north (9 m east); the
  // edge c-p runs under the arrow of n, the neighbour 10 m north, which no rail covers.
  testing::AreaMapOptions options;
  options.origin_longitude = 20;
  options.origin_latitude = 10;
  options.altitude = 2.5;
  testing::AreaMapBuilder map("c-p-q", options);
  map.Place('p', Local(-3, 20)[0], Local(-3, 20)[1]);
  map.Place('q', Local(9, 20)[0], Local(9, 20)[1]);
  map.ServeCentre(&network_, config_, 20, 10, map.PageOf('c'));
  AreaConnectivityGraph& graph = *renderer_->area_connectivity();
  // The rails below need the centre answer and its page to have arrived, and the graph takes
  // answers in a later update than the one that asks for them.
  for (int i = 0; i < 2; ++i) graph.Update(ViewCamera(CameraAt(10, 20)), nullptr, &network_);
  renderer_->rail_set()->SetAnchor(map.Photo('c'));
  ASSERT_EQ(renderer_->rail_set()->vertices.size(), 3u);
  ASSERT_TRUE(renderer_->rail_set()->complete);

  const lumo_shared::geom::Camera camera = LookingNorth(80);
  api::RenderOptions shown = Opacities(1, 0);
  shown.uiNavArrowOpacity = 1;
  shown.uiSwipeRailOpacity = 1;
  Photo* photo = renderer_->GetDominantPhoto(shown);
  ASSERT_NE(photo, nullptr);
  const ViewCamera view(camera);
  const Vector3d centre = ArrowCentre(camera);
  const Vector2d arrow = PixelOf(camera, TransformPoint(photo->GetPose().photoToWorld, centre));
  // A point of the far edge p-q, on the ground, away from c-p on the screen.
  const Vector3d offset = RailGroundOffset(renderer_->rail_set()->geometry, view);
  const std::array<double, 3> middle = Local(4, 20);
  const Vector2d rail = PixelOf(camera, LngLatAltToWorld(middle[0] + offset.x,
                                                         middle[1] + offset.y, 2.5 + offset.z));
  struct Case {
    const char* name;
    Vector2d tap;
    int mask;
    int expected;
    const char* id;
    double heading;  // of a rail hit: along the rail from its nearer end
  };
  // Headings run clockwise from north, so east comes first in atan2: 3 m west over 20 m north is
  // about -8.5 degrees.
  const double towardsP = std::atan2(-3, 20) * 180 / kPi;
  // The second and third cases show that an arrow wins over the rail beneath it. In the last, the
  // tapped point lies 5 m from q and 7 m from p, yet p is expected: it is the end nearer to the
  // camera, at about 20.2 m against 21.9 m, and from there the rail runs east, heading 90.
  const Case cases[] = {
      {"mask 0 on the arrow", arrow, 0, 0, "", 0},
      {"arrow", arrow, kClickArrow, kClickArrow, "n", 0},
      {"arrow over the rail c-p", arrow, kClickArrow | kClickTarget | kClickRail, kClickArrow, "n",
       0},
      {"rail under the arrow", arrow, kClickRail, kClickRail, "c", towardsP},
      {"far rail with the near limit", rail, kClickRail, 0, "", 0},
      {"far rail with the far limit", rail, kClickFarRail, kClickRail, "p", 90},
  };
  for (const Case& c : cases) {
    const api::ClickResult result =
        renderer_->FindClickTarget(camera, c.mask, shown, static_cast<float>(c.tap.x),
                                   static_cast<float>(c.tap.y));
    EXPECT_EQ(result.GetIntersection(), c.expected) << c.name;
    EXPECT_EQ(result.GetId().GetId(), c.id) << c.name;
    if (c.expected == kClickRail) {
      EXPECT_NEAR(result.GetClickLocation().rotation().heading(), c.heading, 1) << c.name;
      EXPECT_NEAR(result.GetClickLocation().rotation().tilt(), 90, 1) << c.name;  // level
    }
  }
  // Arrows hidden: the tap on the arrow finds nothing there.
  api::RenderOptions noArrows = shown;
  noArrows.uiNavArrowOpacity = 0;
  EXPECT_EQ(renderer_->FindClickTarget(camera, kClickArrow, noArrows, static_cast<float>(arrow.x),
                                       static_cast<float>(arrow.y))
                .GetIntersection(),
            0);
  // A ray starting inside the arrow's sphere never picks that arrow.
  lumo_shared::geom::Camera inside = camera;
  const Vector3d at = WorldToLngLatAlt(TransformPoint(photo->GetPose().photoToWorld, centre));
  inside.mutable_location()->set_lng_degrees(at.x);
  inside.mutable_location()->set_lat_degrees(at.y);
  inside.mutable_location()->set_altitude(at.z);
  EXPECT_EQ(renderer_->FindClickTarget(inside, kClickArrow, shown, kSurface / 2.0f,
                                       kSurface / 2.0f)
                .GetIntersection(),
            0);
}

// The panorama is black, so the pixel read at the end shows the rail's colour times its alpha and
// nothing else.
TEST_F(RendererTest, RailsUpdateTheGraphOnlyWhenShownAndBlendOnce) {
  Make(8, true);
  Serve("c", {0, 0, 0, 255});
  Ready("c");
  renderer_->SetPhotos(PanoramaId("c"));
  testing::AreaMapOptions layout;
  layout.origin_longitude = 20;
  layout.origin_latitude = 10;
  layout.altitude = 2.5;
  testing::AreaMapBuilder map("c-b", layout);
  map.Place('b', Local(0, 20)[0], Local(0, 20)[1]);
  map.ServeCentre(&network_, config_, 20, 10, map.PageOf('c'));
  const lumo_shared::geom::Camera camera = LookingNorth(70);
  api::RenderOptions options = Opacities(1, 0);
  // Wide enough for the sampled point, 4 m along the middle of the rail, to lie well inside the
  // strip.
  options.railWidthMeters = 3;
  clock_.AdvanceMilliseconds(1000);
  // The rail opacity is still unset here, so the frame must leave the graph alone: no centre
  // request, no pages.
  renderer_->OnDrawFrame(camera, options);
  EXPECT_EQ(renderer_->area_connectivity()->centre_request(), nullptr);  // not updated
  EXPECT_TRUE(renderer_->area_connectivity()->pages().empty());
  options.uiSwipeRailOpacity = 1;
  // The first frames ask for the area and take its answers; by the last one the rails are there to
  // draw.
  for (int i = 0; i < 3; ++i) {
    clock_.AdvanceMilliseconds(1000);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->OnDrawFrame(camera, options);
  }
  // The anchor's rails: c-b and b-c, two strips over each other.
  ASSERT_EQ(renderer_->rail_set()->geometry.edges.size(), 2u);
  const ViewCamera view(camera);
  const Vector3d offset = RailGroundOffset(renderer_->rail_set()->geometry, view);
  const std::array<double, 3> along = Local(0, 4);
  const Vector2d pixel = PixelOf(camera, LngLatAltToWorld(along[0] + offset.x,
                                                          along[1] + offset.y, 2.5 + offset.z));
  // PixelOf counts rows from the top and PixelAt from the bottom, as GL does, so the row is turned
  // over.
  const testing::Rgba seen =
      context_->PixelAt(static_cast<int>(pixel.x), kSurface - 1 - static_cast<int>(pixel.y));
  // Blended once, green is 180 * 0.753, about 136. Both strips blended in turn would give 1 -
  // 0.247 * 0.247 = 0.94 and a green of about 169, far outside the tolerance.
  const double alpha = 192 / 255.0;
  EXPECT_NEAR(seen[0], 31 * alpha, 3);
  EXPECT_NEAR(seen[1], 180 * alpha, 3);
  EXPECT_NEAR(seen[2], 250 * alpha, 3);
}

// A target map of one cell naming one photo, over a depth map of one plane: a wall 5 m north,
// or the ground 2.5 m below.
TEST_F(RendererTest, TargetMapClicksKeepTheSurfacePointOnlyOnWalls) {
  const std::string pano = "PANO_0123456789abcdefgh";  // 23 bytes: the map keeps 22
  struct Case {
    const char* name;
    std::array<float, 4> plane;
    bool located;
  };
  // A plane is a normal and an offset whose sum with the point is zero: y - 5 = 0 is the wall 5 m
  // north, z + 2.5 = 0 the ground 2.5 m below the camera.
  const Case cases[] = {{"wall", {0, 1, 0, -5}, true}, {"ground", {0, 0, 1, 2.5f}, false}};
  for (const Case& c : cases) {
    geo_photo_service::PhotoMetadata metadata = testing::MakePanoramaMetadata(c.name, 10, 20, 0);
    testing::DepthMapSpec depth;
    depth.width = 2;  // a 1 x 1 grid would be the reset state
    depth.height = 1;
    // Both cells point at the second entry of `planes`; the first is a filler with a zero normal.
    depth.indices = {1, 1};
    depth.planes = {{0, 0, 0, 0}, c.plane};
    testing::SetDepthOverlay(metadata.mutable_navigation_channel(0), testing::WriteDepthMap(depth));
    testing::TargetMapSpec targets;
    targets.width = 1;
    targets.height = 1;
    targets.cells = {1};
    targets.ids = {pano};
    testing::SetTargetOverlay(metadata.mutable_navigation_channel(0),
                              testing::WriteTargetMap(targets));
    testing::ServePanorama(config_, metadata, &network_, &images_, 2);
    Ready(c.name);
    renderer_->SetPhotos(PanoramaId(c.name));
    const lumo_shared::geom::Camera camera = LookingNorth(90);
    const api::ClickResult none =
        renderer_->FindClickTarget(camera, kClickArrow | kClickRail, Opacities(1, 0), 8, 8);
    EXPECT_FALSE(none.DidHit()) << c.name;
    const api::ClickResult hit =
        renderer_->FindClickTarget(camera, kClickTarget, Opacities(1, 0), 8, 8);
    EXPECT_EQ(hit.GetIntersection(), kClickTarget) << c.name;
    EXPECT_EQ(hit.GetId(), api::PhotoId::FromQuenbyPanoId(pano.substr(0, 22))) << c.name;
    const lumo_shared::geom::Camera& at = hit.GetClickLocation();
    // The photo is found on both surfaces, but only the wall gives the hit a location; a caller
    // has to check has_location() before reading one.
    EXPECT_EQ(at.has_location(), c.located) << c.name;
    if (c.located) {
      // The tolerance of 1e-6 degrees is about 11 cm on the ground, so the point must really lie
      // on the wall.
      EXPECT_NEAR(at.location().lat_degrees(), Local(0, 5)[1], 1e-6) << c.name;
      EXPECT_NEAR(at.location().lng_degrees(), 20, 1e-5) << c.name;
    }
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
