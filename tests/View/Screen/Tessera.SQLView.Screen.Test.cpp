// The SQL tab in the real main window on an X server (Xvfb), driven by keys and the mouse: a query typed and
// run with F5, its first row read from the grid and compared with the sqlite3 program, the grid and the text
// results saved as TesseraSQLViewGrid.png and TesseraSQLViewText.png in the build folder for review; a long
// statement stopped with the Stop button and its question, which the status bar then reports; a run painted as
// running at once; an INSERT into a database opened read-only.
#include "MainWindowScreenFixture.h"

#include "Tessera.SQLView.h"

#include "Tessera.DBGrid.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.Registration.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.Button.h"
#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.Dialogs.Registration.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Tessera.ObjectTree.h"
#include "Orlo.StatusBar.h"
#include "Orlo.SynMemo.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "Platform.DB.h"

#include "UITestSupport.h"

#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace MainWindowScreenTesting;

namespace {

using TestSupport::FileDigest;
using TestSupport::RunSQLite3;

/// Calls Answer with the message box the program shows next (once it is up), from the event loop, unless Owner
/// goes first.
void WhenAMessageBoxShows(QObject *Owner, std::function<void(QWidget *Box)> Answer) {
  auto *Poll = new QTimer(Owner);
  Poll->setInterval(50);
  QObject::connect(Poll, &QTimer::timeout, Poll, [Poll, Answer = std::move(Answer)] {
    QWidget *Box = QApplication::activeModalWidget();
    if (!Box || !Box->isVisible())
      return;
    Poll->stop();
    Poll->deleteLater();
    Answer(Box);
  });
  Poll->start();
}

/// The text of a message box.
QString MessageText(QWidget *Box) {
  const auto *Label = Box->findChild<QLabel *>(QStringLiteral("Message"));
  return Label ? Label->text() : QString();
}

// A statement without rows, so that its interruption is the engine's error.
const QString LongStatement =
    QStringLiteral("create temp table counted as with recursive c(x) as (select 1 union all select x + 1 from c "
                   "limit 1000000000000) select count(*) as n from c;");

class SQLViewScreen : public TMainWindowScreenFixture {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpServices());
    ASSERT_NO_FATAL_FAILURE(MakeWindow(QSize(1100, 760)));
    for (TViewModel *Tab : *ViewModel->ViewModels())
      if (auto *SQL = qobject_cast<TTesseraSQLViewModel *>(Tab); SQL && !SQLTab)
        SQLTab = SQL;
    ASSERT_TRUE(SQLTab);
    View = qobject_cast<QWidget *>(SQLTab->FViewContainer)->findChild<TTesseraSQLView *>();
    ASSERT_TRUE(View);
    SQLTab->SetSelected(true);
    RunDeferredCalls();
    ASSERT_TRUE(View->isVisible());

    ASSERT_TRUE(ViewModel->Actions()->GetItemByName(QStringLiteral("acExecuteSQL"))->OnExecute())
        << "F5 runs the selected tab's SQL";
  }

  /// A music-store file made by the sqlite3 program: artists and their albums.
  QString MakeFixture() {
    const QString File = Work.filePath(QStringLiteral("music.db"));
    RunSQLite3(File, QStringLiteral(
                         "create table artists(id integer primary key, name text not null);"
                         "create table albums(id integer primary key, artist integer references artists(id), "
                         "title text);"
                         "insert into artists(name) values ('Queen'), ('AC/DC'), ('Björk'), ('Led Zeppelin');"
                         "insert into albums(artist, title) values (1, 'Jazz'), (2, 'Powerage'), (3, 'Post'), "
                         "(4, 'IV'), (1, 'Innuendo');"));
    return File;
  }

  /// Types Text into the editor (emptied first) by key events.
  void TypeQuery(const QString &Text) {
    TOrloSynMemo *Memo = View->SynMemo();
    QTest::mouseClick(Memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Memo, Qt::Key_Delete);
    QTest::keyClicks(Memo, Text);
    RunDeferredCalls();
  }

  /// Presses F5 once the command is enabled.
  void PressF5() {
    QAction *Execute = FindBarAction(Form, QStringLiteral("acExecuteSQL"));
    ASSERT_TRUE(Execute);
    ASSERT_TRUE(QTest::qWaitFor([Execute] { return Execute->isEnabled(); }, 3000));
    QTest::keyClick(View->SynMemo(), Qt::Key_F5);
    RunDeferredCalls();
  }

  void Save(const char *Name) {
    RunDeferredCalls();
    const QImage Shot = Form->grab().toImage();
    ASSERT_FALSE(Shot.isNull());
    const QString Path = QStringLiteral(TM_SCREENSHOT_DIR "/") + QLatin1String(Name);
    QFile::remove(Path);
    EXPECT_TRUE(Shot.save(Path)) << Name;
  }

  // A command's error shows as the program shows it: in an error message box.
  TErrorMessages Errors;
  TTesseraSQLViewModel *SQLTab = nullptr;
  TTesseraSQLView *View = nullptr;
};

} // namespace

