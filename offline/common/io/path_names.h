// Lexical path helpers of the file layer: joining, normalising, splitting, and the checks that
// keep the names a store passes inside its directory. Pure functions; no file is touched.
#ifndef ZUD_OFFLINE_COMMON_IO_PATH_NAMES_H_
#define ZUD_OFFLINE_COMMON_IO_PATH_NAMES_H_

#include <string>
#include <string_view>

namespace zud {

// Joins `base` and `name`: an empty name gives `base`; a name that begins with '/' is taken
// as it is; otherwise one '/' goes between them unless `base` is empty or already ends in '/'.
std::string JoinPath(std::string_view base, std::string_view name);

// Normalises lexically, like mkdir -p sees a path: one leading '/' kept, runs of '/' collapsed,
// "." dropped, ".." removes the component before it (leading ".." of a relative path stay, at
// the root of an absolute path they are dropped), no trailing '/'; empty becomes ".".
std::string NormalizePath(std::string_view path);

// Everything before the last '/'; "/" when the only '/' is the first character; empty when
// there is no '/'.
std::string DirectoryPart(std::string_view path);

// A name of one directory entry: not empty, not "." or "..", no '/' and no NUL.
bool IsBareFileName(std::string_view name);

// A relative path (possibly empty, meaning the directory itself) that stays below its base
// after normalisation: not absolute, no NUL, and no ".." that climbs above the base.
bool IsContainedRelativePath(std::string_view name);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_PATH_NAMES_H_
