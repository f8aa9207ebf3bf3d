// Tests of the connection's index information against Debian's SQLite: index
// lists, the primary key and the index definitions of a table.
#include "Orlo.SQLite3.Database.h"

#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test works on a new database in its own temporary directory. The helpers turn the
// connection's answers into short strings, so an expectation can be written as a plain list.
class IndexInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db.SetFileName(Dir.filePath(QStringLiteral("index.db")));
    // The tests call Execute() straight after this, with no separate SetConnected(), so they
    // depend on CreateDatabase() leaving the connection open.
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  }
  // "name:PU" per index record (P primary, U unique).
  QStringList Records(const QString &Table) {
    // The records keep the order in which the connection returned them; the test compares them
    // unsorted, so that order is part of the expectation.
    TIndexRecordArray Recs;
    Db.GetIndexes(Table, Recs);
    QStringList Result;
    for (const auto &R : Recs)
      Result << R.IndexName + QLatin1Char(':') +
                    (R.Options.testFlag(ixPrimary) ? QStringLiteral("P")
                                                   : QString()) +
                    (R.Options.testFlag(ixUnique) ? QStringLiteral("U")
                                                  : QString());
    return Result;
  }
  QStringList Fields(const QString &Table, const QString &Index) {
    QStringList Result;
    Db.GetIndexFields(Table, Index, Result);
    return Result;
  }
  // "name|fields|PU" per definition.
  QStringList Defs(const QString &Table) {
    TIndexDefs IndexDefs;
    // This entry exists before the update to show that UpdateIndexDefs replaces the old contents.
    // If it survived, "stale|x|" would appear in the result, even for a missing table.
    IndexDefs.Add(QStringLiteral("stale"), QStringLiteral("x"),
                  TIndexOptions());
    Db.UpdateIndexDefs(Table, IndexDefs);
    QStringList Result;
    for (int I = 0; I < IndexDefs.Count(); ++I) {
      const TIndexDef *D = IndexDefs.Items(I);
      Result << D->Name() + QLatin1Char('|') + D->Fields() + QLatin1Char('|') +
                    (D->Options().testFlag(ixPrimary) ? QStringLiteral("P")
                                                      : QString()) +
                    (D->Options().testFlag(ixUnique) ? QStringLiteral("U")
                                                     : QString());
    }
    return Result;
  }

  // Members are destroyed in reverse order, so with Dir declared first the connection object is
  // gone before the directory is removed.
  QTemporaryDir Dir;
  TDLSQLiteDatabase Db;
};

} // namespace

