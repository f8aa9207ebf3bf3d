// The virtual-table designer's view model on real FTS5 and R-tree tables: the rows reach the new table through
// the confirmed mapping before the old one goes, and a declined or failing copy leaves everything as it was.
#include "Tessera.VirtualTableDesignViewModel.h"

#include "DesignViewModel.TestSupport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using DesignTest::Settle;
using DesignTest::TDesignDb;
using DesignTest::TMappingAnswerer;

// The rowids 10, 20 and 30 differ from the 1, 2, 3 that a fresh insert would hand out, so a copy
// that drops them shows up in the results. Only two of the three texts contain "words", which lets
// a match query prove that it filters. The table keep is a bystander that no edit may touch.
const QString Fixture = QStringLiteral(
    "create virtual table docs using fts5(title, body);"
    "insert into docs(rowid, title, body) values (10, 'a', 'first words'), (20, 'b', 'second words'),"
    " (30, 'c', 'third');"
    "create virtual table boxes using rtree(id, minx, maxx);"
    "insert into boxes values (1, 0, 5), (2, 10, 20);"
    "create table keep(x); insert into keep values (1);");

/// A designer showing the virtual table Name with its edited copy; Edit changes the copy.
struct TDesignSession {
  // The clone is handed to the designer before Edit runs, so the edit changes a target that is
  // already being shown. Settle comes last, because the tests read Modified and call Apply
  // straight after construction.
  TDesignSession(TDesignDb &Design, const QString &Name, const std::function<void(TSQLiteVirtualTableInfo &)> &Edit) {
    Source = Design.VirtualTable(Name);
    Designer.SetCurrentObject(Source);
    Target = CloneObjectAs(Source);
    Designer.SetTarget(Target.get());
    Edit(*Target);
    Settle();
  }
  // Exceptions are let through: the test of failing copies catches them around this call.
  void Apply() { Designer.EditorApply(nullptr, Source, Target.get()); }

  TTesseraVirtualTableDesignViewModel Designer;
  // Not owned: the session looks it up in Design and only passes it on, whereas the edited clone
  // belongs to the session.
  TSQLiteVirtualTableInfo *Source = nullptr;
  std::unique_ptr<TSQLiteVirtualTableInfo> Target;
};

// Call this once a test's own transaction has ended, since an open one fails the check below. The
// underscore is escaped because LIKE would otherwise take it for any character. An unqualified
// sqlite_schema covers the main database only, so a test on an attached one has to query that
// schema itself.
void ExpectNoLeftovers(const TDesignDb &Design) {
  EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where name like '\\_tessera%' escape '\\'")),
            QStringList());
  EXPECT_EQ(Design.Value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
  EXPECT_EQ(Design.Db->SavepointCount(), 0);
  EXPECT_FALSE(Design.Db->GetInTransaction());
  EXPECT_EQ(Design.Model->LockCount(), 0);
}

