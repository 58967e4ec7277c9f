// Natives of com.vexora.android.apps.zud.map.api.model.NativeTessellator: a Tessellator behind
// a handle, together with the Java coordinate array whose elements it reads between a prepare
// and its finish.
//
// The elements stay obtained across natives, so the state keeps a global reference to their
// array and releases them exactly once, through that array, without copying back: at the
// finish (whichever array it names), at the next prepare, at a clear and at destruction.
#include <jni.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "jni/registration.h"
#include "jni/status_exception.h"
#include "map/geometry/tessellator.h"

namespace zud {
namespace {

ClassSlot native_tessellator_class;

// The obtained elements of one Java int[] or float[].
class PinnedCoords {
 public:
  // Obtains the elements of `array` (null pins nothing). Null when nothing could be pinned;
  // the VM's exception is then pending.
  template <typename Element, typename Array>
  const Element* Pin(JNIEnv* env, Array array, Element* (JNIEnv::*get)(Array, jboolean*),
                     void (JNIEnv::*release)(Array, Element*, jint), size_t* length) {
    if (array == nullptr) return nullptr;
    Element* elements = (env->*get)(array, nullptr);
    if (elements == nullptr) return nullptr;
    // The caller's local reference ends when the native returns, but the elements are released in
    // a later call, so the array has to be held globally until then.
    auto ref = static_cast<Array>(env->NewGlobalRef(array));
    // Without the reference a later Release could not find the elements, so they are given back at
    // once.
    if (ref == nullptr) {
      (env->*release)(array, elements, JNI_ABORT);
      return nullptr;
    }
    // The fields are set only after both steps have succeeded, so a non-null array_ means there
    // are elements to release. They are overwritten without a check: call Release before pinning
    // again.
    array_ = ref;
    elements_ = elements;
    // array_ and elements_ have lost their element type, and Release needs it to pick the matching
    // JNI function.
    is_float_ = std::is_same_v<Element, jfloat>;
    *length = static_cast<size_t>(env->GetArrayLength(array));
    return elements;
  }

  // Clears the fields when done, so a second call does nothing. JNI_ABORT frees a copy the VM may
  // have made without writing it back, which suits elements that are only read.
  void Release(JNIEnv* env) {
    if (array_ == nullptr) return;
    if (is_float_) {
      env->ReleaseFloatArrayElements(static_cast<jfloatArray>(array_),
                                     static_cast<jfloat*>(elements_), JNI_ABORT);
    } else {
      env->ReleaseIntArrayElements(static_cast<jintArray>(array_), static_cast<jint*>(elements_),
                                   JNI_ABORT);
    }
    // The global reference goes last, because the release calls above still name the array through
    // it.
    env->DeleteGlobalRef(array_);
    array_ = nullptr;
    elements_ = nullptr;
  }

