package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.geo.imagery.viewer.jni.NetworkRequest;
import com.vexora.geo.imagery.viewer.jni.PlatformGlueSwigJNI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/** The viewer through its Java API end to end: fixture services, a prepared photo, a frame. */
public final class ViewerEndToEndTest {
  public static void main(String[] args) throws Exception {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    Path dir = ViewerFixtures.write();

    runner.test("a prepared photo is drawn in its tiles' colour", () -> {
      ViewerFixtures.Drawing drawing = ViewerFixtures.drawPhoto(dir);
      checkEquals(List.of(0), drawing.statuses, "onComplete statuses");
      for (String request : drawing.network) check(request.startsWith("answered "), request);
      check(drawing.network.size() >= 3, "metadata, search and area pages: " + drawing.network);
      checkEquals(List.of(0), drawing.searchStatuses, "the search's statuses");
      checkEquals(List.of("c"), drawing.searchIds, "the photo found");
      checkEquals(List.of(true), drawing.searchMetadata, "its metadata comes along");
      check(drawing.uploads > 0, "tiles were uploaded");
      // locateRail writes two screen points back (four doubles, in the lower half) and no more.
      check(drawing.railLocated, "a rail located");
      double[] r = drawing.rail;
      for (int i = 0; i < 4; i++) {
        check(Math.abs(r[i]) <= 1, "rail point coordinate " + i + " of " + java.util.Arrays.toString(r));
      }
      check(r[1] < 0, "the nearest point is below the centre");
      checkEquals(9.0, r[4], "the fifth element is left alone");
      checkEquals(Integer.toHexString(drawing.tileColour), Integer.toHexString(drawing.centre),
          "the centre pixel");
    });

    // The natives NetworkRequest_onRequestScheduled/onSuccess/onFailure take the request's
    // mutex as the containers do: two Java threads answering each request at once leave one
    // answer, and the photo, its search and its rails come as through containers.
    runner.test("answers straight to the requests from two Java threads at once", () -> {
      ViewerFixtures.Drawing drawing = ViewerFixtures.drawPhoto(dir, true);
      checkEquals(List.of(0), drawing.statuses, "onComplete statuses");
      for (String request : drawing.network) check(request.startsWith("answered "), request);
      checkEquals(List.of(0), drawing.searchStatuses, "the search's statuses");
      checkEquals(List.of("c"), drawing.searchIds, "the photo found");
      check(drawing.railLocated, "a rail located");
      checkEquals(Integer.toHexString(drawing.tileColour), Integer.toHexString(drawing.centre),
          "the centre pixel");
    });

    runner.test("an icon ahead of the camera is drawn in its image's colour", () -> {
      int[] drawn = ViewerFixtures.drawIcon(dir);
      checkEquals(Integer.toHexString(drawn[1]), Integer.toHexString(drawn[0]), "the centre pixel");
      checkEquals(1, drawn[2], "one upload");
    });

    runner.test("a mesh node is fetched, its image decoded, and drawn over the centre", () -> {
      int[] drawn = ViewerFixtures.drawMesh(dir);
      checkEquals(Integer.toHexString(drawn[1]), Integer.toHexString(drawn[0]), "the centre pixel");
      checkEquals(1, drawn[2], "one decode request");
      checkEquals(1, drawn[3], "one upload");
    });

    // The double answers only requests whose bpb decodes to the bytes the writer expected.
    runner.test("the network double refuses a request it does not expect", () -> {
      ViewerFixtures.FixtureNetwork network = new ViewerFixtures.FixtureNetwork(dir);
      String url = Files.readAllLines(dir.resolve("network.tsv")).get(0).split("\t")[0];
      String altered = url.replaceAll("bpb=[^&]*", "bpb=CAE");
      for (String u : new String[] {url, altered, "http://metadata/get?hl=en"}) {
        long request = PlatformGlueSwigJNI.new_NetworkRequest(u);
        network.performRequest(new NetworkRequest(request));
        PlatformGlueSwigJNI.delete_NetworkRequest(request);
      }
      checkEquals("[answered " + url + ", refused " + altered + ", refused http://metadata/get?hl=en]",
          network.log.toString(), "answers");
      network.delete();
    });

    ViewerFixtures.remove(dir);
    runner.finish();
  }
}
