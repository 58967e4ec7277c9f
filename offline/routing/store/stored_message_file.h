// The container of the road-graph store's index and superblock files:
//
//   +------------------------------+------------------------------------------+
//   | L: message length            | the serialized message as one zlib or    |
//   | 4 bytes, unsigned big-endian | gzip stream (detected on reading)        |
//   +------------------------------+------------------------------------------+
//
// Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_ROUTING_STORE_STORED_MESSAGE_FILE_H_
#define ZUD_OFFLINE_ROUTING_STORE_STORED_MESSAGE_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/status.h"

namespace zud {

// zlib inflates at most about 1032 bytes per input byte; a claimed length beyond this bound
// of the compressed size is refused before anything is allocated.
constexpr int64_t kMaxInflateRatio = 1032;
constexpr int64_t kInflateSlack = 1024;

// The message bytes of a container. kStoreContainerCorrupt for a file of 3 bytes or fewer, a
// length beyond the inflate bound, or a stream that does not inflate to exactly L bytes.
// L = 0 gives the empty message without looking at the rest.
Status DecompressStoredFile(std::string_view file, std::string* message);

// The container of `message`; empty when deflating fails.
std::string CompressStoredFile(std::string_view message);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_STORED_MESSAGE_FILE_H_
