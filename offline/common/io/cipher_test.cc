/*
 * Checks the CTR and segmented GCM ciphers from their parameters up to the streams that use them.
 * Published vectors fix the counter, nonce and tag layout, while round trips seal with the
 * encryptors and read back through TransformingInputStream. The ciphers run under a key derived
 * from the given one, so a vector's key goes through UnderiveKey first. Failure tests compare the
 * detail code of the status, so each input is built to break one rule before another check can
 * answer.
 */
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/ctr_cipher.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/encrypting_writer.h"
#include "offline/common/io/encryption_params.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/gcm_segment_cipher.h"
#include "offline/common/io/transforming_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

// Takes hex digits in pairs and skips spaces between pairs, so a space may not split a byte. A
// single digit left at the end is dropped, and std::stoi throws on a pair that does not start with
// a hex digit.
std::string Hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// The key that derives to `cipher_key`, so that published vectors apply.
std::string UnderiveKey(const std::string& cipher_key) {
  // Each derived byte but the last is the sum, modulo 256, of a key byte and its right neighbour;
  // the last is copied. Solving therefore starts at byte 15 and goes left: cipher bytes 4f 3c at
  // the end give key[15] = 3c and key[14] = 4f - 3c = 13.
  std::string key(16, '\0');
  key[15] = cipher_key[15];
  for (int i = 14; i >= 0; --i) {
    key[i] = static_cast<char>(static_cast<uint8_t>(cipher_key[i]) - static_cast<uint8_t>(key[i + 1]));
  }
  return key;
}

// Deterministic bytes for keys and plain text. The i / 7 term keeps the pattern from repeating
// every 256 bytes, so data read from the wrong offset shows up: s[0] is 0 but s[256] is 36.
std::string Sample(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

// Defined after Hex and Sample and before the helpers that take it as a default argument; that
// default is read at each call, not at start-up.
const std::string kKey = Sample(16);
const std::string kNonce12 = Hex("000102030405060708090a0b");
const std::string kPrefix8 = Hex("a0a1a2a3a4a5a6a7");

std::unique_ptr<BlockTransformer> Ctr(const std::string& key = kKey) {
  return std::move(CreateCtrDecrypter(key, kNonce12).value());
}
std::unique_ptr<BlockTransformer> Gcm(int32_t segment, const std::string& key = kKey) {
  return std::move(CreateGcmSegmentDecrypter(key, kPrefix8, segment).value());
}

// The stored form of `plain` under segmented GCM, sealed by the encryptor.
std::string SealSegments(const std::string& plain, int32_t segment,
                         const std::string& prefix = kPrefix8) {
  EncryptionParams params;
  params.key = kKey;
  params.nonce = prefix;
  params.kind = kEncryptionSegmentedGcm;
  params.segment_size = segment;
  auto encryptor = std::move(CreateEncryptorWithKey(params).value());
  std::string stored;
  // One Transform call per segment, each 16 bytes longer for its tag. With 350 bytes in segments
  // of 100 the pieces are 100, 100, 100 and 50, stored as 116, 116, 116 and 66. Empty input makes
  // no call and gives an empty result.
  for (size_t at = 0; at < plain.size(); at += static_cast<size_t>(segment)) {
    const std::string piece = plain.substr(at, static_cast<size_t>(segment));
    std::string out(piece.size() + 16, '\0');
    EXPECT_EQ(encryptor->Transform(static_cast<int64_t>(piece.size()), piece.data(),
                                   static_cast<int64_t>(out.size()), out.data())
                  .value(),
              static_cast<int64_t>(out.size()));
    stored += out;
  }
  return stored;
}

// Reads `stored` through a transforming stream with `decrypter`; false when it failed.
bool ReadThrough(std::unique_ptr<BlockTransformer> decrypter, const std::string& stored,
                 std::string* plain) {
  // The inner stream hands out at most 7 bytes at a time, less than a cipher block or a tag, so
  // both straddle several reads.
  ArrayInputStream inner(stored.data(), static_cast<int>(stored.size()), 7);
  TransformingInputStream stream(std::move(decrypter), &inner);
  const void* data;
  int size;
  while (stream.Next(&data, &size)) plain->append(static_cast<const char*>(data), size);
  // Next returns false at a normal end as well as on an error, and only failed() tells them apart.
  // Bytes that came out before an error stay in `plain`.
  return !stream.failed();
}

TEST(EncryptionParamsTest, DerivesTheCipherKeyFromNeighbouringBytes) {
  struct Case {
    std::string key, derived;
  };
  // The first case has sums without a carry. The others check that a carry is lost and does not
  // reach the next byte: ff + ff gives fe, and 80 + 80 gives 00.
  const std::vector<Case> cases = {
      {Hex("000102030405060708090a0b0c0d0e0f"), Hex("01030507090b0d0f11131517191b1d0f")},
      {std::string(16, '\xff'), Hex("fefefefefefefefefefefefefefefeff")},
      {Hex("80800000000000000000000000000001"), Hex("00800000000000000000000000000101")},
  };
  for (const Case& c : cases) {
    uint8_t derived[16];
    DeriveCipherKey(c.key, derived);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(derived), 16), c.derived);
  }
}

