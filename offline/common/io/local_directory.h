// LocalDirectory: one storage root of a store, and every file and directory operation the
// store makes under it, through a SystemCalls holder.
//
// Names never leave the root. Operations on one entry (files, Exists, DeleteDirectory,
// Rename, GetFileSize) take a bare entry name: an empty name (except for Exists, where it is
// the root itself), ".", "..", or a name holding '/' is refused (false with errno EINVAL,
// null, or Status(kCodeFailure, 0)). Operations on directory trees (Subdirectory,
// CreateDirectory, DeleteRecursively, SyncDirectory) take a relative path that normalises to
// a place below the root; the empty path is the root itself. An absolute name is accepted only
// where it lexically names the same place: an entry of the root, or the root or a path below
// it; any other absolute name is refused. Bool results leave errno as the failing call left
// it.
//
// No locks: each call runs on the caller's thread; the object itself is immutable.
#ifndef ZUD_OFFLINE_COMMON_IO_LOCAL_DIRECTORY_H_
#define ZUD_OFFLINE_COMMON_IO_LOCAL_DIRECTORY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "offline/common/io/files.h"
#include "offline/common/io/system_calls.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

class LocalDirectory {
 public:
  // Modes of OpenForWrite.
  static constexpr int kTruncate = 0;  // O_WRONLY | O_CREAT | O_TRUNC
  static constexpr int kAppend = 1;    // O_WRONLY | O_CREAT | O_APPEND

  // `holder` must outlive the directory.
  LocalDirectory(std::string path, SystemCalls::Holder* holder)
      : path_(std::move(path)), holder_(holder) {}
  LocalDirectory(const LocalDirectory&) = delete;
  LocalDirectory& operator=(const LocalDirectory&) = delete;
  virtual ~LocalDirectory() = default;

  // A directory object for a path below this one, with this directory's holder; null for a
  // refused path.
  virtual std::unique_ptr<LocalDirectory> Subdirectory(std::string_view name);
  // Null when the name is refused, names no regular file (OpenFileForReading) or the open
  // fails.
  virtual std::unique_ptr<ReadableFile> OpenForRead(std::string_view name);
  // `mode` is kTruncate or kAppend (any other mode gives null); new files get mode 0600.
  virtual std::unique_ptr<WritableFile> OpenForWrite(std::string_view name, int mode);
  // Creates the directory and every missing parent, each with mode 0700 (like mkdir -p). True
  // when it exists as a directory afterwards; an existing non-directory gives false.
  virtual bool CreateDirectory(std::string_view name);
  virtual bool Exists(std::string_view name);
  virtual bool DeleteFile(std::string_view name);
  // Removes an empty directory.
  virtual bool DeleteDirectory(std::string_view name);
  // Removes a directory tree. Symbolic links are unlinked, never followed; a link given as
  // `name` is unlinked itself. A missing directory gives false.
  virtual bool DeleteRecursively(std::string_view name);
  // Renames `from` to `to` and syncs the directory; true iff both succeed.
  virtual bool Rename(std::string_view from, std::string_view to);
  virtual const std::string& path() const { return path_; }
  // The plain join of the directory path and `name` (an absolute name comes back unchanged);
  // no check is made.
  virtual std::string PathOf(std::string_view name) const { return JoinPathOf(name); }
  // syncfs on the directory (sync where the kernel lacks syncfs). Status(kCodeFailure, 0) on
  // failure.
  virtual Status SyncDirectory(std::string_view name);
  // stat's size, or Status(kCodeFailure, 0).
  virtual StatusOr<int64_t> GetFileSize(std::string_view name);

  // The same join as PathOf; the name the data store's file output uses.
  std::string FullPath(std::string_view name) const { return JoinPathOf(name); }

 private:
  std::string JoinPathOf(std::string_view name) const;
  // The full path of a bare entry name, or empty (errno EINVAL) when refused.
  std::string EntryPath(std::string_view name) const;
  // The full path of a contained relative path, or empty (errno EINVAL) when refused.
  std::string TreePath(std::string_view name) const;
  bool MakeDirectories(const std::string& normalized);
  bool RemoveTree(const std::string& path);

  const std::string path_;
  SystemCalls::Holder* const holder_;
};

// A directory over `path` with SystemCalls::Default().
std::unique_ptr<LocalDirectory> NewLocalDirectory(const char* path);

// syncfs on the directory at `path` through `holder`, falling back to sync on ENOSYS.
Status SyncDirectoryAt(SystemCalls::Holder* holder, const std::string& path);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_LOCAL_DIRECTORY_H_
