// EmbeddedResourceReader: the resources compiled into the library (the route describer's
// message catalogs), each one gzip member, found by exact name in a table sorted by name and
// inflated whole.
//
// The tables are read-only data; a reader has no state and may be used from any thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_EMBEDDED_RESOURCE_READER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_EMBEDDED_RESOURCE_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "util/status.h"

namespace zud {

// One entry of a resource table.
struct EmbeddedResource {
  const char* name;           // for example "offline/routing/localization/en_GB/messages.offline_catalog"
  const unsigned char* data;  // the stored gzip member
  uint64_t size;              // stored bytes
};

// The library's own resources, sorted by name in ascending byte order.
std::span<const EmbeddedResource> BuiltInResources();

class EmbeddedResourceReader {
 public:
  // A reader of the built-in table.
  EmbeddedResourceReader();
  // A reader of `table`, which must be sorted by name and outlive the reader.
  explicit EmbeddedResourceReader(std::span<const EmbeddedResource> table);
  virtual ~EmbeddedResourceReader() = default;

  // Replaces *out by the inflated bytes of the resource named exactly `name`. Code 5 when no
  // entry has that name; code 2 when the stored member is 3 bytes or less, its recorded size
  // (the little-endian last four bytes) exceeds kMaxInflatedSize, or it does not inflate to a
  // complete stream of that size (*out then has that size and undefined content).
  virtual Status ReadResource(const std::string& name, std::string* out) const;

  static constexpr uint32_t kMaxInflatedSize = 2000000;

 private:
  std::span<const EmbeddedResource> table_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_EMBEDDED_RESOURCE_READER_H_
