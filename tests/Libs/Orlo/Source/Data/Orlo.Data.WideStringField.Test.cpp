/*
 * Checks how narrow and wide string fields of a dataset keep text: a row that starts as null is
 * put into edit, written through a field setter, posted and read back. The tests hold null apart
 * from empty text and make sure that the declared size never shortens a value.
 */
#include "Orlo.Data.WideStringField.h"

#include "DataSet.TestSupport.h"

#include "Platform.Variants.h"

#include <gtest/gtest.h>

using namespace DataSetTest;

TEST(DLStringFields, EmptyTextIsAValueNotNull) {
  auto Texts = MakeDataSet({{"Narrow", ftString, 20}, {"Wide", ftWideString, 10}}, {{QVariant(), QVariant()}});
  for (const char *Name : {"Narrow", "Wide"}) {
    SCOPED_TRACE(Name);
    TField *Field = Texts->FieldByName(QString::fromLatin1(Name));
    EXPECT_TRUE(Field->IsNull());
    EXPECT_TRUE(VarIsNull(Field->AsVariant()));
    EXPECT_EQ(Field->AsString(), QString());
    Texts->Edit();
    // QString() is itself a null QString, yet writing it must leave the field non-null; the null
    // state here comes from the QVariant() in the starting row.
    Field->SetAsString(QString());
    Texts->Post();
    EXPECT_FALSE(Field->IsNull());
    const QVariant Value = Field->AsVariant();
    EXPECT_FALSE(VarIsNull(Value));
    EXPECT_EQ(Value.toString(), QString());
  }
}

TEST(DLStringFields, WideStringIsNeverCutToItsDeclaredSize) {
  struct TCase {
    const char *Name;
    int Size;
    QString Written;
  };
  const TCase Cases[] = {
      {"LongerThanTheSize", 10, QStringLiteral("abcdefghijklmnop")},
      {"ShorterThanTheSize", 10, QStringLiteral("abc")},
      {"NoSize", 0, QString(300, u'x')},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Texts = MakeDataSet({{"Wide", ftWideString, Case.Size}}, {{QVariant()}});
    TField *Wide = Texts->FieldByName(QStringLiteral("Wide"));
    Texts->Edit();
    Wide->SetAsString(Case.Written);
    Texts->Post();
    EXPECT_EQ(Wide->AsString(), Case.Written);
    Texts->Edit();
    // Doubling gives 32 characters for the first case, and the text differs from the one just
    // posted, so a setter that did nothing would be noticed.
    Wide->SetAsWideString(Case.Written + Case.Written);
    Texts->Post();
    EXPECT_EQ(Wide->AsWideString(), Case.Written + Case.Written);
    Texts->Edit();
    Wide->SetAsVariant(QVariant(Case.Written));
    Texts->Post();
    EXPECT_EQ(Wide->AsVariant(), QVariant(Case.Written));
  }
}

TEST(DLStringFields, StoredTextLongerThanTheSizeIsReadWhole) {
  auto Texts = MakeDataSet({{"Narrow", ftString, 20}}, {{QVariant()}});
  TField *Narrow = Texts->FieldByName(QStringLiteral("Narrow"));
  // 300 characters against a size of 20, and outside ASCII, so both a cut and a lossy conversion
  // would show.
  const QString Long(300, u'\u00E9');
  Texts->Edit();
  Narrow->SetAsString(Long);
  Texts->Post();
  EXPECT_EQ(Narrow->AsString(), Long);
  EXPECT_EQ(Narrow->AsVariant(), QVariant(Long));
}
