/*
 * Builds a stretchable image from pixels and either a binary chunk or a marked one-pixel border,
 * and renders it large enough for a wanted content size. Create fills the stretch spans and
 * content extent by one of these two routes, derives how much of the content can stretch, and
 * hands out only a validated object. For each request ComputeStretch turns the content size into a
 * scale and a total size per axis. Rendering maps output columns and rows back to source pixels
 * with those scales, and the content region is projected through the same spans.
 */
#include "map/geometry/ninepatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zud {
namespace {

constexpr uint32_t kBorderMark = 0xFF000000u;
constexpr size_t kChunkHeaderSize = 32;
constexpr size_t kChunkPaddingOffset = 12;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// Growth beyond this is clamped: it is far past any int32 size, and keeps sums exact in int64.
constexpr double kGrowthLimit = 1099511627776.0;  // 2^40

// Reads 32-bit integers of a chunk; every read needs cursor + 3 < length.
class ChunkReader {
 public:
  // The first byte selects the byte order, non-zero meaning little-endian, so the chunk must not
  // be empty.
  ChunkReader(std::span<const uint8_t> chunk, size_t cursor)
      : chunk_(chunk), cursor_(cursor), little_endian_(chunk[0] != 0) {}

  bool Read(int32_t* value) {
    if (cursor_ + 3 >= chunk_.size()) return false;
    const uint8_t* p = chunk_.data() + cursor_;
    // The bytes are widened to unsigned before shifting, because a top byte of 128 or more shifted
    // by 24 would overflow a signed int.
    uint32_t bits =
        little_endian_
            ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
            : (uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24);
    *value = static_cast<int32_t>(bits);
    cursor_ += 4;
    return true;
  }
  void Skip(size_t bytes) { cursor_ += bytes; }

 private:
  std::span<const uint8_t> chunk_;
  size_t cursor_;
  bool little_endian_;
};

// The content extent of one axis from its padding, or false when a padding is negative or
// the two leave a negative extent.
bool ContentFromPadding(int32_t size, int32_t low, int32_t high, int32_t* start, int32_t* length) {
  // Worked out in 64 bits so that large paddings cannot overflow. A size of 10 with paddings 2 and
  // 3 gives start 2 and length 5.
  int64_t extent = int64_t{size} - high - low;
  if (low < 0 || high < 0 || extent < 0) return false;
  *start = low;
  *length = static_cast<int32_t>(extent);
  return true;
}

// Reads `pairs` (start, end) divisions into spans; false when the chunk ends first or a span
// leaves 0 .. size.
bool ReadDivisions(ChunkReader* reader, int pairs, int32_t size,
                   std::vector<NinepatchSpan>* spans) {
  for (int i = 0; i < pairs; ++i) {
    int32_t start = 0;
    int32_t end = 0;
    if (!reader->Read(&start) || !reader->Read(&end)) return false;
    // An end equal to its start is allowed and gives a zero-length span, which SourceMap has to
    // cope with.
    if (start < 0 || end < start || end > size) return false;
    spans->push_back({start, end - start});
  }
  return true;
}

// One side of a bordered image, walked from its second pixel to its last: pixel i of the walk
// is at pixels[first + i * step]. The last pixel is the corner and never counts as marked.
std::vector<NinepatchSpan> ScanBorder(std::span<const uint32_t> pixels, size_t first, size_t step,
                                      int32_t count) {
  std::vector<NinepatchSpan> spans;
  int32_t run_start = -1;
  for (int32_t i = 1; i < count; ++i) {
    // Treating the corner as unmarked also closes a run that reaches it, so no run is left open
    // after the loop.
    bool marked = i != count - 1 && pixels[first + static_cast<size_t>(i) * step] == kBorderMark;
    if (marked) {
      if (run_start < 0) run_start = i;
    } else if (run_start >= 0) {
      // The walk counts the leading corner, which the stored image lacks, hence the minus one.
      // Marks at pixels 3, 4 and 5 give start 2 and length 3.
      spans.push_back({run_start - 1, i - run_start});
      run_start = -1;
    }
  }
  return spans;
}

// Stretchable length of `spans` within the content extent (c, c + L), as the scale reads it.
int64_t StretchInContent(const std::vector<NinepatchSpan>& spans, int64_t c, int64_t length) {
  int64_t sum = 0;
  int64_t content_end = c + length;
  for (const NinepatchSpan& span : spans) {
    int64_t s = span.start;
    int64_t e = s + span.length;
    // A span that reaches over c adds only its part from c on; one that starts later is cut at the
    // content's end. With content 2 to 8, a span 0 to 4 adds 2 and a span 5 to 10 adds 3.
    if (s <= c && c <= e) {
      sum += content_end > e ? e - c : length;
    } else if (content_end >= s) {
      sum += content_end > e ? span.length : content_end - s;
    }
  }
  return sum;
}

bool SpansInOrder(const std::vector<NinepatchSpan>& spans) {
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].start < 0) return false;
    // Spans may touch but not overlap: after start 2 and length 3 the next may start at 5, not at
    // 4. SourceMap depends on this, as it only ever compares its position with the next span.
    if (i > 0 && int64_t{spans[i].start} <= int64_t{spans[i - 1].start} + spans[i - 1].length - 1) {
      return false;
    }
  }
  return true;
}

