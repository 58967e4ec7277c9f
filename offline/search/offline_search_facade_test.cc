/*
 * Runs the facade against real files in a temporary directory, in two groups. The start tests use
 * the default loader and check which failures are reported and which files survive them. The
 * processing tests swap in a loader that records each load, so they can count reloads and see what
 * was on disk at that moment. Both look at results through the public operations and the file
 * system.
 */
#include "offline/search/offline_search_facade.h"

#include <errno.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/resource_test_writer.h"
#include "offline/common/io/whole_file.h"
#include "offline/search/search_detail_codes.h"
#include "testing/temp_directory.h"
#include "offline/search/unavailable_searcher.h"

namespace zud {
namespace {

namespace fs = std::filesystem;
using lumo_zud_offline::common::RequestContext;

// The assertion returns from this helper only; a test whose write failed is marked failed but runs
// on.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(WriteFileAtomically(SystemCalls::Default(), path, bytes.data(), bytes.size()).ok());
}

// A descriptor with one active shard whose files are not there: its load fails.
std::string DescriptorWithMissingShard() {
  IndexDescriptorProto descriptor;
  auto* shard = descriptor.add_shards();
  // The expected error text of the failed load test contains this name, so the two must change
  // together.
  shard->set_file_name("shard-1");
  shard->set_resource_id("shard-1");
  shard->set_active(true);
  descriptor.add_resources()->set_id("shard-1");
  return descriptor.SerializeAsString();
}

Status SearchStatus(OfflineSearchFacade* facade, VelkinSearchResponseProto* response) {
  VelkinSearchRequestProto request;
  request.set_query("main street");
  return facade->Search(RequestContext(), request, response);
}

// Leaves both roots uncreated, so that Create has to make them unless a test writes into them
// first.
class StartTest : public ::testing::Test {
 protected:
  std::string secure() const { return dir_.PathOf("secure"); }
  std::string bulk() const { return dir_.PathOf("bulk"); }
  std::unique_ptr<OfflineSearchFacade> Start() {
    // Cleared so that the counts checked after a second start do not include the first one's
    // problems.
    problems_.clear();
    return OfflineSearchFacade::Create(secure(), bulk(), &problems_);
  }

