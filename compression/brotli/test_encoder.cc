/*
 * Writes Brotli streams for tests, either from hand-made meta-blocks that exercise chosen format
 * features or from plain data through a small greedy matcher. A compressed meta-block is made in
 * two passes: the commands are first turned into a token list while the expected output grows,
 * then symbol counts give the prefix codes, and header, codes and tokens are written in stream
 * order. The output, the ring of recent distances and the bit writer live in the encoder and carry
 * over between meta-blocks, so blocks must be added in stream order. A stream has to end with a
 * last block before the finished bytes are taken.
 */
#include "compression/brotli/test_encoder.h"

#include <algorithm>
#include <map>
#include <queue>
#include <unordered_map>

#include "base/logging.h"
#include "compression/brotli/decode_tables_internal.h"

namespace zud {
namespace brotli_test {

namespace {

// Order in which the lengths of the code-length code are sent. Symbols rarely used come at the
// end, where the description can stop early.
constexpr int kCodeLengthOrder[18] = {1, 2, 3, 4, 0, 5, 17, 6, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The fixed code of code-length code lengths 0..5, as (bits, value written lowest bit first).
constexpr int kCodeLengthLengthBits[6] = {2, 4, 3, 2, 2, 4};
constexpr int kCodeLengthLengthValue[6] = {0, 7, 3, 2, 1, 15};

// Returns -1 for 0; otherwise the index of the highest set bit, so 8 to 15 give 3.
int FloorLog2(uint32_t v) {
  int n = -1;
  while (v != 0) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Width of a symbol in a simple code: enough bits for alphabet_size - 1. 256 symbols need 8 bits,
// 704 need 10 and 26 need 5.
int AlphabetBits(int alphabet_size) {
  int bits = 0;
  for (int v = alphabet_size - 1; v != 0; v >>= 1) ++bits;
  return bits;
}

// One symbol or a run of raw bits of the data part, written once the codes are known.
struct Token {
  // The kind selects the fields that count: kBits uses nbits and bits, the others use tree and
  // symbol.
  enum Kind { kBits, kLiteral, kCommand, kDistance, kBlockType, kBlockCount } kind;
  int tree;  // tree index, or the category for block switches
  int symbol;
  int nbits;
  uint32_t bits;
};

// Scans downwards, so the first hit is the highest range that starts at or below the length. This
// relies on ascending offsets.
int LengthCode(const LengthCodeRange* ranges, uint32_t length) {
  for (int code = 23; code >= 0; --code) {
    if (length >= ranges[code].offset) return code;
  }
  LOG(FATAL) << "length below the first range";
  return 0;
}

// Same downward scan as for lengths. A count of 0 lies below the first range and is fatal, which
// also rejects empty blocks in a split.
int BlockCountCode(uint32_t count) {
  for (int code = kNumBlockCountSymbols - 1; code >= 0; --code) {
    if (count >= kBlockCountRanges[code].offset) return code;
  }
  LOG(FATAL) << "block count 0";
  return 0;
}

// Maps the last byte p1 and the one before it, p2, to a context of 0 to 63. It must agree with the
// decoder bit for bit, or literals would be coded with a tree the decoder does not pick.
int LiteralContext(int mode, uint8_t p1, uint8_t p2) {
  switch (mode) {
    case 0:
      return p1 & 0x3F;
    case 1:
      return p1 >> 2;
    case 2:
      return kContextLut0[p1] | kContextLut1[p2];
    default:
      return (kContextLut2[p1] << 3) | kContextLut2[p2];
  }
}

// Walks one category's block split as the decoder uses its blocks.
class SplitWalker {
 public:
  // Keeps a reference to the split and a pointer to the token list, so both must outlive the
  // walker. min_types raises the type count when the context map or modes describe more types than
  // the split names.
  SplitWalker(const BlockSplit& split, int category, std::vector<Token>* tokens, int min_types)
      : split_(split), category_(category), tokens_(tokens) {
    num_types_ = min_types;
    for (const auto& [type, length] : split_) num_types_ = std::max(num_types_, type + 1);
    if (num_types_ > 1) {
      // The stream never states the type of the first block; the decoder takes it as 0, so the
      // split has to start there.
      CHECK(!split_.empty() && split_[0].first == 0);
      remaining_ = split_[0].second;
    }
  }
  int num_types() const { return num_types_; }
  int type() const { return type_; }
  uint32_t first_length() const { return split_.empty() ? 0 : split_[0].second; }

  // Called before each use of a block of this category.
  void Use() {
    // With one type the stream carries no switches or counts, and the blocks are not tracked.
    if (num_types_ == 1) return;
    if (remaining_ == 0) {
      ++index_;
      // The split must cover all uses of its category; running past its end stops the test.
      CHECK(index_ < split_.size());
      const int t = split_[index_].first;
      int code;
      // rb_[1] is the current type and rb_[0] the one before it. Code 0 returns to the previous
      // type, 1 moves to the next type with wrap-around, and others name the type as t + 2. With
      // three types, going 0, 1, 2, 0 gives codes 0, 1, 1: the first is 0 because the ring starts
      // as {1, 0}.
      if (t == rb_[0]) {
        code = 0;
      } else if (t == (rb_[1] + 1) % num_types_) {
        code = 1;
      } else {
        code = t + 2;
      }
      rb_[0] = rb_[1];
      rb_[1] = t;
      type_ = t;
      remaining_ = split_[index_].second;
      tokens_->push_back({Token::kBlockType, category_, code, 0, 0});
      PushBlockCount(tokens_, category_, remaining_);
    }
    --remaining_;
  }

  // Appends exactly two tokens, the count symbol and its extra bits, even when there are no extra
  // bits. The header writer relies on that pairing.
  static void PushBlockCount(std::vector<Token>* tokens, int category, uint32_t count) {
    const int code = BlockCountCode(count);
    tokens->push_back({Token::kBlockCount, category, code, 0, 0});
    tokens->push_back({Token::kBits, 0, 0, kBlockCountRanges[code].extra_bits,
                       count - kBlockCountRanges[code].offset});
  }

 private:
  const BlockSplit& split_;
  int category_;
  std::vector<Token>* tokens_;
  int num_types_ = 1;
  size_t index_ = 0;
  uint32_t remaining_ = 0;
  int type_ = 0;
  int rb_[2] = {1, 0};
};

// Splits a run of at least 3 into chained repeat codes. The decoder turns count into (count - 2) *
// 4 + 3 + extra for code 16, with 8 in place of 4 for code 17, so the digits are found backwards
// and emitted in reverse. For total 19 with 2 extra bits, x is 16: digit 0, then x becomes 4 and
// drops to 3: digit 3. The output is 3, 0, which decodes as 6 and then 19.
void EmitRepeatChain(int code, int extra_bits, int total, std::vector<std::pair<int, int>>* out) {
  const int base = 1 << extra_bits;
  std::vector<int> digits;
  int x = total - 3;
  digits.push_back(x % base);
  x /= base;
  while (x > 0) {
    x -= 1;
    digits.push_back(x % base);
    x /= base;
  }
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) out->push_back({code, *it});
}

// Code-length symbols (with their extra bits) for the lengths of a complex code.
std::vector<std::pair<int, int>> CodeLengthSymbols(const std::vector<uint8_t>& lengths, int end,
                                                   bool use_rle) {
  std::vector<std::pair<int, int>> out;
  // The decoder starts with 8 as the last nonzero length, so a leading run of eights can begin
  // with a repeat code.
  int prev = 8;
  for (int i = 0; i < end;) {
    const int v = lengths[i];
    int run = 1;
    while (i + run < end && lengths[i + run] == v) ++run;
    i += run;
    if (!use_rle) {
      for (int k = 0; k < run; ++k) out.push_back({v, 0});
      if (v != 0) prev = v;
      continue;
    }
    if (v == 0) {
      // Adjacent runs differ in value, so another symbol always separates two chains of the same
      // code; touching chains would be read as one longer run.
      if (run >= 3) {
        EmitRepeatChain(17, 3, run, &out);
      } else {
        for (int k = 0; k < run; ++k) out.push_back({0, 0});
      }
      continue;
    }
    int rest = run;
    // Code 16 repeats the last nonzero length, which zeros in between leave unchanged. A new
    // length must therefore be written once before it can be repeated.
    if (v != prev) {
      out.push_back({v, 0});
      prev = v;
      --rest;
    }
    if (rest >= 3) {
      EmitRepeatChain(16, 2, rest, &out);
    } else {
      for (int k = 0; k < rest; ++k) out.push_back({v, 0});
    }
  }
  return out;
}

}  // namespace

// Packs values lowest bit first and masks off bits above nbits. At most 7 bits stay pending
// between calls, so a 32-bit write has no more than 39 to hold.
void BitWriter::Write(int nbits, uint64_t value) {
  CHECK(nbits <= 32);
  acc_ |= (value & ((uint64_t{1} << nbits) - 1)) << nbits_;
  nbits_ += nbits;
  while (nbits_ >= 8) {
    bytes_.push_back(static_cast<char>(acc_ & 0xFF));
    acc_ >>= 8;
    nbits_ -= 8;
  }
}

// Pads with zero bits to the next byte boundary and writes nothing when already there.
void BitWriter::AlignToByte() {
  if (nbits_ > 0) Write(8 - nbits_, 0);
}

// Appends past the bit accumulator, so pending bits would end up after these bytes; hence the
// alignment check.
void BitWriter::WriteBytes(const std::string& bytes) {
  CHECK(nbits_ == 0);
  bytes_ += bytes;
}

std::string BitWriter::Finish() {
  AlignToByte();
  return bytes_;
}

// Codes 0 as a single 0 bit, otherwise a 1, the exponent n in 3 bits and the rest in n bits. 5
// becomes 1, then 2, then 1 in two bits. Callers pass a count minus one, so the range is 0 to 255.
void WriteVarLengthCount(BitWriter* w, int value) {
  if (value == 0) {
    w->Write(1, 0);
    return;
  }
  const int n = FloorLog2(static_cast<uint32_t>(value));
  w->Write(1, 1);
  w->Write(3, n);
  w->Write(n, value - (1 << n));
}

// Gives symbols with count 0 no length and the others a complete code of at most max_length bits.
// No used symbols give all zeros, and a single one gets length 1. At most 2^max_length symbols may
// be used, as otherwise no floor would make the tree fit.
std::vector<uint8_t> CodeLengthsFromCounts(const std::vector<uint32_t>& counts, int max_length) {
  const int n = static_cast<int>(counts.size());
  std::vector<uint8_t> lengths(n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i) {
    if (counts[i] != 0) used.push_back(i);
  }
  if (used.empty()) return lengths;
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    return lengths;
  }
  // Huffman lengths; counts are floored higher and higher until the longest code fits.
  for (uint64_t floor = 1;; floor *= 2) {
    // A leaf has left set to -1 and keeps its symbol in right; an inner node holds two node
    // indexes.
    struct Node {
      uint64_t weight;
      int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    // Smallest weight first. Equal weights are ordered by node index, so the same counts always
    // give the same lengths.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int s : used) {
      nodes.push_back({std::max<uint64_t>(counts[s], floor), -1, s});
      heap.push({nodes.back().weight, static_cast<int>(nodes.size()) - 1});
    }
    while (heap.size() > 1) {
      const Item a = heap.top();
      heap.pop();
      const Item b = heap.top();
      heap.pop();
      nodes.push_back({a.first + b.first, a.second, b.second});
      heap.push({nodes.back().weight, static_cast<int>(nodes.size()) - 1});
    }
    bool fits = true;
    // Walks the tree with its own stack and stores each leaf's depth. A round that does not fit is
    // simply overwritten by the next one, whose higher floor makes the weights more even and the
    // tree flatter.
    std::vector<std::pair<int, int>> stack = {{heap.top().second, 0}};
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      if (nodes[node].left < 0) {
        if (depth > max_length) fits = false;
        lengths[nodes[node].right] = static_cast<uint8_t>(depth);
      } else {
        stack.push_back({nodes[node].left, depth + 1});
        stack.push_back({nodes[node].right, depth + 1});
      }
    }
    if (fits) return lengths;
  }
}

// Assigns canonical codes: shorter codes come first, and equal lengths follow symbol order. For
// lengths {2, 1, 3, 3} the first codes of lengths 1, 2 and 3 are 0, 10 and 110, so the symbols get
// 10, 0, 110 and 111. Lengths above 15 are rejected because they would index past the count
// arrays.
PrefixCode::PrefixCode(std::vector<uint8_t> lengths) : lengths_(std::move(lengths)) {
  codes_.assign(lengths_.size(), 0);
  int count[16] = {};
  for (uint8_t l : lengths_) {
    CHECK(l <= 15);
    if (l != 0) {
      ++count[l];
      ++num_used_;
    }
  }
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int len = 1; len <= 15; ++len) {
    code = (code + (len > 1 ? count[len - 1] : 0)) << 1;
    next[len] = code;
  }
  for (size_t s = 0; s < lengths_.size(); ++s) {
    if (lengths_[s] != 0) codes_[s] = next[lengths_[s]]++;
  }
}

