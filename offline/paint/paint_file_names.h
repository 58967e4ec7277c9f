// The names of the paint store's files that are named after an id (frustum files, region
// resource lists, resource archives), the check of names read back from stored lists, and the
// presence test of the entries the store deletes.
// Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_PAINT_PAINT_FILE_NAMES_H_
#define ZUD_OFFLINE_PAINT_PAINT_FILE_NAMES_H_

#include <string>
#include <string_view>

#include "offline/common/io/local_directory.h"
#include "offline/common/io/system_calls.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// RFC 4648 Base32 of the id's bytes (upper-case alphabet, "=" padding) into *name.
// Status(kCodeFailure, kPaintEmptyId) for an empty id, kPaintNameEncodingFailed when the
// encoder fails; *name is then empty.
Status Base32EncodeChecked(std::string_view id, std::string* name);

// A stored file name is used only as one entry of its directory: true unless it is empty or
// holds "/", "\", ".." or a NUL byte.
bool IsStoredFileName(std::string_view name);

// Whether `name` is an entry of `directory`, found with lstat: a symbolic link counts as
// itself (deleting it unlinks the link, never its target), a dangling one too.
// Whether `name` is present in `directory` (lstat: a link counts, never followed); a failure
// other than its absence is an error, so a transient fault never reads as "absent".
StatusOr<bool> EntryExists(LocalDirectory* directory, SystemCalls::Holder* holder,
                           std::string_view name);
bool EntryPresent(LocalDirectory* directory, SystemCalls::Holder* holder, std::string_view name);

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_FILE_NAMES_H_