TEST_F(SQLViewScreen, AQueryTypedAndRunWithF5ShowsItsRowsInTheGridAndAsText) {
  const QString File = MakeFixture();
  const QByteArray Before = FileDigest(File);
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  RunDeferredCalls();
  const QString Query = QStringLiteral("select a.name, count(*) as albums from artists a join albums b on "
                                       "b.artist = a.id group by a.id order by a.name;");
  TypeQuery(Query);
  EXPECT_EQ(View->SQL(), Query);
  EXPECT_EQ(SQLTab->SQL(), Query);
  PressF5();

  // The grid's first row, as sqlite3 answers it.
  QAbstractItemModel *Model = View->Grid()->model();
  ASSERT_TRUE(QTest::qWaitFor([Model] { return Model->rowCount() > 0; }, 3000));
  QStringList FirstRow;
  for (int Column = 0; Column < Model->columnCount(); ++Column)
    FirstRow << Model->index(0, Column).data().toString();
  EXPECT_EQ(FirstRow.join(QLatin1Char('|')), RunSQLite3(File, Query.chopped(1) + QStringLiteral(" limit 1;")));
  EXPECT_EQ(Model->rowCount(), 4);
  EXPECT_GE(View->BottomPanel()->height(), View->height() / 2 - 2) << "the results got room";
  EXPECT_TRUE(View->SynMemo()->hasFocus()) << "the editor has the focus back";
  Save("TesseraSQLViewGrid.png");

  // The same result as a text table.
  Settings->SetShowResults(srText);
  RunDeferredCalls();
  ASSERT_TRUE(View->TextResults()->isVisible());
  EXPECT_FALSE(View->Grid()->isVisible());
  const QStringList Lines = View->TextResults()->toPlainText().split(QLatin1Char('\n'));
  ASSERT_GE(Lines.size(), 3);
  EXPECT_TRUE(Lines[0].startsWith(QLatin1String("name"))) << Lines[0].toStdString();
  EXPECT_TRUE(Lines[2].startsWith(QLatin1String("AC/DC"))) << Lines[2].toStdString();
  Save("TesseraSQLViewText.png");
  Settings->SetShowResults(srGrid);

  ViewModel->MetadataList()->CloseAllDatabases();
  EXPECT_EQ(FileDigest(File), Before) << "a SELECT leaves the file as it was";
}

