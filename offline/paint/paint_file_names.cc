/*
 * Turns ids into Base32 file names and tests whether a name has an entry in a directory. Both
 * presence tests check the name before joining it to the directory's path. They differ on failure:
 * EntryPresent answers false for every failed lstat, EntryExists only for ENOENT.
 */
#include "offline/paint/paint_file_names.h"

#include <sys/stat.h>

#include <cerrno>

#include "offline/common/io/path_names.h"
#include "offline/common/io/retrying_calls.h"
#include "offline/paint/paint_detail_codes.h"
#include "strings/escaping.h"

namespace zud {

Status Base32EncodeChecked(std::string_view id, std::string* name) {
  name->clear();
  if (id.empty()) return Status(kCodeFailure, kPaintEmptyId);
  // An encoder that reports success but leaves no output counts as failed too.
  if (!Base32Encode(StringPiece(id.data(), id.size()), name) || name->empty()) {
    name->clear();
    return Status(kCodeFailure, kPaintNameEncodingFailed);
  }
  return Status();
}

bool IsStoredFileName(std::string_view name) {
  return IsBareFileName(name) && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

bool EntryPresent(LocalDirectory* directory, SystemCalls::Holder* holder, std::string_view name) {
  if (!IsStoredFileName(name)) return false;
  struct stat st;
  return LstatRetrying(holder, directory->FullPath(name).c_str(), &st) == 0;
}

StatusOr<bool> EntryExists(LocalDirectory* directory, SystemCalls::Holder* holder,
                           std::string_view name) {
  if (!IsStoredFileName(name)) return Status(kCodeFailure, kPaintNameEncodingFailed);
  struct stat st;
  if (LstatRetrying(holder, directory->FullPath(name).c_str(), &st) == 0) return true;
  // errno is read right after the failed call, before anything can overwrite it.
  if (errno == ENOENT) return false;
  return Status(kCodeFailure, 0);
}

}  // namespace zud
