/*
 * Checks the two term dictionary encodings, labelled trie and paged, against plain std::map models
 * and against each other. The writers turn a map into bytes, an opener turns the bytes into a
 * TermDictionary, and Ask, Iterate, Parts and ReadAtPositions collect its answers as plain values,
 * which the Expected functions work out from the map alone. Hand-written byte strings pin the
 * formats, random terms from fixed seeds vary the shapes, and cut or bit-flipped regions exercise
 * damaged input. The last test goes through OpenTermDictionary, where the descriptor picks the
 * encoding.
 */
#include "offline/search/index/term_dictionary.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "offline/common/io/byte_source.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/labelled_trie_dictionary.h"
#include "offline/search/index/paged_dictionary.h"
#include "offline/search/index/term_dictionary_opener.h"
#include "offline/search/index/trailing_descriptor.h"
#include "offline/search/testing/term_dictionary_writer.h"

namespace zud {
namespace {

using Terms = std::map<std::string, std::string>;

// Callers pass temporaries, so the region goes into a block that the dictionary takes over. EXPECT
// is used because the ASSERT macros need a function returning void; a region that does not open
// gives null.
std::unique_ptr<TermDictionary> OpenTrie(const std::string& region) {
  auto opened = OpenLabelledTrieDictionary(std::make_unique<StringMemBlock>(region));
  EXPECT_TRUE(opened.ok());
  return opened.ok() ? std::move(opened.value()) : nullptr;
}

// One Lookup result as a comparable value. has_value separates a term stored with an empty value
// from a prefix that is no term; the value string is empty in both cases.
struct Answer {
  bool found = false;
  std::string completion;
  bool has_value = false;
  std::string value;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "{found " << a.found << " completion '" << a.completion << "' value "
            << (a.has_value ? "'" + a.value + "'" : "none") << "}";
}

Answer Ask(const TermDictionary& d, const std::string& key) {
  Answer a;
  std::unique_ptr<MemBlock> value;
  Status error;
  a.found = d.Lookup(key, &a.completion, &value, &error);
  EXPECT_TRUE(error.ok()) << key;
  // What Lookup leaves in the completion on a miss is not compared, so a miss equals Answer{} as
  // long as no value came back.
  if (!a.found) a.completion.clear();
  if (value != nullptr) {
    a.has_value = true;
    a.value.assign(value->data(), value->length());
  }
  return a;
}

// The contract of Lookup for any key.
Answer ExpectedGeneral(const Terms& terms, const std::string& key);

// The trie's model, which departs from ExpectedGeneral for the empty key alone. Over {abc, abd}
// the empty key gets no completion here, where ExpectedGeneral, the model for the paged
// dictionary, gives "ab". It counts as found even when there are no terms.
Answer Expected(const Terms& terms, const std::string& key) {
  Answer a;
  if (!key.empty()) return ExpectedGeneral(terms, key);
  {
    // The empty key answers at the root: no completion, the empty term's value.
    a.found = true;
    auto it = terms.find("");
    if (it != terms.end()) {
      a.has_value = true;
      a.value = it->second;
    }
    return a;
  }
}

Answer ExpectedGeneral(const Terms& terms, const std::string& key) {
  Answer a;
  std::vector<std::string> matching;
  // lower_bound lands on the first term not below the key, and in byte order the terms that start
  // with the key follow without a gap, so the loop can stop at the first mismatch.
  for (auto it = terms.lower_bound(key); it != terms.end() && it->first.compare(0, key.size(), key) == 0; ++it) {
    matching.push_back(it->first);
  }
  if (matching.empty()) return a;
  a.found = true;
  // common shrinks to the longest prefix that the matches share. For key "a" over {abc, abd} it
  // goes from 3 to 2, so the completion is "b"; "ab" is no term, so there is no value. Each match
  // starts with the key, so common stays at key.size() or more and the subtraction below cannot
  // wrap.
  size_t common = matching.front().size();
  for (const std::string& t : matching) {
    size_t n = 0;
    while (n < common && n < t.size() && t[n] == matching.front()[n]) ++n;
    common = n;
  }
  a.completion = matching.front().substr(key.size(), common - key.size());
  auto it = terms.find(key + a.completion);
  if (it != terms.end()) {
    a.has_value = true;
    a.value = it->second;
  }
  return a;
}

// What ReadValuePart gives for `key`, over parts at the start, middle and end of a value of
// `size` bytes and past it: each part's bytes, or "none".
std::vector<std::string> Parts(const TermDictionary& d, const std::string& key, size_t size) {
  std::vector<std::string> out;
  // Twenty parts, in an order that ExpectedParts must repeat exactly because the lists are
  // compared by position. For size 2 the offsets are 0, 1, 1, 2, 3 and the lengths 0, 1, the rest,
  // 3. The min keeps the rest at 0 when the offset lies past the end.
  for (uint64_t offset : {uint64_t{0}, uint64_t{1}, uint64_t{size / 2}, uint64_t{size}, uint64_t{size + 1}}) {
    for (uint64_t length : {uint64_t{0}, uint64_t{1}, size - std::min<uint64_t>(size, offset), size + 1}) {
      std::unique_ptr<MemBlock> part = d.ReadValuePart(key, offset, length);
      out.push_back(part == nullptr ? "none" : std::string(part->data(), part->length()));
    }
  }
  return out;
}

std::vector<std::string> ExpectedParts(const Terms& terms, const std::string& key, size_t size) {
  std::vector<std::string> out;
  auto it = terms.find(key);
  for (uint64_t offset : {uint64_t{0}, uint64_t{1}, uint64_t{size / 2}, uint64_t{size}, uint64_t{size + 1}}) {
    for (uint64_t length : {uint64_t{0}, uint64_t{1}, size - std::min<uint64_t>(size, offset), size + 1}) {
      // Testing offset first keeps size - offset from wrapping. With a 2-byte value, offset 2 and
      // length 0 is an empty part, offset 2 and length 1 is "none", and offset 3 is "none" even
      // for length 0.
      const bool inside = it != terms.end() && offset <= it->second.size() &&
                          length <= it->second.size() - offset;
      out.push_back(inside ? it->second.substr(offset, length) : "none");
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> Iterate(const TermDictionary& d,
                                                         const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  std::unique_ptr<TermIterator> it = d.NewIterator(prefix);
  EXPECT_NE(it, nullptr);
  // The guard turns an iterator that never finishes into a failed comparison rather than a hang.
  for (int guard = 0; !it->done() && guard < 1000000; ++guard, it->Next()) {
    out.emplace_back(it->key(), std::string(it->value().first, it->value().second));
  }
  EXPECT_TRUE(it->status().ok());
  // A finished iterator shows an empty key and a null value pointer. The empty string is also a
  // legal term, so an empty key alone does not mark the end; done() does.
  EXPECT_EQ(it->key(), "");
  EXPECT_EQ(it->value().first, nullptr);
  return out;
}

// Every term with the bytes ReadStored gives at its iterator's value position, the whole value
// and the value without its first byte (the part a posting list after another one is).
std::vector<std::pair<std::string, std::string>> ReadAtPositions(const TermDictionary& d) {
  std::vector<std::pair<std::string, std::string>> out;
  std::unique_ptr<TermIterator> it = d.NewIterator("");
  EXPECT_NE(it, nullptr);
  for (int guard = 0; !it->done() && guard < 1000000; ++guard, it->Next()) {
    const int64_t position = it->value_position();
    const size_t size = it->value().second;
    EXPECT_GE(position, 0) << it->key();
    // A skipped term is missing from the result, so the caller's comparison fails as well.
    if (position < 0) continue;
    std::unique_ptr<MemBlock> whole = d.ReadStored(static_cast<uint64_t>(position), size);
    EXPECT_NE(whole, nullptr) << it->key();
    if (whole == nullptr) continue;
    // An empty value has no first byte to drop, and size - 1 would wrap. For "YZ" at position p
    // the whole is read as (p, 2) and the tail as (p + 1, 1), which must give "Z".
    if (size > 0) {
      std::unique_ptr<MemBlock> tail = d.ReadStored(static_cast<uint64_t>(position) + 1, size - 1);
      EXPECT_NE(tail, nullptr) << it->key();
      if (tail != nullptr) {
        EXPECT_EQ(std::string(tail->data(), tail->length()),
                  std::string(it->value().first + 1, size - 1))
            << it->key();
      }
    }
    // The bytes recorded come from ReadStored, not from the iterator's view, so the comparison
    // with ExpectedIteration tests the positions.
    out.emplace_back(it->key(), std::string(whole->data(), whole->length()));
  }
  EXPECT_EQ(it->value_position(), -1);
  return out;
}

std::vector<std::pair<std::string, std::string>> ExpectedIteration(const Terms& terms,
                                                                   const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [k, v] : terms) {
    if (k.compare(0, prefix.size(), prefix) == 0) out.emplace_back(k, v);
  }
  // The map yields "ab" before "abc", while dictionaries iterate with the longer term first, so
  // the filtered terms are sorted again.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return TermOrderLess(a.first, b.first); });
  return out;
}

// Term order is byte order except that a string comes after its own extensions, which puts the
// empty term last of all. The 0x01 and 0xff case needs bytes compared as unsigned, since a signed
// char makes 0xff negative. The last check keeps the order strict, as std::sort demands.
TEST(TermOrderTest, LongerStringWithThePrefixComesFirst) {
  EXPECT_TRUE(TermOrderLess("abc", "ab"));
  EXPECT_FALSE(TermOrderLess("ab", "abc"));
  EXPECT_TRUE(TermOrderLess("ab", "b"));
  EXPECT_TRUE(TermOrderLess("a", ""));
  EXPECT_TRUE(TermOrderLess(std::string("\x01", 1), "\xff"));
  EXPECT_FALSE(TermOrderLess("x", "x"));
}

TEST(LabelledTrieTest, HandDerivedBytes) {
  // "ab" -> "X", "abc" -> "YZ": values "XYZ" in pre-order; root: gamma(1) gamma(2), child
  // gamma(2) 'a' 'b'; node "ab": gamma(3) gamma(2), child gamma(1) 'c'; node "abc": gamma(4)
  // gamma(1). 44 bits, least significant bit first.
  const std::string region("\x03XYZ\xA5\x30\x31\xEB\x18\x09", 10);
  // The bits add up as 4 for the root, 19 for its edge, 6 for "ab", 9 for the edge below it and 6
  // for "abc". These 44 bits take six bytes with four zero bits on top; with the length byte 3 and
  // the three value bytes the region has 10.
  EXPECT_EQ(WriteLabelledTrie({{"ab", "X"}, {"abc", "YZ"}}), region);
  std::unique_ptr<TermDictionary> d = OpenTrie(region);
  struct Case {
    const char* key;
    Answer answer;
  };
  // "a" ends inside the two-letter edge, so the rest of that edge is the completion and the node
  // below it supplies "X". "abcd" runs on past a leaf, and "abd" finds no child for its last
  // letter.
  const Case cases[] = {
      {"", {true, "", false, ""}},  // the empty key stops at the root
      {"a", {true, "b", true, "X"}},
      {"ab", {true, "", true, "X"}},
      {"abc", {true, "", true, "YZ"}},
      {"abcd", {}},
      {"abd", {}},
      {"b", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(*d, c.key), c.answer) << c.key;
  EXPECT_EQ(Iterate(*d, ""), (ExpectedIteration({{"ab", "X"}, {"abc", "YZ"}}, "")));
  EXPECT_EQ(Iterate(*d, "")[0].first, "abc");
  EXPECT_TRUE(Iterate(*d, "b").empty());
}

TEST(LabelledTrieTest, EdgeCases) {
  const Terms two = {{"abc", "1"}, {"abd", "22"}};
  std::unique_ptr<TermDictionary> d = OpenTrie(WriteLabelledTrie(two));
  // "a" completes to "ab", where the paths to the two terms part. No term ends there, so no value
  // is given.
  EXPECT_EQ(Ask(*d, "a"), (Answer{true, "b", false, ""}));
  EXPECT_EQ(Ask(*d, ""), (Answer{true, "", false, ""}));
  EXPECT_EQ(Ask(*d, "abc"), (Answer{true, "", true, "1"}));
  EXPECT_EQ(Ask(*d, "abe"), Answer{});

  // The value of "x" must come back as a value of no bytes, not as a missing value.
  const Terms with_empty = {{"", "root"}, {"x", ""}};
  std::unique_ptr<TermDictionary> e = OpenTrie(WriteLabelledTrie(with_empty));
  EXPECT_EQ(Ask(*e, ""), (Answer{true, "", true, "root"}));
  EXPECT_EQ(Ask(*e, "x"), (Answer{true, "", true, ""}));
  EXPECT_EQ(Iterate(*e, ""), ExpectedIteration(with_empty, ""));

  std::unique_ptr<TermDictionary> empty = OpenTrie(WriteLabelledTrie({}));
  EXPECT_EQ(Ask(*empty, "a"), Answer{});
  EXPECT_EQ(Ask(*empty, ""), (Answer{true, "", false, ""}));
  EXPECT_TRUE(Iterate(*empty, "").empty());
}

// A region begins with the number of value bytes that follow. Opening must fail when that count is
// absent or exceeds what is there, as with a 5 in front of the four bytes "abcd".
TEST(LabelledTrieTest, OpenRejectsRegionsThatDoNotHoldTheirValues) {
  for (const std::string& region : {std::string(), std::string("\x05" "abcd", 5),
                                    std::string("\x80", 1), std::string("\xff\x01\x00\x00", 4)}) {
    EXPECT_FALSE(OpenLabelledTrieDictionary(NewMemoryBlock(region.data(), region.size())).ok());
  }
}

// Makes at most count terms: when a string is made twice, the later value replaces the earlier.
// Taking the generator's raw output with % instead of a standard distribution gives the same terms
// for a seed under any standard library.
Terms RandomTerms(std::mt19937* rng, int count) {
  Terms terms;
  // The literal is split because "\xffc" would be read as one hex escape, and the explicit length
  // 5 keeps the zero byte from ending the string.
  const std::string alphabet("ab\x00\xff" "c", 5);
  std::vector<std::string> made;
  for (int i = 0; i < count; ++i) {
    std::string t;
    if (!made.empty() && (*rng)() % 3 != 0) t = made[(*rng)() % made.size()];  // prefix chains
    // The new length is 0 to size - 1, so a cut string is strictly shorter than its source. This
    // yields terms that are prefixes of other terms.
    if ((*rng)() % 2 == 0 && !t.empty()) t.resize((*rng)() % t.size());
    const int extra = static_cast<int>((*rng)() % 5);
    for (int j = 0; j < extra; ++j) t.push_back(alphabet[(*rng)() % alphabet.size()]);
    made.push_back(t);
    terms[t] = std::string((*rng)() % 4, static_cast<char>('A' + i % 26));
  }
  return terms;
}

TEST(LabelledTrieTest, AgreesWithAnOrderedMap) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    const Terms terms = RandomTerms(&rng, 1 + round * 7);
    std::unique_ptr<TermDictionary> d = OpenTrie(WriteLabelledTrie(terms));
    std::vector<std::string> keys = {"", std::string(1, '\0'), "\xff", "zz"};
    for (const auto& [k, v] : terms) {
      // n runs up to k.size() inclusive, so the keys hold the empty key, the proper prefixes and
      // the term itself. k + "q" is never a term, as q is not in the alphabet of RandomTerms.
      for (size_t n = 0; n <= k.size(); ++n) keys.push_back(k.substr(0, n));
      keys.push_back(k + "q");
    }
    for (const std::string& key : keys) {
      ASSERT_EQ(Ask(*d, key), Expected(terms, key)) << "round " << round;
      ASSERT_EQ(Iterate(*d, key), ExpectedIteration(terms, key)) << "round " << round;
    }
  }
}

// Every truncation of `good` (in steps of `cut_step` bytes) and single-bit flips (every
// `flip_step`-th bit).
std::vector<std::string> Damaged(const std::string& good, size_t cut_step, size_t flip_step) {
  // Cuts start at zero bytes and stop short of the full length. Bit i lies in byte i / 8 at place
  // i % 8, so i = 11 flips bit 3 of byte 1. A 10-byte input with steps 1 and 3 gives 10 cuts and
  // 27 flips. A flip step that shares no factor with 8 reaches each bit place in turn.
  std::vector<std::string> out;
  for (size_t n = 0; n < good.size(); n += cut_step) out.push_back(good.substr(0, n));
  for (size_t i = 0; i < good.size() * 8; i += flip_step) {
    std::string flipped = good;
    flipped[i / 8] = static_cast<char>(flipped[i / 8] ^ (1 << (i % 8)));
    out.push_back(flipped);
  }
  return out;
}

TEST(LabelledTrieTest, DamagedRegionsNeverReadOutside) {
  std::mt19937 rng(5);
  const Terms terms = RandomTerms(&rng, 60);
  for (const std::string& bytes : Damaged(WriteLabelledTrie(terms), 1, 3)) {
    // An exact-size heap copy, so that any overread is caught.
    auto copy = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    // copy is declared before opened and so destroyed after it, which keeps the bytes valid for
    // the dictionary's whole life.
    auto opened = OpenLabelledTrieDictionary(NewMemoryBlock(copy.get(), bytes.size()));
    if (!opened.ok()) continue;
    const TermDictionary& d = *opened.value();
    for (const auto& [k, v] : terms) {
      std::string completion;
      std::unique_ptr<MemBlock> value;
      Status error;
      // The result is ignored: damage may change a term, hide it or cause an error, and each
      // outcome is accepted here.
      d.Lookup(k, &completion, &value, &error);
    }
    std::unique_ptr<TermIterator> it = d.NewIterator("");
    for (int guard = 0; !it->done() && guard < 10000; ++guard) it->Next();
  }
}

std::unique_ptr<TermDictionary> OpenPaged(const std::string& region) {
  std::unique_ptr<TermDictionary> d = OpenPagedDictionary(MemoryByteSource::FromString(region));
  EXPECT_NE(d, nullptr);
  return d;
}

TEST(PagedDictionaryTest, HandDerivedBytesOfOneLevel) {
  // Values "1" "22"; entry stream gamma(1) | gamma(4) "abc" gamma(2) gamma(1) | gamma(2) "d"
  // gamma(3) gamma(4); header: L = 1, pointer (0, 3, 7); header length 4.
  const std::string region("122\x49\x98\xD8\x98\x8A\xCC\x04\x01\x00\x03\x07\x04\x00\x00\x00", 18);
  const Terms terms = {{"abc", "1"}, {"abd", "22"}};
  // Three value bytes, seven entry bytes (53 bits rounded up), four header bytes and the four-byte
  // little-endian header length make 18. The 3 and 7 in the pointer are the sizes of the first two
  // parts.
  EXPECT_EQ(WritePagedDictionary(terms, 10, 1), region);
  std::unique_ptr<TermDictionary> d = OpenPaged(region);
  struct Case {
    const char* key;
    Answer answer;
  };
  // Unlike the trie, the paged dictionary completes the empty key too, here to the "ab" that both
  // terms share.
  const Case cases[] = {
      {"", {true, "ab", false, ""}},
      {"a", {true, "b", false, ""}},
      {"abc", {true, "", true, "1"}},
      {"abd", {true, "", true, "22"}},
      {"abe", {}},
      {"abcd", {}},
      {"b", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(*d, c.key), c.answer) << c.key;
  EXPECT_EQ(Iterate(*d, "ab"), ExpectedIteration(terms, "ab"));
  EXPECT_TRUE(Iterate(*d, "x").empty());
}

TEST(PagedDictionaryTest, EdgeCases) {
  // Different leaf blocks: "ab" takes both paths.
  const Terms split = {{"abc", "1"}, {"abd", "22"}};
  for (int levels : {2, 3}) {
    std::unique_ptr<TermDictionary> d = OpenPaged(WritePagedDictionary(split, 1, levels));
    EXPECT_EQ(Ask(*d, "ab"), (Answer{true, "", false, ""}));
    EXPECT_EQ(Ask(*d, "abc"), (Answer{true, "", true, "1"}));
    EXPECT_EQ(Ask(*d, "abd"), (Answer{true, "", true, "22"}));
  }
  const Terms chain = {{"ab", "X"}, {"abc", "YZ"}};
  // With one term per leaf, "abc" and "ab" fall into separate blocks, with "abc" first in term
  // order; with two they share one. The completion of "a" depends on both terms, so the answer
  // must not change with the split.
  for (size_t per : {1, 2}) {
    std::unique_ptr<TermDictionary> d = OpenPaged(WritePagedDictionary(chain, per, 2));
    EXPECT_EQ(Ask(*d, "ab"), (Answer{true, "", true, "X"}));
    EXPECT_EQ(Ask(*d, "a"), (Answer{true, "b", true, "X"}));
    EXPECT_EQ(Iterate(*d, "")[0].first, "abc");
  }
  // An empty block.
  for (int levels : {1, 2}) {
    std::unique_ptr<TermDictionary> empty = OpenPaged(WritePagedDictionary({}, 4, levels));
    EXPECT_EQ(Ask(*empty, "a"), Answer{});
    EXPECT_TRUE(Iterate(*empty, "").empty());
  }
  // An iterator across three leaf blocks that ends at the first term without the prefix.
  Terms many;
  for (const char* t : {"pa", "pb", "pc", "pd", "pe", "pf", "q", "r"}) many[t] = t;
  std::unique_ptr<TermDictionary> d = OpenPaged(WritePagedDictionary(many, 2, 2));
  EXPECT_EQ(Iterate(*d, "p"), ExpectedIteration(many, "p"));
  EXPECT_EQ(Iterate(*d, "p").size(), 6u);
}

TEST(PagedDictionaryTest, OpenAndPointerRejections) {
  const std::string good = WritePagedDictionary({{"abc", "1"}}, 4, 1);
  const size_t header_size = 4;  // L and a three-byte pointer
  // Dropping the four-byte trailing length and the header leaves the bare blocks, so with_header
  // can attach another header with a matching length.
  const std::string blocks = good.substr(0, good.size() - 4 - header_size);
  auto with_header = [&](const std::string& header) {
    std::string out = blocks;
    EXPECT_TRUE(AppendTrailingDescriptor(header, &out).ok());
    return out;
  };
  const std::string pointer = good.substr(blocks.size() + 1, header_size - 1);
  // The unchanged header must open, which shows that the rebuilt file is well formed and that the
  // next two rejections come from the level byte alone, 0 and 0x41. The last input is too short to
  // hold even the four-byte length.
  EXPECT_NE(OpenPagedDictionary(MemoryByteSource::FromString(with_header("\x01" + pointer))), nullptr);
  EXPECT_EQ(OpenPagedDictionary(MemoryByteSource::FromString(with_header(std::string(1, '\0') + pointer))), nullptr);
  EXPECT_EQ(OpenPagedDictionary(MemoryByteSource::FromString(with_header("\x41" + pointer))), nullptr);
  EXPECT_EQ(OpenPagedDictionary(MemoryByteSource::FromString("\x01\x00")), nullptr);
  // A pointer with one byte too many opens, and every lookup reports the damage.
  std::unique_ptr<TermDictionary> extra =
      OpenPagedDictionary(MemoryByteSource::FromString(with_header("\x01" + pointer + std::string(1, '\0'))));
  ASSERT_NE(extra, nullptr);
  Status error;
  // A false result alone would look like a term that is not stored, so the error must be set as
  // well. The completion and value outputs may be null.
  EXPECT_FALSE(extra->Lookup("abc", nullptr, nullptr, &error));
  EXPECT_FALSE(error.ok());
  // NewIterator has no error argument and reports this damage by returning null, so a walk over a
  // possibly damaged paged dictionary tests the iterator first.
  EXPECT_EQ(extra->NewIterator(""), nullptr);
}

TEST(PagedDictionaryTest, AgreesWithTheMapAndTheTrieAtSeveralShapes) {
  std::mt19937 rng(23);
  for (int round = 0; round < 16; ++round) {
    const Terms terms = RandomTerms(&rng, 1 + round * 9);
    std::unique_ptr<TermDictionary> trie = OpenTrie(WriteLabelledTrie(terms));
    ASSERT_EQ(ReadAtPositions(*trie), ExpectedIteration(terms, ""));
    // The empty key is left out because the two encodings answer it differently; the paged answer
    // is checked on its own below. It would also leave key.back() undefined.
    std::vector<std::string> keys = {std::string(1, '\0'), "\xff", "zz"};
    for (const auto& [k, v] : terms) {
      for (size_t n = 1; n <= k.size(); ++n) keys.push_back(k.substr(0, n));
      keys.push_back(k + "q");
    }
    for (int levels : {1, 2, 3, 4}) {
      for (size_t per : {1, 2, 3, 7}) {
        if (levels == 1 && per > 1) continue;
        SCOPED_TRACE("round " + std::to_string(round) + " levels " + std::to_string(levels) +
                     " per " + std::to_string(per));
        std::unique_ptr<TermDictionary> d = OpenPaged(WritePagedDictionary(terms, per, levels));
        ASSERT_EQ(Ask(*d, ""), ExpectedGeneral(terms, ""));
        ASSERT_EQ(Iterate(*d, ""), ExpectedIteration(terms, ""));
        // Deferred posting lists read their bytes where the walk over the terms saw them.
        ASSERT_EQ(ReadAtPositions(*d), ExpectedIteration(terms, ""));
        for (const std::string& key : keys) {
          ASSERT_EQ(Ask(*d, key), Ask(*trie, key)) << key;
          ASSERT_EQ(Ask(*d, key), Expected(terms, key)) << key;
          ASSERT_EQ(Iterate(*d, key), Iterate(*trie, key)) << key;
          // Parts of stored values, and nothing for a key that is no term (at a few shapes).
          auto stored = terms.find(key);
          // Keys that are proper prefixes but no terms are skipped to save time; those ending in q
          // stand in for absent keys and are asked with a nominal size of 2.
          if (per > 2 || (stored == terms.end() && key.back() != 'q')) continue;
          const size_t size = stored != terms.end() ? stored->second.size() : 2;
          ASSERT_EQ(Parts(*d, key, size), ExpectedParts(terms, key, size)) << key;
          // The trie does not depend on levels or per, so its parts are compared at the one
          // single-level shape only.
          if (levels == 1) {
            ASSERT_EQ(Parts(*trie, key, size), ExpectedParts(terms, key, size)) << key;
          }
        }
      }
    }
  }
}

TEST(PagedDictionaryTest, LevelsForKeepTheRootWithinABlock) {
  struct Case {
    size_t terms, per;
    int levels;
  };
  // Each level divides the count by per, rounding up, until the root's entries fit in one block.
  // 65 terms at 8 per block need 9 leaves, then 2 blocks, then a root: 3 levels. 32768 at 32 gives
  // 1024, 32 and a root, while one more term gives 1025, 33, 2 and a root: 4 levels.
  const Case cases[] = {{0, 8, 1},  {8, 8, 1},   {9, 8, 2},     {64, 8, 2},
                        {65, 8, 3}, {512, 8, 3}, {513, 8, 4},   {100000, 32, 4},
                        {2, 2, 1},  {3, 2, 2},   {32768, 32, 3}, {32769, 32, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(PagedLevelsFor(c.terms, c.per), c.levels) << c.terms << " per " << c.per;
  }
}

TEST(PagedDictionaryTest, DamagedDictionariesNeverReadOutside) {
  std::mt19937 rng(9);
  const Terms terms = RandomTerms(&rng, 40);
  for (const std::string& bytes : Damaged(WritePagedDictionary(terms, 3, 3), 2, 5)) {
    auto copy = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::unique_ptr<TermDictionary> d = OpenPagedDictionary(
        std::make_unique<MemoryByteSource>(NewMemoryBlock(copy.get(), bytes.size())));
    // Some damage already stops the opening; other damage shows only when a lookup or the iterator
    // reads the block it lies in.
    if (d == nullptr) continue;
    for (const auto& [k, v] : terms) {
      std::string completion;
      std::unique_ptr<MemBlock> value;
      Status error;
      d->Lookup(k, &completion, &value, &error);
    }
    std::unique_ptr<TermIterator> it = d->NewIterator("");
    for (int guard = 0; it != nullptr && !it->done() && guard < 10000; ++guard) it->Next();
  }
}

TEST(OpenTermDictionaryTest, ByTheDescriptorsFormat) {
  const Terms terms = {{"abc", "1"}, {"abd", "22"}};
  // The trie flag also picks the body, so with both flags set the bytes are a trie and opening
  // them as paged would be the wrong choice. With neither flag the body is a well-formed paged
  // dictionary, and the descriptor is the sole reason to fail.
  auto file = [&](bool trie, bool paged) {
    std::string out = trie ? WriteLabelledTrie(terms) : WritePagedDictionary(terms, 4, 2);
    lumo_zud_offline::search::InvertedIndexDescriptorProto descriptor;
    if (trie) descriptor.mutable_format()->set_trie_dictionary(true);
    if (paged) descriptor.mutable_format()->set_paged_dictionary(true);
    EXPECT_TRUE(AppendTrailingDescriptor(descriptor.SerializeAsString(), &out).ok());
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // In the last case the trailing length is 1, so the descriptor is the single byte 0xff. The
  // framing holds, but the byte is an unfinished protobuf tag and parsing fails.
  const Case cases[] = {
      {"trie", file(true, false), true},
      {"paged", file(false, true), true},
      {"both: the trie is tested first", file(true, true), true},
      {"neither", file(false, false), false},
      {"3 bytes", "\x00\x00\x00", false},
      {"descriptor that does not parse", std::string("\xff\x01\x00\x00\x00", 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumo_zud_offline::search::InvertedIndexDescriptorProto descriptor;
    auto opened = OpenTermDictionary(MemoryByteSource::FromString(c.bytes), &descriptor);
    ASSERT_EQ(opened.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(Ask(*opened.value(), "abd"), (Answer{true, "", true, "22"}));
    }
  }
  // The null file is refused before the descriptor pointer is used, so passing null for both is
  // allowed here.
  EXPECT_FALSE(OpenTermDictionary(nullptr, nullptr).ok());
}

}  // namespace
}  // namespace zud
