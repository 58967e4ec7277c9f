// ResourceKeyInfo: how one stored search file is enciphered (key, nonce, cipher kind, block
// size), as its resource record in the index descriptor gives it. It is the data store's
// EncryptionParams under the name the search code uses. Plain value; the key is secret and
// never goes into a log line or a status text.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_RESOURCE_KEY_INFO_H_
#define ZUD_OFFLINE_SEARCH_INDEX_RESOURCE_KEY_INFO_H_

#include "offline/common/io/encryption_params.h"

namespace zud {

using ResourceKeyInfo = EncryptionParams;

// True when the file is enciphered: a non-empty key and a kind other than 0.
inline bool IsEncryptedResource(const ResourceKeyInfo& info) {
  return !info.key.empty() && info.kind != kEncryptionNone;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_RESOURCE_KEY_INFO_H_
