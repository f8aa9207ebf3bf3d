// The view editor against Debian's SQLite: the script for each kind of change (run on the database as the
// judge), one queued update for a burst of changes, generation errors that change nothing, and the editor's
// hold on its source and destination.
#include "Orlo.SQLite3.Editor.View.h"

#include "DesignerDb.TestSupport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using DesignerTest::Heads;
using DesignerTest::Settle;
using DesignerTest::Statements;
using DesignerTest::TDesignDb;

// Dropping a view in SQLite also drops its triggers, so v_ins lets the tests see whether a rebuild
// brings them back.
const QString Fixture = QStringLiteral(
    "create table t(a, b); insert into t values (1, 'x'), (2, 'y');"
    "create view v as select a from t;"
    "create trigger v_ins instead of insert on v begin insert into t(a) values (new.a); end;");

// Builds an INSTEAD OF DELETE trigger that belongs to no view yet; the caller passes ownership on
// to a view's trigger list. Body needs its own closing ";", as SQLite requires one after each
// statement in a trigger.
std::unique_ptr<TSQLiteTriggerInfo> NewTrigger(const QString &Name, const QString &Body) {
  auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
  Trigger->SetTriggerName(Name);
  Trigger->SetWhenClause(QStringLiteral("INSTEAD OF"));
  Trigger->SetDatabaseEvent(QStringLiteral("DELETE"));
  Trigger->SetTriggerBody(Body);
  return Trigger;
}

// Records the announced names in order. Event() builds a new value at each call, and a second one
// serves to remove the observer again.
class TAnnouncements : public QObject {
public:
  TPropertyChangedEvent Event() { return TPropertyChangedEvent(this, &TAnnouncements::Heard); }
  int Count(const QString &Name) const { return Names.count(Name); }
  QStringList Names;

private:
  void Heard(QObject *, const QString &Name) { Names.append(Name); }
};

