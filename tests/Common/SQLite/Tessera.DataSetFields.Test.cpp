// The persistent fields of a table dataset: stored order, hidden keys, the record-number column, number formats.
#include "Tessera.DataSetFields.h"

#include "DesignViewModel.TestSupport.h"

#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.DataSet.h"

#include "Platform.DB.h"

#include <gtest/gtest.h>

namespace {

class DataSetFieldsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Db = std::make_unique<DesignTest::TDesignDb>(
        QStringLiteral("create table p(k text not null primary key, price decimal(10,2), ratio real, whole numeric(8,0));"
                       "insert into p values ('a', 1.5, 0.25, 7);"));
    Table.SetDatabase(Db->Db.get());
    Table.SetTableName(QStringLiteral("p"));
  }

  /// "name" for a visible field, "(name)" for a hidden one, with "#" for the record-number column; the hidden rowid
  /// columns the table dataset reads for itself are left out.
  QStringList Columns() {
    QStringList Result;
    for (int Index = 0; Index < Table.FieldCount(); ++Index) {
      const TField *Field = Table.Fields()[Index];
      if (!Field->Visible() && (Field->FieldName() == QLatin1String("rowid") ||
                                Field->FieldName().startsWith(QLatin1String("tessera."))))
        continue;
      const QString Name = Field->FieldName() == RecordNumberFieldName ? QStringLiteral("#") : Field->FieldName();
      Result << (Field->Visible() ? Name : QLatin1Char('(') + Name + QLatin1Char(')'));
    }
    return Result;
  }

  std::unique_ptr<DesignTest::TDesignDb> Db;
  TDLTable Table;
};

} // namespace

TEST_F(DataSetFieldsTest, TheLayoutDecidesOrderVisibilityAndTheRecordNumberColumn) {
  struct Case { const char *Name; std::optional<QStringList> Layout; bool RecordNumbers; QStringList Expected; };
  const QString RecNo = QString(RecordNumberFieldName);
  const Case Cases[] = {
      {"NoLayoutWithRecordNumbers", std::nullopt, true, {"#", "k", "price", "ratio", "whole"}},
      {"NoLayoutWithout", std::nullopt, false, {"k", "price", "ratio", "whole"}},
      {"LayoutOmitsTheKey", QStringList{"ratio", "price"}, false, {"ratio", "price", "(k)"}},
      {"LayoutPlacesTheRecordNumber", QStringList{"price", RecNo, "k"}, false, {"price", "#", "k"}},
      {"LayoutWithADroppedColumnIsIgnored", QStringList{"price", "gone"}, false, {"k", "price", "ratio", "whole"}},
      {"RecordNumberNameMustBeExact", QStringList{"price", RecNo.toLower()}, false,
       {"k", "price", "ratio", "whole"}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    CreateDataSetFields(&Table, C.Layout ? &*C.Layout : nullptr, QStringLiteral("k"), C.RecordNumbers);
    ASSERT_TRUE(Table.Active());
    EXPECT_EQ(Columns(), C.Expected);
    EXPECT_FALSE(Table.ControlsDisabled());
  }
  CreateDataSetFields(&Table, nullptr, QString(), true);
  const TField *Number = Table.FieldByName(QString(RecordNumberFieldName));
  EXPECT_EQ(Number->DisplayLabel(), QStringLiteral("RecNo"));
  EXPECT_TRUE(Number->ReadOnly());
  EXPECT_EQ(Number->FieldKind(), fkCalculated);
  EXPECT_EQ(Number->AsString(), QStringLiteral("1"));
}

// A floating-point column shows as many decimals as its declared scale; no scale or scale 0 gives no format.
TEST_F(DataSetFieldsTest, DeclaredScalesBecomeDisplayFormats) {
  CreateDataSetFields(&Table, nullptr, QString(), false);
  ASSERT_TRUE(Table.Active());
  const TField *Price = Table.FieldByName(QStringLiteral("price"));
  EXPECT_EQ(Price->DataType(), ftFloat);
  EXPECT_EQ(Price->DisplayFormat(), QStringLiteral("0.00"));
  EXPECT_EQ(Price->DisplayText(), QStringLiteral("1.50"));
  EXPECT_EQ(Table.FieldByName(QStringLiteral("ratio"))->DisplayFormat(), QString());
  EXPECT_EQ(Table.FieldByName(QStringLiteral("whole"))->DisplayFormat(), QString());
}

// Key names that are no column cannot be built; the dataset stays closed and its controls enabled.
TEST_F(DataSetFieldsTest, AMissingKeyColumnRaisesWithTheDatasetClosed) {
  EXPECT_THROW(CreateDataSetFields(&Table, nullptr, QStringLiteral("k;nothere"), false), EDatabaseError);
  EXPECT_FALSE(Table.Active());
  EXPECT_FALSE(Table.ControlsDisabled());
  EXPECT_NO_THROW(CreateDataSetFields(&Table, nullptr, QStringLiteral("k"), false));
  EXPECT_TRUE(Table.Active());
}
