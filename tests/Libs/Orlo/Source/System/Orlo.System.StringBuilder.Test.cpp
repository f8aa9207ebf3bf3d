/*
 * Pins down the text builder: how its capacity grows and shrinks, what text each kind of value
 * produces, and which message each bad argument raises. Tests build a text, change it and compare
 * the result with ToString, while Capacity shows the buffer's state apart from the text. Number
 * texts depend on the process-wide default locale, so tests that format numbers set it through a
 * scoped object that puts the old one back. Failed calls are expected to leave both text and
 * capacity as they were.
 */
#include "Orlo.System.StringBuilder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

/// Sets the process's default locale for the lifetime of the object.
class TScopedLocale {
public:
  // FOld is initialized before this body runs, and a default-constructed QLocale takes the current
  // default. It thus holds the previous locale by the time the new one is set.
  explicit TScopedLocale(const QLocale &Locale) { QLocale::setDefault(Locale); }
  ~TScopedLocale() { QLocale::setDefault(FOld); }
  // A copy would restore the locale a second time, at the end of its own lifetime.
  TScopedLocale(const TScopedLocale &) = delete;
  TScopedLocale &operator=(const TScopedLocale &) = delete;

private:
  QLocale FOld;
};

std::array<QChar, 2> Chars2(char16_t A, char16_t B) { return {QChar(A), QChar(B)}; }

} // namespace

TEST(StringBuilder, CapacityDoublesOrFitsTwiceTheNeededLength) {
  TStringBuilder Empty;
  EXPECT_EQ(Empty.Capacity(), 16);
  EXPECT_EQ(Empty.Length(), 0);
  EXPECT_EQ(Empty.MaxCapacity(), 2147483647);

  TStringBuilder Seventeen;
  Seventeen.Append(QString(17, QLatin1Char('x')));
  // Doubling 16 gives 32, which holds the 17 characters, so doubling is enough.
  EXPECT_EQ(Seventeen.Capacity(), 32);

  TStringBuilder Hundred;
  Hundred.Append(QString(100, QLatin1Char('x')));
  // Doubling would give 32, too little for 100 characters, so the capacity becomes twice the
  // needed length.
  EXPECT_EQ(Hundred.Capacity(), 200);
  EXPECT_EQ(Hundred.Length(), 100);

  // Starts at 4 with a maximum of 10. For nine characters, doubling gives 8, which is too small,
  // and twice the length gives 18, which is cut to 10.
  TStringBuilder Limited(4, 10);
  Limited.Append(QStringLiteral("abcdefghi"));
  EXPECT_EQ(Limited.Capacity(), 10) << "growth stops at the maximal capacity";
  try {
    Limited.Append(QStringLiteral("xyz"));
    FAIL() << "appending beyond the maximal capacity must fail";
  } catch (const ERangeError &E) {
    // The number is the length that was needed: 9 + 3 = 12, above the maximum of 10.
    EXPECT_EQ(E.Message(), QStringLiteral("List capacity out of bounds (12)"));
  }
  EXPECT_EQ(Limited.ToString(), QStringLiteral("abcdefghi")) << "a failed append changes nothing";
}

TEST(StringBuilder, ConstructorsTakeTextAndRanges) {
  EXPECT_EQ(TStringBuilder(QStringLiteral("abc")).ToString(), QStringLiteral("abc"));
  const TStringBuilder WithCapacity(QStringLiteral("abc"), 100);
  EXPECT_EQ(WithCapacity.Capacity(), 100);
  // The arguments are text, start, length and capacity: three characters from index 2 of "abcdef"
  // are "cde".
  EXPECT_EQ(TStringBuilder(QStringLiteral("abcdef"), 2, 3, 8).ToString(), QStringLiteral("cde"));
  // The constructor clips its range: only two characters follow index 4, and a start past the end
  // gives an empty text. Append, in contrast, raises for a range outside its text.
  EXPECT_EQ(TStringBuilder(QStringLiteral("abcdef"), 4, 10, 8).ToString(), QStringLiteral("ef"));
  EXPECT_EQ(TStringBuilder(QStringLiteral("abcdef"), 9, 2, 8).ToString(), QString());
  try {
    TStringBuilder Negative(-1);
    FAIL() << "a negative capacity must fail";
  } catch (const ERangeError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("List capacity out of bounds (-1)"));
  }
}