// `size` stretched through `spans`: each span of length l counts as `scaled(l)`.
template <typename Scaled>
int64_t StretchedSize(int64_t size, const std::vector<NinepatchSpan>& spans, Scaled scaled) {
  // Only the growth is added, so pixels outside the spans keep their size. Size 10 with a span of
  // 4 scaled to 9 gives 15.
  for (const NinepatchSpan& span : spans) size += scaled(span.length) - span.length;
  return size;
}

}  // namespace

std::unique_ptr<Ninepatch> Ninepatch::Create(std::span<const uint32_t> pixels, int32_t width,
                                             int32_t height, std::span<const uint8_t> chunk,
                                             int32_t granularity) {
  if (pixels.empty() || width < 0 || height < 0) return nullptr;
  // Negative sides are ruled out first, since they would turn into huge unsigned values in this
  // product.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > pixels.size()) return nullptr;
  std::unique_ptr<Ninepatch> patch(new Ninepatch());
  if (!chunk.empty()) {
    // The size must be set before parsing, which checks the paddings and divisions against it.
    patch->width_ = width;
    patch->height_ = height;
    if (!patch->ParseChunk(chunk)) return nullptr;
    patch->pixels_.assign(pixels.begin(), pixels.begin() + static_cast<size_t>(width) * height);
  } else {
    // Two pixels per axis are the border itself. A side of exactly 2 passes here but leaves an
    // empty image, which Validate rejects.
    if (width < 2 || height < 2) return nullptr;
    patch->ScanBorders(pixels, width, height);
  }
  patch->granularity_ = granularity;
  // Needs the spans and content extent from either route above, and must precede Validate, which
  // tests the result.
  patch->x_stretch_in_content_ =
      StretchInContent(patch->x_stretch_, patch->content_left_, patch->content_width_);
  patch->y_stretch_in_content_ =
      StretchInContent(patch->y_stretch_, patch->content_top_, patch->content_height_);
  if (!patch->Validate()) return nullptr;
  return patch;
}

bool Ninepatch::ParseChunk(std::span<const uint8_t> chunk) {
  if (chunk.size() < kChunkHeaderSize) return false;
  // The bytes count single divisions, and two make a span: a count of 4 gives two spans.
  int x_pairs = chunk[1] / 2;
  int y_pairs = chunk[2] / 2;
  ChunkReader reader(chunk, kChunkPaddingOffset);
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  if (!reader.Read(&left) || !reader.Read(&right) || !reader.Read(&top) || !reader.Read(&bottom)) {
    return false;
  }
  if (!ContentFromPadding(width_, left, right, &content_left_, &content_width_) ||
      !ContentFromPadding(height_, top, bottom, &content_top_, &content_height_)) {
    return false;
  }
  // The four paddings run from byte 12 to 28, so skipping 4 more lands on byte 32, just past the
  // header, where the divisions are read: x first, then y.
  reader.Skip(4);  // the colour table's offset
  return ReadDivisions(&reader, x_pairs, width_, &x_stretch_) &&
         ReadDivisions(&reader, y_pairs, height_, &y_stretch_);
}

