// Test helper: reads a standard VCDIFF delta file (RFC 3284: default code table, no secondary
// compression, no application data, no checksum extension), such as xdelta3 makes with its
// own extensions turned off, and re-expresses it as windows for EncodeDelta
// (delta_test_encoder.h). COPYs from the source segment stay COPYs at the same segment
// offsets; COPYs from the target window, and source segments that a sequential reader cannot
// reach (a segment starting before the previous one ended), become ADDs of the bytes they
// produce. The target that the standard delta decodes to is returned too, so a test can check
// the reading against the real target file.
#ifndef ZUD_OFFLINE_COMMON_IO_STANDARD_DELTA_READER_H_
#define ZUD_OFFLINE_COMMON_IO_STANDARD_DELTA_READER_H_

#include <string>
#include <vector>

#include "offline/common/io/delta_test_encoder.h"

namespace zud {

struct StandardDelta {
  std::vector<DeltaWindowSpec> windows;
  std::string target;
  int source_copies = 0;  // COPYs kept as source copies
};

// False when the file is malformed or uses something outside the plain format.
bool ReadStandardDelta(const std::string& file, const std::string& source, StandardDelta* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_STANDARD_DELTA_READER_H_
