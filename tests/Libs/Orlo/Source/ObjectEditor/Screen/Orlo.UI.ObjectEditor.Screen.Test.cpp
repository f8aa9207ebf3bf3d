// The object editor on a real X server: a two-page editor with every copyable editor kind, shown through EditObject,
// read back from the screen and saved as PNG files.
#include "ScreenTestClasses.h"

#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.EditorModel.Registration.h"
#include "Orlo.Button.h"
#include "Orlo.UI.ObjectEditor.ObjectList.h"
#include "Orlo.Edit.h"
#include "Orlo.Memo.h"
#include "Orlo.SynMemo.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.ObjectEditor.Text.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"

#include <Qsci/qscilexersql.h>

#include "DialogsTestSupport.h"
#include "UITestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace ObjectEditorScreenTest;

namespace {

/// The share of pixels of Image that differ from its top-left pixel.
double DrawnShare(const QImage &Image) {
  // An empty image has no pixel to compare with and would lead to a division by zero.
  if (Image.isNull())
    return 0;
  const QRgb Background = Image.pixel(0, 0);
  qint64 Drawn = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Drawn += Image.pixel(X, Y) != Background;
  // The product is formed in 64 bits so that a large image cannot overflow int, and the cast keeps
  // the division from being rounded down to 0.
  return static_cast<double>(Drawn) / (qint64(Image.width()) * Image.height());
}

/// Reads Window back from the screen and saves it as Name.png.
void Capture(QWidget *Window, const char *Name) {
  // A failed ASSERT leaves only Capture; the calling test goes on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  Window->activateWindow();
  // Gives the server and the window time to finish painting after the activation.
  QTest::qWait(150);
  // The area without the window frame, in screen coordinates. The whole screen is read at that
  // place, so another window lying on top would be in the picture.
  const QRect Area = Window->geometry();
  const QImage Shot =
      QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage();
  // Holds with a device pixel ratio of 1, where one widget unit is one pixel of the image.
  EXPECT_EQ(Shot.size(), Area.size());
  // Guards against a blank window: at 720 by 520, 374400 pixels, more than 7488 have to differ
  // from the corner pixel.
  EXPECT_GT(DrawnShare(Shot), 0.02);
  // The directory must already exist, since saving an image does not create it.
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png")));
}

/// The number of distinct colours of Image.
qsizetype ColourCount(const QImage &Image) {
  // Compares exact values, so each shade of smoothed text counts as a colour of its own.
  QSet<QRgb> Colours;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Colours.insert(Image.pixel(X, Y));
  return Colours.size();
}

/// Clicks the centre of a widget.
void Click(QWidget *W) { QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, W->rect().center()); }

} // namespace

TEST(ObjectEditorScreen, TwoPagesWithEveryEditorKind) {
  // Other platforms, such as offscreen, have no X screen to read back, so the test stops at once.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  TEverything Source;
  // Queued first, because EditObject blocks until the form is closed.
  DialogsTest::WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("TEverything_Editor"));
    Form->resize(720, 520);
    Capture(Form, "ObjectEditorGeneral");
    auto *List = Form->findChild<QListWidget *>(QStringLiteral("PageList"));
    ASSERT_NE(List, nullptr);
    // Row 1 is the page Look, which holds the Query editor.
    List->setCurrentRow(1);
    auto *Query = Form->findChild<TOrloSynMemo *>(QStringLiteral("Edit_Query"));
    ASSERT_NE(Query, nullptr);
    EXPECT_TRUE(Query->Gutter()->ShowLineNumbers());
    Capture(Form, "ObjectEditorLook");
    // Closes the form as cancelled, which is why EditObject gives false below.
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  EXPECT_FALSE(TObjectEditor::EditObject(&Source));
  EXPECT_EQ(Source.FName, QStringLiteral("orders"));
}

