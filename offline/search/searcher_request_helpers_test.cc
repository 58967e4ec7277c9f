/*
 * Checks the request helpers against literal texts, a small real index shard and sources that fail
 * or count their calls. The fingerprint tests steer each search down a chosen path through the
 * size of the fingerprint and the lists the source offers. Where a null store is passed, the
 * search has to end before it reads a feature.
 */
#include "offline/search/searcher_request_helpers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/fingerprint_shard_test_util.h"
#include "offline/search/query/index_term_source.h"
#include "offline/search/query/testing/table_term_source.h"
#include "offline/search/query/testing/vector_restrict_node.h"

namespace zud {
namespace {

using ::lumo_zud_offline::common::RequestContext;

TEST(ParseFeatureIdPairTest, ReadsOnlyUnsignedDigitsOnBothSides) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t first;
    uint64_t second;
  };
  // Accepted rows cover the three bases and the largest value, with 010 read as 8 and 0X1F as 31.
  // Refused rows cover empty sides, blanks, signs, stray characters, a prefix without digits, and
  // 2^64 in decimal and in hexadecimal.
  const Case cases[] = {
      {"0x1:0x2", true, 1, 2},
      {"12:34", true, 12, 34},
      {"010:1", true, 8, 1},
      {"0X1F:0", true, 31, 0},
      {"18446744073709551615:0xffffffffffffffff", true, UINT64_MAX, UINT64_MAX},
      {":1", false, 0, 0},
      {"1:", false, 0, 0},
      {"1", false, 0, 0},
      {"", false, 0, 0},
      {"1:2x", false, 0, 0},
      {" 1:2", false, 0, 0},
      {"1: 2", false, 0, 0},
      {"-1:2", false, 0, 0},
      {"+1:2", false, 0, 0},
      {"1:-2", false, 0, 0},
      {"0x:1", false, 0, 0},
      {"08:1", false, 0, 0},
      {"1:2:3", false, 0, 0},
      {"1:18446744073709551616", false, 0, 0},
      {"0x10000000000000000:1", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseFeatureIdPair(c.text);
    ASSERT_EQ(parsed.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(parsed.value().first, c.first);
      EXPECT_EQ(parsed.value().second, c.second);
    } else {
      const Status status = std::move(parsed).status();
      EXPECT_EQ(status.canonical_code(), kCodeFailure);
      // The logged code is compared too, because callers see both halves of Status(kCodeFailure,
      // 0).
      EXPECT_EQ(status.logged_code(), 0);
    }
  }
}

TEST(MakeQueryContextTest, SplitsTheLocaleOrFallsBackToEnglish) {
  RequestContext none;
  QueryContext context = MakeQueryContext(none);
  EXPECT_EQ(context.language, "en");
  EXPECT_EQ(context.region, "");
  // The context is borrowed, so the pointer must be to the caller's own object.
  EXPECT_EQ(context.request_context, &none);

  RequestContext bad;
  bad.set_locale("1234");
  context = MakeQueryContext(bad);
  EXPECT_EQ(context.language, "en");
  EXPECT_EQ(context.region, "");

  RequestContext german;
  // The underscore and the lower-case region are both accepted, and the region comes back in upper
  // case.
  german.set_locale("de_at");
  context = MakeQueryContext(german);
  EXPECT_EQ(context.language, "de");
  EXPECT_EQ(context.region, "AT");
}

// Counts the lookups it passes on; answers the empty list for `empty_term`.
class CountingSource final : public TermSource {
 public:
  // With a null inner source, an exact lookup succeeds and appends nothing, which stands for a
  // term that is not listed.
  CountingSource(TermSource* inner, std::string empty_term = "")
      : inner_(inner), empty_term_(std::move(empty_term)) {}
  bool LookupExact(const std::string& text, const std::vector<std::string>& names,
                   TermAnswer* out) override {
    ++calls;
    if (text == empty_term_) {
      // An entry whose list holds no documents differs from no entry: it yields a node that is
      // done at once.
      out->emplace_back("fprint", MakeVectorRestrictNode({}));
      return true;
    }
    return inner_ == nullptr || inner_->LookupExact(text, names, out);
  }
  bool LookupPrefix(const std::string&, const std::vector<std::string>&, TermAnswer*) override {
    // Prefix lookups are counted and refused, so a search that came to depend on them would show
    // up here.
    ++calls;
    return false;
  }
  bool LookupExactAndPrefix(const std::string&, const std::string&,
                            const std::vector<std::string>&, TermAnswer*, TermAnswer*) override {
    ++calls;
    return false;
  }
  int calls = 0;

