/*
 * Decides whether a list of format versions qualifies and reports a refusal as a status or as a
 * text, both made from the same list.
 */
#include "proto/routing/routing_resource_format.h"

#include <algorithm>

namespace zud {

bool RoutingResourceFormatAccepted(std::span<const int32_t> versions) {
  if (std::find(versions.begin(), versions.end(), kRoutileFormatVersion) != versions.end()) {
    return true;
  }
  // The wildcard counts only when alone: {-1, 17} is refused, while {18, -1} has already passed
  // through its 18.
  return versions.size() == 1 && versions[0] == -1;
}

Status CheckRoutingResourceFormat(std::span<const int32_t> versions) {
  if (RoutingResourceFormatAccepted(versions)) return Status();
  return Status(kCodeUnsupportedVersion, kRoutingResourceFormatRejected);
}

std::string RoutingResourceFormatMessage(std::span<const int32_t> versions) {
  std::string text = "Tried to process routing resource with format versions [";
  for (size_t i = 0; i < versions.size(); ++i) {
    // An empty list leaves just the brackets.
    if (i > 0) text += ", ";
    text += std::to_string(versions[i]);
  }
  text += "], even though ROUTILE_FORMAT_VERSION = " + std::to_string(kRoutileFormatVersion);
  return text;
}

}  // namespace zud
