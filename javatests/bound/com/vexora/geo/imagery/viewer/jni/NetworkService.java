package com.vexora.geo.imagery.viewer.jni;

/**
 * The Java side of the native NetworkService. A subclass overrides the methods it implements; its
 * native director forwards the viewer's calls to them.
 */
public class NetworkService {
  protected long swigCPtr;
  protected boolean swigCMemOwn;

  /** A new director, connected as Java's own (weakly held by the native side). */
  public NetworkService() {
    this(true, true);
  }

  /** A new director connected with the given flags. */
  protected NetworkService(boolean memOwn, boolean weakGlobal) {
    swigCPtr = PlatformGlueSwigJNI.new_NetworkService();
    swigCMemOwn = memOwn;
    PlatformGlueSwigJNI.NetworkService_director_connect(this, swigCPtr, memOwn, weakGlobal);
  }

  /** A proxy of an existing native object, which it does not own. */
  public NetworkService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(NetworkService object) {
    return object == null ? 0 : object.swigCPtr;
  }

  /** Destroys the native object when this proxy owns it. */
  public synchronized void delete() {
    if (swigCPtr != 0 && swigCMemOwn) {
      swigCMemOwn = false;
      PlatformGlueSwigJNI.delete_NetworkService(swigCPtr);
    }
    swigCPtr = 0;
  }

  /** Called by the native director as it is destroyed. */
  protected void swigDirectorDisconnect() {
    swigCMemOwn = false;
    delete();
  }

  /** Java stops owning the native object: the native side holds this object strongly. */
  public void swigReleaseOwnership() {
    swigCMemOwn = false;
    PlatformGlueSwigJNI.NetworkService_change_ownership(this, swigCPtr, false);
  }

  /** Java owns the native object again: the native side holds this object weakly. */
  public void swigTakeOwnership() {
    swigCMemOwn = true;
    PlatformGlueSwigJNI.NetworkService_change_ownership(this, swigCPtr, true);
  }

  public void performRequest(NetworkRequest request) {
    PlatformGlueSwigJNI.NetworkService_performRequest(swigCPtr, this, NetworkRequest.getCPtr(request), request);
  }
}
