/*
 * Checks the URLs and request messages against literal text and bytes, so that a change in field
 * order, encoding or URL layout shows up as a failure. Config and Id build the common inputs, and
 * the tests vary one part of them at a time: the frontend, the characters of the id, the length or
 * the base URL. Nothing is sent; the host names only have to come back unchanged in the result.
 */
#include "imagery/viewer/render/service_urls.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// The morrel URL ends in a slash because the id is appended to it directly; the other base URLs
// have no "?" because the formats add it.
api::ServicesConfig Config() {
  api::ServicesConfig config;
  config.SetProductId("ab");
  config.SetLanguage("en");
  config.SetCountry("us");
  config.SetGeoPhotoMetadataUrl("https://meta/get");
  config.SetGeoPhotoSingleImageUrl("https://single/get");
  config.SetGeoPhotoAreaConnectivityUrl("https://area/get");
  config.SetQuenbyUrl("https://quenby/tile");
  config.SetMorrelUrl("https://morrel/");
  return config;
}

api::PhotoId Id(int frontend, const std::string& id) {
  geo_photo_service::ImageKey key;
  key.set_frontend(static_cast<geo_photo_service::ImageFrontend>(frontend));
  key.set_id(id);
  return api::PhotoId::FromImageKey(key);
}

// The size test comes first: with a longer tail the subtraction would wrap around and compare()
// would throw for a position past the end.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(TileUrlTest, ByFrontendAndId) {
  struct Case {
    const char* name;
    api::PhotoId id;
    std::string url;
  };
  const Case cases[] = {
      {"panorama", Id(2, "abc"),
       "https://quenby/tile?output=tile&cb_client=ab&hl=en&gl=us&panoid=abc&x=1&y=2&zoom=3&fover=2&nbt"},
      {"photo", Id(3, "abc"), "https://morrel/abc/x1-y2-z3/photo"},
      {"image host", Id(8, "abc"), "https://morrel/abc=x1-y2-z3"},
      {"empty id", api::PhotoId(), ""},
      {"frontend not shown", Id(5, "abc"), ""},
      {"url-safe punctuation kept", Id(3, "a-b_c.d~e"), "https://morrel/a-b_c.d~e/x1-y2-z3/photo"},
      {"slash from data", Id(3, "a/b"), ""},
      {"dot-dot from data", Id(3, ".."), ""},
      {"query from data", Id(2, "a&x=9"), ""},
      {"blank from data", Id(8, "a b"), ""},
      {"zero byte from data", Id(2, std::string("a\0b", 3)), ""},
  };
  // The name is printed on failure, since many cases share the same expected empty URL.
  for (const Case& c : cases) {
    EXPECT_EQ(BuildTileUrl(Config(), c.id, {1, 2, 3}), c.url) << c.name;
  }
  EXPECT_TRUE(EndsWith(BuildTileUrl(Config(), Id(2, "abc"), {1, 2, 3}),
                       "panoid=abc&x=1&y=2&zoom=3&fover=2&nbt"));
  // The configuration's strings are the application's and go in as given.
  api::ServicesConfig odd = Config();
  // The base already holds a "?" and the id still follows it unescaped, which shows that
  // IsUrlSafeId is applied to the id alone.
  odd.SetMorrelUrl("https://m/x?y=");
  EXPECT_EQ(BuildTileUrl(odd, Id(8, "p"), {0, 0, 0}), "https://m/x?y=p=x0-y0-z0");
}

// Base and tail have 15 characters each, so the longest id that fits has 2082 - 30 = 2052.
TEST(TileUrlTest, LongerThanTheLimitIsNotBuilt) {
  api::ServicesConfig config = Config();
  const std::string base = "https://morrel/";
  const std::string tail = "/x1-y2-z3/photo";
  // Exactly 2082 characters is built; one more is not (and is not cut).
  const std::string fits(kMaxUrlLength - base.size() - tail.size(), 'p');
  EXPECT_EQ(BuildTileUrl(config, Id(3, fits), {1, 2, 3}).size(), kMaxUrlLength);
  EXPECT_EQ(BuildTileUrl(config, Id(3, fits + "p"), {1, 2, 3}), "");
  // The product id travels inside the encoded message: 3000 bytes of it take about 4000 Base64
  // characters, well over the limit.
  config.SetProductId(std::string(3000, 'z'));
  EXPECT_EQ(BuildPhotoMetadataUrl(config, Id(2, "abc")), "");
}

