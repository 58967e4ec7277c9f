/*
 * Turns each name into a full path first, through EntryPath for single entries and TreePath for
 * directory trees, and then makes the system calls on that path. An empty path means the name was
 * refused, with errno already set, so the operations stop before touching the disk. Calls go
 * through holder_ and the retrying wrappers, except for listing a directory, which uses opendir,
 * readdir and closedir directly. Rename and SyncDirectory share SyncDirectoryAt to flush what
 * changed.
 */
#include "offline/common/io/local_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "offline/common/io/path_names.h"
#include "offline/common/io/retrying_calls.h"

namespace zud {
namespace {

// The empty string is the refusal signal that callers test for; errno is set here so that their
// plain false or null still carries a reason.
std::string Refuse() {
  errno = EINVAL;
  return std::string();
}

// Closes a directory stream without disturbing the errno that the caller reports.
void CloseDirKeepingErrno(DIR* dir) {
  const int saved = errno;
  closedir(dir);
  errno = saved;
}

}  // namespace

std::string LocalDirectory::JoinPathOf(std::string_view name) const {
  return JoinPath(path_, name);
}

std::string LocalDirectory::EntryPath(std::string_view name) const {
  if (!name.empty() && name.front() == '/') {
    // An absolute name is accepted when it names an entry of this directory itself.
    const std::string normalized = NormalizePath(name);
    const size_t slash = normalized.rfind('/');
    const std::string_view entry = std::string_view(normalized).substr(slash + 1);
    // A NUL inside the name would cut the path short at c_str(), so a different file would be
    // opened than the one checked. With the root "/data/store", "/data/store/a" passes, while
    // "/data/store/b/a" fails because its directory part differs.
    if (name.find('\0') != std::string_view::npos || !IsBareFileName(entry) ||
        DirectoryPart(normalized) != NormalizePath(path_)) {
      return Refuse();
    }
    return normalized;
  }
  if (!IsBareFileName(name)) return Refuse();
  return JoinPath(path_, name);
}

std::string LocalDirectory::TreePath(std::string_view name) const {
  if (!name.empty() && name.front() == '/') {
    // An absolute name is accepted when it is this directory or lies below it.
    const std::string normalized = NormalizePath(name);
    const std::string root = NormalizePath(path_);
    // An absolute name cannot be compared lexically with a relative root, so it is refused.
    if (name.find('\0') != std::string_view::npos || root.front() != '/') return Refuse();
    if (normalized == root) return path_;
    // The added slash keeps "/data/store2" from passing as a path below "/data/store". The root
    // "/" is left out because its prefix would be "//", which a path such as "/a" does not start
    // with.
    if (root != "/" && normalized.rfind(root + "/", 0) != 0) return Refuse();
    return normalized;
  }
  if (!IsContainedRelativePath(name)) return Refuse();
  const std::string normalized = NormalizePath(name);
  if (normalized == ".") return path_;
  return JoinPath(path_, normalized);
}

// Only the name is checked; nothing is created, and the directory need not exist yet.
std::unique_ptr<LocalDirectory> LocalDirectory::Subdirectory(std::string_view name) {
  const std::string full = TreePath(name);
  if (full.empty()) return nullptr;
  return std::make_unique<LocalDirectory>(full, holder_);
}

std::unique_ptr<ReadableFile> LocalDirectory::OpenForRead(std::string_view name) {
  const std::string full = EntryPath(name);
  if (full.empty()) return nullptr;
  const int fd = OpenFileForReading(holder_, full.c_str());
  if (fd < 0) return nullptr;
  return std::make_unique<ReadableFile>(fd, holder_);
}

std::unique_ptr<WritableFile> LocalDirectory::OpenForWrite(std::string_view name, int mode) {
  int flags;
  switch (mode) {
    case kTruncate:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case kAppend:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  const std::string full = EntryPath(name);
  if (full.empty()) return nullptr;
  const int fd = OpenRetrying(holder_, full.c_str(), flags);
  if (fd < 0) return nullptr;
  return std::make_unique<WritableFile>(fd, holder_);
}

bool LocalDirectory::CreateDirectory(std::string_view name) {
  const std::string full = TreePath(name);
  if (full.empty()) return false;
  // Normalised again because path_ may be stored in any spelling, while the recursion compares
  // with "/" and "." and climbs by directory part.
  return MakeDirectories(NormalizePath(full));
}

// Climbs to the nearest existing ancestor and creates directories on the way back: with only "/a"
// present, "/a/b/c" creates "/a/b" and then "/a/b/c". An ancestor that exists but is no directory
// stops it before anything is created.
bool LocalDirectory::MakeDirectories(const std::string& normalized) {
  if (normalized == "/" || normalized == ".") return true;
  if (AccessRetrying(holder_, normalized.c_str(), F_OK) == 0) {
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as a directory.
    return StatRetrying(holder_, normalized.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  const std::string parent = DirectoryPart(normalized);
  // An empty parent means a single relative name, which is created in the current directory.
  if (!parent.empty() && !MakeDirectories(parent)) return false;
  return MkdirRetrying(holder_, normalized.c_str(), 0700) == 0;
}

bool LocalDirectory::Exists(std::string_view name) {
  // EntryPath refuses an empty name, so the root is handled apart. access follows symbolic links,
  // so a dangling link counts as missing.
  const std::string full = name.empty() ? path_ : EntryPath(name);
  return !full.empty() && AccessRetrying(holder_, full.c_str(), F_OK) == 0;
}

bool LocalDirectory::DeleteFile(std::string_view name) {
  const std::string full = EntryPath(name);
  return !full.empty() && UnlinkRetrying(holder_, full.c_str()) == 0;
}

bool LocalDirectory::DeleteDirectory(std::string_view name) {
  const std::string full = EntryPath(name);
  return !full.empty() && RmdirRetrying(holder_, full.c_str()) == 0;
}

bool LocalDirectory::DeleteRecursively(std::string_view name) {
  const std::string full = TreePath(name);
  if (full.empty()) return false;
  struct stat st;
  // Checked before RemoveTree, because opendir would follow the link and the contents of its
  // target would be deleted.
  if (LstatRetrying(holder_, full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return UnlinkRetrying(holder_, full.c_str()) == 0;
  }
  return RemoveTree(full);
}

// Deletes depth first, since rmdir accepts only an empty directory. The first failure ends the
// whole walk, so a false result can leave the tree partly deleted.
bool LocalDirectory::RemoveTree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, and the
    // calls made for the previous entry may have changed it.
    errno = 0;
    const struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string child = path;
    if (child.empty() || child.back() != '/') child.push_back('/');
    child.append(entry->d_name);
    struct stat st;
    // lstat does not follow links, so a link to a directory goes to the unlink branch and its
    // target is left alone. An entry whose lstat fails goes there too, and a failing unlink then
    // reports it.
    if (LstatRetrying(holder_, child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (!RemoveTree(child)) {
        CloseDirKeepingErrno(dir);
        return false;
      }
    } else if (UnlinkRetrying(holder_, child.c_str()) != 0) {
      CloseDirKeepingErrno(dir);
      return false;
    }
  }
  if (errno != 0) {
    CloseDirKeepingErrno(dir);
    return false;
  }
  closedir(dir);
  return RmdirRetrying(holder_, path.c_str()) == 0;
}

// Both names are entries of this directory, so one sync covers the old and the new name. When only
// the sync fails, the result is false although the rename has already taken place.
bool LocalDirectory::Rename(std::string_view from, std::string_view to) {
  const std::string full_from = EntryPath(from);
  const std::string full_to = EntryPath(to);
  if (full_from.empty() || full_to.empty()) return false;
  if (RenameRetrying(holder_, full_from.c_str(), full_to.c_str()) != 0) return false;
  const std::string parent = DirectoryPart(full_to);
  return SyncDirectoryAt(holder_, parent.empty() ? "." : parent).ok();
}

Status LocalDirectory::SyncDirectory(std::string_view name) {
  const std::string full = TreePath(name);
  if (full.empty()) return Status(kCodeFailure, 0);
  return SyncDirectoryAt(holder_, full);
}

StatusOr<int64_t> LocalDirectory::GetFileSize(std::string_view name) {
  const std::string full = EntryPath(name);
  struct stat st;
  if (full.empty() || StatRetrying(holder_, full.c_str(), &st) != 0) {
    return Status(kCodeFailure, 0);
  }
  return static_cast<int64_t>(st.st_size);
}

std::unique_ptr<LocalDirectory> NewLocalDirectory(const char* path) {
  return std::make_unique<LocalDirectory>(path, SystemCalls::Default());
}

Status SyncDirectoryAt(SystemCalls::Holder* holder, const std::string& path) {
  // O_DIRECTORY makes the open fail for anything but a directory.
  const int fd = OpenRetrying(holder, path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return Status(kCodeFailure, 0);
  // syncfs flushes the whole file system that holds the directory, not just this directory, so the
  // cost depends on all data waiting there.
  if (SyncfsRetrying(holder, fd) != 0) {
    if (errno != ENOSYS) {
      // Closing may change errno, so the value from syncfs is kept for the caller.
      const int saved = errno;
      CloseFile(holder, fd);
      errno = saved;
      return Status(kCodeFailure, 0);
    }
    // sync returns no result, so this path ends in success.
    holder->calls->sync();
  }
  CloseFile(holder, fd);
  return Status();
}

}  // namespace zud
