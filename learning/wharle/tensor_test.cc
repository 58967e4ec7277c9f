// Tensors: resizing and storage, loading from and storing to TensorProto (with the refusals
// of the loading path), holders, and the matrix views.
#include "learning/wharle/tensor.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/detail_codes.h"

namespace zud {
namespace wharle {
namespace {

std::vector<float> Values(const Tensor<float>& t) { return {t.data(), t.data() + t.count()}; }

TEST(TensorTest, ResizeKeepsStorageForAnEqualCountAndZeroFillsGrowth) {
  Tensor<float> t;
  EXPECT_EQ(t.count(), 0);
  EXPECT_TRUE(t.owns_data());
  t.Resize(1, 2, 2, 1);
  for (int i = 0; i < 4; ++i) t.data()[i] = static_cast<float>(i + 1);
  const float* storage = t.data();
  t.Resize(1, 1, 4, 1);
  EXPECT_EQ(t.data(), storage);
  EXPECT_EQ(Values(t), (std::vector<float>{1, 2, 3, 4}));
  t.Resize(1, 2, 3, 1, /*discard=*/false);
  EXPECT_EQ(t.capacity(), 6);
  EXPECT_EQ(Values(t), (std::vector<float>{1, 2, 3, 4, 0, 0}));
  t.Resize(1, 1, 1, 3, /*discard=*/false);
  EXPECT_EQ(Values(t), (std::vector<float>{1, 2, 3}));
  // A count of zero gives the storage up instead of keeping it for reuse.
  t.Resize(0, 0, 0, 0);
  EXPECT_EQ(t.capacity(), 0);
  EXPECT_EQ(t.data(), nullptr);
}

TEST(TensorTest, CloneAndSharedDataCopy) {
  Tensor<float> owning;
  owning.Resize(1, 1, 2, 1);
  owning.data()[0] = 5;
  owning.data()[1] = 6;
  std::unique_ptr<Tensor<float>> clone = owning.Clone();
  EXPECT_NE(clone->data(), owning.data());
  EXPECT_EQ(Values(*clone), Values(owning));
  // An owning tensor does not lend its storage: here SharedDataCopy is as deep a copy as Clone.
  std::unique_ptr<Tensor<float>> copy = owning.SharedDataCopy();
  EXPECT_TRUE(copy->owns_data());
  EXPECT_NE(copy->data(), owning.data());
  EXPECT_EQ(copy->capacity(), 2);
  EXPECT_EQ(Values(*copy), Values(owning));

  float outside[6] = {1, 2, 3, 4, 5, 6};
  Tensor<float> borrowed(outside, 1, 2, 3, 1);
  EXPECT_FALSE(borrowed.owns_data());
  // capacity() counts owned elements only, so it is 0 although the shape holds 6.
  EXPECT_EQ(borrowed.capacity(), 0);
  // From a borrowed tensor the copy is another view of the same floats, so the array must outlive
  // both.
  std::unique_ptr<Tensor<float>> shared = borrowed.SharedDataCopy();
  EXPECT_EQ(shared->data(), outside);
  EXPECT_FALSE(shared->owns_data());
  EXPECT_EQ(shared->capacity(), 0);
  EXPECT_EQ(shared->width(), 3);
  // A clone of a non-owning tensor owns its copy.
  std::unique_ptr<Tensor<float>> own = borrowed.Clone();
  EXPECT_TRUE(own->owns_data());
  EXPECT_EQ(Values(*own), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(TensorDeathTest, NonOwningTensorsCannotBeResized) {
  float outside[4] = {};
  // Even an unchanged shape is refused: its count of 4 differs from the capacity of 0 that a
  // non-owning tensor has. The block runs in a child process, so the death leaves this test
  // running.
  EXPECT_DEATH(
      {
        Tensor<float> t(outside, 1, 1, 2, 2);
        t.Resize(1, 1, 2, 2);
      },
      "tensor_storage:[0-9]+ Non-owning Tensors can't be resized.");
  Tensor<float> t(outside, 1, 1, 2, 2);
  t.Resize(0, 1, 1, 1);  // count 0 equals the capacity
  EXPECT_EQ(t.count(), 0);
}

TEST(TensorDeathTest, ShapeChecksNameTheDimension) {
  Tensor<float> t;
  EXPECT_DEATH(t.Resize(-1, 1, 1, 1), "tensor_storage:[0-9]+ Check failed: batch >= 0 ");
  EXPECT_DEATH(t.Resize(1, -1, 1, 1), "Check failed: height >= 0 ");
  EXPECT_DEATH(t.Resize(1, 1, -1, 1), "Check failed: width >= 0 ");
  EXPECT_DEATH(t.Resize(1, 1, 1, -1), "Check failed: depth >= 0 ");
  // 65536 · 65536 is 2^32, which would wrap to 0 in 32-bit arithmetic and look like an empty
  // tensor.
  EXPECT_DEATH(t.Resize(65536, 65536, 1, 1), "Tensor too large.");
}

TensorProto Shaped(int batch, int height, int width, int depth) {
  TensorProto proto;
  proto.set_batch(batch);
  proto.set_height(height);
  proto.set_width(width);
  proto.set_depth(depth);
  return proto;
}

TEST(TensorProtoTest, LoadsEachEncoding) {
  TensorProto raw = Shaped(1, 1, 1, 3);
  for (float v : {1.5f, -2.0f, 0.25f}) raw.add_data(v);
  Tensor<float> t;
  ASSERT_TRUE(t.LoadFromProto(raw).ok());
  EXPECT_EQ(Values(t), (std::vector<float>{1.5f, -2.0f, 0.25f}));

  TensorProto scaled = Shaped(1, 1, 1, 2);
  scaled.set_encoding(TensorProto::SCALED_INT8);
  scaled.set_scale(0.5f);
  scaled.set_compressed_data(std::string("\xFF\x02", 2));
  ASSERT_TRUE(t.LoadFromProto(scaled).ok());
  EXPECT_EQ(Values(t), (std::vector<float>{-0.5f, 1.0f}));

  // More halves than the shape needs: the storage takes them all.
  TensorProto half = Shaped(1, 1, 1, 2);
  half.set_encoding(TensorProto::HALF_FLOAT);
  // The length is passed because the bytes hold zeros, the first one included; without it the
  // string would be empty. Ten bytes make five halves, low byte first, so 0x3C00 is the leading
  // 1.0.
  half.set_compressed_data(std::string("\x00\x3C\x00\xC0\x00\x38\x00\x00\x00\x7C", 10));
  ASSERT_TRUE(t.LoadFromProto(half).ok());
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.capacity(), 5);
  EXPECT_EQ(Values(t), (std::vector<float>{1.0f, -2.0f}));
  EXPECT_EQ(t.data()[2], 0.5f);
  EXPECT_EQ(t.data()[4], INFINITY);

  // An unknown encoding loads the shape and keeps the old values of a kept count.
  TensorProto unknown = Shaped(1, 1, 1, 2);
  unknown.set_encoding(static_cast<TensorProto::TensorEncoding>(3));
  ASSERT_TRUE(t.LoadFromProto(unknown).ok());
  EXPECT_EQ(t.count(), 2);
}

TEST(TensorProtoTest, LoadingPathRefusesMessagesThatDoNotFit) {
  auto with_data = [](TensorProto proto, int n) {
    for (int i = 0; i < n; ++i) proto.add_data(0);
    return proto;
  };
  // The last argument is the size of compressed_data, not an element count: SCALED_INT8 takes one
  // byte per element and HALF_FLOAT two, so 7 bytes hold 3 whole halves and fall short of 4.
  auto encoded = [](TensorProto proto, TensorProto::TensorEncoding encoding, size_t bytes) {
    proto.set_encoding(encoding);
    proto.set_compressed_data(std::string(bytes, '\0'));
    return proto;
  };
  // 0 · 1 · 1 · -2 has a product of 0, so only a check of each dimension catches it. 65536 · 32768
  // is 2^31, one past INT32_MAX. Four factors of 2^30 make 2^120, which wraps to 0 in 64 bits.
  // INT32_MAX elements pass the size limit and fail on the missing floats instead.
  const struct {
    const char* name;
    TensorProto proto;
    int detail;
  } cases[] = {
      {"negative batch", Shaped(-1, 1, 1, 1), kTensorNegativeDimension},
      {"negative depth with a zero", Shaped(0, 1, 1, -2), kTensorNegativeDimension},
      {"count past int32", Shaped(65536, 32768, 1, 1), kTensorTooManyElements},
      {"count past int64 in 32-bit steps", Shaped(1 << 30, 1 << 30, 1 << 30, 1 << 30),
       kTensorTooManyElements},
      {"INT32_MAX elements", Shaped(1, 1, 1, 2147483647), kTensorRawFloatCount},
      {"raw data one short", with_data(Shaped(1, 1, 2, 2), 3), kTensorRawFloatCount},
      {"raw data one over", with_data(Shaped(1, 1, 2, 2), 5), kTensorRawFloatCount},
      {"int8 one short", encoded(Shaped(1, 1, 2, 2), TensorProto::SCALED_INT8, 3),
       kTensorScaledInt8Count},
      {"int8 one over", encoded(Shaped(1, 1, 2, 2), TensorProto::SCALED_INT8, 5),
       kTensorScaledInt8Count},
      {"halves short", encoded(Shaped(1, 1, 2, 2), TensorProto::HALF_FLOAT, 7),
       kTensorHalfFloatShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tensor<float> t;
    // A known value beforehand shows that a refused load changes neither the count nor the data.
    t.Resize(1, 1, 1, 1);
    t.data()[0] = 9;
    Status status = t.LoadFromProto(c.proto);
    EXPECT_EQ(status.logged_code(), c.detail);
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(t.count(), 1);  // untouched
    EXPECT_EQ(t.data()[0], 9);
  }
  // Zero elements with any data count of zero, and halves beyond the count, are fine.
  EXPECT_TRUE(CheckTensorProto(Shaped(0, 7, 7, 7)).ok());
  EXPECT_TRUE(CheckTensorProto(encoded(Shaped(1, 1, 1, 1), TensorProto::HALF_FLOAT, 9)).ok());
}

TEST(TensorProtoDeathTest, FatalPathKeepsItsTexts) {
  // Each message carries too little for its 2 elements: 1 float, 1 byte, and 3 bytes that make 1
  // whole half. FromProto dies where LoadFromProto returns a Status.
  TensorProto raw = Shaped(1, 1, 1, 2);
  raw.add_data(1);
  TensorProto scaled = Shaped(1, 1, 1, 2);
  scaled.set_encoding(TensorProto::SCALED_INT8);
  scaled.set_compressed_data("x");
  TensorProto half = Shaped(1, 1, 1, 2);
  half.set_encoding(TensorProto::HALF_FLOAT);
  half.set_compressed_data("xyz");
  Tensor<float> t;
  EXPECT_DEATH(t.FromProto(raw), "Check failed: tensor_proto.data_size\\(\\) == count\\(\\) ");
  EXPECT_DEATH(t.FromProto(scaled), "Check failed: compressed_data.size\\(\\) == count\\(\\) ");
  EXPECT_DEATH(t.FromProto(half), "Check failed: num_elements >= count\\(\\) ");
  EXPECT_DEATH(t.FromProto(Shaped(1, 1, -1, 1)), "Check failed: width >= 0 ");
  Tensor<uint8_t> bytes;
  EXPECT_DEATH(bytes.FromProto(raw), "tensor_storage:[0-9]+ Not implemented.");
  EXPECT_EQ(bytes.LoadFromProto(raw).logged_code(), kTensorLoadNotImplemented);
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(TensorProtoTest, EveryHalfConvertsAsNumpyDoes) {
  const std::string expected = ReadFile(ZUD_WHARLE_HALF_TABLE);
  // One 4-byte float for each of the 65536 bit patterns. A file that cannot be opened reads as an
  // empty string, so this also stops the test before the loop reads from it.
  ASSERT_EQ(expected.size(), 65536u * 4);
  TensorProto half = Shaped(1, 256, 256, 1);
  half.set_encoding(TensorProto::HALF_FLOAT);
  std::string halves;
  for (int i = 0; i < 65536; ++i) {
    // Low byte first: 15360 is 0x3C00 and is stored as 0x00, 0x3C. Element i of the 256 · 256
    // tensor is then the half whose bits are i.
    halves.push_back(static_cast<char>(i & 0xFF));
    halves.push_back(static_cast<char>(i >> 8));
  }
  half.set_compressed_data(halves);
  Tensor<float> t;
  ASSERT_TRUE(t.LoadFromProto(half).ok());
  int mismatches = 0;
  for (int i = 0; i < 65536; ++i) {
    float want;
    std::memcpy(&want, expected.data() + 4 * i, 4);
    const float got = t.data()[i];
    // Any NaN matches any other, whatever its bits. The rest is compared bit by bit, which tells
    // -0 from +0 where == would not.
    const bool same = std::isnan(want) ? std::isnan(got)
                                       : std::memcmp(&want, &got, sizeof(float)) == 0;
    // The increment comes before the limit is tested, so every mismatch is counted but only the
    // first 4 are reported.
    if (!same && ++mismatches < 5) ADD_FAILURE() << "half 0x" << std::hex << i;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TensorProtoTest, StoreWritesShapeAndFloats) {
  Tensor<uint8_t> bytes;
  bytes.Resize(1, 16, 16, 1);
  for (int i = 0; i < 256; ++i) bytes.data()[i] = static_cast<uint8_t>(i);
  TensorProto proto;
  // Stands for earlier use of the message: ToProto must clear it, not merely overwrite the fields
  // it writes.
  proto.set_name("gone");
  bytes.ToProto(&proto);
  EXPECT_FALSE(proto.has_name());
  EXPECT_EQ(proto.height(), 16);
  ASSERT_EQ(proto.data_size(), 256);
  EXPECT_EQ(proto.data(0), 0.0f);
  EXPECT_EQ(proto.data(255), 255.0f);

  Tensor<float> back;
  ASSERT_TRUE(back.LoadFromProto(proto).ok());
  EXPECT_EQ(back.data()[200], 200.0f);
  TensorProto again;
  back.ToProto(&again);
  // The float tensor stores to the very same bytes as the 8-bit one, so the message keeps no trace
  // of the element type.
  EXPECT_EQ(again.SerializeAsString(), proto.SerializeAsString());
}

TEST(GenericTensorTest, HoldersGetCreateResetAndCopy) {
  GenericTensor holder;
  EXPECT_TRUE(holder.empty());
  Tensor<uint8_t>* bytes = holder.GetOrCreate<uint8_t>();
  EXPECT_EQ(holder.GetOrCreate<uint8_t>(), bytes);
  EXPECT_TRUE(holder.tensor()->IsOfType<uint8_t>());
  Tensor<float>* floats = holder.GetOrCreate<float>();  // replaces the 8-bit tensor
  EXPECT_TRUE(holder.tensor()->IsOfType<float>());
  EXPECT_EQ(holder.Get<float>(), floats);
  floats->Resize(1, 1, 1, 2);
  floats->data()[1] = 7;

  GenericTensor copy;
  copy.CopyFrom(holder);
  EXPECT_NE(copy.Get<float>(), floats);
  EXPECT_EQ(copy.Get<float>()->data()[1], 7);
  GenericTensor nothing;
  // Copying from an empty holder empties the target rather than leaving its old tensor.
  copy.CopyFrom(nothing);
  EXPECT_TRUE(copy.empty());
  holder.Reset();
  EXPECT_TRUE(holder.empty());
}

TEST(GenericTensorDeathTest, WrongTypeAndEmptyAccessAreFatal) {
  GenericTensor holder;
  EXPECT_DEATH(holder.Get<float>(),
               "tensor:[0-9]+ Check failed: tensor_ != nullptr Tensor not initialized.");
  holder.GetOrCreate<uint8_t>();
  EXPECT_DEATH(holder.Get<float>(),
               "Check failed: tensor_->IsOfType<T>\\(\\) Trying to access tensor with a wrong type.");
}

TEST(TensorViewTest, ChannelAndSampleMatricesMapTheDataWithoutCopying) {
  Tensor<float> t;
  t.Resize(2, 1, 2, 3);
  for (int i = 0; i < t.count(); ++i) t.data()[i] = static_cast<float>(i);
  // One column per position and one row per channel: 2 · 1 · 2 = 4 columns of depth 3. Columns are
  // contiguous, so (2, 1) is element 1 · 3 + 2 = 5.
  auto channels = t.ChannelMatrix();
  EXPECT_EQ(channels.rows(), 3);
  EXPECT_EQ(channels.cols(), 4);
  EXPECT_EQ(channels(2, 1), 5.0f);  // position 1, channel 2
  // One column per batch entry, each 1 · 2 · 3 = 6 values long, so (1, 1) is element 6 + 1 = 7,
  // and the write to (0, 1) lands in element 6.
  auto samples = t.SampleMatrix();
  EXPECT_EQ(samples.rows(), 6);
  EXPECT_EQ(samples.cols(), 2);
  EXPECT_EQ(samples(1, 1), 7.0f);
  samples(0, 1) = -1;
  EXPECT_EQ(t.data()[6], -1.0f);
  EXPECT_EQ(&channels(0, 0), t.data());
}

TEST(TensorStorageTest, TensorsReturnTheirStorageToThePool) {
  {
    Tensor<float> a;
    a.Resize(1, 1, 1, 100);
    // in_use counts bytes across element types: 100 floats make 400, and 100 8-bit values add 100.
    // The totals are exact, so they hold only while no other tensor in the process has pool
    // storage.
    EXPECT_EQ(BufferPool::GetStats().in_use, 400u);
    Tensor<uint8_t> b;
    b.Resize(1, 1, 1, 100);
    EXPECT_EQ(BufferPool::GetStats().in_use, 500u);
  }
  // Both tensors are gone with the block, and with the last storage returned the pool itself no
  // longer exists.
  EXPECT_FALSE(BufferPool::GetStats().exists);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
