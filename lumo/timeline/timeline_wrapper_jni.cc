// Natives of com.vexora.android.apps.zud.lumoactivity.instant.TimelineWrapper: a Timeline and
// the item lists extracted from it, each behind its own handle. Times cross as whole
// microseconds since the Unix epoch.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "base/time.h"
#include "jni/registration.h"
#include "jni/status_exception.h"
#include "lumo/timeline/timeline.h"

namespace zud {
namespace {

using TimelineItems = std::vector<TimelineItem>;

// Has static storage because nativeInitClass hands its address to RegisterClassNatives.
ClassSlot timeline_wrapper_class;

// The item at `index` of a list, or null after raising IndexOutOfBoundsException.
const TimelineItem* ItemAt(JNIEnv* env, jlong items_handle, jint index) {
  // Dereferences the handle at once, so callers must have passed it through ReportIfZeroHandle
  // first. The returned pointer refers into the list and is good until that list is destroyed.
  const TimelineItems& items = *FromHandle<TimelineItems>(items_handle);
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    std::string message = "timeline item index " + std::to_string(index) + " out of range [0, " +
                          std::to_string(items.size()) + ")";
    // Raising a Java exception does not leave the native function; it takes effect once control is
    // back in Java. The null tells the getter to return at once with a placeholder. Index 3 in a
    // list of three items reports the range [0, 3).
    JavaThrowExceptionByCode(env, kJavaIndexOutOfBoundsException, message.c_str());
    return nullptr;
  }
  return &items[static_cast<size_t>(index)];
}

// Ownership passes to the Java side, which must give the handle back to nativeDestroyTimeline.
jlong NativeCreateTimeline(JNIEnv* /*env*/, jclass /*clazz*/) { return ToHandle(new Timeline()); }

// The handle must not be used afterwards: the zero check in the other natives cannot tell a
// destroyed timeline from a live one. Lists extracted earlier have their own storage and need
// their own nativeDestroyItems.
void NativeDestroyTimeline(JNIEnv* /*env*/, jclass /*clazz*/, jlong handle) {
  delete FromHandle<Timeline>(handle);
}

void NativeInsertInferredPlaceVisit(JNIEnv* env, jclass clazz, jlong handle, jint id,
                                    jlong start_micros, jlong end_micros) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  FromHandle<Timeline>(handle)->InsertInferredPlaceVisit(id, Microseconds(start_micros),
                                                         Microseconds(end_micros));
}

void NativeInsertPlaceVisitUserEdit(JNIEnv* env, jclass clazz, jlong handle, jint id,
                                    jlong start_micros, jlong end_micros, jlong edit_micros,
                                    jboolean absorbs_visits) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  // The edit time makes a round trip through Duration because the timeline takes it as a plain
  // integer; any adjustment in that conversion thus applies to it as it does to start and end. Any
  // nonzero jboolean counts as true.
  FromHandle<Timeline>(handle)->InsertPlaceVisitUserEdit(
      id, Microseconds(start_micros), Microseconds(end_micros),
      ToInt64Microseconds(Microseconds(edit_micros)), absorbs_visits != JNI_FALSE);
}

void NativeInsertInferredActivitySegment(JNIEnv* env, jclass clazz, jlong handle, jint id,
                                         jlong start_micros, jlong end_micros) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  FromHandle<Timeline>(handle)->InsertInferredActivitySegment(id, Microseconds(start_micros),
                                                              Microseconds(end_micros));
}

// Each call builds a new list that later insertions do not change. An empty timeline still yields
// a nonzero handle, to a list of count 0; a result of 0 means that the timeline handle was zero.
jlong NativeExtractItems(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return 0;
  auto items = std::make_unique<TimelineItems>(FromHandle<Timeline>(handle)->ExtractItems());
  // Without release() the unique_ptr would delete the list on return and leave the handle
  // dangling.
  return ToHandle(items.release());
}

// The constant 0 lets a caller store the result over its old handle, after which the getters
// report a zero handle instead of reading freed memory.
jlong NativeDestroyItems(JNIEnv* /*env*/, jclass /*clazz*/, jlong items_handle) {
  delete FromHandle<TimelineItems>(items_handle);
  return 0;
}

// A result of 0 stands both for an empty list and for a zero handle.
jint NativeGetItemsCount(JNIEnv* env, jclass clazz, jlong items_handle) {
  if (ReportIfZeroHandle(env, clazz, items_handle)) return 0;
  return static_cast<jint>(FromHandle<TimelineItems>(items_handle)->size());
}

// 0 can also be a real id, so the result alone does not show a failure.
jint NativeGetItemId(JNIEnv* env, jclass clazz, jlong items_handle, jint index) {
  if (ReportIfZeroHandle(env, clazz, items_handle)) return 0;
  const TimelineItem* item = ItemAt(env, items_handle, index);
  return item != nullptr ? item->id : 0;
}

// As with ids, 0 is ambiguous: it is also the valid time of the epoch itself.
jlong NativeGetItemStartMicros(JNIEnv* env, jclass clazz, jlong items_handle, jint index) {
  if (ReportIfZeroHandle(env, clazz, items_handle)) return 0;
  const TimelineItem* item = ItemAt(env, items_handle, index);
  return item != nullptr ? ToInt64Microseconds(item->start) : 0;
}

// The end is exclusive, so it can equal the start of the next item.
jlong NativeGetItemEndMicros(JNIEnv* env, jclass clazz, jlong items_handle, jint index) {
  if (ReportIfZeroHandle(env, clazz, items_handle)) return 0;
  const TimelineItem* item = ItemAt(env, items_handle, index);
  return item != nullptr ? ToInt64Microseconds(item->end) : 0;
}

// Each signature must match both the Java declaration and the C++ parameters after env and clazz.
// In "(JIJJJZ)V" these are the handle, the id, start, end and edit time, then the absorb flag.
const JNINativeMethod kTimelineWrapperMethods[] = {
    ZUD_JNI_METHOD("nativeCreateTimeline", "()J", NativeCreateTimeline),
    ZUD_JNI_METHOD("nativeDestroyTimeline", "(J)V", NativeDestroyTimeline),
    ZUD_JNI_METHOD("nativeInsertInferredPlaceVisit", "(JIJJ)V", NativeInsertInferredPlaceVisit),
    ZUD_JNI_METHOD("nativeInsertPlaceVisitUserEdit", "(JIJJJZ)V", NativeInsertPlaceVisitUserEdit),
    ZUD_JNI_METHOD("nativeInsertInferredActivitySegment", "(JIJJ)V",
                   NativeInsertInferredActivitySegment),
    ZUD_JNI_METHOD("nativeExtractItems", "(J)J", NativeExtractItems),
    ZUD_JNI_METHOD("nativeDestroyItems", "(J)J", NativeDestroyItems),
    ZUD_JNI_METHOD("nativeGetItemsCount", "(J)I", NativeGetItemsCount),
    ZUD_JNI_METHOD("nativeGetItemId", "(JI)I", NativeGetItemId),
    ZUD_JNI_METHOD("nativeGetItemStartMicros", "(JI)J", NativeGetItemStartMicros),
    ZUD_JNI_METHOD("nativeGetItemEndMicros", "(JI)J", NativeGetItemEndMicros),
};

}  // namespace
}  // namespace zud

// The JVM finds this function by its exported name, so renaming the Java class or package means
// renaming it too. It must run before the other natives, which are bound through the table.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_lumoactivity_instant_TimelineWrapper_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::timeline_wrapper_class,
                                   zud::kTimelineWrapperMethods);
}