TEST_F(SQLViewScreen, StopIsOfferedAfterThreeSecondsAndAYesInterruptsTheStatement) {
  const QString File = MakeFixture();
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  RunDeferredCalls();
  TypeQuery(LongStatement);
  EXPECT_FALSE(View->StopButton()->isEnabled()) << "not offered before a run";

  QElapsedTimer Since;
  qint64 FirstEnabled = -1;
  QString Question;
  QString Error;
  QString StatusAtError;
  bool Clicked = false;
  // Runs whenever the statement lets events through: keys for the editor wait, the Stop button takes a click,
  // and its question is answered with the keyboard; then the run's error is shown and dismissed by a key.
  QTimer Poll;
  Poll.setInterval(100);
  QObject::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    if (View->QueryInProgress())
      QTest::keyClicks(View->SynMemo(), QStringLiteral("zz"));
    if (Clicked || !View->StopButton()->isEnabled())
      return;
    Clicked = true;
    FirstEnabled = Since.elapsed();
    WhenAMessageBoxShows(Form, [this, &Question, &Error, &StatusAtError](QWidget *Box) {
      Question = MessageText(Box);
      WhenAMessageBoxShows(Form, [this, &Error, &StatusAtError](QWidget *ErrorBox) {
        Error = MessageText(ErrorBox);
        StatusAtError = Panel->QueryStatus();
        QTest::keyClick(ErrorBox->focusWidget() ? ErrorBox->focusWidget() : ErrorBox, Qt::Key_Return);
      });
      QTest::keyClick(Box->focusWidget() ? Box->focusWidget() : Box, Qt::Key_Return);
    });
    QTest::mouseClick(View->StopButton(), Qt::LeftButton);
  });
  QAction *Execute = FindBarAction(Form, QStringLiteral("acExecuteSQL"));
  ASSERT_TRUE(Execute);
  ASSERT_TRUE(QTest::qWaitFor([Execute] { return Execute->isEnabled(); }, 3000));
  Poll.start();
  Since.start();
  QTest::keyClick(View->SynMemo(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&Error] { return !Error.isEmpty(); }, 5000));
  Poll.stop();

  EXPECT_TRUE(Clicked);
  EXPECT_GE(FirstEnabled, View->StopOfferDelay) << "offered only after 3 s";
  EXPECT_EQ(Question, QStringLiteral("Stop query execution?"));
  EXPECT_TRUE(Error.contains(QStringLiteral("interrupt"), Qt::CaseInsensitive)) << Error.toStdString();
  // The status bar says how the run ended while its error is shown.
  EXPECT_TRUE(StatusAtError.startsWith(QStringLiteral("Query aborted after "))) << StatusAtError.toStdString();
  // And still says so once the error is dismissed.
  ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
  RunDeferredCalls();
  EXPECT_TRUE(Panel->QueryStatus().startsWith(QStringLiteral("Query aborted after ")))
      << Panel->QueryStatus().toStdString();
  EXPECT_FALSE(View->StopButton()->isEnabled());
  EXPECT_FALSE(ViewModel->CurrentMetadata()->Database()->OnProgress());
  EXPECT_EQ(View->SQL(), LongStatement) << "the keys typed during the statement were held back";
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select count(*) from artists;")), QStringLiteral("4"));
}

