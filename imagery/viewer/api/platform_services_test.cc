/*
 * Checks how requests, tasks and images pass between a GL thread and Java threads, with the test
 * body and spawned threads playing the two sides. Most tests wrap a request or task in a
 * container, destroy or replace one side, and read counters to see which answers got through.
 * Where threads race a destruction only upper bounds are asserted, since either side may win.
 * Counters are declared before the requests and tasks that write to them, so that they are
 * destroyed later. The closing tests cover type keys, the context, the fakes and image storage.
 */
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/android_services.h"
#include "imagery/viewer/api/image.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/testing/fake_services.h"

namespace geo_imagery_viewer_lib_render {
namespace api {
namespace {

// Counts what reaches it; the counters outlive the request.
struct Calls {
  // Atomic because a handler may run on another thread than the one that made the request.
  std::atomic<int> scheduled{0}, success{0}, failure{0}, decoded{0}, rendered{0};
  // The sum of the lengths of successes; UrlRequest adds its failure codes here as well.
  std::atomic<int64_t> bytes{0};
};

class RecordingRequest : public TextRequest {
 public:
  explicit RecordingRequest(Calls* calls) : TextRequest("label", 1, 2, 3.5f), calls_(calls) {}
  // Detaching here, not only in the base destructors, keeps a late answer from dispatching to this
  // class once its part of the object is gone.
  ~RecordingRequest() override { DetachFromContainer(); }
  void OnRequestScheduled() override { ++calls_->scheduled; }
  void OnSuccess(const char* bytes, int64_t length) override {
    ++calls_->success;
    calls_->bytes += length;
  }
  void OnFailure(int code) override { ++calls_->failure; }
  void OnDecodeComplete() override { ++calls_->decoded; }
  void OnRenderComplete() override { ++calls_->rendered; }

 private:
  // Not owned; it must outlive the request, since a handler may write to it until the destructor
  // has detached.
  Calls* calls_;
};

// A network request with a URL that counts what reaches it.
class UrlRequest : public ImageRequest {
 public:
  UrlRequest(const std::string& url, Calls* calls) : ImageRequest(url), calls_(calls) {}
  ~UrlRequest() override { DetachFromContainer(); }
  void OnRequestScheduled() override { ++calls_->scheduled; }
  void OnSuccess(const char* bytes, int64_t length) override {
    ++calls_->success;
    calls_->bytes += length;
  }
  // Adding the code to the byte count lets a test check which code arrived: a failure with 500
  // leaves bytes at 500.
  void OnFailure(int code) override {
    ++calls_->failure;
    calls_->bytes += code;
  }

 private:
  Calls* calls_;
};

// An image without pixels that adds one to an outside counter when it is destroyed, so that a test
// can tell when ownership ended.
class CountedImage : public Image {
 public:
  explicit CountedImage(int* destroyed) : Image(nullptr, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE),
                                          destroyed_(destroyed) {}
  ~CountedImage() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// Counts runs and destructions in plain ints, so it suits only tests that run and destroy it on
// one thread.
class CountedTask : public Task {
 public:
  CountedTask(int* runs, int* destroyed) : runs_(runs), destroyed_(destroyed) {}
  ~CountedTask() override {
    DetachFromContainer();
    // The counter lives outside the task, so it can still be read after a container has deleted
    // the task.
    ++*destroyed_;
  }
  void Run() override { ++*runs_; }

