// Interpolative integer sets: sorted sets of distinct 32-bit values in binary interpolative
// coding, their decoder and encoders, and the gamma-headed set layout built on them.
//
// A set of n >= 1 values x0 < x1 < ... < x(n-1) is stored as
//
//   +----------+-------------+----------------------+------------------------+
//   | gamma(n) | gamma(x0+1) | gamma(h+1), n >= 2   | body: range code of    |
//   |          |             | h = x(n-1)-x0-(n-1)  | ranks [0, n-1]         |
//   +----------+-------------+----------------------+------------------------+
//
// Range code of ranks [lo, hi] whose values vlo, vhi both sides know, k = hi - lo, slack
// s = vhi - vlo - k: nothing when k = 1 or s = 0; otherwise, with m = (lo + hi) / 2 and
// d = x(m) - vlo - (m - lo) in [0, s], d in bits(s) = floor(log2 s) + 1 bits, then the code
// of [lo, m] (slack d), then that of [m, hi] (slack s - d). A large range (s > 64 and k > 64)
// is preceded by gamma(L), L its code's length in bits, so that a reader can jump over it.
//
// Some callers store the first value in a fixed width rather than as a gamma code; they read
// the count and first value themselves and start the decoder on the slack.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_INTERPOLATIVE_SET_H_
#define ZUD_OFFLINE_SEARCH_INDEX_INTERPOLATIVE_SET_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "util/statusor.h"

namespace zud {

// A run of consecutive values.
struct IntegerRun {
  uint32_t start;
  uint32_t length;
  friend bool operator==(const IntegerRun&, const IntegerRun&) = default;
};

// Iterates a coded set from a bit reader. The current element is reported by `rank()` and by
// `value()`, which is the element plus 1 (the callers' convention). It allocates nothing: its
// stack of ranges is a fixed array of one frame per halving level of 32-bit ranks plus two.
//
// A malformed body (an offset above its slack, a large range's length past the end of the
// bytes, bits past the end) or a header whose values would pass 2^32 - 1 makes the decoder
// stop: it is then done() and failed(), and its reader is marked overrun. Copyable: a copy
// continues from the same position independently.
class InterpolativeSetDecoder {
 public:
  InterpolativeSetDecoder() = default;

  // Starts on a set of n elements whose first element has the value `first_value` (x0 + 1),
  // with `reader` at the slack (n >= 2) or just after the header (n = 1). n = 0 fails.
  void Init(const BitReader& reader, uint32_t n, uint32_t first_value);

  // Whether the decoder has moved past the last element (or failed).
  bool done() const { return depth_ == 0; }
  bool failed() const { return failed_; }
  // The number of elements of the set.
  uint32_t size() const { return size_; }
  uint32_t rank() const { return rank_; }
  uint32_t value() const { return static_cast<uint32_t>(value_); }

  // Moves to the next element, or past the last one.
  void Next();
  // Returns the run of consecutive values (start value, length) that starts at the current
  // element and moves to the first element after it. The run ends where the coded ranges
  // split, so one stretch of consecutive values may come as several runs. {0, 0} when done.
  IntegerRun NextRun();
  // Moves to the first element whose value() is at least `target`; no move when the current
  // one already is or when done. A target above the last element finishes the set.
  void AdvanceTo(uint32_t target);
  // Finishes the innermost open range: moves to its end element, leaving the reader after its
  // bits. On a freshly initialised decoder that is the last element, with the reader just
  // after the body.
  void SkipToEnd();

  // The reader, positioned after the bits consumed so far.
  const BitReader& reader() const { return reader_; }

 private:
  struct Frame {
    uint32_t end_rank;
    uint32_t slack;
  };
  static constexpr int kMaxFrames = 34;

  // Reads the offset of the middle element of the top range and pushes its left half.
  bool Split();
  // Moves to the end element of the top range and pops it.
  void FinishTop();
  void Fail();

  BitReader reader_;
  uint32_t size_ = 0;
  uint32_t rank_ = 0;
  // The current element plus 1, wide so that the virtual element one past a last element of
  // 2^32 - 1 needs no wrap.
  uint64_t value_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  Frame stack_[kMaxFrames] = {};
};

// Reads gamma(n) and gamma(x0 + 1) at `reader` and starts a decoder on the rest.
InterpolativeSetDecoder OpenGammaIntegerSet(const BitReader& reader);
// The reader just after the gamma-headed set at `reader` (overrun when the set is malformed).
// Large ranges are jumped over by their lengths.
BitReader SkipGammaIntegerSet(const BitReader& reader);

// Writes the range code of the sorted distinct values first[0] .. *last (inclusive; both end
// values are the caller's to store): for a whole set, its body.
void EncodeInterpolativeSet(const uint32_t* first, const uint32_t* last, BitWriter* writer);
// Writes the body of the set whose values are the sorted, non-overlapping `runs` (lengths >= 1;
// runs may touch).
// Gives the same bits as EncodeInterpolativeSet over the runs' values.
void EncodeInterpolativeRuns(const std::vector<IntegerRun>& runs, BitWriter* writer);
// Writes a whole gamma-headed set of n >= 1 sorted distinct values below 2^32 - 1.
void EncodeGammaIntegerSet(const uint32_t* values, size_t n, BitWriter* writer);

// Decodes nested sets at [data, end): a gamma-headed set of keys, then for each key in order a
// gamma-headed set of values. Fills `pairs` (cleared first) with (key, value) for every value
// of every key, and returns the first byte after the last inner set. Fails (code 2) on a
// malformed or cut set, a key above 0xFFFF, or more pairs than the bytes hold bits: dense sets
// cost no bits, so the output is bounded by the input rather than by stored counts.
StatusOr<const uint8_t*> DecodeInterpolativePairLists(
    const uint8_t* data, const uint8_t* end, std::vector<std::pair<uint16_t, uint32_t>>* pairs);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_INTERPOLATIVE_SET_H_