// A run shows at once, long before Stop is offered: the status bar is painted with "Executing query..." and the
// Execute button is painted disabled while the statement runs; both come back when it ends.
TEST_F(SQLViewScreen, ARunShowsAtOnceThatItIsExecuting) {
  const QString File = MakeFixture();
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  RunDeferredCalls();
  TypeQuery(QStringLiteral("select count(*) from (with recursive c(x) as (select 1 union all select x + 1 from c "
                           "limit 300000) select x from c);"));
  Panel->SetQueryStatus(QStringLiteral("Query executed in 1 ms"));
  RunDeferredCalls();

  // What the screen shows while the statement runs: the texts of the status panels and the Execute button's
  // state, at every paint.
  struct TPaints : QObject {
    QLabel *Status = nullptr;
    QWidget *Execute = nullptr;
    QStringList StatusTexts;
    QList<bool> ExecuteEnabled;
    bool eventFilter(QObject *Watched, QEvent *Event) override {
      if (Event->type() == QEvent::Paint) {
        if (Watched == Status)
          StatusTexts << Status->text();
        else if (Watched == Execute)
          ExecuteEnabled << Execute->isEnabled();
      }
      return false;
    }
  } Paints;
  for (QLabel *Label : Panel->StatusBar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
    if (Label->text() == QStringLiteral("Query executed in 1 ms"))
      Paints.Status = Label;
  ASSERT_TRUE(Paints.Status);
  // A progress text ("Ready!" after the open) covers the panels for a moment.
  ASSERT_TRUE(QTest::qWaitFor([&Paints] { return Paints.Status->isVisible(); }, 5000));
  Paints.Execute = View->ExecuteButton();
  ASSERT_TRUE(View->ExecuteButton()->isEnabled());
  Paints.Status->installEventFilter(&Paints);
  Paints.Execute->installEventFilter(&Paints);
  // The key is handled (and the statement run) before the events of the screen come again.
  bool RanInside = false;
  static const int Key = 0;
  const TNotifyEvent Previous = SQLTab->OnQueryStopped();
  SQLTab->SetOnQueryStopped(TNotifyEvent(this, &Key, [&](QObject *Sender) {
    RanInside = true;
    Paints.Status->removeEventFilter(&Paints);
    Paints.Execute->removeEventFilter(&Paints);
    Previous(Sender);
  }));
  PressF5();
  SQLTab->SetOnQueryStopped(Previous);
  ASSERT_TRUE(RanInside);

  EXPECT_TRUE(Paints.StatusTexts.contains(QStringLiteral("Executing query...")))
      << Paints.StatusTexts.join(u',').toStdString();
  EXPECT_TRUE(Paints.ExecuteEnabled.contains(false)) << "Execute was painted disabled during the run";
  EXPECT_FALSE(Paints.ExecuteEnabled.contains(true)) << "and never enabled";
  EXPECT_TRUE(QTest::qWaitFor([this] { return View->ExecuteButton()->isEnabled(); }, 3000));
  EXPECT_TRUE(Panel->QueryStatus().startsWith(QStringLiteral("Query executed in ")))
      << Panel->QueryStatus().toStdString();
  QAbstractItemModel *Model = View->Grid()->model();
  ASSERT_TRUE(QTest::qWaitFor([Model] { return Model->rowCount() > 0; }, 3000));
  EXPECT_EQ(Model->index(0, 0).data().toString(), QStringLiteral("300000"));
}

// A long SELECT stopped while its rows load keeps what it read (nothing here) and ends there: the grid does not run
// the statement again afterwards, so the window stays responsive.
TEST_F(SQLViewScreen, AStoppedSelectEndsAsAbortedAndIsNotRunAgain) {
  const QString File = MakeFixture();
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  RunDeferredCalls();
  const QString LongSelect =
      QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c limit 1000000000000) "
                     "select count(*) as n from c;");
  TypeQuery(LongSelect);
  QString Question;
  bool Clicked = false;
  QTimer Poll;
  Poll.setInterval(100);
  QObject::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    if (Clicked || !View->StopButton()->isEnabled())
      return;
    Clicked = true;
    WhenAMessageBoxShows(Form, [&Question](QWidget *Box) {
      Question = MessageText(Box);
      QTest::keyClick(Box->focusWidget() ? Box->focusWidget() : Box, Qt::Key_Return);
    });
    QTest::mouseClick(View->StopButton(), Qt::LeftButton);
  });
  QAction *Execute = FindBarAction(Form, QStringLiteral("acExecuteSQL"));
  ASSERT_TRUE(Execute);
  ASSERT_TRUE(QTest::qWaitFor([Execute] { return Execute->isEnabled(); }, 3000));
  Poll.start();
  QTest::keyClick(View->SynMemo(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Clicked && !View->QueryInProgress(); }, 8000));
  Poll.stop();
  // Events keep flowing: a second run of the statement would hold the main thread here.
  QTest::qWait(500);
  auto *Result = qobject_cast<TDLSQLDataSet *>(View->DataSource()->DataSet());
  ASSERT_TRUE(Result);
  EXPECT_TRUE(Result->Aborted());
  EXPECT_TRUE(Result->EofReached()) << "the stopped result ends where it was stopped";
  EXPECT_EQ(Question, QStringLiteral("Stop query execution?"));
  EXPECT_TRUE(ViewModel->QueryStatus().startsWith(QStringLiteral("Query aborted after "))) << ViewModel->QueryStatus().toStdString();
  EXPECT_FALSE(View->StopButton()->isEnabled());
}