void Ninepatch::ScanBorders(std::span<const uint32_t> pixels, int32_t width, int32_t height) {
  // The border is not stored: a 10 by 8 input becomes an 8 by 6 image.
  width_ = width - 2;
  height_ = height - 2;
  pixels_.reserve(static_cast<size_t>(width_) * height_);
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
    pixels_.insert(pixels_.end(), row + 1, row + width - 1);
  }
  auto w = static_cast<size_t>(width);
  size_t bottom_row = static_cast<size_t>(height - 1) * w;
  // The top row and left column mark what stretches; the bottom row and right column mark the
  // content.
  x_stretch_ = ScanBorder(pixels, 0, 1, width);
  y_stretch_ = ScanBorder(pixels, 0, w, height);
  std::vector<NinepatchSpan> bottom = ScanBorder(pixels, bottom_row, 1, width);
  std::vector<NinepatchSpan> right = ScanBorder(pixels, w - 1, w, height);
  // Only the first run on these two sides counts. With no mark, the whole axis is content.
  content_left_ = bottom.empty() ? 0 : bottom[0].start;
  content_width_ = bottom.empty() ? width_ : bottom[0].length;
  content_top_ = right.empty() ? 0 : right[0].start;
  content_height_ = right.empty() ? height_ : right[0].length;
}

// ComputeStretch divides by the two stretch lengths, so an image with either at zero is refused.
bool Ninepatch::Validate() const {
  return x_stretch_in_content_ != 0 && y_stretch_in_content_ != 0 && width_ != 0 && height_ != 0 &&
         SpansInOrder(y_stretch_) && SpansInOrder(x_stretch_);
}

// Rounds the scaled length up, then rounds its growth, not the length, up to a multiple of the
// granularity. With length 3, scale 1.5 and granularity 4, the ceiling is 5, the growth 2 becomes
// 4, and the result is 7.
int64_t Ninepatch::ScaleStretchSpan(int32_t n, double scale) const {
  double growth = std::ceil(static_cast<double>(n) * scale) - n;
  // Clamped before the cast, since converting a double that int64 cannot hold is undefined.
  int64_t extra = static_cast<int64_t>(std::clamp(growth, 0.0, kGrowthLimit));
  // The scales are at least 1, so the growth is never negative.
  if (granularity_ >= 2 && extra > 0) {
    extra = (extra + granularity_ - 1) / granularity_ * granularity_;
  }
  return int64_t{n} + extra;
}

bool Ninepatch::ComputeStretch(int32_t w, int32_t h, Stretch* stretch) const {
  *stretch = {width_, height_, 1.0, 1.0};
  // A request smaller than the content counts as no growth, so the image is never shrunk.
  int64_t dx = std::max<int64_t>(int64_t{w} - content_width_, 0);
  int64_t dy = std::max<int64_t>(int64_t{h} - content_height_, 0);
  if (dx == 0 && dy == 0) return true;
  // The scale is chosen so that the stretchable part of the content takes up all the growth.
  // Content 20 wide with 8 stretchable pixels, asked for 32, needs 12 more: (8 + 12) / 8 = 2.5.
  stretch->sx = static_cast<double>(x_stretch_in_content_ + dx) / x_stretch_in_content_;
  stretch->sy = static_cast<double>(y_stretch_in_content_ + dy) / y_stretch_in_content_;
  auto scaled_at = [this](double scale) {
    return [this, scale](int32_t n) { return ScaleStretchSpan(n, scale); };
  };
  // An axis without growth divides a number by itself and gets exactly 1.0, so comparing for
  // equality is sound. Spans outside the content stretch too, so the total may grow by more than
  // dx.
  if (stretch->sx != 1.0)
    stretch->width = StretchedSize(width_, x_stretch_, scaled_at(stretch->sx));
  if (stretch->sy != 1.0) {
    stretch->height = StretchedSize(height_, y_stretch_, scaled_at(stretch->sy));
  }
  // The sides are tested first, so their product cannot overflow int64.
  return stretch->width <= kInt32Max && stretch->height <= kInt32Max &&
         stretch->width * stretch->height <= kInt32Max;
}

