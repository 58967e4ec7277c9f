// Natives of com.vexora.android.apps.zud.offline.backends.OfflinePerAccountPaintControllerImpl:
// a PaintController behind a handle. Every native checks its handle: 0 is reported through
// NativeHelper.onNotInitialized and the native returns its default value. Failures are raised
// as the registered Java exception; the natives then return their default value too.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "jni/marshal.h"
#include "jni/message/message_marshal.h"
#include "jni/region_natives.h"
#include "jni/registration.h"
#include "jni/status_exception.h"
#include "offline/common/io/store_root.h"
#include "offline/paint/paint_controller.h"
#include "proto/paint/paint_protos.pb.h"

namespace zud {
namespace {

// Carries Java calls to one heap-allocated PaintController per handle. Init turns the new object's
// address into a jlong, later natives turn it back, and destroy deletes it. In between, Java
// strings and arrays become std::string before the controller call, and a failed Status becomes a
// pending Java exception. Region processing and deletions use the shared region_natives templates,
// instantiated for this controller. The method table binds them all once the exported class
// initialiser at the end has run.
ClassSlot paint_controller_class;

// Callers dereference the result at once, so the zero check has to come first.
PaintController* Controller(jlong handle) { return FromHandle<PaintController>(handle); }

// A null or empty path is refused (CheckStoreRoot): it would put a directory object over the
// process's working directory.
jlong NativeInitPaint(JNIEnv* env, jobject /*self*/, jstring primary_path, jstring tile_path) {
  std::string primary, tiles;
  // The || stops at the first failed conversion, so the second string is not touched while an
  // exception is pending.
  if (!JavaStringToPathOrThrow(env, primary_path, &primary) ||
      !JavaStringToPathOrThrow(env, tile_path, &tiles)) {
    return 0;
  }
  Status roots = CheckStoreRoot(primary);
  if (roots.ok()) roots = CheckStoreRoot(tiles);
  if (ThrowStatusAsJavaException(env, roots)) return 0;
  // Java now owns the controller through the handle, and only nativeDestroyPaint releases it. Two
  // byte-wise equal paths make it store frustum files plain; "/d/p" and "/d/p/" differ as strings,
  // so they select encryption.
  return ToHandle(new PaintController(primary, tiles));
}

void NativeDestroyPaint(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  // The zero check cannot recognise a stale handle: Java must pass each handle here once, with no
  // other native still running on it.
  delete Controller(handle);
}

void NativeProcessResourceFile(JNIEnv* env, jobject self, jlong handle, jbyteArray resource_id,
                               jstring path, jbyteArray key, jbyteArray verification) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  std::string file;
  if (!JavaStringToPathOrThrow(env, path, &file)) return;
  // Outside a transaction the changed list is also written before this returns, so the exception
  // may come from that write rather than from the download.
  ThrowStatusAsJavaException(
      env, Controller(handle)->ProcessResourceFile(
               JavaByteArrayToString(env, resource_id), file,
               JavaByteArrayToString(env, key), JavaByteArrayToString(env, verification)));
}

void NativeTransactionBegin(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Controller(handle)->BeginTransaction());
}

void NativeTransactionCommit(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  // A failed commit still closes the transaction, so calling this again raises 1006 instead of
  // retrying.
  ThrowStatusAsJavaException(env, Controller(handle)->CommitTransaction());
}

void NativeDeleteAllData(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  // Waits for both controller locks, so processing or a fetch already running finishes first. The
  // handle stays usable afterwards.
  ThrowStatusAsJavaException(env, Controller(handle)->DeleteAllData());
}

jbyteArray NativeFetchTile(JNIEnv* env, jobject self, jlong handle, jbyteArray request_bytes) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  lumo_zud_offline::paint::FetchTileRequest request;
  if (!JavaBytesToProto(env, request_bytes, &request)) {
    // Same status as FetchTile gives for a request without tiles, so Java sees both cases alike.
    ThrowStatusAsJavaException(env, Status(kCodeFailure, 0));
    return nullptr;
  }
  StatusOr<std::string> tile = Controller(handle)->FetchTile(request);
  if (!tile.ok()) {
    ThrowStatusOrException(env, tile);
    return nullptr;
  }
  // Empty bytes mean no data or no covering active region: null with no exception pending, unlike
  // the failures above.
  if (tile.value().empty()) return nullptr;
  return StdStringToJavaByteArray(env, tile.value());
}

