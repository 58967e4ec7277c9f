/*
 * Builds, normalises and splits paths purely as text, so symbolic links and missing directories
 * make no difference to a result. NormalizePath makes a single pass that stacks views into its
 * argument, and IsContainedRelativePath judges a name by how its normalised form begins. The
 * remaining functions look only at the characters they are given.
 */
#include "offline/common/io/path_names.h"

#include <vector>

namespace zud {

std::string JoinPath(std::string_view base, std::string_view name) {
  std::string result(base);
  if (name.empty()) return result;
  if (name.front() == '/') return std::string(name);
  if (!result.empty() && result.back() != '/') result.push_back('/');
  result.append(name);
  return result;
}

std::string NormalizePath(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  size_t pos = 0;
  // The bound is inclusive, so an empty last part is visited too; after the last part pos is
  // size() + 1, which ends the loop.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return absolute ? "/" : ".";
  std::string result;
  for (std::string_view part : parts) {
    if (absolute || !result.empty()) result.push_back('/');
    result.append(part.data(), part.size());
  }
  return result;
}

std::string DirectoryPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool IsBareFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool IsContainedRelativePath(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return false;
  if (!name.empty() && name.front() == '/') return false;
  const std::string normalized = NormalizePath(name);
  // Climbs left after normalisation stand at the front: "a/../../b" becomes "../b" and is refused,
  // while "..data" passes because the tested prefix includes the slash.
  return normalized != ".." && normalized.rfind("../", 0) != 0;
}

}  // namespace zud