 private:
  int* runs_;
  int* destroyed_;
};

// Each case builds its own objects inside its lambda, so no state carries over from one case to
// the next.
TEST(ContainerTest, LifetimeCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"request destroyed before onSuccess",
       [] {
         Calls calls;
         auto request = std::make_unique<RecordingRequest>(&calls);
         TextRequestContainer container(request.get());
         container.OnRequestScheduled();
         // The destructor clears the container's pointer, so the four answers below find no
         // request. Only the scheduled report made before this line is counted.
         request.reset();
         container.OnSuccess("abc", 3);
         container.OnFailure(1);
         container.OnDecodeComplete();
         container.OnRenderComplete();
         EXPECT_EQ(calls.scheduled, 1);
         EXPECT_EQ(calls.success + calls.failure + calls.decoded + calls.rendered, 0);
         EXPECT_EQ(container.GetUrl(), "");
         EXPECT_EQ(container.GetText(), "");
       }},
      {"container destroyed first",
       [] {
         Calls calls;
         RecordingRequest request(&calls);
         {
           TextRequestContainer container(&request);
           EXPECT_EQ(container.GetText(), "label");
           container.OnSuccess("abcd", 4);
         }
         // The request outlives its container and keeps what was forwarded: one success of 4
         // bytes.
         EXPECT_EQ(calls.success, 1);
         EXPECT_EQ(calls.bytes, 4);
       }},
      {"android image after the request is gone",
       [] {
         testing::FakeImageService service;
         Calls calls;
         auto request = std::make_unique<RecordingRequest>(&calls);
         ImageRequestContainer container(request.get());
         request.reset();
         service.SetAndroidImageForRequest(&container, 7, 4, 4);  // destroyed at once
         service.SetAndroidImageForRequest(nullptr, 7, 4, 4);
       }},
      {"image after the request is gone is destroyed",
       [] {
         int destroyed = 0;
         Calls calls;
         auto request = std::make_unique<RecordingRequest>(&calls);
         ImageRequestContainer container(request.get());
         request.reset();
         // SetImage has no request to swap the image into, so its own parameter still owns the
         // image and destroys it on the way out; the count is 1 by the next line.
         container.SetImage(std::make_unique<CountedImage>(&destroyed));
         EXPECT_EQ(destroyed, 1);
       }},
      {"second SetImage replaces the first",
       [] {
         int destroyed = 0;
         Calls calls;
         RecordingRequest request(&calls);
         ImageRequestContainer container(&request);
         container.SetImage(std::make_unique<CountedImage>(&destroyed));
         // Kept only to compare addresses: the second SetImage destroys this image, so the pointer
         // must not be dereferenced after it.
         Image* first = request.GetImage().get();
         container.SetImage(std::make_unique<CountedImage>(&destroyed));
         // The swap leaves the old image in SetImage's parameter, which destroys it, while the new
         // one stays in the request. The count therefore reads 1 here and goes up again when the
         // request is destroyed at the end of the case.
         EXPECT_EQ(destroyed, 1);
         EXPECT_NE(request.GetImage().get(), first);
         ASSERT_NE(request.GetImage(), nullptr);
       }},
      {"one-shot task deleted with its container",
       [] {
         int runs = 0, destroyed = 0;
         auto* task = new CountedTask(&runs, &destroyed);
         { TaskContainer container(task); }
         EXPECT_EQ(destroyed, 1);
         EXPECT_EQ(runs, 0);
       }},
      {"native-owned task survives its container",
       [] {
         int runs = 0, destroyed = 0;
         CountedTask task(&runs, &destroyed);
         // Must be set before a container goes out of scope: the task is on the stack, and a
         // container would otherwise delete it.
         task.nativeOwned = true;
         {
           TaskContainer container(&task);
           container.Run();
         }
         EXPECT_EQ(destroyed, 0);
         // The first container cleared the task's back pointer when it went, so a new one can
         // attach and run the task again, giving 2 runs in all.
         TaskContainer again(&task);
         again.Run();
         EXPECT_EQ(runs, 2);
       }},
      {"task destroyed before its container runs",
       [] {
         int runs = 0, destroyed = 0;
         auto task = std::make_unique<CountedTask>(&runs, &destroyed);
         // Leaves the unique_ptr as the sole owner; the container must not delete the task as
         // well.
         task->nativeOwned = true;
         TaskContainer container(task.get());
         task.reset();
         // The task's destructor has set the container's pointer to null, so Run takes the mutex,
         // which the container still shares, and returns.
         container.Run();
         EXPECT_EQ(runs, 0);
       }},
      {"containers around null",
       [] {
         // A container around null has no mutex, and each operation returns on that check before
         // it would lock anything.
         TextRequestContainer text(nullptr);
         EXPECT_EQ(text.GetUrl(), "");
         EXPECT_EQ(text.GetText(), "");
         text.OnSuccess("x", 1);
         text.SetImage(std::make_unique<Image>(nullptr, 0, 0, 0, 0, 0));
         TaskContainer task(nullptr);
         task.Run();
       }},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, as the cases share one test body.
    SCOPED_TRACE(c.name);
    c.run();
  }
}

// Reads back constructor arguments without a container or service: a new image request holds no
// image, and a text request has an empty URL.
TEST(ContainerTest, RequestAccessors) {
  ImageRequest image("http://x/tile");
  EXPECT_EQ(image.GetUrl(), "http://x/tile");
  EXPECT_FALSE(image.IsRootTileRequest());
  EXPECT_EQ(image.GetImage(), nullptr);
  TextRequest text("Main St", 2, 1, 14.5f);
  EXPECT_EQ(text.GetUrl(), "");
  EXPECT_EQ(text.GetText(), "Main St");
  EXPECT_EQ(text.GetNumLines(), 2);
  EXPECT_EQ(text.GetFontStyle(), 1);
  EXPECT_EQ(text.GetFontSize(), 14.5f);
}

// A Java thread answers and deletes containers while the GL thread destroys requests.
TEST(ContainerTest, AnswersRaceRequestDestruction) {
  constexpr int kRequests = 400;
  testing::FakeNetworkService service(testing::AnswerMode::kThread);
  // Gives a response to the even-numbered URLs only, so both configured and unconfigured URLs are
  // requested.
  for (int i = 0; i < kRequests; i += 2) service.SetResponse("u" + std::to_string(i), "bytes");
  // Sized once, up front: the requests keep pointers into it, and Calls holds atomics, so it could
  // not be moved by a growing vector.
  std::vector<Calls> calls(kRequests);
  std::vector<std::unique_ptr<UrlRequest>> requests;
  for (int i = 0; i < kRequests; ++i) {
    requests.push_back(std::make_unique<UrlRequest>("u" + std::to_string(i), &calls[i]));
  }
  // A fixed seed makes the same requests die early in each run; the thread timing still varies.
  std::mt19937 rng(7);
  for (int i = 0; i < kRequests; ++i) {
    service.PerformRequest(requests[i].get());
    // Destroys about half of the requests straight after they are handed out, when the answer may
    // be before, during or after the destruction. The rest go after the loop, possibly with
    // answers still to come.
    if (rng() % 2 == 0) requests[i].reset();
  }
  for (auto& request : requests) request.reset();
  // The counters are read only after the service has finished, so no answer can still be changing
  // them.
  service.Wait();
  for (const Calls& c : calls) {
    // Zero is a valid result, for an answer that came after its request was destroyed; two would
    // mean that a request was answered twice.
    EXPECT_LE(c.success + c.failure, 1);
    EXPECT_LE(c.scheduled, 1);
  }
}

class StressTask : public Task {
 public:
  // Being nativeOwned leaves deletion to the test's unique_ptr, whichever thread wins the race.
  explicit StressTask(std::atomic<int>* runs) : runs_(runs) { nativeOwned = true; }
  ~StressTask() override { DetachFromContainer(); }
  void Run() override { ++*runs_; }

