// PaintResourceStore: the resource archives of the primary directory (one file per archive,
// named by the Base32 form of its name) and their list, "paint-resources.data": the committed
// archives, which serve resources by name, and the pending ones, stored during a transaction
// and made visible by Commit.
//
// The list is loaded lazily; memory is the truth afterwards and every change is written to the
// file at once. A list file that cannot be read fails the operation and is tried again next
// time; only one that does not parse is a failed load (LoadFailed), after which memory starts
// empty. Until a list is written over such a file, resources are not looked up in the empty
// memory: the lookups fail, since the archives the file held are unknown, not absent.
//
// Thread-safe: every operation holds the store's mutex for its whole run, file reads and
// writes included; the store calls no other store.
#ifndef ZUD_OFFLINE_PAINT_PAINT_RESOURCE_STORE_H_
#define ZUD_OFFLINE_PAINT_PAINT_RESOURCE_STORE_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/resource_reader.h"
#include "offline/common/io/system_calls.h"
#include "proto/client/offline_api_protos.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

class PaintResourceStore {
 public:
  static constexpr char kListFileName[] = "paint-resources.data";

  // `primary` and `holder` are borrowed and must outlive the store.
  explicit PaintResourceStore(LocalDirectory* primary,
                              SystemCalls::Holder* holder = SystemCalls::Default());
  PaintResourceStore(const PaintResourceStore&) = delete;
  PaintResourceStore& operator=(const PaintResourceStore&) = delete;
  virtual ~PaintResourceStore();

  // Whether a committed archive (of `set_name`, when it is not empty) holds `name`. 1053
  // while the list file on disk is one that did not parse.
  virtual StatusOr<bool> HasResource(const std::string& name, const std::string& set_name);
  // The bytes of resource `name`. With a set name, the last committed archive of that set
  // holding it serves; without one, the holder of the greatest version, the first of equals.
  // Errors: (kCodeNotFound, 1056) when no archive holds it; 1053 as for HasResource;
  // 1010/1011 from the file name; 1054 when the archive file is missing; the read's failure,
  // also for an entry reaching past the file; 1055 when a ZLIB entry does not inflate to
  // exactly `size` bytes (or states more than its stored bytes can inflate to), or the entry's
  // compression is unknown.
  virtual StatusOr<std::string> FetchResource(const std::string& name,
                                              const std::string& set_name);
  // Stores the archive that `reader` delivers under `resource_id` and lists it pending; an
  // unlisted file of that name is written anew. An archive of that name already listed keeps
  // its one entry, committed or pending: when the download describes it as listed, the payload
  // is compared with the stored file, and a file that is not the payload (damaged, cut, gone)
  // is replaced by it; otherwise nothing changes and the payload is not read. The payload goes
  // through "<name>.tmp", synced and renamed (tried twice), then the directory is synced and,
  // for a new archive, the list written. Errors: the reader's failure (also when it shows
  // while an already listed archive's file is compared; the file then stays as it is);
  // 1047 when its header has no paint archive description; 1048 for an archive without
  // set_name; 1010/1011; 1049 when the ".tmp" file cannot be opened; 1050 when the payload
  // could not be written while the reader reports success (the ".tmp" file is then deleted);
  // 1051 when both renames fail; the directory sync's and the list write's failures (the
  // archive stays listed in memory and its file in place).
  virtual Status AddArchive(const std::string& resource_id, ResourceReader* reader);
  // Removes the archives named in `resource_ids` from both lists, deleting their files (a file
  // already gone is fine), then writes the list. An archive whose file cannot be deleted stays
  // listed (1052); the first failure of the removals and the write is returned.
  virtual Status DeleteArchives(const std::vector<std::string>& resource_ids);
  // Appends the pending archives to the committed ones and writes the list. When the write
  // fails, memory is put back: the archives stay pending, so the commit can be retried.
  virtual Status Commit();
  // Loaded and empty; nothing written.
  virtual void Reset();
  // Loads the list file unless loaded: its read failure, which is retried next time.
  virtual Status Load();
  virtual bool LoadFailed();
  // Both lists empty; false when the list cannot be read.
  virtual bool IsEmpty();

  // The summed file sizes of the committed archives named in `resource_ids` (each id counted
  // for every archive of that name). 1010/1011 from a file name; the size query's failure.
  StatusOr<int64_t> CommittedArchiveBytes(const std::vector<std::string>& resource_ids);

  // A copy of the loaded list (empty when it cannot be read), for tests and the controller.
  lumo_zud_offline::paint::PaintResourceArchiveList archive_list();

  // The entry of `archive` named `name`: a binary search over the entries, which are sorted
  // by name (byte-wise, the shorter of two names with equal common bytes first). Null when
  // there is none.
  static const lumo_zud_offline::paint::PaintResourceArchiveEntry* FindEntry(
      const lumo_zud_offline::paint::PaintResourceArchive& archive, const std::string& name);

 private:
  Status EnsureLoaded() ZUD_REQUIRES(mutex_);
  // EnsureLoaded, then 1053 while the list file on disk is one that did not parse.
  Status EnsureServable() ZUD_REQUIRES(mutex_);
  Status WriteListFile() ZUD_REQUIRES(mutex_);
  // Removes the archives of `list` named in `ids` whose files are gone or deleted; the last
  // failure (a name, or 1052) is returned and that archive stays.
  Status RemoveArchives(
      const std::set<std::string>& ids,
      ::zud::RepeatedPtrField<lumo_zud_offline::paint::PaintResourceArchive>* list)
      ZUD_REQUIRES(mutex_);
  // Reads the payload while its chunks equal the bytes of the stored file `file_name` at the
  // same offsets; the first chunk that differs is backed up, so the reader resumes at byte
  // `*matched`. `*intact` when the file holds exactly the payload. The reader's failure.
  Status MatchStoredFile(const std::string& file_name, ResourceReader* reader, int64_t* matched,
                         bool* intact) ZUD_REQUIRES(mutex_);
  // Writes `file_name` whole through its ".tmp" file: the first `prefix` bytes of the stored
  // file (the payload's bytes that the reader has passed), then the rest of the payload.
  Status StoreArchiveFile(const std::string& file_name, int64_t prefix, ResourceReader* reader)
      ZUD_REQUIRES(mutex_);
  // Copies the first `prefix` bytes of `stored` and then the reader's payload into
  // `temporary`, closed and synced.
  Status WriteTemporaryFile(const std::string& temporary, const std::string& stored,
                            int64_t prefix, ResourceReader* reader) ZUD_REQUIRES(mutex_);

  LocalDirectory* const primary_;
  SystemCalls::Holder* const holder_;
  Mutex mutex_;
  bool loaded_ ZUD_GUARDED_BY(mutex_) = false;
  bool load_failed_ ZUD_GUARDED_BY(mutex_) = false;
  // The list file on disk did not parse, and no list has been written over it since.
  bool list_unparsable_ ZUD_GUARDED_BY(mutex_) = false;
  lumo_zud_offline::paint::PaintResourceArchiveList list_ ZUD_GUARDED_BY(mutex_);
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_RESOURCE_STORE_H_
