// Detail codes of the JNI bridge's Status values: Java arguments the bridge refuses before
// any subsystem sees them. All come with kCodeFailure.
//
// The range 4200 to 4219 is the bridge's.
#ifndef ZUD_JNI_JNI_DETAIL_CODES_H_
#define ZUD_JNI_JNI_DETAIL_CODES_H_

namespace zud {

// A Java string that is to name a file or directory.
constexpr int kJniPathNotUnicode = 4200;  // an unpaired surrogate: no Unicode text
constexpr int kJniPathHoldsNul = 4201;    // U+0000, which no file name may hold

}  // namespace zud

#endif  // ZUD_JNI_JNI_DETAIL_CODES_H_
