/*
 * Checks the writer by round trips on real files: a payload is stored, read back under the cipher
 * that the write returned, and compared with the plain bytes. Each test has its own temporary
 * directory, and the cases inside a test store under the same name again, so a later case runs
 * over what an earlier one left. The delta tests first store a base, put a delta download beside
 * it and have the writer rebuild the base with the cipher of its own write.
 */
#include "offline/search/stored_resource_writer.h"

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/common/io/delta_test_encoder.h"
#include "offline/common/io/resource_test_writer.h"
#include "offline/common/io/whole_file.h"
#include "offline/search/search_detail_codes.h"
#include "offline/search/testing/string_source_writer.h"
#include "testing/temp_directory.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

// The plain content of stored file `name`, deciphered with `cipher`.
std::string ReadStored(LocalDirectory* bulk, const std::string& name,
                       const ResourceKeyInfo& cipher) {
  // A file that is missing or unreadable comes back as a marker text, so the caller's comparison
  // fails and prints the reason; no payload in these tests equals a marker.
  std::unique_ptr<ByteSource> file = bulk->OpenForRead(name);
  if (file == nullptr) return "<missing>";
  if (IsEncryptedResource(cipher)) {
    file = WrapDecryptingStream(CreateDecrypter(cipher).ValueOrDie(), std::move(file));
  }
  // The size is asked after the wrapping, so for an enciphered file the wrapper answers it, and it
  // has to be the plain length for the comparisons to hold.
  std::string out(static_cast<size_t>(file->Size()), '\0');
  if (!out.empty() && !file->Read(0, file->Size(), out.data()).ok()) return "<unreadable>";
  return out;
}

// The letters repeat after 26 bytes, since 7 and 26 share no factor: a, h, o, v, c and so on. The
// same n gives the same bytes, so a payload can be made again instead of kept.
std::string Payload(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + (i * 7) % 26));
  return s;
}

StatusOr<ResourceKeyInfo> Write(const StoredResourceSpec& spec, const std::string& payload,
                                LocalDirectory* bulk) {
  // The input hands the payload out in blocks of at most 1000 bytes, so 10000 bytes reach the
  // writer in ten pieces, none of which ends on a multiple of the 4080 byte segment.
  ArrayInputStream input(payload.data(), static_cast<int>(payload.size()), 1000);
  return StoredResourceWriter().WriteResource(spec, &input, nullptr, bulk);
}

TEST(StoredResourceWriterTest, StoredFilesReadBackWithTheirKeys) {
  TempDirectory dir;
  LocalDirectory bulk(dir.path(), SystemCalls::Default());
  struct Case {
    int32_t kind;
    size_t size;
    size_t nonce_length;
  };
  // The sizes lie around the segment size of 4080: more than twice it, exactly it, and nothing.
  // All cases store as "r", so bytes left from a longer earlier file would spoil a later
  // comparison.
  const Case cases[] = {{1, 10000, 12}, {2, 10000, 8}, {2, 4080, 8}, {2, 0, 8}, {1, 0, 12},
                        {0, 300, 0}};
  for (const Case& c : cases) {
    StoredResourceSpec spec;
    spec.name = "r";
    spec.cipher_kind = c.kind;
    const std::string payload = Payload(c.size);
    auto cipher = Write(spec, payload, &bulk);
    ASSERT_TRUE(cipher.ok()) << c.kind << " " << c.size;
    EXPECT_EQ(cipher.value().nonce, std::string(c.nonce_length, '\0'));
    EXPECT_EQ(IsEncryptedResource(cipher.value()), c.kind != 0);
    if (c.kind == 2) {
      EXPECT_EQ(cipher.value().segment_size, kStoredSegmentSize);
    }
    EXPECT_EQ(ReadStored(&bulk, "r", cipher.value()), payload) << c.kind << " " << c.size;
    // No payload means a file of zero length, with no header or tag even for the segmented cipher.
    if (c.size == 0) {
      EXPECT_EQ(bulk.GetFileSize("r").value(), 0);
    }
  }
  // Every file gets its own key.
  StoredResourceSpec spec;
  spec.name = "a";
  auto a = Write(spec, "x", &bulk);
  spec.name = "b";
  auto b = Write(spec, "x", &bulk);
  ASSERT_TRUE(a.ok() && b.ok());
  // The nonce checked above is all zero bytes in every enciphered file, so two files under one key
  // would share a cipher stream. Payload and kind are equal here, and still the keys must differ.
  EXPECT_NE(a.value().key, b.value().key);
}

