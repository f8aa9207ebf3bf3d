#include "Orlo.SynMemo.h"

#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynHighlighterSQLite.h"

#include "Orlo.UI.ColorTools.h"
#include "Orlo.UI.EditorThemes.h"

#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QStyle>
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

namespace {

// The colours the editor shows, read back from the editor component ($00BBGGRR, as it keeps them); plain text
// is drawn in style 0.
struct TShownColors {
  TColor Background, Text, Gutter, GutterText, GutterBorder, RightEdge;
};

TShownColors ShownColors(TSynMemoDX &Memo) {
  const auto Read = [&Memo](unsigned int Message, unsigned long Param = 0) {
    return static_cast<TColor>(Memo.SendScintilla(Message, Param));
  };
  return {Read(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT),
          Read(QsciScintillaBase::SCI_STYLEGETFORE, 0),
          Read(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_LINENUMBER),
          Read(QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_LINENUMBER),
          Read(QsciScintillaBase::SCI_GETMARGINBACKN, TSynMemoDX::GutterBorderMargin),
          Read(QsciScintillaBase::SCI_GETEDGECOLOUR)};
}

// A palette that differs from the style's own, with the given content, text, header and grid-line colours.
QPalette LookPalette(QColor Content, QColor Text, QColor Header, QColor GridLine) {
  QPalette Palette = QApplication::style()->standardPalette();
  Palette.setColor(QPalette::Base, Content);
  Palette.setColor(QPalette::Text, Text);
  Palette.setColor(QPalette::Button, Header);
  Palette.setColor(QPalette::Mid, GridLine);
  return Palette;
}

// Counts the highlighters the theme hook was asked to colour, for the life of the scope.
class TThemeHookCounter {
public:
  TThemeHookCounter() : FSaved(SynEditHooks().ApplyEditorThemeToHighlighter) {
    SynEditHooks().ApplyEditorThemeToHighlighter = [this](QsciLexer *Lexer) { Coloured << Lexer; };
  }
  ~TThemeHookCounter() { SynEditHooks().ApplyEditorThemeToHighlighter = FSaved; }
  QList<QsciLexer *> Coloured;

private:
  std::function<void(QsciLexer *)> FSaved;
};

} // namespace

// The memo shows the theme's colours from its creation, and a change of the application palette re-colours every
// open memo at once, its highlighter included; a memo without a highlighter takes the colours too.
TEST(SynMemoTest, ThemeColoursFollowThePalette) {
  const QPalette Saved = QApplication::palette();
  TThemeHookCounter Hook;
  QApplication::setPalette(LookPalette(QColor(0x30, 0x30, 0x30), QColor(0xE0, 0xE0, 0xE0), QColor(0x40, 0x40, 0x40),
                                       QColor(0x50, 0x50, 0x50)));
  TOrloSynMemo Plain;
  TOrloSynMemo Highlighted;
  QsciLexerSQL Highlighter;
  Highlighted.SetHighlighter(&Highlighter);

  struct Case { const char *Name; QPalette Palette; bool Changes; TShownColors Expected; };
  const Case Cases[] = {
      {"DarkAtCreation", QApplication::palette(), false,
       {0x181818, 0xE0E0E0, 0x202020, 0xC0C0C0, 0x505050, 0x505050}},
      {"LightAfterChange",
       LookPalette(QColor(0xF0, 0xF0, 0xF0), QColor(0x10, 0x10, 0x10), QColor(0x80, 0x80, 0x80),
                   QColor(0xA0, 0xA0, 0xA0)),
       true,
       {0xF7F7F7, 0x101010, 0xBFBFBF, 0x3F3F3F, 0xA0A0A0, 0xA0A0A0}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const qsizetype ColouredBefore = Hook.Coloured.size();
    QApplication::setPalette(C.Palette);
    QApplication::processEvents();
    const TShownColors Shown = ShownColors(Plain);
    EXPECT_EQ(Shown.Background, C.Expected.Background);
    EXPECT_EQ(Shown.Text, C.Expected.Text);
    EXPECT_EQ(Shown.Gutter, C.Expected.Gutter);
    EXPECT_EQ(Shown.GutterText, C.Expected.GutterText);
    EXPECT_EQ(Shown.GutterBorder, C.Expected.GutterBorder);
    EXPECT_EQ(Shown.RightEdge, C.Expected.RightEdge);
    EXPECT_EQ(Plain.Color(), C.Expected.Background);
    EXPECT_EQ(Highlighted.Color(), C.Expected.Background);
    EXPECT_FALSE(Plain.GutterGradient());
    EXPECT_EQ(Hook.Coloured.mid(ColouredBefore).contains(&Highlighter), C.Changes);
  }
  EXPECT_FALSE(Hook.Coloured.contains(nullptr));
  Highlighted.SetHighlighter(nullptr);
  QApplication::setPalette(Saved);
}

// Without a chosen look the memo shows the plain theme: the palette's window colours and a silver right edge.
TEST(SynMemoTest, WithoutALookTheMemoShowsTheSystemColours) {
  const QPalette Saved = QApplication::palette();
  QApplication::setPalette(QApplication::style()->standardPalette());
  TOrloSynMemo Memo;
  EXPECT_EQ(Memo.Color(), ColorToRGB(clWindow));
  EXPECT_EQ(Memo.FontColor(), ColorToRGB(clWindowText));
  EXPECT_EQ(Memo.GutterColor(), ColorToRGB(clBtnFace));
  EXPECT_EQ(ShownColors(Memo).RightEdge, 0xC0C0C0);
  EXPECT_EQ(ShownColors(Memo).Background, ColorToRGB(clWindow));
  QApplication::setPalette(Saved);
}

// Every new parent resets the options to the fixed set; SmartTabs changes only its own option.
TEST(SynMemoTest, OptionsAreTheFixedSetAfterEveryParentChange) {
  QWidget First;
  QWidget Second;
  auto *Memo = new TOrloSynMemo(&First);
  const auto Fixed = TOrloSynMemo::TSynEditorOptions::fromInt(TOrloSynMemo::FixedOptions);
  EXPECT_EQ(Memo->Options(), Fixed);
  Memo->SetSmartTabs(false);
  EXPECT_FALSE(Memo->SmartTabs());
  EXPECT_EQ(Memo->Options(), Fixed & ~TOrloSynMemo::TSynEditorOptions(TOrloSynMemo::eoSmartTabs));
  Memo->SetOptions({});
  EXPECT_FALSE(Memo->autoIndent());
  EXPECT_TRUE(Memo->indentationsUseTabs());
  EXPECT_FALSE(Memo->tabIndents());
  EXPECT_FALSE(Memo->backspaceUnindents());
  Memo->setParent(&Second);
  EXPECT_EQ(Memo->Options(), Fixed);
  EXPECT_TRUE(Memo->SmartTabs());
  EXPECT_TRUE(Memo->autoIndent());
  EXPECT_FALSE(Memo->indentationsUseTabs());
  EXPECT_TRUE(Memo->tabIndents());
  EXPECT_TRUE(Memo->backspaceUnindents());
  EXPECT_EQ(Memo->SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 1);
}

// The editor's byte positions and the text's UTF-16 offsets convert both ways on the memo's own document.
TEST(SynMemoTest, PositionsConvertBetweenTextAndEditor) {
  TOrloSynMemo Memo;
  // "a", "é" (2 bytes), "€" (3 bytes), "𝄞" (4 bytes, a surrogate pair), "b".
  Memo.SetText(QStringLiteral("a\u00E9\u20AC") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("b"));
  struct Case { qsizetype Utf16; qsizetype Position; };
  const Case Cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {5, 10}, {6, 11}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Utf16);
    EXPECT_EQ(Memo.EditorPosition(C.Utf16), C.Position);
    EXPECT_EQ(Memo.Utf16Offset(C.Position), C.Utf16);
  }
  // The caret placed through the editor's own position lands after the surrogate pair.
  Memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(Memo.EditorPosition(5)));
  EXPECT_EQ(Memo.Utf16Offset(Memo.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)), 5);
}