TEST(SQLiteViewEditor, WritesTheScriptOfEachKindOfChange) {
  struct Case {
    const char *Name;
    // When false, the editor gets no source, and the edited copy of v is treated as a new view.
    bool HasSource;
    std::function<void(TSQLiteViewInfo &)> Edit;
    QStringList ExpectedHeads;
    QString ExpectedViewSQL; // a quoted name in the view's stored SQL after the script ran
    int ExpectedTriggers;
  };
  // A view cannot be altered in place in SQLite, so any change to it is a drop and a create,
  // followed by its triggers.
  const QStringList Rebuild{"SAVEPOINT", "DROP VIEW", "CREATE VIEW", "CREATE TRIGGER", "RELEASE"};
  const Case Cases[] = {
      {"Unchanged", true, [](TSQLiteViewInfo &) {}, {}, QuoteRawName(QStringLiteral("a")), 1},
      {"NewQuery", true, [](TSQLiteViewInfo &V) { V.SetAsClause(QStringLiteral("select a, b from t")); },
       Rebuild, QuoteRawName(QStringLiteral("b")), 1},
      {"ColumnNames", true, [](TSQLiteViewInfo &V) { V.Columns()->SetLines({QStringLiteral("k")}); }, Rebuild,
       QuoteRawName(QStringLiteral("k")), 1},
      {"OnlyANewTrigger", true,
       [](TSQLiteViewInfo &V) {
         // Even a change that touches only the triggers rebuilds the view, and both the old and
         // the new trigger are then created.
         V.Triggers()->Add(NewTrigger(QStringLiteral("v_del"), QStringLiteral("delete from t where a = old.a;")));
       },
       {"SAVEPOINT", "DROP VIEW", "CREATE VIEW", "CREATE TRIGGER", "CREATE TRIGGER", "RELEASE"},
       QuoteRawName(QStringLiteral("a")), 2},
      {"NewView", false,
       [](TSQLiteViewInfo &V) {
         // The new view is created beside v, so the view and its trigger need names of their own.
         // Two triggers remain at the end, v_ins and w_ins.
         V.SetViewName(QStringLiteral("w"));
         static_cast<TSQLiteTriggerInfo *>(V.Triggers()->Items(0))->SetTriggerName(QStringLiteral("w_ins"));
       },
       {"SAVEPOINT", "CREATE VIEW", "CREATE TRIGGER", "RELEASE"}, QuoteRawName(QStringLiteral("a")), 2},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case gets its own database, because running the script changes the schema.
    TDesignDb Design(Fixture);
    TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
    ASSERT_NE(Source, nullptr);
    auto Dest = CloneObjectAs(Source);
    C.Edit(*Dest);
    TSQLiteViewEditor Editor;
    Editor.SetSourceViewInfo(C.HasSource ? Source : nullptr);
    Editor.SetDestViewInfo(Dest.get());
    ASSERT_TRUE(Settle());

    const QStringList Script = Statements(Dest->ChangeScript());
    QStringList Kinds = Heads(Script, 2);
    if (!Kinds.isEmpty()) {
      EXPECT_EQ(Script.first(), DesignerTest::SavepointStatement());
      EXPECT_EQ(Script.last(), DesignerTest::ReleaseStatement());
      // The second word of these two statements is the savepoint's quoted name. The full texts are
      // compared just above, so the heads are cut down to the keyword the expected lists use.
      Kinds.first() = QStringLiteral("SAVEPOINT");
      Kinds.last() = QStringLiteral("RELEASE");
    }
    EXPECT_EQ(Kinds, C.ExpectedHeads);
    EXPECT_EQ(Editor.Modified(), !C.ExpectedHeads.isEmpty());
    // Without a script there is nothing to run, so the checks against the engine apply to the
    // other cases.
    if (C.ExpectedHeads.isEmpty()) {
      EXPECT_TRUE(Dest->ChangeScript().isEmpty());
      continue;
    }
    EXPECT_TRUE(Dest->ChangeScript().endsWith(QStringLiteral(";\r\n\r\n")));

    // The engine is the judge: the script runs, and the database then holds the edited view.
    Design.Db->Execute(Dest->ChangeScript());
    const QString ViewName = C.HasSource ? QStringLiteral("v") : QStringLiteral("w");
    const QString StoredSQL =
        Design.Db->GetStringValue(QStringLiteral("select sql from sqlite_schema where name = '%1'").arg(ViewName));
    EXPECT_TRUE(StoredSQL.contains(C.ExpectedViewSQL)) << StoredSQL.toStdString();
    // Counts the triggers of the whole database, so one lost in a rebuild or left over would show.
    EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where type = 'trigger'")).size(),
              C.ExpectedTriggers);
    EXPECT_EQ(Design.Db->GetStringValue(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // A count of zero shows that the script's RELEASE closed the savepoint it opened.
    EXPECT_EQ(Design.Db->SavepointCount(), 0);
  }
}

TEST(SQLiteViewEditor, ABurstOfChangesGivesOneUpdate) {
  TDesignDb Design(Fixture);
  TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
  auto Dest = CloneObjectAs(Source);
  TSQLiteViewEditor Editor;
  Editor.SetSourceViewInfo(Source);
  Editor.SetDestViewInfo(Dest.get());
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Editor.Modified());

  TAnnouncements Heard;
  Dest->AddObserver(Heard.Event());
  TAnnouncements EditorHeard;
  Editor.AddObserver(EditorHeard.Event());
  Dest->SetAsClause(QStringLiteral("select b from t"));
  Dest->SetAsClause(QStringLiteral("select a, b from t"));
  Dest->SetIsTemporary(true);
  EXPECT_EQ(Heard.Count(QStringLiteral("ChangeScript")), 0) << "the update waits for the event loop";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Heard.Count(QStringLiteral("ChangeScript")), 1);
  // Modified went from false to true once, however many changes led to it.
  EXPECT_EQ(EditorHeard.Count(QStringLiteral("Modified")), 1);
  EXPECT_TRUE(Editor.Modified());
  EXPECT_TRUE(Dest->ChangeScript().contains(QStringLiteral("TEMP"), Qt::CaseInsensitive));

  // Back to the source's state: no script, not modified.
  Dest->SetIsTemporary(false);
  // The script comes from comparing the two views, not from a record of edits, so undoing the
  // changes by hand empties it.
  Dest->SetAsClause(Source->AsClause());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Dest->ChangeScript().isEmpty());
  EXPECT_FALSE(Editor.Modified());
  // Heard is declared after Dest and is destroyed before it, so its handler is taken off first.
  Dest->RemoveObserver(Heard.Event());
}

