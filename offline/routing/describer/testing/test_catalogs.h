// Test helper: a localizer over catalogs given as text, for tests of a locale's wording.
//
//   std::unique_ptr<Localizer> localizer =
//       TestCatalogLocalizer("en", "GB", std::string("12487 Turn right onto %2$s") + '\0');
//
// Test-only.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_TEST_CATALOGS_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_TEST_CATALOGS_H_

#include <map>
#include <memory>
#include <string>

#include "offline/routing/describer/embedded_resource_reader.h"
#include "offline/routing/describer/localizer.h"

namespace zud {

// Serves catalogs (records "<id> <text>\0", uncompressed) by resource name.
class TestCatalogReader : public EmbeddedResourceReader {
 public:
  explicit TestCatalogReader(std::map<std::string, std::string> catalogs);
  Status ReadResource(const std::string& name, std::string* out) const override;

 private:
  std::map<std::string, std::string> catalogs_;
};

// A localizer set to `language` and `region` whose regional catalog is `catalog`.
std::unique_ptr<Localizer> TestCatalogLocalizer(const std::string& language,
                                                const std::string& region,
                                                const std::string& catalog);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_TEST_CATALOGS_H_