// The comment toggle works on whole lines of the selection (the caret's line without one), decides by the
// first line, and is undone in one step.
TEST(SynMemoTest, LinePrefixTogglesOnTheSelectedLinesAsOneUndoStep) {
  struct Case {
    const char *Name;
    QString Text;
    int LineFrom, IndexFrom, LineTo, IndexTo; // LineFrom -1: no selection, caret at (LineTo, IndexTo)
    QString Expected;
  };
  const Case Cases[] = {
      {"CaretLineOnly", QStringLiteral("select 1;\nselect 2;\n"), -1, 0, 1, 3,
       QStringLiteral("select 1;\n--select 2;\n")},
      {"SelectionAddsToEveryLine", QStringLiteral("a\n--b\nc\n"), 0, 1, 2, 1, QStringLiteral("--a\n----b\n--c\n")},
      {"FirstLineCommentedRemoves", QStringLiteral("--a\nb\n-- c\n"), 0, 0, 2, 2, QStringLiteral("a\nb\n c\n")},
      {"EndAtLineStartLeavesThatLine", QStringLiteral("a\nb\nc"), 0, 0, 2, 0, QStringLiteral("--a\n--b\nc")},
      {"EmptyLineGetsPrefix", QStringLiteral("\nx"), 0, 0, 1, 1, QStringLiteral("--\n--x")},
      {"CrLfKept", QStringLiteral("a\r\nb\r\n"), 0, 0, 1, 1, QStringLiteral("--a\r\n--b\r\n")},
      {"NonAsciiLine", QStringLiteral("--größe\n"), -1, 0, 0, 4, QStringLiteral("größe\n")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TOrloSynMemo Memo;
    Memo.SetText(C.Text);
    if (C.LineFrom < 0)
      Memo.setCursorPosition(C.LineTo, C.IndexTo);
    else
      Memo.setSelection(C.LineFrom, C.IndexFrom, C.LineTo, C.IndexTo);
    Memo.ToggleLinePrefix(QStringLiteral("--"));
    EXPECT_EQ(Memo.Text(), C.Expected);
    Memo.undo();
    EXPECT_EQ(Memo.Text(), C.Text) << "one undo step restores the text";
  }

  // The comment command finds SQL editors by the highlighter the memo publishes by name.
  TOrloSynMemo WithHighlighter;
  auto *Highlighter = new TOrloSynSQLiteSyn(&WithHighlighter);
  WithHighlighter.SetHighlighter(Highlighter);
  EXPECT_EQ(WithHighlighter.property("Highlighter").value<QObject *>(), Highlighter);
  EXPECT_TRUE(QMetaObject::invokeMethod(&WithHighlighter, "ToggleLinePrefix", Q_ARG(QString, QStringLiteral("--"))));

  TOrloSynMemo ReadOnly;
  ReadOnly.SetText(QStringLiteral("a\n"));
  ReadOnly.setReadOnly(true);
  ReadOnly.ToggleLinePrefix(QStringLiteral("--"));
  EXPECT_EQ(ReadOnly.Text(), QStringLiteral("a\n"));
}
