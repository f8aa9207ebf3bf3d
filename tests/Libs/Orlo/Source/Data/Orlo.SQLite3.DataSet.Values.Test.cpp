// Values through the SQL dataset exactly as SQLite holds them: an empty blob and an empty text are values, not
// NULL; a declared size never cuts a text or a blob; a posted insert leaves the new row current; the records'
// in-memory order is SQLite's order of mixed storage classes. The sqlite3 program checks what was stored.
#include "Orlo.Data.BufferedData.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "Orlo.System.DataConversion.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test an empty database of its own in a temporary directory. Writes go through
// datasets or the connection, and the outcome is then read from the file by the sqlite3 program,
// so an error shared by the library's writing and reading code can't hide itself.
class SQLDataSetValuesTest : public ::testing::Test {
protected:
  // The driver and file name must be set before CreateDatabase, which leaves Db connected for the
  // test. If the directory is not valid, the assert ends SetUp and googletest skips the test body.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db->SetFileName(File());
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  }
  // Closes the connection before Dir's destructor removes the directory with the open file.
  // Queries made in a test are locals, so they are already gone by now.
  void TearDown() override { Db.reset(); }

  QString File() const { return Dir.filePath(QStringLiteral("values.db")); }

  // The dataset gets a raw pointer to Db, so it must not outlive the fixture's connection. It is
  // returned already open, with the fields ready for FieldByName.
  std::unique_ptr<TDLQuery> Query(const QString &SQL) {
    auto Result = std::make_unique<TDLQuery>();
    Result->SetDatabase(Db.get());
    Result->SetSQL({SQL});
    Result->Open();
    return Result;
  }

  // What the sqlite3 program reads from the file.
  QString SQLite3(const QString &SQL) { return TestSupport::RunSQLite3(File(), SQL); }

  // Moves to the record whose field id holds Id.
  static void GoToId(TDataSet &DataSet, int Id) {
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test goes on.
    ASSERT_TRUE(DataSet.Locate(QStringLiteral("id"), Id, {}));
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
};

TEST_F(SQLDataSetValuesTest, EmptyBlobsAndTextsAreValuesNotNull) {
  // Row 1 holds the empty values, row 2 the NULLs they must not be confused with, and row 3
  // ordinary values for comparison.
  Db->Execute(QStringLiteral("create table t (id integer primary key, b blob, s text);"
                             "insert into t values (1, x'', ''), (2, null, null), (3, x'0102', 'a');"));
  auto Q = Query(QStringLiteral("select * from t"));
  TField *B = Q->FieldByName(QStringLiteral("b"));
  TField *S = Q->FieldByName(QStringLiteral("s"));
  struct TCase {
    int Id;
    bool BlobNull, TextNull;
    QMetaType::Type BlobType, TextType;
    const char *BlobText;
  };
  // Rows 1 and 3 expect the same answers, since an empty value differs from a filled one only in
  // length. The blob's display text tells them from NULL by case: "(BLOB)" for a value, "(blob)"
  // for NULL.
  const TCase Cases[] = {{1, false, false, QMetaType::QByteArray, QMetaType::QString, "(BLOB)"},
                         {2, true, true, QMetaType::UnknownType, QMetaType::UnknownType, "(blob)"},
                         {3, false, false, QMetaType::QByteArray, QMetaType::QString, "(BLOB)"}};
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Id);
    GoToId(*Q, Case.Id);
    EXPECT_EQ(B->IsNull(), Case.BlobNull);
    EXPECT_EQ(S->IsNull(), Case.TextNull);
    // The variant's type carries the difference: an empty blob is a QByteArray of length 0, while
    // NULL is a variant without a type, which Qt reports as UnknownType.
    EXPECT_EQ(Q->GetActualValue(B).typeId(), int(Case.BlobType));
    EXPECT_EQ(Q->GetActualValue(S).typeId(), int(Case.TextType));
    EXPECT_EQ(B->AsVariant().isNull(), Case.BlobNull);
    EXPECT_EQ(S->AsVariant().isNull(), Case.TextNull);
    EXPECT_EQ(B->DisplayText(), QString::fromLatin1(Case.BlobText));
  }
}

