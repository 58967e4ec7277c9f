// The compute graph's construction rules, each refusal both as the constructor's fatal record
// and as the loader's Status; tensor packs (layout, repeated names, bad files of every kind).
#include "learning/wharle/compute_graph.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/model_loader.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/tensor_pack.h"
#include "testing/fifo.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::TensorProtos;

// Shape and values are independent: PackBytes takes the dimensions from one and the data size from
// the other, and checks neither against the other.
struct PackEntry {
  std::string name;
  TensorShape shape;
  std::vector<float> values;
};

// Appends the four bytes as they lie in memory, so the pack is in the host's byte order, which the
// magic numbers let a reader detect.
void Put32(std::string* out, uint32_t value) { out->append(reinterpret_cast<char*>(&value), 4); }

// A tensor pack laid out as the format says: data at 16-byte file offsets.
std::string PackBytes(const std::vector<PackEntry>& entries) {
  // A file header of 12 bytes (8 of magic, 4 of entry count) comes first. Each entry then has
  // seven 32-bit fields: magic at +0, name length at +4, data size at +8, batch at +12, height at
  // +16, width at +20 and depth at +24, 28 bytes in all. The corruption cases below patch fields
  // by these offsets, so a change of order here has to be carried over there.
  std::string out;
  const uint64_t magic = kTensorPackHeaderMagic;
  out.append(reinterpret_cast<const char*>(&magic), 8);
  Put32(&out, static_cast<uint32_t>(entries.size()));
  for (const PackEntry& e : entries) {
    Put32(&out, kTensorHeaderMagic);
    Put32(&out, static_cast<uint32_t>(e.name.size()));
    Put32(&out, static_cast<uint32_t>(e.values.size() * 4));
    for (int dim : {e.shape.batch, e.shape.height, e.shape.width, e.shape.depth}) {
      Put32(&out, static_cast<uint32_t>(dim));
    }
    out += e.name;
    // The padding counts from the start of the file, not of the entry. A first entry named "abcde"
    // ends its name at 12 + 28 + 5 = 45, and 45 % 16 = 13 gives 3 bytes. The outer % 16 turns 16
    // into 0 when the size is already a multiple. Nothing is padded after the data, so the next
    // header may start at an offset that is no multiple of 16.
    out.append((16 - out.size() % 16) % 16, '\0');
    out.append(reinterpret_cast<const char*>(e.values.data()), e.values.size() * 4);
  }
  return out;
}

// A file under the test's temporary directory, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal. The loader test cuts the leading "/tmp/" off by its length of 5, so
    // the directory can't change here alone.
    char name[] = "/tmp/wharle_pack_XXXXXX";
    const int fd = mkstemp(name);
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure is
    // recorded and the constructor goes on.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    path_ = name;
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The depth follows the number of values, so the result is consistent as built. Tests break it on
// purpose by setting another depth or batch afterwards; without values the depth is 0.
TensorProto Tensor1d(const std::string& name, std::vector<float> values) {
  TensorProto t;
  t.set_name(name);
  t.set_batch(1);
  t.set_height(1);
  t.set_width(1);
  t.set_depth(static_cast<int>(values.size()));
  for (float v : values) t.add_data(v);
  return t;
}

OperatorProto Op(const std::string& type, std::vector<std::string> inputs,
                 std::vector<std::string> outputs) {
  OperatorProto op;
  op.set_type(type);
  for (const auto& name : inputs) op.add_inputs(name);
  for (const auto& name : outputs) op.add_outputs(name);
  return op;
}

// in -> Pass(in, w) -> out, with parameter w.
ComputeGraphProto WithParameter() {
  // The parameter source stays unset and no tensor is attached: each test picks the source, and
  // with it the refusal or the success it wants to see.
  ComputeGraphProto g;
  g.add_input_names("in");
  g.add_param_names("w");
  *g.add_operators() = Op("Pass", {"in", "w"}, {"out"});
  g.add_output_names("out");
  return g;
}