// Sends the code's highest bit first, unlike plain integers, since a prefix code is resolved from
// its first bit on. The symbol must have a length in this code.
void PrefixCode::WriteSymbol(BitWriter* w, int symbol) const {
  CHECK(symbol < static_cast<int>(lengths_.size()) && lengths_[symbol] != 0);
  if (num_used_ == 1) return;  // a one-symbol code takes no bits
  const int len = lengths_[symbol];
  for (int i = len - 1; i >= 0; --i) w->Write(1, (codes_[symbol] >> i) & 1);
}

void PrefixCode::WriteDescription(BitWriter* w, int alphabet_size,
                                  const PrefixCodeOptions& options) const {
  std::vector<int> used;
  for (size_t s = 0; s < lengths_.size(); ++s) {
    if (lengths_[s] != 0) used.push_back(static_cast<int>(s));
  }
  CHECK(!used.empty());
  // Up to four used symbols take the simple form. force_complex overrides that from two symbols
  // on; a single symbol stays simple.
  if (used.size() <= 4 && !(options.force_complex && used.size() >= 2)) {
    // The simple form sends no lengths: the decoder derives them from the position, so shorter
    // codes must come first. Three symbols mean lengths 1, 2, 2.
    std::stable_sort(used.begin(), used.end(),
                     [&](int a, int b) { return lengths_[a] < lengths_[b]; });
    // A first field of 1 marks the simple form; in the complex form the same two bits hold the
    // skip count 0, 2 or 3.
    w->Write(2, 1);
    w->Write(2, used.size() - 1);
    for (int s : used) w->Write(AlphabetBits(alphabet_size), s);
    // Four symbols have two possible shapes: 0 stands for 2, 2, 2, 2 and 1 for 1, 2, 3, 3.
    if (used.size() == 4) w->Write(1, lengths_[used[0]] == 1 ? 1 : 0);
    return;
  }
  // Trailing zero lengths are left out, because the decoder stops as soon as the code space is
  // full.
  int end = static_cast<int>(lengths_.size());
  while (lengths_[end - 1] == 0) --end;
  const auto symbols = CodeLengthSymbols(lengths_, end, options.use_rle);
  std::vector<uint32_t> hist(18, 0);
  for (const auto& [code, extra] : symbols) ++hist[code];
  std::vector<uint8_t> cl_lengths = CodeLengthsFromCounts(hist, 5);
  const PrefixCode cl_code(cl_lengths);
  int hskip = options.hskip;
  // A negative option selects the longest skip the code allows. The first three entries sent are
  // for lengths 1, 2 and 3, and the skipped ones have to be 0. A skip of 1 is not available, as
  // that value marks a simple code.
  if (hskip < 0) {
    hskip = 0;
    if (cl_lengths[1] == 0 && cl_lengths[2] == 0) hskip = cl_lengths[3] == 0 ? 3 : 2;
  }
  w->Write(2, hskip);
  int num_nonzero = 0;
  for (uint8_t l : cl_lengths) num_nonzero += l != 0;
  // The code space in units of 1/32; a length l uses 32 >> l, so lengths 1, 2, 2 use 16 + 8 + 8.
  // The decoder stops reading at 0, hence the break. A lone symbol of length 1 leaves 16 units,
  // and the list is sent to its end.
  int space = 32;
  for (int i = hskip; i < 18; ++i) {
    const int l = cl_lengths[kCodeLengthOrder[i]];
    w->Write(kCodeLengthLengthBits[l], kCodeLengthLengthValue[l]);
    if (l != 0) space -= 32 >> l;
    if (num_nonzero >= 2 && space == 0) break;
  }
  for (const auto& [code, extra] : symbols) {
    cl_code.WriteSymbol(w, code);
    if (code == 16) w->Write(2, extra);
    if (code == 17) w->Write(3, extra);
  }
}

