// Localizer: the text of every numbered message of the route describer, from two built-in
// catalogs chosen by language and region, falling back to the English wording that the call
// site passes with the id.
//
// A MessageCatalog holds one inflated catalog (records "<id><separator><text>\0") and maps ids to
// the texts inside it. One Localizer serves one response on one thread; nothing is locked. The
// pattern of NormalizeLanguageCodeForDescriber is compiled once, race-free.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_LOCALIZER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_LOCALIZER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "i18n/identifiers/lang_code.h"
#include "offline/routing/describer/embedded_resource_reader.h"
#include "offline/routing/describer/english_messages.h"
#include "util/status.h"

namespace zud {

class MessageCatalog {
 public:
  // The text of `id`, NUL-terminated, valid until the catalog is cleared or reloaded; null
  // when absent.
  const char* Find(int32_t id) const;
  size_t size() const { return texts_.size(); }
  void Clear();

 private:
  friend Status LoadMessageCatalog(const std::string& path, const EmbeddedResourceReader& reader,
                                   MessageCatalog* catalog);

  std::string buffer_;
  std::unordered_map<int32_t, const char*> texts_;
};

// "offline/routing/localization/" + language + "_" + region + "/messages.offline_catalog".
std::string MessageCatalogPath(const std::string& language, const std::string& region);

// Clears `catalog` and fills it from the resource at `path`. The reader's status when the read
// fails; code 2 (detail 0), with the catalog left empty, when the bytes are malformed: digits
// running to the end, or a text without its terminating NUL. Records without digits, without a
// text or with an id beyond int32 are skipped; of an id given twice the later text wins.
Status LoadMessageCatalog(const std::string& path, const EmbeddedResourceReader& reader,
                          MessageCatalog* catalog);

// Turns a language tag ("pt-br", "zh_HK", "nb-NO") into the language part of a catalog name
// ("pt-BR", "zh-TW", "no") and its upper-case two-letter region (possibly empty). False, with
// the given outputs empty, for an empty code or one that is not a two- or three-letter language
// optionally followed by a two-letter region and anything after a further separator.
bool NormalizeLanguageCodeForDescriber(const std::string& code, std::string* language,
                                       std::string* region);

class Localizer {
 public:
  // English only until SetLocale loads a catalog; reads the built-in resources.
  Localizer();
  // The same over `reader` (tests inject theirs).
  explicit Localizer(std::unique_ptr<EmbeddedResourceReader> reader);
  virtual ~Localizer();
  Localizer(const Localizer&) = delete;
  Localizer& operator=(const Localizer&) = delete;

  // Selects the catalogs of a language tag and a region ("ALL" for none). An unparsable
  // language changes nothing, and so do the current codes again. Otherwise loads the regional
  // catalog (unless the region is "ALL") and the language's own catalog (unless the language is
  // "en"); a catalog that is missing or bad stays empty and its ids answer in English.
  void SetLocale(const std::string& language, const std::string& region);

  // The English wording itself when `english_only`, else GetMessage.
  virtual const char* GetMessageOrDefault(bool english_only, int32_t id,
                                          const char* english) const;
  // The regional catalog's text, else the language catalog's, else `english` (the pointer
  // passed in). Texts stay valid until a SetLocale that changes the locale.
  virtual const char* GetMessage(int32_t id, const char* english) const;
  const char* GetMessage(const MessageWording& message) const {
    return GetMessage(message.id, message.english);
  }

  virtual const char* language() const { return language_.c_str(); }
  virtual const char* region() const { return region_.c_str(); }
  virtual LangCode locale() const { return locale_; }

 private:
  std::unique_ptr<EmbeddedResourceReader> reader_;
  std::string language_ = "en";
  std::string region_ = "ALL";
  LangCode locale_;
  MessageCatalog regional_table_;
  MessageCatalog language_table_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_LOCALIZER_H_