TEST_F(SQLViewScreen, AnInsertIntoAReadOnlyDatabaseShowsTheEnginesErrorAndLeavesTheFile) {
  const QString File = MakeFixture();
  const QByteArray Before = FileDigest(File);
  ViewModel->OpenDatabase(File, QStringLiteral("music"), true);
  RunDeferredCalls();
  TypeQuery(QStringLiteral("insert into artists(name) values ('Nobody');"));
  QString Shown;
  WhenAMessageBoxShows(Form, [&Shown](QWidget *Box) {
    Shown = MessageText(Box);
    QTest::keyClick(Box->focusWidget() ? Box->focusWidget() : Box, Qt::Key_Return);
  });
  PressF5();
  ASSERT_TRUE(QTest::qWaitFor([&Shown] { return !Shown.isEmpty(); }, 5000));
  EXPECT_TRUE(Shown.contains(QStringLiteral("attempt to write a readonly database"))) << Shown.toStdString();
  EXPECT_FALSE(View->StopButton()->isEnabled());

  ViewModel->MetadataList()->CloseAllDatabases();
  RunDeferredCalls();
  EXPECT_EQ(FileDigest(File), Before);
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select count(*) from artists;")), QStringLiteral("4"));
}

// Text that replaces everything in the editor can be run at once: typed over a Ctrl+A selection, or put into the
// tab by opening a script, without the caret being moved first.
TEST_F(SQLViewScreen, NewTextCanBeRunAtOnceWithoutMovingTheCaret) {
  const QString File = MakeFixture();
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  RunDeferredCalls();
  TypeQuery(QStringLiteral("select count(*) from artists;"));
  PressF5();
  QAbstractItemModel *Model = View->Grid()->model();
  ASSERT_TRUE(QTest::qWaitFor([Model] { return Model->rowCount() == 1; }, 3000));

  QAction *Execute = FindBarAction(Form, QStringLiteral("acExecuteSQL"));
  ASSERT_TRUE(Execute);
  TOrloSynMemo *Memo = View->SynMemo();
  Memo->setFocus();
  QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
  const QString Typed = QStringLiteral("select name from artists order by name;");
  QTest::keyClicks(Memo, Typed);
  ASSERT_EQ(View->SQL(), Typed);
  RunDeferredCalls();
  EXPECT_TRUE(QTest::qWaitFor([Execute] { return Execute->isEnabled(); }, 3000)) << "Execute SQL is greyed";
  EXPECT_EQ(ViewModel->SelectedSQL(), Typed);
  QTest::keyClick(Memo, Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([Model] { return Model->rowCount() == 4; }, 3000)) << Model->rowCount();
  EXPECT_EQ(Model->index(0, 0).data().toString(), QStringLiteral("AC/DC"));

  // A script opened into the tab, emptied by Ctrl+A and Delete, fills it; F5 runs it.
  const QString Script = Work.filePath(QStringLiteral("albums.sql"));
  const QString Text = QStringLiteral("select title from albums order by title;");
  {
    QFile Out(Script);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(Text.toUtf8());
  }
  QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Memo, Qt::Key_Delete);
  ViewModel->OpenSQLFile(Script);
  RunDeferredCalls();
  ASSERT_EQ(ViewModel->ViewModels()->Selected(), SQLTab) << "the emptied tab takes the file";
  ASSERT_EQ(View->SQL(), Text);
  EXPECT_TRUE(QTest::qWaitFor([Execute] { return Execute->isEnabled(); }, 3000)) << "Execute SQL is greyed";
  EXPECT_EQ(ViewModel->SelectedSQL(), Text);
  QTest::keyClick(Memo, Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([Model] { return Model->rowCount() == 5; }, 3000)) << Model->rowCount();
  EXPECT_EQ(Model->index(0, 0).data().toString(), QStringLiteral("IV"));
  ViewModel->MetadataList()->CloseAllDatabases();
}

