#include "imagery/viewer/render/area_page_request.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/render/area_pages.h"
#include "imagery/viewer/testing/photo_writers.h"
#include "imagery/viewer/testing/wire_writers.h"
#include "testing/allocation_meter.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using Response = geo_photo_service::AreaConnectivityResponse;

void AddVertex(Response* response, const std::string& id, double lng, double lat,
               const std::vector<uint32_t>& neighbors) {
  auto* vertex = response->mutable_graph()->add_vertices();
  vertex->mutable_target()->mutable_image_key()->CopyFrom(testing::MakeKey(3, id));
  vertex->mutable_target()->mutable_location()->mutable_lat_lng()->set_longitude(lng);
  vertex->mutable_target()->mutable_location()->mutable_lat_lng()->set_latitude(lat);
  for (const uint32_t m : neighbors) vertex->add_neighbor_indices(m);
}

api::PhotoId Id(const std::string& id) {
  return api::PhotoId::FromImageKey(testing::MakeKey(3, id));
}

// Three vertices ("c", "a", "b"), two of them the page's own; "b" names a vertex 7.
std::string Page(int32_t own) {
  Response response;
  AddVertex(&response, "c", 1, 2, {1, 7, 2});
  AddVertex(&response, "a", 3, 4, {0});
  AddVertex(&response, "b", 5, 6, {0, 3});
  response.set_owned_vertex_count(own);
  response.set_token("page-1");
  auto* area = response.mutable_area();
  area->mutable_low_corner()->set_longitude(0);
  area->mutable_low_corner()->set_latitude(1);
  area->mutable_high_corner()->set_longitude(10);
  area->mutable_high_corner()->set_latitude(11);
  return response.SerializeAsString();
}

