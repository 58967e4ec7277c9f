/*
 * Answers message ids with texts in the chosen language, taken from embedded catalogs, and falls
 * back to English. SetLocale normalizes the language code and fills two tables, one for the region
 * and one for the language as a whole. GetMessage asks the regional table first, then the language
 * table, and finally returns the caller's English text. The tables point into their catalog's
 * buffer, so a text they return is valid only until SetLocale switches to another locale.
 */
#include "offline/routing/describer/localizer.h"

#include <cstring>
#include <limits>

#include "i18n/identifiers/language_info.h"
#include "regex/quorl.h"

namespace zud {
namespace {

// Takes the region's place in the path of a language-wide catalog. SetLocale skips the regional
// load for it, so the same catalog is not read twice.
constexpr char kAllRegions[] = "ALL";

// Group 1 is the language and group 3 a two-letter region; what follows a second separator is
// ignored. It accepts lower case only, so the input is lowered first.
LazyQuorl language_code_pattern = {
    "([a-z][a-z][a-z]?)([-_]([a-z][a-z])([-_].*)?)?", 0, nullptr, {kOnceIdle}};

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A record's id: the digits [begin, end) as a signed 32-bit number, or false.
bool ParseId(const char* begin, const char* end, int32_t* id) {
  // Wider than the result: the value is checked after each digit, so it stays below about 2.2e10
  // and cannot overflow.
  int64_t value = 0;
  for (const char* p = begin; p < end; ++p) {
    value = value * 10 + (*p - '0');
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  *id = static_cast<int32_t>(value);
  return true;
}

}  // namespace

const char* MessageCatalog::Find(int32_t id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second;
}

void MessageCatalog::Clear() {
  // The texts point into buffer_, so they go first. clear() alone may keep the capacity;
  // shrink_to_fit asks for its release.
  texts_.clear();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

std::string MessageCatalogPath(const std::string& language, const std::string& region) {
  return "offline/routing/localization/" + language + "_" + region + "/messages.offline_catalog";
}

// A record is an id in digits, one separator byte, the text and a NUL. Loading is all or nothing:
// one malformed record empties the catalog, while an empty resource succeeds with no texts.
Status LoadMessageCatalog(const std::string& path, const EmbeddedResourceReader& reader,
                          MessageCatalog* catalog) {
  catalog->Clear();
  Status read = reader.ReadResource(path, &catalog->buffer_);
  if (!read.ok()) {
    catalog->Clear();
    return read;
  }
  const char* const end = catalog->buffer_.data() + catalog->buffer_.size();
  const char* at = catalog->buffer_.data();
  bool malformed = false;
  while (at < end && !malformed) {
    const char* digits_end = at;
    while (digits_end < end && *digits_end >= '0' && *digits_end <= '9') ++digits_end;
    if (digits_end == end) {
      malformed = true;  // the digits run to the end
      break;
    }
    const char* text = digits_end + 1;  // the separator is skipped whatever it is
    int32_t id = 0;
    // A record without digits, or with an id above 2147483647, is skipped up to its NUL. The
    // search then starts at the separator, since that byte may itself be the NUL.
    const char* scan = digits_end;
    if (digits_end != at && text < end && ParseId(at, digits_end, &id)) {
      catalog->texts_[id] = text;  // a later record of the same id wins
      scan = text;
    }
    const void* nul = std::memchr(scan, '\0', static_cast<size_t>(end - scan));
    if (nul == nullptr) {
      malformed = true;  // a record without its NUL
      break;
    }
    at = static_cast<const char*>(nul) + 1;
  }
  if (malformed) {
    catalog->Clear();
    return Status(kCodeFailure, 0);
  }
  return Status();
}

// Either output may be null, and both are emptied before any check, so they are empty on failure.
// "PT_br" gives "pt-BR" and "BR".
bool NormalizeLanguageCodeForDescriber(const std::string& code, std::string* language,
                                       std::string* region) {
  if (language != nullptr) language->clear();
  if (region != nullptr) region->clear();
  if (code.empty()) return false;
  std::string lower = AsciiLower(code);
  StringPiece groups[4];
  if (!language_code_pattern.LazyInitGet()->Match(lower, 0, static_cast<int64_t>(lower.size()),
                                                  Quorl::kAnchorBoth, groups, 4)) {
    return false;
  }
  std::string base(groups[1].data(), groups[1].size());
  std::string region_part(groups[3].data(), groups[3].size());
  if (base == "nb") {
    base = "no";
  } else if (base == "zh") {
    // Only cn and sg select zh-CN; plain "zh" and "zh-HK" become zh-TW.
    base = region_part == "cn" || region_part == "sg" ? "zh-CN" : "zh-TW";
  } else if (base == "pt") {
    if (region_part == "br") base = "pt-BR";
    if (region_part == "pt") base = "pt-PT";
  }
  if (language != nullptr) *language = base;
  if (region != nullptr) *region = AsciiUpper(region_part);
  return true;
}

Localizer::Localizer() : Localizer(std::make_unique<EmbeddedResourceReader>()) {}

Localizer::Localizer(std::unique_ptr<EmbeddedResourceReader> reader)
    : reader_(std::move(reader)), locale_(LanguageInfo::GetLangCodeEn()) {}

Localizer::~Localizer() = default;

void Localizer::SetLocale(const std::string& language, const std::string& region) {
  std::string normalized;
  // An unusable code keeps the previous locale and its tables.
  if (!NormalizeLanguageCodeForDescriber(language, &normalized, nullptr)) return;
  std::string upper_region = AsciiUpper(region);
  // Compared after normalizing, so a mere difference in case neither reloads the catalogs nor
  // invalidates texts handed out earlier.
  if (normalized == language_ && upper_region == region_) return;
  regional_table_.Clear();
  language_table_.Clear();
  language_ = normalized;
  region_ = upper_region;
  // A missing or bad catalog leaves its table empty: those ids answer in English.
  if (region_ != kAllRegions) {
    LoadMessageCatalog(MessageCatalogPath(language_, region_), *reader_, &regional_table_);
  }
  // English has no language-wide load because the callers supply the English texts themselves.
  if (language_ != "en") {
    LoadMessageCatalog(MessageCatalogPath(language_, kAllRegions), *reader_, &language_table_);
  }
  locale_ = LanguageInfo::GetInstance()->FromOtherNonStrict(language_ + "-" + region_);
}

const char* Localizer::GetMessageOrDefault(bool english_only, int32_t id,
                                           const char* english) const {
  return english_only ? english : GetMessage(id, english);
}

const char* Localizer::GetMessage(int32_t id, const char* english) const {
  if (const char* text = regional_table_.Find(id)) return text;
  if (const char* text = language_table_.Find(id)) return text;
  return english;
}

}  // namespace zud
