package zudtests;

import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.lumoactivity.instant.TimelineWrapper;
import java.util.ArrayList;
import java.util.List;

/** The timeline as the Java side drives it: insertions, extraction, item access. */
public final class TimelineTest {
  /** One insertion: kind 'v' inferred visit, 'e' user edit, 'E' absorbing edit, 'a' activity. */
  private record Op(char kind, int id, long start, long end, long editMicros) {
    static Op visit(int id, long start, long end) {
      return new Op('v', id, start, end, 0);
    }

    static Op activity(int id, long start, long end) {
      return new Op('a', id, start, end, 0);
    }

    static Op edit(int id, long start, long end, long editMicros, boolean absorbs) {
      return new Op(absorbs ? 'E' : 'e', id, start, end, editMicros);
    }
  }

  private record Item(int id, long start, long end) {}

  private record Case(String name, List<Op> ops, List<Item> expected) {}

  static void apply(long timeline, Op op) {
    switch (op.kind()) {
      case 'v' -> TimelineWrapper.nativeInsertInferredPlaceVisit(
          timeline, op.id(), op.start(), op.end());
      case 'a' -> TimelineWrapper.nativeInsertInferredActivitySegment(
          timeline, op.id(), op.start(), op.end());
      default -> TimelineWrapper.nativeInsertPlaceVisitUserEdit(
          timeline, op.id(), op.start(), op.end(), op.editMicros(), op.kind() == 'E');
    }
  }

  static List<Item> items(long list) {
    List<Item> items = new ArrayList<>();
    int count = TimelineWrapper.nativeGetItemsCount(list);
    for (int i = 0; i < count; i++) {
      items.add(new Item(TimelineWrapper.nativeGetItemId(list, i),
          TimelineWrapper.nativeGetItemStartMicros(list, i),
          TimelineWrapper.nativeGetItemEndMicros(list, i)));
    }
    return items;
  }

  static List<Item> run(List<Op> ops) {
    long timeline = TimelineWrapper.nativeCreateTimeline();
    try {
      for (Op op : ops) {
        apply(timeline, op);
      }
      long list = TimelineWrapper.nativeExtractItems(timeline);
      try {
        return items(list);
      } finally {
        TimelineWrapper.nativeDestroyItems(list);
      }
    } finally {
      TimelineWrapper.nativeDestroyTimeline(timeline);
    }
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    Case[] cases = {
        new Case("overlapping visits: the first stored keeps the overlap",
            List.of(Op.visit(1, 10, 20), Op.visit(2, 15, 30)),
            List.of(new Item(1, 10, 20), new Item(2, 20, 30))),
        new Case("a user edit splits the visit it lies in",
            List.of(Op.visit(1, 10, 20), Op.edit(2, 12, 18, 5, false)),
            List.of(new Item(1, 10, 12), new Item(2, 12, 18), new Item(1, 18, 20))),
        new Case("a visit takes its span from an activity",
            List.of(Op.activity(1, 5, 15), Op.visit(2, 10, 20)),
            List.of(new Item(1, 5, 10), new Item(2, 10, 20))),
        new Case("an absorbing edit takes the rest of a later visit",
            List.of(Op.edit(1, 10, 20, 5, true), Op.visit(2, 15, 40)),
            List.of(new Item(1, 10, 40))),
        new Case("a plain edit leaves the rest of a later visit",
            List.of(Op.edit(1, 10, 20, 5, false), Op.visit(2, 15, 40)),
            List.of(new Item(1, 10, 20), new Item(2, 20, 40))),
        new Case("the later edit wins, inserted last",
            List.of(Op.edit(1, 10, 20, 5, false), Op.edit(2, 10, 20, 6, false)),
            List.of(new Item(2, 10, 20))),
        new Case("the later edit wins, inserted first",
            List.of(Op.edit(2, 10, 20, 6, false), Op.edit(1, 10, 20, 5, false)),
            List.of(new Item(2, 10, 20))),
        new Case("an empty interval splits a lower item and stores nothing",
            List.of(Op.activity(1, 10, 20), Op.visit(2, 15, 15)),
            List.of(new Item(1, 10, 15), new Item(1, 15, 20))),
        new Case("microseconds far from the epoch",
            List.of(Op.visit(1, -62_135_596_800_000_000L, 253_402_300_799_999_999L)),
            List.of(new Item(1, -62_135_596_800_000_000L, 253_402_300_799_999_999L))),
        new Case("an empty timeline extracts no items", List.of(), List.of()),
    };
    for (Case c : cases) {
      runner.test(c.name(), () -> checkEquals(c.expected(), run(c.ops()), "items"));
    }

    runner.test("lists are copies: equal twice, and outlive their timeline", () -> {
      long timeline = TimelineWrapper.nativeCreateTimeline();
      apply(timeline, Op.visit(1, 10, 20));
      long first = TimelineWrapper.nativeExtractItems(timeline);
      long second = TimelineWrapper.nativeExtractItems(timeline);
      apply(timeline, Op.visit(2, 20, 30));
      TimelineWrapper.nativeDestroyTimeline(timeline);
      checkEquals(items(first), items(second), "two extractions");
      checkEquals(List.of(new Item(1, 10, 20)), items(first), "first list");
      TimelineWrapper.nativeDestroyItems(first);
      TimelineWrapper.nativeDestroyItems(second);
    });

    int[] badIndexes = {-1, 1, Integer.MAX_VALUE, Integer.MIN_VALUE};
    for (int index : badIndexes) {
      runner.test("item index " + index + " of a one-item list is out of bounds", () -> {
        long timeline = TimelineWrapper.nativeCreateTimeline();
        apply(timeline, Op.visit(1, 10, 20));
        long list = TimelineWrapper.nativeExtractItems(timeline);
        try {
          Expect.throwsExactly(IndexOutOfBoundsException.class,
              () -> TimelineWrapper.nativeGetItemId(list, index));
          Expect.throwsExactly(IndexOutOfBoundsException.class,
              () -> TimelineWrapper.nativeGetItemStartMicros(list, index));
          Expect.throwsExactly(IndexOutOfBoundsException.class,
              () -> TimelineWrapper.nativeGetItemEndMicros(list, index));
          checkEquals(1, TimelineWrapper.nativeGetItemId(list, 0), "index 0 still reads");
        } finally {
          TimelineWrapper.nativeDestroyItems(list);
          TimelineWrapper.nativeDestroyTimeline(timeline);
        }
      });
    }

    runner.finish();
  }
}
