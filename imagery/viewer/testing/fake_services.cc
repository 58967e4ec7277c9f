/*
 * Answers platform requests from fixture maps, through the same container callbacks a real service
 * would use. Each request is wrapped in a container and captured in a closure, which Answerer runs
 * on the spot or on a new thread. The closure copies its fixture under mu_ and releases the lock
 * before it reports a result, so a callback can make another request or add a fixture without
 * deadlock. Scheduled tasks take another path: they queue up until the test runs or drops them.
 */
#include "imagery/viewer/testing/fake_services.h"

#include <GLES2/gl2.h>

#include <utility>

namespace geo_imagery_viewer_lib_render {
namespace testing {

void Answerer::Answer(std::function<void()> answer) {
  // Runs without holding mu_, so an answer may itself lead to another answer on the same thread.
  if (mode_ == AnswerMode::kImmediate) {
    answer();
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  threads_.emplace_back(std::move(answer));
}

void Answerer::Wait() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Takes the threads out under the lock but joins them outside it, because a running answer may
    // need mu_ to start another. A thread added after the swap is left for the next call.
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

void FixtureImages::Add(int32_t id, Entry entry) {
  std::lock_guard<std::mutex> lock(mu_);
  images_[id] = std::move(entry);
}

// Needs a current GL context on the calling thread, with the target texture bound.
bool FixtureImages::Upload(int32_t id) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = images_.find(id);
  if (it == images_.end()) return false;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL reads width * height * 4 bytes whatever the size of the vector, so a 2 x 3 entry must hold
  // 24 bytes.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, it->second.width, it->second.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, it->second.rgba.data());
  // Puts back GL's initial alignment, not the caller's: a different value set earlier is lost.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  ++uploads_;
  return true;
}

int FixtureImages::uploads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return uploads_;
}

void FakeNetworkService::SetResponse(const std::string& url, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  responses_[url] = bytes;
}

// Takes effect only for a URL without a response, since PerformRequest looks in responses_ first.
void FakeNetworkService::SetFailure(const std::string& url, int code) {
  std::lock_guard<std::mutex> lock(mu_);
  failures_[url] = code;
}

std::vector<std::string> FakeNetworkService::requested_urls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requested_;
}

void FakeNetworkService::PerformRequest(api::NetworkRequest* request) {
  // Shared rather than unique because std::function needs a copyable closure. The container is
  // deleted with the last copy of the closure, after the answer has run.
  auto container = std::make_shared<api::NetworkRequestContainer>(request);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Recorded before the answer starts, so requested_urls() gives the order of the calls even
    // when threads answer in another order.
    requested_.push_back(request->GetUrl());
  }
  answerer_.Answer([this, container] {
    const std::string url = container->GetUrl();
    container->OnRequestScheduled();
    std::string bytes;
    int failure = kNotFoundCode;
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (const auto it = responses_.find(url); it != responses_.end()) {
        // Copied so that the pointer given to OnSuccess stays valid if SetResponse replaces the
        // entry meanwhile.
        bytes = it->second;
        found = true;
      } else if (const auto f = failures_.find(url); f != failures_.end()) {
        failure = f->second;
      }
    }
    if (found) {
      container->OnSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
      container->OnFailure(failure);
    }
  });
}

void FakeImageService::AddImage(const std::string& key, int32_t id, FixtureImages::Entry image) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ids_[key] = id;
    // Kept twice: entries_ supplies the size and pixels for the answer, images_ the upload by id.
    // This copy has to come before the move below, which empties `image`. Keys that share an id
    // share the image added last.
    entries_[id] = image;
  }
  images_.Add(id, std::move(image));
}

void FakeImageService::PerformImageRequest(api::ImageRequest* request) {
  Answer(request, nullptr);
}

// The priority has no effect on the answer or its order.
void FakeImageService::PerformImageRequest(api::ImageRequest* request, int priority) {
  Answer(request, nullptr);
}

void FakeImageService::PerformDecodeRequest(api::ImageRequest* request, const std::string& bytes) {
  Answer(request, &bytes);
}