TEST(StoredResourceWriterTest, ConversionModes) {
  TempDirectory dir;
  LocalDirectory bulk(dir.path(), SystemCalls::Default());
  lumo_zud_offline::search::UngroupedStringSourceHeaderProto header;
  header.set_group_size(40);
  const std::string ungrouped =
      WriteUngroupedStringSource({"alpha", "beta", Payload(100), "", "gamma"}, header);

  StoredResourceSpec spec;
  spec.name = "strings";
  spec.conversion_mode = StoredResourceSpec::kGroupStringSource;
  spec.compression = lumo_zud_offline::search::ZLIB;
  auto cipher = Write(spec, ungrouped, &bulk);
  ASSERT_TRUE(cipher.ok());
  // The grouped form is compared through the ungrouper, so the test holds whatever bytes the
  // grouping yields, as long as they lead back to the exact download.
  auto back = UngroupStringSource(ReadStored(&bulk, "strings", cipher.value()));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), ungrouped);

  // A payload the grouper cannot read: 3019, no file.
  auto bad = Write(spec, "not a string source", &bulk);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(std::move(bad).status().logged_code(), kSearchGrouperFailed);
  // The good write above left a file of this name, so its absence shows that a failed write also
  // takes away what it replaced.
  EXPECT_FALSE(bulk.Exists("strings"));

  // Mode 1 is refused after the file was made, which is then removed.
  spec.conversion_mode = StoredResourceSpec::kRefusedMode;
  auto refused = Write(spec, ungrouped, &bulk);
  ASSERT_FALSE(refused.ok());
  Status status = std::move(refused).status();
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), 0);
  EXPECT_FALSE(bulk.Exists("strings"));

  // No output file: 3016.
  spec.conversion_mode = StoredResourceSpec::kAsDownloaded;
  LocalDirectory missing(dir.PathOf("missing"), SystemCalls::Default());
  auto unopened = Write(spec, "x", &missing);
  ASSERT_FALSE(unopened.ok());
  EXPECT_EQ(std::move(unopened).status().logged_code(), kSearchOutputFile);
}

// A reader over a downloaded delta of `content` against `base`, written as "download" in `dir`.
std::unique_ptr<ResourceReader> DeltaReader(const TempDirectory& dir, const std::string& content,
                                            const std::string& base) {
  ResourceFileSpec file_spec;
  file_spec.content = content;
  file_spec.delta_base_name = base;
  const ResourceFile file = BuildResourceFile(file_spec);
  // EXPECT is used because ASSERT returns without a value and would not compile in a function that
  // returns a reader.
  EXPECT_TRUE(WriteFileAtomically(SystemCalls::Default(), dir.PathOf("download"),
                                  file.bytes.data(), file.bytes.size())
                  .ok());
  return ResourceReader::Create(dir.PathOf("download"), "", file.verification);
}

