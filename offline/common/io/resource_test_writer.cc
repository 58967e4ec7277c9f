/*
 * Lays out a resource as a varint header length, a serialized header and a payload, then digests
 * the result in blocks. The payload is built first (joined, compressed, then enciphered) because
 * the header records the compression. The header's checksum field is added last, so the length
 * prefix counts it too. Verification covers the finished bytes, prefix and header included, so
 * changing them afterwards makes it stale.
 */
#include "offline/common/io/resource_test_writer.h"

#include <zlib.h>

#include "base/logging.h"
#include "crypto/digest.h"
#include "crypto/sha256.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encryption_params.h"
#include "proto/client/offline_api_protos.pb.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

std::string Sha256Of(const char* data, size_t n) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  CHECK_EQ(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr), 1);
  CHECK_EQ(EVP_DigestUpdate(&ctx, data, n), 1);
  uint8_t digest[32];
  unsigned size = 0;
  CHECK_EQ(EVP_DigestFinal_ex(&ctx, digest, &size), 1);
  EVP_MD_CTX_cleanup(&ctx);
  return std::string(reinterpret_cast<char*>(digest), size);
}

void AppendVarint(uint64_t value, std::string* out) {
  char buffer[Varint::kMax64];
  const char* end = Varint::Encode64(buffer, value);
  out->append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

std::string VerificationFor(const std::string& bytes, int32_t block_size) {
  lumo_zud_offline::common::FileVerificationInfo info;
  info.set_block_size(block_size);
  // The last block may be short: 10000 bytes in blocks of 4096 give digests over 4096, 4096 and
  // 1808 bytes. Empty input gives no digests. block_size must be positive, since the loop advances
  // by it.
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(block_size)) {
    const size_t n = std::min(bytes.size() - at, static_cast<size_t>(block_size));
    info.add_block_digests(Sha256Of(bytes.data() + at, n));
  }
  return info.SerializeAsString();
}

ResourceFile BuildResourceFile(const ResourceFileSpec& spec) {
  int64_t compression = 0;
  std::string payload = spec.continuation + spec.content;
  switch (spec.compression) {
    case PayloadCompression::kNone:
      break;
    case PayloadCompression::kXz:
      compression = 1;
      payload = XzCompress(payload);
      break;
    case PayloadCompression::kZlib:
      compression = 2;
      payload = ZlibCompress(payload, Framing::kZlib);
      break;
    case PayloadCompression::kGzip:
      // Same value as for zlib framing, so the header does not tell a reader which of the two was
      // used.
      compression = 2;
      payload = ZlibCompress(payload, Framing::kGzip);
      break;
  }
  if (spec.compression_value_override >= 0) compression = spec.compression_value_override;

  if (!spec.key.empty()) {
    EncryptionParams params;
    params.key = spec.key;
    params.nonce = spec.nonce;
    params.kind = kEncryptionCtr;
    auto encryptor = std::move(CreateEncryptorWithKey(params).value());
    const int64_t n = static_cast<int64_t>(payload.size());
    // Enciphers in place; the CHECK requires the output to be exactly as long as the input.
    CHECK_EQ(encryptor->Transform(n, payload.data(), n, payload.data()).value(), n);
  }

  lumo_zud_offline::ResourceResponseHeader header;
  lumo_zud_offline::ResourcePayloadEncoding* encoding = header.mutable_payload_encoding();
  if (compression <= 2) {
    encoding->set_compression(static_cast<lumo_zud_offline::ResourceCompression>(compression));
  } else {
    // A value the schema's enum does not name, as a newer server might send it.
    std::string raw;
    // Field 1 with wire type 0 gives tag byte 8; the value follows as a varint.
    AppendVarint(1 << 3, &raw);
    AppendVarint(static_cast<uint64_t>(compression), &raw);
    *encoding->mutable_unknown_fields() += raw;
  }
  if (!spec.nonce.empty()) encoding->set_encryption_parameters(spec.nonce);
  if (!spec.delta_base_name.empty()) header.set_field_6(spec.delta_base_name);
  if (spec.paint_header.has_value()) *header.mutable_paint_resource_header() = *spec.paint_header;
  const int32_t continuation_length = spec.continuation_length_override >= 0
                                          ? spec.continuation_length_override
                                          : static_cast<int32_t>(spec.continuation.size());
  // An override of 0 leaves the field unset even when the payload starts with a continuation.
  if (continuation_length > 0) header.set_inner_header_length(continuation_length);
  std::string header_bytes = header.SerializeAsString();
  if (spec.checksum) {
    // The sum covers the header before the checksum field is appended, so those last five bytes
    // must be left out when recomputing it.
    uint32_t adler = static_cast<uint32_t>(
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(header_bytes.data()),
                static_cast<uInt>(header_bytes.size())));
    if (spec.corrupt_checksum) adler ^= 0x10;
    // Field 5 with wire type 5 (fixed32): tag byte 45, then the sum in four bytes, lowest first.
    header_bytes.push_back(static_cast<char>((5 << 3) | 5));
    for (int shift = 0; shift < 32; shift += 8) {
      header_bytes.push_back(static_cast<char>((adler >> shift) & 0xFF));
    }
  }

  ResourceFile file;
  AppendVarint(header_bytes.size(), &file.bytes);
  file.bytes += header_bytes;
  file.payload_offset = file.bytes.size();
  file.bytes += payload;
  file.verification = VerificationFor(file.bytes, spec.block_size);
  return file;
}

}  // namespace zud