  TempDirectory dir_;
  std::vector<std::string> problems_;
};

TEST_F(StartTest, EmptyRootsCreateNothingAndReportNothing) {
  std::vector<std::string> problems;
  auto facade = OfflineSearchFacade::Create("", "", &problems);
  EXPECT_TRUE(problems.empty());
  VelkinSearchResponseProto response;
  // Having no roots is not a search failure: the request succeeds, and only processing answers an
  // error.
  EXPECT_TRUE(SearchStatus(facade.get(), &response).ok());
  EXPECT_EQ(facade->ProcessCachedPlacesData("").logged_code(), kSearchNoDirectory);
}

TEST_F(StartTest, UncreatableRootIsReportedAndProcessingAnswersNoDirectory) {
  // A plain file at the bulk path makes creating that directory fail, while the secure root can
  // still be made.
  Write(bulk(), "a file where the bulk root belongs");
  auto facade = Start();
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_EQ(problems_[0],
            "Unable to create the bulk root directory. Processor will not be able function nor "
            "save any state.");
  EXPECT_TRUE(fs::is_directory(secure()));
  EXPECT_EQ(facade->DeleteCachedPlacesData().logged_code(), kSearchNoDirectory);
  EXPECT_EQ(facade->OnRegionProcessed("region", {"shard-1"}).logged_code(), kSearchNoDirectory);
  EXPECT_TRUE(facade->TransactionBegin().ok());
  EXPECT_TRUE(facade->TransactionCommit().ok());
}

// Start-up keeps every file unless the descriptor was read whole and does not parse.
TEST_F(StartTest, UnreadableDescriptorOrFailedLoadKeepsEveryFile) {
  Write(secure() + "/index_descriptor", DescriptorWithMissingShard());
  Write(bulk() + "/other-resource", "stored bytes");
  {
    // The inner scope ends the fault before the second start. Locals go in reverse order: the
    // facade first, then the installation, then the fake it points to.
    FaultInjectingSystemCalls fake;
    // Only reading content fails, so the descriptor is still found to exist. That is the
    // unreadable case, which must not delete anything.
    fake.FailAlways(SysCall::kPread, EIO);
    FaultInjectingSystemCalls::Installed installed(&fake, SystemCalls::Default());
    auto facade = Start();
    EXPECT_EQ(problems_.size(), 1u);
    VelkinSearchResponseProto response;
    EXPECT_TRUE(SearchStatus(facade.get(), &response).ok());
    EXPECT_EQ(response.places_size(), 0);
  }
  EXPECT_TRUE(fs::exists(secure() + "/index_descriptor"));
  EXPECT_TRUE(fs::exists(bulk() + "/other-resource"));

  // Now the descriptor reads and parses, but its shard has no files. The failure comes from the
  // search initialisation, so the files must stay again.
  auto facade = Start();
  ASSERT_EQ(problems_.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this is a prefix check; the
  // rest of the message is left open.
  EXPECT_EQ(problems_[0].rfind("Failed to read shard descriptor: shard-1 with error", 0), 0u)
      << problems_[0];
  EXPECT_TRUE(fs::exists(secure() + "/index_descriptor"));
  EXPECT_TRUE(fs::exists(bulk() + "/other-resource"));
  VelkinSearchResponseProto response;
  EXPECT_TRUE(SearchStatus(facade.get(), &response).ok());
  // The processor did load the descriptor, even though the search over it could not start.
  EXPECT_TRUE(facade->HasActiveRegions());
}

TEST_F(StartTest, CorruptDescriptorIsDiscardedWithoutFollowingLinks) {
  // These bytes can be read but do not parse as a descriptor, the one start failure that deletes
  // stored data.
  Write(secure() + "/index_descriptor", "\xff\xff\xff");
  Write(bulk() + "/stored", "stored bytes");
  Write(dir_.PathOf("outside/kept"), "not ours");
  // The link sits in the bulk root and leads to a directory outside it. Deletion has to remove the
  // link and leave the target's file.
  ASSERT_EQ(symlink(dir_.PathOf("outside").c_str(), (bulk() + "/link").c_str()), 0);
  auto facade = Start();
  EXPECT_EQ(problems_.size(), 1u);
  EXPECT_FALSE(fs::exists(secure() + "/index_descriptor"));
  EXPECT_FALSE(fs::exists(bulk() + "/stored"));
  // Asks about the link itself; exists() would follow it and describe the target instead.
  EXPECT_FALSE(fs::is_symlink(bulk() + "/link"));
  EXPECT_TRUE(fs::is_directory(bulk()));
  EXPECT_TRUE(fs::exists(dir_.PathOf("outside/kept")));
  VelkinSearchResponseProto response;
  EXPECT_TRUE(SearchStatus(facade.get(), &response).ok());
}

// A facade whose loads are recorded: the roots and descriptor each one was given, and whether
// the stored file was still there at that moment.
class ProcessingTest : public ::testing::Test {
 protected:
  struct Load {
    std::string secure;
    std::string bulk;
    int shards;
    bool stored_file_present;
  };

  ProcessingTest() {
    // Roots and stored file must be there before Create, because the first load happens inside it
    // and is recorded as loads_[0].
    fs::create_directories(dir_.PathOf("secure"));
    fs::create_directories(dir_.PathOf("bulk"));
    Write(dir_.PathOf("bulk/stored"), "stored bytes");
    std::vector<std::string> problems;
    facade_ = OfflineSearchFacade::Create(
        dir_.PathOf("secure"), dir_.PathOf("bulk"), &problems,
        [this](const QueryTokenizer*, const ResponseCameraBuilder*,
               const ViewportBoostFunctionTable*, std::unique_ptr<LocalDirectory> secure,
               std::unique_ptr<LocalDirectory> bulk,
               const IndexDescriptorProto& descriptor) -> StatusOr<std::unique_ptr<Searcher>> {
          // The file check runs during the load, which is what lets a test prove that the searcher
          // was replaced before the files were deleted.
          loads_.push_back({secure->path(), bulk->path(), descriptor.shards_size(),
                            fs::exists(dir_.PathOf("bulk/stored"))});
          return std::unique_ptr<Searcher>(std::make_unique<UnavailableSearcher>());
        });
    EXPECT_TRUE(problems.empty());
  }

  // Declaration order matters: the facade goes first on destruction, while the list its loader
  // writes to and the directory still exist.
  TempDirectory dir_;
  std::vector<Load> loads_;
  std::unique_ptr<OfflineSearchFacade> facade_;
};

// The routing natives take the search handle (the facade's address) as the waypoint lookup.
TEST_F(ProcessingTest, HandleAddressIsTheWaypointLookup) {
  OfflineSearchFacade* facade = facade_.get();
  WaypointLookup* lookup = facade;
  // The casts compare raw addresses. Comparing the typed pointers would convert the derived one
  // first and pass even if the base sat at an offset.
  EXPECT_EQ(static_cast<void*>(lookup), static_cast<void*>(facade));
  directions::VelkinDirectionsRequestProto request;
  auto* waypoint = request.mutable_directions_request()->add_waypoints();
  waypoint->set_waypoint_kind(lumo_velkin::directions::WAYPOINT_KIND_2);
  directions::VelkinDirectionsResponseProto response;
  lumo_zud_offline::routing::InternalDirectionsRequestData internal;
  ASSERT_TRUE(lookup->LookupWaypoints(RequestContext(), request, &response, &internal).ok());
  int counter = 1;
  lookup->AnnotateSubElementTracking("event", lumo_velkin::LoggingParams(),
                                     response.mutable_directions_response(), &counter);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(response.directions_response().event_id(), "event");
}

TEST_F(ProcessingTest, MissingDescriptorLoadsAnEmptyOne) {
  ASSERT_EQ(loads_.size(), 1u);
  EXPECT_EQ(loads_[0].secure, dir_.PathOf("secure"));
  EXPECT_EQ(loads_[0].shards, 0);
}

TEST_F(ProcessingTest, DeleteAllDataDropsTheSearcherBeforeTheFiles) {
  ASSERT_TRUE(facade_->DeleteAllData().ok());
  // One load from the fixture's Create and one from DeleteAllData, the latter with both paths
  // empty.
  ASSERT_EQ(loads_.size(), 2u);
  EXPECT_EQ(loads_[1].secure, "");
  EXPECT_EQ(loads_[1].bulk, "");
  EXPECT_TRUE(loads_[1].stored_file_present);
  EXPECT_FALSE(fs::exists(dir_.PathOf("bulk/stored")));
  EXPECT_TRUE(fs::is_directory(dir_.PathOf("bulk")));
}

TEST_F(ProcessingTest, OnlyChangingStepsThatSucceedReloadTheSearch) {
  EXPECT_TRUE(facade_->DeleteResources({"unknown"}).ok());
  EXPECT_EQ(loads_.size(), 1u);
  // The processor rejects the region, and the unchanged count below shows that a failed step skips
  // the reload.
  EXPECT_FALSE(facade_->OnRegionProcessed("region", {"unrecorded"}).ok());
  EXPECT_EQ(loads_.size(), 1u);
  EXPECT_TRUE(facade_->OnProcessingFinished().ok());
  EXPECT_TRUE(facade_->DeleteRegion("region").ok());
  EXPECT_TRUE(facade_->ProcessCachedPlacesData("").ok());
  EXPECT_TRUE(facade_->DeleteCachedPlacesData().ok());
  // The load at start plus one for each of the four steps above: 1 + 4 = 5.
  EXPECT_EQ(loads_.size(), 5u);
  EXPECT_EQ(facade_->IsEmpty().value(), true);
}

TEST_F(ProcessingTest, ProcessResourceFileNeedsParametersButNotTheirField) {
  ResourceFileSpec spec;
  spec.content = "payload";
  lumo_zud_offline::ResourceResponseHeader extra;
  extra.mutable_search_resource_file_header()->set_resource_kind(
      lumo_zud_offline::search::DATA_RESOURCE);
  extra.mutable_search_resource_file_header()->mutable_format()->set_format(5);
  spec.continuation = extra.SerializeAsString();
  const ResourceFile file = BuildResourceFile(spec);
  const std::string path = dir_.PathOf("download");
  Write(path, file.bytes);

  Status before = facade_->ProcessResourceFile("data-1", path, "", file.verification);
  EXPECT_EQ(before.canonical_code(), kCodeFailure);
  // Detail 0 is the facade's own answer for missing parameters, given before the processor is
  // asked.
  EXPECT_EQ(before.logged_code(), 0);
  // The message is empty, so its search field is unset; the call alone is enough for processing to
  // go ahead.
  facade_->SetParameters(OfflineLumoParametersProto());
  EXPECT_TRUE(facade_->ProcessResourceFile("data-1", path, "", file.verification).ok());
  EXPECT_TRUE(fs::exists(dir_.PathOf("bulk/data-1")));
  // Storing a resource file does not reload the search; only the load at start is counted.
  EXPECT_EQ(loads_.size(), 1u);
  EXPECT_EQ(facade_->IsEmpty().value(), false);
  EXPECT_EQ(facade_->LogOfflineState(true), "");
}

}  // namespace
}  // namespace zud
