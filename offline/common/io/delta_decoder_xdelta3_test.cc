// Deltas made by Debian's xdelta3 (run as an oracle, with its secondary compression,
// application header and checksum extension off), re-framed by the test-side encoder and
// decoded by DeltaDecoder.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/delta_decoder.h"
#include "offline/common/io/delta_test_encoder.h"
#include "offline/common/io/standard_delta_reader.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

constexpr char kXdelta3[] = "/usr/bin/xdelta3";

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The standard delta of `target` against `base`, or "" when xdelta3 fails.
std::string MakeDelta(const std::string& base, const std::string& target,
                      const std::string& flags) {
  std::string dir = testing::TempDir() + "/xdelta3_XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return "";
  WriteFile(dir + "/base", base);
  WriteFile(dir + "/target", target);
  const std::string command = std::string(kXdelta3) + " -e -S none -A -n -f -q " + flags +
                              " -s " + dir + "/base " + dir + "/target " + dir + "/delta";
  std::string delta;
  if (std::system(command.c_str()) == 0) delta = ReadFile(dir + "/delta");
  unlink((dir + "/base").c_str());
  unlink((dir + "/target").c_str());
  unlink((dir + "/delta").c_str());
  rmdir(dir.c_str());
  return delta;
}

bool DecodeAll(const std::string& source, const std::string& delta, std::string* out) {
  ArrayInputStream source_stream(source.data(), static_cast<int>(source.size()), 4096);
  ArrayInputStream delta_stream(delta.data(), static_cast<int>(delta.size()), 4096);
  DeltaDecoder decoder(&source_stream, &delta_stream);
  const void* data;
  int size;
  while (decoder.Next(&data, &size)) out->append(static_cast<const char*>(data), size);
  return !decoder.failed();
}

std::string Edited(const std::string& base) {
  std::string t = base;
  t[100] ^= 0x55;
  t.insert(5000, "inserted text that the base does not have");
  t.erase(20000, 3000);
  t.replace(40000, 10, std::string(10, '#'));
  t.insert(60000, std::string(4000, 'R'));
  return t;
}

std::string Reordered(const std::string& base) {
  const size_t q = base.size() / 4;
  return base.substr(3 * q) + base.substr(q, q) + base.substr(0, q) + base.substr(2 * q, q);
}

TEST(DeltaDecoderXdelta3Test, DecodesXdelta3Deltas) {
  ASSERT_EQ(access(kXdelta3, X_OK), 0) << "scripts/setup installs xdelta3";
  const std::string base = SampleData(100000, 3);
  const std::string big_base = SampleData(1500000, 5);
  struct Case {
    const char* name;
    std::string base;
    std::string target;
    std::string flags;
    bool expect_copies;
    size_t min_windows = 0;
  };
  const std::vector<Case> cases = {
      {"small edits", base, Edited(base), "-9", true},
      {"small edits, fast level", base, Edited(base), "-1", true},
      {"reordered blocks", base, Reordered(base), "", true},
      {"many windows over a large file", big_base, Edited(big_base), "-W 16384 -B 524288", true, 50},
      {"unrelated target", base, SampleData(30000, 99), "", false},
      {"target with long runs", base, std::string(20000, 'a') + base.substr(0, 5000), "", true},
      {"empty target", base, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string standard = MakeDelta(c.base, c.target, c.flags);
    ASSERT_FALSE(standard.empty());
    StandardDelta read;
    ASSERT_TRUE(ReadStandardDelta(standard, c.base, &read));
    ASSERT_EQ(read.target, c.target);
    EXPECT_GE(read.windows.size(), c.min_windows);
    if (c.expect_copies) {
      EXPECT_GT(read.source_copies, 0);
    }
    const EncodedDelta ours = EncodeDelta(c.base, read.windows);
    ASSERT_EQ(ours.target, c.target);
    std::string decoded;
    EXPECT_TRUE(DecodeAll(c.base, ours.delta, &decoded));
    EXPECT_EQ(decoded, c.target);
  }
}

TEST(DeltaDecoderXdelta3Test, RejectsAChangedBase) {
  const std::string base = SampleData(100000, 3);
  const std::string target = Edited(base);
  StandardDelta read;
  ASSERT_TRUE(ReadStandardDelta(MakeDelta(base, target, ""), base, &read));
  const EncodedDelta ours = EncodeDelta(base, read.windows);
  std::string changed = base;
  changed[70000] ^= 1;
  std::string decoded;
  EXPECT_FALSE(DecodeAll(changed, ours.delta, &decoded));
}

}  // namespace
}  // namespace zud