// Writes the window size: 16 is a single 0 bit, 18 and up is a 1 with bits - 17 in three bits, so
// 22 gives 5. Three zero bits there lead to a further field, where 0 means 17 and 2 to 7 mean 10
// to 15.
StreamEncoder::StreamEncoder(int window_bits) : window_bits_(window_bits) {
  if (window_bits == 16) {
    w_.Write(1, 0);
  } else if (window_bits >= 18) {
    w_.Write(1, 1);
    w_.Write(3, window_bits - 17);
  } else {
    w_.Write(1, 1);
    w_.Write(3, 0);
    w_.Write(3, window_bits == 17 ? 0 : window_bits - 8);
  }
}

// Writes the start of a meta-block with data. The length goes out minus one in 4 to 6 nibbles,
// using more than 4 only when needed: 65536 still fits in 4, 65537 takes 5. A last block also
// carries a 0 bit saying it is not empty.
void StreamEncoder::WriteLength(int islast, size_t length) {
  CHECK(length >= 1 && length <= (1u << 24));
  w_.Write(1, islast);
  if (islast) w_.Write(1, 0);
  int nibbles = 4;
  while (nibbles < 6 && ((length - 1) >> (4 * nibbles)) != 0) ++nibbles;
  w_.Write(2, nibbles - 4);
  w_.Write(4 * nibbles > 32 ? 32 : 4 * nibbles, length - 1);
}