// Every case opens its own database, so a table replaced in one case cannot affect the next.
TEST(VirtualTableDesignViewModel, CopiesTheRowsThroughTheConfirmedMapping) {
  struct Case {
    const char *Name;
    QString Table;
    std::function<void(TSQLiteVirtualTableInfo &)> Edit;
    std::optional<std::pair<QStringList, QStringList>> Answer; // unset: the proposal is confirmed
    // One list serves both sides, because a proposal pairs columns of equal name.
    QStringList ExpectedProposal;
    QString Check;          // a query on the new table
    QStringList ExpectedRows;
  };
  // In the first case extra has no partner in the old table, so it is not proposed and stays null,
  // which ifnull shows as '-': row 10 gives "10|a|first words|-", and row 30 is left out because
  // 'third' does not match. In the second, title and heading share no name, so only body is
  // proposed and the answer adds the pair title to heading. In the third, R-tree coordinates are
  // stored as floating point, so 0 and 5 read back as 0.0 and 5.0.
  const Case Cases[] = {
      {"Fts5NewColumn", QStringLiteral("docs"),
       [](TSQLiteVirtualTableInfo &T) { T.SetModuleArguments(QStringLiteral("title\nbody\nextra")); }, std::nullopt,
       {QStringLiteral("title"), QStringLiteral("body")},
       QStringLiteral("select rowid || '|' || title || '|' || body || '|' || ifnull(extra, '-') from docs "
                      "where docs match 'words' order by title"),
       {QStringLiteral("10|a|first words|-"), QStringLiteral("20|b|second words|-")}},
      {"Fts5ColumnRenamedByTheUser", QStringLiteral("docs"),
       [](TSQLiteVirtualTableInfo &T) { T.SetModuleArguments(QStringLiteral("heading\nbody")); },
       std::make_pair(QStringList{QStringLiteral("title"), QStringLiteral("body")},
                      QStringList{QStringLiteral("heading"), QStringLiteral("body")}),
       {QStringLiteral("body")},
       QStringLiteral("select rowid || '|' || heading || '|' || body from docs order by heading"),
       {QStringLiteral("10|a|first words"), QStringLiteral("20|b|second words"), QStringLiteral("30|c|third")}},
      {"RTreeRenamed", QStringLiteral("boxes"), [](TSQLiteVirtualTableInfo &T) { T.SetTableName(QStringLiteral("areas")); },
       std::nullopt, {QStringLiteral("id"), QStringLiteral("minx"), QStringLiteral("maxx")},
       QStringLiteral("select id || ':' || minx || '-' || maxx from areas where maxx > 3 order by id"),
       {QStringLiteral("1:0.0-5.0"), QStringLiteral("2:10.0-20.0")}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDesignDb Design(Fixture);
    TMappingAnswerer Answerer;
    // Has to be set before Apply, which is where the question is asked.
    Answerer.Answer = C.Answer;
    TDesignSession Session(Design, C.Table, C.Edit);
    // The old name is what ties the clone to an existing table. Without it the checks below on
    // replacing a table would mean nothing, hence the assertion that ends the test.
    ASSERT_FALSE(Session.Target->OldTableName().isEmpty());
    EXPECT_TRUE(Session.Designer.Modified());
    Session.Apply();

    EXPECT_EQ(Answerer.Asked, 1);
    EXPECT_EQ(Answerer.ProposedSource, C.ExpectedProposal);
    EXPECT_EQ(Answerer.ProposedDest, C.ExpectedProposal);
    EXPECT_EQ(Answerer.RecordsShown, 0) << "both tables are handed over without rows";
    EXPECT_FALSE(Answerer.Prompt.isEmpty());
    // The match and maxx conditions query the new virtual table itself, so they show that its rows
    // can be searched as well as listed.
    EXPECT_EQ(Design.Column(C.Check), C.ExpectedRows);
    EXPECT_EQ(Design.Column(QStringLiteral("select x from keep")), QStringList{QStringLiteral("1")});
    ExpectNoLeftovers(Design);
  }
}

// Each case makes the same edit, adding the column extra, and then compares schema and rows with a
// snapshot taken before the session existed.
TEST(VirtualTableDesignViewModel, ADeclinedOrFailingCopyKeepsTheOldTable) {
  struct Case {
    const char *Name;
    bool Decline;
    std::optional<std::pair<QStringList, QStringList>> Answer;
    // Only a fragment is compared, so the rest of the message may change freely.
    QString ExpectedError; // a part of it; empty: nothing raised
    bool InTransaction = false;
  };
  // A decline has to return quietly, while a bad answer has to raise. Two source columns against
  // one destination column cannot be paired, and an empty mapping is refused because docs holds
  // three rows; AnEmptyTableTakesAnEmptyMapping covers the case where it is accepted. One decline
  // and one failure run inside an open transaction, where undoing the copy must not end that
  // transaction.
  const Case Cases[] = {
      {"Declined", true, std::nullopt, QString()},
      {"DeclinedInsideTheUsersTransaction", true, std::nullopt, QString(), true},
      {"NoSuchSourceColumn", false,
       std::make_pair(QStringList{QStringLiteral("nosuch")}, QStringList{QStringLiteral("title")}),
       QStringLiteral("nosuch")},
      {"ListsOfDifferentLength", false,
       std::make_pair(QStringList{QStringLiteral("title"), QStringLiteral("body")}, QStringList{QStringLiteral("title")}),
       QStringLiteral("differ in length"), true},
      {"NothingMappedOnATableWithRows", false, std::make_pair(QStringList(), QStringList()),
       QStringLiteral("No column is mapped: the rows of the old table would be lost.")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDesignDb Design(Fixture);
    const QStringList Schema = Design.Schema();
    // Joined into one string per row, for example "10afirst words", so a changed rowid or text
    // shows up in the comparison.
    const QStringList Rows = Design.Column(QStringLiteral("select rowid || title || body from docs order by rowid"));
    TMappingAnswerer Answerer;
    Answerer.Decline = C.Decline;
    Answerer.Answer = C.Answer;
    TDesignSession Session(Design, QStringLiteral("docs"), [](TSQLiteVirtualTableInfo &T) {
      T.SetModuleArguments(QStringLiteral("title\nbody\nextra"));
    });
    // Begun after the session is set up and just before Apply, so that Apply meets a transaction
    // it did not start.
    if (C.InTransaction)
      Design.Db->BeginTransaction();
    QString Error;
    try {
      Session.Apply();
    } catch (const Exception &E) {
      Error = E.Message();
    }
    // The two cases need separate checks: every string contains the empty string, so the second
    // check alone would accept any error where none is expected.
    if (C.ExpectedError.isEmpty())
      EXPECT_TRUE(Error.isEmpty()) << Error.toStdString();
    else
      EXPECT_TRUE(Error.contains(C.ExpectedError)) << Error.toStdString();
    // The failing cases ask too, so their error comes after the answer and not in place of the
    // question.
    EXPECT_EQ(Answerer.Asked, 1);
    EXPECT_EQ(Design.Db->GetInTransaction(), C.InTransaction) << "the user's transaction stays open";
    // Committing makes whatever Apply left in the transaction permanent, so a half-finished copy
    // would show in the comparisons below. It also has to happen before ExpectNoLeftovers, which
    // expects no open transaction.
    if (C.InTransaction)
      Design.Db->Commit();
    EXPECT_EQ(Design.Schema(), Schema);
    EXPECT_EQ(Design.Column(QStringLiteral("select rowid || title || body from docs order by rowid")), Rows);
    // Searches the full-text index, which reading the rows back does not exercise.
    EXPECT_EQ(Design.Column(QStringLiteral("select title from docs where docs match 'second'")),
              QStringList{QStringLiteral("b")});
    ExpectNoLeftovers(Design);
  }
}

// The mapping that raises an error for docs is accepted here, because with the rows deleted there
// is nothing to lose.
TEST(VirtualTableDesignViewModel, AnEmptyTableTakesAnEmptyMapping) {
  TDesignDb Design(Fixture + QStringLiteral("delete from boxes;"));
  TMappingAnswerer Answerer;
  Answerer.Answer = std::make_pair(QStringList(), QStringList());
  TDesignSession Session(Design, QStringLiteral("boxes"), [](TSQLiteVirtualTableInfo &T) {
    // An R-tree takes an id followed by minimum and maximum pairs, so a second dimension adds two
    // columns at once, making five.
    T.SetModuleArguments(QStringLiteral("id\nminx\nmaxx\nminy\nmaxy"));
  });
  Session.Apply();
  EXPECT_EQ(Answerer.Asked, 1);
  // The new column in the stored statement proves that the table was really replaced.
  EXPECT_TRUE(Design.Value(QStringLiteral("select sql from sqlite_schema where name = 'boxes'")).contains("maxy"));
  ExpectNoLeftovers(Design);
}

// Without a source table there are no rows to carry over, so Apply must create the table without
// asking for a mapping.
TEST(VirtualTableDesignViewModel, ANewTableAsksNothing) {
  TDesignDb Design(Fixture);
  TMappingAnswerer Answerer;
  TTesseraVirtualTableDesignViewModel Designer;
  // There is no current object to bring the model along, so the designer is given it directly.
  Designer.SetCurrentMetadata(Design.Model.get());
  TSQLiteVirtualTableInfo Target;
  Target.SetTableName(QStringLiteral("notes"));
  Target.SetModuleName(QStringLiteral("fts5"));
  Target.SetModuleArguments(QStringLiteral("text"));
  Designer.SetTarget(&Target);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Designer.Modified());
  Designer.EditorApply(nullptr, nullptr, &Target);
  EXPECT_EQ(Answerer.Asked, 0);
  EXPECT_EQ(Design.Column(QStringLiteral("select name from sqlite_schema where name = 'notes'")),
            QStringList{QStringLiteral("notes")});
  ExpectNoLeftovers(Design);
  // The test never calls Refresh itself, so finding the table here shows that applying did.
  EXPECT_NE(Design.VirtualTable(QStringLiteral("notes")), nullptr) << "the model was refreshed";
}

} // namespace

