// The output side shared by the paint store's file writers (frustum files and resource
// archives): a WritableFile as a sink, a sink as a copying output stream, the copy of a whole
// zero-copy input stream, and the sync of a finished temporary file before its rename.
// Stateless helpers; each object serves one thread at a time.
#ifndef ZUD_OFFLINE_PAINT_PAINT_FILE_OUTPUT_H_
#define ZUD_OFFLINE_PAINT_PAINT_FILE_OUTPUT_H_

#include <string_view>

#include "offline/common/io/encrypting_writer.h"
#include "offline/common/io/files.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/system_calls.h"
#include "serialization/zero_copy_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {

// The suffix of a file being written until it is renamed into place.
inline constexpr char kPaintTemporarySuffix[] = ".tmp";

// Bytes go straight to the file; Finish does nothing (the file is closed by its owner).
class FileSink : public SinkWriter {
 public:
  explicit FileSink(WritableFile* file) : file_(file) {}
  Status Write(const char* data, size_t n) override { return file_->Write(data, n); }
  Status Finish() override { return Status(); }

 private:
  WritableFile* file_;
};

// A sink as the copying stream behind a CopyingOutputStreamAdaptor.
class SinkOutput : public CopyingOutputStream {
 public:
  explicit SinkOutput(SinkWriter* sink) : sink_(sink) {}
  bool Write(const void* buffer, int size) override {
    return sink_->Write(static_cast<const char*>(buffer), static_cast<size_t>(size)).ok();
  }

 private:
  SinkWriter* sink_;
};

// Copies everything `input` yields into `output`; false when `output` refuses a buffer. The
// input's own end state is its owner's to check.
bool CopyStream(ZeroCopyInputStream* input, ZeroCopyOutputStream* output);

// Reopens `name` of `directory` and fsyncs it, so that its bytes are on disk before it
// replaces anything. False when either fails.
bool SyncWrittenFile(LocalDirectory* directory, SystemCalls::Holder* holder,
                     std::string_view name);

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_FILE_OUTPUT_H_