 private:
  std::atomic<int>* runs_;
};

TEST(ContainerTest, TaskContainersRaceTaskDestruction) {
  std::atomic<int> runs{0};
  for (int round = 0; round < 200; ++round) {
    auto task = std::make_unique<StressTask>(&runs);
    auto container = std::make_unique<TaskContainer>(task.get());
    // The lambda uses the container by reference, so the thread has to be joined before the round
    // ends.
    std::thread java([&container] {
      container->Run();
      container.reset();
    });
    // Races both Run and the container's destructor. The shared mutex makes the task's destructor
    // either wait for a running Run or detach first, in which case Run does nothing.
    task.reset();
    java.join();
  }
  // At most one run for each of the 200 rounds; fewer when the task was destroyed first.
  EXPECT_LE(runs.load(), 200);
}

// A request handed out again (a second container around it) answers through the newest
// container only; destroying the request detaches that one, and the older one stays inert.
TEST(ContainerTest, SecondContainerDetachesTheFirst) {
  Calls calls;
  auto request = std::make_unique<RecordingRequest>(&calls);
  auto first = std::make_unique<TextRequestContainer>(request.get());
  auto second = std::make_unique<TextRequestContainer>(request.get());
  first->OnSuccess("ab", 2);
  // Finds the first container detached, so the image is destroyed and the request's holder stays
  // null.
  first->SetImage(std::make_unique<Image>("xy", 2, 1, 1, 0, 0));
  EXPECT_EQ(first->GetUrl(), "");
  EXPECT_EQ(first->GetText(), "");
  EXPECT_EQ(calls.success, 0);
  EXPECT_EQ(request->GetImage(), nullptr);
  second->OnSuccess("abc", 3);
  EXPECT_EQ(calls.success, 1);
  EXPECT_EQ(second->GetText(), "label");
  request.reset();
  second->OnFailure(1);
  first->OnFailure(1);
  EXPECT_EQ(calls.failure, 0);
  first.reset();
  second.reset();

  // The same holds for a one-shot task scheduled twice: the first container neither runs nor
  // deletes it, the second one deletes it.
  std::atomic<int> runs{0};
  auto* task = new StressTask(&runs);
  // Undoes what the constructor set, so that the container still attached at the end deletes the
  // task.
  task->nativeOwned = false;
  auto task_first = std::make_unique<TaskContainer>(task);
  auto task_second = std::make_unique<TaskContainer>(task);
  task_first->Run();
  task_first.reset();
  EXPECT_EQ(runs, 0);
  task_second->Run();
  EXPECT_EQ(runs, 1);
  task_second.reset();  // deletes the task
}

// Java threads answer through containers (old and new ones) while the GL thread takes the
// delivered image, hands the request out again and finally destroys it.
TEST(ContainerTest, AnswersFromJavaThreadsWhileTheGlThreadTakesTheImage) {
  for (int round = 0; round < 100; ++round) {
    // Declared before the request, which may live until the end of the round and writes here.
    Calls calls;
    auto request = std::make_unique<RecordingRequest>(&calls);
    // Made one after another, as three hand-outs would make them: only the newest stays
    // attached.
    std::vector<std::shared_ptr<TextRequestContainer>> containers;
    for (int t = 0; t < 3; ++t) {
      containers.push_back(std::make_shared<TextRequestContainer>(request.get()));
    }
    std::vector<std::thread> java;
    for (int t = 0; t < 3; ++t) {
      // Copies the shared_ptr, so each thread keeps its container alive by itself.
      java.emplace_back([container = containers[t], t] {
        const std::string text = container->GetText();
        container->OnRequestScheduled();
        const uint8_t pixels[4] = {1, 2, 3, static_cast<uint8_t>(t)};
        container->SetImage(std::make_unique<Image>(pixels, 4, 1, 1, 0, 0));
        container->OnRenderComplete();
      });
    }
    // May be null, as the image may not have arrived yet. Once taken, it is out of the holder that
    // SetImage swaps into, so it can be read here without the lock.
    const Image* image = request->DecodedImage();
    if (image != nullptr) {
      EXPECT_EQ(image->width(), 1);
    }
    request->DropDecodedImage();
    // Even rounds destroy the request while the threads may still be answering; odd rounds keep it
    // until the threads are joined.
    if (round % 2 == 0) request.reset();
    for (std::thread& thread : java) thread.join();
    EXPECT_LE(calls.rendered, 1);  // only the newest container forwards
  }
}

// Keeps what answers it in plain members, as the viewer's requests keep their answers: sound
// only while every answer runs under the request's mutex.
class PlainRequest : public TextRequest {
 public:
  PlainRequest() : TextRequest("label", 1, 0, 1.0f) {}
  ~PlainRequest() override { DetachFromContainer(); }
  // Makes the protected ReleaseForRetry callable from a test.
  void Release() { ReleaseForRetry(); }

