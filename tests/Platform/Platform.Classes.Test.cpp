/*
 * Checks a list of text lines: editing by index, joining to and splitting from one text, and
 * reporting changes. Every test builds its own list, but inside a test the steps build on one
 * another, so moving or removing one changes what the later ones expect. Calls that are refused
 * must leave the list as it was and stay silent.
 */
#include "Platform.Classes.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

TEST(PlatformStringList, EditsLinesAndChecksIndexes) {
  TStringList List;
  EXPECT_EQ(List.Add(QStringLiteral("b")), 0);
  List.Insert(0, QStringLiteral("a"));
  List.Insert(2, QStringLiteral("c"));
  EXPECT_EQ(List.Lines(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  List.SetStrings(1, QStringLiteral("B"));
  List.Delete(0);
  EXPECT_EQ(List.IndexOf(QStringLiteral("c")), 1);
  EXPECT_EQ(List.IndexOf(QStringLiteral("b")), -1) << "letter case counts";
  EXPECT_EQ(List.Text(), QStringLiteral("B\nc\n"));

  struct Case {
    const char *Name;
    std::function<void()> Action;
  };
  // The list holds B and c here, so 2 is already out of range for reading and deleting. Insert
  // accepts an index equal to the count, as the 2 above did, and therefore needs 3 to fail.
  const Case Cases[] = {
      {"Read", [&] { List.Strings(2); }},
      {"Write", [&] { List.SetStrings(-1, QString()); }},
      {"Insert", [&] { List.Insert(3, QString()); }},
      {"Delete", [&] { List.Delete(2); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      C.Action();
      ADD_FAILURE() << "no exception";
    } catch (const EListError &E) {
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("List index out of bounds ("))) << E.what();
    }
  }
  EXPECT_EQ(List.Count(), 2);
}

TEST(PlatformStringList, TextSplitsAtAnyLineBreak) {
  TStringList List;
  // "\r\n" counts as one break, and a break at the very end closes "four" without starting an
  // empty fifth line.
  List.SetText(QStringLiteral("one\r\ntwo\nthree\rfour\n"));
  EXPECT_EQ(List.Lines(), QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                       QStringLiteral("four")}));
  List.SetText(QStringLiteral("\n\nlast"));
  EXPECT_EQ(List.Lines(), QStringList({QString(), QString(), QStringLiteral("last")}));
  List.SetText(QString());
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Text(), QString());
}

TEST(PlatformStringList, EveryChangingCallEmitsChangedOnceAfterTheChange) {
  TStringList List;
  int Count = 0;
  QStringList Seen;
  // The lines are copied while the signal is being emitted, so Seen shows whether the change was
  // already in place by then.
  QObject::connect(&List, &TStringList::Changed, [&] {
    ++Count;
    Seen = List.Lines();
  });
  TStringList Other;
  Other.SetLines({QStringLiteral("x"), QStringLiteral("y")});
  struct Case {
    const char *Name;
    std::function<void()> Action;
    QStringList After;
  };
  // The cases share one list and run in this order, each After growing out of the one before.
  // SetLinesSame writes lines the list already has and still counts as a change.
  const Case Cases[] = {
      {"Add", [&] { List.Add(QStringLiteral("a")); }, {QStringLiteral("a")}},
      {"Insert", [&] { List.Insert(0, QStringLiteral("b")); }, {QStringLiteral("b"), QStringLiteral("a")}},
      {"SetStrings", [&] { List.SetStrings(1, QStringLiteral("c")); }, {QStringLiteral("b"), QStringLiteral("c")}},
      {"Delete", [&] { List.Delete(0); }, {QStringLiteral("c")}},
      {"SetText", [&] { List.SetText(QStringLiteral("d\r\ne")); }, {QStringLiteral("d"), QStringLiteral("e")}},
      {"Assign", [&] { List.Assign(Other); }, {QStringLiteral("x"), QStringLiteral("y")}},
      {"SetLinesSame", [&] { List.SetLines(Other.Lines()); }, {QStringLiteral("x"), QStringLiteral("y")}},
      {"Clear", [&] { List.Clear(); }, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Count = 0;
    C.Action();
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Seen, C.After);
  }
  Count = 0;
  EXPECT_THROW(List.Delete(0), EListError);
  EXPECT_EQ(Count, 0) << "a refused change emits nothing";
}