// A name typed without a suffix in the Save SQL Script dialog is saved with the SQL suffix.
TEST_F(SQLViewScreen, ANameTypedWithoutSuffixIsSavedAsAnSQLFile) {
  TOpenDialogVcl::SetNativeDialogs(false);
  TypeQuery(QStringLiteral("select 1;"));
  bool Answered = false;
  WhenAMessageBoxShows(Form, [&](QWidget *Box) {
    auto *Files = qobject_cast<QFileDialog *>(Box);
    if (!Files) {
      Box->close();
      return;
    }
    Files->setDirectory(Work.path());
    auto *Name = Files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(Name);
    Name->clear();
    QTest::keyClicks(Name, QStringLiteral("q1"));
    QTest::keyClick(Name, Qt::Key_Return);
    Answered = true;
  });
  QAction *SaveAs = FindBarAction(Form, QStringLiteral("acSaveSQLScriptAs"));
  ASSERT_TRUE(SaveAs);
  SaveAs->trigger();
  RunDeferredCalls();
  EXPECT_TRUE(Answered);
  EXPECT_TRUE(QFile::exists(Work.filePath(QStringLiteral("q1.sql"))))
      << QDir(Work.path()).entryList(QDir::Files).join(u',').toStdString();
  EXPECT_EQ(QDir(Work.path()).entryList({QStringLiteral("q1*")}, QDir::Files), QStringList{QStringLiteral("q1.sql")});
  EXPECT_EQ(SQLTab->FileName(), Work.filePath(QStringLiteral("q1.sql")));
}

// ATTACH and DETACH typed and run in the SQL tab show in the schema model and the object tree.
TEST_F(SQLViewScreen, AttachAndDetachRunInTheTabReachTheTree) {
  Settings->SetUseDefaultAlias(true);
  const QString File = MakeFixture();
  const QString Extra = Work.filePath(QStringLiteral("archive.db"));
  RunSQLite3(Extra, QStringLiteral("create table orders(id integer primary key, total real);"));
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  RunDeferredCalls();
  auto *Panel = TTesseraMainViewPanel::Instance();
  ASSERT_TRUE(Panel);
  const auto Texts = [Panel] {
    Panel->TreeView()->expandAll();
    QStringList Result;
    std::function<void(const QModelIndex &)> Walk = [&](const QModelIndex &Parent) {
      const QAbstractItemModel *Model = Panel->TreeView()->model();
      for (int Row = 0; Model && Row < Model->rowCount(Parent); ++Row) {
        Result << Model->index(Row, 0, Parent).data().toString();
        Walk(Model->index(Row, 0, Parent));
      }
    };
    Walk(QModelIndex());
    return Result.join(u'\n');
  };
  TypeQuery(QStringLiteral("attach '%1' as archive;").arg(Extra));
  PressF5();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Texts().contains(QStringLiteral("archive.orders")); }, 5000))
      << Texts().toStdString();
  TDLSQLiteMetadata *Metadata = ViewModel->CurrentMetadata();
  ASSERT_TRUE(Metadata);
  TMetadataBaseItem *Found = nullptr;
  EXPECT_TRUE(Metadata->FindObject(QStringLiteral("archive.orders"), Found));

  TypeQuery(QStringLiteral("detach archive;"));
  PressF5();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Texts().contains(QStringLiteral("archive")); }, 5000))
      << Texts().toStdString();
  EXPECT_FALSE(ViewModel->CurrentMetadata()->FindObject(QStringLiteral("archive.orders"), Found));
  ViewModel->MetadataList()->CloseAllDatabases();
}

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterTesseraCommon();
    RegisterOrloControls();
    RegisterOrloDialogs();
    RegisterTesseraMainView();
    InitializeMainViewFactory();
  });
}
