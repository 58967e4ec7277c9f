// Messages across the JNI boundary: requests parsed straight from Java byte arrays, responses
// serialized straight into new ones, and the two-element answer of the search natives.
//
// The bytes are never copied through a native buffer: parsing reads the Java array and
// serializing writes the new one under critical access, with no other JNI call in between.
// Runs on the calling Java thread; the message belongs to that thread for the call.
#ifndef ZUD_JNI_MESSAGE_MESSAGE_MARSHAL_H_
#define ZUD_JNI_MESSAGE_MESSAGE_MARSHAL_H_

#include <jni.h>

#include "serialization/message_lite.h"
#include "util/status.h"

namespace zud {

// Parses `message` from the bytes of `array` (MessageLite::ParseFromArray: the message is
// cleared first). A null array parses as an empty one. False when the bytes do not parse or
// the elements cannot be obtained; the native then reports its own failure.
bool JavaBytesToProto(JNIEnv* env, jbyteArray array, MessageLite* message);

// A new Java byte array of exactly the message's serialized size, holding its bytes. Null
// with an exception pending when the array cannot be made (OutOfMemoryError, also for a size
// that does not fit 31 bits) or the message cannot be serialized into it (RuntimeException).
jbyteArray ProtoToJavaByteArray(JNIEnv* env, const MessageLite& message);

// The two-element answer (see NewTwoElementAnswer in jni/marshal.h) of `response` and
// `status`: element 0 the 4-byte big-endian size and the serialized response, element 1 null
// for OK or the status's error text.
jobjectArray ProtosToJavaByteArrays(JNIEnv* env, const MessageLite& response, const Status& status);

}  // namespace zud

#endif  // ZUD_JNI_MESSAGE_MESSAGE_MARSHAL_H_
