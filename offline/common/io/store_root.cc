/*
 * Refuses an empty storage root before any file call is made, and otherwise has LocalDirectory
 * create the root itself, named by the empty relative path.
 */
#include "offline/common/io/store_root.h"

#include "offline/common/io/local_directory.h"

namespace zud {

Status CheckStoreRoot(const std::string& root) {
  return root.empty() ? Status(kCodeFailure, 0) : Status();
}

Status CreateStoreRoot(const std::string& root, SystemCalls::Holder* holder) {
  ZUD_RETURN_IF_ERROR(CheckStoreRoot(root));
  if (!LocalDirectory(root, holder).CreateDirectory("")) return Status(kCodeFailure, 0);
  return Status();
}

}  // namespace zud
