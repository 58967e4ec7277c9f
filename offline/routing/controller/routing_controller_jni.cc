// Natives of com.vexora.android.apps.zud.offline.backends.OfflineRoutingControllerImpl: a
// RoutingController behind a handle. Every native checks its handle: 0 is reported through
// NativeHelper.onNotInitialized and the native returns its type's default (null, false, 0 or
// nothing). The String natives return null on success and the failure's Status::ToString
// text otherwise; the others raise failures as the registered Java exception.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "jni/region_natives.h"
#include "offline/routing/controller/controller_natives_internal.h"
#include "offline/routing/controller/routing_controller.h"

namespace zud {
namespace {

using namespace controller_natives;  // NOLINT: the shared natives of both tables

ClassSlot routing_controller_class;

// The cast is unchecked: the handle must be one that NativeInitRouting returned and
// NativeDestroyRouting has not yet deleted. Callers rule out 0 first.
RoutingController* Controller(jlong handle) { return FromHandle<RoutingController>(handle); }

// Returns 0 with a Java exception pending on any failure. The lookup stays owned by the search
// side, so Java must destroy this controller before the object behind `lookup`.
jlong NativeInitRouting(JNIEnv* env, jobject /*self*/, jstring first_path, jstring second_path,
                        jlong lookup) {
  std::string metadata, data;
  // The || stops at the first path that fails: an exception is then pending, and most JNI
  // functions must not be called in that state.
  if (!JavaStringToPathOrThrow(env, first_path, &metadata) ||
      !JavaStringToPathOrThrow(env, second_path, &data)) {
    return 0;
  }
  StatusOr<std::unique_ptr<RoutingController>> controller =
      RoutingController::Create(metadata, data, FromHandle<WaypointLookup>(lookup));
  if (!controller.ok()) {
    // Raising a Java exception does not leave the native function; it takes effect once control is
    // back in Java, hence the explicit return.
    ThrowStatusOrException(env, controller);
    return 0;
  }
  // From here the Java handle owns the controller, and NativeDestroyRouting is the matching
  // delete.
  return ToHandle(controller.ValueOrDie().release());
}

// No other native may be running on this handle or use it later: the delete also destroys the
// mutex that calls hold or wait on. The Java side's copy of the handle is not reset here.
void NativeDestroyRouting(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  delete Controller(handle);
}

// Blocks until the expensive initialization has run, so Java should not call it on the thread that
// still has to start that.
jbyteArray NativeGetDirections(JNIEnv* env, jobject self, jlong handle, jbyteArray context_bytes,
                               jbyteArray request_bytes) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  zud::directions::VelkinDirectionsResponseProto response;
  PrepareResponse(&response);
  lumo_zud_offline::common::RequestContext context;
  zud::directions::VelkinDirectionsRequestProto request;
  // Bytes that do not parse yield no status of their own, so a bad context and a bad request both
  // surface as (kCodeFailure, 0).
  if (!JavaBytesToProto(env, context_bytes, &context) ||
      !JavaBytesToProto(env, request_bytes, &request)) {
    ThrowStatusAsJavaException(env, Status(kCodeFailure, 0));
    return nullptr;
  }
  // Only a failed call raises. Finding no route is an OK result: over an empty store the response
  // comes back with directions status 4, which Java has to read for itself. No statistics are
  // collected for Java, hence the null.
  if (ThrowStatusAsJavaException(
          env, Controller(handle)->GetDirections(context, request, &response, nullptr))) {
    return nullptr;
  }
  return ProtoToJavaByteArray(env, response);
}

// After a null result, resource and region calls on this handle join the transaction until the
// commit. A failure text may still leave the transaction flag set, so Java needs the commit in
// that case too.
jstring NativeTransactionBegin(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return StatusToJavaString(env, Controller(handle)->BeginTransaction());
}

// A failure text also ends the transaction, and a new Begin is accepted. Whether the edits survive
// depends on the cause: a failed index write drops them, while a failed sync of the data directory
// keeps them for the next commit.
jstring NativeTransactionCommit(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return StatusToJavaString(env, Controller(handle)->CommitTransaction());
}

// Identifier, key and verification are byte arrays because they are binary, such as a serialized
// identifier message; a Java String could not carry them unchanged.
jstring NativeProcessResourceFile(JNIEnv* env, jobject self, jlong handle, jbyteArray identifier,
                                  jstring path, jbyteArray key, jbyteArray verification) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  StatusOr<std::string> file = JavaStringToPath(env, path);
  // A bad path is returned as text and not thrown, unlike in NativeInitRouting, so that callers
  // have one way to see a failure.
  if (!file.ok()) return StatusToJavaString(env, std::move(file).status());
  return StatusToJavaString(
      env, Controller(handle)->ProcessResourceFile(
               JavaByteArrayToString(env, identifier), file.value(),
               JavaByteArrayToString(env, key), JavaByteArrayToString(env, verification)));
}