TEST(AreaPageRequestTest, ReadsAnAnsweredPage) {
  AreaPageRequest request("http://area");
  request.MarkHandedOut();
  const std::string bytes = Page(2);
  request.ReportSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(request.state, kRequestAnswered);
  EXPECT_EQ(request.FindVertex(Id("a")), 1);
  EXPECT_EQ(request.FindVertex(Id("c")), 0);
  EXPECT_EQ(request.FindVertex(Id("b")), 2);
  EXPECT_EQ(request.FindVertex(Id("d")), -1);
  EXPECT_EQ(request.FindOwnVertex(Id("a")), 1);
  EXPECT_EQ(request.FindOwnVertex(Id("b")), -1);
  EXPECT_EQ(request.Neighbors(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(request.Neighbors(2), (std::vector<int32_t>{0}));
  EXPECT_TRUE(request.Neighbors(3).empty());
  EXPECT_TRUE(request.Neighbors(-1).empty());
  const PhotoTarget a = request.VertexTarget(1);
  EXPECT_EQ(a.longitude, 3);
  EXPECT_EQ(a.latitude, 4);
  EXPECT_EQ(a.altitude, 0);
  EXPECT_TRUE(a.id == Id("a"));
  EXPECT_TRUE(a.IsValid());
  EXPECT_FALSE(request.VertexTarget(3).IsValid());
  EXPECT_FALSE(PhotoTarget().IsValid());
  EXPECT_EQ(request.Bounds(), (PageBounds{0, 1, 10, 11}));
  EXPECT_EQ(request.Key(), "page-1");
  EXPECT_TRUE(Contains(request.Bounds(), 10, 1));
  EXPECT_FALSE(Contains(request.Bounds(), 10.5, 5));
}

// Repeated neighbour numbers come once, in the order first listed; continuation tokens are
// looked up by area, the first token of an area standing for the later ones of that area (the
// graph's lookup over its answered pages, here of one page).
TEST(AreaPageRequestTest, NeighboursOnceAndTokensByArea) {
  Response response;
  AddVertex(&response, "a", 1, 1, {2, 1, 2, 9, 1, 2, 0});
  AddVertex(&response, "b", 2, 2, {});
  AddVertex(&response, "c", 3, 3, {});
  const auto token = [&response](const std::string& key, PageBounds b) {
    auto* t = response.add_continuation_tokens();
    t->set_token(key);
    t->mutable_area()->mutable_low_corner()->set_longitude(b[0]);
    t->mutable_area()->mutable_low_corner()->set_latitude(b[1]);
    t->mutable_area()->mutable_high_corner()->set_longitude(b[2]);
    t->mutable_area()->mutable_high_corner()->set_latitude(b[3]);
  };
  constexpr PageBounds kWest = {0, 0, 10, 10}, kEast = {10, 0, 20, 10}, kWide = {0, 0, 30, 10};
  token("west", kWest);
  for (int i = 0; i < 1000; ++i) token("east" + std::to_string(i), kEast);
  token("west again", kWest);
  token("wide", kWide);
  std::map<std::string, AreaPage> pages;
  pages["page"].request = std::make_unique<AreaPageRequest>("");
  AreaPageRequest& request = *pages["page"].request;
  request.MarkHandedOut();
  const std::string bytes = response.SerializeAsString();
  request.ReportSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(request.state, kRequestAnswered);
  EXPECT_EQ(request.Neighbors(0), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(request.tokenAreas.size(), 3u);  // 1,003 tokens, three areas to look at
  AnsweredPages answered;
  answered.Refresh(pages);
  struct Case {
    double longitude, latitude;
    const char* key;  // null: no token
  };
  const Case cases[] = {
      {5, 5, "west"}, {10, 5, "west"}, {15, 5, "east0"}, {25, 5, "wide"}, {35, 5, nullptr},
  };
  for (const Case& c : cases) {
    const std::string* key = answered.TokenContaining(c.longitude, c.latitude);
    if (c.key == nullptr) {
      EXPECT_EQ(key, nullptr) << c.longitude;
    } else {
      ASSERT_NE(key, nullptr) << c.longitude;
      EXPECT_EQ(*key, c.key) << c.longitude;
    }
  }
}

TEST(AreaPageRequestTest, OwnVertexCountIsClamped) {
  for (const auto& [own, expected] : std::vector<std::pair<int32_t, int32_t>>{
           {-3, 0}, {0, 0}, {2, 2}, {3, 3}, {99, 3}}) {
    AreaPageRequest request("");
    request.MarkHandedOut();
    const std::string bytes = Page(own);
    request.ReportSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(request.OwnVertexCount(), expected) << own;
  }
}

TEST(AreaPageRequestTest, RefusedAnswers) {
  const std::string good = Page(2);
  const std::string noGraph = [] {
    Response response;
    response.set_token("x");
    return response.SerializeAsString();
  }();
  const std::string garbage = "\xff\xff\xff\xff";
  struct Case {
    const char* data;
    int64_t length;
  };
  const Case cases[] = {
      {nullptr, 5},
      {good.data(), 0},
      {good.data(), -1},
      {good.data(), int64_t{1} << 31},  // refused before any byte is read
      {good.data(), kMaxAreaAnswerBytes + 1},
      {garbage.data(), static_cast<int64_t>(garbage.size())},
      {noGraph.data(), static_cast<int64_t>(noGraph.size())},
      {good.data(), static_cast<int64_t>(good.size()) - 3},
  };
  for (const Case& c : cases) {
    AreaPageRequest request("");
    request.MarkHandedOut();
    request.ReportSuccess(c.data, c.length);
    EXPECT_EQ(request.state, kRequestFailed) << c.length;
    EXPECT_EQ(request.response, nullptr);
    EXPECT_EQ(request.FindVertex(Id("a")), -1);
    EXPECT_EQ(request.VertexCount(), 0);
    // A late answer to the failed page changes nothing.
    request.ReportSuccess(good.data(), static_cast<int64_t>(good.size()));
    EXPECT_EQ(request.state, kRequestFailed);
    EXPECT_EQ(request.response, nullptr);
    // Nor does a refused (or any) answer after an accepted one: the GL thread reads the page.
    AreaPageRequest answered("");
    answered.MarkHandedOut();
    answered.ReportSuccess(good.data(), static_cast<int64_t>(good.size()));
    const auto* page = answered.response.get();
    answered.ReportSuccess(c.data, c.length);
    answered.ReportFailure(5);
    answered.ReportScheduled();
    EXPECT_EQ(answered.state, kRequestAnswered);
    EXPECT_EQ(answered.response.get(), page);
    EXPECT_EQ(answered.VertexCount(), 3);
  }
}

using testing::Field;
using testing::Repeat;

// Answers at each limit and one entry past it, counted over every occurrence of a field. What
// a page holds grows with its entries (2 bytes of answer for an empty vertex, over 100 held):
// an answer past a limit is refused from its bytes, before anything is allocated.
TEST(AreaPageRequestTest, AnswersPastALimitAreRefusedBeforeBuilding) {
  const std::string empty = Field(2, "");  // an empty graph, vertex or packed list
  const auto graph = [](const std::string& vertices) { return Field(2, vertices); };
  const auto vertex = [](const std::string& fields) { return Field(2, fields); };
  const auto packed = [](int64_t n) { return Field(2, Repeat("\x01", n)); };
  const std::string number = "\x10\x01";  // one neighbour number, with its tag
  const auto texts = [&](int64_t n) { return Field(1, Field(4, Repeat(Field(3, ""), n))); };
  // An empty graph and an unknown field that bring the answer to `size` bytes (its length
  // takes four bytes).
  const auto sized = [&](int64_t size) {
    return graph("") + Field(15, std::string(static_cast<size_t>(size - 7), 'x'));
  };
  constexpr int64_t kVertices = kMaxAreaVertices, kNumbers = kMaxAreaNeighbourNumbers;
  constexpr int64_t kTexts = kMaxAreaTargetTexts;
  constexpr int64_t kObjects = kMaxAreaObjects;
  // A target of 25 empty sub-messages and strings (key and id; a camera with its location of
  // five and its size; a location of five; a description with a text of two strings and five
  // more texts), 56 bytes of answer.
  const std::string location =
      Field(1, "") + Field(2, "") + Field(3, "") + Field(4, "") + Field(5, "");
  const std::string emptyTarget =
      Field(1, Field(2, "")) + Field(2, Field(1, location) + Field(2, "")) + Field(3, location) +
      Field(4, Field(1, Field(1, "") + Field(2, "")) + Field(4, "") + Field(5, "") +
                   Field(6, "") + Field(7, "") + Field(8, ""));
  // A vertex whose target holds `n` empty cameras (which the parse merges; each is counted):
  // n + 2 objects.
  const auto cameras = [&](int64_t n) { return vertex(Field(1, Repeat(Field(2, ""), n))); };
  struct Case {
    const char* what;
    std::string answer;
    bool accepted;
  };
  const Case cases[] = {
      {"the most vertices", graph(Repeat(empty, kVertices)), true},
      {"a vertex more, over two graphs",
       graph(Repeat(empty, kVertices / 2 + 1)) + graph(Repeat(empty, kVertices / 2)), false},
      {"the most neighbour numbers, packed", graph(vertex(packed(kNumbers))), true},
      {"a number more, in both forms and two vertices",
       graph(vertex(Repeat(number, kNumbers / 2)) + vertex(packed(kNumbers / 2 + 1))), false},
      {"the most tokens", graph("") + Repeat(Field(3, ""), kMaxAreaTokens), true},
      {"a token more", graph("") + Repeat(Field(3, ""), kMaxAreaTokens + 1), false},
      {"the most texts in the targets", graph(vertex(texts(kTexts))), true},
      {"a text more, over two targets", graph(vertex(texts(kTexts / 2 + 1) + texts(kTexts / 2))),
       false},
      {"the most objects", graph(cameras(kObjects - 3)), true},
      {"an object more, over two vertices",
       graph(cameras(kObjects / 2 - 2) + cameras(kObjects / 2 - 1)), false},
      {"the most vertices, each of a target of 25 empty objects",
       graph(Repeat(vertex(Field(1, emptyTarget)), kVertices)), false},
      {"the longest answer", sized(kMaxAreaAnswerBytes), true},
      {"a byte more", sized(kMaxAreaAnswerBytes + 1), false},
  };
  for (const Case& c : cases) {
    AreaPageRequest request("");
    request.MarkHandedOut();
    uint64_t allocations = 0;
    int64_t held = 0;
    {
      const zud::AllocationMeter meter;
      request.ReportSuccess(c.answer.data(), static_cast<int64_t>(c.answer.size()));
      allocations = meter.count();
      held = meter.held();
    }
    EXPECT_EQ(request.state, c.accepted ? kRequestAnswered : kRequestFailed) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(allocations, 0u) << c.what << ": " << c.answer.size() << " bytes of answer, "
                                 << held << " held";
      EXPECT_EQ(request.response, nullptr) << c.what;
    }
  }
}

// The count of an answer's entries walks its bytes as the parser reads them: an answer within
// the limits is accepted exactly when it parses with a graph, however its bytes are bent (a
// field of every kind the walk looks into, each byte changed, every length cut short).
TEST(AreaPageRequestTest, CountingRefusesOnlyWhatTheParserRefuses) {
  Response response;
  AddVertex(&response, "a", 1, 2, {1});
  auto* texts = response.mutable_graph()->mutable_vertices(0)->mutable_target()->mutable_field_4();
  texts->add_field_3()->set_text("t");
  texts->add_field_3();
  AddVertex(&response, "b", 3, 4, {0});
  auto* token = response.add_continuation_tokens();
  token->set_token("next");
  token->mutable_area()->mutable_low_corner()->set_latitude(5);
  response.set_owned_vertex_count(2);
  // Packed neighbour numbers and an unknown group, in a second graph field and at the top.
  const std::string sample = response.SerializeAsString() +
                             Field(2, Field(2, Field(2, "\x01\x00\x81\x01"))) +
                             "\x0b\x08\x01\x0c";
  const std::vector<std::string> answers = testing::BentBytes(sample);
  for (const std::string& answer : answers) {
    Response parsed;
    const bool parses = parsed.ParseFromString(answer) && parsed.has_graph();
    AreaPageRequest request("");
    request.MarkHandedOut();
    request.ReportSuccess(answer.data(), static_cast<int64_t>(answer.size()));
    ASSERT_EQ(request.state, parses ? kRequestAnswered : kRequestFailed)
        << ::testing::PrintToString(answer);
  }
}

TEST(AreaPageRequestTest, DistanceBetweenPositions) {
  EXPECT_NEAR(Distance({0, 0, 0}, {0, 0, 3}), 3, 1e-6);
  // One degree along the equator: the chord 2 R sin(0.5 degree).
  EXPECT_NEAR(Distance({0, 0, 0}, {1, 0, 0}),
              2 * kEarthRadiusMeters * std::sin(kDegreesToRadians / 2), 1e-6);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
