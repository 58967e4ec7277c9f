// A small Brotli encoder for tests and benchmarks, written from RFC 7932: it writes the
// meta-blocks it is told to write (uncompressed, metadata, compressed with given commands,
// block splits, context modes and maps, distance parameters and prefix-code forms) and keeps a
// model of the output so that tests know what the decoder must produce. CompressForTest puts
// a greedy LZ77 matcher in front of it. Not for production: it favours control over ratio.
// Not thread-safe; a bad request (inconsistent block split, unknown dictionary bytes) is a
// fatal check, since tests build the requests.
#ifndef ZUD_COMPRESSION_BROTLI_TEST_ENCODER_H_
#define ZUD_COMPRESSION_BROTLI_TEST_ENCODER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zud {
namespace brotli_test {

// Bits packed from the least significant end of each byte (RFC 7932 section 1.5.1).
class BitWriter {
 public:
  void Write(int nbits, uint64_t value);
  void AlignToByte();  // zero padding
  void WriteBytes(const std::string& bytes);  // byte-aligned only
  size_t bit_count() const { return bytes_.size() * 8 + nbits_; }
  std::string Finish();  // pads and returns the bytes

 private:
  std::string bytes_;
  uint64_t acc_ = 0;
  int nbits_ = 0;
};

// Writes the RFC 7932 section 9.2 count (0..255) used for block-type and tree counts.
void WriteVarLengthCount(BitWriter* w, int value);

// Lengths of a prefix code for the given symbol counts, at most `max_length` bits; unused
// symbols get 0. One used symbol gets length 1 (it is coded with no bits).
std::vector<uint8_t> CodeLengthsFromCounts(const std::vector<uint32_t>& counts, int max_length);

struct PrefixCodeOptions {
  bool force_complex = false;  // a complex code even for 2 to 4 symbols
  int hskip = -1;              // -1: as many as the zero code lengths allow
  bool use_rle = true;         // repeat codes 16 and 17 for runs of lengths
};

// A canonical prefix code from its lengths.
class PrefixCode {
 public:
  explicit PrefixCode(std::vector<uint8_t> lengths);
  void WriteDescription(BitWriter* w, int alphabet_size, const PrefixCodeOptions& options) const;
  void WriteSymbol(BitWriter* w, int symbol) const;
  const std::vector<uint8_t>& lengths() const { return lengths_; }

 private:
  std::vector<uint8_t> lengths_;
  std::vector<uint32_t> codes_;
  int num_used_ = 0;
};

enum class DistanceMode {
  kImplicitLast,  // an insert-and-copy symbol that reuses the last distance, when one exists
  kShortCode,     // distance code 0..15 given in `distance`
  kExplicit,      // the distance value in `distance`
};

struct Command {
  std::string literals;
  int copy_length = 0;  // 0: no copy; only for the last command of a meta-block
  DistanceMode mode = DistanceMode::kExplicit;
  int distance = 0;
  // What a static-dictionary reference produces, when the distance resolves to one.
  std::string dictionary_bytes;
};

// Block types and lengths of one category, in stream order; the first type must be 0. Empty
// means one block type.
using BlockSplit = std::vector<std::pair<int, uint32_t>>;

struct CompressedMetaBlock {
  std::vector<Command> commands;
  BlockSplit literal_split, command_split, distance_split;
  std::vector<int> context_modes;              // per literal block type; default LSB6 (0)
  std::vector<uint8_t> literal_context_map;    // 64 per literal block type; default zeros
  std::vector<uint8_t> distance_context_map;   // 4 per distance block type; default zeros
  int npostfix = 0;
  int ndirect = 0;                             // a multiple of 1 << npostfix, at most 120
  bool use_imtf = false;
  int rle_max = -1;                            // -1: chosen from the longest zero run
  bool auto_short_codes = false;               // explicit distances found in the cache
  int declared_length = 0;                     // > 0: the header's length, to test mismatches
  PrefixCodeOptions code_options;
};

class StreamEncoder {
 public:
  explicit StreamEncoder(int window_bits);
  void AddUncompressed(const std::string& data);
  void AddMetadata(const std::string& data);
  void AddCompressed(const CompressedMetaBlock& block, bool is_last);
  void AddEmptyLast();
  std::string Finish();
  // What a decoder must produce for the meta-blocks added so far.
  const std::string& expected_output() const { return output_; }

 private:
  void WriteLength(int islast, size_t length);

  BitWriter w_;
  int window_bits_;
  std::string output_;
  int dist_cache_[4] = {16, 15, 11, 4};
  int dist_index_ = 0;
};

struct CompressOptions {
  int window_bits = 22;
  size_t meta_block_size = 1 << 16;
  int literal_types = 1;         // > 1: literal blocks of block_length, types in turn
  int command_types = 1;
  uint32_t block_length = 1000;
  int context_mode = 2;          // UTF8
  int literal_trees = 1;         // > 1: context ids spread over the trees
  bool uncompressed_first = false;  // the first meta-block stored uncompressed
};

// Compresses `data` with greedy LZ77 matching into a complete stream.
std::string CompressForTest(const std::string& data, const CompressOptions& options);

}  // namespace brotli_test
}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_TEST_ENCODER_H_
