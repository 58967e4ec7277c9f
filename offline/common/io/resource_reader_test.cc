/*
 * Builds resource files in memory, opens them through ResourceReader and reads them to the end,
 * then compares the content or the recorded detail code. Good files come first, then files refused
 * at creation, then failures that show only while content flows, and last the deltas that need a
 * base stream. Since a failure may surface only at the end of the data, the tests look at status()
 * again after reading.
 */
#include "offline/common/io/resource_reader.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/delta_test_encoder.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/resource_test_writer.h"
#include "serialization/zero_copy_stream_impl.h"
#include "testing/bytes.h"

namespace zud {
namespace {

// Sixteen and twelve characters, the lengths with which the enciphered files read back. The
// creation failures cut the key to 15 bytes or use an 8-byte nonce to have them refused.
const std::string kKey = "0123456789abcdef";
const std::string kNonce = "nonce-twelve";

// An array stream that owns its bytes.
class OwnedStream : public ZeroCopyInputStream {
 public:
  // Members are initialised in declaration order, so bytes_ must stay declared before stream_: the
  // stream takes its pointer and size from the string after the move. The default of 1000 hands
  // the data out in chunks that do not line up with the 4096-byte blocks used for digests below.
  explicit OwnedStream(std::string bytes, int block = 1000)
      : bytes_(std::move(bytes)), stream_(bytes_.data(), static_cast<int>(bytes_.size()), block) {}
  bool Next(const void** data, int* size) override { return stream_.Next(data, size); }
  void BackUp(int count) override { stream_.BackUp(count); }
  bool Skip(int count) override { return stream_.Skip(count); }
  int64_t ByteCount() const override { return stream_.ByteCount(); }