// Stores the bytes raw after the uncompressed flag and padding. The format has no such flag on a
// last block, so another block must follow. The data joins output_ because later contexts and
// copies look back into it.
void StreamEncoder::AddUncompressed(const std::string& data) {
  WriteLength(0, data.size());
  w_.Write(1, 1);
  w_.AlignToByte();
  w_.WriteBytes(data);
  output_ += data;
}

// A nibble field of 3 means no length nibbles and marks metadata, followed by a reserved 0 bit and
// the size of the length field. The bytes do not join output_, as the decoder skips them.
void StreamEncoder::AddMetadata(const std::string& data) {
  w_.Write(1, 0);
  w_.Write(2, 3);
  w_.Write(1, 0);
  int bytes = 0;
  while (bytes < 3 && !data.empty() && ((data.size() - 1) >> (8 * bytes)) != 0) ++bytes;
  // One byte of data has length minus one equal to 0, which needs no bits, but a field of 0 bytes
  // would mean empty metadata. 300 bytes take a two-byte field holding 299.
  if (!data.empty() && bytes == 0) bytes = 1;
  w_.Write(2, bytes);
  if (bytes > 0) w_.Write(8 * bytes, data.size() - 1);
  w_.AlignToByte();
  w_.WriteBytes(data);
}

void StreamEncoder::AddEmptyLast() {
  w_.Write(1, 1);
  w_.Write(1, 1);
}

std::string StreamEncoder::Finish() { return w_.Finish(); }