jbyteArray NativeFetchResource(JNIEnv* env, jobject self, jlong handle, jstring name,
                               jstring set_name) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  // Goes straight to the resource store without the controller's mutexes; the store does its own
  // locking.
  StatusOr<std::string> bytes = Controller(handle)->resource_store()->FetchResource(
      JavaStringToStdString(env, name), JavaStringToStdString(env, set_name));
  if (!bytes.ok()) {
    // An absent resource is an ordinary answer, null without an exception; other failures are
    // raised.
    if (bytes.canonical_code() != kCodeNotFound) ThrowStatusOrException(env, bytes);
    return nullptr;
  }
  return StdStringToJavaByteArray(env, bytes.value());
}

jboolean NativeHasResource(JNIEnv* env, jobject self, jlong handle, jstring name,
                           jstring set_name) {
  if (ReportIfZeroHandle(env, self, handle)) return JNI_FALSE;
  StatusOr<bool> has = Controller(handle)->resource_store()->HasResource(
      JavaStringToStdString(env, name), JavaStringToStdString(env, set_name));
  if (!has.ok()) {
    ThrowStatusOrException(env, has);
    return JNI_FALSE;
  }
  return has.value() ? JNI_TRUE : JNI_FALSE;
}

// Each signature must match the Java declaration and the C++ parameters: "(J[B[[B)J" takes a long,
// a byte[] and a byte[][] and returns a long. Template instances with two arguments stand in
// parentheses because the macro would otherwise split them at the comma.
const JNINativeMethod kPaintControllerMethods[] = {
    ZUD_JNI_METHOD("nativeInitPaint", "(Ljava/lang/String;Ljava/lang/String;)J", NativeInitPaint),
    ZUD_JNI_METHOD("nativeDestroyPaint", "(J)V", NativeDestroyPaint),
    ZUD_JNI_METHOD("nativeProcessResourceFile", "(J[BLjava/lang/String;[B[B)V",
                   NativeProcessResourceFile),
    ZUD_JNI_METHOD("nativeOnRegionProcessed", "(J[B[[B)J",
                   region_natives::OnRegionProcessed<PaintController>),
    ZUD_JNI_METHOD("nativeDeleteRegion", "(J[B)V",
                   (region_natives::DeleteRegion<PaintController, region_natives::RaiseFailure>)),
    ZUD_JNI_METHOD("nativeDeleteResources", "(J[[B)V",
                   (region_natives::DeleteResources<PaintController,
                                                    region_natives::RaiseFailure>)),
    ZUD_JNI_METHOD("nativeTransactionBegin", "(J)V", NativeTransactionBegin),
    ZUD_JNI_METHOD("nativeTransactionCommit", "(J)V", NativeTransactionCommit),
    ZUD_JNI_METHOD("nativeDeleteAllData", "(J)V", NativeDeleteAllData),
    ZUD_JNI_METHOD("nativeFetchTile", "(J[B)[B", NativeFetchTile),
    ZUD_JNI_METHOD("nativeFetchResource", "(JLjava/lang/String;Ljava/lang/String;)[B",
                   NativeFetchResource),
    ZUD_JNI_METHOD("nativeHasResource", "(JLjava/lang/String;Ljava/lang/String;)Z",
                   NativeHasResource),
};

}  // namespace
}  // namespace zud

// The VM finds this function by its exported name, which encodes package, class and method, so
// renaming any of them in Java breaks the lookup. It must run before the other natives, which have
// no exported symbols and are bound only through the table.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_offline_backends_OfflinePerAccountPaintControllerImpl_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::paint_controller_class,
                                   zud::kPaintControllerMethods);
}
