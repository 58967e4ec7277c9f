// What a paint resource file's writer asks of the party that cuts the records: the tile count
// of each record's group, stored in the file's index when the file is finished.
#ifndef ZUD_OFFLINE_COMMON_IO_PAINT_RECORD_SINK_H_
#define ZUD_OFFLINE_COMMON_IO_PAINT_RECORD_SINK_H_

#include <cstdint>
#include <vector>

namespace zud {

class PaintRecordSink {
 public:
  virtual ~PaintRecordSink() = default;
  // The tile counts of the groups written so far, in group order. Called once, when the file
  // is finished.
  virtual std::vector<int32_t> GroupSizes() const = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_PAINT_RECORD_SINK_H_
