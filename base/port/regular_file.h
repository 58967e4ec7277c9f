// Opening a path for reading only when it names a regular file. Every reader of a path that
// comes from outside the library (stored files, downloaded resource files, the classifier's
// model, labels and tensor pack) opens through this, so that a FIFO, a device, a socket or a
// directory is refused instead of blocking the calling thread for ever (the open of a FIFO
// waits for a writer) or feeding it an endless stream (a character device such as /dev/zero).
//
// The open itself never waits: the path is opened with O_NONBLOCK, the descriptor's type is
// read with fstat, and only a regular file is switched back to blocking reads and handed out.
// Nothing else is refused: the size, the permissions and the content are the reader's affair.
// Stateless; safe from any thread.
#ifndef ZUD_BASE_PORT_REGULAR_FILE_H_
#define ZUD_BASE_PORT_REGULAR_FILE_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace zud {

// The errno that the opener leaves for a path that exists but names no regular file; open(2)
// with the flags below reports it otherwise only for a name the file system cannot hold.
inline constexpr int kNotRegularFileError = EINVAL;

// The flags of the opening call: read-only, without waiting for a FIFO's writer, closed on exec.
inline constexpr int kOpenForReadingFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Opens `path` through `calls`, which has the members
//   int open(const char* path, int flags);
//   int fstat(int fd, struct stat* st);
//   int fcntl(int fd, int cmd, int arg);
//   int close(int fd);
// each returning -1 with errno set on failure (and repeating EINTR where the call may be
// interrupted). Returns a descriptor open for blocking reads, or -1 with errno: the open's own
// errno, the fstat's or the fcntl's, or kNotRegularFileError. A refused descriptor is closed.
template <typename Calls>
int OpenRegularFileWith(Calls& calls, const char* path) {
  const int fd = calls.open(path, kOpenForReadingFlags);
  if (fd < 0) return -1;
  int error = 0;
  struct stat st;
  if (calls.fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = kNotRegularFileError;
  } else {
    // O_NONBLOCK means nothing for a regular file on Linux today, but a reader that takes a
    // short or failed read for the end of the file must not depend on that.
    const int flags = calls.fcntl(fd, F_GETFL, 0);
    if (flags == -1 || calls.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) error = errno;
  }
  if (error == 0) return fd;
  calls.close(fd);
  errno = error;
  return -1;
}

// The same over the C library.
int OpenRegularFile(const char* path);

// read(2), repeated while it is interrupted by EINTR: the bytes read, 0 at the end of the file,
// or -1 with errno.
ssize_t ReadRetrying(int fd, void* buffer, size_t n);

}  // namespace zud

#endif  // ZUD_BASE_PORT_REGULAR_FILE_H_
