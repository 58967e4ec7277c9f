// Loads the shared library with dlopen, as the platform's loader does, and checks its static
// initialisation: the steps and their order, the folding map it built, and that loading
// started no thread and opened no file. The test build of the
// library (the same objects with the test queries exported) answers the queries.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "lib/static_init/load_watch.h"
#include "lib/static_init/static_init.h"

namespace {

// The steps of the library's load, in their order.
const char* const kExpectedSteps[] = {
    "default instances of lumo_util.TileCoordinateProto",
    "default instances of lumo.quality.scoring.viewport",
    "default instances of fennock.FeatureProto",
    "default instances of fennock.RectProto and fennock.PointProto",
    "default instances of corvid.GuidanceEnum and corvid.StepEnum",
    "default instances of the location and place details",
    "default instances of corvid.routile_polyline.LatLngProto",
    "default instances of lumo_zud_offline.OfflineBackingObject and its file",
    "default instances of the directions, search, suggest and parameters messages",
    "cryptography capability probe",
    "default instances of the routing data",
    "tokenizer recursive mutex",
    "default instances of the search cache messages",
    "tokenizer LangUtilHooks and extension getters",
    "default instances of the search constraint messages",
    "default instances of the 3D mesh tile messages",
    "route describer country rules",
    "default instances of the paint messages",
    "route search constants",
    "road-graph index globals",
    "imagery viewer generated-API globals",
    "default instances of the photo metadata service messages",
    "default instances of lumo_shared.geom",
    "tokenizer constant records and URL prefix sets",
    "character folding map",
    "no-break space pattern",
    "default instances of calyxen.wharle and the buffer-pool mutex",
    "neural-network layer factories",
    "image classifier state",
    "geometry utility constants",
};

// The entry names of a /proc directory, less the descriptor that reading it takes.
std::set<std::string> ProcEntries(const char* path) {
  std::set<std::string> entries;
  DIR* dir = opendir(path);
  if (dir == nullptr) return entries;
  const std::string own = std::to_string(dirfd(dir));
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && !(std::string(path) == "/proc/self/fd" && name == own)) {
      entries.insert(name);
    }
  }
  closedir(dir);
  return entries;
}

std::string LibraryPath(const char* variable) {
  const char* path = std::getenv(variable);
  return path == nullptr ? std::string() : path;
}

// Loads `path` and checks that nothing but the mapping happened. Returns the handle.
void* LoadQuietly(const std::string& path) {
  // The platform's GL library is already in an application's process before ours is loaded;
  // its own start-up (which reads its environment variables) is not part of our load.
  dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_GLOBAL);
  const std::set<std::string> threads_before = ProcEntries("/proc/self/task");
  const std::set<std::string> fds_before = ProcEntries("/proc/self/fd");
  LoadWatchStart();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const LoadWatchCounts counts = LoadWatchStop();
  EXPECT_NE(handle, nullptr) << dlerror();
  EXPECT_EQ(counts.file_opens, 0);
  EXPECT_EQ(counts.thread_starts, 0);
  // The one variable read: the regular-expression engine's first compile (the no-break space
  // pattern) asks whether it runs under Valgrind.
  EXPECT_EQ(counts.environment_reads, 1);
  EXPECT_STREQ(counts.read_names[0], "RUNNING_ON_VALGRIND");
  EXPECT_EQ(ProcEntries("/proc/self/task"), threads_before);
  EXPECT_EQ(ProcEntries("/proc/self/fd"), fds_before);
  return handle;
}

TEST(StaticInitLoadTest, ShippedLibraryLoadsQuietlyAndHidesTheQueries) {
  const std::string path = LibraryPath("ZUD_LIBRARY");
  ASSERT_FALSE(path.empty()) << "ZUD_LIBRARY is not set";
  void* handle = LoadQuietly(path);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(dlsym(handle, "JNI_OnLoad"), nullptr);
  EXPECT_EQ(dlsym(handle, "ZudTestingStaticInitSteps"), nullptr);
  EXPECT_EQ(dlsym(handle, "ZudTestingCharFold"), nullptr);
}

class StaticInitTestBuildTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string path = LibraryPath("ZUD_TESTING_LIBRARY");
    ASSERT_FALSE(path.empty()) << "ZUD_TESTING_LIBRARY is not set";
    handle_ = LoadQuietly(path);
  }

  template <typename Fn>
  static Fn Query(const char* name) {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Fn>(dlsym(handle_, name));
  }

  static void* handle_;
};

void* StaticInitTestBuildTest::handle_ = nullptr;

TEST_F(StaticInitTestBuildTest, RunsEveryStepOnceInOrder) {
  auto steps = Query<ZudTestingStaticInitStepsFn>("ZudTestingStaticInitSteps");
  ASSERT_NE(steps, nullptr);
  size_t count = 0;
  const char* const* names = steps(&count);
  std::vector<std::string> ran(names, names + count);
  EXPECT_EQ(ran, std::vector<std::string>(std::begin(kExpectedSteps), std::end(kExpectedSteps)));
}

TEST_F(StaticInitTestBuildTest, BuiltTheFoldingMap) {
  auto fold = Query<ZudTestingCharFoldFn>("ZudTestingCharFold");
  auto shape = Query<ZudTestingCharFoldShapeFn>("ZudTestingCharFoldShape");
  ASSERT_NE(fold, nullptr);
  ASSERT_NE(shape, nullptr);
  const struct {
    uint32_t from;
    int64_t to;
  } kCases[] = {
      {0x3041, 0x30A2}, {0x304C, 0x30AB}, {0x3071, 0x30CF}, {0x3094, 0x30F4}, {0x3096, 0x30B1},
      {0x3097, -1},     {0x30AB, -1},     {0xFF01, 0x21},   {0xFF21, 0x41},   {0xFF5E, 0x7E},
      {0xFF5F, -1},     {0x2019, 0x27},   {0x2018, -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(fold(c.from), c.to) << std::hex << c.from;
  size_t entries = 0;
  size_t buckets = 0;
  shape(&entries, &buckets);
  EXPECT_EQ(entries, 181u);
  EXPECT_EQ(buckets, 193u);
}

// The AArch64 test leg names the word that the library's own probe must find in each of its
// runs: the emulated processor's instructions, then a processor reported without them. So a run
// whose programs did not get the processor it meant fails here instead of quietly testing the
// other run's paths again.
TEST_F(StaticInitTestBuildTest, ProbeFoundTheCapabilityWordTheRunNames) {
  const char* expected = std::getenv("ZUD_TEST_LIBRARY_CRYPTO_CAPS");
  if (expected == nullptr) GTEST_SKIP() << "ZUD_TEST_LIBRARY_CRYPTO_CAPS is not set";
  auto caps = Query<ZudTestingCryptoCapsFn>("ZudTestingCryptoCaps");
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps(), static_cast<uint32_t>(std::strtoul(expected, nullptr, 0)));
}

}  // namespace
