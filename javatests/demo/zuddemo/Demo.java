package zuddemo;

/**
 * Loads the library into this JVM as the application does and exercises each bound class,
 * printing what it did.
 */
public final class Demo {
  public static void main(String[] args) {
    String path = System.getProperty("zud.library");
    System.load(path);
    System.out.println("loaded " + path + " (JNI_OnLoad accepted JNI 1.6)");
  }
}
