/*
 * Covers small helpers that other code builds on: assertions, events bound to an object and
 * method, path delimiters and case folding limited to ASCII. The tests are independent of each
 * other and mostly run through tables of inputs.
 */
#include "Platform.SysUtils.h"
#include "Platform.Events.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(PlatformSysUtils, AssertionNamesConditionFileAndLine) {
  try {
    const int Value = 1;
    ORLO_ASSERT(Value == 2);
    FAIL() << "no exception";
  } catch (const EAssertionFailed &E) {
    // Just the start is compared, because the line number that follows changes with any edit above
    // the assertion. The file is named without its directory.
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Assertion failure: Value == 2 (Platform.SysUtils.Test.cpp, line ")))
        << E.Message().toStdString();
    EXPECT_STREQ(E.what(), E.Message().toUtf8().constData());
  }
}

namespace {
// The two methods share a signature, so events bound to them differ by the method alone.
class TTarget : public QObject {
public:
  int Calls = 0;
  void OnEvent(QObject *) { ++Calls; }
  void OnOther(QObject *) {}
};
} // namespace

TEST(PlatformEvents, MethodsCompareByObjectAndMethod) {
  TTarget A, B;
  const TNotifyEvent AEvent(&A, &TTarget::OnEvent);
  EXPECT_EQ(AEvent, TNotifyEvent(&A, &TTarget::OnEvent));
  EXPECT_NE(AEvent, TNotifyEvent(&B, &TTarget::OnEvent));
  EXPECT_NE(AEvent, TNotifyEvent(&A, &TTarget::OnOther));
  EXPECT_EQ(AEvent.Data(), static_cast<const void *>(&A));
  EXPECT_NE(AEvent, TNotifyEvent());
  EXPECT_EQ(TNotifyEvent(), TNotifyEvent());
  // A const event can be called, and the call must reach A.
  AEvent(nullptr);
  EXPECT_EQ(A.Calls, 1);
  TNotifyEvent()(nullptr); // unassigned: nothing happens
}

TEST(PlatformSysUtils, IncludeTrailingPathDelimiterAddsOneSlashOnly) {
  struct Case {
    const char *Name;
    QString Path;
    QString Expected;
  };
  // An empty path stays empty, since adding a slash would turn it into the root directory.
  const Case Cases[] = {
      {"Plain", QStringLiteral("/x/data"), QStringLiteral("/x/data/")},
      {"AlreadyEnds", QStringLiteral("/x/data/"), QStringLiteral("/x/data/")},
      {"Root", QStringLiteral("/"), QStringLiteral("/")},
      {"Relative", QStringLiteral("Log"), QStringLiteral("Log/")},
      {"Empty", QString(), QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IncludeTrailingPathDelimiter(C.Path), C.Expected);
  }
}

TEST(PlatformSysUtils, AsciiCaseFoldingLeavesOtherLettersAlone) {
  struct Case {
    const char *Name;
    QString A;
    QString B;
    int Order;
  };
  // Outside ASCII the characters are compared as they stand: U+00E9 is greater than U+00C9, and
  // U+0130 does not fold to "i".
  const Case Cases[] = {
      {"SameWordOtherCase", QStringLiteral("insert"), QStringLiteral("INSERT"), 0},
      {"LessIgnoringCase", QStringLiteral("a"), QStringLiteral("B"), -1},
      {"PrefixIsLess", QStringLiteral("Ab"), QStringLiteral("abc"), -1},
      {"LongerIsGreater", QStringLiteral("abc"), QStringLiteral("AB"), 1},
      {"NonAsciiLettersDiffer", QStringLiteral("\u00E9"), QStringLiteral("\u00C9"), 1},
      {"DottedCapitalI", QStringLiteral("\u0130"), QStringLiteral("i"), 1},
      {"BothEmpty", QString(), QString(), 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Order = CompareTextAscii(C.A, C.B);
    // Reduces the result to -1, 0 or 1, so that the test depends on the sign and not on the size
    // of the difference.
    EXPECT_EQ((Order > 0) - (Order < 0), C.Order);
    EXPECT_EQ(SameTextAscii(C.A, C.B), C.Order == 0);
  }
  // The umlaut keeps its capital form while the ASCII letters around it are lowered.
  EXPECT_EQ(AsciiLowerCase(QStringLiteral("SELECT \u00C4Z")), QStringLiteral("select \u00C4z"));
}