// Between Begin and Commit this returns a failure text and deletes nothing; commit first.
jstring NativeDeleteAllData(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return StatusToJavaString(env, Controller(handle)->DeleteAllData());
}

jstring NativeOnProcessingFinished(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return StatusToJavaString(env, Controller(handle)->OnProcessingFinished());
}

// Each signature must match the Java declaration exactly, or registration fails. "(J[B[[B)J" reads
// as long handle, byte[], byte[][], returning long; the receiver object is not listed. Entries
// returning Ljava/lang/String; report failure as text, the others throw. Template functions with
// two arguments stand in parentheses because the preprocessor would otherwise split the macro's
// arguments at their comma.
const JNINativeMethod kRoutingControllerMethods[] = {
    ZUD_JNI_METHOD("nativePerformExpensiveInitialization", "(J)Z",
                   NativePerformExpensiveInitialization<RoutingController>),
    ZUD_JNI_METHOD("nativeGetDirections", "(J[B[B)[B", NativeGetDirections),
    ZUD_JNI_METHOD("nativeInitRouting", "(Ljava/lang/String;Ljava/lang/String;J)J",
                   NativeInitRouting),
    ZUD_JNI_METHOD("nativeDestroyRouting", "(J)V", NativeDestroyRouting),
    ZUD_JNI_METHOD("nativeTransactionBegin", "(J)Ljava/lang/String;", NativeTransactionBegin),
    ZUD_JNI_METHOD("nativeTransactionCommit", "(J)Ljava/lang/String;", NativeTransactionCommit),
    ZUD_JNI_METHOD("nativeProcessResourceFile", "(J[BLjava/lang/String;[B[B)Ljava/lang/String;",
                   NativeProcessResourceFile),
    ZUD_JNI_METHOD("nativeOnRegionProcessed", "(J[B[[B)J",
                   region_natives::OnRegionProcessed<RoutingController>),
    ZUD_JNI_METHOD("nativeDeleteRegion", "(J[B)Ljava/lang/String;",
                   (region_natives::DeleteRegion<RoutingController, region_natives::FailureText>)),
    ZUD_JNI_METHOD("nativeDeleteResources", "(J[[B)Ljava/lang/String;",
                   (region_natives::DeleteResources<RoutingController,
                                                    region_natives::FailureText>)),
    ZUD_JNI_METHOD("nativeDeleteAllData", "(J)Ljava/lang/String;", NativeDeleteAllData),
    ZUD_JNI_METHOD("nativeOnProcessingFinished", "(J)Ljava/lang/String;",
                   NativeOnProcessingFinished),
    ZUD_JNI_METHOD("nativeBeginRoadGraphTileWork", "(J)V",
                   NativeBeginRoadGraphTileWork<RoutingController>),
    ZUD_JNI_METHOD("nativeEndRoadGraphTileWork", "(J)V",
                   NativeEndRoadGraphTileWork<RoutingController>),
    ZUD_JNI_METHOD("nativeGetAvailableVersionsForSnaptile", "(JII)[I",
                   NativeGetAvailableVersionsForSnaptile<RoutingController>),
    ZUD_JNI_METHOD("nativeGetLocalizedSnaptile", "(JLjava/lang/String;Ljava/lang/String;III)[B",
                   NativeGetLocalizedSnaptile<RoutingController>),
    ZUD_JNI_METHOD("nativeGetSnaptileMetadata", "(JI)[B",
                   NativeGetSnaptileMetadata<RoutingController>),
    ZUD_JNI_METHOD("nativeGetReroute", "(J[B[B[B[BI)[B", NativeGetReroute<RoutingController>),
};

}  // namespace
}  // namespace zud

// Exported under its full JNI name so that the runtime can find it by symbol. The other natives
// sit in an unnamed namespace and become reachable only through this registration, so Java must
// call it before any of them.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_offline_backends_OfflineRoutingControllerImpl_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::routing_controller_class,
                                   zud::kRoutingControllerMethods);
}
