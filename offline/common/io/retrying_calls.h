// The file operations every store uses, over a SystemCalls holder: each call that can fail
// with EINTR is repeated until it returns something else; close is never repeated (the
// descriptor is gone after an interrupted close on Linux). Results are the system calls':
// -1 with errno set on failure. Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_COMMON_IO_RETRYING_CALLS_H_
#define ZUD_OFFLINE_COMMON_IO_RETRYING_CALLS_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "offline/common/io/system_calls.h"

namespace zud {

// `open` (mode 0600 on creation); the descriptor or -1.
int OpenRetrying(SystemCalls::Holder* holder, const char* path, int flags);
// Opens `path` for reading when it names a regular file (OpenRegularFileWith of
// base/port/regular_file.h over the holder's calls): a FIFO, a device, a socket or a directory
// is refused without blocking, with errno kNotRegularFileError. Every reader of the stores'
// files and of downloaded files opens through this.
int OpenFileForReading(SystemCalls::Holder* holder, const char* path);
int64_t LseekRetrying(SystemCalls::Holder* holder, int fd, int64_t offset, int whence);

// Writes all n bytes, repeating short writes. Returns n, or -1 at the first failure.
int64_t WriteFully(SystemCalls::Holder* holder, int fd, const void* data, size_t n);

// Reads n bytes at advancing offsets from `offset`. A read of 0 bytes (end of file) ends early
// and returns the count so far; -1 on failure.
int64_t PreadFully(SystemCalls::Holder* holder, int fd, void* buf, size_t n, int64_t offset);

// The size from fstat, or -1.
int64_t GetFileLength(SystemCalls::Holder* holder, int fd);

int StatRetrying(SystemCalls::Holder* holder, const char* path, struct stat* st);
int LstatRetrying(SystemCalls::Holder* holder, const char* path, struct stat* st);
int RenameRetrying(SystemCalls::Holder* holder, const char* from, const char* to);
int UnlinkRetrying(SystemCalls::Holder* holder, const char* path);
int RmdirRetrying(SystemCalls::Holder* holder, const char* path);
int MkdirRetrying(SystemCalls::Holder* holder, const char* path, mode_t mode);
int AccessRetrying(SystemCalls::Holder* holder, const char* path, int mode);
int FsyncRetrying(SystemCalls::Holder* holder, int fd);
int SyncfsRetrying(SystemCalls::Holder* holder, int fd);
int MkstempRetrying(SystemCalls::Holder* holder, char* path_template);

// `close` once.
int CloseFile(SystemCalls::Holder* holder, int fd);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_RETRYING_CALLS_H_
