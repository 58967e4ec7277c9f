// Natives of com.vexora.android.apps.zud.offline.backends.OfflineSearchNativeImpl: the offline
// search facade behind a handle. Every native checks its handle: 0 is reported through
// NativeHelper.onNotInitialized and the native returns its type's default. Request natives
// answer two byte arrays (the response, and the failure's text or null) and give null without
// an exception for bytes that do not parse; processing natives raise failed statuses as the
// registered Java exception.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "jni/marshal.h"
#include "jni/message/message_marshal.h"
#include "jni/region_natives.h"
#include "jni/registration.h"
#include "jni/status_exception.h"
#include "offline/search/offline_search_facade.h"
#include "proto/client/offline_api_protos.pb.h"

namespace zud {
namespace {

using lumo_zud_offline::common::RequestContext;

ClassSlot search_class;

// Does no check of its own, so callers must pass the handle through ReportIfZeroHandle first. The
// type must stay the one turned into a handle in NativeInitController.
OfflineSearchFacade* Facade(jlong handle) { return FromHandle<OfflineSearchFacade>(handle); }

// Answers one message that holds both the handle and the problem texts. Problems do not prevent a
// handle: a facade whose roots or index failed is still returned and has to be destroyed like any
// other.
jbyteArray NativeInitController(JNIEnv* env, jobject /*self*/, jstring secure_root,
                                jstring bulk_root) {
  lumo_zud_offline::OfflineBackingObject answer;
  std::vector<std::string> problems;
  std::string secure, bulk;
  // Both paths are converted before the facade exists, so a bad path leaves nothing to clean up.
  // The second is not tried after the first has failed.
  if (!JavaStringToPathOrThrow(env, secure_root, &secure) ||
      !JavaStringToPathOrThrow(env, bulk_root, &bulk)) {
    return nullptr;
  }
  std::unique_ptr<OfflineSearchFacade> facade =
      OfflineSearchFacade::Create(secure, bulk, &problems);
  for (std::string& problem : problems) answer.add_problems(std::move(problem));
  // release() gives up ownership: from here the facade lives until NativeDestroyController deletes
  // it. The cast keeps the bits of a handle that is negative as a jlong, for example -1 becomes
  // 2^64 - 1.
  answer.set_handle(static_cast<uint64_t>(ToHandle(facade.release())));
  return ProtoToJavaByteArray(env, answer);
}

// The handle is dead after this. No lock is taken here, so the caller must make sure that no other
// native is still running on it and that routing no longer uses it.
void NativeDestroyController(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  delete Facade(handle);
}

// The request natives: (context bytes, request bytes) -> the facade operation's answer.
template <typename Request, typename Response, typename Operation>
jobjectArray Answer(JNIEnv* env, jobject self, jlong handle, jbyteArray context_bytes,
                    jbyteArray request_bytes, Operation operation) {
  // Checked before any parsing, so a zero handle is reported even when the byte arrays are bad as
  // well.
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  RequestContext context;
  Request request;
  if (!JavaBytesToProto(env, context_bytes, &context) ||
      !JavaBytesToProto(env, request_bytes, &request)) {
    return nullptr;
  }
  Response response;
  // A call through a pointer to a virtual member still dispatches virtually, so an override in a
  // subclass is the one that runs. The response is marshalled along with the status whether or not
  // the operation succeeded.
  const Status status = (Facade(handle)->*operation)(context, request, &response);
  return ProtosToJavaByteArrays(env, response, status);
}

jobjectArray NativeSearch(JNIEnv* env, jobject self, jlong handle, jbyteArray context,
                          jbyteArray request) {
  // Request and Response are spelled out because Answer creates both itself; only the operation's
  // type is deduced. They must match the parameter types of the member passed, or the call does
  // not compile.
  return Answer<VelkinSearchRequestProto, VelkinSearchResponseProto>(
      env, self, handle, context, request, &OfflineSearchFacade::Search);
}

jobjectArray NativeSuggest(JNIEnv* env, jobject self, jlong handle, jbyteArray context,
                           jbyteArray request) {
  return Answer<VelkinSuggestRequestProto, VelkinSuggestResponseProto>(
      env, self, handle, context, request, &OfflineSearchFacade::Suggest);
}

jobjectArray NativePlaceDetails(JNIEnv* env, jobject self, jlong handle, jbyteArray context,
                                jbyteArray request) {
  return Answer<VelkinPlaceDetailsRequestProto, VelkinPlaceDetailsResponseProto>(
      env, self, handle, context, request, &OfflineSearchFacade::GetPlaceDetails);
}

jobjectArray NativeLocationDetails(JNIEnv* env, jobject self, jlong handle, jbyteArray context,
                                   jbyteArray request) {
  return Answer<VelkinLocationDetailsRequestProto, VelkinLocationDetailsResponseProto>(
      env, self, handle, context, request, &OfflineSearchFacade::GetLocationDetails);
}

void NativeProcessResourceFile(JNIEnv* env, jobject self, jlong handle, jbyteArray resource_id,
                               jstring path, jbyteArray key, jbyteArray verification,
                               jbyteArray parameter_bytes) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  OfflineSearchParameters parameters;
  if (!JavaBytesToProto(env, parameter_bytes, &parameters)) {
    // The same status that the facade's ProcessResourceFile gives when no parameters were set, so
    // Java sees one failure for both cases.
    ThrowStatusAsJavaException(env, Status(kCodeFailure, 0));
    // Raising a Java exception does not leave native code; without this return the file would
    // still be processed, with parameters that failed to parse.
    return;
  }
  std::string file;
  if (!JavaStringToPathOrThrow(env, path, &file)) return;
  // Handed over without testing it first, as in the natives below; a successful status raises
  // nothing. Id, key and verification come as byte arrays, so they need not be valid text, unlike
  // the path.
  ThrowStatusAsJavaException(
      env, Facade(handle)->ProcessResourceFileWith(
               JavaByteArrayToString(env, resource_id), file,
               JavaByteArrayToString(env, key), JavaByteArrayToString(env, verification),
               parameters));
}

void NativeProcessCachedPlacesData(JNIEnv* env, jobject self, jlong handle, jbyteArray bytes) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(
      env, Facade(handle)->ProcessCachedPlacesData(JavaByteArrayToString(env, bytes)));
}

