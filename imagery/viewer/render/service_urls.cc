/*
 * Turns a photo id, a position or a continuation token into the URL that asks a photo service for
 * it. The Make functions fill a request message and the Build functions serialize it, encode it
 * with WebSafeBase64Encode and print it behind the service's base URL; tile URLs carry no message
 * and take the id as plain text. Every URL goes through FormatUrl, which alone applies
 * kMaxUrlLength, so callers must be ready for an empty string. Text from the configuration is
 * printed unescaped, while a tile's id must first pass IsUrlSafeId.
 */
#include "imagery/viewer/render/service_urls.h"

#include <cstdarg>
#include <cstdio>

namespace geo_imagery_viewer_lib_render {

namespace {

using geo_photo_service::MetadataResponseSpecification;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The formatted text, or "" when it would be longer than kMaxUrlLength: a cut URL would ask
// for something else than meant.
std::string FormatUrl(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatUrl(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The arguments are read twice, once to measure and once to write. vsnprintf uses up the va_list
  // it is given, so the measuring pass gets a copy.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string url;
  // The length excludes the ending zero and is negative on an encoding error; testing that first
  // keeps the cast to size_t from turning an error into a huge length. A text of exactly 2082
  // characters still passes.
  if (length >= 0 && static_cast<size_t>(length) <= kMaxUrlLength) {
    // One byte more than the text, because vsnprintf also writes an ending zero; the resize after
    // it drops that byte again, so size() counts URL characters only.
    url.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(url.data(), url.size(), format, args);
    url.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return url;
}

// The result can stand in a query without percent escapes, since the alphabet has no "+" or "/"
// and no "=" padding is added.
template <typename Message>
std::string EncodeMessage(const Message& message) {
  const std::string bytes = message.SerializeAsString();
  return WebSafeBase64Encode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

// Three bytes become four characters of six bits each; one or two bytes left over become two or
// three characters, with the missing low bits zero. "foo" is 0x666f6f, which splits into 25, 38,
// 61 and 47: "Zm9v".
std::string WebSafeBase64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  // The exact length, rounded up in whole numbers: 1, 2 and 3 bytes give 2, 3 and 4 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    // A group has at most 24 bits, so the shift leaves 0 to 63 and needs no mask.
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const size_t rest = bytes.size() - i;
  // The byte's low two bits move to the top of a second character: 'f' (0x66) gives 25 and 32,
  // "Zg".
  if (rest == 1) {
    out += kAlphabet[bytes[i] >> 2];
    out += kAlphabet[(bytes[i] & 3) << 4];
  } else if (rest == 2) {
    // Sixteen bits split into 6, 6 and 4, the last four moved up by two: 0xfb 0xff gives 62, 63
    // and 60, "-_8".
    const uint32_t group = bytes[i] << 8 | bytes[i + 1];
    out += kAlphabet[group >> 10];
    out += kAlphabet[(group >> 4) & 63];
    out += kAlphabet[(group & 15) << 2];
  }
  return out;
}

geo_photo_service::RequestContext MakeRequestContext(const api::ServicesConfig& config) {
  geo_photo_service::RequestContext context;
  context.set_client_id(config.productId());
  context.set_field_2(geo_photo_service::RequestContext::FIELD_2_1);
  context.set_field_7(geo_photo_service::RequestContext::FIELD_7_1);
  return context;
}

MetadataResponseSpecification MakeResponseSpecification() {
  MetadataResponseSpecification wanted;
  // Repeated fields are serialized in the order they are added, so reordering these kinds changes
  // the bytes and with them the URL.
  for (int kind : {1, 2, 3, 4, 5, 6, 8}) {
    wanted.add_field_1(static_cast<MetadataResponseSpecification::Field1>(kind));
  }
  wanted.add_navigation_channel_keys()->set_type(
      geo_photo_service::NavigationChannelKey::TYPE_1);
  wanted.add_navigation_channel_keys()->set_type(
      geo_photo_service::NavigationChannelKey::TYPE_2);
  wanted.add_cursor_overlay_formats()->set_format(
      geo_photo_service::CursorOverlayFormat::FORMAT_2);
  wanted.add_target_overlay_formats()->set_format(
      geo_photo_service::TargetOverlayFormat::FORMAT_2);
  return wanted;
}

geo_photo_service::MetadataRequest MakeMetadataRequest(const api::ServicesConfig& config,
                                                       const api::PhotoId& id) {
  geo_photo_service::MetadataRequest request;
  request.mutable_request_context()->CopyFrom(MakeRequestContext(config));
  request.add_queries()->mutable_image_key()->CopyFrom(id.GetImageKey());
  request.mutable_response_specification()->CopyFrom(MakeResponseSpecification());
  return request;
}

// Latitude comes before longitude here, the reverse of MakeAreaConnectivityRequest; both are
// doubles, so the compiler does not catch a swap.
geo_photo_service::SingleImageSearchRequest MakeSingleImageSearchRequest(
    const api::ServicesConfig& config, const api::PhotoId& id, double latitude, double longitude,
    double radius) {
  geo_photo_service::SingleImageSearchRequest request;
  request.mutable_request_context()->CopyFrom(MakeRequestContext(config));
  geo_photo_service::PhotoByLatLngQuery* query = request.mutable_query();
  query->mutable_lat_lng()->set_latitude(latitude);
  query->mutable_lat_lng()->set_longitude(longitude);
  query->set_field_2(radius);
  // An empty id leaves the field unset, which has_image_key() tells apart from a key that is
  // present but blank.
  if (!id.IsEmpty()) request.mutable_image_key()->CopyFrom(id.GetImageKey());
  geo_photo_service::PhotoQueryOptions* options = request.mutable_options();
  options->mutable_filter_options()->mutable_image_format_restrictions()->add_image_formats(
      geo_photo_service::IMAGE_FORMAT_2);
  geo_photo_service::RenderStrategy* strategy =
      options->mutable_client_capabilities()->add_render_strategies();
  strategy->set_field_1(geo_photo_service::RENDER_KIND_2);
  strategy->set_field_2(true);
  strategy->set_image_format(geo_photo_service::IMAGE_FORMAT_2);
  options->mutable_ranking_options()->set_field_1(geo_photo::RankingOptions::FIELD_1_2);
  request.mutable_response_specification()->CopyFrom(MakeResponseSpecification());
  return request;
}

// Asks by token alone: lat_lng stays unset, as the token stays unset in the overload that takes a
// centre.
geo_photo_service::AreaConnectivityRequest MakeAreaConnectivityRequest(
    const api::ServicesConfig& config, const std::string& token) {
  geo_photo_service::AreaConnectivityRequest request;
  request.mutable_request_context()->CopyFrom(MakeRequestContext(config));
  request.set_continuation_token(token);
  request.set_field_7(geo_photo_service::AreaConnectivityRequest::FIELD_7_2);
  return request;
}

geo_photo_service::AreaConnectivityRequest MakeAreaConnectivityRequest(
    const api::ServicesConfig& config, double longitude, double latitude) {
  geo_photo_service::AreaConnectivityRequest request;
  request.mutable_request_context()->CopyFrom(MakeRequestContext(config));
  request.mutable_lat_lng()->set_latitude(latitude);
  request.mutable_lat_lng()->set_longitude(longitude);
  request.set_field_7(geo_photo_service::AreaConnectivityRequest::FIELD_7_2);
  return request;
}

// The encoded message is a temporary that lives until the end of the full expression, so its
// c_str() stays valid while FormatUrl runs.
std::string BuildPhotoMetadataUrl(const api::ServicesConfig& config, const api::PhotoId& id) {
  return FormatUrl("%s?hl=%s&gl=%s&bpb=%s", config.geoPhotoMetadataUrl().c_str(),
                   config.language().c_str(), config.country().c_str(),
                   EncodeMessage(MakeMetadataRequest(config, id)).c_str());
}

std::string BuildSingleImageSearchUrl(const api::ServicesConfig& config, const api::PhotoId& id,
                                      double latitude, double longitude, double radius) {
  return FormatUrl(
      "%s?hl=%s&bpb=%s", config.geoPhotoSingleImageUrl().c_str(), config.language().c_str(),
      EncodeMessage(MakeSingleImageSearchRequest(config, id, latitude, longitude, radius))
          .c_str());
}

std::string BuildAreaConnectivityUrl(const api::ServicesConfig& config, const std::string& token) {
  return FormatUrl("%s?hl=%s&gl=%s&bpb=%s", config.geoPhotoAreaConnectivityUrl().c_str(),
                   config.language().c_str(), config.country().c_str(),
                   EncodeMessage(MakeAreaConnectivityRequest(config, token)).c_str());
}

std::string BuildAreaConnectivityUrl(const api::ServicesConfig& config, double longitude,
                                     double latitude) {
  return FormatUrl("%s?hl=%s&gl=%s&bpb=%s", config.geoPhotoAreaConnectivityUrl().c_str(),
                   config.language().c_str(), config.country().c_str(),
                   EncodeMessage(MakeAreaConnectivityRequest(config, longitude, latitude)).c_str());
}

// Works byte by byte, so any byte outside ASCII fails. A zero byte fails too, which matters
// because "%s" would end the id there. An empty id passes; BuildTileUrl tests for that itself.
bool IsUrlSafeId(const std::string& id) {
  for (const char c : id) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    if (!safe) return false;
  }
  // Single dots are fine, but ".." as a path segment would climb out of the base URL's path.
  return id.find("..") == std::string::npos;
}

// The id is checked before any formatting because it goes unescaped into a path or a query, where
// a "/" or "&" would change what is asked for.
std::string BuildTileUrl(const api::ServicesConfig& config, const api::PhotoId& id, TileKey key) {
  if (id.IsEmpty() || !IsUrlSafeId(id.GetId())) return std::string();
  const char* pano_id = id.GetId().c_str();
  // Frontends 3 and 8 share a base URL and differ in the form of the path: tile (1, 2) at zoom 3
  // of "abc" is "abc/x1-y2-z3/photo" for 3 and "abc=x1-y2-z3" for 8. The id follows that base
  // directly, so the base must bring its own separator.
  switch (id.frontend()) {
    case 2:
      return FormatUrl(
          "%s?output=tile&cb_client=%s&hl=%s&gl=%s&panoid=%s&x=%i&y=%i&zoom=%i&fover=2&nbt%s",
          config.quenbyUrl().c_str(), config.productId().c_str(), config.language().c_str(),
          config.country().c_str(), pano_id, key.x, key.y, key.zoom, "");
    case 3:
      return FormatUrl("%s%s/x%i-y%i-z%i%s/photo", config.morrelUrl().c_str(), pano_id, key.x,
                       key.y, key.zoom, "");
    case 8:
      return FormatUrl("%s%s=x%i-y%i-z%i%s", config.morrelUrl().c_str(), pano_id, key.x, key.y,
                       key.zoom, "");
    default:
      return std::string();
  }
}

}  // namespace geo_imagery_viewer_lib_render
