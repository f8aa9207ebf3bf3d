// The virtual-table editor against Debian's SQLite with FTS5 and R-tree tables: the two halves of the script,
// the free temporary name, the moved table's name, new and unchanged tables, and the editor's hold on its
// source and destination.
#include "Orlo.SQLite3.Editor.VirtualTable.h"

#include "DesignerDb.TestSupport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

namespace {

using DesignerTest::Heads;
using DesignerTest::Settle;
using DesignerTest::Statements;
using DesignerTest::TDesignDb;

// The last table occupies the first temporary name, so the editor has to go on to number 2. docs
// holds two rows and boxes none, which gives the counts 2 and 0 checked between the halves.
const QString Fixture = QStringLiteral(
    "create virtual table docs using fts5(title, body);"
    "insert into docs values ('a', 'first words'), ('b', 'second words');"
    "create virtual table boxes using rtree(id, minx, maxx);"
    "create table _tessera_temp_table_1(x);");

// Each case gets a fresh database, because running the two halves changes the schema for good.
TEST(SQLiteVirtualTableEditor, WritesBothHalvesAroundTheCopy) {
  struct Case {
    const char *Name;
    QString Table;
    QString NewName;      // empty: keep the name
    QString NewArguments; // empty: keep the arguments
  };
  // The first two cases change the arguments under the same name, the third changes the name
  // alone. Either kind of change has to lead to the same rebuild script.
  const Case Cases[] = {
      {"Fts5NewColumn", QStringLiteral("docs"), QString(), QStringLiteral("title\nbody\nextra")},
      {"RTreeNewDimension", QStringLiteral("boxes"), QString(), QStringLiteral("id\nminx\nmaxx\nminy\nmaxy")},
      {"RTreeRenamed", QStringLiteral("boxes"), QStringLiteral("areas"), QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDesignDb Design(Fixture);
    TSQLiteVirtualTableInfo *Source = Design.VirtualTable(C.Table);
    ASSERT_NE(Source, nullptr);
    // The destination starts as a clone of the source, so the differences the editor finds are the
    // ones set in the next lines.
    auto Dest = CloneObjectAs(Source);
    if (!C.NewName.isEmpty())
      Dest->SetTableName(C.NewName);
    if (!C.NewArguments.isEmpty())
      Dest->SetModuleArguments(C.NewArguments);
    TSQLiteVirtualTableEditor Editor;
    Editor.SetSourceTableInfo(Source);
    Editor.SetDestTableInfo(Dest.get());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Editor.Modified());

    // "_tessera_temp_table_1" is taken by a table of the fixture.
    const QString Temp = QStringLiteral("_tessera_temp_table_2");
    // The name is already quoted and qualified with its schema, so it can be appended to a select
    // as it stands, as the row count below does.
    EXPECT_EQ(Dest->OldTableName(), QuoteRawObjectName(QStringLiteral("main"), Temp));
    const QStringList First = Statements(Dest->ChangeScript1());
    // The savepoint opened here is released in the second half, so the halves belong together and
    // must run in this order. The comment line closes the first half and marks the place where
    // rows would be copied, between CREATE and the later DROP.
    ASSERT_EQ(Heads(First, 1), QStringList({"SAVEPOINT", "ALTER", "CREATE", "--"}));
    EXPECT_TRUE(First[1].contains(Temp)) << First[1].toStdString();
    EXPECT_TRUE(First[2].startsWith(QStringLiteral("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive));
    EXPECT_EQ(First[3], TSQLiteVirtualTableEditor::CopyCommentLine().trimmed());
    // The second half has two statements: it drops the moved table, then releases the savepoint.
    // Anything that still needs the old rows has to run before it.
    const QStringList Second = Statements(Dest->ChangeScript2());
    ASSERT_EQ(Second.size(), 2);
    EXPECT_TRUE(Second[0].startsWith(QStringLiteral("DROP TABLE IF EXISTS"), Qt::CaseInsensitive));
    EXPECT_TRUE(Second[0].contains(Temp));
    EXPECT_EQ(Second[1], DesignerTest::ReleaseStatement());
    EXPECT_EQ(Dest->ChangeScript(), Dest->ChangeScript1() + Dest->ChangeScript2());

    // The halves are valid SQL for the engine: run one after the other, they leave only the new table.
    Design.Db->Execute(Dest->ChangeScript1());
    // Between the halves the old table lives on under its temporary name with its rows intact: 2
    // for docs, 0 for boxes. The test copies nothing, so it checks the move and not the transfer
    // of rows.
    EXPECT_EQ(Design.Db->GetStringValue(QStringLiteral("select count(*) from ") + Dest->OldTableName()),
              C.Table == QLatin1String("docs") ? QStringLiteral("2") : QStringLiteral("0"));
    Design.Db->Execute(Dest->ChangeScript2());
    // FTS5 and R-tree keep their data in shadow tables named after the virtual table, such as a
    // name ending in "_data" or "_node". The trailing % catches those as well, so a rename or drop
    // that left them behind would fail here.
    EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where name like '_tessera_temp_table_2%'")),
              QStringList());
    EXPECT_EQ(Design.Db->SavepointCount(), 0);
    const QString NewName = C.NewName.isEmpty() ? C.Table : C.NewName;
    // Module arguments stand one to a line and each declares a column here. "title\nbody\nextra"
    // must give 3 columns and the widened R-tree 5, while the renamed boxes keeps its 3.
    EXPECT_EQ(Design.Db->GetStringValue(
                  QStringLiteral("select count(*) from pragma_table_info('%1')").arg(NewName)),
              QString::number(Dest->ModuleArguments().split(QLatin1Char('\n')).size()));
  }
}

// Covers the two cases without a table to move: a clone equal to its source yields no script, and
// a destination without a source yields a plain creation.
TEST(SQLiteVirtualTableEditor, NewAndUnchangedTables) {
  TDesignDb Design(Fixture);
  TSQLiteVirtualTableInfo *Source = Design.VirtualTable(QStringLiteral("docs"));
  auto Dest = CloneObjectAs(Source);
  TSQLiteVirtualTableEditor Editor;
  Editor.SetSourceTableInfo(Source);
  Editor.SetDestTableInfo(Dest.get());
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Editor.Modified());
  EXPECT_TRUE(Dest->ChangeScript().isEmpty());
  EXPECT_TRUE(Dest->ChangeScript1().isEmpty());
  EXPECT_TRUE(Dest->ChangeScript2().isEmpty());
  EXPECT_TRUE(Dest->OldTableName().isEmpty());

  TSQLiteVirtualTableInfo Fresh;
  Fresh.SetTableName(QStringLiteral("notes"));
  Fresh.SetModuleName(QStringLiteral("fts5"));
  Fresh.SetModuleArguments(QStringLiteral("text"));
  TSQLiteVirtualTableEditor NewEditor;
  // No source is set on this editor, which makes the destination count as a new table. It is
  // therefore modified at once, although nothing was changed after it was attached.
  NewEditor.SetDestTableInfo(&Fresh);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(NewEditor.Modified());
  // There is no ALTER, no copy comment and no DROP, since no old table exists. The second half
  // shrinks to the RELEASE, so the savepoint is still closed when the halves are run separately.
  EXPECT_EQ(Heads(Statements(Fresh.ChangeScript()), 1), QStringList({"SAVEPOINT", "CREATE", "RELEASE"}));
  EXPECT_EQ(Statements(Fresh.ChangeScript2()), QStringList{DesignerTest::ReleaseStatement()});
  EXPECT_TRUE(Fresh.OldTableName().isEmpty());
  Design.Db->Execute(Fresh.ChangeScript());
  EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where name = 'notes'")),
            QStringList{QStringLiteral("notes")});
}

TEST(SQLiteVirtualTableEditor, LetsGoOfItsObjects) {
  TDesignDb Design(Fixture);
  TSQLiteVirtualTableInfo *Source = Design.VirtualTable(QStringLiteral("docs"));
  auto Dest = CloneObjectAs(Source);
  // Counted before an editor is attached, so the checks below measure the editor's own
  // registration and not whatever the clone already had.
  const int Observers = Dest->ObserverCount();
  {
    TSQLiteVirtualTableEditor Editor;
    Editor.SetSourceTableInfo(Source);
    Editor.SetDestTableInfo(Dest.get());
    // The change is made without settling, so the editor goes out of scope before its script has
    // been checked or waited for.
    Dest->SetModuleArguments(QStringLiteral("title"));
    EXPECT_EQ(Dest->ObserverCount(), Observers + 1);
  }
  EXPECT_EQ(Dest->ObserverCount(), Observers);
  // Settling after the editor is gone shows that no late update reaches the destination: its
  // script stays empty despite the changed arguments.
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Dest->ChangeScript().isEmpty());

  TSQLiteVirtualTableEditor Editor;
  Editor.SetSourceTableInfo(Source);
  Editor.SetDestTableInfo(Dest.get());
  Dest->SetModuleArguments(QStringLiteral("title\nbody\nmore"));
  // Here the destination dies first, with a change still unsettled. The editor must drop its
  // pointer at once, before the event loop runs, and must keep its source.
  Dest.reset();
  EXPECT_EQ(Editor.DestTableInfo(), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Editor.SourceTableInfo(), Source);
}

} // namespace
