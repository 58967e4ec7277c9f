// The tokenizer library's sets of URL prefixes: the schemes "http", "https", "ftp" and the host
// prefixes "m", "www", "www1", "ww2", "www2". No tokenizer of this library consults them; they
// are built with the tokenizer's other constant records.
//
// Thread-safety: each set is created on first use (the library's load makes that use), read
// without locks afterwards, and destroyed at process exit.
#ifndef ZUD_TOKENIZER_URL_PREFIXES_H_
#define ZUD_TOKENIZER_URL_PREFIXES_H_

#include <string>
#include <unordered_set>

namespace zud {

const std::unordered_set<std::string>& UrlSchemes();
const std::unordered_set<std::string>& UrlHostPrefixes();

}  // namespace zud

#endif  // ZUD_TOKENIZER_URL_PREFIXES_H_
