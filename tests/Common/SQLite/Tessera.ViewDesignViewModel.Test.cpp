// The view designer's view model on a real database file: Modified follows the editor, Apply runs the script
// in the model's update bracket, a failing script leaves the database as it was, and the refusals.
#include "Tessera.ViewDesignViewModel.h"

#include "DesignViewModel.TestSupport.h"

#include "Orlo.System.Rtti.h"

#include "Platform.Interfaces.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using DesignTest::Settle;
using DesignTest::TDesignDb;

// The objects are stacked: w reads v, v reads t, and v_ins hangs on v. Replacing v therefore puts
// both a dependent view and a trigger at stake, and the two rows of t give a count of 2 through w.
const QString Fixture = QStringLiteral(
    "create table t(a, b); insert into t values (1, 'x'), (2, 'y');"
    "create view v as select a from t;"
    "create trigger v_ins instead of insert on v begin insert into t(a) values (new.a); end;"
    "create view w as select * from v;");

TEST(ViewDesignViewModel, AppliesTheEditedView) {
  TDesignDb Design(Fixture);
  TTesseraViewDesignViewModel Designer;
  EXPECT_EQ(Designer.Title(), QStringLiteral("Design"));
  EXPECT_EQ(Designer.SourceClass(), &TSQLiteViewInfo::staticMetaObject);
  TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
  Designer.SetCurrentObject(Source);
  EXPECT_EQ(Designer.Source(), Source);
  EXPECT_EQ(Designer.Editor()->SourceViewInfo(), Source);
  // The edits go to a clone, so Source keeps describing the view as it stands in the database
  // while Target describes the wanted one.
  auto Target = CloneObjectAs(Source);
  Designer.SetTarget(Target.get());
  ASSERT_TRUE(Settle());
  // Checked before the edit, so that the true further down can only come from the changed clause.
  EXPECT_FALSE(Designer.Modified());

  Target->SetAsClause(QStringLiteral("select a, b from t"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Designer.Modified()) << "bound from the editor";

  Designer.EditorApply(nullptr, Source, Target.get());
  // The columns are asked of SQLite, not of the model, so this shows what really reached the
  // database.
  EXPECT_EQ(Design.Column(QStringLiteral("select name from pragma_table_info('v')")),
            QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  // SQLite drops a view's triggers together with the view and has no statement to alter a view, so
  // v_ins can only be here if it was created again.
  EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where type = 'trigger'")),
            QStringList{QStringLiteral("v_ins")});
  // w was not edited; counting through it shows that its "select * from v" still resolves against
  // the replaced view.
  EXPECT_EQ(Design.Value(QStringLiteral("select count(*) from w")), QStringLiteral("2"));
  EXPECT_EQ(Design.Db->SavepointCount(), 0);
  EXPECT_EQ(Design.Model->LockCount(), 0);
  // The bracket's end refreshed the model in place.
  EXPECT_EQ(Design.View(QStringLiteral("v"))->Triggers()->Count(), 1);
  EXPECT_TRUE(Design.View(QStringLiteral("v"))->SQL().contains(QStringLiteral("b")));

  // A changed selection of another kind drops the source.
  TTesseraViewDesignViewModel Other;
  Other.SetCurrentObject(Design.Model.get());
  EXPECT_EQ(Other.Source(), nullptr);
}

TEST(ViewDesignViewModel, AFailingScriptLeavesTheDatabaseAsItWas) {
  // Two rounds, because undoing the script must work both on its own and inside a transaction that
  // is already open, where only the script's part may be undone.
  for (const bool InTransaction : {false, true}) {
    SCOPED_TRACE(InTransaction ? "InsideTheUsersTransaction" : "WithoutTransaction");
    TDesignDb Design(Fixture);
    const QStringList Before = Design.Schema();
    TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
    TTesseraViewDesignViewModel Designer;
    Designer.SetCurrentObject(Source);
    auto Target = CloneObjectAs(Source);
    Designer.SetTarget(Target.get());
    // The view is dropped first; creating it under the name of a table then fails.
    Target->SetViewName(QStringLiteral("t"));
    ASSERT_TRUE(Settle());
    // Guards the premise: without a drop before the failing create, the schema comparison below
    // would hold even if nothing were rolled back.
    ASSERT_TRUE(Target->ChangeScript().contains(QStringLiteral("DROP VIEW"), Qt::CaseInsensitive));
    if (InTransaction) {
      Design.Db->BeginTransaction();
      // This uncommitted row tells a partial rollback from a full one.
      Design.Db->Execute(QStringLiteral("insert into t values (3, 'z')"));
    }

    // Stays empty if nothing is thrown, and then the check for the message text fails.
    QString Message;
    try {
      Designer.EditorApply(nullptr, Source, Target.get());
    } catch (const Exception &E) {
      Message = E.Message();
    }
    EXPECT_TRUE(Message.contains(QStringLiteral("already exists"))) << Message.toStdString();
    EXPECT_EQ(Design.Schema(), Before);
    EXPECT_EQ(Design.Db->SavepointCount(), 0);
    EXPECT_EQ(Design.Db->GetInTransaction(), InTransaction) << "the user's transaction stays open";
    // Two rows from the fixture plus the one inserted above give 3; rolling back the whole
    // transaction would give 2. Reading through w also needs v to be back.
    EXPECT_EQ(Design.Value(QStringLiteral("select count(*) from w")), InTransaction ? QStringLiteral("3")
                                                                                     : QStringLiteral("2"));
    if (InTransaction)
      Design.Db->Commit();
    EXPECT_EQ(Design.Value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Design.Model->LockCount(), 0);
  }
}

TEST(ViewDesignViewModel, RefusalsAndNothingToDo) {
  TDesignDb Design(Fixture);
  // SQLite changes this number whenever the schema changes, so an equal value later means that
  // none of the calls in between altered the schema.
  const QString Version = Design.Value(QStringLiteral("pragma schema_version"));
  TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
  TTesseraViewDesignViewModel Designer;

  // No script: nothing runs.
  auto Same = CloneObjectAs(Source);
  // The designer has been given neither a current object nor a target here; EditorApply gets both
  // views as arguments.
  EXPECT_NO_THROW(Designer.EditorApply(nullptr, Source, Same.get()));

  // A target of another class is an internal error.
  TSQLiteVirtualTableInfo Wrong;
  // Caught by hand, not with EXPECT_THROW, because the message is checked too.
  try {
    Designer.EditorApply(nullptr, Source, &Wrong);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("Assertion failure")));
  }

  // A script whose owner is no schema model.
  auto Stray = CloneObjectAs(Source);
  // The script is set directly instead of coming from an edit. Had the drop run, the
  // schema_version check further down would notice it.
  Stray->SetChangeScript(QStringLiteral("drop table t;"));
  QObject NoModel;
  Stray->SetOwner(&NoModel);
  EXPECT_THROW(Designer.EditorApply(nullptr, Source, Stray.get()), EInvalidCast);

  // Without owner and without current model nothing runs; with a current model the script runs there.
  Stray->SetOwner(nullptr);
  Stray->SetChangeScript(QStringLiteral("create table u(x);"));
  Designer.EditorApply(nullptr, Source, Stray.get());
  EXPECT_EQ(Design.Value(QStringLiteral("pragma schema_version")), Version);
  Designer.SetCurrentMetadata(Design.Model.get());
  // Same arguments as the call before; only the current metadata differs, and now table u appears.
  Designer.EditorApply(nullptr, Source, Stray.get());
  EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where name = 'u'")),
            QStringList{QStringLiteral("u")});
}

} // namespace

