// The region and resource natives that every data store behind a handle offers alike
// (nativeOnRegionProcessed, nativeDeleteRegion, nativeDeleteResources): each converts its
// arguments, calls the store's operation of that name and hands the result back. A zero handle
// is reported through NativeHelper.onNotInitialized and answers the native's default.
//
// `Store` is the class behind the handle; it has
//   StatusOr<int64_t> OnRegionProcessed(const std::string&, const std::vector<std::string>&);
//   Status DeleteRegion(const std::string&);
//   Status DeleteResources(const std::vector<std::string>&);
// `Report` says how a native hands a Status to Java: RaiseFailure (void natives: a failure is
// raised as the registered exception) or FailureText (String natives: null for OK, else the
// status text). Natives run on the calling Java thread; the store does its own locking.
#ifndef ZUD_JNI_REGION_NATIVES_H_
#define ZUD_JNI_REGION_NATIVES_H_

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jni/marshal.h"
#include "jni/registration.h"
#include "jni/status_exception.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {
namespace region_natives {

struct RaiseFailure {
  using Result = void;
  static void Default() {}
  static void Of(JNIEnv* env, const Status& status) { ThrowStatusAsJavaException(env, status); }
};

struct FailureText {
  using Result = jstring;
  static jstring Default() { return nullptr; }
  static jstring Of(JNIEnv* env, const Status& status) { return StatusToJavaString(env, status); }
};

// An array of Java byte arrays as byte strings, in array order (null: none).
inline std::vector<std::string> ByteArrays(JNIEnv* env, jobjectArray arrays) {
  std::vector<std::string> out;
  JavaStringArrayToVector(env, arrays, &out);
  return out;
}

// nativeOnRegionProcessed (J[B[[B)J: the byte count; -1 after raising a failure.
template <typename Store>
jlong OnRegionProcessed(JNIEnv* env, jobject self, jlong handle, jbyteArray region_id,
                        jobjectArray resource_ids) {
  if (ReportIfZeroHandle(env, self, handle)) return 0;
  StatusOr<int64_t> bytes = FromHandle<Store>(handle)->OnRegionProcessed(
      JavaByteArrayToString(env, region_id), ByteArrays(env, resource_ids));
  if (!bytes.ok()) {
    ThrowStatusOrException(env, bytes);
    return -1;
  }
  return bytes.value();
}

// nativeDeleteRegion (J[B) with the result form of `Report`.
template <typename Store, typename Report>
typename Report::Result DeleteRegion(JNIEnv* env, jobject self, jlong handle,
                                     jbyteArray region_id) {
  if (ReportIfZeroHandle(env, self, handle)) return Report::Default();
  return Report::Of(env,
                    FromHandle<Store>(handle)->DeleteRegion(JavaByteArrayToString(env, region_id)));
}

// nativeDeleteResources (J[[B) with the result form of `Report`.
template <typename Store, typename Report>
typename Report::Result DeleteResources(JNIEnv* env, jobject self, jlong handle,
                                        jobjectArray resource_ids) {
  if (ReportIfZeroHandle(env, self, handle)) return Report::Default();
  return Report::Of(env, FromHandle<Store>(handle)->DeleteResources(ByteArrays(env, resource_ids)));
}

}  // namespace region_natives
}  // namespace zud

#endif  // ZUD_JNI_REGION_NATIVES_H_
