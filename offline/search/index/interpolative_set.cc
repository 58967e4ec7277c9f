/*
 * Codes strictly increasing integers by halving ranges of ranks: given the values at both ends,
 * only the middle one's distance above its lowest possible value is written, then each half in
 * turn. A range's slack is the number of values it leaves out; with no slack, or a single step,
 * nothing is written. The decoder keeps the pending ranges on a stack, nearest on top, and reads
 * codes only as it moves. Large ranges carry their length in bits so that skipping can jump over
 * them. Encoder and decoder must agree on midpoint, field width and the test for large ranges.
 */
#include "offline/search/index/interpolative_set.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/logging.h"

namespace zud {
namespace {

// A range with more than this many ranks and this much slack carries its length.
constexpr uint32_t kLargeRange = 64;
constexpr uint64_t kMaxValue = UINT32_MAX;

// floor(log2 s) + 1 for s >= 1.
inline uint32_t BitLength(uint32_t s) { return 32 - static_cast<uint32_t>(__builtin_clz(s)); }

// Both sides apply this test, so changing the limit changes the format.
inline bool IsLarge(uint32_t ranks, uint32_t slack) {
  return ranks > kLargeRange && slack > kLargeRange;
}

}  // namespace

// Emptying the stack ends every walk, and the overrun mark passes the failure on to whoever takes
// the reader.
void InterpolativeSetDecoder::Fail() {
  failed_ = true;
  depth_ = 0;
  reader_.SetOverrun();
}

// A frame ends at end_rank, where the value is value_ + slack + the ranks between. For the set 3,
// 4, 8 the header gives n = 3 and h = 3, so the frame {2, 3} ends at 3 + 3 + 2 = 8.
void InterpolativeSetDecoder::Init(const BitReader& reader, uint32_t n, uint32_t first_value) {
  reader_ = reader;
  size_ = n;
  rank_ = 0;
  value_ = first_value;
  failed_ = false;
  depth_ = 0;
  if (n == 0) return Fail();
  stack_[depth_++] = {n, 0};  // the virtual element one past the last
  if (n >= 2) {
    // Gamma codes start at 1, so the slack is stored plus one.
    const uint32_t h = reader_.ReadGamma() - 1;
    // The last element's value is first_value + h + n - 1.
    if (reader_.overrun() || uint64_t{first_value} + h + (n - 1) > kMaxValue) return Fail();
    stack_[depth_++] = {n - 1, h};
  }
  if (reader_.overrun()) Fail();
}

// Splits the top range at its middle rank: the left part gets slack d, the right keeps the rest.
// In 3, 4, 8 the slack 3 takes two bits; d = 0 puts the middle at 3 + 0 + 1 = 4 and leaves 3 for
// the step to 8.
bool InterpolativeSetDecoder::Split() {
  Frame& top = stack_[depth_ - 1];
  const uint32_t ranks = top.end_rank - rank_;
  const uint32_t s = top.slack;
  // This walk enters the range, so its length is not needed.
  if (IsLarge(ranks, s)) reader_.SkipGamma();
  // The field can hold numbers above s, which no valid code contains.
  const uint32_t d = reader_.ReadBits(BitLength(s));
  // The halving keeps the stack within kMaxFrames for any data; the depth test only guards.
  if (d > s || reader_.overrun() || depth_ == kMaxFrames) {
    Fail();
    return false;
  }
  top.slack = s - d;
  stack_[depth_++] = {rank_ + ranks / 2, d};
  return true;
}

// Jumps to the element that ends the top range. Its value follows from the frame alone, but the
// reader does not move, so any code of the range must be dealt with by the caller.
void InterpolativeSetDecoder::FinishTop() {
  const Frame& top = stack_[depth_ - 1];
  value_ += uint64_t{top.slack} + (top.end_rank - rank_);
  rank_ = top.end_rank;
  --depth_;
}

void InterpolativeSetDecoder::Next() {
  while (!done()) {
    const Frame& top = stack_[depth_ - 1];
    if (top.end_rank - rank_ == 1) return FinishTop();
    if (top.slack == 0) {
      // Without slack the values are consecutive; the frame stays until one step is left.
      ++rank_;
      ++value_;
      return;
    }
    if (!Split()) return;
  }
}

// Returns the elements from the current one up to, but not including, the range's end, which
// starts the next run. Neighbouring runs are not merged: 3, 4, 8 yields three runs of length 1.
// Length 0 means the end or a failure.
IntegerRun InterpolativeSetDecoder::NextRun() {
  while (!done()) {
    const Frame& top = stack_[depth_ - 1];
    const uint32_t ranks = top.end_rank - rank_;
    if (ranks == 1 || top.slack == 0) {
      const IntegerRun run{static_cast<uint32_t>(value_), ranks};
      FinishTop();
      return run;
    }
    if (!Split()) break;
  }
  return {0, 0};
}

// Finishes the top range and everything it splits into, counted by open. On a fresh decoder this
// leaves the reader just past the set's last bit.
void InterpolativeSetDecoder::SkipToEnd() {
  int open = 1;
  while (open > 0 && !done()) {
    const Frame& top = stack_[depth_ - 1];
    const uint32_t ranks = top.end_rank - rank_;
    if (top.slack == 0 || ranks == 1) {
      FinishTop();
      --open;
    } else if (IsLarge(ranks, top.slack)) {
      FinishTop();
      --open;
      const uint32_t length = reader_.ReadGamma();
      if (length > reader_.BitsLeft()) return Fail();
      reader_.SkipTo(length);
    } else {
      if (!Split()) return;
      ++open;
    }
  }
}

// Moves forward to the first element not below target; a target already reached changes nothing.
// Ranges ending at or before the target are skipped whole, others are split. For target 5 in 3, 4,
// 8 it splits, skips to 4, then takes the single step to 8.
void InterpolativeSetDecoder::AdvanceTo(uint32_t target) {
  if (done() || target <= value_) return;
  while (true) {
    const Frame& top = stack_[depth_ - 1];
    const uint32_t ranks = top.end_rank - rank_;
    if (target < value_ + top.slack + ranks) {  // the target lies before the range's end
      if (top.slack == 0) {
        rank_ += static_cast<uint32_t>(target - value_);
        value_ = target;
        return;
      }
      // No element lies between the current one and the end, so the end is the answer.
      if (ranks == 1) return SkipToEnd();
      if (!Split()) return;
    } else {
      SkipToEnd();
      if (done() || value_ == target) return;
    }
  }
}

// The first value is stored plus one because gamma cannot code 0, so this decoder yields every
// member plus one and callers subtract it.
InterpolativeSetDecoder OpenGammaIntegerSet(const BitReader& reader) {
  BitReader r = reader;
  const uint32_t n = r.ReadGamma();
  const uint32_t first = r.ReadGamma();
  InterpolativeSetDecoder decoder;
  decoder.Init(r, n, first);
  return decoder;
}

// A malformed set shows up as an overrun on the returned reader.
BitReader SkipGammaIntegerSet(const BitReader& reader) {
  InterpolativeSetDecoder decoder = OpenGammaIntegerSet(reader);
  decoder.SkipToEnd();
  return decoder.reader();
}

namespace {

// Writes range codes over values given by rank; shared by the array and run encoders so that
// both give the same bits.
template <typename ValueAt>
class RangeCoder {
 public:
  explicit RangeCoder(const ValueAt& value_at) : value_at_(value_at) {}

