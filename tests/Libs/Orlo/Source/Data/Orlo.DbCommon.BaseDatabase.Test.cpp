/*
 * Checks the alias and transaction members of the base database class through a stub without a
 * connection, and the function that adds field records to a list. The stub keeps its transaction
 * state in one flag, which the base class reads back through GetInTransaction.
 */
#include "Orlo.DbCommon.BaseDatabase.h"

#include "Orlo.SQLite3.InfoRecs.h"

#include <gtest/gtest.h>

namespace {

class TTestDatabase : public TBaseDatabase {
public:
  bool Transaction = false;

  bool GetInTransaction() const override { return Transaction; }
  void BeginTransaction() override { Transaction = true; }
  void Commit() override { Transaction = false; }
  void Rollback() override { Transaction = false; }
  bool TableExists(const QString &) override { return false; }
  void DropTable(const QString &) override {}
  void DropView(const QString &) override {}
};

} // namespace

TEST(BaseDatabase, RenamingFiresOnlyForADifferentAlias) {
  TTestDatabase Database;
  QList<QObject *> Senders;
  Database.SetOnRenameAlias(TNotifyEvent(&Senders, &Senders, [&Senders](QObject *Sender) { Senders.append(Sender); }));
  const struct {
    const char *Alias;
    // A running total, not the events of one step. Repeating Sales adds none, while a change of
    // letter case or to an empty alias counts as a rename.
    int Events;
  } Steps[] = {{"Sales", 1}, {"Sales", 1}, {"sales", 2}, {"", 3}};
  for (const auto &Step : Steps) {
    SCOPED_TRACE(Step.Alias);
    Database.SetAliasName(QString::fromLatin1(Step.Alias));
    EXPECT_EQ(Database.AliasName(), QString::fromLatin1(Step.Alias));
    EXPECT_EQ(Senders.size(), Step.Events);
  }
  EXPECT_EQ(Senders.first(), &Database);
  // The alias is a published property.
  EXPECT_TRUE(Database.setProperty("AliasName", QStringLiteral("Via property")));
  EXPECT_EQ(Senders.size(), 4);
}

TEST(BaseDatabase, InTransactionReadsTheConnection) {
  TTestDatabase Database;
  EXPECT_FALSE(Database.InTransaction());
  Database.BeginTransaction();
  EXPECT_TRUE(Database.InTransaction());
  EXPECT_TRUE(Database.property("InTransaction").toBool());
}

TEST(FieldInfoRecs, AddFieldInfoRecAppendsZeroRecords) {
  TFieldInfoRecs Recs;
  EXPECT_EQ(AddFieldInfoRec(Recs), 0);
  Recs[0].FieldName = QStringLiteral("a");
  // Differs from the zero expected in the next record, so values carried over from this one would
  // show.
  Recs[0].TableIndex = -1;
  EXPECT_EQ(AddFieldInfoRec(Recs), 1);
  ASSERT_EQ(Recs.size(), 2);
  // Taken after the last append, since growing the list may move its records.
  const TFieldInfoRec &Added = Recs[1];
  EXPECT_EQ(Added.TableIndex, 0);
  EXPECT_TRUE(Added.FieldName.isEmpty() && Added.OriginalFieldName.isEmpty() && Added.FieldAlias.isEmpty() &&
              Added.FinalName.isEmpty() && Added.DeclaredType.isEmpty());
  EXPECT_EQ(Added.DataType, ftUnknown);
  EXPECT_FALSE(Added.Hidden);
  EXPECT_EQ(Recs[0].FieldName, QStringLiteral("a"));
}
