/*
 * Finds a resource by binary search in a name-sorted table of gzip members and inflates it into
 * the caller's string. The size recorded at the member's end is read first, because it sets both
 * the length of the output and the size the inflated stream must have.
 */
#include "offline/routing/describer/embedded_resource_reader.h"

#include <algorithm>
#include <cstring>

#include "offline/common/io/zlib_util.h"

namespace zud {

EmbeddedResourceReader::EmbeddedResourceReader() : table_(BuiltInResources()) {}

EmbeddedResourceReader::EmbeddedResourceReader(std::span<const EmbeddedResource> table)
    : table_(table) {}

Status EmbeddedResourceReader::ReadResource(const std::string& name, std::string* out) const {
  // On a miss this still yields the next greater entry, if there is one, so the name is compared
  // in full afterwards.
  auto entry = std::lower_bound(table_.begin(), table_.end(), name,
                                [](const EmbeddedResource& resource, const std::string& key) {
                                  return std::strcmp(resource.name, key.c_str()) < 0;
                                });
  // strcmp compares as unsigned bytes; a name with a NUL inside matches no entry.
  if (entry == table_.end() || name.size() != std::strlen(entry->name) ||
      std::memcmp(entry->name, name.data(), name.size()) != 0) {
    return Status(kCodeNotFound, 0);
  }
  if (entry->size <= 3) return Status(kCodeFailure, 0);
  // Needs the size check above: with fewer than four bytes this pointer would lie before the data.
  const unsigned char* tail = entry->data + entry->size - 4;
  // Trailer bytes 0x10 0x27 0x00 0x00 give 10000.
  uint32_t inflated_size = uint32_t{tail[0]} | uint32_t{tail[1]} << 8 | uint32_t{tail[2]} << 16 |
                           uint32_t{tail[3]} << 24;
  if (inflated_size > kMaxInflatedSize) return Status(kCodeFailure, 0);
  out->resize(inflated_size);
  if (!InflateBuffer(entry->data, static_cast<size_t>(entry->size), inflated_size,
                     reinterpret_cast<uint8_t*>(out->data()))) {
    return Status(kCodeFailure, 0);
  }
  return Status();
}

}  // namespace zud