TEST(EncryptionParamsTest, ChecksLengthsByKind) {
  struct Case {
    const char* name;
    std::string key, nonce;
    uint32_t kind;
    int32_t segment;
    bool ok;
  };
  // An empty key passes whatever the other values are, even a one-byte nonce and a negative
  // segment size. Kinds 1 and 2 have their lengths checked, one wrong value per failing row, and
  // kind 7 passes unchecked.
  const std::vector<Case> cases = {
      {"empty key, anything else", "", "x", 1, -5, true},
      {"kind 1", kKey, kNonce12, 1, 0, true},
      {"kind 1, key of 15", kKey.substr(1), kNonce12, 1, 0, false},
      {"kind 1, nonce of 13", kKey, kNonce12 + "x", 1, 0, false},
      {"kind 2", kKey, kPrefix8, 2, 1, true},
      {"kind 2, segment 0", kKey, kPrefix8, 2, 0, false},
      {"kind 2, 12-byte nonce", kKey, kNonce12, 2, 4096, false},
      {"kind 2, key of 17", kKey + "k", kPrefix8, 2, 4096, false},
      {"other kind, unchecked", "k", "", 7, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusOr<EncryptionParams> p = MakeEncryptionParams(c.key, c.nonce, c.kind, c.segment);
    EXPECT_EQ(p.ok(), c.ok);
    if (!c.ok) {
      // The status is moved out of the StatusOr, so `p` must not be used after this.
      const Status s = std::move(p).status();
      EXPECT_EQ(s.canonical_code(), kCodeFailure);
      EXPECT_EQ(s.logged_code(), 0);
    }
  }
  // Without a given nonce, the parameters get zeros of the length their kind needs: 12 bytes for
  // kind 1, 8 for kind 2 and none for a kind that is not known.
  EXPECT_EQ(EncryptionParamsForKind(kKey, 1, 0).value().nonce, std::string(12, '\0'));
  EXPECT_EQ(EncryptionParamsForKind(kKey, 2, 64).value().nonce, std::string(8, '\0'));
  EXPECT_EQ(EncryptionParamsForKind(kKey, 5, 0).value().nonce, "");
}

TEST(CtrCipherTest, MatchesPublishedVectorAtItsCounter) {
  // SP 800-38A F.5.1: counter f0..fb ‖ fcfdfeff is block 0xfcfdfeff under nonce f0..fb.
  const std::string key = UnderiveKey(Hex("2b7e151628aed2a6abf7158809cf4f3c"));
  const std::string plain = Hex(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher = Hex(
      "874d6191b620e3261bef6864990db6ce 9806f66b7970fdff8617187bb9fffdff"
      "5ae4df3edbd5d35e5b4f09020db03eab 1e031dda2fbe03d1792170a0f3009cee");
  // The vector starts at a high counter, so the plain offset is that block number times 16. SeekTo
  // divides by 16 again and writes fc fd fe ff into the last four counter bytes.
  const int64_t base = int64_t{0xfcfdfeff} * 16;
  auto decrypter = std::move(CreateCtrDecrypter(key, Hex("f0f1f2f3f4f5f6f7f8f9fafb")).value());
  std::string out(64, '\0');
  ASSERT_TRUE(decrypter->Transform(base, 64, 64, cipher.data(), out.data()).ok());
  EXPECT_EQ(out, plain);
  // A range that starts inside a block and another that goes back.
  for (int64_t start : {21, 5, 48, 0}) {
    // Each read ends at base + 64, so the next one has to seek back. Start 21 means block 1 with 5
    // key-stream bytes skipped, while 48 falls on a block boundary and skips none.
    std::string part(static_cast<size_t>(64 - start), '\0');
    ASSERT_TRUE(decrypter->Transform(base + start, 64 - start, 64 - start, cipher.data() + start,
                                     part.data()).ok());
    EXPECT_EQ(part, plain.substr(static_cast<size_t>(start))) << start;
  }
}

TEST(CtrCipherTest, AnyRangeDecryptsOnItsOwn) {
  const std::string plain = Sample(5000);
  EncryptionParams params = EncryptionParamsForKind(kKey, kEncryptionCtr, 0).value();
  // EncryptionParamsForKind filled in a zero nonce; it has to be the one that Ctr() decrypts with.
  params.nonce = kNonce12;
  auto encryptor = std::move(CreateEncryptorWithKey(params).value());
  std::string stored(plain.size(), '\0');
  // Sealed in three calls; the middle one in place through the small scratch pieces.
  std::string middle = plain.substr(100, 3000);
  // The cuts fall inside cipher blocks: 100 is 6 * 16 + 4, so the second call must carry on 4
  // bytes into block 6. Its 3000 bytes in place go through as pieces of 1024, 1024 and 952.
  ASSERT_EQ(encryptor->Transform(100, plain.data(), 100, stored.data()).value(), 100);
  ASSERT_EQ(encryptor->Transform(3000, middle.data(), 3000, middle.data()).value(), 3000);
  ASSERT_EQ(encryptor->Transform(1900, plain.data() + 3100, 1900, stored.data() + 3100).value(),
            1900);
  stored.replace(100, 3000, middle);
  EXPECT_NE(stored.substr(0, 100), plain.substr(0, 100));

  auto decrypter = Ctr();
  struct Range {
    int64_t offset, length;
  };
  // One decrypter serves these ranges out of order, each in place. {0, 21} steps back from
  // position 21 where {5, 16} ended, and {4999, 1} reads the last byte alone.
  for (const Range& r : std::vector<Range>{{5, 16}, {0, 21}, {4999, 1}, {17, 4000}, {0, 5000}}) {
    std::string out = stored.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length));
    ASSERT_TRUE(decrypter->Transform(r.offset, r.length, r.length, out.data(), out.data()).ok());
    EXPECT_EQ(out, plain.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length)))
        << r.offset;
  }
  // The same bytes once more, now from a new decrypter that the stream drives in order.
  std::string streamed;
  ASSERT_TRUE(ReadThrough(Ctr(), stored, &streamed));
  EXPECT_EQ(streamed, plain);
}

