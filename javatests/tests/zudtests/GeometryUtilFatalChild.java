package zudtests;

import com.vexora.android.apps.zud.map.internal.vector.gl.NativeVertexDataBuilder;
import java.nio.ByteBuffer;

/**
 * The child process of GeometryUtilTest: breaks one rule of the vertex data builder that is a
 * fatal check, as its argument says, and prints "survived" if it is still running.
 */
public final class GeometryUtilFatalChild {
  public static void main(String[] args) {
    TestRunner.loadLibrary();
    long b = NativeVertexDataBuilder.nativeInit();
    switch (args[0]) {
      case "bad-format" -> NativeVertexDataBuilder.nativeSetup(b, 0x4, 0);
      case "no-vertex" -> NativeVertexDataBuilder.nativeSetup(b, 0x40, 0);
      case "heap-vertices" -> NativeVertexDataBuilder.nativeBuild(b, ByteBuffer.allocate(16), null);
      case "heap-indices" -> NativeVertexDataBuilder.nativeBuild(
          b, ByteBuffer.allocateDirect(16), ByteBuffer.allocate(16));
      default -> throw new IllegalArgumentException(args[0]);
    }
    System.out.println("survived");
    System.exit(0);
  }
}
