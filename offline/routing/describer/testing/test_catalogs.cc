/*
 * Serves message catalogs from a map in memory and builds a localizer on top of them.
 */
#include "offline/routing/describer/testing/test_catalogs.h"

#include <utility>

namespace zud {

TestCatalogReader::TestCatalogReader(std::map<std::string, std::string> catalogs)
    : EmbeddedResourceReader(std::span<const EmbeddedResource>()), catalogs_(std::move(catalogs)) {}

Status TestCatalogReader::ReadResource(const std::string& name, std::string* out) const {
  auto it = catalogs_.find(name);
  if (it == catalogs_.end()) return Status(kCodeNotFound, 0);
  *out = it->second;
  return Status();
}

std::unique_ptr<Localizer> TestCatalogLocalizer(const std::string& language,
                                                const std::string& region,
                                                const std::string& catalog) {
  // The map holds one catalog, under the regional path, so a request for another name gets
  // kCodeNotFound.
  auto localizer = std::make_unique<Localizer>(std::make_unique<TestCatalogReader>(
      std::map<std::string, std::string>{{MessageCatalogPath(language, region), catalog}}));
  localizer->SetLocale(language, region);
  return localizer;
}

}  // namespace zud
