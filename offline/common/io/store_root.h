// The checks a store makes of a storage root the Java side hands it at init. Every root names
// the directory its store's files live in; an empty one (what a null Java string becomes)
// would put the store over the process's working directory, so it is refused. Stateless; each
// call runs on the caller's thread.
#ifndef ZUD_OFFLINE_COMMON_IO_STORE_ROOT_H_
#define ZUD_OFFLINE_COMMON_IO_STORE_ROOT_H_

#include <string>

#include "offline/common/io/system_calls.h"
#include "util/status.h"

namespace zud {

// Status(kCodeFailure, 0) for an empty root; OK otherwise. Touches no file.
Status CheckStoreRoot(const std::string& root);

// CheckStoreRoot, then makes the root a directory: created with its missing parents (mode
// 0700) when absent. Status(kCodeFailure, 0) when the root is empty, or when it cannot be
// created or is something other than a directory.
Status CreateStoreRoot(const std::string& root, SystemCalls::Holder* holder);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_STORE_ROOT_H_
