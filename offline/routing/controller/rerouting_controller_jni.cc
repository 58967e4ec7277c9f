// Natives of com.vexora.android.apps.zud.offline.backends.OfflineReroutingController: a
// ReroutingController behind a handle. Every native but nativeInitRerouting checks its handle:
// 0 is reported through NativeHelper.onNotInitialized and the native returns its type's
// default. Failures are raised as the registered Java exception.
#include <jni.h>

#include <memory>
#include <string>

#include "offline/routing/controller/controller_natives_internal.h"
#include "offline/routing/controller/rerouting_controller.h"

namespace zud {
namespace {

using namespace controller_natives;  // NOLINT: the shared natives of both tables

ClassSlot rerouting_controller_class;

// Turns a handle back into its controller. The handle must come from NativeInitRerouting and not
// have been destroyed yet; the natives below rule out 0 before calling this.
ReroutingController* Controller(jlong handle) { return FromHandle<ReroutingController>(handle); }

jlong NativeInitRerouting(JNIEnv* env, jobject /*self*/, jstring first_path,
                          jstring second_path) {
  std::string first, second;
  // The || stops at the first path that fails, so the second is not converted while a Java
  // exception is already pending. The 0 returned then is never seen by Java, because the exception
  // is thrown instead.
  if (!JavaStringToPathOrThrow(env, first_path, &first) ||
      !JavaStringToPathOrThrow(env, second_path, &second)) {
    return 0;
  }
  StatusOr<std::unique_ptr<ReroutingController>> controller =
      ReroutingController::Create(first, second);
  if (!controller.ok()) {
    ThrowStatusOrException(env, controller);
    return 0;
  }
  // release() gives up C++ ownership: from here the controller lives until the Java side passes
  // the handle to NativeDestroyRerouting.
  return ToHandle(controller.ValueOrDie().release());
}

void NativeDestroyRerouting(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  // The handle dangles afterwards. The Java side must not use it again, nor destroy it while
  // another native is still working on it.
  delete Controller(handle);
}

void NativeAddRoadGraphTile(JNIEnv* env, jobject self, jlong handle, jbyteArray tile,
                            jint dataset_version, jlong stamp) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  // The string made from the Java array is a temporary that lives until the whole statement ends,
  // so its bytes stay valid throughout the call.
  ThrowStatusAsJavaException(env, Controller(handle)->AddRoadGraphTile(
                                      JavaByteArrayToString(env, tile), dataset_version, stamp));
}

void NativeExpireAllRoadGraphTilesOlderThan(JNIEnv* env, jobject self, jlong handle,
                                            jlong limit) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Controller(handle)->ExpireAllRoadGraphTilesOlderThan(limit));
}

// JNI matches a native by name and signature, so each string must agree with the Java declaration:
// "(J[BIJ)V" is a long handle, a byte array, an int and a long, returning void. JNIEnv and the
// object are not part of it. The shared templates are instantiated with ReroutingController itself
// because that is the type behind the handle; with several base classes, a base's address may
// differ from the object's.
const JNINativeMethod kReroutingControllerMethods[] = {
    ZUD_JNI_METHOD("nativeInitRerouting", "(Ljava/lang/String;Ljava/lang/String;)J",
                   NativeInitRerouting),
    ZUD_JNI_METHOD("nativeDestroyRerouting", "(J)V", NativeDestroyRerouting),
    ZUD_JNI_METHOD("nativePerformExpensiveInitialization", "(J)Z",
                   NativePerformExpensiveInitialization<ReroutingController>),
    ZUD_JNI_METHOD("nativeBeginRoadGraphTileWork", "(J)V",
                   NativeBeginRoadGraphTileWork<ReroutingController>),
    ZUD_JNI_METHOD("nativeEndRoadGraphTileWork", "(J)V",
                   NativeEndRoadGraphTileWork<ReroutingController>),
    ZUD_JNI_METHOD("nativeGetAvailableVersionsForSnaptile", "(JII)[I",
                   NativeGetAvailableVersionsForSnaptile<ReroutingController>),
    ZUD_JNI_METHOD("nativeGetSnaptile", "(JIII)[B", NativeGetSnaptile<ReroutingController>),
    ZUD_JNI_METHOD("nativeGetLocalizedSnaptile", "(JLjava/lang/String;Ljava/lang/String;III)[B",
                   NativeGetLocalizedSnaptile<ReroutingController>),
    ZUD_JNI_METHOD("nativeGetSnaptileMetadata", "(JI)[B",
                   NativeGetSnaptileMetadata<ReroutingController>),
    ZUD_JNI_METHOD("nativeGetReroute", "(J[B[B[B[BI)[B", NativeGetReroute<ReroutingController>),
    ZUD_JNI_METHOD("nativeAddRoadGraphTile", "(J[BIJ)V", NativeAddRoadGraphTile),
    ZUD_JNI_METHOD("nativeExpireAllRoadGraphTilesOlderThan", "(JJ)V",
                   NativeExpireAllRoadGraphTilesOlderThan),
};

}  // namespace
}  // namespace zud

// The exported name follows JNI's package, class and method pattern, and extern "C" keeps it
// unmangled so that the virtual machine can find it. The other natives sit in an unnamed namespace
// and are reached only through the table registered here, so this has to run before any of them is
// called.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_offline_backends_OfflineReroutingController_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::rerouting_controller_class,
                                   zud::kReroutingControllerMethods);
}
