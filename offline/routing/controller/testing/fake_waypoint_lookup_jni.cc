// Natives of zudtests.FakeWaypointLookup, linked into the test build of the library only: a
// waypoint lookup that resolves every waypoint to its own position, whose address
// nativeInitRouting takes. The Java side destroys what it created; nothing is shared.
#include <jni.h>

#include "jni/registration.h"
#include "offline/routing/engine/testing/own_position_lookup.h"

extern "C" JNIEXPORT jlong JNICALL Java_zudtests_FakeWaypointLookup_nativeCreate(JNIEnv*,
                                                                                  jclass) {
  return zud::ToHandle<zud::WaypointLookup>(new zud::OwnPositionLookup());
}

extern "C" JNIEXPORT void JNICALL Java_zudtests_FakeWaypointLookup_nativeDestroy(JNIEnv*, jclass,
                                                                                 jlong handle) {
  delete zud::FromHandle<zud::WaypointLookup>(handle);
}
