// Opens arbitrary bytes as a term dictionary of either encoding (the first byte chooses) and
// runs a few lookups and a bounded iteration.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/labelled_trie_dictionary.h"
#include "offline/search/index/paged_dictionary.h"

namespace {

void Exercise(const zud::TermDictionary& d) {
  // Covers the empty key, keys that extend one another, and the highest byte value. Results are
  // ignored, since arbitrary bytes have no expected answer.
  for (const char* key : {"", "a", "ab", "abc", "\xff", "zz"}) {
    std::string completion;
    std::unique_ptr<zud::MemBlock> value;
    zud::Status error;
    d.Lookup(key, &completion, &value, &error);
  }
  for (const char* prefix : {"", "a"}) {
    std::unique_ptr<zud::TermIterator> it = d.NewIterator(prefix);
    // NewIterator may return null for an unreadable dictionary. The cap of 1000 steps bounds the
    // work whatever the bytes describe.
    for (int i = 0; it != nullptr && i < 1000 && !it->done(); ++i) it->Next();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Must come first: data[0] needs a byte, and size - 1 would wrap around at zero.
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // An even first byte picks the trie, an odd one the paged form; 02 followed by four bytes opens
  // those four as a trie.
  if (data[0] % 2 == 0) {
    auto opened = zud::OpenLabelledTrieDictionary(std::make_unique<zud::StringMemBlock>(bytes));
    if (opened.ok()) Exercise(*opened.value());
  } else {
    std::unique_ptr<zud::TermDictionary> paged =
        zud::OpenPagedDictionary(zud::MemoryByteSource::FromString(bytes));
    if (paged != nullptr) Exercise(*paged);
  }
  return 0;
}
