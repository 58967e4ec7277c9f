// ServicesConfig: the photo services' endpoints, the product id and the locale the renderer
// copies when it is created or reconfigured. A plain value; not synchronised.
#ifndef ZUD_IMAGERY_VIEWER_API_SERVICES_CONFIG_H_
#define ZUD_IMAGERY_VIEWER_API_SERVICES_CONFIG_H_

#include <string>

namespace geo_imagery_viewer_lib_render {
namespace api {

class ServicesConfig {
 public:
  // Each setter replaces the whole string; all are empty after construction.
  void SetProductId(const std::string& value) { productId_ = value; }
  void SetLanguage(const std::string& value) { language_ = value; }
  void SetCountry(const std::string& value) { country_ = value; }
  void SetGeoPhotoMetadataUrl(const std::string& value) { geoPhotoMetadataUrl_ = value; }
  void SetGeoPhotoSingleImageUrl(const std::string& value) { geoPhotoSingleImageUrl_ = value; }
  void SetGeoPhotoAreaConnectivityUrl(const std::string& value) {
    geoPhotoAreaConnectivityUrl_ = value;
  }
  void SetQuenbyUrl(const std::string& value) { quenbyUrl_ = value; }
  void SetMorrelUrl(const std::string& value) { morrelUrl_ = value; }

  // For the renderer's own use; the Java side has no getters.
  const std::string& productId() const { return productId_; }
  const std::string& language() const { return language_; }
  const std::string& country() const { return country_; }
  const std::string& geoPhotoMetadataUrl() const { return geoPhotoMetadataUrl_; }
  const std::string& geoPhotoSingleImageUrl() const { return geoPhotoSingleImageUrl_; }
  const std::string& geoPhotoAreaConnectivityUrl() const { return geoPhotoAreaConnectivityUrl_; }
  const std::string& quenbyUrl() const { return quenbyUrl_; }
  const std::string& morrelUrl() const { return morrelUrl_; }

 private:
  std::string productId_;
  std::string language_;
  std::string country_;
  std::string geoPhotoMetadataUrl_;
  std::string geoPhotoSingleImageUrl_;
  std::string geoPhotoAreaConnectivityUrl_;
  std::string quenbyUrl_;
  std::string morrelUrl_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_SERVICES_CONFIG_H_
