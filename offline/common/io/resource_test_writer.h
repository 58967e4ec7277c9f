// Test helper: builds downloaded resource files in every form ResourceReader accepts (plain,
// xz, zlib or gzip, enciphered, with a header continuation, a delta), from our own encryptor
// and zlib/liblzma, together with their verification information. Knobs let tests break one
// thing at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_RESOURCE_TEST_WRITER_H_
#define ZUD_OFFLINE_COMMON_IO_RESOURCE_TEST_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "offline/common/io/compression_oracles.h"
#include "proto/client/offline_api_protos.pb.h"

namespace zud {

enum class PayloadCompression { kNone, kXz, kZlib, kGzip };

struct ResourceFileSpec {
  std::string content;  // the resource content, or the delta for a delta resource
  PayloadCompression compression = PayloadCompression::kNone;
  // Written as the encoding's compression field instead of the one `compression` implies.
  int64_t compression_value_override = -1;
  std::string key;    // non-empty: the payload is enciphered under this key
  std::string nonce;  // the encoding's nonce; for an enciphered payload 12 bytes
  bool checksum = true;
  bool corrupt_checksum = false;
  std::string delta_base_name;  // header field 6: the payload is a delta
  // Header field 4, the paint part of the header.
  std::optional<lumo_zud_offline::paint::PaintResourceHeader> paint_header;
  // Serialized header fields put before the content inside the payload; field 7 gets its
  // length, or `continuation_length_override` when that is not negative.
  std::string continuation;
  int32_t continuation_length_override = -1;
  int32_t block_size = 4096;
};

struct ResourceFile {
  std::string bytes;
  std::string verification;  // serialized lumo_zud_offline.common.FileVerificationInfo
  size_t payload_offset = 0;  // where the payload starts in `bytes`
};

ResourceFile BuildResourceFile(const ResourceFileSpec& spec);

// The serialized verification information of `bytes` in blocks of `block_size`.
std::string VerificationFor(const std::string& bytes, int32_t block_size);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_RESOURCE_TEST_WRITER_H_