TEST(GcmSegmentCipherTest, MatchesPublishedVectorAsOneSegment) {
  // GCM test case 3: IV cafebabefacedbad ‖ decaf888 is segment 0xdecaf888 of 64-byte segments.
  const std::string key = UnderiveKey(Hex("feffe9928665731c6d6a8f9467308308"));
  const std::string plain = Hex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
  const std::string stored = Hex(
      "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
      "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985"
      "4d5c2af327cd64a62cf35abd2ba6fab4");
  auto decrypter =
      std::move(CreateGcmSegmentDecrypter(key, Hex("cafebabefacedbad"), 64).value());
  std::string out(64, '\0');
  // The segment number comes from the plain offset divided by the segment size, so this offset
  // gives 0xdecaf888 and completes the 12-byte IV. The input is 64 bytes of cipher text and the
  // 16-byte tag, 80 in all.
  ASSERT_TRUE(
      decrypter->Transform(int64_t{0xdecaf888} * 64, 64, 80, stored.data(), out.data()).ok());
  EXPECT_EQ(out, plain);
}

TEST(GcmSegmentCipherTest, AnyChangedByteFailsAndZeroesTheOutput) {
  const std::string stored = SealSegments("ten bytes!", 4096);
  ASSERT_EQ(stored.size(), 26u);
  auto decrypter = Gcm(4096);
  std::string out(10, '\0');
  ASSERT_TRUE(decrypter->Transform(0, 10, 26, stored.data(), out.data()).ok());
  EXPECT_EQ(out, "ten bytes!");
  // Covers the 10 cipher text bytes as well as the 16 tag bytes.
  for (size_t i = 0; i < stored.size(); ++i) {
    std::string bad = stored;
    bad[i] ^= 0x40;
    // Filled with 'x' so that the check below can see the output being zeroed, and not merely left
    // untouched.
    std::string opened(10, 'x');
    Status s = decrypter->Transform(0, 10, 26, bad.data(), opened.data());
    EXPECT_EQ(s.logged_code(), kCipherOpenFailed) << i;
    EXPECT_EQ(opened, std::string(10, '\0')) << i;
  }
  std::string other_key_out(10, '\0');
  // Bytes 1 to 16 of the sample make a key of the right length that differs from kKey, so the
  // failure comes from the tag and not from a length check.
  EXPECT_EQ(Gcm(4096, Sample(17).substr(1))
                ->Transform(0, 10, 26, stored.data(), other_key_out.data())
                .logged_code(),
            kCipherOpenFailed);
}