TEST(StringBuilder, RemoveShrinksWhenThreeQuartersEmpty) {
  TStringBuilder Builder(64);
  Builder.Append(QString(20, QLatin1Char('a')));
  // Leaves 3 of 64 characters, below a quarter of the capacity. The buffer is halved once to 32
  // and not fitted to the length.
  Builder.Remove(3, 17);
  EXPECT_EQ(Builder.Length(), 3);
  EXPECT_EQ(Builder.Capacity(), 32);

  TStringBuilder Half(64);
  Half.Append(QString(40, QLatin1Char('a')));
  // Leaves 20 characters, more than 16, a quarter of 64, so the buffer keeps its size.
  Half.Remove(0, 20);
  EXPECT_EQ(Half.Capacity(), 64) << "half full does not shrink";

  TStringBuilder Middle(QStringLiteral("0123456789"));
  Middle.Remove(2, 5);
  EXPECT_EQ(Middle.ToString(), QStringLiteral("01789"));
  Middle.Remove(-5, 0);
  EXPECT_EQ(Middle.ToString(), QStringLiteral("01789")) << "a zero length removes nothing, unchecked";
}

TEST(StringBuilder, AppendsEveryValueKind) {
  // Fixes the locale so that the number texts below do not depend on the machine running the test.
  const TScopedLocale Locale(QLocale::c());
  TStringBuilder Builder;
  const QString Text = QStringLiteral("wxyz");
  // The embedded null character separates two behaviours: appending the whole array stops before
  // it and adds "pq", while appending the range of two from index 2 copies the null and the "r".
  const std::array<QChar, 4> Array = {QChar(u'p'), QChar(u'q'), QChar(u'\0'), QChar(u'r')};
  Builder.Append(Text, 1, 2)
      .Append(QChar(u'|'))
      .Append(std::span<const QChar>(Array))
      .Append(std::span<const QChar>(Array), 2, 2)
      .Append(QChar(u'-'), 3)
      .Append(QChar(u'-'), -2)
      .Append(true)
      .Append(false)
      .Append(qint8(-128))
      .Append(qint16(-32768))
      .Append(qint32(-7))
      .Append(qint64(-9223372036854775807LL - 1))
      .Append(quint8(255))
      .Append(quint16(65535))
      .Append(quint32(4294967295U))
      .Append(quint64(5000000000ULL))
      .Append("\xC3\xA9t\xC3\xA9")
      .Append(static_cast<const char *>(nullptr));
  // Read along the calls: "xy" is the range of two from index 1, then "|", the two array results,
  // and three dashes. The repeat count of -2 adds nothing. The integers are the limits of their
  // types apart from -7 and 5000000000, which exceeds 32 bits. The char text is read as UTF-8, and
  // a null pointer adds nothing.
  QString Expected = QStringLiteral("xy|pq") + QChar(u'\0') + QStringLiteral("r---TrueFalse-128-32768-7") +
                     QStringLiteral("-9223372036854775808255655354294967295") + QStringLiteral("5000000000") +
                     QString::fromUtf8("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Builder.ToString(), Expected);

  TStringBuilder Other(QStringLiteral("other"));
  TStringBuilder Lines;
  Lines.AppendLine(QStringLiteral("a"))
      .AppendLine()
      .Append(Other)
      .AppendFormat(QStringLiteral("<%1:%2>"), 7, QStringLiteral("s"));
  // A line ends with carriage return and line feed, whatever the platform. AppendFormat fills Qt's
  // %1 and %2 placeholders.
  EXPECT_EQ(Lines.ToString(), QStringLiteral("a\r\n\r\nother<7:s>"));
}

TEST(StringBuilder, FloatAndCurrencyTextsFollowTheNumberFormat) {
  struct Case {
    const char *Name;
    double Value;
    const char *Expected;
  };
  // Values are written with up to 15 significant digits, so 0.1 + 0.2, which is slightly above 0.3
  // as a double, gives "0.3". The pairs of fixed and scientific cases lie on either side of the
  // switch in notation: 0.00001 stays fixed and 0.00000015 does not. The exponent has neither a
  // plus sign nor padding zeros.
  const Case Cases[] = {
      {"Zero", 0.0, "0"},
      {"Integer", 42.0, "42"},
      {"Fraction", 1.5, "1.5"},
      {"Negative", -0.25, "-0.25"},
      {"FifteenDigits", 0.1 + 0.2, "0.3"},
      {"SmallFixed", 0.00001, "0.00001"},
      {"SmallScientific", 0.00000015, "1.5E-7"},
      {"LargeFixed", 123456789012345.0, "123456789012345"},
      {"LargeScientific", 1e20, "1E20"},
      {"NotANumber", std::nan(""), "NAN"},
      {"MinusInfinity", -HUGE_VAL, "-INF"},
  };
  const TScopedLocale Locale(QLocale::c());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TStringBuilder().Append(C.Value).ToString(), QString::fromUtf8(C.Expected));
  }
  // A float needs its own precision: widened to double, 0.1f is about 0.100000001490116, which 15
  // digits would show in full.
  EXPECT_EQ(TStringBuilder().Append(0.1f).ToString(), QStringLiteral("0.1"));
  // The scaled value counts ten-thousandths: 15000 is 1.5, -1 is the smallest negative step and
  // 100000 is 10 without decimals.
  EXPECT_EQ(TStringBuilder().Append(TCurrency::FromScaled(15000)).ToString(), QStringLiteral("1.5"));
  EXPECT_EQ(TStringBuilder().Append(TCurrency::FromScaled(-1)).ToString(), QStringLiteral("-0.0001"));
  EXPECT_EQ(TStringBuilder().Append(TCurrency::FromScaled(100000)).ToString(), QStringLiteral("10"));

  // Nested in the C locale above. Locals are destroyed in reverse order, so this one restores the
  // C locale first and the outer one then restores the original.
  const TScopedLocale German(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TStringBuilder().Append(1234.5).ToString(), QStringLiteral("1234,5")) << "no group separator";
  EXPECT_EQ(TStringBuilder().Append(TCurrency::FromScaled(25000)).ToString(), QStringLiteral("2,5"));
}