// One refusal seen from both entrances: `fatal` is matched as a regular expression, so parentheses
// in check texts are escaped, while `detail` is compared with the loader's logged code.
struct GraphCase {
  const char* name;
  std::function<ComputeGraphProto()> build;
  const char* fatal;  // a regular expression of the constructor's record
  int detail;
};

class ComputeGraphCases : public testing::Test {
 protected:
  // A null layer is enough, since the tests of this fixture load graphs and never compute with
  // them. What matters is that the type name is registered, because the loader refuses unknown
  // types.
  static std::unique_ptr<Layer> Pass(const OperatorProto& proto) { return nullptr; }
  void SetUp() override { LayerRegistry::Get().Register("Pass", &Pass); }
};

TEST_F(ComputeGraphCases, RefusalsAreFatalInTheConstructorAndStatusesInTheLoader) {
  // The packs are declared before the cases because two of the lambdas capture them by reference
  // and ask for their paths later, when the case is built.
  TempFile pack_without_w(PackBytes({{"x", {1, 1, 1, 1}, {1}}}));
  TempFile pack_with_w_and_x(PackBytes({{"w", {1, 1, 1, 1}, {1}}, {"x", {1, 1, 1, 1}, {2}}}));
  const std::vector<GraphCase> cases = {
      {"parameters without a source",
       [] {
         // The tensor for w is present, but the source field is not set. Embedded tensors are not
         // picked up just because they are there.
         ComputeGraphProto g = WithParameter();
         *g.add_params() = Tensor1d("w", {1});
         return g;
       },
       "compute_graph:[0-9]+ Check failed: LoadParamsFromSource\\(proto\\) ", kGraphParamsNotLoaded},
      {"SOURCE_NONE",
       [] {
         ComputeGraphProto g = WithParameter();
         // Naming no source explicitly ends in the same refusal as leaving the field unset.
         g.set_param_source(ComputeGraphProto::SOURCE_NONE);
         return g;
       },
       "Check failed: LoadParamsFromSource\\(proto\\) ", kGraphParamsNotLoaded},
      {"a parameter missing from params",
       [] {
         ComputeGraphProto g = WithParameter();
         // w is found among the embedded tensors and v is not; one parameter left without data
         // fails the whole load.
         g.add_param_names("v");
         g.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
         *g.add_params() = Tensor1d("w", {1});
         return g;
       },
       "Check failed: LoadParamsFromSource\\(proto\\) ", kGraphParamsNotLoaded},
      {"a parameter missing from the pack",
       [&] {
         ComputeGraphProto g = WithParameter();
         g.set_param_source(ComputeGraphProto::SOURCE_TENSOR_PACK);
         g.set_tensor_pack_path(pack_with_w_and_x.path());
         // x has to be declared as a parameter, because the pack holds it and a pack tensor that
         // is no parameter is a refusal of its own, tested below. That leaves v as the only fault.
         g.add_param_names("x");
         g.add_param_names("v");
         return g;
       },
       "Check failed: LoadParamsFromSource\\(proto\\) ", kGraphParamsNotLoaded},
      {"a params tensor twice",
       [] {
         // An embedded tensor may appear once only. Packs follow another rule: there a repeated
         // name is accepted and the first entry counts.
         ComputeGraphProto g = WithParameter();
         g.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
         *g.add_params() = Tensor1d("w", {1});
         *g.add_params() = Tensor1d("w", {2});
         return g;
       },
       "Found unused or duplicate parameter: w", kGraphParamUnusedOrDuplicate},
      {"a params tensor without a name",
       [] {
         ComputeGraphProto g = WithParameter();
         g.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
         *g.add_params() = Tensor1d("w", {1});
         // The name is cleared rather than set to "", because the check asks whether the field is
         // present.
         g.mutable_params(0)->clear_name();
         return g;
       },
       "Check failed: tensor.has_name\\(\\) ", kGraphParamUnnamed},
      {"a params tensor that does not fit its shape",
       [] {
         ComputeGraphProto g = WithParameter();
         g.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
         *g.add_params() = Tensor1d("w", {1, 2});
         // The shape now asks for 1 · 1 · 1 · 3 = 3 elements while the message holds 2 values.
         g.mutable_params(0)->set_depth(3);
         return g;
       },
       "Check failed: tensor_proto.data_size\\(\\) == count\\(\\) ", kTensorRawFloatCount},
      {"a pack tensor that is no parameter",
       [&] {
         // The pack holds x and lacks w, so two rules are broken. The expected text names x: the
         // stray tensor is reported before the missing parameter.
         ComputeGraphProto g = WithParameter();
         g.set_param_source(ComputeGraphProto::SOURCE_TENSOR_PACK);
         g.set_tensor_pack_path(pack_without_w.path());
         return g;
       },
       "Check failed: 1 == parameter_map_.count\\(key\\) x", kGraphParamNotParameter},
      {"an operator writing a graph input",
       [] {
         // Writing an existing name is allowed for RNN states only, and "in" is a graph input. The
         // accepted graph below shows the permitted form with "s".
         ComputeGraphProto g;
         g.add_input_names("in");
         *g.add_operators() = Op("Pass", {"in"}, {"in"});
         return g;
       },
       "Output in already exists, and is not an RNN state.", kGraphOutputExists},
      {"an operator reading nothing that exists",
       [] {
         // Inputs must exist when their operator is reached: as a graph input, a parameter, a
         // state or an earlier output.
         ComputeGraphProto g;
         g.add_input_names("in");
         *g.add_operators() = Op("Pass", {"nope"}, {"out"});
         return g;
       },
       "Input nope does not exist.", kGraphInputMissing},
      {"an output nothing writes",
       [] {
         ComputeGraphProto g;
         g.add_input_names("in");
         g.add_output_names("out");
         return g;
       },
       "Check failed: 1 == data_tensors_.count\\(output_str\\) Output not found: out",
       kGraphOutputNotFound},
      {"an RNN state twice",
       [] {
         ComputeGraphProto g;
         g.add_input_names("in");
         *g.add_rnn_init_states() = Tensor1d("s", {1});
         *g.add_rnn_init_states() = Tensor1d("s", {1});
         return g;
       },
       "Rnn state s defined twice.", kGraphRnnStateTwice},
      {"an RNN state of batch 2",
       [] {
         ComputeGraphProto g;
         g.add_input_names("in");
         *g.add_rnn_init_states() = Tensor1d("s", {1, 2});
         // Batch 2 with depth 2 also asks for 4 elements where 2 are given, yet the batch text is
         // expected, so the batch is checked before the data count.
         g.mutable_rnn_init_states(0)->set_batch(2);
         return g;
       },
       "The initialization state has to have batch size 1.", kGraphRnnStateBatch},
      {"an RNN state with the wrong data count",
       [] {
         ComputeGraphProto g;
         g.add_input_names("in");
         *g.add_rnn_init_states() = Tensor1d("s", {1, 2});
         // Three elements against two values. A state with no values at all is not this error; it
         // starts at zero, as the accepted graphs show.
         g.mutable_rnn_init_states(0)->set_depth(3);
         return g;
       },
       "Source state has incorrect size of data.", kGraphRnnStateData},
      {"a parameter that is also a data tensor",
       [] {
         ComputeGraphProto g;
         g.add_input_names("in");
         g.add_param_names("in");
         return g;
       },
       "Parameter in also defined as a normal data tensor.", kGraphParameterIsData},
      {"a parameter twice",
       [] {
         // No parameter source is set here either, yet the duplicate is what gets reported: the
         // names are checked before any parameter is loaded.
         ComputeGraphProto g;
         g.add_param_names("w");
         g.add_param_names("w");
         return g;
       },
       "Parameter w defined twice.", kGraphParameterTwice},
  };
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Building once gives both entrances the same message, so a difference between them can't come
    // from the input.
    const ComputeGraphProto proto = c.build();
    // The statement runs in a child process, so the fatal check ends the child and the loop goes
    // on. The loader call after it runs in this process and has to come back with a Status.
    EXPECT_DEATH(ComputeGraph graph(proto), c.fatal);
    StatusOr<std::unique_ptr<ComputeGraph>> loaded = LoadComputeGraph(proto, ModelLoadOptions());
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.logged_code(), c.detail);
  }
  // The constructors died in children, so this looks at the loader's refusals alone. Some of them
  // fail late, after a state or tensor may have been built, and still none may leave a buffer pool
  // behind.
  EXPECT_FALSE(BufferPool::GetStats().exists);
}