TEST(StoredResourceWriterTest, DeltasAgainstEachBaseMode) {
  TempDirectory dir;
  LocalDirectory bulk(dir.path(), SystemCalls::Default());
  lumo_zud_offline::search::UngroupedStringSourceHeaderProto header;
  header.set_group_size(64);
  const std::string base_content = WriteUngroupedStringSource({"one", "two", Payload(300)}, header);

  struct Case {
    const char* what;
    int32_t base_mode;
    int32_t stored_mode;  // how the base was stored
    int32_t kind;
  };
  // The delta below is encoded against the ungrouped base in every case. For the grouped copies
  // the writer must therefore get back the exact ungrouped bytes, or the copied part would come
  // out wrong.
  const Case cases[] = {
      {"as stored, kind 2", StoredBaseSpec::kAsStored, StoredResourceSpec::kAsDownloaded, 2},
      {"as stored, kind 1", StoredBaseSpec::kAsStored, StoredResourceSpec::kAsDownloaded, 1},
      {"as stored, plain", StoredBaseSpec::kAsStored, StoredResourceSpec::kAsDownloaded, 0},
      {"grouped copy, kind 2", StoredBaseSpec::kUngroup, StoredResourceSpec::kGroupStringSource, 2},
      {"grouped copy, kind 1", StoredBaseSpec::kUngroup, StoredResourceSpec::kGroupStringSource, 1},
  };
  for (const Case& c : cases) {
    StoredResourceSpec base_spec;
    base_spec.name = "base";
    base_spec.cipher_kind = c.kind;
    base_spec.conversion_mode = c.stored_mode;
    auto base_cipher = Write(base_spec, base_content, &bulk);
    ASSERT_TRUE(base_cipher.ok()) << c.what;

    // The target is the first 40 bytes of the base followed by the 9 added ones, 49 bytes in all.
    const EncodedDelta delta = EncodeDelta(
        base_content, {{0, static_cast<uint32_t>(base_content.size()),
                        {DeltaInstruction::Copy(0, 40), DeltaInstruction::Add("new bytes")}}});
    std::unique_ptr<ResourceReader> reader = DeltaReader(dir, delta.delta, "base");
    ASSERT_TRUE(reader->status().ok()) << c.what;
    StoredResourceSpec spec;
    spec.name = "target";
    auto cipher = StoredResourceWriter().WriteResourceFromBase({"base", c.base_mode},
                                                               base_cipher.value(), spec,
                                                               reader.get(), &bulk);
    ASSERT_TRUE(cipher.ok()) << c.what;
    EXPECT_EQ(ReadStored(&bulk, "target", cipher.value()), delta.target) << c.what;
  }

  // A base that is gone: 3017, the output name untouched.
  std::unique_ptr<ResourceReader> reader =
      DeltaReader(dir, EncodeDelta("", {{0, 0, {DeltaInstruction::Add("x")}}}).delta, "gone");
  StoredResourceSpec spec;
  spec.name = "target";
  auto missing = StoredResourceWriter().WriteResourceFromBase({"gone", 0}, ResourceKeyInfo(),
                                                              spec, reader.get(), &bulk);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(std::move(missing).status().logged_code(), kSearchBaseFile);
  // The file is the one the last case stored. It survives because the base is opened before the
  // output, whose failure path deletes the file.
  EXPECT_TRUE(bulk.Exists("target"));
}

TEST(StoredResourceWriterTest, DeltasOverPartOfALargeBase) {
  TempDirectory dir;
  LocalDirectory bulk(dir.path(), SystemCalls::Default());
  StoredResourceSpec base_spec;
  base_spec.name = "base";
  base_spec.cipher_kind = 2;
  const std::string base_content = Payload(200000);
  auto base_cipher = Write(base_spec, base_content, &bulk);
  ASSERT_TRUE(base_cipher.ok());
  // The only window covers the base's first 1000 bytes; the target runs on well past what
  // the writer takes in before it can refuse a payload.
  const EncodedDelta delta =
      EncodeDelta(base_content, {{0, 1000,
                                  {DeltaInstruction::Copy(0, 40),
                                   DeltaInstruction::Add(std::string(100000, 'n'))}}});
  struct Case {
    const char* what;
    int32_t conversion_mode;
    int detail;  // 0: stored
  };
  const Case cases[] = {
      {"stored as downloaded", StoredResourceSpec::kAsDownloaded, 0},
      {"refused by the grouper part-way", StoredResourceSpec::kGroupStringSource,
       kSearchGrouperFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reader outlives the base streams that the write made for it.
    std::unique_ptr<ResourceReader> reader = DeltaReader(dir, delta.delta, "base");
    ASSERT_TRUE(reader->status().ok());
    StoredResourceSpec spec;
    spec.name = "target";
    spec.conversion_mode = c.conversion_mode;
    spec.compression = lumo_zud_offline::search::ZLIB;
    auto cipher = StoredResourceWriter().WriteResourceFromBase(
        {"base", StoredBaseSpec::kAsStored}, base_cipher.value(), spec, reader.get(), &bulk);
    if (c.detail == 0) {
      ASSERT_TRUE(cipher.ok());
      EXPECT_EQ(ReadStored(&bulk, "target", cipher.value()), delta.target);
    } else {
      ASSERT_FALSE(cipher.ok());
      EXPECT_EQ(std::move(cipher).status().logged_code(), c.detail);
      // The first case stored this file, so it is gone only if the refused write removed it.
      EXPECT_FALSE(bulk.Exists("target"));
    }
  }
}

}  // namespace
}  // namespace zud
