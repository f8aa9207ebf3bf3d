/*
 * Checks the helpers that turn loosely written text and variants into numbers and lists, and the
 * one that reads several field values of a record at once. The number tests run tables of texts
 * through the Try functions, starting from a known output value to see that a refused text leaves
 * it alone. Separators come from a TNumberFormat given as decimal separator, then grouping
 * separator. The last test takes a one-record data set from the shared test support and reads it
 * through a list of field names.
 */
#include "Orlo.Data.Tools.h"

#include "DataSet.TestSupport.h"

#include "Platform.Variants.h"

#include <gtest/gtest.h>

#include <optional>

using namespace DataSetTest;

TEST(DataTools, GroupedIntegers) {
  struct TCase {
    const char *Name;
    QString Text;
    std::optional<qint64> Expected;
  };
  // After the first separator each group needs exactly three digits, so "12,34" and "1,2345" are
  // refused. The TooLarge text is one above the largest qint64 and must fail instead of wrapping
  // around.
  const TCase Cases[] = {
      {"Plain", "-42", -42},
      {"OneGroup", "1,234", 1234},
      {"TwoGroups", "1,234,567", 1234567},
      {"Negative", "-1,234", -1234},
      {"FourAfterSeparator", "1,2345", std::nullopt},
      {"TwoAfterSeparator", "12,34", std::nullopt},
      {"ThreeDigitsMissing", "1,23", std::nullopt},
      {"UnevenGroups", "1,23,456", std::nullopt},
      {"TrailingSeparator", "1,234,", std::nullopt},
      {"Letters", "12a", std::nullopt},
      {"Empty", "", std::nullopt},
      {"TooLarge", "9,223,372,036,854,775,808", std::nullopt},
      {"Largest", "9,223,372,036,854,775,807", std::numeric_limits<qint64>::max()},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // 7 is no expected result in the table, so finding it afterwards shows that a refused text did
    // not touch the output.
    qint64 Value = 7;
    EXPECT_EQ(TryStrToInt64Grouped(Case.Text, Value, TNumberFormat{}), Case.Expected.has_value());
    EXPECT_EQ(Value, Case.Expected.value_or(7));
  }
  qint64 Dotted = 0;
  EXPECT_TRUE(TryStrToInt64Grouped(QStringLiteral("1.234.567"), Dotted, TNumberFormat{u',', u'.'}));
  EXPECT_EQ(Dotted, 1234567);
}

TEST(DataTools, FloatsWithGroupsAndParentheses) {
  struct TCase {
    const char *Name;
    QString Text;
    TNumberFormat Settings;
    std::optional<double> Expected;
  };
  const TNumberFormat Point{u'.', u','};
  const TNumberFormat Comma{u',', u'.'};
  // Parentheses negate the number, so "(1,234.50)" gives -1234.5. Group lengths are not checked
  // here as they are for integers: with a decimal comma the point in "1.5" is dropped as a
  // grouping separator and 15 remains.
  const TCase Cases[] = {
      {"Plain", "1234.5", Point, 1234.5},
      {"Grouped", "1,234.5", Point, 1234.5},
      {"NegativeInParentheses", "(1,234.50)", Point, -1234.5},
      {"IntegerInParentheses", "(12)", Point, -12},
      {"Exponent", "1.5E3", Point, 1500},
      {"CommaDecimal", "1.234,5", Comma, 1234.5},
      {"PointIsTheGroupingWithCommaDecimal", "1.5", Comma, 15},
      {"Letters", "abc", Point, std::nullopt},
      {"EmptyParentheses", "()", Point, std::nullopt},
      {"TextInParentheses", "(x)", Point, std::nullopt},
      {"Infinity", "inf", Point, std::nullopt},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    double Value = 7;
    EXPECT_EQ(TryStrToFloatEx(Case.Text, Value, Case.Settings), Case.Expected.has_value());
    EXPECT_DOUBLE_EQ(Value, Case.Expected.value_or(7));
  }
}

TEST(DataTools, VariantToList) {
  // An invalid variant gives no elements, a single value gives a list of one, and a list keeps its
  // empty elements, so the three-item list stays at size 3.
  EXPECT_TRUE(VarToVariantDynArray(QVariant()).isEmpty());
  EXPECT_EQ(VarToVariantDynArray(5), TVariantDynArray{QVariant(5)});
  EXPECT_EQ(VarToVariantDynArray(QVariantList{1, QVariant(), QStringLiteral("a")}).size(), 3);
  EXPECT_EQ(VarToVariantDynArray(QVariantList{}).size(), 0);
}

TEST(DataTools, FieldValuesInListOrder) {
  auto People = MakePeople({{qint64(8), QStringLiteral("Eve"), true, QVariant()}});
  // Blanks around the names and both quoting styles are removed before the lookup. The values
  // follow the order of this list, so Name comes before Id.
  const TVariantDynArray Values = GetFieldValues(People.get(), QStringLiteral("Name; [Id] ;\"Key\""));
  ASSERT_EQ(Values.size(), 3);
  EXPECT_EQ(Values[0], QVariant(QStringLiteral("Eve")));
  EXPECT_EQ(Values[1], QVariant(qint64(8)));
  EXPECT_TRUE(VarIsNull(Values[2]));
  EXPECT_TRUE(GetFieldValues(People.get(), QString()).isEmpty());
  // One unknown name fails the whole call, even though Id before it exists.
  EXPECT_THROW(GetFieldValues(People.get(), QStringLiteral("Id;Missing")), EDatabaseError);
}