TEST_F(ComputeGraphCases, AcceptedGraphs) {
  // An operator that writes an RNN state, and a graph without parameters needing no source.
  ComputeGraphProto recurrent;
  recurrent.add_input_names("in");
  // No operator writes "kept" and it is no input. It comes back from aux_names() and stays out of
  // data_tensors().
  recurrent.add_aux_names("kept");
  *recurrent.add_rnn_init_states() = Tensor1d("s", {4, 5});
  *recurrent.add_operators() = Op("Pass", {"in", "s"}, {"s"});
  recurrent.add_output_names("s");
  ComputeGraph graph(recurrent);
  // "s" is read by one operator, but as an RNN state and a graph output it must outlive its last
  // reader, so it carries the constant instead of a count. "in" is a plain input with one reader
  // and gets 1.
  EXPECT_EQ(graph.consumer_counts().at("s"), kNeverReleased);
  EXPECT_EQ(graph.consumer_counts().at("in"), 1);
  EXPECT_EQ(graph.rnn_init_states().at("s")->Get<float>()->data()[1], 5.0f);
  // "s" enters as a state and is written again by the operator, and still it is a single data
  // tensor.
  EXPECT_EQ(graph.data_tensors(), (std::set<std::string>{"in", "s"}));
  EXPECT_EQ(graph.aux_names(), (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(LoadComputeGraph(recurrent, ModelLoadOptions()).ok());

  // A state without data starts at zero; embedded parameters load their values.
  ComputeGraphProto embedded = WithParameter();
  embedded.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
  *embedded.add_params() = Tensor1d("w", {2, 3});
  // Starting from no values gives depth 0, which the next line raises to 3. The shape then has
  // three elements and the message no data, the one mismatch a state may have.
  TensorProto zeros = Tensor1d("z", {});
  zeros.set_depth(3);
  *embedded.add_rnn_init_states() = zeros;
  StatusOr<std::unique_ptr<ComputeGraph>> loaded = LoadComputeGraph(embedded, ModelLoadOptions());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value()->parameter("w")->Get<float>()->data()[1], 3.0f);
  // "in" is a data tensor of this graph, not a parameter, so the lookup gives null instead of
  // failing.
  EXPECT_EQ(loaded.value()->parameter("in"), nullptr);
  EXPECT_EQ(loaded.value()->rnn_init_states().at("z")->Get<float>()->data()[2], 0.0f);
}

TEST_F(ComputeGraphCases, PackTensorsPointIntoTheMappingAndTheFirstOfANameWins) {
  // The two entries differ in shape as well as in values, so width 2 and the values 7 and 8 prove
  // that the first one was bound and that the second, of width 1, changed nothing.
  TempFile pack(PackBytes({{"w", {1, 1, 2, 1}, {7, 8}}, {"w", {1, 1, 1, 1}, {9}}}));
  ComputeGraphProto g = WithParameter();
  g.set_param_source(ComputeGraphProto::SOURCE_TENSOR_PACK);
  g.set_tensor_pack_path(pack.path());
  ComputeGraph graph(g);
  const Tensor<float>* w = graph.parameter("w")->Get<float>();
  // The tensor borrows its memory from the pack's mapping, so the pointer is good only as long as
  // the graph that holds the pack.
  EXPECT_FALSE(w->owns_data());
  EXPECT_EQ(w->width(), 2);
  EXPECT_EQ(w->data()[1], 8.0f);
  const auto* base = static_cast<const uint8_t*>(graph.tensor_pack()->mapping());
  // 12 bytes of file header, 28 of entry header and 1 of name end at 41, and 7 bytes of padding
  // lead to 48. A mapping starts on a page boundary, so an offset that divides by 16 makes the
  // address do so too.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(w->data()) - base, 48);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w->data()) % 16, 0u);
  // Dropping the pages must leave the mapping in place: `w` is used again through the same pointer
  // right after.
  graph.tensor_pack()->DropPages();
  EXPECT_EQ(w->data()[0], 7.0f);  // read in again
}

TEST(TensorPackTest, LayoutOfTheFirstEntry) {
  const std::string bytes = PackBytes({{"abcde", {1, 1, 1, 2}, {1, 2}}});
  std::vector<TensorPackEntry> entries;
  ASSERT_TRUE(ParseTensorPack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              &entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  // Header 12, entry header 28: the name spans [40, 45), 3 bytes of padding, data at 48.
  EXPECT_EQ(entries[0].name, "abcde");
  EXPECT_EQ(entries[0].data_offset, 48u);
  // The two floats take [48, 56), and the file ends there without padding behind the data.
  EXPECT_EQ(bytes.size(), 56u);
}

TEST(TensorPackTest, BadPacksAreRefusedWithoutReadingOutside) {
  // The first entry has its header at 12, name at 40 and data at [48, 56); the second has its
  // header at 56, name at [84, 93) and data at [96, 104). The offsets in the cases below rest on
  // this layout.
  const std::string good = PackBytes({{"w", {1, 1, 1, 2}, {1, 2}}, {"long name", {1, 2, 1, 1},
                                                                    {3, 4}}});
  // Every cut short of the whole file fails, reading only what the cut leaves (ASan checks).
  for (size_t n = 0; n < good.size(); ++n) {
    // Each prefix is copied into a buffer of its own size. Passing the whole string with a smaller
    // length would leave valid bytes behind the cut, and a read beyond it would go unnoticed. At n
    // = 0 the data pointer may be null.
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    std::vector<TensorPackEntry> entries;
    const EngineCheck check = ParseTensorPack(cut.data(), cut.size(), &entries);
    EXPECT_FALSE(check.ok()) << n;
    EXPECT_TRUE(check.detail() == kPackTruncated || check.detail() == kPackTrailingBytes) << n;
  }
  // Overwrites four bytes in a copy, so each case has one fault and `good` stays intact. An offset
  // such as 12 + 24 means the field at +24, the depth, of the entry that starts at 12.
  auto with = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  // Depth 3 needs 12 bytes where the entry has 8. Height 0x7FFFFFFF with depth 2 makes 4294967294
  // elements. Data size 0xFFFFFFF0 counted from offset 48 would wrap round to 32 in 32-bit
  // arithmetic and seem to fit, so the bound has to hold without wrapping; the name length is the
  // same kind of case. With a count of 3, the third header would start at 104, the end of the
  // file. With a count of 0, everything after byte 12 is left over.
  const struct {
    const char* name;
    std::string bytes;
    int detail;
    // Compared as a whole string, not as a regular expression, so nothing is escaped here. Entry
    // numbers count from 0, and the name appears only in refusals that come after it has been
    // read.
    const char* text;
  } cases[] = {
      {"header magic", with(0, 0x12345678), kPackHeaderMagic,
       "Check failed: magic_number == kTensorPackHeaderMagic Magic number incorrect. Are you "
       "reading & writing between architectures with different endianness?"},
      {"entry magic", with(12, 0), kPackEntryMagic,
       "Check failed: magic_number == kTensorHeaderMagic tensor pack entry 0"},
      {"data smaller than the shape", with(12 + 24, 3), kPackDataSize,
       "tensor pack entry 0 (\"w\"): data smaller than its shape"},
      {"negative dimension", with(12 + 12, 0xFFFFFFFF), kPackShape,
       "tensor pack entry 0 (\"w\"): negative dimension"},
      {"too many elements", with(12 + 16, 0x7FFFFFFF), kPackShape,
       "tensor pack entry 0 (\"w\"): too many elements"},
      {"data size past the end", with(12 + 8, 0xFFFFFFF0), kPackTruncated,
       "tensor pack entry 0 (\"w\"): data past the end"},
      {"name length past the end", with(12 + 4, 0xFFFFFFFF), kPackTruncated,
       "tensor pack entry 0: name past the end"},
      {"one entry more than the file", with(8, 3), kPackTruncated,
       "tensor pack entry 2: header past the end"},
      {"trailing bytes", good + std::string(4, '\0'), kPackTrailingBytes,
       "Check failed: p == mmapped_array_ + length_ "},
      {"entry count zero with entries", with(8, 0), kPackTrailingBytes,
       "Check failed: p == mmapped_array_ + length_ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TensorPackEntry> entries;
    const EngineCheck check = ParseTensorPack(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                              c.bytes.size(), &entries);
    EXPECT_EQ(check.detail(), c.detail);
    EXPECT_EQ(check.text(), c.text);
    // The same bytes go through a real file as well, so that Open is known to pass on the parser's
    // code unchanged.
    TempFile file(c.bytes);
    EXPECT_EQ(TensorPack::Open(file.path()).logged_code(), c.detail);
  }
}

TEST(TensorPackDeathTest, ConstructorPathNamesTheFailedCheck) {
  // Mapping a length of zero fails in mmap itself, so an empty file is refused as kPackMap before
  // the parser sees it. The pattern spells out what the MAP_FAILED macro expands to, because the
  // check prints its condition after expansion.
  TempFile empty("");
  EXPECT_DEATH(TensorPack pack(empty.path()),
               "tensor_pack:[0-9]+ Check failed: mmapped_array_ != \\(\\(void \\*\\)-1\\) ");
  EXPECT_EQ(TensorPack::Open(empty.path()).logged_code(), kPackMap);
  EXPECT_DEATH(TensorPack pack("/nonexistent/wharle.pack"), "Check failed: fd_ != -1 ");
  EXPECT_EQ(TensorPack::Open("/nonexistent/wharle.pack").logged_code(), kPackOpen);
  std::string bytes = PackBytes({{"w", {1, 1, 1, 1}, {1}}});
  // Byte 12 is the first byte of the first entry's magic. The 12 bytes before it, the file header,
  // stay valid, so the failure lies in the entry.
  bytes[12] = 0;
  TempFile bad_magic(bytes);
  EXPECT_DEATH(TensorPack pack(bad_magic.path()),
               "Check failed: magic_number == kTensorHeaderMagic tensor pack entry 0");
}

TEST(TensorPackTest, PathsThatNameNoRegularFileAreRefusedAtTheOpen) {
  // Refused at the open, not at the mapping, and without waiting for a FIFO's writer.
  Fifo fifo("/tmp/compute_graph_test.fifo." + std::to_string(getpid()));
  ASSERT_FALSE(fifo.path().empty());
  // /dev/zero can be opened and has no end, so an attempt to open it would not fail by itself; the
  // refusal has to come from the kind of file.
  for (const std::string& path : {fifo.path(), std::string("/dev/zero")}) {
    // Reset for each path, so that a call that never finished can't pass on the code of the path
    // before it.
    int detail = -1;
    EXPECT_TRUE(fifo.ReturnsUnaided([&] { detail = TensorPack::Open(path).logged_code(); }));
    EXPECT_EQ(detail, kPackOpen) << path;
  }
}

TEST_F(ComputeGraphCases, LoaderKeepsPackPathsInsideTheRoot) {
  ComputeGraphProto g = WithParameter();
  g.set_param_source(ComputeGraphProto::SOURCE_TENSOR_PACK);
  ModelLoadOptions options;
  options.tensor_pack_root = "/tmp";
  // All five are refused with the path's own code, not with kPackOpen. "/tmp/x" is refused
  // although it lies below the root, because it is absolute; "a/../../b" goes down once and up
  // twice and so ends above the root.
  for (const char* path : {"../etc/passwd", "/tmp/x", "a/../../b", "..", ""}) {
    g.set_tensor_pack_path(path);
    EXPECT_EQ(LoadComputeGraph(g, options).logged_code(), kGraphPackPath) << path;
  }
  TempFile pack(PackBytes({{"w", {1, 1, 1, 1}, {5}}}));
  // substr(5) drops "/tmp/" and leaves the bare file name, which the loader joins to the root
  // again.
  g.set_tensor_pack_path(pack.path().substr(5));  // relative to /tmp
  StatusOr<std::unique_ptr<ComputeGraph>> loaded = LoadComputeGraph(g, options);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value()->parameter("w")->Get<float>()->data()[0], 5.0f);
}

// A layer type whose loader checks refuse an input deeper than 4 and pass shapes through.
EngineCheck RefuseDeepInputs(const OperatorProto& proto, const std::vector<TensorShape>& in,
                             std::vector<TensorShape>* out) {
  if (in[0].depth > 4) {
    return EngineCheck::Failed(kLayerShape, "too deep", __FILE__, __LINE__);
  }
  // The output shape equals the input shape, so what a graph input holds reaches the check of the
  // second operator in the chain too.
  out->push_back(in[0]);
  return EngineCheck();
}
// Zero is refused along with negative values. An operator without the extension is judged by the
// field's default, which passes, as the first load below shows.
EngineCheck RefuseNegativeStride(const OperatorProto& proto) {
  const Local2DConnection& conn = proto.GetExtension(Local2DConnection::ext);
  if (conn.stride() <= 0) return EngineCheck::Failed(kLayerStride, "stride", __FILE__, __LINE__);
  return EngineCheck();
}

TEST_F(ComputeGraphCases, LoaderAsksTheLayersAboutTypesParametersAndShapes) {
  LayerRegistry::Get().Register("Shallow", &Pass, {&RefuseNegativeStride, &RefuseDeepInputs});
  ComputeGraphProto g;
  g.add_input_names("in");
  *g.add_operators() = Op("Shallow", {"in"}, {"a"});
  *g.add_operators() = Op("Shallow", {"a"}, {"b"});
  g.add_output_names("b");
  ModelLoadOptions options;
  // Without input shapes the graph loads, though nothing is known about how deep its inputs will
  // be.
  EXPECT_TRUE(LoadComputeGraph(g, options).ok());
  // Depth 4 is the largest that passes. It is checked at both operators, since the first hands its
  // shape to the second.
  options.input_shapes = {{1, 2, 2, 4}};
  EXPECT_TRUE(LoadComputeGraph(g, options).ok());
  options.input_shapes = {{1, 2, 2, 5}};
  EXPECT_EQ(LoadComputeGraph(g, options).logged_code(), kLayerShape);
  // There must be one shape for each graph input; the second has nothing to belong to. A negative
  // dimension gets the same code before any layer is asked.
  options.input_shapes = {{1, 2, 2, 4}, {1, 1, 1, 1}};
  EXPECT_EQ(LoadComputeGraph(g, options).logged_code(), kGraphInputShapes);
  options.input_shapes = {{1, -2, 2, 4}};
  EXPECT_EQ(LoadComputeGraph(g, options).logged_code(), kGraphInputShapes);
  // With the shapes gone, the refusal that follows shows that the operator's parameters are
  // checked without them.
  options.input_shapes.clear();
  g.mutable_operators(1)->MutableExtension(Local2DConnection::ext)->set_stride(0);
  EXPECT_EQ(LoadComputeGraph(g, options).logged_code(), kLayerStride);
  // The loader refuses a type nobody registered; the constructor leaves that to the context.
  g.mutable_operators(1)->set_type("Softmax");
  // The stride of 0 is still set on this operator, and still the unknown type is reported.
  EXPECT_EQ(LoadComputeGraph(g, options).logged_code(), kLayerUnknownType);
  // The constructor takes the same message, stride and all; only the loader asks the layer
  // registry.
  ComputeGraph unchecked(g);
  EXPECT_EQ(unchecked.operators().size(), 2u);
  // RNN states need an input to take their batch from.
  ComputeGraphProto states;
  *states.add_rnn_init_states() = Tensor1d("s", {1});
  EXPECT_EQ(LoadComputeGraph(states, options).logged_code(), kGraphStatesWithoutInput);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
