// Products against the exact results written by testing/make_qgemm_cases.py (numpy).
#include <cstdio>
#include <cstring>
#include <vector>

#include "gemm/qgemm.h"
#include "gtest/gtest.h"

#ifndef ZUD_GEMM_ORACLE_CASES
#error "ZUD_GEMM_ORACLE_CASES names the generated case file"
#endif

namespace zud::gemm {
namespace {

// LoadCases reads this struct straight from the file as 56 raw bytes, so the order, width and byte
// order of its fourteen int32_t fields are the file format. A field added or moved here has to
// change in the generator too.
struct Header {
  int32_t kind, row_major, rows, cols, depth, bit_depth, max_threads, lhs_offset, rhs_offset,
      result_offset, result_mult, lhs_stride, rhs_stride, result_stride;
};

struct Case {
  Header h;
  std::vector<uint8_t> lhs, rhs, expected;
  std::vector<int32_t> lhs_offsets, result_offsets, result_mults;
};

class Reader {
 public:
  explicit Reader(const char* path) : file_(std::fopen(path, "rb")) {}
  ~Reader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr && ok_; }
  // Failure is sticky: after one short read ok_ stays false and later calls skip fread, leaving
  // their output untouched. One check of ok() after loading therefore covers the whole file.
  template <typename T>
  void Read(T* out, size_t count) {
    ok_ = ok_ && file_ != nullptr && std::fread(out, sizeof(T), count, file_) == count;
  }

 private:
  std::FILE* file_;
  bool ok_ = true;
};

std::vector<Case> LoadCases() {
  Reader reader(ZUD_GEMM_ORACLE_CASES);
  uint32_t count = 0;
  reader.Read(&count, 1);
  std::vector<Case> cases(count);
  for (Case& c : cases) {
    reader.Read(&c.h, 1);
    // Sizes count strides, not widths, so padding is stored too: the left operand is `rows` lines
    // and the right operand, being column-major, `cols` lines.
    c.lhs.resize(size_t(c.h.rows) * c.h.lhs_stride);
    c.rhs.resize(size_t(c.h.cols) * c.h.rhs_stride);
    reader.Read(c.lhs.data(), c.lhs.size());
    reader.Read(c.rhs.data(), c.rhs.size());
    // Cases of kind 1 carry three more vectors with one value per row, in exactly this order in
    // the file.
    if (c.h.kind == 1) {
      for (auto* v : {&c.lhs_offsets, &c.result_offsets, &c.result_mults}) {
        v->resize(c.h.rows);
        reader.Read(v->data(), v->size());
      }
    }
    c.expected.resize(size_t(c.h.row_major ? c.h.rows : c.h.cols) * c.h.result_stride);
    reader.Read(c.expected.data(), c.expected.size());
  }
  EXPECT_TRUE(reader.ok()) << "reading " << ZUD_GEMM_ORACLE_CASES;
  return cases;
}

TEST(QGemmOracleTest, ProductsEqualTheExactResultsByteForByte) {
  const std::vector<Case> cases = LoadCases();
  // If the file cannot be opened, count stays 0 and the loop below would pass without testing a
  // product.
  ASSERT_GT(cases.size(), 100u);
  QGemmContext per_channel_context;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Header& h = c.h;
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << ": " << h.rows << "x" << h.cols << "x" << h.depth << " bits "
                 << h.bit_depth << " row-major " << h.row_major << " threads " << h.max_threads
                 << " kind " << h.kind);
    // The comparison covers the whole buffer, stride padding included. A byte the product does not
    // write keeps 0xA7, so the expected data must hold 0xA7 there.
    std::vector<uint8_t> result(c.expected.size(), 0xA7);
    if (h.kind == 0) {
      {
        MutexLock lock(QGemmGlobalLock());
        QGemmGlobalContext()->max_threads = h.max_threads;
      }
      QGemmMultiply(h.row_major != 0, h.rows, h.cols, h.depth, c.lhs.data(), h.lhs_offset,
                    h.lhs_stride, c.rhs.data(), h.rhs_offset, h.rhs_stride, result.data(),
                    h.result_offset, h.result_mult, h.result_stride, h.bit_depth);
    } else {
      per_channel_context.max_threads = h.max_threads;
      const PerRowScaleToUint8Stage stage{c.result_offsets.data(), h.rows, c.result_mults.data(),
                                          h.rows, kQGemmResultShift};
      RunPerChannelGemm(&per_channel_context, {c.lhs.data(), h.rows, h.depth, h.lhs_stride},
                        {c.rhs.data(), h.depth, h.cols, h.rhs_stride},
                        {result.data(), h.rows, h.cols, h.result_stride},
                        PerRowOffset{c.lhs_offsets.data(), h.rows},
                        ConstantOffset{h.rhs_offset, h.cols}, {stage, {}});
    }
    // The increment runs just for differing bytes, and `first` is set when the count was still 0.
    // The failure message is evaluated on failure alone, so an empty result is not indexed.
    size_t mismatches = 0, first = 0;
    for (size_t j = 0; j < result.size(); ++j) {
      if (result[j] != c.expected[j] && mismatches++ == 0) first = j;
    }
    ASSERT_EQ(mismatches, 0u) << "first at byte " << first << ": " << int(result[first])
                              << " instead of " << int(c.expected[first]);
  }
  DestroyQGemmContext(&per_channel_context);
}

}  // namespace
}  // namespace zud::gemm