namespace {

TEST(VirtualTableDesignViewModel, ATableOfAnAttachedSchemaStaysInItsSchema) {
  TDesignDb Design(Fixture);
  Design.Db->Execute(QStringLiteral("attach '%1' as aux;"
                                    "create virtual table aux.notes using fts5(text);"
                                    "insert into aux.notes values ('kept one'), ('kept two');")
                         .arg(Design.Dir.filePath(QStringLiteral("aux.db"))));
  // The tables were created by plain SQL behind the model's back, so it has to be refreshed before
  // aux.notes can be looked up.
  Design.Model->Refresh();
  ASSERT_NE(Design.VirtualTable(QStringLiteral("aux.notes")), nullptr);
  TMappingAnswerer Answerer;
  TDesignSession Session(Design, QStringLiteral("aux.notes"), [](TSQLiteVirtualTableInfo &T) {
    T.SetModuleArguments(QStringLiteral("text\nsource"));
  });
  // The old name has to carry the quoted schema; a bare "notes" would not say which database the
  // table is in.
  EXPECT_TRUE(Session.Target->OldTableName().startsWith(QuoteRawName(QStringLiteral("aux"))))
      << Session.Target->OldTableName().toStdString();
  Session.Apply();
  EXPECT_EQ(Answerer.ProposedSource, QStringList{QStringLiteral("text")});
  EXPECT_EQ(Design.Column(QStringLiteral("select text from aux.notes where notes match 'kept' order by text")),
            QStringList({QStringLiteral("kept one"), QStringLiteral("kept two")}));
  // The leftover check reads the main schema only, so the attached one is searched here.
  EXPECT_EQ(Design.Column(QStringLiteral("select name from aux.sqlite_schema where name like '%tessera%'")),
            QStringList());
  // A create statement without the schema prefix would have put the table into main.
  EXPECT_EQ(Design.Column(QStringLiteral("select name from main.sqlite_schema where name = 'notes'")), QStringList());
  ExpectNoLeftovers(Design);
}

} // namespace

