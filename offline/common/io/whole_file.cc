/*
 * Replaces and reads files as a whole and fetches random bytes, making its system calls through
 * the caller's holder. New content is written under a temporary name and appears under the real
 * one only by the rename, so a reader finds either the old file or the new one. Each descriptor
 * opened here is passed to CloseFile on every path, failures included.
 */
#include "offline/common/io/whole_file.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "offline/common/io/local_directory.h"
#include "offline/common/io/path_names.h"
#include "offline/common/io/retrying_calls.h"

namespace zud {
namespace {

constexpr char kRandomDevice[] = "/dev/urandom";
constexpr size_t kRandomBytes = 16;

}  // namespace

Status WriteFileAtomically(SystemCalls::Holder* holder, const std::string& path,
                           const void* data, size_t n) {
  // The temporary file lies beside the target, because a rename works only within one file system.
  std::string name_template = path + ".XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable copy that ends in a null.
  std::vector<char> temp(name_template.begin(), name_template.end());
  temp.push_back('\0');
  const int fd = MkstempRetrying(holder, temp.data());
  if (fd < 0) return Status(kCodeFailure, 0);
  const std::string temp_path(temp.data());
  // The data must be synced before the rename; otherwise a crash could leave the real name on a
  // file whose content never reached the disk.
  if (WriteFully(holder, fd, data, n) != static_cast<int64_t>(n) ||
      FsyncRetrying(holder, fd) != 0) {
    CloseFile(holder, fd);
    UnlinkRetrying(holder, temp_path.c_str());
    return Status(kCodeFailure, 0);
  }
  if (CloseFile(holder, fd) != 0 || RenameRetrying(holder, temp_path.c_str(), path.c_str()) != 0) {
    UnlinkRetrying(holder, temp_path.c_str());
    return Status(kCodeFailure, 0);
  }
  const std::string directory = DirectoryPart(temp_path);
  return SyncDirectoryAt(holder, directory.empty() ? "." : directory);
}

Status WriteFileAtomicallyWithRetry(SystemCalls::Holder* holder, const std::string& path,
                                    const void* data, size_t n) {
  Status first = WriteFileAtomically(holder, path, data, n);
  if (first.ok()) return first;
  // The second attempt makes a temporary file of its own. If only the directory sync failed
  // before, it replaces the new file with the same content.
  return WriteFileAtomically(holder, path, data, n);
}

Status ReadWholeFile(SystemCalls::Holder* holder, const std::string& path, std::string* out) {
  const int fd = OpenFileForReading(holder, path.c_str());
  if (fd < 0) return Status(errno == ENOENT ? kCodeNotFound : kCodeFailure, 0);
  const int64_t length = GetFileLength(holder, fd);
  if (length < 0) {
    CloseFile(holder, fd);
    return Status(kCodeFailure, 0);
  }
  // Until here a failure leaves *out as it was; after a failed read its content is not usable.
  out->clear();
  if (length > 0) {
    out->resize(static_cast<size_t>(length));
    if (PreadFully(holder, fd, out->data(), out->size(), 0) != length) {
      CloseFile(holder, fd);
      return Status(kCodeFailure, 0);
    }
  }
  if (CloseFile(holder, fd) != 0) return Status(kCodeFailure, 0);
  return Status();
}

StatusOr<std::string> ReadRandomBytes(SystemCalls::Holder* holder) {
  // A character device, and a name of the library's own: opened as it is, not through the
  // opener of regular files.
  const int fd = OpenRetrying(holder, kRandomDevice, O_RDONLY);
  if (fd < 0) return Status(kCodeFailure, 0);
  std::string bytes(kRandomBytes, '\0');
  const int64_t got = PreadFully(holder, fd, bytes.data(), bytes.size(), 0);
  CloseFile(holder, fd);
  if (got != static_cast<int64_t>(kRandomBytes)) return Status(kCodeFailure, 0);
  return bytes;
}

}  // namespace zud