TEST(StringBuilder, InsertsAtAnyPositionUpToTheLength) {
  const TScopedLocale Locale(QLocale::c());
  TStringBuilder Builder(QStringLiteral("abcdef"));
  const std::array<QChar, 2> Pair = Chars2(u'X', u'Y');
  Builder.Insert(1, std::span<const QChar>(Pair));
  EXPECT_EQ(Builder.ToString(), QStringLiteral("aXYbcdef"));

  // The length itself is a valid index and means appending; one more raises, as checked at the
  // end.
  Builder.Insert(Builder.Length(), QChar(u'!'));
  EXPECT_EQ(Builder.ToString(), QStringLiteral("aXYbcdef!"));
  // Each insertion at 0 lands in front of the one before, so the calls read from right to left in
  // the result: "ababab", then -5, True and 2.5.
  Builder.Insert(0, QStringLiteral("ab"), 3).Insert(0, qint32(-5)).Insert(0, true).Insert(0, 2.5);
  EXPECT_EQ(Builder.ToString(), QStringLiteral("2.5True-5abababaXYbcdef!"));

  const std::array<QChar, 4> Source = {QChar(u'1'), QChar(u'2'), QChar(u'3'), QChar(u'4')};
  TStringBuilder Short(QStringLiteral("ab"));
  // The last two numbers select from the source: two characters from index 1 are "23", put between
  // "a" and "b".
  Short.Insert(1, std::span<const QChar>(Source), 1, 2);
  EXPECT_EQ(Short.ToString(), QStringLiteral("a23b"));

  try {
    Builder.Insert(Builder.Length() + 1, QStringLiteral("x"));
    FAIL() << "an index past the length must fail";
  } catch (const ERangeError &E) {
    // Builder.Length() is read after the failure and still gives the old length, since nothing was
    // inserted.
    EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (%1)").arg(Builder.Length() + 1));
  }
}