  void Write(uint32_t lo, uint32_t hi, uint32_t vlo, uint32_t vhi, BitWriter* writer) const {
    const uint32_t ranks = hi - lo;
    const uint32_t s = vhi - vlo - ranks;
    if (ranks <= 1 || s == 0) return;
    if (!IsLarge(ranks, s)) return WriteSplit(lo, hi, vlo, vhi, s, writer);
    // The length goes before the code, so the code is built aside first.
    BitWriter code;
    WriteSplit(lo, hi, vlo, vhi, s, &code);
    const uint64_t length = code.size_in_bits();
    CHECK(length <= UINT32_MAX) << "range code too long for its length prefix";
    writer->WriteGamma(static_cast<uint32_t>(length));
    writer->Append(code);
  }

 private:
  void WriteSplit(uint32_t lo, uint32_t hi, uint32_t vlo, uint32_t vhi, uint32_t s,
                  BitWriter* writer) const {
    const uint32_t m = lo + (hi - lo) / 2;
    const uint32_t vm = value_at_(m);
    // Values must be strictly increasing, or this difference wraps.
    writer->WriteBits(vm - vlo - (m - lo), BitLength(s));
    Write(lo, m, vlo, vm, writer);
    Write(m, hi, vm, vhi, writer);
  }

  const ValueAt& value_at_;
};

template <typename ValueAt>
void WriteRangeCode(uint32_t lo, uint32_t hi, uint32_t vlo, uint32_t vhi,
                    const ValueAt& value_at, BitWriter* writer) {
  RangeCoder<ValueAt>(value_at).Write(lo, hi, vlo, vhi, writer);
}

}  // namespace

// last points at the final element, not past it. No count or end values are written; the caller
// stores those.
void EncodeInterpolativeSet(const uint32_t* first, const uint32_t* last, BitWriter* writer) {
  const auto value_at = [first](uint32_t rank) { return first[rank]; };
  WriteRangeCode(0, static_cast<uint32_t>(last - first), *first, *last, value_at, writer);
}

void EncodeInterpolativeRuns(const std::vector<IntegerRun>& runs, BitWriter* writer) {
  if (runs.empty()) return;
  std::vector<uint32_t> first_ranks(runs.size());
  uint32_t total = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    first_ranks[i] = total;
    total += runs[i].length;
  }
  const auto value_at = [&](uint32_t rank) {
    // Finds the last run starting at or before rank. For runs {3, 2} and {8, 1} the first ranks
    // are 0 and 2, so rank 1 lies in the first run and gives 3 + 1 = 4.
    const size_t i =
        static_cast<size_t>(std::upper_bound(first_ranks.begin(), first_ranks.end(), rank) -
                            first_ranks.begin()) -
        1;
    return runs[i].start + (rank - first_ranks[i]);
  };
  const IntegerRun& back = runs.back();
  WriteRangeCode(0, total - 1, runs.front().start, back.start + back.length - 1, value_at,
                 writer);
}