TEST_F(SQLDataSetValuesTest, EmptyBlobsAndTextsArePostedAsValues) {
  // The starting rows are one with contents, one of NULLs and one already empty, so that the posts
  // below reach the empty values from three different states.
  Db->Execute(QStringLiteral("create table t (id integer primary key, b blob, s text);"
                             "insert into t values (1, x'01', 'a'), (2, null, null), (3, x'', '');"));
  auto Q = Query(QStringLiteral("select * from t"));
  TField *B = Q->FieldByName(QStringLiteral("b"));
  TField *S = Q->FieldByName(QStringLiteral("s"));
  // A value made empty, and a null given an empty value.
  for (int Id : {1, 2}) {
    GoToId(*Q, Id);
    Q->Edit();
    // A default-constructed QByteArray or QString is null in Qt's own sense, yet setting one here
    // must store an empty value. Only a null variant stands for SQL NULL.
    static_cast<TBlobField *>(B)->SetAsBytes(QByteArray());
    S->SetAsString(QString());
    Q->Post();
  }
  // The empty values of row 3 written back unchanged with another column.
  GoToId(*Q, 3);
  Q->Edit();
  B->SetAsVariant(Q->GetActualValue(B));
  S->SetAsVariant(Q->GetActualValue(S));
  Q->Post();
  // An inserted row holding only empty values.
  Q->Append();
  Q->FieldByName(QStringLiteral("id"))->SetAsInteger(4);
  static_cast<TBlobField *>(B)->SetAsBytes(QByteArray());
  S->SetAsString(QString());
  Q->Post();
  // Had a NULL been stored, its pair would read "null|" because length(null) is NULL and prints as
  // nothing. "blob|0" and "text|0" therefore prove both the storage class and the emptiness.
  EXPECT_EQ(SQLite3(QStringLiteral("select id, typeof(b), length(b), typeof(s), length(s) from t order by id;")),
            QStringLiteral("1|blob|0|text|0\n2|blob|0|text|0\n3|blob|0|text|0\n4|blob|0|text|0"));
}

TEST_F(SQLDataSetValuesTest, CopiesKeepEmptyBlobsAndTexts) {
  Db->Execute(QStringLiteral("create table t (b blob); create table u (b blob, s text);"
                             "create table v (b blob); create table w (b blob, s text);"
                             "insert into t values (x''); insert into u values (x'', ''), (null, '');"));
  // A row whose only value is an empty blob is a row to copy, not an empty record.
  auto Only = Query(QStringLiteral("select b from t"));
  Db->InsertCurrentRecord(static_cast<TDLDataSet *>(Only.get()), QStringLiteral("v"), false);
  auto Both = Query(QStringLiteral("select b, s from u"));
  Db->InsertDataSet(Both.get(), QStringLiteral("w"), false);
  EXPECT_EQ(SQLite3(QStringLiteral("select typeof(b), length(b) from v;")), QStringLiteral("blob|0"));
  // The second row of u mixes a NULL blob with an empty text, so the copy has to keep the two
  // apart within one record: "null|text|0".
  EXPECT_EQ(SQLite3(QStringLiteral("select typeof(b), typeof(s), length(s) from w order by rowid;")),
            QStringLiteral("blob|text|0\nnull|text|0"));
}

TEST_F(SQLDataSetValuesTest, DeclaredSizesNeverCutValues) {
  // SQLite does not enforce the lengths 10, 2 and 4 in these types. The 80 characters or bytes
  // written below exceed all three, so a cut at a declared size would show in the stored lengths.
  Db->Execute(QStringLiteral("create table t (id integer primary key, v varchar(10), c char(2), b blob(4));"
                             "insert into t values (1, 'short', 'x', x'01');"));
  const QString Long = QString(80, QLatin1Char('q'));
  auto Q = Query(QStringLiteral("select * from t"));
  TField *V = Q->FieldByName(QStringLiteral("v"));
  TField *C = Q->FieldByName(QStringLiteral("c"));
  TField *B = Q->FieldByName(QStringLiteral("b"));
  Q->Edit();
  V->SetAsString(Long);
  C->SetAsVariant(Long);
  static_cast<TBlobField *>(B)->SetAsBytes(QByteArray(80, 'z'));
  // Checked before Post, so a cut made while the value is only in the edit buffer is told apart
  // from one made on writing.
  EXPECT_EQ(V->AsString(), Long);
  Q->Post();
  Q->Append();
  Q->FieldByName(QStringLiteral("id"))->SetAsInteger(2);
  V->SetAsVariant(Long + Long);
  Q->Post();
  // In row 2 only id and v were set. Its c and b stay NULL, their lengths print as nothing, and
  // the line ends in two bare separators: "2|160||".
  EXPECT_EQ(SQLite3(QStringLiteral("select id, length(v), length(c), length(b) from t order by id;")),
            QStringLiteral("1|80|80|80\n2|160||"));
  // Read back and shown whole.
  Q = Query(QStringLiteral("select * from t"));
  GoToId(*Q, 1);
  EXPECT_EQ(Q->FieldByName(QStringLiteral("v"))->AsString(), Long);
  EXPECT_EQ(Q->FieldByName(QStringLiteral("v"))->DisplayText(), Long);
}

