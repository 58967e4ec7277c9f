// Whole-file operations of the stores: the atomic replacement of a file (temporary file,
// fsync, rename, directory sync), reading a file into a string, and fresh random bytes.
// Failures are Status(kCodeFailure, 0) without a message, except a missing file on read.
// Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_COMMON_IO_WHOLE_FILE_H_
#define ZUD_OFFLINE_COMMON_IO_WHOLE_FILE_H_

#include <cstddef>
#include <string>

#include "offline/common/io/system_calls.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// Writes n bytes to a temporary file made from the template path + ".XXXXXX", syncs it, closes
// it and renames it over `path`, then syncs the directory. A failure before the rename removes
// the temporary file and leaves the old content of `path` whole; a failure of the final
// directory sync leaves the new file in place.
Status WriteFileAtomically(SystemCalls::Holder* holder, const std::string& path,
                           const void* data, size_t n);

// WriteFileAtomically, and once more when the first attempt fails; the second result.
Status WriteFileAtomicallyWithRetry(SystemCalls::Holder* holder, const std::string& path,
                                    const void* data, size_t n);

// Replaces *out with the content of `path`. A missing file is Status(kCodeNotFound, 0); any
// other failure (a path that names no regular file among them, refused without blocking), a
// file that ends before its size, or a failing close is Status(kCodeFailure, 0).
Status ReadWholeFile(SystemCalls::Holder* holder, const std::string& path, std::string* out);

// Sixteen bytes read from "/dev/urandom".
StatusOr<std::string> ReadRandomBytes(SystemCalls::Holder* holder);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_WHOLE_FILE_H_