bool Ninepatch::ComputeStretchedDimensions(int32_t w, int32_t h, int* out_width,
                                           int* out_height) const {
  Stretch stretch;
  if (!ComputeStretch(w, h, &stretch)) return false;
  *out_width = static_cast<int>(stretch.width);
  *out_height = static_cast<int>(stretch.height);
  return true;
}

// Lists the source index for each output pixel along one axis. Size 5 with a span at 1 of length 2
// and scale 2, without granularity, gives 0, 1, 1, 2, 2, 3, 4. The list is as long as the size
// from ComputeStretch, because both use ScaleStretchSpan.
std::vector<int32_t> Ninepatch::SourceMap(const std::vector<NinepatchSpan>& spans, int32_t size,
                                          double scale) const {
  std::vector<int32_t> map;
  size_t next = 0;
  for (int32_t at = 0; at < size;) {
    if (next < spans.size() && spans[next].start == at) {
      const NinepatchSpan& span = spans[next++];
      int64_t produced = scale != 1.0 ? ScaleStretchSpan(span.length, scale) : span.length;
      // For a zero-length span this is 0 / 0, which is not a number, but the loop below then runs
      // zero times and never uses it.
      double ratio = static_cast<double>(span.length) / static_cast<double>(produced);
      for (int64_t k = 0; k < produced; ++k) {
        // k * ratio < length; the clamp only guards the last step against rounding.
        auto offset = static_cast<int32_t>(static_cast<double>(k) * ratio);
        map.push_back(at + std::min(offset, span.length - 1));
      }
      at += span.length;  // a zero-length span leaves `at` for the next span or pixel
      continue;
    }
    map.push_back(at++);
  }
  return map;
}

bool Ninepatch::RenderInto(int32_t w, int32_t h, uint32_t* out, size_t out_size) const {
  Stretch stretch;
  if (!ComputeStretch(w, h, &stretch)) return false;
  // Checked before anything is written. The two maps below multiply to this same pixel count, so
  // this one test covers all the writes.
  if (static_cast<uint64_t>(stretch.width * stretch.height) > out_size) return false;
  std::vector<int32_t> columns = SourceMap(x_stretch_, width_, stretch.sx);
  std::vector<int32_t> rows = SourceMap(y_stretch_, height_, stretch.sy);
  size_t row_size = columns.size();
  uint32_t* row_out = out;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Stretched rows repeat the same source row, so the finished row just above is copied instead
    // of being mapped again. Row 0 has none above it.
    if (r > 0 && rows[r] == rows[r - 1]) {
      std::memcpy(row_out, row_out - row_size, row_size * sizeof(uint32_t));
    } else {
      const uint32_t* source = pixels_.data() + static_cast<size_t>(rows[r]) * width_;
      for (size_t k = 0; k < row_size; ++k) row_out[k] = source[columns[k]];
    }
    row_out += row_size;
  }
  return true;
}

bool Ninepatch::Render(int32_t w, int32_t h, std::vector<uint32_t>* out, int* out_width,
                       int* out_height) const {
  Stretch stretch;
  if (!ComputeStretch(w, h, &stretch)) return false;
  if (stretch.sx == 1.0 && stretch.sy == 1.0) {
    *out = pixels_;
  } else {
    out->resize(static_cast<size_t>(stretch.width * stretch.height));
    // The result needs no check: ComputeStretch has just succeeded with the same arguments, and
    // the buffer was sized to match.
    RenderInto(w, h, out->data(), out->size());
  }
  *out_width = static_cast<int>(stretch.width);
  *out_height = static_cast<int>(stretch.height);
  return true;
}

