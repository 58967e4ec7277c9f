/*
 * Runs one table of version lists through the accept check, the status and the rejection text, so
 * that the three stay in agreement.
 */
#include "proto/routing/routing_resource_format.h"

#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(RoutingResourceFormatTest, AcceptsOurVersionOrTheSingleWildcard) {
  struct Case {
    std::vector<int32_t> versions;
    bool accepted;
    // The list as it must appear between the brackets of the rejection text; it also labels
    // failures.
    const char* listed;
  };
  const Case cases[] = {
      {{18}, true, "18"},
      {{17, 18}, true, "17, 18"},
      {{18, -1}, true, "18, -1"},
      {{-1}, true, "-1"},
      {{17}, false, "17"},
      {{-1, 17}, false, "-1, 17"},
      {{-1, -1}, false, "-1, -1"},
      {{19, 180, -18}, false, "19, 180, -18"},
      {{}, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoutingResourceFormatAccepted(c.versions), c.accepted) << c.listed;
    Status status = CheckRoutingResourceFormat(c.versions);
    EXPECT_EQ(status.ok(), c.accepted) << c.listed;
    if (!c.accepted) {
      EXPECT_EQ(status.canonical_code(), kCodeUnsupportedVersion);
      // Written as a number and not as the constant, so a changed logged code fails here.
      EXPECT_EQ(status.logged_code(), 2023);
      EXPECT_EQ(RoutingResourceFormatMessage(c.versions),
                std::string("Tried to process routing resource with format versions [") +
                    c.listed + "], even though ROUTILE_FORMAT_VERSION = 18");
    }
  }
}

}  // namespace
}  // namespace zud