  int scheduled = 0, answers = 0;
  std::string first;  // the first success's bytes

 protected:
  void OnRequestScheduled() override { ++scheduled; }
  void OnSuccess(const char* bytes, int64_t length) override {
    ++answers;
    if (first.empty()) first.assign(bytes, static_cast<size_t>(length));
  }
  void OnFailure(int code) override { ++answers; }
  void OnDecodeComplete() override { ++answers; }
  void OnRenderComplete() override { ++answers; }
};

// Java service threads answer one request straight through its Report methods (the natives
// NetworkRequest_onSuccess, ImageRequest_onDecodeComplete, ...) beside a container: every
// answer runs under the request's mutex, so none is lost and the first success is kept whole.
TEST(DirectReportTest, AnswersFromSeveralThreadsAreSerialised) {
  constexpr int kThreads = 6, kRounds = 200;
  PlainRequest request;
  // Has to come before the threads start, since a direct report is dropped while the request is
  // not handed out.
  ASSERT_TRUE(request.MarkHandedOut());
  auto container = std::make_shared<TextRequestContainer>(&request);
  std::vector<std::thread> java;
  for (int t = 0; t < kThreads; ++t) {
    java.emplace_back([&request, container, t] {
      // Eight copies of a letter that belongs to this thread, so bytes mixed from two threads
      // would show up as different letters.
      const std::string bytes(8, static_cast<char>('a' + t));
      for (int i = 0; i < kRounds; ++i) {
        // Adding t starts each thread on a different kind of answer: in round 0 thread 0 reports a
        // success while thread 4 goes through the container. Each of the five branches adds
        // exactly one to answers.
        switch ((i + t) % 5) {
          case 0: request.ReportSuccess(bytes.data(), 8); break;
          case 1: request.ReportFailure(i); break;
          case 2: request.ReportDecodeComplete(); break;
          case 3: request.ReportRenderComplete(); break;
          default: container->OnSuccess(bytes.data(), 8); break;
        }
        request.ReportScheduled();
      }
    });
  }
  for (std::thread& thread : java) thread.join();
  // 6 threads of 200 rounds make 1200 answers and as many scheduled reports. The exact totals hold
  // because the request stays alive and handed out throughout; a lost update of the plain ints
  // would make them smaller.
  EXPECT_EQ(request.answers, kThreads * kRounds);
  EXPECT_EQ(request.scheduled, kThreads * kRounds);
  ASSERT_EQ(request.first.size(), 8u);
  // All eight letters must equal the first, whichever thread came first.
  EXPECT_EQ(request.first, std::string(8, request.first[0]));
}

// A direct report reaches the request only while it is handed out: not before, and not after
// the GL thread released it for a fresh attempt (which it then resets without a lock).
TEST(DirectReportTest, ReachesOnlyAHandedOutRequest) {
  PlainRequest request;
  const auto answerAll = [&request] {
    request.ReportScheduled();
    request.ReportSuccess("ab", 2);
    request.ReportFailure(1);
    request.ReportDecodeComplete();
    request.ReportRenderComplete();
  };
  answerAll();
  EXPECT_EQ(request.scheduled + request.answers, 0) << "never handed out";
  ASSERT_TRUE(request.MarkHandedOut());
  answerAll();
  EXPECT_EQ(request.scheduled, 1);
  // One each from success, failure, decode and render; the scheduled report has its own counter.
  EXPECT_EQ(request.answers, 4);
  EXPECT_EQ(request.first, "ab");
  request.Release();
  answerAll();
  EXPECT_EQ(request.scheduled, 1) << "released";
  EXPECT_EQ(request.answers, 4) << "released";
  // Succeeds only because Release cleared the flag; without a release a second MarkHandedOut
  // returns false.
  ASSERT_TRUE(request.MarkHandedOut());
  request.ReportFailure(2);
  EXPECT_EQ(request.answers, 5) << "handed out again";
}

// Type keys are passed as pointers, so the two keys need distinct addresses to be told apart. The
// query goes through a base reference and must still accept the derived key.
TEST(ServicesTest, TypeKeysAndContext) {
  testing::FakeImageService android;
  const ImageService& as_base = android;
  EXPECT_TRUE(as_base.IsInstanceOf(&AndroidPlatformImageService::kTypeKey));
  EXPECT_TRUE(as_base.IsInstanceOf(&ImageService::kTypeKey));
  EXPECT_FALSE(as_base.IsInstanceOf(nullptr));
  EXPECT_NE(static_cast<const void*>(&AndroidPlatformImageService::kTypeKey),
            static_cast<const void*>(&ImageService::kTypeKey));

  PlatformContextImpl context;
  // A service that was not set reads as null, and setting the others leaves the tile service null.
  EXPECT_EQ(context.GetNetworkService(), nullptr);
  EXPECT_EQ(context.GetImageService(), nullptr);
  EXPECT_EQ(context.GetTileService(), nullptr);
  testing::FakeNetworkService network;
  testing::FakeSchedulingService scheduling;
  testing::FakeTextService text;
  context.SetNetworkService(&network);
  context.SetImageService(&android);
  context.SetSchedulingService(&scheduling);
  context.SetTextService(&text);
  EXPECT_EQ(context.GetNetworkService(), &network);
  EXPECT_EQ(context.GetImageService(), &android);
  EXPECT_EQ(context.GetSchedulingService(), &scheduling);
  EXPECT_EQ(context.GetTextService(), &text);
  EXPECT_EQ(context.GetTileService(), nullptr);
}

// The default network fake has answered by the time PerformRequest returns, so the counters are
// checked without waiting.
TEST(ServicesTest, FakesAnswerThroughContainers) {
  testing::FakeNetworkService network;
  network.SetResponse("http://a", "12345");
  network.SetFailure("http://b", 500);
  Calls ok_calls, failed_calls;
  UrlRequest a("http://a", &ok_calls), b("http://b", &failed_calls);
  network.PerformRequest(&a);
  network.PerformRequest(&b);
  EXPECT_EQ(ok_calls.success, 1);
  EXPECT_EQ(ok_calls.bytes, 5);
  EXPECT_EQ(failed_calls.failure, 1);
  EXPECT_EQ(failed_calls.bytes, 500);
  EXPECT_EQ(network.requested_urls().size(), 2u);

  testing::FakeSchedulingService scheduling;
  int runs = 0, destroyed = 0;
  // The raw pointer is handed over here: the task is not nativeOwned, and after RunAll it has run
  // once and been destroyed once.
  scheduling.ScheduleTask(new CountedTask(&runs, &destroyed), 1);
  EXPECT_EQ(scheduling.pending(), 1u);
  scheduling.RunAll();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(destroyed, 1);
}

TEST(ImageTest, KeepsZeroBytesAndChecksUploadSize) {
  // Has zeros in the middle, so a copy that stopped at the first zero would keep 1 byte instead of
  // 8.
  const uint8_t pixels[8] = {1, 0, 0, 2, 0, 0, 0, 3};
  const Image image(pixels, sizeof(pixels), 2, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  ASSERT_EQ(image.data_size(), 8u);
  EXPECT_EQ(std::memcmp(image.data(), pixels, 8), 0);
  EXPECT_EQ(Image(nullptr, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE).data(), nullptr);
  struct Case {
    GLenum format;
    int width, height, alignment;
    uint64_t bytes;
  };
  // Rows are padded to the alignment except the last: 3 RGB pixels take 9 bytes, padded to 12, so
  // two rows need 12 + 9 = 21 at alignment 4 but 18 at alignment 1. An empty or negative size and
  // the unlisted format give 0. The 65536 square needs 2^34 bytes, which does not fit in 32 bits.
  const Case cases[] = {
      {GL_RGBA, 2, 2, 4, 16},     {GL_RGB, 3, 2, 4, 12 + 9}, {GL_RGB, 3, 2, 1, 18},
      {GL_LUMINANCE, 5, 1, 4, 5}, {GL_ALPHA, 0, 4, 4, 0},    {GL_RGBA, -1, 4, 4, 0},
      {0x1234, 4, 4, 4, 0},       {GL_RGBA, 65536, 65536, 4, uint64_t{1} << 34},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Image::UploadBytes(c.format, c.width, c.height, c.alignment), c.bytes)
        << c.format << " " << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace api
}  // namespace geo_imagery_viewer_lib_render