// Only counts the call; an answer already under way still arrives.
void FakeImageService::CancelImageRequest(api::ImageRequest* request) {
  std::lock_guard<std::mutex> lock(mu_);
  ++cancels_;
}

int FakeImageService::cancels() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cancels_;
}

// A null `key` means lookup by the request's URL. Otherwise the bytes are copied, as a threaded
// answer can outlive the caller's string, and by_url keeps an empty key distinct from none.
void FakeImageService::Answer(api::ImageRequest* request, const std::string* key) {
  auto container = std::make_shared<api::ImageRequestContainer>(request);
  const std::string fixed_key = key != nullptr ? *key : std::string();
  const bool by_url = key == nullptr;
  answerer_.Answer([this, container, fixed_key, by_url] {
    const std::string lookup = by_url ? container->GetUrl() : fixed_key;
    container->OnRequestScheduled();
    int32_t id = 0;
    FixtureImages::Entry entry;
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (const auto it = ids_.find(lookup); it != ids_.end()) {
        id = it->second;
        entry = entries_[id];
        found = true;
      }
    }
    if (!found) {
      container->OnFailure(kNotFoundCode);
      return;
    }
    // The body reported is the lookup key itself. Bytes kept from a URL request can thus be passed
    // to PerformDecodeRequest and find the same image.
    container->OnSuccess(lookup.data(), static_cast<int64_t>(lookup.size()));
    if (pixel_images_) {
      container->SetImage(std::make_unique<api::Image>(entry.rgba.data(), entry.rgba.size(),
                                                       entry.width, entry.height, GL_RGBA,
                                                       GL_UNSIGNED_BYTE));
    } else {
      // Only the id and size travel here; the pixels follow when UploadImage is called with that
      // id.
      SetAndroidImageForRequest(container.get(), id, entry.width, entry.height);
    }
    container->OnDecodeComplete();
  });
}

void FakeTextService::AddText(const std::string& text, int32_t id, FixtureImages::Entry image) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ids_[text] = id;
  }
  images_.Add(id, std::move(image));
}

void FakeTextService::SetTextFont(int style, const std::string& font_name) {
  std::lock_guard<std::mutex> lock(mu_);
  fonts_[style] = font_name;
}

// The text alone selects the fixture. A hit reports scheduled, image, then render complete; a miss
// reports scheduled, then failure.
void FakeTextService::PerformTextRequest(api::TextRequest* request) {
  auto container = std::make_shared<api::TextRequestContainer>(request);
  answerer_.Answer([this, container] {
    const std::string text = container->GetText();
    container->OnRequestScheduled();
    int32_t id = 0;
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (const auto it = ids_.find(text); it != ids_.end()) {
        id = it->second;
        found = true;
      }
    }
    if (!found) {
      container->OnFailure(kNotFoundCode);
      return;
    }
    // The text image's size is the fixture's; the uploader fills it.
    SetAndroidImageForRequest(container.get(), id, 0, 0);
    container->OnRenderComplete();
  });
}

void FakeSchedulingService::ScheduleTask(api::Task* task, int n) {
  auto container = std::make_unique<api::TaskContainer>(task);
  std::lock_guard<std::mutex> lock(mu_);
  containers_.push_back(std::move(container));
}

// Empties the queue in one step under the lock, so tasks run and containers are destroyed without
// it.
std::vector<std::unique_ptr<api::TaskContainer>> FakeSchedulingService::TakeAll() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::unique_ptr<api::TaskContainer>> taken;
  taken.swap(containers_);
  return taken;
}

void FakeSchedulingService::RunAll() {
  // A task that schedules another does not extend this loop: the new one waits for the next
  // RunAll. The taken vector lives until the loop ends, so no container is deleted before the last
  // task has run.
  for (const auto& container : TakeAll()) container->Run();
}

void FakeSchedulingService::DropAll() { TakeAll(); }

size_t FakeSchedulingService::pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return containers_.size();
}

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render