TEST(StringBuilder, ReplacesWithoutRescanningReplacedText) {
  struct Case {
    const char *Name;
    const char *Text;
    const char *Old;
    const char *New;
    int StartIndex;
    // A negative value selects the overload without a range; StartIndex is then unused.
    int Count;
    const char *Expected;
  };
  // In "Longer" each "a" becomes two and the search goes on behind them, so three become six. In
  // "WithinRange" the range covers indexes 2 to 5, and only the middle "ab" at 3 lies inside. In
  // "RangeCutsMatch" the range ends after index 2, so the second match at 2 and 3 is cut and
  // stays, giving "Xab".
  const Case Cases[] = {
      {"Longer", "aaa", "a", "aa", 0, -1, "aaaaaa"},
      {"Shorter", "abcabcabc", "abc", "x", 0, -1, "xxx"},
      {"SameLength", "a.b.c", ".", ",", 0, -1, "a,b,c"},
      {"Removing", "a--b--c", "--", "", 0, -1, "abc"},
      {"WithinRange", "ab ab ab", "ab", "XYZ", 2, 4, "ab XYZ ab"},
      {"RangeCutsMatch", "abab", "ab", "X", 0, 3, "Xab"},
      {"NoMatch", "abc", "zz", "y", 0, -1, "abc"},
      {"EmptyPattern", "abc", "", "y", 0, -1, "abc"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TStringBuilder Builder(QString::fromUtf8(C.Text));
    if (C.Count < 0)
      Builder.Replace(QString::fromUtf8(C.Old), QString::fromUtf8(C.New));
    else
      Builder.Replace(QString::fromUtf8(C.Old), QString::fromUtf8(C.New), C.StartIndex, C.Count);
    EXPECT_EQ(Builder.ToString(), QString::fromUtf8(C.Expected));
  }

  TStringBuilder Chars(QStringLiteral("a-b-c-d"));
  // The range covers indexes 2 to 4, "b-c", so the dash at 3 changes while those at 1 and 5
  // remain.
  Chars.Replace(QChar(u'-'), QChar(u'+'), 2, 3);
  EXPECT_EQ(Chars.ToString(), QStringLiteral("a-b+c-d"));
  Chars.Replace(QChar(u'-'), QChar(u'_'));
  EXPECT_EQ(Chars.ToString(), QStringLiteral("a_b+c_d"));
}

TEST(StringBuilder, ReadsCopiesAndSetsCharacters) {
  TStringBuilder Builder(QStringLiteral("hello world"));
  EXPECT_EQ(Builder.GetChars(4), QChar(u'o'));
  Builder.SetChars(0, QChar(u'H'));
  EXPECT_EQ(Builder.ToString(0, 5), QStringLiteral("Hello"));
  EXPECT_EQ(Builder.ToString(6, 5), QStringLiteral("world"));
  EXPECT_EQ(Builder.ToString(-3, 0), QString()) << "a zero length is not checked";

  std::array<QChar, 6> Destination{};
  // Copies five characters from index 6 to index 1 of the destination. Its six elements are just
  // enough, as 1 + 5 = 6.
  Builder.CopyTo(6, std::span<QChar>(Destination), 1, 5);
  EXPECT_EQ(QString(Destination.data() + 1, 5), QStringLiteral("world"));

  // Shortening moves the end without erasing the buffer. Growing to 8 therefore uncovers " wo"
  // from the earlier text, so callers must overwrite characters gained this way.
  Builder.SetLength(5);
  Builder.SetLength(8);
  EXPECT_EQ(Builder.ToString(), QStringLiteral("Hello wo")) << "a longer length shows what the buffer held";

  EXPECT_EQ(Builder.EnsureCapacity(100), 100);
  // A smaller request leaves the capacity alone and returns the current one.
  EXPECT_EQ(Builder.EnsureCapacity(10), 100);

  Builder.Clear();
  EXPECT_EQ(Builder.Length(), 0);
  // Clear also gives up the enlarged buffer and returns to the default capacity of 16.
  EXPECT_EQ(Builder.Capacity(), 16);
}

TEST(StringBuilder, EqualsComparesTextAndMaximalCapacity) {
  const TStringBuilder A(QStringLiteral("abc"));
  const TStringBuilder B(QStringLiteral("abc"), 50);
  // Has the same text and capacity as A but a maximum of 1000 instead of the default, which makes
  // the two unequal.
  TStringBuilder C(16, 1000);
  C.Append(QStringLiteral("abc"));
  EXPECT_TRUE(A.Equals(&B)) << "capacity does not count";
  EXPECT_FALSE(A.Equals(&C)) << "maximal capacity counts";
  EXPECT_FALSE(A.Equals(nullptr));
  const TStringBuilder D(QStringLiteral("abd"));
  EXPECT_FALSE(A.Equals(&D));
}

TEST(StringBuilder, RaisesFixedRangeErrorsAndChangesNothing) {
  struct Case {
    const char *Name;
    std::function<void(TStringBuilder &)> Call;
    const char *Message;
  };
  const std::array<QChar, 3> Array = {QChar(u'1'), QChar(u'2'), QChar(u'3')};
  // Three elements, enough for the two characters of "CopyToSourcePastEnd", so that case fails on
  // the source range alone.
  std::array<QChar, 3> Destination{};
  // Where a range runs past the end, several messages name its last index: Remove(4, 3) reaches 4
  // + 3 - 1 = 6, one beyond the last valid index 5. Replacing text reports start and count
  // instead. "RemoveStartNegative" passes two bad arguments to fix which is checked first.
  // Inserting at -1 gives a different message for a text than for an array range, so the wording
  // belongs to the overload.
  const Case Cases[] = {
      {"CharsNegative", [](TStringBuilder &B) { B.GetChars(-1); }, "Parameter Index cannot be a negative value"},
      {"CharsAtLength", [](TStringBuilder &B) { B.GetChars(6); }, "List index out of bounds (6)"},
      {"SetCharsNegative", [](TStringBuilder &B) { B.SetChars(-2, QChar(u'x')); },
       "Parameter Index cannot be a negative value"},
      {"SetLengthNegative", [](TStringBuilder &B) { B.SetLength(-1); }, "Parameter Value cannot be a negative value"},
      {"SetCapacityBelowLength", [](TStringBuilder &B) { B.SetCapacity(5); }, "List capacity out of bounds (5)"},
      {"AppendStartBeyond", [](TStringBuilder &B) { B.Append(QStringLiteral("xy"), 1, 2); },
       "List index out of bounds (1)"},
      {"AppendStartNegative", [](TStringBuilder &B) { B.Append(QStringLiteral("xy"), -1, 1); },
       "List index out of bounds (-1)"},
      {"AppendCountNegative", [](TStringBuilder &B) { B.Append(QStringLiteral("xy"), 0, -1); },
       "Parameter Count cannot be a negative value"},
      {"AppendArrayCountNegative", [&Array](TStringBuilder &B) { B.Append(std::span<const QChar>(Array), 0, -1); },
       "Parameter CharCount cannot be a negative value"},
      {"InsertNegative", [](TStringBuilder &B) { B.Insert(-1, QStringLiteral("x")); },
       "Parameter Index cannot be a negative value"},
      {"InsertArrayIndex", [&Array](TStringBuilder &B) { B.Insert(-1, std::span<const QChar>(Array), 0, 1); },
       "List index out of bounds (-1)"},
      {"InsertArrayStartNegative", [&Array](TStringBuilder &B) { B.Insert(0, std::span<const QChar>(Array), -1, 1); },
       "Parameter StartIndex cannot be a negative value"},
      {"InsertArrayCountNegative", [&Array](TStringBuilder &B) { B.Insert(0, std::span<const QChar>(Array), 0, -1); },
       "Parameter CharCount cannot be a negative value"},
      {"InsertArrayTooShort", [&Array](TStringBuilder &B) { B.Insert(0, std::span<const QChar>(Array), 2, 2); },
       "Input buffer exceeded for StartIndex = 2, CharCount = 2"},
      {"RemoveStartNegative", [](TStringBuilder &B) { B.Remove(-1, -1); },
       "Parameter StartIndex cannot be a negative value"},
      {"RemoveLengthNegative", [](TStringBuilder &B) { B.Remove(0, -1); },
       "Parameter RemLength cannot be a negative value"},
      {"RemovePastEnd", [](TStringBuilder &B) { B.Remove(4, 3); }, "List index out of bounds (6)"},
      {"ReplaceCharStartNegative", [](TStringBuilder &B) { B.Replace(QChar(u'a'), QChar(u'b'), -1, 1); },
       "Parameter StartIndex cannot be a negative value"},
      {"ReplaceCharCountNegative", [](TStringBuilder &B) { B.Replace(QChar(u'a'), QChar(u'b'), 0, -1); },
       "Parameter Count cannot be a negative value"},
      {"ReplaceCharPastEnd", [](TStringBuilder &B) { B.Replace(QChar(u'a'), QChar(u'b'), 5, 2); },
       "List index out of bounds (6)"},
      {"ReplaceTextPastEnd", [](TStringBuilder &B) { B.Replace(QStringLiteral("a"), QStringLiteral("b"), 4, 3); },
       "Input buffer exceeded for StartIndex = 4, Count = 3"},
      {"ReplaceTextCountNegative",
       [](TStringBuilder &B) { B.Replace(QStringLiteral("a"), QStringLiteral("b"), 0, -3); },
       "Parameter Count cannot be a negative value"},
      {"CopyToCountNegative", [&Destination](TStringBuilder &B) { B.CopyTo(0, std::span<QChar>(Destination), 0, -1); },
       "Parameter Count cannot be a negative value"},
      {"CopyToDestinationNegative",
       [&Destination](TStringBuilder &B) { B.CopyTo(0, std::span<QChar>(Destination), -1, 1); },
       "Parameter DestinationIndex cannot be a negative value"},
      {"CopyToDestinationShort",
       [&Destination](TStringBuilder &B) { B.CopyTo(0, std::span<QChar>(Destination), 2, 2); },
       "Input buffer exceeded for DestinationIndex = 2, Count = 2"},
      {"CopyToSourcePastEnd", [&Destination](TStringBuilder &B) { B.CopyTo(5, std::span<QChar>(Destination), 0, 2); },
       "List index out of bounds (6)"},
      {"ToStringStartNegative", [](TStringBuilder &B) { B.ToString(-1, 1); },
       "Parameter StartIndex cannot be a negative value"},
      {"ToStringLengthNegative", [](TStringBuilder &B) { B.ToString(0, -1); },
       "Parameter StrLength cannot be a negative value"},
      {"ToStringPastEnd", [](TStringBuilder &B) { B.ToString(3, 4); }, "List index out of bounds (6)"},
      {"EnsureCapacityNegative", [](TStringBuilder &B) { B.EnsureCapacity(-1); }, "List index out of bounds (-1)"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new builder per case, so one case cannot affect the next. Its six characters fit the
    // default capacity of 16.
    TStringBuilder Builder(QStringLiteral("abcdef"));
    try {
      C.Call(Builder);
      ADD_FAILURE() << "no exception";
    } catch (const ERangeError &E) {
      EXPECT_EQ(E.Message(), QString::fromUtf8(C.Message));
      // The exact class name is compared, so a descendant of ERangeError would not pass.
      EXPECT_EQ(E.ClassName(), QStringLiteral("ERangeError"));
    }
    EXPECT_EQ(Builder.ToString(), QStringLiteral("abcdef"));
    // Checked along with the text, because a call could enlarge or shrink the buffer before it
    // notices the bad argument.
    EXPECT_EQ(Builder.Capacity(), 16);
  }
}
