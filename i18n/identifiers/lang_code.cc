/*
 * Formats a handle for diagnostics; null and the root code both show an empty tag and differ only
 * in the address.
 */
#include "i18n/identifiers/lang_code.h"

#include "strings/stringprintf.h"

namespace zud {

std::string LangCode::DebugString() const {
  return StringPrintf("{LangCode %p \"%s\"}", static_cast<const void*>(data_),
                      data_ == nullptr ? "" : data_->tag.c_str());
}

}  // namespace zud