// Needs at least one value, and none above 2^32 - 2, since the decoder works with each value plus
// one.
void EncodeGammaIntegerSet(const uint32_t* values, size_t n, BitWriter* writer) {
  const uint32_t count = static_cast<uint32_t>(n);
  writer->WriteGamma(count);
  writer->WriteGamma(values[0] + 1);
  if (count < 2) return;
  writer->WriteGamma(values[n - 1] - values[0] - (count - 1) + 1);
  EncodeInterpolativeSet(values, values + n - 1, writer);
}

// Reads a set of keys followed by one set of values per key, in key order. Two readers run side by
// side: keys walks the first set while inner moves through the value sets. On failure pairs may
// hold part of the result.
StatusOr<const uint8_t*> DecodeInterpolativePairLists(
    const uint8_t* data, const uint8_t* end, std::vector<std::pair<uint16_t, uint32_t>>* pairs) {
  pairs->clear();
  const BitReader start(data, end);
  BitReader inner = SkipGammaIntegerSet(start);
  if (inner.overrun()) return Status(kCodeFailure, 0);
  // Ranges without slack cost no bits however long they are, so the pairs are capped at the number
  // of input bits: ten bytes allow at most 80.
  const uint64_t max_pairs = start.BitsLeft();
  InterpolativeSetDecoder keys = OpenGammaIntegerSet(start);
  for (; !keys.done(); keys.Next()) {
    const uint32_t key = keys.value() - 1;
    if (key > UINT16_MAX) return Status(kCodeFailure, 0);
    InterpolativeSetDecoder values = OpenGammaIntegerSet(inner);
    for (; !values.done(); values.Next()) {
      if (pairs->size() >= max_pairs) return Status(kCodeFailure, 0);
      pairs->emplace_back(static_cast<uint16_t>(key), values.value() - 1);
    }
    if (values.failed()) return Status(kCodeFailure, 0);
    // Walking a set to its end has read all its codes, so the next set starts here.
    inner = values.reader();
  }
  if (keys.failed() || inner.overrun()) return Status(kCodeFailure, 0);
  return inner.NextByte();
}

}  // namespace zud