TEST(GcmSegmentCipherTest, SegmentsOpenOnlyInTheirOwnPlace) {
  const int32_t s = 100;
  const size_t stored_segment = s + 16;
  const std::string plain = Sample(350);  // three full segments and one of 50 bytes
  const std::string stored = SealSegments(plain, s);
  ASSERT_EQ(stored.size(), 4 * 16 + 350u);
  std::string read;
  ASSERT_TRUE(ReadThrough(Gcm(s), stored, &read));
  EXPECT_EQ(read, plain);

  // Stored segments are 116 bytes long, so `rest` holds the third one and the short last one, 116
  // + 66 = 182 bytes.
  const std::string seg0 = stored.substr(0, stored_segment);
  const std::string seg1 = stored.substr(stored_segment, stored_segment);
  const std::string rest = stored.substr(2 * stored_segment);
  // Same key but another prefix, so its segments carry valid tags under nonces that this stream
  // never uses.
  const std::string other_stream = SealSegments(Sample(1000).substr(500, 350), s, "otherpre");
  struct Case {
    const char* name;
    std::string stored;
  };
  // Moved segments fail because they are opened under the number of their new place. Where the
  // length changes, the tag is looked for elsewhere: one extra byte makes the last segment 67
  // bytes, read as 51 of data and a shifted tag. A foreign segment appended at the end first fills
  // the short one up to 116 bytes.
  const std::vector<Case> cases = {
      {"swapped", seg1 + seg0 + rest},
      {"duplicated", seg0 + seg0 + seg1 + rest},
      {"first dropped", seg1 + rest},
      {"cut inside the last segment", stored.substr(0, stored.size() - 1)},
      {"cut to a tag", stored.substr(0, 3 * stored_segment + 16)},
      {"extended by a byte", stored + "x"},
      {"extended by another stream's segment", stored + other_stream.substr(0, stored_segment)},
      {"segment from another stream", seg0 + other_stream.substr(stored_segment, stored_segment) +
                                          rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the failure is checked, since segments before the bad one may already have been handed
    // out.
    std::string out;
    EXPECT_FALSE(ReadThrough(Gcm(s), c.stored, &out));
  }
}

TEST(GcmSegmentCipherTest, EncryptorStopsAfterTheLastSegment) {
  auto encryptor = std::move(CreateSegmentedEncryptor(kPrefix8, 8).value());
  EXPECT_EQ(encryptor->params().key.size(), 16u);
  EXPECT_EQ(encryptor->SegmentSize(), 8);
  char out[64];
  // A full segment of 8 takes 24 bytes with its tag and leaves the encryptor open. The 3-byte one
  // after it is shorter than a segment, which marks it as the last, so even a further piece of the
  // same size is refused.
  EXPECT_EQ(encryptor->Transform(8, "12345678", 24, out).value(), 24);
  EXPECT_EQ(encryptor->Transform(3, "abc", 19, out).value(), 19);
  EXPECT_EQ(encryptor->Transform(3, "def", 19, out).status().logged_code(),
            kCipherWriteAfterLastSegment);
}

// Collects what the writer emits in a string that it does not own; the string must outlive the
// sink.
class StringSink : public SinkWriter {
 public:
  explicit StringSink(std::string* out) : out_(out) {}
  Status Write(const char* data, size_t n) override {
    out_->append(data, n);
    return Status();
  }
  Status Finish() override { return Status(); }

 private:
  std::string* const out_;
};

TEST(GcmSegmentCipherTest, SealsThroughTheEncryptingWriter) {
  // Covers no segment at all, exact multiples and short ends. The stored sizes are 0, 80, 100 + 32
  // = 132, 127 + 32 = 159 and 128 + 32 = 160.
  for (size_t length : {size_t{0}, size_t{64}, size_t{100}, size_t{127}, size_t{128}}) {
    SCOPED_TRACE(length);
    const std::string plain = Sample(length);
    EncryptionParams params;
    params.key = kKey;
    params.nonce = kPrefix8;
    params.kind = kEncryptionSegmentedGcm;
    params.segment_size = 64;
    std::string stored;
    {
      // The writer owns the sink, which points at `stored`; the block destroys both before the
      // string is read back.
      EncryptingWriter writer(std::move(CreateEncryptorWithKey(params).value()),
                              std::make_unique<StringSink>(&stored));
      ASSERT_TRUE(writer.Write(plain.data(), plain.size()).ok());
      ASSERT_TRUE(writer.Finish().ok());
    }
    // Whole segments of 64 and a short last one; none empty.
    EXPECT_EQ(stored.size(), length + 16 * ((length + 63) / 64));
    std::string read;
    EXPECT_TRUE(ReadThrough(Gcm(64), stored, &read));
    EXPECT_EQ(read, plain);
  }
}

TEST(CipherFactoriesTest, EncryptorsDrawFreshKeysFromTheRandomSource) {
  // The same nonce twice, so the keys alone have to keep the two encryptors from using one key
  // stream.
  auto a = std::move(CreateCtrEncryptor(kNonce12).value());
  auto b = std::move(CreateCtrEncryptor(kNonce12).value());
  EXPECT_EQ(a->params().key.size(), 16u);
  EXPECT_NE(a->params().key, b->params().key);
  EXPECT_EQ(a->params().kind, kEncryptionCtr);

  FaultInjectingSystemCalls fake;
  SystemCalls::Holder holder{&fake};
  // The random source cannot be opened, so neither factory may return an encryptor; the error must
  // arrive with detail 0.
  fake.FailAlways(SysCall::kOpen, EACCES);
  for (bool segmented : {false, true}) {
    StatusOr<std::unique_ptr<ResourceEncryptor>> e =
        segmented ? CreateSegmentedEncryptor(kPrefix8, 64, &holder)
                  : CreateCtrEncryptor(kNonce12, &holder);
    const Status s = std::move(e).status();
    EXPECT_EQ(s.canonical_code(), kCodeFailure);
    EXPECT_EQ(s.logged_code(), 0);
  }
}

// One fixture per detail code that an input can cause.
TEST(CipherFactoriesTest, EachFailureHasItsDetailCode) {
  // Shared by the calls below as input and output. Some of them declare lengths far beyond its 256
  // bytes, so these must be refused before a byte is touched.
  std::string buffer(256, '\0');
  char* p = buffer.data();
  const int64_t limit = CtrKeyStream::kLimit;
  // Builds a new encryptor for each case, so that no case depends on what an earlier one consumed
  // or where it stopped.
  auto ctr_encryptor = [] {
    EncryptionParams params;
    params.key = kKey;
    params.nonce = kNonce12;
    params.kind = kEncryptionCtr;
    return std::make_unique<CtrEncryptor>(params);
  };
  // Two bytes in a segment size of 8 are a short segment, so the encryptor comes back already
  // closed.
  auto short_segment_sent = [] {
    auto e = std::move(CreateSegmentedEncryptor(kPrefix8, 8).value());
    char out[32];
    EXPECT_TRUE(e->Transform(2, "ab", 32, out).ok());
    return e;
  };
  struct Case {
    const char* name;
    int detail;
    Status status;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* name, int detail, Status status) {
    cases.push_back({name, detail, std::move(status)});
  };
  // Accepts a StatusOr of whatever value type. A temporary encryptor made inside an add() argument
  // lives until that statement ends, so it is still there while its Transform runs.
  auto status_of = [](auto&& statusor) { return std::move(statusor).status(); };

  add("ctr key of 15", kCipherCtrBadKeyLength, status_of(CreateCtrDecrypter(kKey.substr(1), kNonce12)));
  add("ctr nonce of 8", kCipherCtrBadNonceLength, status_of(CreateCtrDecrypter(kKey, kPrefix8)));
  add("gcm key of 17", kCipherGcmBadKeyLength,
      status_of(CreateGcmSegmentDecrypter(kKey + "x", kPrefix8, 64)));
  add("gcm prefix of 12", kCipherGcmBadNoncePrefixLength,
      status_of(CreateGcmSegmentDecrypter(kKey, kNonce12, 64)));
  add("ctr negative offset", kCipherNegativeOffset, Ctr()->Transform(-1, 4, 4, p, p));
  // -64 is a multiple of the segment size, so the sign has to cause the refusal and not the
  // alignment.
  add("gcm negative offset", kCipherNegativeOffset, Gcm(64)->Transform(-64, 4, 20, p, p));
  add("ctr negative length", kCipherNegativeLength, Ctr()->Transform(0, -1, 4, p, p));
  add("gcm negative length", kCipherNegativeLength, Gcm(64)->Transform(0, -1, 20, p, p));
  add("encryptor negative length", kCipherNegativeLength,
      status_of(CreateSegmentedEncryptor(kPrefix8, 8).value()->Transform(-1, p, 32, p)));
  // Only four bytes remain before the limit, and five are asked for.
  add("ctr one byte past the range", kCipherOutOfRange, Ctr()->Transform(limit - 4, 5, 5, p, p));
  // This offset is segment 2^32, one more than the four-byte number in the nonce can hold.
  add("gcm segment number past 32 bits", kCipherOutOfRange,
      Gcm(64)->Transform((int64_t{1} << 32) * 64, 4, 20, p, p));
  // The length is also above the segment size of 64, so this holds the range check ahead of the
  // one for long segments.
  add("gcm segment of 2^36 - 47 bytes", kCipherOutOfRange,
      Gcm(64)->Transform(0, (int64_t{1} << 36) - 47, int64_t{1} << 37, p, p));
  add("ctr seek past the range", kCipherOutOfRange, ctr_encryptor()->Seek(limit + 1));
  add("ctr no output", kCipherNoOutput, Ctr()->Transform(0, 4, 4, p, nullptr));
  add("ctr input shorter than the data", kCipherInputTooShort, Ctr()->Transform(0, 5, 4, p, p));
  // Four bytes of data need 4 + 16 = 20 bytes of input; 19 leave the tag one short. The encryptor
  // case with capacity 19 is the same sum for output.
  add("gcm input without a whole tag", kCipherInputTooShort, Gcm(64)->Transform(0, 4, 19, p, p));
  add("ctr encryptor capacity short", kCipherInputTooShort,
      status_of(ctr_encryptor()->Transform(5, p, 4, p)));
  add("gcm encryptor capacity short", kCipherInputTooShort,
      status_of(CreateSegmentedEncryptor(kPrefix8, 8).value()->Transform(4, p, 19, p)));
  add("negative seek", kCipherNegativeSeek, ctr_encryptor()->Seek(-1));
  add("gcm decrypter segment 0", kCipherBadSegmentSize,
      status_of(CreateGcmSegmentDecrypter(kKey, kPrefix8, 0)));
  add("gcm encryptor segment -1", kCipherBadSegmentSize,
      status_of(CreateSegmentedEncryptor(kPrefix8, -1)));
  add("segment after the last", kCipherWriteAfterLastSegment,
      status_of(short_segment_sent()->Transform(2, "cd", 32, p)));
  // The input of 81 bytes has room for 65 and a tag, which leaves the segment size as the only
  // rule broken.
  add("gcm decrypter segment too long", kCipherSegmentTooLong,
      Gcm(64)->Transform(0, 65, 81, p, p));
  add("gcm encryptor segment too long", kCipherSegmentTooLong,
      status_of(CreateSegmentedEncryptor(kPrefix8, 8).value()->Transform(9, p, 64, p)));
  // Input and output are 4 bytes apart. The AEAD accepts buffers that are the same or disjoint,
  // but not ones that overlap in part.
  add("seal into a partly overlapping buffer", kCipherSealFailed,
      status_of(CreateSegmentedEncryptor(kPrefix8, 8).value()->Transform(8, p + 4, 64, p)));
  add("open into a partly overlapping buffer", kCipherOpenFailed,
      Gcm(64)->Transform(0, 8, 24, p, p + 4));
  add("open of bytes never sealed", kCipherOpenFailed, Gcm(64)->Transform(0, 8, 24, p, p));
  // 32 is half a segment; a segment can only be opened whole, from its first byte.
  add("gcm offset inside a segment", kCipherMisalignedOffset,
      Gcm(64)->Transform(32, 8, 24, p, p));
  // Kind 0 has a code of its own, while an unknown kind such as 7 reports detail 0.
  add("decrypter for kind 0", kCipherNoEncryption,
      status_of(CreateDecrypter(EncryptionParams{kKey, kNonce12, kEncryptionNone, 0})));
  add("decrypter for kind 7", 0, status_of(CreateDecrypter(EncryptionParams{kKey, kNonce12, 7, 0})));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.canonical_code(), kCodeFailure);
    EXPECT_EQ(c.status.logged_code(), c.detail);
  }
}

