// The format check of a downloaded routing resource: the store processes a resource only when
// its list of routing tile format versions holds this system's version, or is exactly the
// single value -1 (any format). Thread-safe: pure functions.
#ifndef ZUD_PROTO_ROUTING_ROUTING_RESOURCE_FORMAT_H_
#define ZUD_PROTO_ROUTING_ROUTING_RESOURCE_FORMAT_H_

#include <cstdint>
#include <span>
#include <string>

#include "util/status.h"

namespace zud {

// The routing tile format version of this system.
constexpr int32_t kRoutileFormatVersion = 18;

// Logged code of a resource whose format versions do not qualify.
constexpr int kRoutingResourceFormatRejected = 2023;

// True when `versions` holds kRoutileFormatVersion, or is exactly {-1}.
bool RoutingResourceFormatAccepted(std::span<const int32_t> versions);

// OK when accepted; otherwise Status(kCodeUnsupportedVersion, kRoutingResourceFormatRejected),
// which carries no message (the text is RoutingResourceFormatMessage).
Status CheckRoutingResourceFormat(std::span<const int32_t> versions);

// The rejection text: "Tried to process routing resource with format versions [17, 19], even
// though ROUTILE_FORMAT_VERSION = 18".
std::string RoutingResourceFormatMessage(std::span<const int32_t> versions);

}  // namespace zud

#endif  // ZUD_PROTO_ROUTING_ROUTING_RESOURCE_FORMAT_H_
