// Fakes of the four Java platform services for the viewer's tests. They answer through the
// real request containers, from fixture bytes and images registered beforehand, either at once
// (inside the Perform call) or from a thread of their own, as the Java side would. Test-only.
// Fixtures are set before requests are made; the fakes' own state is guarded by a mutex, and
// their destructors wait for their answer threads.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_FAKE_SERVICES_H_
#define ZUD_IMAGERY_VIEWER_TESTING_FAKE_SERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imagery/viewer/api/android_services.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/request_containers.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {

enum class AnswerMode { kImmediate, kThread };

// The failure code the fakes report for a URL (or text) without a fixture.
inline constexpr int kNotFoundCode = 404;

// Runs answers at once or on threads joined by Wait() (and by the destructor).
class Answerer {
 public:
  explicit Answerer(AnswerMode mode) : mode_(mode) {}
  ~Answerer() { Wait(); }
  void Answer(std::function<void()> answer);
  void Wait();

 private:
  AnswerMode mode_;
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

// RGBA images on the Java side, by id, that UploadImage puts into the bound texture.
class FixtureImages {
 public:
  struct Entry {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
  };
  void Add(int32_t id, Entry entry);
  // glTexImage2D of the image into the bound GL_TEXTURE_2D; false for an unknown id.
  bool Upload(int32_t id);
  int uploads() const;

 private:
  mutable std::mutex mu_;
  std::map<int32_t, Entry> images_;
  int uploads_ = 0;
};

class FakeNetworkService : public api::NetworkService {
 public:
  explicit FakeNetworkService(AnswerMode mode = AnswerMode::kImmediate) : answerer_(mode) {}
  void SetResponse(const std::string& url, const std::string& bytes);
  void SetFailure(const std::string& url, int code);
  // Wraps the request in a container, reports it scheduled, then its bytes or failure, and
  // deletes the container.
  void PerformRequest(api::NetworkRequest* request) override;
  void Wait() { answerer_.Wait(); }
  std::vector<std::string> requested_urls() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> responses_;
  std::map<std::string, int> failures_;
  std::vector<std::string> requested_;
  Answerer answerer_;
};

// Keeps every request's container unanswered until the test answers through it; the
// containers live as long as the service. A container may be used from any thread, `held`
// only from the thread that hands the requests out.
class HoldingNetworkService : public api::NetworkService {
 public:
  void PerformRequest(api::NetworkRequest* request) override {
    held.push_back(std::make_unique<api::NetworkRequestContainer>(request));
  }
  std::vector<std::unique_ptr<api::NetworkRequestContainer>> held;
};

// The Android image path: a fixture URL (or encoded bytes) names a Java-side image, handed to
// the request with SetAndroidImageForRequest and uploaded by UploadImage. With `pixel_images`
// the answer is instead a plain Image holding the fixture's RGBA pixels.
class FakeImageService : public AndroidPlatformImageService {
 public:
  explicit FakeImageService(AnswerMode mode = AnswerMode::kImmediate, bool pixel_images = false)
      : pixel_images_(pixel_images), answerer_(mode) {}
  // `key` is a URL or the encoded bytes of a decode request.
  void AddImage(const std::string& key, int32_t id, FixtureImages::Entry image);

  void PerformImageRequest(api::ImageRequest* request) override;
  void PerformImageRequest(api::ImageRequest* request, int priority) override;
  void CancelImageRequest(api::ImageRequest* request) override;
  void PerformDecodeRequest(api::ImageRequest* request, const std::string& bytes) override;
  bool UploadImage(int androidImageId) override { return images_.Upload(androidImageId); }

  void Wait() { answerer_.Wait(); }
  int cancels() const;
  int uploads() const { return images_.uploads(); }

 private:
  void Answer(api::ImageRequest* request, const std::string* key);

  bool pixel_images_;
  mutable std::mutex mu_;
  std::map<std::string, int32_t> ids_;
  std::map<int32_t, FixtureImages::Entry> entries_;
  int cancels_ = 0;
  FixtureImages images_;
  Answerer answerer_;
};

class FakeTextService : public AndroidPlatformTextService {
 public:
  explicit FakeTextService(AnswerMode mode = AnswerMode::kImmediate) : answerer_(mode) {}
  void AddText(const std::string& text, int32_t id, FixtureImages::Entry image);

  void PerformTextRequest(api::TextRequest* request) override;
  void SetTextFont(int style, const std::string& font_name) override;
  bool UploadImage(int androidImageId) override { return images_.Upload(androidImageId); }
  void Wait() { answerer_.Wait(); }

 private:
  mutable std::mutex mu_;
  std::map<std::string, int32_t> ids_;
  std::map<int32_t, std::string> fonts_;
  FixtureImages images_;
  Answerer answerer_;
};

// Keeps every scheduled task's container until RunAll (runs, then deletes the containers) or
// DropAll (deletes them unrun).
class FakeSchedulingService : public api::SchedulingService {
 public:
  void ScheduleTask(api::Task* task, int n) override;
  void RunAll();
  void DropAll();
  size_t pending() const;

 private:
  std::vector<std::unique_ptr<api::TaskContainer>> TakeAll();

  mutable std::mutex mu_;
  std::vector<std::unique_ptr<api::TaskContainer>> containers_;
};

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_TESTING_FAKE_SERVICES_H_