TEST(SQLiteViewEditor, AnExpressionThatDoesNotParseChangesNothing) {
  TDesignDb Design(Fixture);
  TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
  auto Dest = CloneObjectAs(Source);
  TSQLiteViewEditor Editor;
  Editor.SetSourceViewInfo(Source);
  Editor.SetDestViewInfo(Dest.get());
  // A valid change comes first, so that there is a script which the failed update could wrongly
  // replace or clear.
  Dest->SetAsClause(QStringLiteral("select a, b from t"));
  ASSERT_TRUE(Settle());
  const QString Script = Dest->ChangeScript();
  ASSERT_FALSE(Script.isEmpty());

  auto *Trigger = static_cast<TSQLiteTriggerInfo *>(Dest->Triggers()->Items(0));
  try {
    Trigger->SetWhenExpression(QStringLiteral("new.a +"));
  } catch (const Exception &) {
    // The copy cannot regenerate its own DDL now; the editor's update, queued again below, meets the same text.
  }
  Editor.SetDestViewInfo(Dest.get());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Dest->ChangeScript(), Script);
  EXPECT_TRUE(Editor.Modified());
  QStringList SQL;
  EXPECT_THROW(Editor.GetSQL(SQL), Exception);
  // The list must stay empty when generation fails, so a caller that catches the error is not left
  // with half a script.
  EXPECT_TRUE(SQL.isEmpty());
}

TEST(SQLiteViewEditor, LetsGoOfItsObjects) {
  TDesignDb Design(Fixture);
  TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
  auto Dest = CloneObjectAs(Source);
  // The baseline before any editor is attached; the clone may have observers of its own.
  const int Observers = Dest->ObserverCount();

  // An editor destroyed with an update pending leaves the destination alone and unobserved.
  {
    TSQLiteViewEditor Editor;
    Editor.SetSourceViewInfo(Source);
    Editor.SetDestViewInfo(Dest.get());
    // No event loop runs before the scope ends, so the update queued here is still pending when
    // the editor is destroyed. The Settle below would run it if it had survived.
    Dest->SetAsClause(QStringLiteral("select b from t"));
    EXPECT_EQ(Dest->ObserverCount(), Observers + 1);
  }
  EXPECT_EQ(Dest->ObserverCount(), Observers);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Dest->ChangeScript().isEmpty());
  Dest->SetAsClause(QStringLiteral("select a from t"));

  // A destination or source destroyed under a live editor is forgotten.
  TSQLiteViewEditor Editor;
  // A separate clone serves as the source, so that the test can destroy it without touching the
  // object the model owns.
  auto OwnSource = CloneObjectAs(Source);
  Editor.SetSourceViewInfo(OwnSource.get());
  Editor.SetDestViewInfo(Dest.get());
  Dest->SetAsClause(QStringLiteral("select b from t"));
  // Both objects go while an update for the last change is pending. The Settle below runs the
  // event loop with both pointers already cleared.
  Dest.reset();
  OwnSource.reset();
  EXPECT_EQ(Editor.DestViewInfo(), nullptr);
  EXPECT_EQ(Editor.SourceViewInfo(), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Editor.Modified());

  // An unchanged copy of v would give no script next to its source. It gives one here because the
  // editor has forgotten the source.
  auto Next = CloneObjectAs(Source);
  Editor.SetDestViewInfo(Next.get());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Editor.Modified()) << "a destination without source is a new view";
  EXPECT_TRUE(Next->ChangeScript().contains(QStringLiteral("CREATE VIEW"), Qt::CaseInsensitive));
}

} // namespace