TEST(CipherFactoriesTest, RangeEdgesAreAccepted) {
  std::string buffer(64, '\0');
  char* p = buffer.data();
  // A read that ends exactly at 2^36 - 16.
  EXPECT_TRUE(Ctr()->Transform(CtrKeyStream::kLimit - 5, 5, 5, p, p).ok());
  // A length of zero returns before the pointers are looked at, so a null output is accepted here,
  // unlike in the case with 4 bytes.
  EXPECT_TRUE(Ctr()->Transform(0, 0, 0, p, nullptr).ok());
  // The last segment number.
  auto decrypter = Gcm(8);
  // UINT32_MAX is the highest number that fits the nonce. A range error here would mean that the
  // bound is one too low.
  EXPECT_EQ(decrypter->Transform(int64_t{UINT32_MAX} * 8, 8, 24, p, p).logged_code(),
            kCipherOpenFailed);  // reaches the open, whose tag is wrong
  // One byte is the smallest segment size allowed.
  EXPECT_TRUE(CreateDecrypter(EncryptionParams{kKey, kPrefix8, kEncryptionSegmentedGcm, 1}).ok());
  EXPECT_TRUE(CreateDecrypter(EncryptionParams{kKey, kNonce12, kEncryptionCtr, 0}).ok());
}

}  // namespace
}  // namespace zud