void NativeDeleteCachedPlacesData(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Facade(handle)->DeleteCachedPlacesData());
}

void NativeOnProcessingFinished(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Facade(handle)->OnProcessingFinished());
}

// Empties the store but keeps the facade: the handle stays valid and still needs
// NativeDestroyController.
void NativeDeleteAllData(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Facade(handle)->DeleteAllData());
}

jboolean NativeHasActiveRegions(JNIEnv* env, jobject self, jlong handle) {
  // False thus stands for a zero handle as well as for no active regions; only the report tells
  // them apart.
  if (ReportIfZeroHandle(env, self, handle)) return JNI_FALSE;
  return Facade(handle)->HasActiveRegions() ? JNI_TRUE : JNI_FALSE;
}

jbyteArray NativeLogOfflineState(JNIEnv* env, jobject self, jlong handle, jboolean verbose) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return StdStringToJavaByteArray(env, Facade(handle)->LogOfflineState(verbose == JNI_TRUE));
}

// Names and signatures must match the Java declarations exactly, or registration fails. In
// "(J[B[B)[[B", J is the handle, each [B a byte array, and [[B the returned pair of arrays.
// Parentheses around the region templates with two arguments keep the preprocessor from splitting
// them at the comma. The region natives are shared templates, bound here to this facade.
const JNINativeMethod kSearchMethods[] = {
    ZUD_JNI_METHOD("nativeInitController", "(Ljava/lang/String;Ljava/lang/String;)[B",
                   NativeInitController),
    ZUD_JNI_METHOD("nativeDestroyController", "(J)V", NativeDestroyController),
    ZUD_JNI_METHOD("nativeSearch", "(J[B[B)[[B", NativeSearch),
    ZUD_JNI_METHOD("nativeSuggest", "(J[B[B)[[B", NativeSuggest),
    ZUD_JNI_METHOD("nativePlaceDetails", "(J[B[B)[[B", NativePlaceDetails),
    ZUD_JNI_METHOD("nativeLocationDetails", "(J[B[B)[[B", NativeLocationDetails),
    ZUD_JNI_METHOD("nativeProcessResourceFile", "(J[BLjava/lang/String;[B[B[B)V",
                   NativeProcessResourceFile),
    ZUD_JNI_METHOD("nativeProcessCachedPlacesData", "(J[B)V", NativeProcessCachedPlacesData),
    ZUD_JNI_METHOD("nativeDeleteCachedPlacesData", "(J)V", NativeDeleteCachedPlacesData),
    ZUD_JNI_METHOD("nativeOnRegionProcessed", "(J[B[[B)J",
                   region_natives::OnRegionProcessed<OfflineSearchFacade>),
    ZUD_JNI_METHOD("nativeDeleteRegion", "(J[B)V",
                   (region_natives::DeleteRegion<OfflineSearchFacade,
                                                 region_natives::RaiseFailure>)),
    ZUD_JNI_METHOD("nativeDeleteResources", "(J[[B)V",
                   (region_natives::DeleteResources<OfflineSearchFacade,
                                                    region_natives::RaiseFailure>)),
    ZUD_JNI_METHOD("nativeOnProcessingFinished", "(J)V", NativeOnProcessingFinished),
    ZUD_JNI_METHOD("nativeDeleteAllData", "(J)V", NativeDeleteAllData),
    ZUD_JNI_METHOD("nativeHasActiveRegions", "(J)Z", NativeHasActiveRegions),
    ZUD_JNI_METHOD("nativeLogOfflineState", "(JZ)[B", NativeLogOfflineState),
};

}  // namespace
}  // namespace zud

// The one native that the VM finds by its exported name, which spells out the Java package and
// class, so renaming either breaks the lookup. It must run before the others are called: they sit
// in an anonymous namespace and are reachable only through the table registered here.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_offline_backends_OfflineSearchNativeImpl_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::search_class, zud::kSearchMethods);
}
