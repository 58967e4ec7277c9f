// Natives of com.vexora.perftools.marrowin.MarrowinJni, found by exported name. This build
// traces nothing: every entry ignores its arguments, and those that open a job, task, scope or
// marker hand Java the identifier 0.
#include <jni.h>

extern "C" {

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_start(JNIEnv*, jclass,
                                                                            jstring) {}

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_stop(JNIEnv*, jclass) {}

JNIEXPORT jlong JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_jobBegin(JNIEnv*, jclass,
                                                                                jstring) {
  return 0;
}

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_jobEnd(JNIEnv*, jclass,
                                                                             jlong) {}

JNIEXPORT jlong JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_taskBegin(JNIEnv*, jclass,
                                                                                 jlong, jstring) {
  return 0;
}

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_taskEnd(JNIEnv*, jclass,
                                                                              jlong) {}

JNIEXPORT jlong JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_scopeBegin(JNIEnv*, jclass,
                                                                                  jstring) {
  return 0;
}

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_scopeEnd(JNIEnv*, jclass,
                                                                               jlong) {}

JNIEXPORT jlong JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_newMarker(JNIEnv*, jclass,
                                                                                 jstring) {
  return 0;
}

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_event(JNIEnv*, jclass, jlong,
                                                                            jstring) {}

JNIEXPORT void JNICALL Java_com_vexora_perftools_marrowin_MarrowinJni_error(JNIEnv*, jclass,
                                                                            jstring) {}

}  // extern "C"