// Turns the commands into tokens first, because the prefix codes precede the data in the stream
// and depend on symbol counts. The literals and copies are replayed into output_ on the way, which
// supplies the literal contexts, the distance limit and the meta-block length.
void StreamEncoder::AddCompressed(const CompressedMetaBlock& b, bool is_last) {
  std::vector<Token> tokens;
  const int min_ltypes = static_cast<int>(
      std::max<size_t>({1, b.literal_context_map.size() / 64, b.context_modes.size()}));
  const int min_dtypes = static_cast<int>(std::max<size_t>(1, b.distance_context_map.size() / 4));
  // The walkers append to the shared token list, so a block switch lands directly before the
  // symbol that needs it. Calling Use at another point would put the switch in the wrong place.
  SplitWalker lit_walk(b.literal_split, 0, &tokens, min_ltypes);
  SplitWalker cmd_walk(b.command_split, 1, &tokens, 1);
  SplitWalker dist_walk(b.distance_split, 2, &tokens, min_dtypes);
  const int ltypes = lit_walk.num_types(), ctypes = cmd_walk.num_types(),
            dtypes = dist_walk.num_types();
  std::vector<uint8_t> lmap = b.literal_context_map, dmap = b.distance_context_map;
  // An empty map sends all contexts to tree 0.
  if (lmap.empty()) lmap.assign(64 * ltypes, 0);
  if (dmap.empty()) dmap.assign(4 * dtypes, 0);
  CHECK(lmap.size() == 64u * ltypes && dmap.size() == 4u * dtypes);
  std::vector<int> modes = b.context_modes;
  modes.resize(ltypes, 0);
  const int ltrees = *std::max_element(lmap.begin(), lmap.end()) + 1;
  const int dtrees = *std::max_element(dmap.begin(), dmap.end()) + 1;
  // 16 short codes, the direct distances, then 48 codes for each postfix value: 64 in all when
  // both parameters are 0.
  const int dist_alphabet = 16 + b.ndirect + (48 << b.npostfix);
  const size_t start = output_.size();

  for (size_t ci = 0; ci < b.commands.size(); ++ci) {
    const Command& c = b.commands[ci];
    const bool no_copy = c.copy_length == 0;
    // Just the final command may lack a copy: the decoder ends the meta-block once its length is
    // reached, before it would read a distance.
    CHECK(!no_copy || ci + 1 == b.commands.size());
    const uint32_t insert_len = static_cast<uint32_t>(c.literals.size());
    // A command symbol always includes a copy code, so a command without a copy still names one;
    // length 4 has a code without extra bits.
    const uint32_t copy_len = no_copy ? 4 : static_cast<uint32_t>(c.copy_length);
    const int icode = LengthCode(kInsertLengthRanges, insert_len);
    const int ccode = LengthCode(kCopyLengthRanges, copy_len);
    // Resolve the distance the command means.
    DistanceMode mode = c.mode;
    int dcode_short = -1;
    if (mode == DistanceMode::kShortCode) dcode_short = c.distance;
    // Looks for the lowest short code that yields the same distance. Index 3 from dist_index_ is
    // the latest distance and 0 the oldest of four. If the latest is 10 and none of the others is
    // 11, distance 11 becomes code 5, latest plus one.
    if (mode == DistanceMode::kExplicit && b.auto_short_codes && !no_copy) {
      for (int code = 0; code < 16; ++code) {
        static constexpr int kIdx[16] = {3, 2, 1, 0, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
        static constexpr int kDelta[16] = {0, 0, 0, 0, -1, 1, -2, 2, -3, 3, -1, 1, -2, 2, -3, 3};
        if (dist_cache_[(dist_index_ + kIdx[code]) & 3] + kDelta[code] == c.distance) {
          dcode_short = code;
          mode = DistanceMode::kShortCode;
          break;
        }
      }
    }
    // The cells without a distance symbol cover insert codes 0 to 7 with copy codes 0 to 15.
    // Outside that area a repeat of the last distance is written as distance code 0.
    const bool implicit = (no_copy || mode == DistanceMode::kImplicitLast) && icode < 8 &&
                          ccode < 16;
    int cell;
    if (implicit) {
      cell = ccode < 8 ? 0 : 1;
    } else {
      static constexpr int kCells[3][3] = {{2, 3, 6}, {4, 5, 8}, {7, 9, 10}};
      cell = kCells[icode >> 3][ccode >> 3];
    }
    // The cell selects a group of 64 and the low three bits of each code fill the rest. Insert
    // code 16 with copy code 0 is cell 7, symbol 448.
    const int symbol = (cell << 6) | ((icode & 7) << 3) | (ccode & 7);
    cmd_walk.Use();
    tokens.push_back({Token::kCommand, cmd_walk.type(), symbol, 0, 0});
    tokens.push_back({Token::kBits, 0, 0, kInsertLengthRanges[icode].extra_bits,
                      insert_len - kInsertLengthRanges[icode].offset});
    tokens.push_back({Token::kBits, 0, 0, kCopyLengthRanges[ccode].extra_bits,
                      copy_len - kCopyLengthRanges[ccode].offset});
    for (char ch : c.literals) {
      // Use comes before type() is read, since it may switch to a new block. The byte is appended
      // to the output after its context has been computed.
      lit_walk.Use();
      const size_t n = output_.size();
      const uint8_t p1 = n >= 1 ? static_cast<uint8_t>(output_[n - 1]) : 0;
      const uint8_t p2 = n >= 2 ? static_cast<uint8_t>(output_[n - 2]) : 0;
      const int ltype = lit_walk.type();
      const int tree = lmap[64 * ltype + LiteralContext(modes[ltype], p1, p2)];
      tokens.push_back({Token::kLiteral, tree, static_cast<uint8_t>(ch), 0, 0});
      output_.push_back(ch);
    }
    if (no_copy) continue;
    int distance;
    int code_used;  // the distance code, 0 for the implicit last distance
    if (implicit || mode == DistanceMode::kImplicitLast) {
      distance = dist_cache_[(dist_index_ + 3) & 3];
      code_used = 0;
      if (!implicit) {
        dist_walk.Use();
        const int ctx = ccode > 2 ? 3 : ccode;
        tokens.push_back({Token::kDistance, dmap[4 * dist_walk.type() + ctx], 0, 0, 0});
      }
    } else {
      dist_walk.Use();
      const int ctx = ccode > 2 ? 3 : ccode;
      const int tree = dmap[4 * dist_walk.type() + ctx];
      if (mode == DistanceMode::kShortCode) {
        static constexpr int kIdx[16] = {3, 2, 1, 0, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
        static constexpr int kDelta[16] = {0, 0, 0, 0, -1, 1, -2, 2, -3, 3, -1, 1, -2, 2, -3, 3};
        code_used = dcode_short;
        distance = dist_cache_[(dist_index_ + kIdx[code_used]) & 3] + kDelta[code_used];
        tokens.push_back({Token::kDistance, tree, code_used, 0, 0});
      } else {
        distance = c.distance;
        CHECK(distance >= 1);
        // Distances 1 to ndirect have their own codes from 16 on and no extra bits.
        if (distance <= b.ndirect) {
          code_used = 15 + distance;
          tokens.push_back({Token::kDistance, tree, code_used, 0, 0});
        } else {
          // Splits the distance into postfix, bucket and extra bits. Adding 4 makes x at least 4,
          // so nbits is at least 1. With both parameters 0, distance 11 gives d 10, x 14, nbits 2,
          // prefix 1, hcode 3, extra 2 and code 19.
          const uint32_t d = static_cast<uint32_t>(distance - b.ndirect - 1);
          const uint32_t lcode = d & ((1u << b.npostfix) - 1);
          const uint32_t x = (d >> b.npostfix) + 4;
          const int nbits = FloorLog2(x) - 1;
          const uint32_t prefix = (x >> nbits) & 1;
          const uint32_t hcode = 2 * (nbits - 1) + prefix;
          const uint32_t extra = x - ((2 + prefix) << nbits);
          code_used = static_cast<int>(16 + b.ndirect + (hcode << b.npostfix) + lcode);
          CHECK(code_used < dist_alphabet);
          tokens.push_back({Token::kDistance, tree, code_used, 0, 0});
          tokens.push_back({Token::kBits, 0, 0, nbits, extra});
        }
      }
    }
    const int max_distance =
        static_cast<int>(std::min<size_t>(output_.size(), (size_t{1} << window_bits_) - 16));
    // A distance beyond the window or the output so far refers to the dictionary. The caller
    // supplies the bytes it produces, and the distance does not enter the ring.
    if (distance > max_distance) {
      output_ += c.dictionary_bytes;
    } else {
      // Code 0 repeats the latest distance and leaves the ring alone, as in the decoder.
      if (code_used != 0) {
        dist_cache_[dist_index_ & 3] = distance;
        ++dist_index_;
      }
      // Copies byte by byte because source and target may overlap: distance 1 repeats the last
      // byte.
      for (uint32_t k = 0; k < copy_len; ++k) output_.push_back(output_[output_.size() - distance]);
    }
  }

  // Prefix codes from the symbol counts.
  std::vector<std::vector<uint32_t>> lit_hist(ltrees, std::vector<uint32_t>(256, 0));
  std::vector<std::vector<uint32_t>> cmd_hist(ctypes, std::vector<uint32_t>(704, 0));
  std::vector<std::vector<uint32_t>> dist_hist(dtrees, std::vector<uint32_t>(dist_alphabet, 0));
  std::vector<std::vector<uint32_t>> type_hist(3), count_hist(3, std::vector<uint32_t>(26, 0));
  const int ntypes[3] = {ltypes, ctypes, dtypes};
  // Two more symbols than types: codes 0 and 1 are relative, and type t is t + 2.
  for (int i = 0; i < 3; ++i) type_hist[i].assign(ntypes[i] + 2, 0);
  std::vector<Token> header_counts;
  const SplitWalker* walkers[3] = {&lit_walk, &cmd_walk, &dist_walk};
  for (int i = 0; i < 3; ++i) {
    // The first block length of each category sits in the header but uses the same count code, so
    // it must be counted with the others or its symbol might have no code.
    if (ntypes[i] > 1) SplitWalker::PushBlockCount(&header_counts, i, walkers[i]->first_length());
  }
  for (const std::vector<Token>* list : {&tokens, &header_counts}) {
    for (const Token& t : *list) {
      switch (t.kind) {
        case Token::kLiteral: ++lit_hist[t.tree][t.symbol]; break;
        case Token::kCommand: ++cmd_hist[t.tree][t.symbol]; break;
        case Token::kDistance: ++dist_hist[t.tree][t.symbol]; break;
        case Token::kBlockType: ++type_hist[t.tree][t.symbol]; break;
        case Token::kBlockCount: ++count_hist[t.tree][t.symbol]; break;
        case Token::kBits: break;
      }
    }
  }
  auto make_code = [](std::vector<uint32_t> hist) {
    bool any = false;
    for (uint32_t h : hist) any |= h != 0;
    if (!any) hist[0] = 1;  // an unused code still needs a valid description
    return PrefixCode(CodeLengthsFromCounts(hist, 15));
  };
  std::vector<PrefixCode> lit_codes, cmd_codes, dist_codes, type_codes, count_codes;
  for (auto& h : lit_hist) lit_codes.push_back(make_code(h));
  for (auto& h : cmd_hist) cmd_codes.push_back(make_code(h));
  for (auto& h : dist_hist) dist_codes.push_back(make_code(h));
  for (int i = 0; i < 3; ++i) type_codes.push_back(make_code(type_hist[i]));
  for (int i = 0; i < 3; ++i) count_codes.push_back(make_code(count_hist[i]));

  auto write_token = [&](const Token& t) {
    switch (t.kind) {
      case Token::kBits: w_.Write(t.nbits, t.bits); break;
      case Token::kLiteral: lit_codes[t.tree].WriteSymbol(&w_, t.symbol); break;
      case Token::kCommand: cmd_codes[t.tree].WriteSymbol(&w_, t.symbol); break;
      case Token::kDistance: dist_codes[t.tree].WriteSymbol(&w_, t.symbol); break;
      case Token::kBlockType: type_codes[t.tree].WriteSymbol(&w_, t.symbol); break;
      case Token::kBlockCount: count_codes[t.tree].WriteSymbol(&w_, t.symbol); break;
    }
  };

  // Header.
  const PrefixCodeOptions& opt = b.code_options;
  // A positive declared_length replaces the number of bytes the commands really produced.
  WriteLength(is_last ? 1 : 0,
              b.declared_length > 0 ? b.declared_length : output_.size() - start);
  if (!is_last) w_.Write(1, 0);
  size_t header_token = 0;
  for (int i = 0; i < 3; ++i) {
    WriteVarLengthCount(&w_, ntypes[i] - 1);
    if (ntypes[i] < 2) continue;
    type_codes[i].WriteDescription(&w_, ntypes[i] + 2, opt);
    count_codes[i].WriteDescription(&w_, 26, opt);
    // Each category with several types takes its own pair of tokens, in the order they were
    // pushed.
    write_token(header_counts[header_token++]);
    write_token(header_counts[header_token++]);
  }
  w_.Write(2, b.npostfix);
  // The header holds ndirect divided by 2^npostfix in 4 bits, so it must divide evenly: 12 with
  // npostfix 2 is sent as 3.
  CHECK((b.ndirect >> b.npostfix) << b.npostfix == b.ndirect);
  w_.Write(4, b.ndirect >> b.npostfix);
  for (int m : modes) w_.Write(2, m);
  // Writes a context map as the tree count, run-length settings, prefix code, coded values and
  // transform flag. With one tree the count is all there is.
  auto write_map = [&](const std::vector<uint8_t>& map, int ntrees) {
    WriteVarLengthCount(&w_, ntrees - 1);
    if (ntrees < 2) return;
    std::vector<int> values(map.begin(), map.end());
    if (b.use_imtf) {
      std::vector<int> list(256);
      for (int i = 0; i < 256; ++i) list[i] = i;
      // Replaces each value by its position in a list and moves it to the front, so repeats become
      // zeros: 1, 1, 0 turns into 1, 0, 1.
      for (int& v : values) {
        const int idx = static_cast<int>(std::find(list.begin(), list.end(), v) - list.begin());
        list.erase(list.begin() + idx);
        list.insert(list.begin(), v);
        v = idx;
      }
    }
    int rle_max = b.rle_max;
    // A negative rle_max is chosen from the longest run of zeros, limited to 16, the largest the
    // 4-bit field can state.
    if (rle_max < 0) {
      int longest = 0;
      for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == 0) ++j;
        longest = std::max(longest, static_cast<int>(j - i));
        i = j == i ? i + 1 : j;
      }
      rle_max = longest >= 2 ? std::min(FloorLog2(longest), 16) : 0;
    }
    std::vector<std::pair<int, int>> syms;  // symbol, extra bits value
    for (size_t i = 0; i < values.size();) {
      if (values[i] != 0) {
        // Symbols 1 to rle_max stand for zero runs, so nonzero values move up by that much.
        syms.push_back({values[i] + rle_max, 0});
        ++i;
        continue;
      }
      size_t j = i;
      while (j < values.size() && values[j] == 0) ++j;
      int run = static_cast<int>(j - i);
      while (run > 0) {
        // Symbol s covers 2^s to 2^(s+1) - 1 zeros, with s extra bits for the rest. With rle_max
        // 2, a run of 9 becomes 7 zeros (symbol 2, extra 3) and then 2 (symbol 1, extra 0).
        const int s = std::min(FloorLog2(run), rle_max);
        if (s == 0) {
          syms.push_back({0, 0});
          --run;
          continue;
        }
        const int take = std::min(run, (2 << s) - 1);
        syms.push_back({s, take - (1 << s)});
        run -= take;
      }
      i = j;
    }
    std::vector<uint32_t> hist(ntrees + rle_max, 0);
    for (const auto& [s, e] : syms) ++hist[s];
    const PrefixCode code(CodeLengthsFromCounts(hist, 15));
    w_.Write(1, rle_max > 0 ? 1 : 0);
    if (rle_max > 0) w_.Write(4, rle_max - 1);
    code.WriteDescription(&w_, ntrees + rle_max, opt);
    for (const auto& [s, e] : syms) {
      code.WriteSymbol(&w_, s);
      if (s > 0 && s <= rle_max) w_.Write(s, e);
    }
    w_.Write(1, b.use_imtf ? 1 : 0);
  };
  // From here on the order is fixed by the format: both maps, the literal, command and distance
  // codes, then the data.
  write_map(lmap, ltrees);
  write_map(dmap, dtrees);
  for (const auto& c : lit_codes) c.WriteDescription(&w_, 256, opt);
  for (const auto& c : cmd_codes) c.WriteDescription(&w_, 704, opt);
  for (const auto& c : dist_codes) c.WriteDescription(&w_, dist_alphabet, opt);
  for (const Token& t : tokens) write_token(t);
}