namespace {

// With content='src' the index keeps no text of its own: it reads body from src, using id as the
// rowid. The 'rebuild' command fills it from there, because the rows of src were inserted without
// going through the index.
TEST(VirtualTableDesignViewModel, AnExternalContentIndexStaysInStepWithItsContent) {
  TDesignDb Design(QStringLiteral(
      "create table src(id integer primary key, body); insert into src values (5, 'alpha one'), (9, 'beta two');"
      "create virtual table ext using fts5(body, content='src', content_rowid='id');"
      "insert into ext(ext) values ('rebuild');"));
  TMappingAnswerer Answerer;
  TDesignSession Session(Design, QStringLiteral("ext"), [](TSQLiteVirtualTableInfo &T) {
    // Appending keeps the content options. They are arguments like the column but must not be
    // proposed as columns, so only body is expected.
    T.SetModuleArguments(T.ModuleArguments() + QStringLiteral("\ntokenize = 'porter'"));
  });
  Session.Apply();
  EXPECT_EQ(Answerer.ProposedSource, QStringList{QStringLiteral("body")});
  EXPECT_TRUE(Design.Value(QStringLiteral("select sql from sqlite_schema where name = 'ext'")).contains(
      QStringLiteral("porter")));
  // The join works only if the rowids still equal the ids of src: 'beta' has to lead to 9.
  EXPECT_EQ(Design.Column(QStringLiteral("select src.id from ext join src on src.id = ext.rowid where ext match 'beta'")),
            QStringList{QStringLiteral("9")});
  // With rank 1 the command compares the index with the external content as well as with itself,
  // and fails on any difference.
  EXPECT_NO_THROW(Design.Db->Execute(QStringLiteral("insert into ext(ext, rank) values ('integrity-check', 1)")));
  ExpectNoLeftovers(Design);
}

} // namespace
