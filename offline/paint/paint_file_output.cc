/*
 * Copies one stream's buffers into another's, and flushes a written file to disk through a newly
 * opened descriptor.
 */
#include "offline/paint/paint_file_output.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "offline/common/io/retrying_calls.h"

namespace zud {

bool CopyStream(ZeroCopyInputStream* input, ZeroCopyOutputStream* output) {
  const void* data = nullptr;
  int size = 0;
  while (input->Next(&data, &size)) {
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
      void* to = nullptr;
      int room = 0;
      if (!output->Next(&to, &room)) return false;
      const int n = std::min(room, size);
      std::memcpy(to, from, static_cast<size_t>(n));
      // Returns the unused tail so that it does not count as output: room 4096 and n 100 give back
      // 3996 bytes, a filled buffer 0.
      output->BackUp(room - n);
      from += n;
      size -= n;
    }
  }
  return true;
}

bool SyncWrittenFile(LocalDirectory* directory, SystemCalls::Holder* holder,
                     std::string_view name) {
  std::unique_ptr<ReadableFile> file = directory->OpenForRead(name);
  // fsync acts on the file, so a descriptor opened for reading is enough.
  return file != nullptr && FsyncRetrying(holder, file->fd()) == 0;
}

}  // namespace zud