// Pins the wire format. The lengths add up from the inside: the response specification is 14 bytes
// of kinds, 8 of channel keys and 4 for each of the two overlay formats, 30 or 0x1e. All 51 bytes
// make 17 groups of three, so the text has 68 characters and no remainder.
TEST(MetadataRequestTest, BytesFromTheFieldTable) {
  const geo_photo_service::MetadataRequest request = MakeMetadataRequest(Config(), Id(2, "x"));
  const std::vector<uint8_t> expected = {
      0x0a, 0x08, 0x0a, 0x02, 'a', 'b', 0x10, 0x01, 0x38, 0x01,  // context: "ab", 1, 1
      0x1a, 0x07, 0x0a, 0x05, 0x08, 0x02, 0x12, 0x01, 'x',       // query: key {2, "x"}
      0x22, 0x1e,                                                 // field 4: the response asked for
      0x08, 1, 0x08, 2, 0x08, 3, 0x08, 4, 0x08, 5, 0x08, 6, 0x08, 8,
      0x12, 0x02, 0x08, 0x01, 0x12, 0x02, 0x08, 0x02,  // channel keys 1 and 2
      0x2a, 0x02, 0x08, 0x02,                          // cursor overlay format 2
      0x32, 0x02, 0x08, 0x02,                          // target overlay format 2
  };
  EXPECT_EQ(request.SerializeAsString(), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(BuildPhotoMetadataUrl(Config(), Id(2, "x")),
            "https://meta/get?hl=en&gl=us&bpb="
            "CggKAmFiEAE4ARoHCgUIAhIBeCIeCAEIAggDCAQIBQgGCAgSAggBEgIIAioCCAIyAggC");
}

// rfind with position 0 can match only at the start, so it is a prefix test that does not search
// the rest of the URL.
TEST(ServiceUrlTest, EmptyServiceUrlStartsWithQuery) {
  api::ServicesConfig config = Config();
  config.SetGeoPhotoMetadataUrl("");
  config.SetGeoPhotoSingleImageUrl("");
  config.SetGeoPhotoAreaConnectivityUrl("");
  EXPECT_EQ(BuildPhotoMetadataUrl(config, Id(2, "x")).rfind("?hl=en&gl=us&bpb=", 0), 0u);
  EXPECT_EQ(BuildSingleImageSearchUrl(config, Id(2, "x"), 1, 2, 3).rfind("?hl=en&bpb=", 0), 0u);
  EXPECT_EQ(BuildAreaConnectivityUrl(config, "tok").rfind("?hl=en&gl=us&bpb=", 0), 0u);
}

// The coordinates differ from each other and are exact in binary, so plain equality holds and a
// swap of latitude and longitude is caught.
TEST(ServiceUrlTest, SearchAndAreaRequests) {
  const auto search = MakeSingleImageSearchRequest(Config(), Id(3, "k"), 48.5, 9.25, 50);
  EXPECT_EQ(search.query().lat_lng().latitude(), 48.5);
  EXPECT_EQ(search.query().lat_lng().longitude(), 9.25);
  EXPECT_EQ(search.query().field_2(), 50);
  EXPECT_EQ(search.image_key().id(), "k");
  ASSERT_EQ(search.options().filter_options().image_format_restrictions().image_formats_size(), 1);
  EXPECT_EQ(search.options().filter_options().image_format_restrictions().image_formats(0), 2);
  ASSERT_EQ(search.options().client_capabilities().render_strategies_size(), 1);
  const auto& strategy = search.options().client_capabilities().render_strategies(0);
  EXPECT_EQ(strategy.field_1(), 2);
  EXPECT_TRUE(strategy.field_2());
  EXPECT_EQ(strategy.image_format(), 2);
  EXPECT_EQ(search.options().ranking_options().field_1(), 2);
  // Without an id the key must be absent, not merely blank.
  EXPECT_FALSE(MakeSingleImageSearchRequest(Config(), api::PhotoId(), 0, 0, 1).has_image_key());

  const auto by_token = MakeAreaConnectivityRequest(Config(), "tok");
  EXPECT_EQ(by_token.continuation_token(), "tok");
  EXPECT_FALSE(by_token.has_lat_lng());
  EXPECT_EQ(by_token.field_7(), 2);
  // Longitude goes first here, while the search above takes latitude first.
  const auto by_centre = MakeAreaConnectivityRequest(Config(), 9.25, 48.5);
  EXPECT_FALSE(by_centre.has_continuation_token());
  EXPECT_EQ(by_centre.lat_lng().latitude(), 48.5);
  EXPECT_EQ(by_centre.lat_lng().longitude(), 9.25);
  EXPECT_EQ(by_centre.request_context().client_id(), "ab");
}

// Covers each remainder (0, 1 and 2 bytes), the two characters that differ from ordinary Base64,
// and a zero byte after a full group, which must still yield "AA".
TEST(Base64Test, LengthsAndAlphabet) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{'f'}, "Zg"},
      {{'f', 'o'}, "Zm8"},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{0xfb, 0xff}, "-_8"},
      {{0xff, 0xff, 0xff, 0x00}, "____AA"},
  };
  for (const Case& c : cases) EXPECT_EQ(WebSafeBase64Encode(c.bytes), c.text);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
