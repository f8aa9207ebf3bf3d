// The fields a result or table gets before it is shown, on real tables: the record-number column, a stored
// column order with hidden key fields, a stale layout ignored, number formats from declared scales.
#include "Tessera.DataSetFields.h"
#include "Tessera.DataTools.h"

#include "Orlo.Data.FloatField.h"
#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Driver.h"

#include "Platform.Classes.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DataSetFieldsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
    Db->SetFileName(Dir.filePath(QStringLiteral("fields.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(QStringLiteral("create table t (id integer primary key, name text, price numeric(10, 2),"
                               " ratio real, amount decimal(8, 0));"
                               "insert into t values (1, 'a', 2.5, 0.125, 7), (2, 'b', 3, 1, 8);"));
    Table = std::make_unique<TDLTable>();
    Table->SetDatabase(Db.get());
    Table->SetTableName(QStringLiteral("t"));
  }
  void TearDown() override {
    Table.reset();
    Db.reset();
  }

  // The visible fields' names, in order (the record number as "RecNo").
  QStringList Visible() const {
    QStringList Result;
    for (int Index = 0; Index < Table->FieldCount(); ++Index)
      if (TField *Field = Table->Fields()[Index]; Field->Visible())
        Result.append(Field->FieldName() == RecordNumberFieldName ? Field->DisplayLabel() : Field->FieldName());
    return Result;
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLTable> Table;
};

TEST_F(DataSetFieldsTest, LayoutsKeysAndRecordNumbers) {
  struct Case {
    const char *Name;
    std::optional<QStringList> Layout;
    QString Keys;
    bool RecordNumbers;
    QStringList Visible;
    QStringList Hidden;
  };
  const QString RecNo = RecordNumberFieldName;
  const Case Cases[] = {
      {"NoLayoutWithRecordNumbers", std::nullopt, QString(), true,
       {"RecNo", "id", "name", "price", "ratio", "amount"}, {}},
      {"NoLayout", std::nullopt, QString(), false, {"id", "name", "price", "ratio", "amount"}, {}},
      {"EmptyLayout", QStringList(), QString(), false, {"id", "name", "price", "ratio", "amount"}, {}},
      {"LayoutWithoutKey", QStringList{"ratio", "name"}, QStringLiteral("[id]"), true, {"ratio", "name"}, {"id"}},
      {"LayoutWithRecordNumber", QStringList{"name", RecNo}, QString(), false, {"name", "RecNo"}, {}},
      {"StaleLayout", QStringList{"name", "dropped"}, QStringLiteral("id"), false,
       {"id", "name", "price", "ratio", "amount"}, {}},
      {"RecordNumberNameMustMatchExactly", QStringList{"name", RecNo.toLower()}, QString(), false,
       {"id", "name", "price", "ratio", "amount"}, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    CreateDataSetFields(Table.get(), C.Layout ? &*C.Layout : nullptr, C.Keys, C.RecordNumbers);
    ASSERT_TRUE(Table->Active());
    EXPECT_EQ(Visible(), C.Visible);
    for (const QString &Name : C.Hidden) {
      TField *Field = Table->FindField(Name);
      ASSERT_NE(Field, nullptr) << Name.toStdString();
      EXPECT_FALSE(Field->Visible());
    }
    EXPECT_EQ(Table->RecNo(), 1);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("a"));
    if (TField *Number = Table->FindField(RecNo)) {
      EXPECT_EQ(Number->DisplayLabel(), QStringLiteral("RecNo"));
      EXPECT_TRUE(Number->ReadOnly());
      EXPECT_EQ(Number->FieldKind(), fkCalculated);
      EXPECT_EQ(Number->AsString(), QStringLiteral("1"));
    }
  }
}

TEST_F(DataSetFieldsTest, DeclaredScalesGiveFormats) {
  CreateDataSetFields(Table.get(), nullptr, QString(), false);
  struct Case {
    const char *Name;
    QString Format;
  };
  const Case Cases[] = {{"price", QStringLiteral("0.00")}, {"ratio", QString()}, {"amount", QString()}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TField *Field = Table->FieldByName(QString::fromLatin1(C.Name));
    if (!qobject_cast<TFloatField *>(Field))
      continue; // a column the type mapping shows as another type has no number format
    EXPECT_EQ(Field->DisplayFormat(), C.Format);
  }
  auto *Price = qobject_cast<TDLFloatField *>(Table->FieldByName(QStringLiteral("price")));
  ASSERT_NE(Price, nullptr) << "numeric(10, 2) is a floating-point column";
  EXPECT_EQ(Price->Scale(), 2);
}

TEST_F(DataSetFieldsTest, ABrokenOpenFallsBackToTheDataSetsOwnFields) {
  // A key name the table lacks cannot be found as a definition: the call raises, and the dataset is usable
  // again with its own fields on the next call without a layout.
  EXPECT_THROW(CreateDataSetFields(Table.get(), nullptr, QStringLiteral("missing"), false), std::exception);
  EXPECT_FALSE(Table->ControlsDisabled());
  CreateDataSetFields(Table.get(), nullptr, QString(), false);
  EXPECT_TRUE(Table->Active());
  EXPECT_EQ(Visible(), (QStringList{"id", "name", "price", "ratio", "amount"}));

  // An open that already ran statements is not tried again: that would repeat their changes.
  TDLQuery Query;
  Query.SetDatabase(Db.get());
  Query.SetSQL({QStringLiteral("insert into t(name) values ('once'); select abs(-9223372036854775807 - 1)")});
  EXPECT_THROW(CreateDataSetFields(&Query, nullptr, QString(), false), std::exception);
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t where name = 'once'")), QStringLiteral("1"));
}

// A result shows a REAL as a real and a BLOB as "(blob)", in the text table as the grid's cells do, whatever
// type the column has; the sqlite3 program gives the reference for the numbers.
TEST_F(DataSetFieldsTest, AResultShowsRealsAndBlobsAsTheyAre) {
  const QString Select = QStringLiteral("select 5000000.0 as a, 3.0 as b, 1e20 as c, ratio, amount, x'0102' as e, "
                                        "-0.0 as f from t order by id");
  TDLQuery Query;
  Query.SetDatabase(Db.get());
  Query.SetSQL({Select});
  CreateDataSetFields(&Query, nullptr, QString(), false);
  const QStringList Rows =
      TestSupport::RunSQLite3(Db->FileName(), Select + QStringLiteral(";")).split(u'\n');
  ASSERT_EQ(Rows.size(), 2);
  TStringList Lines;
  DataSetToStrings(&Query, &Lines, 1 << 20);
  ASSERT_EQ(Lines.Count(), 4);
  for (int Row = 0; Row < 2; ++Row) {
    QStringList Expected = Rows[Row].split(u'|');
    Expected[5] = QStringLiteral("(blob)");
    EXPECT_EQ(Lines.Lines()[Row + 2].split(u' ', Qt::SkipEmptyParts), Expected) << Lines.Lines()[Row + 2].toStdString();
    QStringList Shown;
    for (int Index = 0; Index < Query.FieldCount(); ++Index)
      Shown << Query.GetActualDisplayValue(Query.Fields()[Index]);
    Expected[5] = QString();
    EXPECT_EQ(Shown, Expected);
    Query.Next();
  }
}

} // namespace