TEST(ObjectEditorScreen, ObjectListEditorDrivenByMouseAndKeys) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  TTable Source;
  Source.Columns()->Add(new TColumn(QStringLiteral("id"), true, QStringLiteral("INTEGER")));
  Source.Columns()->Add(new TColumn(QStringLiteral("title"), false, QStringLiteral("TEXT")));
  // Filled while the form is open and compared after EditObject has returned, when the grid is
  // gone.
  QStringList Shown;
  // Returns nothing, so a failed ASSERT can leave it early; the handler further down then closes
  // the form.
  const auto Drive = [&Shown](QWidget *Form) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("TTable_Editor"));
    Form->resize(760, 420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    Form->activateWindow();
    QTest::qWait(100);
    auto *Grid = Form->findChild<TOrloListGrid *>(QStringLiteral("Grid_Columns"));
    ASSERT_NE(Grid, nullptr);
    QAbstractItemModel *Model = Grid->model();
    ASSERT_EQ(Model->rowCount(), 2);

    // Add a row with the mouse; the nested editor takes the name from the keyboard.
    DialogsTest::WhenModal(
        [](QWidget *Nested) {
          // This handler is queued before the click on btnAdd that opens the nested editor, and
          // the click on OK ends it.
          EXPECT_EQ(Nested->objectName(), QStringLiteral("TColumn_Editor"));
          auto *Name = Nested->findChild<QLineEdit *>(QStringLiteral("Edit_Name"));
          ASSERT_NE(Name, nullptr);
          Name->setFocus();
          QTest::keyClicks(Name, QStringLiteral("created"));
          QTest::mouseClick(Nested->findChild<TOrloButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        },
        Form);
    // Opens the nested editor for the new column; the row counts once that editor has been
    // accepted.
    QTest::mouseClick(Form->findChild<TOrloButton *>(QStringLiteral("btnAdd")), Qt::LeftButton);
    QTest::qWait(50);
    ASSERT_EQ(Model->rowCount(), 3);

    // Edit a cell: a click makes it current, its editor takes the typed text, Enter writes it.
    const QModelIndex NameCell = Model->index(1, 0);
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(NameCell).center());
    QTest::qWait(50);
    // Opens the cell editor directly, so the test does not depend on which clicks start editing.
    Grid->edit(NameCell);
    QTest::qWait(20);
    // The view gives the open editor of a cell as its index widget; null means that editing did
    // not start.
    auto *CellEditor = qobject_cast<QLineEdit *>(Grid->indexWidget(NameCell));
    ASSERT_NE(CellEditor, nullptr);
    // The typed text replaces "title" instead of being added to it.
    CellEditor->selectAll();
    QTest::keyClicks(CellEditor, QStringLiteral("heading"));
    QTest::keyClick(CellEditor, Qt::Key_Return);
    QTest::qWait(50);

    // Copy the first row and paste it with the mouse.
    Grid->SelectRows({0});
    QTest::mouseClick(Form->findChild<TOrloButton *>(QStringLiteral("btnCopy")), Qt::LeftButton);
    QTest::qWait(50);
    auto *Paste = Form->findChild<TOrloButton *>(QStringLiteral("btnPaste"));
    // Copying has to enable Paste.
    EXPECT_TRUE(Paste->isEnabled());
    QTest::mouseClick(Paste, Qt::LeftButton);
    QTest::qWait(50);

    // Reads the first column, the names, before OK closes the form.
    for (int Row = 0; Row < Model->rowCount(); ++Row)
      Shown << Model->index(Row, 0).data().toString();
    Capture(Form, "ObjectListEditor");
    auto *Ok = Form->findChild<TOrloButton *>(QStringLiteral("btnOK"));
    EXPECT_TRUE(Ok->isEnabled());
    QTest::mouseClick(Ok, Qt::LeftButton);
  };
  DialogsTest::WhenModal([&Drive](QWidget *Form) {
    Drive(Form);
    // A failed step leaves the form open: it is closed so that the run goes on.
    if (Form->isVisible())
      qobject_cast<QDialog *>(Form)->reject();
  });
  EXPECT_TRUE(TObjectEditor::EditObject(&Source));
  // Row 2 was renamed from "title" to "heading", "created" was added behind it, and the pasted
  // copy of row 1 went to the end.
  const QStringList Expected{QStringLiteral("id"), QStringLiteral("heading"), QStringLiteral("created"),
                             QStringLiteral("id")};
  EXPECT_EQ(Shown, Expected);
  EXPECT_EQ(Source.Names(), Expected);
  // The pasted column took over more than the name: "id" was created with NotNull set to true.
  EXPECT_TRUE(Source.Columns()->Items(3)->NotNull());
}

