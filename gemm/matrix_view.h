// Views of the matrices of a quantised product, the rectangles of a result and the operand
// offsets.
//
// A view borrows its elements; it is a plain value, safe to copy between threads as long as
// the elements outlive every copy.
#ifndef ZUD_GEMM_MATRIX_VIEW_H_
#define ZUD_GEMM_MATRIX_VIEW_H_

#include <cstdint>

namespace zud::gemm {

enum class MapOrder { kRowMajor, kColMajor };

// A rows x cols matrix: element (r, c) at data[r * stride + c] (row-major) or
// data[c * stride + r] (column-major).
template <typename T, MapOrder kOrder>
struct MatrixView {
  static constexpr MapOrder kMapOrder = kOrder;

  T* data = nullptr;
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t stride = 0;

  int64_t Index(int32_t r, int32_t c) const {
    return kOrder == MapOrder::kRowMajor ? int64_t{r} * stride + c : int64_t{c} * stride + r;
  }
  T& operator()(int32_t r, int32_t c) const { return data[Index(r, c)]; }
  T* At(int32_t r, int32_t c) const { return data + Index(r, c); }

  // The sub-matrix of `rows` x `cols` elements from (start_row, start_col), same stride.
  MatrixView Block(int32_t start_row, int32_t start_col, int32_t block_rows,
                   int32_t block_cols) const {
    return MatrixView{At(start_row, start_col), block_rows, block_cols, stride};
  }
};

// A rectangle of the result.
struct BlockBounds {
  int32_t start_row = 0;
  int32_t start_col = 0;
  int32_t rows = 0;
  int32_t cols = 0;
};

// The same offset for every row (left side) or every column (right side).
struct ConstantOffset {
  int32_t value = 0;
  int32_t size = 0;
  int32_t operator()(int32_t) const { return value; }
};

// One offset per row of the left matrix; `data` holds at least `size` values.
struct PerRowOffset {
  const int32_t* data = nullptr;
  int32_t size = 0;
  int32_t operator()(int32_t row) const { return data[row]; }
};

// How the operands are used while packing: as they are, or requantised to 7 bits (left) and
// 5 bits (right).
enum class QGemmBitDepth : int32_t { kLhs8Rhs8 = 0, kLhs7Rhs5 = 1 };

}  // namespace zud::gemm

#endif  // ZUD_GEMM_MATRIX_VIEW_H_
