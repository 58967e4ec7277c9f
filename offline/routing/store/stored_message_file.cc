/*
 * Packs and unpacks a message as a 4-byte big-endian length followed by a compressed stream, with
 * the length checked before memory is reserved for it.
 */
#include "offline/routing/store/stored_message_file.h"

#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/detail_codes.h"

namespace zud {

Status DecompressStoredFile(std::string_view file, std::string* message) {
  if (file.size() <= 3) return Status(kCodeFailure, kStoreContainerCorrupt);
  // The step through uint8_t keeps bytes of 0x80 and above from sign-extending; 00 00 01 02 reads
  // as 258.
  const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(file[0])) << 24 |
                          static_cast<uint32_t>(static_cast<uint8_t>(file[1])) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(file[2])) << 8 |
                          static_cast<uint32_t>(static_cast<uint8_t>(file[3]));
  if (length == 0) {
    message->clear();
    return Status();
  }
  const int64_t compressed = static_cast<int64_t>(file.size()) - 4;
  // With 10 compressed bytes the limit is 1032 * 10 + 1024 = 11344.
  if (static_cast<int64_t>(length) > kMaxInflateRatio * compressed + kInflateSlack) {
    return Status(kCodeFailure, kStoreContainerCorrupt);
  }
  // Inflating into a local string leaves the caller's message unchanged when the stream is bad.
  std::string out(length, '\0');
  if (!InflateBuffer(reinterpret_cast<const uint8_t*>(file.data()) + 4,
                     static_cast<size_t>(compressed), out.size(),
                     reinterpret_cast<uint8_t*>(out.data()))) {
    return Status(kCodeFailure, kStoreContainerCorrupt);
  }
  message->swap(out);
  return Status();
}

std::string CompressStoredFile(std::string_view message) {
  const std::string stream =
      DeflateToString(reinterpret_cast<const uint8_t*>(message.data()), message.size());
  // A failed deflate gives an empty result rather than a bare length.
  if (stream.empty()) return std::string();
  const uint32_t length = static_cast<uint32_t>(message.size());
  std::string out;
  out.push_back(static_cast<char>(length >> 24));
  out.push_back(static_cast<char>(length >> 16));
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length));
  return out + stream;
}

}  // namespace zud
