// TermDictionary and TermIterator: the term dictionary of an inverted index, mapping each term
// (a byte string) to its value bytes, and the iterator over the terms that begin with a prefix.
//
// Term order: bytes compared as unsigned values, where a string sorts after every longer
// string that begins with it ("abc" before "ab"), as if every term ended with a terminator
// above every byte. TermOrderLess compares in that order.
//
// A dictionary whose bytes turn out damaged answers a lookup with false and an error status
// beside it; an iterator that meets damage ends with an error status. Dictionaries are
// immutable after opening and may serve several threads; iterators belong to one thread and
// must not outlive their dictionary.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_TERM_DICTIONARY_H_
#define ZUD_OFFLINE_SEARCH_INDEX_TERM_DICTIONARY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "strings/memblock.h"
#include "strings/stringpiece.h"
#include "util/status.h"

namespace zud {

class TermIterator {
 public:
  virtual ~TermIterator() = default;
  // The current term; "" when done.
  virtual const std::string& key() const = 0;
  // The current value, a view into memory the dictionary owns; (null, 0) when done.
  virtual std::pair<const char*, size_t> value() const = 0;
  virtual bool done() const = 0;
  // Moves to the next term; nothing when done.
  virtual void Next() = 0;
  // OK unless damaged bytes ended the iteration.
  virtual const Status& status() const = 0;
  // Where the current value's bytes begin among the dictionary's stored bytes, for
  // TermDictionary::ReadStored; -1 when done or when the dictionary keeps no such place.
  virtual int64_t value_position() const { return -1; }
};

class TermDictionary {
 public:
  virtual ~TermDictionary() = default;

  // False when no stored term begins with `key`. Otherwise true, with *completion (when not
  // null) the longest c such that every stored term beginning with key begins with key + c,
  // and *value (when not null) the value of the term key + c, or null when that is no term.
  // Damaged bytes give false and, when `error` is not null, Status(kCodeFailure, 0) there.
  virtual bool Lookup(const std::string& key, std::string* completion,
                      std::unique_ptr<MemBlock>* value, Status* error = nullptr) const = 0;

  // The stored terms that begin with `prefix`, in term order; done at once when there are
  // none. Null when the dictionary cannot be read.
  virtual std::unique_ptr<TermIterator> NewIterator(const std::string& prefix) const = 0;

  // The bytes [offset, offset + length) of the value of the stored term `term`: null when no
  // such term is stored, the range passes the end of its value, or the bytes are damaged.
  // This one reads the whole value; a dictionary that can read a part alone does so.
  virtual std::unique_ptr<MemBlock> ReadValuePart(const std::string& term, uint64_t offset,
                                                  uint64_t length) const;

  // The stored bytes [position, position + length), where a TermIterator's value_position
  // points: the same bytes that ReadValuePart reads for that term, without finding the term
  // again. Null when they cannot be read, or when the dictionary cannot read by position.
  virtual std::unique_ptr<MemBlock> ReadStored(uint64_t position, uint64_t length) const {
    (void)position;
    (void)length;
    return nullptr;
  }
};

// a before b in term order.
bool TermOrderLess(StringPiece a, StringPiece b);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_TERM_DICTIONARY_H_