 private:
  TermSource* inner_;
  std::string empty_term_;
};

// 2227 and 2291 share both bucket terms; 2227 lies below the bucket count, 2291 above it.
constexpr uint64_t kBelow = 2227;
// The terms are "190" and "150" for 2227, and "150" and "190" for 2291, since each one's first
// bucket is the other's second.
constexpr uint64_t kAbove = 2291;
// Its hexadecimal text, abcdef123, is the term that the empty-list test below gives to
// CountingSource.
constexpr uint64_t kOwnText = 0xabcdef123;

TEST(FindFeatureByFingerprintTest, FindsEachFeatureOfSharedBucketsByItsOwnFingerprint) {
  ASSERT_EQ(FingerprintBucketTerms(kBelow).size(), 2u);
  ASSERT_EQ(FingerprintBucketTerms(kAbove).size(), 2u);
  ASSERT_NE(FingerprintBucketTerms(kBelow), FingerprintBucketTerms(kAbove));  // other order
  // Only kOwnText sets the fourth field; the others are to be found through their buckets.
  FingerprintShard shard({{kBelow, 1, 1}, {kAbove, 1, 1}, {kOwnText, 1, 1, true}, {77, 1, 1}});
  ASSERT_TRUE(shard.ok());
  IndexTermSource terms(shard.index());
  CountingSource source(&terms);

  struct Case {
    uint64_t fingerprint;
    uint64_t document;
  };
  const Case cases[] = {
      {kBelow, shard.Key(0)}, {kAbove, shard.Key(1)}, {kOwnText, shard.Key(2)},
      {77, shard.Key(3)},
      {2131, 0},     // neither bucket list exists
      {2387, 0},     // likewise above the bucket count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fingerprint);
    // Starts at a value no case expects, so a search that never writes its result cannot pass for
    // one that found nothing.
    uint64_t document = 99;
    ASSERT_TRUE(FindFeatureByFingerprint(&source, shard.store(), c.fingerprint, &document).ok());
    EXPECT_EQ(document, c.document);
  }

  // Both lists exist but hold only other features.
  uint64_t document = 99;
  const std::vector<std::string> wanted = FingerprintBucketTerms(kBelow);
  // Looks for a third fingerprint with the same two buckets. Its lists intersect in the documents
  // of 2227 and 2291, so only the comparison of stored fingerprints can turn them down.
  for (uint64_t f = 1; f < 400000; ++f) {
    if (f == kBelow || f == kAbove) continue;
    std::vector<std::string> got = FingerprintBucketTerms(f);
    // Either order will do, because the lists are intersected.
    if (got.size() == 2 && ((got[0] == wanted[0] && got[1] == wanted[1]) ||
                            (got[0] == wanted[1] && got[1] == wanted[0]))) {
      ASSERT_TRUE(FindFeatureByFingerprint(&source, shard.store(), f, &document).ok());
      EXPECT_EQ(document, 0u) << f;
      break;
    }
  }
}

TEST(FindFeatureByFingerprintTest, ZeroAndEmptyOwnTextList) {
  CountingSource source(nullptr, "abcdef123");
  uint64_t document = 99;
  // Zero returns before the source or the null store is used, yet still overwrites the 99.
  ASSERT_TRUE(FindFeatureByFingerprint(&source, nullptr, 0, &document).ok());
  EXPECT_EQ(document, 0u);
  EXPECT_EQ(source.calls, 0);

  Status empty = FindFeatureByFingerprint(&source, nullptr, kOwnText, &document);
  EXPECT_EQ(empty.canonical_code(), kCodeFailure);
  EXPECT_EQ(empty.logged_code(), 0);
  // One call shows that the empty own list ended the search without falling back to the bucket
  // terms.
  EXPECT_EQ(source.calls, 1);
}

TEST(FindFeatureByFingerprintTest, SourceFailurePasses) {
  TableTermSource failing;
  failing.fail = true;
  // 5 lies below the bucket count and fails at its first bucket term; 2291 lies above it and fails
  // at its own text.
  for (uint64_t f : {uint64_t{5}, kAbove}) {
    uint64_t document = 99;
    EXPECT_FALSE(FindFeatureByFingerprint(&failing, nullptr, f, &document).ok()) << f;
  }
}

}  // namespace
}  // namespace zud
