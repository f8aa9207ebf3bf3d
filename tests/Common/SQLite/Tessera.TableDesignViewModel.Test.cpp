// The table designer's view model applying real change scripts: the refusal inside transactions, references
// that follow a new name, failures that leave the database and both pragmas as they were, and the wiring of
// source, target and Modified.
#include "Tessera.TableDesignViewModel.h"

#include "Designer.TestSupport.h"
#include "TestSupport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using DesignerTest::RunDeferredCalls;
using DesignerTest::TDesignerDatabase;

// Joins rows into one string so that a failed EXPECT_EQ prints the rows themselves. An empty list
// and a list holding one empty string both give "", so an expected row should not be empty.
std::string Lines(const QStringList &List) { return List.join(QLatin1Char('\n')).toStdString(); }

// Runs Body and hands back the text of the Exception it raises. Without one the marker text comes
// back, which matches no expected message. Only Exception is caught; another type passes through
// and fails the test. A fatal assertion inside Body merely returns, so it also ends in the marker.
QString RaisedMessage(const std::function<void()> &Body) {
  try {
    Body();
  } catch (const Exception &E) {
    return E.Message();
  }
  return QStringLiteral("<nothing raised>");
}

class TableDesignViewModelTest : public ::testing::Test {
protected:
  void SetUp() override { Open(DesignerTest::SQLiteLibrary()); }
  // Releases in the order of use: the view model points at Target and at a table of Data's model,
  // so it goes first. Plain member destruction would run in reverse order of declaration and take
  // Target away before the view model.
  void TearDown() override {
    ViewModel.reset();
    Target.reset();
    Data.reset();
  }
  // Replaces the database and the view model, leaving no target. The old view model and target
  // must go before Data is assigned, since that assignment destroys the model they were made from.
  // Library picks the SQLite engine to load.
  void Open(const QString &Library) {
    ViewModel.reset();
    Target.reset();
    Data = std::make_unique<TDesignerDatabase>(Library);
    ViewModel = std::make_unique<TTesseraTableDesignViewModel>();
  }

  /// Creates the schema and selects table Name with an edited copy of it as target.
  void Design(const QString &Schema, const QString &Name) {
    Data->Db->Execute(Schema);
    Data->Model->Refresh();
    TSQLiteTableInfo *Source = Data->Table(Name);
    ASSERT_NE(Source, nullptr);
    ViewModel->SetCurrentObject(Source);
    // Edits go to a copy, so the source keeps describing the table as the database has it and the
    // script can be derived from the difference. Target must outlive its use by the view model,
    // which receives a bare pointer.
    Target = CloneObjectAs(Source);
    ViewModel->SetTarget(Target.get());
    // Work queued by attaching the objects is finished here, so what a test sees later comes from
    // its own edits.
    RunDeferredCalls();
  }
  /// Lets the editor write the script, then applies it as the Design tab does.
  void Apply() {
    // The script is written in a deferred call after an edit. Running those calls first lets the
    // next line prove that the edit led to a script at all; otherwise a test expecting no change
    // could pass because nothing ran.
    RunDeferredCalls();
    ASSERT_FALSE(Target->ChangeScript().isEmpty());
    ViewModel->EditorApply(nullptr, ViewModel->Source(), Target.get());
  }
  // Column of the target by its zero-based position, so Field(1) is v in parent. The position
  // stays valid when a test renames the column.
  TSQLiteFieldInfo *Field(int Index) const { return static_cast<TSQLiteFieldInfo *>(Target->Fields()->Items(Index)); }
  // Snapshot used to prove that a refused or failed change left nothing behind. It covers tables,
  // indexes, views and triggers of the main schema, and sorting by name keeps the order in which
  // entries are stored out of the comparison.
  QStringList Schema() const {
    return Data->Rows(QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by name"));
  }
  // Reads the setting from the live connection as text, so on is "1" and off is "0".
  QString Pragma(const QString &Name) const { return Data->Value(QStringLiteral("pragma ") + Name); }

  std::unique_ptr<TDesignerDatabase> Data;
  std::unique_ptr<TTesseraTableDesignViewModel> ViewModel;
  std::unique_ptr<TSQLiteTableInfo> Target;
};

// The cascade is what makes parent delicate: dropping it while foreign keys are enforced deletes
// its rows first and takes the child rows along. The child starts empty, and tests add rows such
// as (1, 1), (2, 2) as they need them.
const char *ParentAndChild = "create table parent(id integer primary key, v int);"
                             "create table child(id integer primary key, p int references parent(id) on delete cascade);"
                             "insert into parent values (1, 10), (2, 20);";

// Records the sender of each notification, so the length of the list is also the number of calls.
class TCalls : public QObject {
public:
  void Reset(QObject *Sender) { Senders.append(Sender); }
  QList<QObject *> Senders;
};

} // namespace

