// The engine's floating-point and currency fields: scale clamps and texts with and without formats.
#include "Orlo.Data.FloatField.h"
#include "Orlo.MemDataSet.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must live in the
// namespace of QString. The macros open that namespace when Qt is built with one, and a failed
// comparison then shows the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Each test gets its own in-memory data set with one float and one currency field, so scales and
// formats set in one test cannot reach the next.
class FloatFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    DataSet = std::make_unique<TDLMemDataSet>();
    DataSet->FieldDefs().Add(QStringLiteral("f"), ftFloat);
    DataSet->FieldDefs().Add(QStringLiteral("c"), ftCurrency);
    DataSet->Open();
    DataSet->Append();
    // The casts yield null if the field definitions produced another class. The assertions below
    // then fail fatally, and GoogleTest skips the test body that would dereference the pointers.
    Float = qobject_cast<TDLFloatField *>(DataSet->FieldByName(QStringLiteral("f")));
    Currency = qobject_cast<TDLCurrencyField *>(DataSet->FieldByName(QStringLiteral("c")));
    ASSERT_NE(Float, nullptr);
    ASSERT_NE(Currency, nullptr);
  }

  std::unique_ptr<TDLMemDataSet> DataSet;
  TDLFloatField *Float = nullptr;
  TDLCurrencyField *Currency = nullptr;
};

TEST_F(FloatFieldTest, ScaleIsPublishedAndClampedByPrecision) {
  EXPECT_EQ(Float->Scale(), -1);
  EXPECT_EQ(Currency->Scale(), -1);
  EXPECT_STREQ(Float->metaObject()->className(), "TDLFloatField");
  EXPECT_STREQ(Currency->metaObject()->className(), "TDLCurrencyField");
  EXPECT_TRUE(Currency->inherits("TCurrencyField"));
  struct TCase {
    int Value, FloatScale, CurrencyScale;
  };
  // Precision 5 is the upper limit for both fields, so 9 becomes 5. Only the float field has a
  // lower limit of 0: -3 becomes 0 there but stays -3 in the currency field.
  const TCase Cases[] = {{9, 5, 5}, {-3, 0, -3}, {3, 3, 3}, {5, 5, 5}, {0, 0, 0}};
  Float->SetPrecision(5);
  Currency->SetPrecision(5);
  for (const TCase &C : Cases) {
    // setProperty returns true only for a property declared in the meta-object, so this also
    // proves that Scale is published under that name.
    EXPECT_TRUE(Float->setProperty("Scale", C.Value));
    Currency->SetScale(C.Value);
    EXPECT_EQ(Float->property("Scale").toInt(), C.FloatScale) << C.Value;
    EXPECT_EQ(Currency->Scale(), C.CurrencyScale) << C.Value;
  }
}

TEST_F(FloatFieldTest, TextsFollowFormatsOrTheLocale) {
  // The expected texts below are written with a decimal point, so a system locale with another
  // separator stops the test here.
  ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
  Currency->SetScale(2);
  Currency->SetAsFloat(1234.5);
  EXPECT_EQ(Currency->DisplayText(), QLocale::system().toCurrencyString(1234.5, QString(), 2));
  EXPECT_TRUE(Currency->DisplayText().contains(QStringLiteral("1234.50")) ||
              Currency->DisplayText().contains(QStringLiteral("1,234.50")))
      << Currency->DisplayText().toStdString();
  EXPECT_EQ(Currency->Text(), QStringLiteral("1234.50"));
  Currency->SetScale(-1); // the locale's currency digits
  EXPECT_EQ(Currency->Text(), QStringLiteral("1234.50")); // the edit text has no thousands separators
  Currency->SetScale(0);
  // Scale 0 rounds 1234.5 up to 1235; rounding ties to even would have given 1234.
  EXPECT_EQ(Currency->Text(), QStringLiteral("1235"));

  Float->SetAsFloat(1.5);
  // Without a display format the scale neither pads nor rounds a float: 1.5 reads the same with 0,
  // 2 or 7 decimals.
  for (const int Scale : {0, 2, 7}) {
    Float->SetScale(Scale);
    EXPECT_EQ(Float->DisplayText(), QStringLiteral("1.5"));
  }
  Float->SetDisplayFormat(QStringLiteral("0.000"));
  EXPECT_EQ(Float->DisplayText(), QStringLiteral("1.500"));
  EXPECT_EQ(Float->Text(), QStringLiteral("1.500")); // no edit format: the display format
  Float->SetEditFormat(QStringLiteral("0.0"));
  EXPECT_EQ(Float->Text(), QStringLiteral("1.5"));
  Currency->SetDisplayFormat(QStringLiteral("0.000"));
  Currency->SetScale(2);
  // A display format wins over the scale: the three decimals of "0.000" appear although the scale
  // is 2.
  EXPECT_EQ(Currency->DisplayText(), QStringLiteral("1234.500"));

  Float->SetDisplayFormat(QString());
  Float->SetEditFormat(QString());
  // Without a format a REAL reads as the sqlite3 program writes it: always with a decimal point.
  struct TCase {
    double Value;
    const char *Text;
  };
  // Up to 15 significant digits are kept, so 1.0 / 3 ends after fifteen threes. 5000000.0 is still
  // written out while 1e15 gets an exponent, and negative zero loses its sign.
  const TCase Reals[] = {{3.0, "3.0"},          {5000000.0, "5000000.0"},  {1e20, "1.0e+20"},
                         {-0.0, "0.0"},         {1.5e-7, "1.5e-07"},       {0.1, "0.1"},
                         {1e15, "1.0e+15"},     {-2.5, "-2.5"},            {1.0 / 3, "0.333333333333333"}};
  for (const TCase &C : Reals) {
    Float->SetAsFloat(C.Value);
    EXPECT_EQ(Float->DisplayText(), QLatin1String(C.Text)) << C.Text;
    EXPECT_EQ(Float->Text(), QLatin1String(C.Text)) << C.Text;
  }
  // Precision counts significant digits, not decimals: 3.14159265 becomes 3.1416, and 1234567 has
  // more integer digits than 5, so it turns into 1.2346e+06.
  Float->SetPrecision(5);
  Float->SetAsFloat(3.14159265);
  EXPECT_EQ(Float->DisplayText(), QStringLiteral("3.1416"));
  Float->SetAsFloat(1234567.0);
  EXPECT_EQ(Float->DisplayText(), QStringLiteral("1.2346e+06"));
  Float->Clear();
  Currency->Clear();
  // A cleared field is null and shows an empty text, not "0.0".
  EXPECT_EQ(Float->DisplayText(), QString());
  EXPECT_EQ(Currency->DisplayText(), QString());
}

} // namespace
