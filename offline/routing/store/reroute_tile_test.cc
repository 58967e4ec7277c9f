// ReadRerouteTile over payloads made with zlib, our xz encoder, the counter-mode cipher and
// the columnar test encoder.
#include <gtest/gtest.h>

#include <string>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/columnar_test_encoder.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/routile_block_writer.h"

namespace zud {
namespace {

using Payload = corvid::RoadGraphTileProto::EncodedPayload;

// A cell (x, y) at level 12, as a columnar message tree.
ColumnarMessage CellTree(int x, int y) {
  ColumnarField fx{1, 0, static_cast<uint64_t>(x), "", {}};
  ColumnarField fy{2, 0, static_cast<uint64_t>(y), "", {}};
  // The initializers follow ColumnarField's order: number, kind, value, bytes, message. Kind 7
  // nests the coordinates under field 1 twice, which the tests read back as
  // cell_header().cell_id().
  ColumnarField id{1, 7, 0, "", {{fx, fy}}};
  ColumnarField level{2, 0, 12, "", {}};
  ColumnarField header{1, 7, 0, "", {{id, level}}};
  return ColumnarMessage{{header}};
}

const std::string kKey(16, '\x42');
const std::string kNonce(12, '\x07');

// Encrypts with the decrypter, because counter mode applies the same key stream in both
// directions. The transform runs in place and keeps the length.
std::string Ctr(std::string bytes) {
  auto cipher = CreateCtrDecrypter(kKey, kNonce);
  EXPECT_TRUE(cipher.ok());
  const int64_t n = static_cast<int64_t>(bytes.size());
  EXPECT_TRUE(cipher.value()->Transform(0, n, n, bytes.data(), bytes.data()).ok());
  return bytes;
}

// Builds a payload in the reverse of the order ReadRerouteTile undoes: the caller encodes, then
// this compresses and last encrypts. Compression 2 is xz, 3 is deflate and 1 leaves the bytes as
// they are; only encryption 2 changes the data.
Payload Make(const std::string& plain, int compression, int encryption, bool transcoded) {
  Payload payload;
  std::string data = plain;
  if (compression == 2) data = XzCompressBlock(plain.data(), plain.size());
  if (compression == 3) data = DeflateToString(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  payload.set_compression(static_cast<corvid::PayloadCompression>(compression));
  if (compression != 1) payload.set_uncompressed_size(static_cast<int64_t>(plain.size()));
  if (encryption == 2) {
    data = Ctr(data);
    payload.set_encryption_parameters(kNonce);
  }
  payload.set_encryption(static_cast<corvid::PayloadEncryption>(encryption));
  payload.set_transcoded(transcoded);
  payload.set_data(data);
  return payload;
}

TEST(ReadRerouteTileTest, OpensEveryCompressionAndEncryption) {
  const ColumnarMessage tree = CellTree(9, 4);
  for (bool transcoded : {false, true}) {
    const std::string plain = transcoded ? EncodeColumnarPayload(tree) : WireBytes(tree);
    for (int compression : {1, 2, 3}) {
      for (int encryption : {0, 1, 2}) {
        corvid::RoutilesForCell cell;
        EXPECT_TRUE(ReadRerouteTile(Make(plain, compression, encryption, transcoded), kKey, &cell))
            << compression << " " << encryption << " " << transcoded;
        EXPECT_EQ(cell.cell_header().cell_id().x(), 9);
        EXPECT_EQ(cell.cell_header().level(), 12);
      }
    }
  }
}

TEST(ReadRerouteTileTest, RefusesBadPayloads) {
  const std::string plain = WireBytes(CellTree(9, 4));
  struct Case {
    const char* name;
    Payload payload;
    std::string key;
  };
  std::vector<Case> cases;
  Payload wrong_key = Make(plain, 3, 2, false);
  // Counter mode yields bytes under any key of the right length, so the refusal has to come from
  // inflating garbled data.
  cases.push_back({"wrong key", wrong_key, std::string(16, '\x43')});
  cases.push_back({"short key", wrong_key, "short"});
  Payload no_size = Make(plain, 3, 0, false);
  no_size.clear_uncompressed_size();
  cases.push_back({"compressed without size", no_size, kKey});
  Payload huge = Make(plain, 3, 0, false);
  // 2^40 is far above MaxInflatedSize for so small a payload, so it is refused before a buffer of
  // that size is allocated.
  huge.set_uncompressed_size(int64_t{1} << 40);
  cases.push_back({"impossible size", huge, kKey});
  Payload wrong_size = Make(plain, 2, 0, false);
  // The stream itself is intact but ends one byte before the recorded size, which XzDecodeExactly
  // rejects.
  wrong_size.set_uncompressed_size(static_cast<int64_t>(plain.size()) + 1);
  cases.push_back({"xz to another size", wrong_size, kKey});
  Payload unknown_compression = Make(plain, 1, 0, false);
  // 0x08 is the tag of field 1 as a varint (8 >> 3 = 1). compression() still reads as none, so
  // only the unknown-field check can refuse this payload.
  unknown_compression.mutable_unknown_fields()->append("\x08\x09", 2);
  cases.push_back({"unknown compression", unknown_compression, kKey});
  Payload zero_compression = Make(plain, 1, 0, false);
  // The size is set below so that the missing-size check passes and the compression value itself
  // is what gets refused.
  zero_compression.set_compression(corvid::PAYLOAD_COMPRESSION_0);
  zero_compression.set_uncompressed_size(static_cast<int64_t>(plain.size()));
  cases.push_back({"compression 0", zero_compression, kKey});
  Payload unknown_encryption = Make(plain, 1, 0, false);
  // 0x20 is the tag of field 4 as a varint (32 >> 3 = 4), the other number that ReadRerouteTile
  // looks for.
  unknown_encryption.mutable_unknown_fields()->append("\x20\x05", 2);
  cases.push_back({"unknown encryption", unknown_encryption, kKey});
  // The bytes are in wire form but flagged as transcoded, so the refusal must come before the
  // message parser sees them.
  Payload bad_columnar = Make(plain + "\xFF", 1, 0, true);
  cases.push_back({"columnar decoding fails", bad_columnar, kKey});
  for (const Case& c : cases) {
    corvid::RoutilesForCell cell;
    EXPECT_FALSE(ReadRerouteTile(c.payload, c.key, &cell)) << c.name;
  }
}

}  // namespace
}  // namespace zud