// Greedy compressor: it remembers the latest position of each four-byte sequence and takes a match
// whenever one lies within the window. The table lives across meta-blocks, so matches can reach
// into earlier ones.
std::string CompressForTest(const std::string& data, const CompressOptions& options) {
  StreamEncoder enc(options.window_bits);
  const size_t window = (size_t{1} << options.window_bits) - 16;
  std::unordered_map<uint32_t, size_t> last_seen;
  // Packs four bytes without hashing, so equal keys mean equal bytes. Callers must make sure that
  // i + 4 does not pass the end.
  auto key = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(data[i])) |
           static_cast<uint32_t>(static_cast<uint8_t>(data[i + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[i + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[i + 3])) << 24;
  };
  size_t pos = 0;
  bool first = true;
  // The extra condition lets empty input in once, so that it still gets a final empty block.
  while (pos < data.size() || first) {
    const size_t end = std::min(data.size(), pos + options.meta_block_size);
    const bool last = end == data.size();
    // An uncompressed block cannot be the last one, so input that fits in a single meta-block is
    // compressed regardless.
    if (first && options.uncompressed_first && !last) {
      enc.AddUncompressed(data.substr(pos, end - pos));
      for (size_t i = pos; i + 4 <= end; ++i) last_seen[key(i)] = i;
      pos = end;
      first = false;
      continue;
    }
    first = false;
    CompressedMetaBlock b;
    b.auto_short_codes = true;
    std::string pending;
    size_t i = pos;
    while (i < end) {
      size_t match_len = 0, match_dist = 0;
      if (i + 4 <= end) {
        auto it = last_seen.find(key(i));
        if (it != last_seen.end() && i - it->second <= window) {
          const size_t cand = it->second;
          // A match may run past position i into the bytes it is producing, which the encoder's
          // bytewise copy handles. It stops at the meta-block end.
          while (i + match_len < end && data[cand + match_len] == data[i + match_len] &&
                 match_len < 1000) {
            ++match_len;
          }
          match_dist = i - cand;
        }
        // Stored after the lookup; done earlier, the position would find itself at distance 0.
        last_seen[key(i)] = i;
      }
      if (match_len >= 4) {
        b.commands.push_back({pending, static_cast<int>(match_len), DistanceMode::kExplicit,
                              static_cast<int>(match_dist), ""});
        pending.clear();
        for (size_t k = 1; k < match_len && i + k + 4 <= end; ++k) last_seen[key(i + k)] = i + k;
        i += match_len;
      } else {
        pending.push_back(data[i]);
        ++i;
      }
    }
    // Literals left after the last match go into a final command without a copy.
    if (!pending.empty() || b.commands.empty()) {
      b.commands.push_back({pending, 0, DistanceMode::kExplicit, 0, ""});
    }
    if (end == pos) {
      enc.AddEmptyLast();
      break;
    }
    size_t literals = 0;
    for (const Command& c : b.commands) literals += c.literals.size();
    // Cuts the literals into blocks whose types cycle from 0. block_length must be above 0, since
    // it drives the loop.
    if (options.literal_types > 1 && literals > 0) {
      for (size_t done = 0, k = 0; done < literals; done += options.block_length, ++k) {
        b.literal_split.push_back(
            {static_cast<int>(k % options.literal_types),
             static_cast<uint32_t>(std::min<size_t>(options.block_length, literals - done))});
      }
    }
    if (options.command_types > 1) {
      const size_t n = b.commands.size();
      const uint32_t per = std::max<uint32_t>(1, options.block_length / 16);
      for (size_t done = 0, k = 0; done < n; done += per, ++k) {
        b.command_split.push_back({static_cast<int>(k % options.command_types),
                                   static_cast<uint32_t>(std::min<size_t>(per, n - done))});
      }
    }
    // Without literals there is no split, and asking for several types would then fail the
    // walker's check, so the map and modes shrink to one type.
    const int ltypes = b.literal_split.empty() ? 1 : std::max(1, options.literal_types);
    b.context_modes.assign(ltypes, options.context_mode);
    b.literal_context_map.resize(64 * ltypes);
    for (int t = 0; t < ltypes; ++t) {
      for (int c = 0; c < 64; ++c) {
        // Shifting by the block type makes types use different trees for the same context, so a
        // wrong type shows up in the decoded data.
        b.literal_context_map[64 * t + c] = static_cast<uint8_t>((c + t) % options.literal_trees);
      }
    }
    enc.AddCompressed(b, last);
    pos = end;
    if (last) break;
  }
  return enc.Finish();
}

}  // namespace brotli_test
}  // namespace zud
