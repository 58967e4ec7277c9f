// Wire forms of the model format: unknown enum values, packed and unpacked ranges, registered
// and unregistered extensions, defaults, and bytes from the format's Python writer.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/engine/wharle.pb.h"
#include "serialization/extension_set.h"
#include "serialization/runtime_support.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace calyxen {
namespace wharle {
namespace {

using ::zud::Bytes;
using ::zud::ParsePartial;

// Copies the four bytes as they lie in memory. The wire stores a float with its low byte first, so
// the expected strings below match only on a little-endian host.
std::string FloatBytes(float value) {
  std::string out(4, '\0');
  std::memcpy(out.data(), &value, 4);
  return out;
}

// Parses bytes as an M, reports whether `absent` holds for the result, and re-serializes.
using Reserializer = std::function<std::string(const std::string&, bool*)>;
// Hides the message type M behind one function type, so that a single table can hold rows for
// different messages. `holds` is written without a null check, so a caller has to pass a real
// bool.
template <typename M>
Reserializer ReserializeAs(bool (*absent)(const M&)) {
  return [absent](const std::string& in, bool* holds) {
    const M message = ParsePartial<M>(in);
    *holds = absent(message);
    return message.SerializeAsString();
  };
}

// Asks for both halves of absence: the presence flag is clear, and the getter falls back to the
// default. A parser that stored the unknown number would fail here even if it wrote the same bytes
// back.
bool RegionTypeAbsent(const LocalRespNormParam& m) {
  return !m.has_region_type() && m.region_type() == LocalRespNormParam::ACROSS_CHANNELS;
}
bool PaddingModeAbsent(const Local2DConnection& m) {
  return !m.has_padding_mode() && m.padding_mode() == Local2DConnection::PADDING_VALID;
}
bool ParamSourceAbsent(const ComputeGraphProto& m) {
  return !m.has_param_source() && m.param_source() == ComputeGraphProto::SOURCE_NONE;
}
bool EncodingAbsent(const TensorProto& m) {
  return !m.has_encoding() && m.encoding() == TensorProto::RAW_FLOAT;
}

// In the param_source 0 row, field 5 (tag 0x28) arrives before field 9 (0x48) and leaves after it,
// since an unrecognised value is kept with the unknown bytes, which follow the known fields. In
// the region_type 5 row the other field has the lower number, so an accepted value would be
// written in the same place, and only the absence check tells the two apart.
TEST(WharleEnumTest, UnknownValuesStayAbsentAndAreWrittenBackAfterTheKnownFields) {
  const struct {
    const char* name;
    Reserializer reserialize;
    std::string input;
    std::string output;
  } cases[] = {
      {"region_type 5", ReserializeAs(&RegionTypeAbsent), Bytes({0x28, 0x05, 0x08, 0x03}),
       Bytes({0x08, 0x03, 0x28, 0x05})},
      {"padding_mode 0", ReserializeAs(&PaddingModeAbsent), Bytes({0x18, 0x00, 0x08, 0x03}),
       Bytes({0x08, 0x03, 0x18, 0x00})},
      {"padding_mode 4", ReserializeAs(&PaddingModeAbsent), Bytes({0x18, 0x04}),
       Bytes({0x18, 0x04})},
      {"param_source 0", ReserializeAs(&ParamSourceAbsent), Bytes({0x28, 0x00, 0x48, 0x01}),
       Bytes({0x48, 0x01, 0x28, 0x00})},
      {"param_source 4", ReserializeAs(&ParamSourceAbsent), Bytes({0x28, 0x04}),
       Bytes({0x28, 0x04})},
      {"encoding 3", ReserializeAs(&EncodingAbsent), Bytes({0x30, 0x03, 0x08, 0x01}),
       Bytes({0x08, 0x01, 0x30, 0x03})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool absent = false;
    EXPECT_EQ(c.reserialize(c.input, &absent), c.output);
    EXPECT_TRUE(absent);
  }
}

// Tag 0x25 is field 4 with a plain 4-byte value, and 0x22 is field 4 with a length, here 16 bytes
// for four floats. The reader has to take both forms, while the writer gives one tag per value
// whichever form came in.
TEST(OperatorProtoTest, RangesReadPackedOrUnpackedAndAreWrittenOneTagPerValue) {
  const float values[] = {-1.5f, 0.0f, 2.0f, 1e-3f};
  std::string unpacked, payload;
  for (float v : values) {
    unpacked += Bytes({0x25}) + FloatBytes(v);
    payload += FloatBytes(v);
  }
  const std::string packed = Bytes({0x22, 0x10}) + payload;
  for (const std::string& input : {unpacked, packed}) {
    bool ok = false;
    OperatorProto op = ParsePartial<OperatorProto>(input, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(op.input_min_size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(op.input_min(i), values[i]);
    EXPECT_EQ(op.SerializeAsString(), unpacked);
  }
  // Fifteen bytes are announced and fifteen are there, so the input is not cut short; it fails
  // because 15 is no multiple of the 4 bytes of a float. `ok` starts true so that the false must
  // come from the parse.
  bool ok = true;
  ParsePartial<OperatorProto>(Bytes({0x22, 0x0F}) + payload.substr(0, 15), &ok);
  EXPECT_FALSE(ok);

  OperatorProto op;
  // An added 0.0 is still written, because a repeated field keeps each element whatever its value.
  op.add_output_min(0.0f);
  op.add_output_max(6.0f);
  EXPECT_EQ(op.SerializeAsString(),
            Bytes({0x35}) + FloatBytes(0.0f) + Bytes({0x3D}) + FloatBytes(6.0f));
}

TEST(OperatorProtoTest, ExtensionsRegisteredOrKeptAsUnknownBytes) {
  // InterpParam::ext is 79077767, tag (79077767 << 3) | 2 as a varint.
  const std::string interp = Bytes({0xBA, 0x98, 0xD4, 0xAD, 0x02, 0x02, 0x08, 0x04});
  // The tag bytes 0xC0 0x3E give 64 + 62 * 128 = 8000, which is 1000 << 3 with wire type 0; the
  // value is 7. The next string is built the same way: 999 << 3 is 7992, and the value is 5.
  const std::string ext_1000 = Bytes({0xC0, 0x3E, 0x07});
  const std::string field_999 = Bytes({0xB8, 0x3E, 0x05});
  bool ok = false;
  OperatorProto op = ParsePartial<OperatorProto>(
      interp + ext_1000 + field_999 + Bytes({0x0A, 0x01, 'X'}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(op.type(), "X");
  ASSERT_TRUE(op.HasExtension(InterpParam::ext));
  EXPECT_EQ(op.GetExtension(InterpParam::ext).zoom_factor(), 4);
  EXPECT_FALSE(op.HasExtension(GemmParam::ext));
  // Unknown fields keep their order of arrival, 1000 ahead of 999, and are not sorted by number.
  EXPECT_EQ(op.unknown_fields(), ext_1000 + field_999);
  EXPECT_EQ(op.SerializeAsString(), Bytes({0x0A, 0x01, 'X'}) + interp + ext_1000 + field_999);

  // Absent parameters read as their defaults; the mutable accessor creates them.
  EXPECT_EQ(op.GetExtension(DepthwiseMaxParam::ext).pool_size(), 2);
  op.MutableExtension(GemmParam::ext)->set_channel_major_input(true);
  OperatorProto copy;
  // The result is compared by its bytes, so the merge must carry over the type, both extensions
  // and the unknown fields.
  copy.MergeFrom(op);
  EXPECT_TRUE(copy.GetExtension(GemmParam::ext).channel_major_input());
  EXPECT_EQ(copy.SerializeAsString(), op.SerializeAsString());
}

TEST(WharleDefaultsTest, EmptyMessagesReadTheirDefaults) {
  EXPECT_EQ(ParsePartial<DepthwiseMaxParam>("").pool_size(), 2);
  EXPECT_EQ(ParsePartial<SoftmaxActivationParam>("").beta(), 1.0f);
  const Local2DConnection window = ParsePartial<Local2DConnection>("");
  EXPECT_EQ(window.stride(), 1);
  EXPECT_EQ(window.padding_mode(), Local2DConnection::PADDING_VALID);
  EXPECT_EQ(ParsePartial<DepthSplitParam>("").groups(), 1);
  EXPECT_EQ(ParsePartial<DepthwiseConvParam>("").depth_multiplier(), 1);
  EXPECT_EQ(ParsePartial<InterpParam>("").zoom_factor(), 1);
  EXPECT_EQ(ParsePartial<TensorProto>("").scale(), 1.0f);
  const ImageModelProto model = ParsePartial<ImageModelProto>("");
  EXPECT_EQ(model.scale(), 1.0f);
  EXPECT_EQ(model.input_depth(), 3);
  // Compares addresses: reading an unset submessage gives the shared default instance and creates
  // nothing.
  EXPECT_EQ(&model.graph(), &ComputeGraphProto::default_instance());
  EXPECT_EQ(ParsePartial<ComputeGraphProto>("").param_source(), ComputeGraphProto::SOURCE_NONE);
  EXPECT_EQ(&OperatorProto::default_instance().sliced_ranges(), &TensorProto::default_instance());

  bool ok = false;
  ComputeGraphProto empty = ParsePartial<ComputeGraphProto>("", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(empty.operators_size(), 0);
  EXPECT_EQ(empty.input_names_size(), 0);
  EXPECT_TRUE(empty.IsInitialized());
}

// `data` goes out as one record, 0x2A for field 5 and a length of 8 for two floats. `num_dims`
// repeats the tag 0x50 for each value, and 300 takes two bytes: 0xAC 0x02 is 44 + 2 * 128.
TEST(WharleWireTest, DataIsPackedAndNumDimsUnpacked) {
  TensorProto tensor;
  tensor.add_data(1.0f);
  tensor.add_data(-2.0f);
  EXPECT_EQ(tensor.SerializeAsString(),
            Bytes({0x2A, 0x08}) + FloatBytes(1.0f) + FloatBytes(-2.0f));
  ImageModelProto model;
  model.add_num_dims(10);
  model.add_num_dims(300);
  EXPECT_EQ(model.SerializeAsString(), Bytes({0x50, 0x0A, 0x50, 0xAC, 0x02}));
}

TEST(WharleWireTest, TypeNames) {
  EXPECT_EQ(TensorProto().GetTypeName(), "calyxen.wharle.TensorProto");
  EXPECT_EQ(ComputeGraphProto().GetTypeName(), "calyxen.wharle.ComputeGraphProto");
  EXPECT_EQ(Local2DConnection().GetTypeName(), "calyxen.wharle.Local2DConnection");
  EXPECT_EQ(ClassificationResult().GetTypeName(), "calyxen.wharle.ClassificationResult");
}

// Claims the number that InterpParam::ext already holds. The statement runs in a child process, so
// neither its death nor the changed log handler reaches the other tests. The handler writes to
// stderr because that is where the expected message is searched for.
TEST(WharleExtensionDeathTest, SecondRegistrationIsFatal) {
  EXPECT_DEATH(
      {
        ::zud::internal::SetLogHandlerForTesting(&::zud::internal::WriteLogRecordToStderr);
        ::zud::RegisterMessageExtension(&OperatorProto::default_instance(), 79077767,
                                        &InterpParam::default_instance());
      },
               "Multiple extension registrations for type \"calyxen.wharle.OperatorProto\"");
}

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// one.
std::string ReadFixture() {
  std::ifstream in(ZUD_WHARLE_FIXTURE, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WharleWriterTest, PythonWriterBytesParseAndSerializeBackByteForByte) {
  const std::string bytes = ReadFixture();
  ASSERT_FALSE(bytes.empty());
  ImageModelProto model;
  ASSERT_TRUE(model.ParseFromString(bytes));
  EXPECT_EQ(model.input_depth(), 1);
  ASSERT_EQ(model.num_dims_size(), 2);
  EXPECT_EQ(model.num_dims(1), 20);
  const ComputeGraphProto& graph = model.graph();
  EXPECT_EQ(graph.input_names(0), "in");
  EXPECT_EQ(graph.param_names(0), "w");
  EXPECT_EQ(graph.param_source(), ComputeGraphProto::SOURCE_EMBEDDED);
  EXPECT_TRUE(graph.free_intermediates());
  EXPECT_EQ(graph.output_names(0), "out");
  ASSERT_EQ(graph.params_size(), 1);
  const TensorProto& w = graph.params(0);
  EXPECT_EQ(w.name(), "w");
  EXPECT_EQ(w.width(), 2);
  EXPECT_EQ(w.depth(), 2);
  EXPECT_EQ(std::vector<float>(w.data().begin(), w.data().end()),
            (std::vector<float>{0.5f, -1.0f, 2.0f, 3.25f}));
  ASSERT_EQ(graph.operators_size(), 2);
  const OperatorProto& conv = graph.operators(0);
  EXPECT_EQ(conv.type(), "Conv");
  ASSERT_EQ(conv.inputs_size(), 2);
  EXPECT_EQ(conv.inputs(1), "w");
  EXPECT_EQ(conv.input_min(0), -1.0f);
  EXPECT_EQ(conv.output_max(0), 6.0f);
  const Local2DConnection& window = conv.GetExtension(Local2DConnection::ext);
  EXPECT_EQ(window.ksize(), 3);
  EXPECT_EQ(window.stride(), 2);
  EXPECT_EQ(window.padding_mode(), Local2DConnection::PADDING_SAME);
  EXPECT_EQ(conv.GetExtension(DepthwiseConvParam::ext).depth_multiplier(), 2);
  EXPECT_TRUE(graph.operators(1).GetExtension(GemmParam::ext).channel_major_input());
  // Shows that the extensions on this operator were recognised and not just carried along as
  // bytes.
  EXPECT_EQ(conv.unknown_fields(), "");
  EXPECT_EQ(model.SerializeAsString(), bytes);
}

}  // namespace
}  // namespace wharle
}  // namespace calyxen
