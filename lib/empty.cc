// The shared library is made only of the JNI targets linked into it.