TEST_F(SQLDataSetValuesTest, APostedInsertIsTheCurrentRecord) {
  // Fills 40 rows with the ids 10, 20 and so on up to 400, and texts that all begin with "row", by
  // which the checks below tell them from the inserted row.
  Db->Execute(QStringLiteral("create table t (id integer primary key, a text);"
                             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40)"
                             " insert into t select i * 10, 'row' || i from n;"));
  // ReadBack is handed to SetRefreshAfterPost, and Place puts the dataset into insert state at the
  // position under test.
  struct TCase {
    const char *Name;
    bool ReadBack;
    std::function<void(TDataSet &)> Place;
  };
  const TCase Cases[] = {{"appended", true, [](TDataSet &D) { D.Append(); }},
                         {"inserted in the middle", true,
                          [](TDataSet &D) {
                            D.First();
                            D.MoveBy(5);
                            D.Insert();
                          }},
                         {"appended, not read back", false, [](TDataSet &D) { D.Append(); }}};
  // The ids used are 5, 7 and 9. They never collide with the multiples of 10, and they sort before
  // all of them, so the new row's place by id differs from the place where it was appended or
  // inserted.
  int NewId = 5;
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Q = Query(QStringLiteral("select * from t"));
    Q->SetRefreshAfterPost(Case.ReadBack);
    Case.Place(*Q);
    Q->FieldByName(QStringLiteral("id"))->SetAsInteger(NewId);
    Q->FieldByName(QStringLiteral("a"))->SetAsString(QStringLiteral("new"));
    Q->Post();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("id"))->AsInteger(), NewId);
    Q->Edit();
    Q->FieldByName(QStringLiteral("a"))->SetAsString(QStringLiteral("edited"));
    Q->Post();
    // Lists the id of any row whose text no longer begins with "row". If the edit had gone to the
    // record with id 60 instead, the list would hold 60 as well as the new id.
    EXPECT_EQ(SQLite3(QStringLiteral("select group_concat(id) from t where a not like 'row%';")),
              QString::number(NewId));
    EXPECT_EQ(SQLite3(QStringLiteral("select a from t where id = %1;").arg(NewId)), QStringLiteral("edited"));
    Q->Delete();
    // The two counts together show which row Delete removed: 40 original rows remain, and with 40
    // rows in all the inserted one is gone. The table is then ready for the next case.
    EXPECT_EQ(SQLite3(QStringLiteral("select count(*) from t where a like 'row%';")), QStringLiteral("40"));
    EXPECT_EQ(SQLite3(QStringLiteral("select count(*) from t;")), QStringLiteral("40"));
    NewId += 2;
  }
}

TEST_F(SQLDataSetValuesTest, RecordsSortInMemoryAsSQLiteOrdersThem) {
  // Integers and reals by value (large integers exactly), then texts by their characters, then blobs by bytes;
  // in a NUMERIC column (whose reals holding whole numbers become integers) and in a column without a type.
  const char *Values[] = {"10", "9.5", "'abc'", "x'00'", "null", "-3", "2.0", "2", "'B'", "x''",
                          "9223372036854775807", "9223372036854775806", "9.2233720368547758e18", "-1e300",
                          "'\u00e9'", "'z'", "1e-5", "x'ff00'", "x'ff'", "''", "3", "9007199254740993",
                          "9007199254740992.0", "'\U0001F600'", "'\uFFFD'"};
  // Each value goes into both columns of one row, its id being its place in the list. Rows 22 and
  // 23 hold 9007199254740993 and 9007199254740992.0: compared as doubles they would tie and stay
  // 22, 23, but the exact ascending order is 23, 22. Likewise U+FFFD (row 25) sorts before U+1F600
  // (row 24) by code point, though UTF-16 units would reverse them.
  QStringList Rows;
  for (const char *Value : Values)
    Rows.append(QStringLiteral("(%1, %1)").arg(QString::fromUtf8(Value)));
  Db->Execute(QStringLiteral("create table t (id integer primary key, v numeric, w); insert into t (v, w) values ") +
              Rows.join(QStringLiteral(", ")));
  // Makes sure that the column without a type really kept row 23 as a real, or the comparison of a
  // large integer with a real would not be tested.
  ASSERT_EQ(SQLite3(QStringLiteral("select typeof(w) from t where id = 23;")), QStringLiteral("real"));
  auto Q = Query(QStringLiteral("select * from t"));
  auto *Recs = dynamic_cast<TDLBufferedData *>(Q->Recs());
  ASSERT_NE(Recs, nullptr);
  // The in-memory sort is compared with SQLite's order of the whole table, so all the rows must be
  // in memory first.
  ASSERT_TRUE(Recs->AllRecordsLoaded());
  for (const QString &Column : {QStringLiteral("v"), QStringLiteral("w")})
    for (const bool Ascending : {true, false}) {
      SCOPED_TRACE(Column.toStdString() + (Ascending ? " ascending" : " descending"));
      Recs->Sort(Q->FieldByName(Column), Ascending);
      QStringList Ids;
      // Reads the ids from the records in their sorted order, without moving the dataset's current
      // record.
      for (qint64 I = 0; I < Recs->Count(); ++I)
        Ids.append(QString::number(BytesToInt64(Recs->GetItems(I)->GetRawData(Q->FieldByName(QStringLiteral("id"))))));
      // Equal values keep their rowid order.
      const QString Order = Column + (Ascending ? QStringLiteral(", id") : QStringLiteral(" desc, id"));
      // Descending is not the ascending list reversed: rows 7 (2.0) and 8 (2) are equal and stay
      // 7, 8 in both directions, which is why id is ascending in both ORDER BY clauses.
      EXPECT_EQ(Ids.join(QLatin1Char(',')),
                SQLite3(QStringLiteral("select group_concat(id) from (select id from t order by %1);").arg(Order)));
    }
}

} // namespace
