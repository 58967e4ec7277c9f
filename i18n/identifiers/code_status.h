// The classification that every identifier converter gives a text or a code.
#ifndef ZUD_I18N_IDENTIFIERS_CODE_STATUS_H_
#define ZUD_I18N_IDENTIFIERS_CODE_STATUS_H_

namespace zud {

enum CodeStatus {
  ILLFORMED = 0,    // not even the shape of a code
  UNKNOWN = 1,      // well-formed but not known
  PRIVATE_USE = 2,
  DEPRECATED = 3,
  REGULAR = 4,
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_CODE_STATUS_H_