 private:
  jarray array_ = nullptr;  // global reference
  void* elements_ = nullptr;
  bool is_float_ = false;
};

// What a Java handle points to. Destroying it frees the tessellator but not the pin, since
// PinnedCoords has no destructor: releasing needs a JNIEnv, which a destructor would not be given.
struct TessellatorState {
  std::unique_ptr<Tessellator> tessellator;
  PinnedCoords pinned;
};

// Makes no check of its own, so callers rule out a zero handle first.
TessellatorState* StateOf(jlong handle) { return FromHandle<TessellatorState>(handle); }

// Copies `values` into dest[offset ..]; the VM raises its index exception when they do not fit.
template <typename Element, typename Array, typename Vector>
void AppendRegion(JNIEnv* env, Array dest, jint offset, const Vector& values,
                  void (JNIEnv::*set)(Array, jsize, jsize, const Element*)) {
  // The region setters need a real array, so null becomes a Java exception here. An unfitting
  // offset or size is left to the VM's own check.
  if (dest == nullptr) {
    JavaThrowExceptionByCode(env, kJavaNullPointerException, "destination array is null");
    return;
  }
  (env->*set)(dest, offset, static_cast<jsize>(values.size()), values.data());
}

jlong NativeInit(JNIEnv* /*env*/, jclass /*clazz*/) {
  std::unique_ptr<Tessellator> tessellator = Tessellator::Create();
  // Zero tells Java that no tessellator could be made. Otherwise the new state belongs to the
  // handle until nativeDestroyTessellator deletes it.
  if (tessellator == nullptr) return 0;
  return ToHandle(new TessellatorState{std::move(tessellator), {}});
}

// Releases what is pinned, then pins the elements of `coords` (null pins nothing) for the
// loops of the new batch.
template <typename Element, typename Array>
void PrepareForLoops(JNIEnv* env, Array coords, jint vertex_count, jlong handle,
                     Element* (JNIEnv::*get)(Array, jboolean*),
                     void (JNIEnv::*release)(Array, Element*, jint)) {
  TessellatorState* state = StateOf(handle);
  // A prepare may follow another without a finish between them: the old array is let go and the
  // tessellator's batch ended before the new array is pinned, as Pin would overwrite the old
  // reference.
  state->pinned.Release(env);
  state->tessellator->FinishLoops();
  size_t length = 0;
  const Element* elements = state->pinned.Pin(env, coords, get, release, &length);
  // After a null array or a failed pin the tessellator is left unprepared. Otherwise it gets both
  // the array's real element count and the caller's vertex count.
  if (elements != nullptr) state->tessellator->PrepareForLoops(elements, length, vertex_count);
}

void NativePrepareForLoops(JNIEnv* env, jclass clazz, jintArray coords, jint vertex_count,
                           jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  // The two member pointers fix the template's element and array types, so they must be a matching
  // pair: elements obtained by the int getter have to go back through the int release.
  PrepareForLoops(env, coords, vertex_count, handle, &JNIEnv::GetIntArrayElements,
                  &JNIEnv::ReleaseIntArrayElements);
}

void NativePrepareForLoopsFloat(JNIEnv* env, jclass clazz, jfloatArray coords, jint vertex_count,
                                jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  PrepareForLoops(env, coords, vertex_count, handle, &JNIEnv::GetFloatArrayElements,
                  &JNIEnv::ReleaseFloatArrayElements);
}

void NativeAddLoop(JNIEnv* env, jclass clazz, jint start, jint end, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  // A refused range comes back as false and turns into an index exception. The message writes it
  // half-open: start 4 and end 9 read "loop [4, 9) outside the prepared vertices".
  if (!StateOf(handle)->tessellator->AddLoop(start, end)) {
    std::string message = "loop [" + std::to_string(start) + ", " + std::to_string(end) +
                          ") outside the prepared vertices";
    JavaThrowExceptionByCode(env, kJavaIndexOutOfBoundsException, message.c_str());
  }
}

// Either finish releases whatever is pinned, through the array it came from.
void FinishLoops(JNIEnv* env, jlong handle) {
  TessellatorState* state = StateOf(handle);
  // Does nothing when no array is pinned, so a finish after a clear, or a second finish, touches
  // no Java array.
  state->pinned.Release(env);
  state->tessellator->FinishLoops();
}

void NativeFinishLoops(JNIEnv* env, jclass clazz, jintArray /*coords*/, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  FinishLoops(env, handle);
}

void NativeFinishLoopsFloat(JNIEnv* env, jclass clazz, jfloatArray /*coords*/, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  FinishLoops(env, handle);
}

jint NativeNumIndices(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return 0;
  // This is exactly the number of elements nativeAppendIndices writes, so its destination needs
  // room for offset plus this count.
  return static_cast<jint>(StateOf(handle)->tessellator->indices().size());
}

void NativeAppendIndices(JNIEnv* env, jclass clazz, jintArray dest, jint offset, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  AppendRegion(env, dest, offset, StateOf(handle)->tessellator->indices(),
               &JNIEnv::SetIntArrayRegion);
}

jint NativeNumSyntheticVertices(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return 0;
  // Unlike the index count, this is not the size of a copied vector. The append natives below
  // write as many elements as synthetic_int() or synthetic_float() holds.
  return static_cast<jint>(StateOf(handle)->tessellator->num_synthetic_vertices());
}

void NativeAppendSyntheticVertices(JNIEnv* env, jclass clazz, jintArray dest, jint offset,
                                   jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  AppendRegion(env, dest, offset, StateOf(handle)->tessellator->synthetic_int(),
               &JNIEnv::SetIntArrayRegion);
}

void NativeAppendSyntheticVerticesFloat(JNIEnv* env, jclass clazz, jfloatArray dest, jint offset,
                                        jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  AppendRegion(env, dest, offset, StateOf(handle)->tessellator->synthetic_float(),
               &JNIEnv::SetFloatArrayRegion);
}

void NativeClear(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  TessellatorState* state = StateOf(handle);
  // A clear between a prepare and its finish must not leave the Java array held, so the pin goes
  // along with the tessellator's contents. The state itself stays, and the handle remains valid.
  state->pinned.Release(env);
  state->tessellator->Clear();
}

void NativeDestroyTessellator(JNIEnv* env, jclass /*clazz*/, jlong handle) {
  // Zero is accepted silently here, unlike in the other natives, so an object whose nativeInit
  // returned 0 can still be destroyed.
  if (handle == 0) return;
  TessellatorState* state = StateOf(handle);
  // The pin has to go before the delete, which would otherwise leak the global reference and the
  // obtained elements. The handle is dead afterwards and must not be passed in again.
  state->pinned.Release(env);
  delete state;
}

const JNINativeMethod kNativeTessellatorMethods[] = {
    ZUD_JNI_METHOD("nativeInit", "()J", NativeInit),
    ZUD_JNI_METHOD("nativePrepareForLoops", "([IIJ)V", NativePrepareForLoops),
    ZUD_JNI_METHOD("nativePrepareForLoopsFloat", "([FIJ)V", NativePrepareForLoopsFloat),
    ZUD_JNI_METHOD("nativeAddLoop", "(IIJ)V", NativeAddLoop),
    ZUD_JNI_METHOD("nativeFinishLoops", "([IJ)V", NativeFinishLoops),
    ZUD_JNI_METHOD("nativeFinishLoopsFloat", "([FJ)V", NativeFinishLoopsFloat),
    ZUD_JNI_METHOD("nativeNumIndices", "(J)I", NativeNumIndices),
    ZUD_JNI_METHOD("nativeAppendIndices", "([IIJ)V", NativeAppendIndices),
    ZUD_JNI_METHOD("nativeNumSyntheticVertices", "(J)I", NativeNumSyntheticVertices),
    ZUD_JNI_METHOD("nativeAppendSyntheticVertices", "([IIJ)V", NativeAppendSyntheticVertices),
    ZUD_JNI_METHOD("nativeAppendSyntheticVerticesFloat", "([FIJ)V",
                   NativeAppendSyntheticVerticesFloat),
    ZUD_JNI_METHOD("nativeClear", "(J)V", NativeClear),
    ZUD_JNI_METHOD("nativeDestroyTessellator", "(J)V", NativeDestroyTessellator),
};

}  // namespace
}  // namespace zud

// The VM finds this one by its exported Java_ name. The other natives have internal linkage and
// become callable only through the table registered here, so Java must call this first.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_map_api_model_NativeTessellator_nativeInitClass(JNIEnv* env,
                                                                                 jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::native_tessellator_class,
                                   zud::kNativeTessellatorMethods);
}
