#include "Orlo.SynMemo.h"

#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

TEST(SynMemoTest, TextAndLinesRoundTrip) {
  struct Case {
    const char *Name;
    QString Text;
    QStringList Lines;
  };
  const Case Cases[] = {
      {"Empty", QString(), {}},
      {"TrailingBreak", QStringLiteral("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"NoTrailingBreak", QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"EmptyLineInside", QStringLiteral("x\n\ny\n"), {QStringLiteral("x"), QString(), QStringLiteral("y")}},
      {"CrLf", QStringLiteral("p\r\nq\r\n"), {QStringLiteral("p"), QStringLiteral("q")}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TOrloSynMemo Memo;
    Memo.SetText(C.Text);
    EXPECT_EQ(Memo.Text(), C.Text);
    EXPECT_EQ(Memo.Lines(), C.Lines);
    TOrloSynMemo Copy;
    Copy.SetLines(C.Lines);
    EXPECT_EQ(Copy.Lines(), C.Lines);
  }
}

// Tab moves under the next word of the nearest non-empty line above; past its last word, or with smart tabs
// off, Tab indents as usual. A new parent turns smart tabs on again.
TEST(SynMemoTest, SmartTabsFollowTheWordsOfTheLineAbove) {
  QWidget Window;
  auto *Memo = new TOrloSynMemo(&Window);
  Memo->SetTabWidth(4);
  Memo->SetText(QStringLiteral("select a,   b\n\n"));
  Memo->setCursorPosition(2, 0);
  int Line = 0;
  int Index = 0;
  const auto Caret = [&] {
    Memo->getCursorPosition(&Line, &Index);
    return Index;
  };
  QTest::keyClick(Memo, Qt::Key_Tab);
  EXPECT_EQ(Caret(), 7);
  QTest::keyClick(Memo, Qt::Key_Tab);
  EXPECT_EQ(Caret(), 12);
  QTest::keyClick(Memo, Qt::Key_Tab);
  EXPECT_EQ(Caret(), 16);
  EXPECT_EQ(Memo->text(2), QString(16, u' '));

  Memo->SetSmartTabs(false);
  Memo->setText(QStringLiteral("select a\n"));
  Memo->setCursorPosition(1, 0);
  QTest::keyClick(Memo, Qt::Key_Tab);
  EXPECT_EQ(Caret(), 4);
  QWidget Other;
  Memo->setParent(&Other);
  EXPECT_TRUE(Memo->SmartTabs());
}

TEST(SynMemoTest, GutterShowsLineNumbersWithRoomForTheDigits) {
  TOrloSynMemo Memo;
  TSynGutter *Gutter = Memo.Gutter();
  Gutter->SetShowLineNumbers(true);
  Gutter->SetDigitCount(2);
  const int Two = Gutter->Width();
  Gutter->SetDigitCount(10);
  const int Ten = Gutter->Width();
  EXPECT_GT(Ten, Two);
  Gutter->SetShowLineNumbers(false);
  EXPECT_GT(Gutter->Width(), 0);
  EXPECT_LT(Gutter->Width(), Ten);
  Gutter->SetVisible(false);
  EXPECT_EQ(Gutter->Width(), 0);
  Gutter->SetVisible(true);
  EXPECT_GT(Gutter->Width(), 0);
}

// The font covers every style of an attached highlighter, also one attached later.
TEST(SynMemoTest, FontReachesTheHighlighter) {
  TOrloSynMemo Memo;
  QsciLexerSQL Highlighter;
  const QFont Font(QStringLiteral("Serif"), 21);
  Memo.SetFont(Font);
  Memo.SetHighlighter(&Highlighter);
  EXPECT_EQ(Memo.Highlighter(), &Highlighter);
  EXPECT_EQ(Highlighter.font(QsciLexerSQL::Keyword).pointSize(), 21);
  Memo.SetFont(QFont(QStringLiteral("Serif"), 12));
  EXPECT_EQ(Highlighter.font(QsciLexerSQL::Comment).pointSize(), 12);
  Memo.SetHighlighter(nullptr);
  EXPECT_EQ(Memo.Highlighter(), nullptr);
}

// Dropped local files reach OnDropFiles with the drop position; remote URLs are left out, and a drop of remote
// URLs only is not taken for files.
TEST(SynMemoTest, DroppedLocalFilesReachOnDropFiles) {
  TOrloSynMemo Memo;
  QStringList Dropped;
  QPoint At;
  int Calls = 0;
  Memo.SetOnDropFiles(TDropFilesEvent(&Memo, &Calls, [&](QObject *, int X, int Y, const QStringList &Files) {
    ++Calls;
    Dropped = Files;
    At = QPoint(X, Y);
  }));
  const auto Drop = [&Memo](const QList<QUrl> &Urls) {
    QMimeData Data;
    Data.setUrls(Urls);
    // A drop is delivered only to the widget that accepted the drag's entry.
    QDragEnterEvent Enter(QPoint(12, 7), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Memo.viewport(), &Enter);
    QDropEvent Event(QPointF(12, 7), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Memo.viewport(), &Event);
  };
  Drop({QUrl::fromLocalFile(QStringLiteral("/tmp/a.sql")), QUrl(QStringLiteral("https://example.org/b.sql")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/c d.sql"))});
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Dropped, (QStringList{QStringLiteral("/tmp/a.sql"), QStringLiteral("/tmp/c d.sql")}));
  EXPECT_EQ(At, QPoint(12, 7));
  Drop({QUrl(QStringLiteral("https://example.org/b.sql"))});
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(LocalDroppedFiles({QUrl(QStringLiteral("file://otherhost/tmp/x"))}).isEmpty());
}

// A right click on an editor without the focus gives it the focus first.
TEST(SynMemoTest, RightClickFocusesTheMemo) {
  QWidget Window;
  auto *Layout = new QVBoxLayout(&Window);
  auto *Edit = new QLineEdit(&Window);
  auto *Memo = new TOrloSynMemo(&Window);
  Layout->addWidget(Edit);
  Layout->addWidget(Memo);
  Window.show();
  QApplication::setActiveWindow(&Window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  Edit->setFocus();
  ASSERT_TRUE(Edit->hasFocus());
  QTest::mousePress(Memo->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(Memo->hasFocus());
  QTest::mouseRelease(Memo->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
}