TEST_F(IndexInfoTest, PrimaryKeysAndIndexes) {
  Db.Execute(QStringLiteral(
      "create table ip(id integer primary key, n text); create index ip_n on "
      "ip(n);"
      "create table comp(a, b, c, primary key (b, a)); create unique index "
      "comp_c on comp(c);"
      "create table tx(code text primary key, z); create index Atx on tx(z);"
      "create table nopk(a, b unique); create unique index nopk_a on nopk(a);"
      "create table wr(id integer primary key, v) without rowid;"
      "create table uq(a unique, b primary key);"
      "create table [a_b](x integer primary key);"));
  // An INTEGER PRIMARY KEY stored as the rowid has no index and shows up as ":PU", as for ip.
  // "A_B" finds table a_b despite the different case, and "missing" expects empty lists rather
  // than an error.
  const struct {
    const char *Table;
    QStringList Records, PrimaryFields, Defs;
  } Cases[] = {
      {"ip", {":PU", "ip_n:"}, {"id"}, {"|id|PU", "ip_n|n|"}},
      {"comp",
       {"sqlite_autoindex_comp_1:PU", "comp_c:U"},
       {"b", "a"},
       {"comp_c|c|U", "sqlite_autoindex_comp_1|b;a|PU"}},
      {"tx",
       {"sqlite_autoindex_tx_1:PU", "Atx:"},
       {"code"},
       {"Atx|z|", "sqlite_autoindex_tx_1|code|PU"}},
      {"nopk",
       {"nopk_a:U", "sqlite_autoindex_nopk_1:U"},
       {},
       {"nopk_a|a|U", "sqlite_autoindex_nopk_1|b|U"}},
      {"wr",
       {"sqlite_autoindex_wr_1:PU"},
       {"id"},
       {"sqlite_autoindex_wr_1|id|PU"}},
      // The first automatic index belongs to the UNIQUE column, not to the key.
      {"uq",
       {"sqlite_autoindex_uq_2:PU", "sqlite_autoindex_uq_1:U"},
       {"b"},
       {"sqlite_autoindex_uq_2|b|PU", "sqlite_autoindex_uq_1|a|U"}},
      {"A_B", {":PU"}, {"x"}, {"|x|PU"}},
      {"missing", {}, {}, {}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Table);
    const QString Table = QString::fromUtf8(C.Table);
    // Compared without sorting: for tx the key's index must come before Atx, although Atx comes
    // first alphabetically.
    EXPECT_EQ(Records(Table), C.Records);
    EXPECT_EQ(Fields(Table, QString()), C.PrimaryFields);
    // The definitions are compared regardless of order, so both sides are sorted.
    QStringList Sorted = Defs(Table);
    Sorted.sort();
    QStringList Expected = C.Defs;
    Expected.sort();
    EXPECT_EQ(Sorted, Expected);
  }
  // Naming the automatic index must give the same columns as the empty name did for the primary
  // key, in key order b, a.
  EXPECT_EQ(
      Fields(QStringLiteral("comp"), QStringLiteral("sqlite_autoindex_comp_1")),
      QStringList({QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(IndexInfoTest, IndexNameLists) {
  // Ta and tb differ in case to expose the sort order, and axb is there because the name a_b would
  // match it as a LIKE pattern.
  Db.Execute(QStringLiteral(
      "create table t(a primary key, b); create index tb on t(b); create index "
      "Ta on t(a, b);"
      "create table axb(z); create index axb_z on axb(z);"
      "create temp table tt(q); create index temp.tq on tt(q);"));
  Db.Attach(Dir.filePath(QStringLiteral("aux.db")), QStringLiteral("aux"),
            QByteArray());
  Db.Execute(
      QStringLiteral("create table aux.u(k); create index aux.[u k] on u(k);"));

  QStringList Names;
  Db.GetIndexNames(QStringLiteral("main"), Names, false, true);
  // The expected order ignores case: plain byte order would put Ta before axb_z.
  EXPECT_EQ(Names, QStringList({QStringLiteral("axb_z"), QStringLiteral("Ta"),
                                QStringLiteral("tb")}));
  Names.clear();
  // An empty database name is answered like "main", here with the automatic index included.
  Db.GetIndexNames(QString(), Names, true, true);
  EXPECT_EQ(Names, QStringList({QStringLiteral("axb_z"),
                                QStringLiteral("sqlite_autoindex_t_1"),
                                QStringLiteral("Ta"), QStringLiteral("tb")}));
  Names.clear();
  Db.GetIndexNames(Names, false);
  // This overload covers every open database. Names from main stay bare, while those from temp and
  // the attached database carry a prefix.
  EXPECT_EQ(Names, QStringList({QStringLiteral("axb_z"), QStringLiteral("Ta"),
                                QStringLiteral("tb"), QStringLiteral("[temp].tq"),
                                QStringLiteral("aux.[u k]")}));

  Names.clear();
  Db.GetIndexNames(QStringLiteral("a_b"), Names);
  EXPECT_TRUE(Names.isEmpty()) << "a_b is not a pattern";
  Db.GetIndexNames(QStringLiteral("T"), Names);
  Names.sort();
  // sort() is case-sensitive, so Ta now comes before the lower-case names.
  EXPECT_EQ(Names, QStringList({QStringLiteral("Ta"),
                                QStringLiteral("sqlite_autoindex_t_1"),
                                QStringLiteral("tb")}));
  Names.clear();
  Db.GetIndexNames(QStringLiteral("tt"), Names);
  EXPECT_EQ(Names, QStringList{QStringLiteral("tq")})
      << "an unqualified table is found in temp";
  Names.clear();
  // An unknown database must give nothing, not fall back to the table t in main.
  Db.GetIndexNames(QStringLiteral("nowhere.t"), Names);
  EXPECT_TRUE(Names.isEmpty());

  QStringList Stored;
  Db.GetIndexes(QStringLiteral("t"), Stored);
  Stored.sort();
  // The automatic index of the primary key is absent because it has no stored SQL.
  EXPECT_EQ(Stored, QStringList({QStringLiteral("Ta"), QStringLiteral("tb")}));
  QStringList Columns;
  Db.GetIndexFields(QStringLiteral("aux.u"), QStringLiteral("u k"), Columns);
  EXPECT_EQ(Columns, QStringList{QStringLiteral("k")});
}