// The text, path and field-list editors in an embedded editor: typed into with the keyboard, driven with the
// mouse, read back from their controls and from the screen.
TEST(ObjectEditorScreen, TextPathAndFieldListEditors) {
  // Set before the view is built, since the SQL editor needs its highlighter then. The lexer gets
  // Owner as its parent, which deletes it.
  SynEditHooks().CreateSQLiteHighlighter = [](QObject *Owner) { return new QsciLexerSQL(Owner); };
  auto Dialog = std::make_shared<TChoosingOpenDialog>();
  // A comma in the name shows that a path is not split like a settings string.
  Dialog->Answer = QStringLiteral("/data/archive, 2024.db");
  // Kept in a named variable: a temporary would be destroyed at the end of this statement, before
  // the browse button is clicked.
  TServiceOverride Override(IOpenDialog::IID, Dialog);
  // Takes the place of the input box: Value comes in as the current list in brackets and goes out
  // as the user's text, and true stands for OK.
  FieldListDialogs().InputGenericText = [](const QString &, const QString &, const QStringList &, QString &Value) {
    EXPECT_EQ(Value, QStringLiteral("[id]"));
    // One name without and one with brackets: the editor must show both in brackets, and the
    // source must hold both without them.
    Value = QStringLiteral("id, [order date]");
    return true;
  };
  TTexts Source;
  QWidget Window;
  Window.setObjectName(QStringLiteral("TextsWindow"));
  TObjectEditorHelper *Helper = nullptr;
  // With no context given, the registered view model of TTexts is used. It shows no buttons, so
  // typed text goes straight to Source.
  TObjectEditor::MakeObjectView(&TTexts::staticMetaObject, &Window, nullptr, Helper);
  Helper->SetSource(&Source);
  Window.resize(760, 560);
  Window.show();

  auto *Script = Window.findChild<TOrloSynMemo *>(QStringLiteral("Edit_Script"));
  ASSERT_NE(Script, nullptr);
  ASSERT_NE(Script->Highlighter(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  // A click gives the editor the keyboard focus before the keys are sent.
  Click(Script->viewport());
  QTest::keyClicks(Script, QStringLiteral("select id, name"));
  QTest::keyClick(Script, Qt::Key_Return);
  // The two spaces are typed, and the check below allows no indentation added by the Return before
  // them.
  QTest::keyClicks(Script, QStringLiteral("  from orders;"));
  EXPECT_EQ(Source.FScript, QStringLiteral("select id, name\n  from orders;"));
  EXPECT_GT(Script->Gutter()->Width(), 0);
  auto *Lines = Window.findChild<TOrloMemo *>(QStringLiteral("Edit_Lines"));
  ASSERT_NE(Lines, nullptr);
  EXPECT_EQ(Lines->toPlainText(), QStringLiteral("alpha\nbeta"));
  Click(Lines->viewport());
  // The click may put the caret anywhere, so Ctrl+End moves it behind "beta" first.
  QTest::keyClick(Lines, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Lines, Qt::Key_Return);
  QTest::keyClicks(Lines, QStringLiteral("gamma"));
  EXPECT_EQ(Source.Lines()->Lines(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
  Capture(&Window, "ObjectEditorTextPage");
  // Keywords, names, punctuation and line numbers are drawn in colours of their own.
  EXPECT_GE(ColourCount(Script->grab().toImage()), 4);

  auto *List = Window.findChild<QListWidget *>(QStringLiteral("PageList"));
  ASSERT_NE(List, nullptr);
  // Row 1 is the page Paths; its editors must be visible before they can be clicked.
  QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, List->visualItemRect(List->item(1)).center());
  auto *File = Window.findChild<QLineEdit *>(QStringLiteral("Edit_File"));
  ASSERT_NE(File, nullptr);
  ASSERT_TRUE(File->isVisible());
  EXPECT_EQ(File->text(), QStringLiteral("/data/orders.db"));
  // The replaced dialog shows no window and answers at once, so no handler for a modal form is
  // needed.
  Click(Window.findChild<QWidget *>(QStringLiteral("Browse_File")));
  EXPECT_EQ(File->text(), QStringLiteral("/data/archive, 2024.db"));
  EXPECT_EQ(Source.FFile.Value, QStringLiteral("/data/archive, 2024.db"));
  auto *Columns = Window.findChild<TOrloEdit *>(QStringLiteral("Edit_Columns"));
  ASSERT_NE(Columns, nullptr);
  Click(Window.findChild<QWidget *>(QStringLiteral("Browse_Columns")));
  EXPECT_EQ(Columns->text(), QStringLiteral("[id], [order date]"));
  EXPECT_EQ(Source.Columns()->Lines(), (QStringList{QStringLiteral("id"), QStringLiteral("order date")}));
  EXPECT_NE(Window.findChild<QWidget *>(QStringLiteral("btnModify")), nullptr);
  Capture(&Window, "ObjectEditorPathsPage");

  // The order of the clean-up keeps the controls from reading a source while the global hooks are
  // reset, and the hooks must not stay behind for other tests.
  Helper->SetSource(nullptr);
  FieldListDialogs() = TFieldListDialogs();
  SynEditHooks() = TSynEditHooks();
}

int main(int argc, char **argv) {
  // The runner calls this function for the registrations. View models are found by the class they
  // name in SourceClassType, which lets the tests call EditObject with nothing but a source.
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterOrloControls();
    RegisterOrloEditorModel();
    RegisterOrloObjectEditor();
    RegisterClass<TEverything>();
    RegisterObjectViewModel<TEverythingViewModel>();
    for (const QMetaObject *Class : {&TColumn::staticMetaObject, &TColumnList::staticMetaObject, &TTable::staticMetaObject})
      RegisterClass(Class);
    RegisterObjectViewModel<TTableViewModel>();
    RegisterObjectViewModel<TColumnViewModel>();
    RegisterClass<TTexts>();
    RegisterObjectViewModel<TTextsViewModel>();
  });
}
