/*
 * Turns an inverted-index file into a term dictionary in three steps: the trailing descriptor is
 * cut off, it is parsed, and its format flags pick the reader for the bytes that remain. A trie is
 * held in memory whole and takes over the file along with its bytes, while the paged reader is
 * handed the open file with no payload read here.
 */
#include "offline/search/index/term_dictionary_opener.h"

#include <string>
#include <utility>

#include "offline/search/index/labelled_trie_dictionary.h"
#include "offline/search/index/paged_dictionary.h"
#include "offline/search/index/trailing_descriptor.h"

namespace zud {
namespace {

// Keeps the file and the block of its bytes alive as long as the trie's view of them.
struct TrieStorage {
  // Members are destroyed in reverse order, so the block is released before the file it may have
  // been read from.
  std::unique_ptr<ByteSource> file;
  std::shared_ptr<const MemBlock> block;
};

}  // namespace

StatusOr<std::unique_ptr<TermDictionary>> OpenTermDictionary(
    std::unique_ptr<ByteSource> file,
    lumo_zud_offline::search::InvertedIndexDescriptorProto* descriptor,
    std::shared_ptr<const MemBlock>* trie_region) {
  if (file == nullptr) return Status(kCodeFailure, 0);
  std::string bytes;
  if (!SplitTrailingDescriptor(&file, &bytes)) return Status(kCodeFailure, 0);
  if (!descriptor->ParseFromString(bytes)) return Status(kCodeFailure, 0);
  if (descriptor->format().trie_dictionary()) {
    auto storage = std::make_shared<TrieStorage>();
    const int64_t size = file->Size();
    if (trie_region != nullptr && *trie_region != nullptr && size >= 0 &&
        (*trie_region)->length() == static_cast<size_t>(size)) {
      storage->block = *trie_region;
    } else {
      std::unique_ptr<MemBlock> read = file->ReadRange(0, size);
      if (read == nullptr) return Status(kCodeFailure, 0);
      if (trie_region != nullptr) {
        *trie_region =
            std::make_shared<StringMemBlock>(std::string(read->data(), read->length()));
        storage->block = *trie_region;
      } else {
        storage->block = std::move(read);
      }
    }
    storage->file = std::move(file);
    // The raw pointer is taken before storage is moved into the call: the order in which arguments
    // are evaluated is unspecified, so storage may already be empty when data() and length() run.
    const MemBlock* block = storage->block.get();
    return OpenLabelledTrieDictionary(
        NewSharedMemoryBlock(std::move(storage), block->data(), block->length()));
  }
  if (descriptor->format().paged_dictionary()) {
    std::unique_ptr<TermDictionary> paged = OpenPagedDictionary(std::move(file));
    if (paged == nullptr) return Status(kCodeFailure, 0);
    return paged;
  }
  return Status(kCodeFailure, 0);
}

}  // namespace zud