 private:
  const std::string bytes_;
  ArrayInputStream stream_;
};

// The bytes are copied into a stream that the reader owns, so the caller's string may go away
// while the reader is in use.
std::unique_ptr<ResourceReader> Open(const std::string& bytes, const std::string& verification,
                                     const std::string& key = "") {
  return ResourceReader::CreateFromStream(std::make_unique<OwnedStream>(bytes), key,
                                          verification);
}

std::unique_ptr<ResourceReader> Open(const ResourceFile& file, const std::string& key = "") {
  return Open(file.bytes, file.verification, key);
}

// Reads to the end; the content read.
std::string ReadAll(ResourceReader* reader) {
  // What was read comes back whether the stream ended or failed; the caller has to ask status() to
  // tell the two apart.
  std::string out;
  const void* data;
  int size;
  while (reader->Next(&data, &size)) out.append(static_cast<const char*>(data), size);
  return out;
}

int Detail(const ResourceReader& reader) { return reader.status().logged_code(); }

// Header fields to be placed at the start of the decompressed payload. The value 42 differs from
// the 0 that an unmerged header shows, so a test can see that the merge took place.
std::string Continuation() {
  lumo_zud_offline::ResourceResponseHeader more;
  more.set_field_1000000(42);
  return more.SerializeAsString();
}

// The content is the same whatever the arguments, which lets a test compare what it read from one
// kind of file with the content of another spec.
ResourceFileSpec Spec(PayloadCompression compression, bool enciphered = false) {
  ResourceFileSpec spec;
  spec.content = SampleData(20000, 11);
  spec.compression = compression;
  if (enciphered) {
    spec.key = kKey;
    spec.nonce = kNonce;
  }
  return spec;
}

// `file` with the byte at `offset` changed and its digests made to match again.
ResourceFile Corrupted(ResourceFile file, size_t offset, int32_t block_size = 4096) {
  // The file is taken by value, so the caller's copy stays intact. XOR with a non-zero value is
  // certain to change the byte, and the renewed digests let it through the verifier, so the
  // failure has to come from the decoder behind it.
  file.bytes[offset] ^= 0x21;
  file.verification = VerificationFor(file.bytes, block_size);
  return file;
}

TEST(ResourceReaderTest, ReadsEveryKindOfFileBackByteForByte) {
  struct Case {
    const char* name;
    ResourceFileSpec spec;
  };
  std::vector<Case> cases = {
      {"plain", Spec(PayloadCompression::kNone)},
      {"zlib", Spec(PayloadCompression::kZlib)},
      {"gzip", Spec(PayloadCompression::kGzip)},
      {"xz", Spec(PayloadCompression::kXz)},
      {"enciphered", Spec(PayloadCompression::kNone, true)},
      {"enciphered zlib", Spec(PayloadCompression::kZlib, true)},
      {"enciphered xz", Spec(PayloadCompression::kXz, true)},
  };
  ResourceFileSpec no_checksum = Spec(PayloadCompression::kNone);
  no_checksum.checksum = false;
  cases.push_back({"no checksum", no_checksum});
  // With nothing to hand out, the first Next already ends the content, and that must leave an OK
  // status.
  ResourceFileSpec empty = Spec(PayloadCompression::kZlib, true);
  empty.content.clear();
  cases.push_back({"empty content", empty});
  ResourceFileSpec small_blocks = Spec(PayloadCompression::kGzip, true);
  // Every byte of the file is then a block of its own, so block ends fall inside the header and
  // inside the compressed stream.
  small_blocks.block_size = 1;
  cases.push_back({"one-byte blocks", small_blocks});
  ResourceFileSpec continued = Spec(PayloadCompression::kXz, true);
  // The continuation is merged during creation and is not part of the content: reading must still
  // give exactly the spec's content, while header() shows 42.
  continued.continuation = Continuation();
  cases.push_back({"header continuation", continued});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResourceFile file = BuildResourceFile(c.spec);
    std::unique_ptr<ResourceReader> reader = Open(file, c.spec.key);
    ASSERT_TRUE(reader->status().ok()) << reader->status().ToString();
    EXPECT_FALSE(reader->delta_pending());
    EXPECT_EQ(ReadAll(reader.get()), c.spec.content);
    EXPECT_TRUE(reader->status().ok()) << reader->status().ToString();
    // Asked after the end, when the reader has released its last stream and answers from the count
    // that Finish saved.
    EXPECT_EQ(reader->ByteCount(), static_cast<int64_t>(c.spec.content.size()));
    EXPECT_EQ(reader->header().field_1000000(), c.spec.continuation.empty() ? 0 : 42);
  }
}

TEST(ResourceReaderTest, OpensFilesFromDisk) {
  const ResourceFile file = BuildResourceFile(Spec(PayloadCompression::kZlib, true));
  const std::string path = testing::TempDir() + "/resource_reader_test.data";
  {
    // The inner scope closes the file, so its bytes are flushed before the reader opens the path.
    std::ofstream out(path, std::ios::binary);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
  }
  std::unique_ptr<ResourceReader> reader = ResourceReader::Create(path, kKey, file.verification);
  ASSERT_TRUE(reader->status().ok());
  EXPECT_EQ(ReadAll(reader.get()), Spec(PayloadCompression::kNone).content);
  EXPECT_TRUE(reader->status().ok());
  unlink(path.c_str());
  // With the path gone the file cannot be opened; Create then passes on a null stream, which Init
  // refuses before it looks at the key or the verification.
  EXPECT_EQ(Detail(*ResourceReader::Create(path, kKey, file.verification)),
            kResourceNoFileStream);
}

TEST(ResourceReaderTest, AcceptsAHeaderOfOnlyItsChecksum) {
  // Five header bytes: the checksum tag and the Adler-32 of nothing, 1.
  const std::string bytes = Bytes({0x05, 0x2d, 0x01, 0x00, 0x00, 0x00}) + "content";
  // Five is the shortest header that may carry a checksum: 5 - 5 leaves zero bytes to sum. Nothing
  // in this header asks for decryption, decompression or a base, so the bytes after it are the
  // content as they stand.
  std::unique_ptr<ResourceReader> reader = Open(bytes, VerificationFor(bytes, 4096));
  ASSERT_TRUE(reader->status().ok());
  EXPECT_EQ(ReadAll(reader.get()), "content");
}

// Creation fails with the detail; no content is handed out.
TEST(ResourceReaderTest, RefusesBadFilesAtCreation) {
  // Starts from a good zlib spec and applies one change, so the expected detail can be traced to
  // that change.
  auto file_of = [](std::function<void(ResourceFileSpec*)> change) {
    ResourceFileSpec spec = Spec(PayloadCompression::kZlib);
    change(&spec);
    return BuildResourceFile(spec);
  };
  // The digests are made from these very bytes, so the verifier accepts them and the refusal comes
  // from reading the header.
  auto raw = [](const std::string& bytes) {
    return ResourceFile{bytes, VerificationFor(bytes, 4096), 0};
  };
  const ResourceFile good = BuildResourceFile(Spec(PayloadCompression::kNone));
  // One-byte blocks whose fourth digest is of another byte: the length reads, the header not.
  std::string changed = good.bytes;
  changed[3] ^= 1;
  // The verifier fails here as well, yet the expected detail is the header's: creation records the
  // result of Init before that of Validate, and Record keeps the first failure.
  const std::string header_block_changed = VerificationFor(changed, 1);
  struct Case {
    const char* name;
    ResourceFile file;
    // The key given to the reader, independent of the spec that built the file; the key and nonce
    // rows rely on the two differing.
    std::string key;
    int detail;
  };
  // The raw rows spell the length varint by hand. "\x80" announces a further byte that is missing,
  // "\x05" claims five bytes where three follow, and the five-byte form is 8 << 28 = 2^31, one
  // above INT32_MAX, which is refused before any header bytes are read.
  const std::vector<Case> cases = {
      {"empty verification", {good.bytes, "", 0}, "", kResourceEmptyVerificationInfo},
      {"unparsable verification", {good.bytes, "\xff", 0}, "", kResourceBadVerificationInfo},
      {"header length cut", raw("\x80"), "", kResourceHeaderLengthUnreadable},
      {"empty file", raw(""), "", kResourceHeaderLengthUnreadable},
      {"header longer than the file", raw("\x05" "abc"), "", kResourceHeaderUnreadable},
      {"header length of 2^31", raw("\x80\x80\x80\x80\x08"), "", kResourceHeaderUnreadable},
      {"header block fails its digest", {good.bytes, header_block_changed, 0}, "",
       kResourceHeaderUnreadable},
      {"header unparsable", raw("\x02\xff\xff"), "", kResourceHeaderUnparsable},
      {"checksum mismatch", file_of([](ResourceFileSpec* s) { s->corrupt_checksum = true; }), "",
       kResourceHeaderChecksumMismatch},
      {"nonce without key", file_of([](ResourceFileSpec* s) { s->nonce = kNonce; }), "",
       kResourceNonceWithoutKey},
      {"key without nonce", good, kKey, kResourceKeyWithoutNonce},
      {"key of 15 bytes", file_of([](ResourceFileSpec* s) { s->nonce = kNonce; }),
       kKey.substr(1), kCipherCtrBadKeyLength},
      {"nonce of 8 bytes", file_of([](ResourceFileSpec* s) { s->nonce = "8 bytes!"; }), kKey,
       kCipherCtrBadNonceLength},
      {"compression 3", file_of([](ResourceFileSpec* s) { s->compression_value_override = 3; }),
       "", kResourceUnknownCompression},
      {"continuation longer than the payload",
       file_of([](ResourceFileSpec* s) { s->continuation_length_override = 1 << 20; }), "",
       kResourceBadHeaderContinuation},
      {"continuation unparsable",
       file_of([](ResourceFileSpec* s) { s->continuation = "\xff\xff\xff"; }), "",
       kResourceBadHeaderContinuation},
      {"continuation with a field cut short",
       file_of([](ResourceFileSpec* s) { s->continuation = Bytes({0x32, 0x05}) + "ab"; }), "",
       kResourceBadHeaderContinuation},
      {"continuation ending inside a field",
       file_of([](ResourceFileSpec* s) {
         // The limit falls one byte short of the whole continuation, so the merge has to be
         // refused and not end quietly with part of a field.
         s->continuation = Continuation();
         s->continuation_length_override = static_cast<int32_t>(Continuation().size()) - 1;
       }),
       "", kResourceBadHeaderContinuation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ResourceReader> reader = Open(c.file, c.key);
    EXPECT_EQ(reader->status().canonical_code(), kCodeFailure);
    EXPECT_EQ(Detail(*reader), c.detail);
    const void* data;
    int size;
    // The failure is sticky: Next answers false before it reaches any stream, and data and size
    // stay unset.
    EXPECT_FALSE(reader->Next(&data, &size));
  }
  // The verification is a good one, so the missing stream is the only thing left to refuse.
  EXPECT_EQ(Detail(*ResourceReader::CreateFromStream(nullptr, "", good.verification)),
            kResourceNoFileStream);
}

// Failures found while the content flows: the reader must be read to its end.
TEST(ResourceReaderTest, ReportsFailuresFoundWhileReading) {
  const ResourceFile zlib = BuildResourceFile(Spec(PayloadCompression::kZlib));
  const ResourceFile xz = BuildResourceFile(Spec(PayloadCompression::kXz));
  const ResourceFile plain = BuildResourceFile(Spec(PayloadCompression::kNone, true));
  // The remaining bytes are unchanged, but the digests still describe the full length, so the
  // missing 100 bytes have to be noticed at the end.
  std::string one_block_short = plain.bytes.substr(0, plain.bytes.size() - 100);
  struct Case {
    const char* name;
    ResourceFile file;
    std::string key;
    int detail;
  };
  // Rows that keep the old verification must fail in the verifier, which Validate asks before the
  // decompressors. Rows with recomputed digests get past it, so their detail must come from the xz
  // or zlib stream.
  const std::vector<Case> cases = {
      {"changed payload byte", {zlib.bytes.substr(0, 5000) + "x" + zlib.bytes.substr(5001),
                                zlib.verification, 0},
       "", kResourceVerificationFailed},
      {"file shorter than its digests", {one_block_short, plain.verification, 0}, kKey,
       kResourceVerificationFailed},
      {"file longer than its digests", {plain.bytes + "tail", plain.verification, 0}, kKey,
       kResourceVerificationFailed},
      {"bytes after the zlib stream", {zlib.bytes + "tail", VerificationFor(zlib.bytes + "tail", 4096), 0},
       "", kResourceInflateFailed},
      {"corrupt xz", Corrupted(xz, xz.payload_offset + 300), "", kResourceXzFailed},
      {"corrupt zlib", Corrupted(zlib, zlib.payload_offset + 300), "", kResourceInflateFailed},
      {"zlib cut short",
       {zlib.bytes.substr(0, zlib.bytes.size() - 10),
        VerificationFor(zlib.bytes.substr(0, zlib.bytes.size() - 10), 4096), 0},
       "", kResourceInflateFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ResourceReader> reader = Open(c.file, c.key);
    // These faults lie beyond what creation looks at, so opening has to succeed; a failure here
    // would mean that the row tests the wrong stage.
    ASSERT_TRUE(reader->status().ok()) << reader->status().ToString();
    // The content is dropped on purpose: part of it may be handed out before the fault is met, and
    // only the status after the end counts.
    ReadAll(reader.get());
    EXPECT_EQ(reader->status().canonical_code(), kCodeFailure);
    EXPECT_EQ(Detail(*reader), c.detail);
  }
}

TEST(ResourceReaderTest, HandsOutNothingOfABlockThatFailsItsDigest) {
  ResourceFileSpec spec = Spec(PayloadCompression::kNone, true);
  const ResourceFile file = BuildResourceFile(spec);
  std::string bytes = file.bytes;
  bytes[2 * 4096 + 10] ^= 1;
  std::unique_ptr<ResourceReader> reader = Open(bytes, file.verification, kKey);
  ASSERT_TRUE(reader->status().ok());
  // The changed byte is at file offset 8202, in the third 4096-byte block. The first two blocks
  // still verify and reach up to offset 8192, of which the header takes payload_offset bytes, so
  // with a payload starting at 50 the content read would be the first 8142 bytes.
  EXPECT_EQ(ReadAll(reader.get()), spec.content.substr(0, 2 * 4096 - file.payload_offset));
  EXPECT_EQ(Detail(*reader), kResourceVerificationFailed);
}

TEST(ResourceReaderTest, SkippedBlocksAreVerifiedToo) {
  ResourceFileSpec spec = Spec(PayloadCompression::kNone);
  const ResourceFile file = BuildResourceFile(spec);
  std::string bytes = file.bytes;
  bytes[2 * 4096 + 10] ^= 1;
  for (const std::string& stored : {file.bytes, bytes}) {
    std::unique_ptr<ResourceReader> reader = Open(stored, file.verification);
    ASSERT_TRUE(reader->status().ok());
    // The changed byte at offset 8202 lies within the skipped range. Skip reads through Next, so
    // it meets the bad block and answers false instead of jumping over it.
    const bool skipped = reader->Skip(15000);
    const std::string rest = ReadAll(reader.get());
    if (stored == file.bytes) {
      EXPECT_TRUE(skipped);
      EXPECT_EQ(rest, spec.content.substr(15000));
      EXPECT_TRUE(reader->status().ok());
    } else {
      EXPECT_FALSE(skipped);
      EXPECT_EQ(Detail(*reader), kResourceVerificationFailed);
    }
  }
}

TEST(ResourceReaderTest, AppliesADeltaToItsBase) {
  const std::string base = SampleData(30000, 5);
  // The windows draw on overlapping parts of the base, 0 to 20000 and 5000 to 10000. The first
  // yields 15000 + 3 bytes and the second 2000 + 5000, so the target is 22003 bytes long.
  const EncodedDelta delta = EncodeDelta(
      base, {{0, 20000, {DeltaInstruction::Copy(100, 15000), DeltaInstruction::Add("new")}},
             {5000, 5000, {DeltaInstruction::Run('r', 2000), DeltaInstruction::Copy(0, 5000)}}});
  for (PayloadCompression compression : {PayloadCompression::kNone, PayloadCompression::kXz}) {
    ResourceFileSpec spec = Spec(compression, true);
    spec.content = delta.delta;
    // Naming a base marks the content as a delta, so the reader hands out nothing until
    // SetBaseStream is called.
    spec.delta_base_name = "base";
    const ResourceFile file = BuildResourceFile(spec);

    std::unique_ptr<ResourceReader> reader = Open(file, kKey);
    ASSERT_TRUE(reader->status().ok());
    ASSERT_TRUE(reader->delta_pending());
    // Declared after the reader, the base is destroyed before it. By then the content has been
    // read to its end and the reader has released the decoder that pointed to the base.
    OwnedStream base_stream(base);
    ASSERT_TRUE(reader->SetBaseStream(&base_stream));
    EXPECT_EQ(ReadAll(reader.get()), delta.target);
    EXPECT_TRUE(reader->status().ok());
    // Counts the bytes of the rebuilt target, not those of the delta that the file holds.
    EXPECT_EQ(reader->ByteCount(), static_cast<int64_t>(delta.target.size()));

    std::string wrong = base;
    // Byte 150 lies within 100 to 15100, the range that the first Copy takes, so the change
    // reaches the output. The file itself is intact, which leaves the delta decoder as the only
    // stage that can object.
    wrong[150] ^= 1;
    std::unique_ptr<ResourceReader> on_wrong_base = Open(file, kKey);
    OwnedStream wrong_stream(wrong);
    ASSERT_TRUE(on_wrong_base->SetBaseStream(&wrong_stream));
    ReadAll(on_wrong_base.get());
    EXPECT_EQ(Detail(*on_wrong_base), kResourceDeltaFailed);
  }
}

TEST(ResourceReaderTest, DeltaNeedsItsBaseOnce) {
  ResourceFileSpec spec = Spec(PayloadCompression::kNone);
  // The single window takes nothing from the base, so an empty base stream is enough for it.
  spec.content = EncodeDelta("", {{0, 0, {DeltaInstruction::Add("x")}}}).delta;
  spec.delta_base_name = "base";
  const ResourceFile delta_file = BuildResourceFile(spec);
  const ResourceFile plain_file = BuildResourceFile(Spec(PayloadCompression::kNone));
  OwnedStream base("");
  const void* data;
  int size;
  struct Case {
    const char* name;
    // Held by reference, so both files must outlive the table.
    const ResourceFile& file;
    std::function<void(ResourceReader*)> act;
    int detail;
  };
  const std::vector<Case> cases = {
      {"next before the base", delta_file, [&](ResourceReader* r) { r->Next(&data, &size); },
       kResourceNextBeforeBase},
      {"skip before the base", delta_file, [&](ResourceReader* r) { r->Skip(1); },
       kResourceSkipBeforeBase},
      {"second base", delta_file,
       [&](ResourceReader* r) {
         // The first call clears the pending state, so the second is refused just as it is for a
         // plain resource.
         EXPECT_TRUE(r->SetBaseStream(&base));
         EXPECT_FALSE(r->SetBaseStream(&base));
       },
       kResourceNotADelta},
      {"base for a plain resource", plain_file,
       [&](ResourceReader* r) { EXPECT_FALSE(r->SetBaseStream(&base)); }, kResourceNotADelta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ResourceReader> reader = Open(c.file);
    // A missing base is no failure in itself; one is recorded only when the reader is used out of
    // order.
    ASSERT_TRUE(reader->status().ok());
    c.act(reader.get());
    EXPECT_EQ(Detail(*reader), c.detail);
    // Misuse sticks like a bad file does: no content follows, even where the first base had been
    // accepted or the resource was plain and readable.
    EXPECT_FALSE(reader->Next(&data, &size));
  }
}

}  // namespace
}  // namespace zud