// SQLite ignores a change of foreign_keys while a transaction is open. A rebuild of parent could
// therefore not switch enforcement off, and dropping the old table would cascade into child. The
// apply has to refuse instead and leave the caller's transaction usable.
TEST_F(TableDesignViewModelTest, RebuildOfAReferencedTableInsideATransactionIsRefused) {
  struct Case {
    const char *Name;
    const char *ChildRows;
    bool NewName;
  };
  // ChildIsEmpty shows that the reference in the schema is enough for a refusal, whether or not
  // rows depend on it. NewNameAsWell shows that renaming in the same step does not get round it.
  const Case Cases[] = {
      {"ChildHoldsRows", "insert into child values (1, 1), (2, 2);", false},
      {"ChildIsEmpty", "", false},
      {"NewNameAsWell", "insert into child values (1, 1);", true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    Design(QString::fromLatin1(ParentAndChild) + QString::fromLatin1(C.ChildRows) +
               QStringLiteral("pragma foreign_keys = on;"),
           QStringLiteral("parent"));
    // A changed column type needs the table rebuilt; a new table name alone would not, and that
    // case is allowed inside a transaction further down.
    Field(1)->SetSQLType(QStringLiteral("text"));
    if (C.NewName)
      Target->SetTableName(QStringLiteral("parent2"));
    Data->Db->Execute(QStringLiteral("begin"));
    const QStringList Before = Schema();
    const QStringList ChildBefore = Data->Rows(QStringLiteral("select * from child"));
    RunDeferredCalls();
    EXPECT_EQ(RaisedMessage([&] { Apply(); }), QString::fromLatin1(TableHasReferencesMessage));
    EXPECT_EQ(Lines(Schema()), Lines(Before));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from child"))), Lines(ChildBefore));
    EXPECT_EQ(Pragma(QStringLiteral("foreign_keys")), QStringLiteral("1"));
    // No savepoint of the apply may stay open. The commit that follows is a check too: SQLite
    // raises an error for it if the refusal had already ended the transaction.
    EXPECT_EQ(Data->Db->SavepointCount(), 0);
    Data->Db->Execute(QStringLiteral("commit"));
  }
}

// The two situations in which a referenced table can be rebuilt: outside a transaction, where
// enforcement can be switched off for the time being, and inside one when it is off already. Both
// must keep the child rows although their key says on delete cascade.
TEST_F(TableDesignViewModelTest, RebuildsThatKeepReferencesRun) {
  struct Case {
    const char *Name;
    const char *Setup;
    bool InTransaction;
  };
  const Case Cases[] = {
      {"NoTransaction", "pragma foreign_keys = on;", false},
      {"ForeignKeysOff", "pragma foreign_keys = off;", true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    Design(QString::fromLatin1(ParentAndChild) + QStringLiteral("insert into child values (1, 1), (2, 2);") +
               QString::fromLatin1(C.Setup),
           QStringLiteral("parent"));
    // Read after the setup, so it is "1" in the first case and "0" in the second. The apply must
    // give back what it found, not a fixed value.
    const QString Keys = Pragma(QStringLiteral("foreign_keys"));
    Field(1)->SetNotNull(true);
    if (C.InTransaction)
      Data->Db->Execute(QStringLiteral("begin"));
    Apply();
    if (C.InTransaction)
      Data->Db->Execute(QStringLiteral("commit"));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from child order by id"))), "1|1\n2|2");
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from parent order by id"))), "1|10\n2|20");
    // The reference has to keep its original unquoted spelling. When SQLite renames a table it
    // rewrites references with the name in quotes, so the plain text shows that the rebuild's own
    // renaming did not touch child.
    EXPECT_TRUE(Data->Value(QStringLiteral("select sql from sqlite_master where name = 'child'"))
                    .contains(QStringLiteral("references parent(id)")));
    EXPECT_TRUE(Data->Rows(QStringLiteral("pragma foreign_key_check")).isEmpty());
    EXPECT_EQ(Pragma(QStringLiteral("foreign_keys")), Keys);
    EXPECT_EQ(Pragma(QStringLiteral("legacy_alter_table")), QStringLiteral("0"));
    TSQLiteTableInfo *Parent = Data->Table(QStringLiteral("parent"));
    ASSERT_NE(Parent, nullptr);
    EXPECT_TRUE(static_cast<TSQLiteFieldInfo *>(Parent->Fields()->Items(1))->NotNull());
  }
}

// A view, a trigger on child and a foreign key all name parent. After the rename they must work
// against Holder, which is checked by using them rather than by their text alone.
TEST_F(TableDesignViewModelTest, ReferencesFollowANewName) {
  struct Case {
    const char *Name;
    bool Rebuild;
    bool InTransaction;
  };
  // Without Rebuild the name is the only edit, which is also allowed inside a transaction with
  // foreign keys on. With it, a new default on v forces the table to be recreated as well.
  const Case Cases[] = {
      {"RenameOnly", false, false},
      {"RenameOnlyInsideATransaction", false, true},
      {"RenameWithRebuild", true, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    Design(QString::fromLatin1(ParentAndChild) +
               QStringLiteral("insert into child values (1, 1), (2, 2);"
                              "create view pv as select id, v from parent;"
                              "create trigger ct after insert on child begin update parent set v = v + 1 "
                              "where id = new.p; end;"
                              "pragma foreign_keys = on;"),
           QStringLiteral("parent"));
    Target->SetTableName(QStringLiteral("Holder"));
    if (C.Rebuild)
      Field(1)->SetDefaultValue(QStringLiteral("5"));
    if (C.InTransaction)
      Data->Db->Execute(QStringLiteral("begin"));
    Apply();
    if (C.InTransaction)
      Data->Db->Execute(QStringLiteral("commit"));
    EXPECT_EQ(Data->Table(QStringLiteral("parent")), nullptr);
    ASSERT_NE(Data->Table(QStringLiteral("Holder")), nullptr);
    // The quotes come from SQLite, which writes the new name quoted when it rewrites a reference.
    EXPECT_TRUE(Data->Value(QStringLiteral("select sql from sqlite_master where name = 'child'"))
                    .contains(QStringLiteral("\"Holder\"")));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from pv order by id"))), "1|10\n2|20");
    // Fires trigger ct, whose body updates the renamed table: the row with id 2 goes from 20 to
    // 21.
    Data->Db->Execute(QStringLiteral("insert into child values (3, 2)"));
    EXPECT_EQ(Data->Value(QStringLiteral("select v from Holder where id = 2")), QStringLiteral("21"));
    // The cascade must still work through the new name. Child held (1, 1), (2, 2) and the added
    // (3, 2); deleting holder 1 removes the first and leaves 2|2 and 3|2.
    Data->Db->Execute(QStringLiteral("delete from Holder where id = 1"));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from child order by id"))), "2|2\n3|2");
    EXPECT_EQ(Data->Value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
  }
}

TEST_F(TableDesignViewModelTest, FailingScriptLeavesDatabaseAndPragmasAsTheyWere) {
  struct Case {
    const char *Name;
    const char *Pragmas;
    const char *Keys;
    const char *Legacy;
  };
  const Case Cases[] = {
      {"KeysOnLegacyOff", "pragma foreign_keys = on; pragma legacy_alter_table = off;", "1", "0"},
      {"KeysOffLegacyOn", "pragma foreign_keys = off; pragma legacy_alter_table = on;", "0", "1"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    Design(QString::fromLatin1(ParentAndChild) + QStringLiteral("create index pi on parent(v);") +
               QString::fromLatin1(C.Pragmas),
           QStringLiteral("parent"));
    auto Column = std::make_unique<TSQLiteFieldInfo>();
    Column->SetFieldName(QStringLiteral("w"));
    Column->SetNotNull(true);
    // Ownership passes to the target's field list; Column is empty afterwards.
    Target->Fields()->Add(std::unique_ptr<TBaseFieldInfo>(std::move(Column)));
    Target->SetTableName(QStringLiteral("renamed"));
    const QStringList Before = Schema();
    EXPECT_TRUE(RaisedMessage([&] { Apply(); }).contains(QStringLiteral("NOT NULL")));
    EXPECT_EQ(Lines(Schema()), Lines(Before));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from parent order by id"))), "1|10\n2|20");
    EXPECT_EQ(Pragma(QStringLiteral("foreign_keys")), QString::fromLatin1(C.Keys));
    EXPECT_EQ(Pragma(QStringLiteral("legacy_alter_table")), QString::fromLatin1(C.Legacy));
    EXPECT_FALSE(Data->Db->GetInTransaction());
    EXPECT_NE(Data->Table(QStringLiteral("parent")), nullptr);
  }
}

// SQLite keeps tables, views and indexes of a schema in one namespace and ignores letter case
// there. So view v, table u written as "U" and index ui all block the new name, and the message
// repeats it as typed. The loop can go on with one database since a refusal changes nothing.
TEST_F(TableDesignViewModelTest, NameOfAnotherObjectIsRefusedBeforeAnythingRuns) {
  Design(QStringLiteral("create table t(a); create table u(b); create view v as select 1;"
                        "create index ui on u(b); insert into t values (1);"),
         QStringLiteral("t"));
  for (const char *Name : {"v", "U", "ui"}) {
    SCOPED_TRACE(Name);
    Target->SetTableName(QString::fromLatin1(Name));
    const QStringList Before = Schema();
    EXPECT_EQ(RaisedMessage([&] { Apply(); }), QStringLiteral("Name already in use: ") + QString::fromLatin1(Name));
    EXPECT_EQ(Lines(Schema()), Lines(Before));
  }
  // A new letter case of its own name is no other object's.
  Target->SetTableName(QStringLiteral("T"));
  Apply();
  // This comparison is case-sensitive, so it finds a row only if the stored name really became T.
  EXPECT_EQ(Data->Value(QStringLiteral("select name from sqlite_master where type = 'table' and name = 'T'")),
            QStringLiteral("T"));
  EXPECT_EQ(Data->Value(QStringLiteral("select a from T")), QStringLiteral("1"));
}

// Calls EditorApply directly, as the Apply helper insists on a script. An unedited copy must
// change nothing, and a target that is no table must raise an assertion.
TEST_F(TableDesignViewModelTest, ApplyWithoutScriptOrWithoutTable) {
  Design(QStringLiteral("create table t(a)"), QStringLiteral("t"));
  const QStringList Before = Schema();
  ViewModel->EditorApply(nullptr, ViewModel->Source(), Target.get());
  EXPECT_EQ(Lines(Schema()), Lines(Before));
  EXPECT_TRUE(RaisedMessage([&] { ViewModel->EditorApply(nullptr, nullptr, Data->Model.get()); })
                  .contains(QStringLiteral("Assertion failure")));
  // A new table without owner goes to the current schema model; without one nothing runs.
  auto Fresh = std::make_unique<TSQLiteTableInfo>();
  Fresh->SetTableName(QStringLiteral("n"));
  // This table is never attached to the editor, so its script is set by hand.
  Fresh->SetChangeScript(QStringLiteral("create table n(x);"));
  ViewModel->EditorApply(nullptr, nullptr, Fresh.get());
  // Table t is still selected at this point, yet that does not supply a database for the new
  // table. Only SetCurrentMetadata does, and then the same call creates n.
  EXPECT_EQ(Data->Value(QStringLiteral("select count(*) from sqlite_master where name = 'n'")), QStringLiteral("0"));
  ViewModel->SetCurrentMetadata(Data->Model.get());
  ViewModel->EditorApply(nullptr, nullptr, Fresh.get());
  EXPECT_EQ(Data->Value(QStringLiteral("select count(*) from sqlite_master where name = 'n'")), QStringLiteral("1"));
}

TEST_F(TableDesignViewModelTest, SourceTargetAndModifiedFollowTheSelectionAndTheEditor) {
  Design(QStringLiteral("create table t(a); create view v as select 1 x"), QStringLiteral("t"));
  EXPECT_EQ(ViewModel->TableEditor()->SourceTableInfo(), Data->Table(QStringLiteral("t")));
  EXPECT_EQ(ViewModel->TableEditor()->DestTableInfo(), Target.get());
  EXPECT_FALSE(ViewModel->Modified());
  EXPECT_EQ(ViewModel->Title(), QStringLiteral("Design"));
  // Column a was declared without a type, so giving it one is a change and setting it back to an
  // empty string undoes it. Modified must return to false then: it reflects the difference from
  // the source, not that an edit took place.
  Field(0)->SetSQLType(QStringLiteral("int"));
  RunDeferredCalls();
  EXPECT_TRUE(ViewModel->Modified());
  Field(0)->SetSQLType(QString());
  RunDeferredCalls();
  EXPECT_FALSE(ViewModel->Modified());

  TBaseViewInfo *View = nullptr;
  ASSERT_TRUE(Data->Model->FindView(QStringLiteral("v"), View));
  // A view is a valid selection but no source for the table designer, so CurrentObject holds it
  // while Source and the editor's source become null.
  ViewModel->SetCurrentObject(View);
  EXPECT_EQ(ViewModel->CurrentObject(), View);
  EXPECT_EQ(ViewModel->Source(), nullptr);
  EXPECT_EQ(ViewModel->TableEditor()->SourceTableInfo(), nullptr);

  TCalls Calls;
  // Called once with no handler set, which must do no harm. Only the second call may be recorded,
  // so the list ends up with exactly one sender.
  ViewModel->ResetTab();
  ViewModel->SetOnResetTab(TNotifyEvent(&Calls, &TCalls::Reset));
  ViewModel->ResetTab();
  EXPECT_EQ(Calls.Senders, QList<QObject *>{ViewModel.get()});
}

TEST_F(TableDesignViewModelTest, OldEnginesGiveTheNewNameAfterForeignKeysAreBack) {
  if (!DesignerTest::HasSQLCipher3())
    GTEST_SKIP() << "Debian's SQLCipher 3 is not installed";
  Open(DesignerTest::SQLCipher3Library());
  Design(QString::fromLatin1(ParentAndChild) +
             QStringLiteral("insert into child values (1, 1), (2, 2); pragma foreign_keys = off;"),
         QStringLiteral("parent"));
  Target->SetTableName(QStringLiteral("Holder"));
  Field(1)->SetSQLType(QStringLiteral("text"));
  Apply();
  EXPECT_TRUE(Data->Value(QStringLiteral("select sql from sqlite_master where name = 'child'"))
                  .contains(QStringLiteral("Holder")));
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from child order by id"))), "1|1\n2|2");
  // The copied integers 10 and 20 take on the text type of the new column, which shows that the
  // rebuild ran and not just the rename.
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select id, typeof(v) from Holder order by id"))), "1|text\n2|text");
  EXPECT_EQ(Pragma(QStringLiteral("foreign_keys")), QStringLiteral("0"));
  EXPECT_TRUE(Data->Rows(QStringLiteral("pragma foreign_key_check")).isEmpty());
}

// Both changes give a valid table that clashes with its foreign keys, which comes to light only
// when the keys are checked. The whole change must be rolled back with the engine's message.
TEST_F(TableDesignViewModelTest, ChangesThatBreakOrLeaveUnmetForeignKeysAreRolledBack) {
  struct Case {
    const char *Name;
    const char *Table;
    std::function<void(TSQLiteTableInfo &)> Change;
    const char *Message;
  };
  const Case Cases[] = {
      {"NewKeyTheRowsDoNotMeet", "child",
       [](TSQLiteTableInfo &T) {
         auto Key = std::make_unique<TSQLiteForeignKeyInfo>();
         // The qty values are 7 and 1 while the parent ids are 1 and 2, so the first child row has
         // no parent under the new key.
         Key->ChildKey()->SetLines({QStringLiteral("qty")});
         Key->SetParentTableName(QStringLiteral("parent"));
         Key->ParentKey()->SetLines({QStringLiteral("id")});
         T.ForeignKeys()->Add(std::move(Key));
       },
       "FOREIGN KEY constraint failed"},
      {"ParentKeyLosesItsUniqueness", "parent",
       [](TSQLiteTableInfo &T) { static_cast<TSQLiteFieldInfo *>(T.Fields()->Items(2))->SetUnique(false); },
       "foreign key mismatch"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    Design(QStringLiteral("create table parent(id integer primary key, v int, code text unique);"
                          "create table child(id integer primary key, p int references parent(id),"
                          "  pcode text references parent(code), qty int);"
                          "insert into parent values (1, 10, 'a'), (2, 20, 'b');"
                          "insert into child values (1, 1, 'a', 7), (2, 2, 'b', 1);"),
           QString::fromLatin1(C.Table));
    C.Change(*Target);
    const QStringList Before = Schema();
    const QString Keys = Pragma(QStringLiteral("foreign_keys"));
    EXPECT_TRUE(RaisedMessage([&] { Apply(); }).contains(QString::fromLatin1(C.Message)));
    EXPECT_EQ(Lines(Schema()), Lines(Before));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from child order by id"))), "1|1|a|7\n2|2|b|1");
    EXPECT_EQ(Pragma(QStringLiteral("foreign_keys")), Keys);
  }
}

// Child row 2 points at parent 99, which does not exist; it gets in because enforcement is off.
// Changing a default has nothing to do with it, so the apply must succeed, keep the row and leave
// that one violation, neither more nor fewer.
TEST_F(TableDesignViewModelTest, RowsThatBrokeKeysBeforeDoNotBlockOtherChanges) {
  Design(QString::fromLatin1(ParentAndChild) +
             QStringLiteral("pragma foreign_keys = off; insert into child values (1, 1), (2, 99);"),
         QStringLiteral("child"));
  Field(1)->SetDefaultValue(QStringLiteral("1"));
  Apply();
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from child order by id"))), "1|1\n2|99");
  EXPECT_EQ(Data->Rows(QStringLiteral("pragma foreign_key_check")).size(), 1);
}

// Runs a rebuild with a new name inside a transaction while foreign keys are on. The only
// reference to the table is its own, so the refusal for tables referenced by others must not
// apply.
TEST_F(TableDesignViewModelTest, ATableThatReferencesItselfKeepsItsKeyUnderANewName) {
  Design(QStringLiteral("create table node(id integer primary key, code text unique, up text references node(code));"
                        "insert into node values (1, 'a', null), (2, 'b', 'a'), (3, 'c', 'b');"
                        "pragma foreign_keys = on;"),
         QStringLiteral("node"));
  // The copy's own key is pointed at the new name by hand, so that key and table agree once the
  // table is called tree.
  auto *Key = Target->ForeignKeys()->Items(0);
  Key->SetParentTableName(QStringLiteral("tree"));
  Key->ParentKey()->SetLines({QStringLiteral("code")});
  Target->SetTableName(QStringLiteral("tree"));
  Field(2)->SetNotNull(false);
  Field(1)->SetCollateValue(QStringLiteral("NOCASE"));
  Data->Db->Execute(QStringLiteral("begin"));
  Apply();
  Data->Db->Execute(QStringLiteral("commit"));
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from tree order by id"))), "1|a|<null>\n2|b|a\n3|c|b");
  // Reads the key as the engine parsed it. The column names table and to are SQL keywords and need
  // the quotes.
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select \"table\", \"to\" from pragma_foreign_key_list('tree')"))),
            "tree|code");
  EXPECT_TRUE(Data->Rows(QStringLiteral("pragma foreign_key_check")).isEmpty());
}

TEST_F(TableDesignViewModelTest, OldEnginesCarryReferencesAlongAPlainRename) {
  if (!DesignerTest::HasSQLCipher3())
    GTEST_SKIP() << "Debian's SQLCipher 3 is not installed";
  Open(DesignerTest::SQLCipher3Library());
  Design(QString::fromLatin1(ParentAndChild) +
             QStringLiteral("insert into child values (1, 1), (2, 2); pragma foreign_keys = off;"),
         QStringLiteral("parent"));
  Target->SetTableName(QStringLiteral("Holder"));
  Apply();
  EXPECT_TRUE(Data->Value(QStringLiteral("select sql from sqlite_master where name = 'child'"))
                  .contains(QStringLiteral("Holder")));
  EXPECT_EQ(Pragma(QStringLiteral("foreign_keys")), QStringLiteral("0"));
  EXPECT_TRUE(Data->Rows(QStringLiteral("pragma foreign_key_check")).isEmpty());
}

TEST_F(TableDesignViewModelTest, ApplyRightAfterAnEditRunsTheScriptOfThatEdit) {
  Design(QStringLiteral("create table t(a, b); insert into t values (1, 2);"), QStringLiteral("t"));
  // The script for this edit is still waiting in a deferred call, so EditorApply has to bring it
  // up to date itself. With the earlier, empty script the column c selected below would not exist.
  Field(1)->SetFieldName(QStringLiteral("c"));
  // No event loop between the edit and the apply.
  ViewModel->EditorApply(nullptr, ViewModel->Source(), Target.get());
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select a, c from t"))), "1|2");

  // An edit that cannot be written runs nothing.
  TSQLiteTableInfo *Source = Data->Table(QStringLiteral("t"));
  // The target is detached before Target is assigned, because that assignment destroys the copy
  // the editor still points at. The source was looked up anew, since the first apply changed the
  // table.
  ViewModel->SetTarget(nullptr);
  ViewModel->SetCurrentObject(Source);
  Target = CloneObjectAs(Source);
  ViewModel->SetTarget(Target.get());
  // The list takes ownership of the new index, so it is fetched back from there; t had no index,
  // hence position 0.
  Target->Indexes()->Add(std::unique_ptr<TBaseIndexInfo>(Target->CreateIndex()));
  auto *Index = static_cast<TSQLiteIndexInfo *>(Target->Indexes()->Items(0));
  Index->SetIndexName(QStringLiteral("i"));
  // The setter raises on the incomplete expression, but the index stays in the target. The apply
  // must meet the same problem and stop, not run a script from before the edit.
  EXPECT_ANY_THROW(Index->SetWhere(QStringLiteral("a >")));
  const QStringList Before = Schema();
  EXPECT_TRUE(RaisedMessage([&] { ViewModel->EditorApply(nullptr, Source, Target.get()); })
                  .contains(QStringLiteral("Could not parse expression")));
  EXPECT_EQ(Lines(Schema()), Lines(Before));
}

// Main holds a different table that is also called t, so a statement without the schema name would
// reach the wrong one. The final look at main.sqlite_master shows that nothing was created or
// renamed there.
TEST_F(TableDesignViewModelTest, TablesOfAnAttachedSchemaAreRebuiltAndRenamedThere) {
  Data->Db->Execute(QStringLiteral("attach '%1' as aux").arg(Data->Dir.filePath(QStringLiteral("aux.db"))));
  Design(QStringLiteral("create table aux.t(id integer primary key, v text);"
                        "create table aux.c(id integer primary key, tid int references t(id));"
                        "create table main.t(x); create table aux._tessera_temp_table_1(y);"
                        "insert into aux.t values (1, 'a'), (2, 'b'); insert into aux.c values (1, 2);"),
         QStringLiteral("aux.t"));
  Field(1)->SetNotNull(true);
  // The new name carries the schema prefix; child c then refers to plain "u", as a reference stays
  // within its own schema.
  Target->SetTableName(QStringLiteral("aux.u"));
  RunDeferredCalls();
  // The setup already uses _tessera_temp_table_1 in aux, so the script must move on to the next
  // free number.
  EXPECT_TRUE(Target->ChangeScript().contains(QStringLiteral("_tessera_temp_table_2")));
  Apply();
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from aux.u order by id"))), "1|a\n2|b");
  EXPECT_TRUE(Data->Value(QStringLiteral("select sql from aux.sqlite_master where name = 'c'"))
                  .contains(QStringLiteral("\"u\"")));
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select name from main.sqlite_master"))), "t");
  EXPECT_EQ(Data->Value(QStringLiteral("pragma aux.integrity_check")), QStringLiteral("ok"));
}

namespace {

// A table whose column a is named by its own triggers, a view, another table's trigger and a foreign key.
const char *NamedEverywhere =
    "create table tb(a, b);"
    "create table log2(x);"
    "create table other(y);"
    "create table kid(k references tb(a));"
    "insert into tb values (1, 2);"
    "create unique index tba on tb(a);"
    "create trigger tr after insert on tb begin insert into log2 values (new.a); end;"
    "create trigger tu after update of a on tb begin insert into log2 values (new.a * 10); end;"
    "create view v as select a, b from tb;"
    "create trigger ot after insert on other begin insert into log2 select a from tb; end;";

// Counterpart of the fixture's Field for the edit functions in the case tables, which receive the
// table as an argument and have no fixture at hand.
TSQLiteFieldInfo *ColumnOf(TSQLiteTableInfo &Table, int Index) {
  return static_cast<TSQLiteFieldInfo *>(Table.Fields()->Items(Index));
}

} // namespace

// Uses the sqlite3 program as the measure: it runs the same renames on a second database, and the
// stored text of the dependent objects must come out identical. The objects are then used, to show
// that they also work.
TEST_F(TableDesignViewModelTest, RenamedColumnsReachEveryViewAndTriggerAsTheEngineRenamesThem) {
  struct Case {
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Edit;
    const char *EngineRenames; // what the sqlite3 program runs for the same renames
    const char *NewA;          // the name column a has afterwards
    const char *NewTable;
  };
  const Case Cases[] = {
      {"RenameWithRebuild",
       [](TSQLiteTableInfo &T) {
         ColumnOf(T, 0)->SetFieldName(QStringLiteral("aa"));
         ColumnOf(T, 1)->SetDefaultValue(QStringLiteral("5"));
       },
       "alter table tb rename column a to aa;", "aa", "tb"},
      {"RenameOnly", [](TSQLiteTableInfo &T) { ColumnOf(T, 0)->SetFieldName(QStringLiteral("aa")); },
       "alter table tb rename column a to aa;", "aa", "tb"},
      {"LetterCaseOnly", [](TSQLiteTableInfo &T) { ColumnOf(T, 0)->SetFieldName(QStringLiteral("A")); },
       "alter table tb rename column a to A;", "A", "tb"},
      {"SwappedNames",
       [](TSQLiteTableInfo &T) {
         // The names are swapped through t so that two columns never share one. Column 0 ends as b
         // and column 1 as a, and the engine's three statements take the same route.
         ColumnOf(T, 0)->SetFieldName(QStringLiteral("t"));
         ColumnOf(T, 1)->SetFieldName(QStringLiteral("a"));
         ColumnOf(T, 0)->SetFieldName(QStringLiteral("b"));
       },
       "alter table tb rename column a to t; alter table tb rename column b to a;"
       "alter table tb rename column t to b;",
       "b", "tb"},
      {"NewTableNameToo",
       [](TSQLiteTableInfo &T) {
         ColumnOf(T, 0)->SetFieldName(QStringLiteral("aa"));
         T.SetTableName(QStringLiteral("tb2"));
       },
       "alter table tb rename column a to aa; alter table tb rename to tb2;", "aa", "tb2"},
  };
  // Covers objects outside the table. The table's own triggers tr and tu are checked by what they
  // write into log2.
  const QString Others = QStringLiteral("select name, sql from sqlite_master where name in ('v', 'ot', 'kid') "
                                        "order by name");
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    const QString Reference = Data->Dir.filePath(QStringLiteral("reference.db"));
    const QString Expected = TestSupport::RunSQLite3(Reference, QString::fromLatin1(NamedEverywhere) +
                                                                    QString::fromLatin1(C.EngineRenames) + Others +
                                                                    QLatin1Char(';'));
    // Done after the reference run, on a database of its own, so the two share only the starting
    // schema.
    Design(QString::fromLatin1(NamedEverywhere), QStringLiteral("tb"));
    C.Edit(*Target);
    Apply();
    EXPECT_EQ(Lines(Data->Rows(Others)), Expected.toStdString());
    const QString Table = QString::fromLatin1(C.NewTable);
    const QString A = QString::fromLatin1(C.NewA);
    // Traces through log2: the insert of 3 makes tr log 3, the update to 4 makes tu log 4 * 10 =
    // 40, and the insert into other makes ot copy column a of both rows, 1 and 4. The first row of
    // tb predates the triggers and logged nothing.
    Data->Db->Execute(QStringLiteral("insert into %1(%2) values (3)").arg(Table, A));
    Data->Db->Execute(QStringLiteral("update %1 set %2 = 4 where %2 = 3").arg(Table, A));
    Data->Db->Execute(QStringLiteral("insert into other values (0)"));
    // Value 4 exists in the renamed column by now, so the foreign key check below finds no
    // violation if kid follows the new name.
    Data->Db->Execute(QStringLiteral("insert into kid values (4)"));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select x from log2 order by rowid"))), "3\n40\n1\n4");
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select %1 from v order by 1").arg(A))), "1\n4");
    EXPECT_EQ(Data->Value(QStringLiteral("pragma foreign_key_check")), QString());
    EXPECT_EQ(Data->Value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Pragma(QStringLiteral("legacy_alter_table")), QStringLiteral("0"));
  }
}

// SQLite accepts a view or trigger that names a missing column and complains only when it is used.
// The apply therefore has to look for such damage itself, undo the change and pass on the engine's
// message.
TEST_F(TableDesignViewModelTest, ChangesThatLeaveAViewOrTriggerBrokenAreRolledBackWithTheEnginesMessage) {
  struct Case {
    const char *Name;
    const char *Schema;
    std::function<void(TSQLiteTableInfo &)> Edit;
    const char *Message;
  };
  // Removes column b, position 1, which the view or trigger of the first three cases still names.
  const auto DropB = [](TSQLiteTableInfo &T) { T.Fields()->Delete(1); };
  const Case Cases[] = {
      {"DroppedColumnOfAView", "create view v as select b from tb;", DropB, "no such column: b"},
      {"DroppedColumnOfAnotherTablesTrigger",
       "create table other(y); create trigger ot after insert on other begin select b from tb; end;", DropB,
       "no such column: b"},
      {"DroppedColumnOfItsOwnTrigger", "create trigger tr after insert on tb begin select new.b; end;", DropB,
       "no such column: new.b"},
      {"TriggerRewrittenForTheNewName",
       "create table log(x); create trigger tr after insert on tb begin insert into log values (new.a); end;",
       [](TSQLiteTableInfo &T) {
         ColumnOf(T, 0)->SetFieldName(QStringLiteral("aa"));
         // The trigger body is edited as well and names a column that never existed. Renaming a to
         // aa must not hide that, and the message must name new.zz, not the old new.a.
         static_cast<TSQLiteTriggerInfo *>(T.Triggers()->Items(0))
             ->SetTriggerBody(QStringLiteral("insert into log values (new.zz);"));
       },
       "no such column: new.zz"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(DesignerTest::SQLiteLibrary());
    Design(QStringLiteral("create table tb(a, b); insert into tb values (1, 2);") + QString::fromLatin1(C.Schema),
           QStringLiteral("tb"));
    C.Edit(*Target);
    const QStringList Before = Schema();
    const QString Message = RaisedMessage([&] { Apply(); });
    EXPECT_TRUE(Message.contains(QString::fromLatin1(C.Message))) << Message.toStdString();
    EXPECT_EQ(Lines(Schema()), Lines(Before));
    EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select * from tb"))), "1|2");
    EXPECT_FALSE(Data->Db->GetInTransaction());
    EXPECT_EQ(Pragma(QStringLiteral("legacy_alter_table")), QStringLiteral("0"));
  }
}

// View old selects from a table that was dropped, and SQLite may refuse a rename when such a view
// exists. Since the view was broken beforehand, the change to tb must go through.
TEST_F(TableDesignViewModelTest, ViewsThatWereBrokenBeforeDoNotBlockAChange) {
  Design(QStringLiteral("create table tb(a, b); create table gone(x); create view old as select x from gone;"
                        "drop table gone; insert into tb values (1, 2);"),
         QStringLiteral("tb"));
  Field(1)->SetNotNull(true);
  Apply();
  EXPECT_TRUE(Data->Value(QStringLiteral("select sql from sqlite_master where name = 'tb'")).contains("NOT NULL"));
}

TEST_F(TableDesignViewModelTest, AnAppliedCopyIsUnchangedAgainstTheRefreshedTable) {
  // The schema mixes spellings that are easily lost or altered on the way through a script: quoted
  // and unquoted collations, an explicit asc, conflict clauses, a deferrable key and a generated
  // column. After the apply, the copy and the freshly read table must still count as equal.
  Design(QStringLiteral(
             "create table p(id integer primary key, code text collate nocase unique on conflict replace);"
             "create table t(id integer primary key asc on conflict abort,"
             "  a text not null on conflict ignore collate \"nocase\","
             "  b int references p(id) on delete cascade on update set null deferrable initially deferred,"
             "  c as (a || 'x') stored, unique (a collate \"rtrim\" desc, b));"
             "create index ti on t(a collate nocase asc, b desc);"
             "create trigger tt after update of a, \"b\" on t for each row when new.a is not null begin select 1; end;"
             "insert into p values (1, 'x'); insert into t(id, a, b) values (1, 'y', 1);"),
         QStringLiteral("t"));
  Field(1)->SetDefaultValue(QStringLiteral("'z'"));
  Apply();
  TSQLiteTableInfo *Refreshed = Data->Table(QStringLiteral("t"));
  ASSERT_NE(Refreshed, nullptr);
  // Collected only to explain a failure: the names appear in the message when the change kind is
  // not ckNone.
  QStringList Differences;
  GetDifferentProperties(Refreshed, Target.get(), Differences);
  EXPECT_EQ(GetTableChangeKind(Refreshed, Target.get()), int(ckNone)) << Lines(Differences);
  // The Design tab shows the refreshed table with the copy attached again.
  ViewModel->SetTarget(nullptr);
  // Source and target are attached anew, as the refreshed table is a different starting point for
  // the comparison. An empty script and Modified being false show that nothing is left to apply.
  ViewModel->SetCurrentObject(Refreshed);
  ViewModel->SetTarget(Target.get());
  RunDeferredCalls();
  EXPECT_EQ(Target->ChangeScript(), QString());
  EXPECT_FALSE(ViewModel->Modified());
  // SQLite raises this number with each schema change, so an equal value after the second apply
  // proves that no rebuild took place.
  const QString Version = Data->Value(QStringLiteral("pragma schema_version"));
  ViewModel->EditorApply(nullptr, Refreshed, Target.get());
  EXPECT_EQ(Data->Value(QStringLiteral("pragma schema_version")), Version);
  // Column c is computed as a || 'x', so the row with a = 'y' gives yx.
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select id, a, b, c from t"))), "1|y|1|yx");
}