// SQLite creates a view without checking the other objects that name it, so here the damage shows
// in a dependent view or trigger, not in the edited view's own definition.
TEST(ViewDesignViewModel, ChangesThatLeaveAViewOrTriggerBrokenAreRolledBackWithTheEnginesMessage) {
  struct Case {
    const char *Name;
    // Extra statements run after the fixture, to add or remove the objects that depend on v.
    const char *Schema;
    std::function<void(TSQLiteViewInfo &)> Edit;
    const char *Message;
  };
  // Each case leaves a dependent that breaks. Renaming v to v2 strands w in the first; the second
  // drops w, so that trigger tt is what still reads v. In the third v yields b instead of a: w
  // survives through its star, v_ins is dropped beforehand because it uses new.a, and wa fails on
  // a.
  const Case Cases[] = {
      {"RenamedViewOfAnotherView", "", [](TSQLiteViewInfo &T) { T.SetViewName(QStringLiteral("v2")); },
       "no such table: main.v"},
      {"RenamedViewOfATrigger",
       "drop view w; create table log(x);"
       "create trigger tt after insert on t begin insert into log select a from v; end;",
       [](TSQLiteViewInfo &T) { T.SetViewName(QStringLiteral("v2")); }, "no such table: main.v"},
      {"ColumnAnotherViewNames", "drop trigger v_ins; create view wa as select a from v;",
       [](TSQLiteViewInfo &T) { T.SetAsClause(QStringLiteral("select b from t")); }, "no such column: a"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDesignDb Design(Fixture + QString::fromLatin1(C.Schema));
    const QStringList Before = Design.Schema();
    TSQLiteViewInfo *Source = Design.View(QStringLiteral("v"));
    TTesseraViewDesignViewModel Designer;
    Designer.SetCurrentObject(Source);
    auto Target = CloneObjectAs(Source);
    Designer.SetTarget(Target.get());
    C.Edit(*Target);
    ASSERT_TRUE(Settle());
    QString Message;
    try {
      Designer.EditorApply(nullptr, Source, Target.get());
    } catch (const Exception &E) {
      Message = E.Message();
    }
    EXPECT_TRUE(Message.contains(QString::fromLatin1(C.Message))) << Message.toStdString();
    EXPECT_EQ(Design.Schema(), Before);
    EXPECT_EQ(Design.Db->SavepointCount(), 0);
    // No transaction was opened by the test, so none may be left behind by the failed apply.
    EXPECT_FALSE(Design.Db->GetInTransaction());
    EXPECT_EQ(Design.Model->LockCount(), 0);
  }
}
