// The requests the viewer sends to the photo services: request contexts, metadata requests and
// the responses they ask for, single-image search queries and area connectivity requests.
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/photo/metadataservice.pb.h"
#include "strings/escaping.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace geo_photo_service {
namespace {

using ::geo_photo::RankingOptions;
using ::zud::Bytes;
using ::zud::Defaults;
using ::zud::ParsePartial;
using ::zud::Presence;
using ::zud::Reserialize;

TEST(RequestDefaultsTest, NonZeroDefaultsReadBackButAreWrittenOnlyOnceSet) {
  const std::function<void()> cases[] = {
      Defaults<RequestContext>(
          "RequestContext",
          [](RequestContext* c) {
            c->set_field_2(RequestContext::FIELD_2_0);
            c->set_field_7(RequestContext::FIELD_7_0);
          },
          [](const RequestContext& c) {
            EXPECT_FALSE(c.has_field_2() || c.has_field_7());
            EXPECT_EQ(c.field_2(), RequestContext::FIELD_2_1);
            EXPECT_EQ(c.field_7(), RequestContext::FIELD_7_2);
          }),
      Defaults<ApiUseCase>(
          "ApiUseCase", [](ApiUseCase* u) { u->set_field_2(false); },
          [](const ApiUseCase& u) {
            EXPECT_FALSE(u.has_field_2());
            EXPECT_TRUE(u.field_2());
          }),
      Defaults<RankingOptions>(
          "RankingOptions",
          [](RankingOptions* r) {
            r->set_field_1(RankingOptions::FIELD_1_3);
            r->set_field_2(0);
            r->set_field_3(0);
            r->set_field_4(0);
          },
          [](const RankingOptions& r) {
            EXPECT_FALSE(r.has_field_1() || r.has_field_2() || r.has_field_3() || r.has_field_4());
            EXPECT_EQ(r.field_1(), RankingOptions::FIELD_1_1);
            EXPECT_EQ(r.field_2(), 6.0);
            EXPECT_EQ(r.field_3(), 2.0);
            EXPECT_EQ(r.field_4(), 0.04);
          }),
      Defaults<AreaConnectivityRequest>(
          "AreaConnectivityRequest",
          [](AreaConnectivityRequest* r) { r->set_field_7(AreaConnectivityRequest::FIELD_7_0); },
          [](const AreaConnectivityRequest& r) {
            EXPECT_FALSE(r.has_field_7());
            EXPECT_EQ(r.field_7(), AreaConnectivityRequest::FIELD_7_1);
          }),
  };
  for (const auto& run : cases) run();

  ApiUseCase use_case;
  use_case.set_field_2(false);
  EXPECT_EQ(use_case.SerializeAsString(), Bytes({0x10, 0x00}));
  RankingOptions ranking;
  ranking.set_field_1(RankingOptions::FIELD_1_2);
  EXPECT_EQ(ranking.SerializeAsString(), Bytes({0x08, 0x02}));
}

TEST(RequestEnumTest, RejectedValuesStayUnsetAndAreWrittenBack) {
  const struct {
    const char* name;
    std::function<bool(const std::string&, std::string*)> parse;
    std::string wire;
    bool stored;
  } cases[] = {
      {"RequestContext.field_2 2", Presence(&RequestContext::has_field_2), Bytes({0x10, 0x02}),
       true},
      {"RequestContext.field_2 3", Presence(&RequestContext::has_field_2), Bytes({0x10, 0x03}),
       false},
      {"RequestContext.field_7 3", Presence(&RequestContext::has_field_7), Bytes({0x38, 0x03}),
       true},
      {"RequestContext.field_7 4", Presence(&RequestContext::has_field_7), Bytes({0x38, 0x04}),
       false},
      // The ranking enum starts at 1: 0 is rejected like 4.
      {"RankingOptions.field_1 0", Presence(&RankingOptions::has_field_1), Bytes({0x08, 0x00}),
       false},
      {"RankingOptions.field_1 3", Presence(&RankingOptions::has_field_1), Bytes({0x08, 0x03}),
       true},
      {"RankingOptions.field_1 4", Presence(&RankingOptions::has_field_1), Bytes({0x08, 0x04}),
       false},
      {"AreaConnectivityRequest.field_7 5", Presence(&AreaConnectivityRequest::has_field_7),
       Bytes({0x38, 0x05}), true},
      {"AreaConnectivityRequest.field_7 6", Presence(&AreaConnectivityRequest::has_field_7),
       Bytes({0x38, 0x06}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    EXPECT_EQ(c.parse(c.wire, &written), c.stored);
    EXPECT_EQ(written, c.wire);
  }
  EXPECT_EQ(ParsePartial<RequestContext>(Bytes({0x38, 0x04})).field_7(), RequestContext::FIELD_7_2);
  EXPECT_EQ(ParsePartial<RankingOptions>(Bytes({0x08, 0x00})).field_1(), RankingOptions::FIELD_1_1);
  EXPECT_EQ(ParsePartial<AreaConnectivityRequest>(Bytes({0x38, 0x06})).field_7(),
            AreaConnectivityRequest::FIELD_7_1);
}

TEST(MetadataResponseSpecificationTest, PackedValuesAreCheckedAndWrittenUnpacked) {
  const MetadataResponseSpecification response_format =
      ParsePartial<MetadataResponseSpecification>(Bytes({0x0A, 0x03, 0x01, 0x0B, 0x03}));
  ASSERT_EQ(response_format.field_1_size(), 2);
  EXPECT_EQ(response_format.field_1(0), MetadataResponseSpecification::FIELD_1_1);
  EXPECT_EQ(response_format.field_1(1), MetadataResponseSpecification::FIELD_1_3);
  EXPECT_EQ(response_format.unknown_fields(), Bytes({0x08, 0x0B}));
  EXPECT_EQ(response_format.SerializeAsString(), Bytes({0x08, 0x01, 0x08, 0x03, 0x08, 0x0B}));
  // The largest accepted value, and the unpacked form.
  EXPECT_EQ(ParsePartial<MetadataResponseSpecification>(Bytes({0x08, 0x0A})).field_1_size(), 1);
}

TEST(PhotoQueryTest, WireForms) {
  PhotoQueryOptions options;
  options.set_field_16("ab");
  EXPECT_EQ(options.SerializeAsString(), Bytes({0x82, 0x01, 0x02, 'a', 'b'}));
  // Fields are written by number whatever the order of setting.
  options.set_field_17(-1);
  options.mutable_ranking_options()->set_field_1(RankingOptions::FIELD_1_2);
  EXPECT_EQ(options.SerializeAsString(),
            Bytes({0x4A, 0x02, 0x08, 0x02, 0x82, 0x01, 0x02, 'a', 'b', 0x88, 0x01, 0xFF, 0xFF,
                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  EXPECT_EQ(Reserialize<PhotoQueryOptions>(options.SerializeAsString()),
            options.SerializeAsString());

  PhotoByLatLngQuery query;
  query.set_field_2(1.0);
  EXPECT_EQ(query.SerializeAsString(), Bytes({0x11, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

  AreaConnectivityRequest area;
  area.set_field_7(AreaConnectivityRequest::FIELD_7_2);
  area.set_continuation_token("abcde");
  EXPECT_EQ(area.SerializeAsString(),
            Bytes({0x22, 0x05, 'a', 'b', 'c', 'd', 'e', 0x38, 0x02}));
}

// The request context of every photo request of the viewer, for a product id.
RequestContext ViewerRequestContext(const std::string& product) {
  RequestContext context;
  context.set_client_id(product);
  context.set_field_2(RequestContext::FIELD_2_1);
  context.set_field_7(RequestContext::FIELD_7_1);
  return context;
}

// What the response holds, for every metadata request and single-image search of the viewer.
void FillViewerSpecification(MetadataResponseSpecification* specification) {
  for (int part : {1, 2, 3, 4, 5, 6, 8}) {
    specification->add_field_1(static_cast<MetadataResponseSpecification::Field1>(part));
  }
  specification->add_navigation_channel_keys()->set_type(NavigationChannelKey::TYPE_1);
  specification->add_navigation_channel_keys()->set_type(NavigationChannelKey::TYPE_2);
  specification->add_cursor_overlay_formats()->set_format(CursorOverlayFormat::FORMAT_2);
  specification->add_target_overlay_formats()->set_format(TargetOverlayFormat::FORMAT_2);
}

TEST(ViewerRequestsTest, RequestContextForAProduct) {
  EXPECT_EQ(ViewerRequestContext("ab").SerializeAsString(),
            Bytes({10, 2, 97, 98, 16, 1, 56, 1}));
}

TEST(ViewerRequestsTest, MetadataRequestForOneImageAndItsUrlText) {
  MetadataRequest request;
  *request.mutable_request_context() = ViewerRequestContext("ab");
  ImageKey key;
  key.set_frontend(FRONTEND_PANORAMA);
  key.set_id("x");
  *request.add_queries()->mutable_image_key() = key;
  FillViewerSpecification(request.mutable_response_specification());

  const std::string expected =
      Bytes({0x0A, 0x08, 0x0A, 0x02, 'a', 'b', 0x10, 0x01, 0x38, 0x01,  // request_context
             0x1A, 0x07, 0x0A, 0x05, 0x08, 0x02, 0x12, 0x01, 'x',       // queries
             0x22, 0x1E,                                                // response_specification
             0x08, 0x01, 0x08, 0x02, 0x08, 0x03, 0x08, 0x04, 0x08, 0x05, 0x08, 0x06, 0x08, 0x08,
             0x12, 0x02, 0x08, 0x01, 0x12, 0x02, 0x08, 0x02,  // channel keys 1 and 2
             0x2A, 0x02, 0x08, 0x02,                          // cursor overlay format 2
             0x32, 0x02, 0x08, 0x02});                        // target overlay format 2
  EXPECT_EQ(request.SerializeAsString(), expected);
  std::string text;
  zud::WebSafeBase64Escape(request.SerializeAsString(), &text);
  EXPECT_EQ(text, "CggKAmFiEAE4ARoHCgUIAhIBeCIeCAEIAggDCAQIBQgGCAgSAggBEgIIAioCCAIyAggC");
  // A key of two characters makes the length no multiple of three: no padding is written.
  request.mutable_queries(0)->mutable_image_key()->set_id("xy");
  zud::WebSafeBase64Escape(request.SerializeAsString(), &text);
  EXPECT_EQ(text.size(), 70u);
  EXPECT_EQ(text.find('='), std::string::npos);
}

TEST(ViewerRequestsTest, SingleImageSearchCarriesItsPartsInFieldOrder) {
  SingleImageSearchRequest search;
  search.mutable_image_key()->set_id("k");
  FillViewerSpecification(search.mutable_response_specification());
  PhotoQueryOptions* options = search.mutable_options();
  options->mutable_ranking_options()->set_field_1(RankingOptions::FIELD_1_2);
  options->mutable_filter_options()->mutable_image_format_restrictions()->add_image_formats(
      IMAGE_FORMAT_2);
  RenderStrategy* strategy = options->mutable_client_capabilities()->add_render_strategies();
  strategy->set_field_1(RENDER_KIND_2);
  strategy->set_field_2(true);
  strategy->set_image_format(IMAGE_FORMAT_2);
  search.mutable_query()->mutable_lat_lng()->set_latitude(0.5);
  *search.mutable_request_context() = ViewerRequestContext("ab");

  const std::string wire = search.SerializeAsString();
  EXPECT_EQ(wire.substr(0, 10), Bytes({0x0A, 0x08, 0x0A, 0x02, 'a', 'b', 0x10, 0x01, 0x38, 0x01}));
  EXPECT_EQ(wire.substr(10, 13),
            Bytes({0x12, 0x0B, 0x0A, 0x09, 0x19, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
  // options: filter (1), ranking (9), capabilities (11).
  EXPECT_EQ(wire.substr(23, 22),
            Bytes({0x1A, 0x14, 0x0A, 0x04, 0x0A, 0x02, 0x08, 0x02, 0x4A, 0x02, 0x08, 0x02, 0x5A,
                   0x08, 0x0A, 0x06, 0x08, 0x02, 0x10, 0x01, 0x18, 0x02}));
  EXPECT_EQ(wire.substr(wire.size() - 5), Bytes({0x2A, 0x03, 0x12, 0x01, 'k'}));
  EXPECT_EQ(Reserialize<SingleImageSearchRequest>(wire), wire);
}

}  // namespace
}  // namespace geo_photo_service