std::pair<int64_t, int64_t> Ninepatch::ProjectSpanThroughStretchRegions(
    const std::vector<NinepatchSpan>& spans, int32_t start, int32_t length, double scale) const {
  constexpr int64_t kUnset = -1;
  int64_t end = int64_t{start} + length;
  int64_t new_start = kUnset;
  int64_t new_end = kUnset;
  // src and dst are the end of the last span passed, in source and in stretched coordinates. With
  // a span at 2 of length 4, scale 2 and no granularity, content 3 to 8 starts at 2 + 2 = 4; past
  // the span src is 6 and dst 10, so it ends at 10 + 2 = 12.
  int64_t src = 0;
  int64_t dst = 0;
  for (size_t i = 0; i < spans.size() && new_end == kUnset; ++i) {
    int64_t s = spans[i].start;
    int64_t l = spans[i].length;
    int64_t e = s + l;
    int64_t gap = s - src;
    int64_t scaled = scale != 1.0 ? ScaleStretchSpan(spans[i].length, scale) : l;
    if (new_start == kUnset) {
      if (start < s) {
        new_start = dst + (start - src);
      } else if (start <= e) {
        // The start rounds up and an end inside a span rounds down, so rounding narrows the region
        // rather than widening it.
        double offset = std::ceil(static_cast<double>(start - s) * scale);
        new_start = dst + gap + static_cast<int64_t>(offset);
      }
    }
    if (end < s) {
      new_end = dst + (end - src);
    } else if (end == e) {
      // An end on the span's edge takes the full scaled length, granularity included, with no
      // rounding. It also catches an end at a zero-length span, so the division below has a
      // non-zero l.
      new_end = dst + gap + scaled;
    } else if (end < e) {
      double fraction = static_cast<double>(end - s) / static_cast<double>(l);
      new_end =
          dst + gap + static_cast<int64_t>(std::floor(fraction * static_cast<double>(scaled)));
    }
    dst += gap + scaled;
    src = e;
  }
  if (new_start == kUnset) return {kUnset, kUnset};
  if (new_end == kUnset) new_end = dst + (end - src);
  return {new_start, new_end};
}

bool Ninepatch::ComputeContentRegion(int32_t w, int32_t h, double rect[4]) const {
  Stretch stretch;
  if (!ComputeStretch(w, h, &stretch)) return false;
  auto [top, bottom] =
      ProjectSpanThroughStretchRegions(y_stretch_, content_top_, content_height_, stretch.sy);
  auto [left, right] =
      ProjectSpanThroughStretchRegions(x_stretch_, content_left_, content_width_, stretch.sx);
  // Start 1 above end 0 is an inverted pair. It stays on an axis whose projected start falls after
  // its end.
  rect[0] = 1.0;
  rect[1] = 0.0;
  rect[2] = 1.0;
  rect[3] = 0.0;
  if (left <= right) {
    rect[0] = static_cast<double>(left);
    rect[1] = static_cast<double>(right);
  }
  if (top <= bottom) {
    rect[2] = static_cast<double>(top);
    rect[3] = static_cast<double>(bottom);
  }
  return true;
}

bool Ninepatch::ComputeContentRegionInt(int32_t w, int32_t h, int* left, int* top, int* right,
                                        int* bottom) const {
  // The array order is left, right, top, bottom, unlike the order of the parameters. Its values
  // are whole numbers, so the casts drop no fraction.
  double rect[4];
  if (!ComputeContentRegion(w, h, rect)) return false;
  *left = static_cast<int>(rect[0]);
  *right = static_cast<int>(rect[1]);
  *top = static_cast<int>(rect[2]);
  *bottom = static_cast<int>(rect[3]);
  return true;
}

}  // namespace zud
