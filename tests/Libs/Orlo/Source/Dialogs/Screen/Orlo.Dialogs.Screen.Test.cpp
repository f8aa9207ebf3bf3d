// The dialogs on a real X server: shown through their services, read back from the screen, answered by keys.
#include "Orlo.Dialogs.Registration.h"
#include "Orlo.MessageDlg.h"
#include "Orlo.UI.Dialogs.Intf.h"
#include "Orlo.UI.MapFields.Vcl.h"
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "Orlo.Controls.Registration.h"

#include "Orlo.Data.Registration.h"
#include "Orlo.MemDataSet.h"

#include "DialogsTestSupport.h"
#include "UITestSupport.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace DialogsTest;

namespace {
/// The share of pixels of Image that differ from its top-left pixel.
double DrawnShare(const QImage &Image) {
  // A null image has no pixel to take as background, and its zero size would make the division
  // below 0 / 0.
  if (Image.isNull())
    return 0;
  // The corner pixel stands for the background, so a window painted in one colour gives 0.
  const QRgb Background = Image.pixel(0, 0);
  qint64 Drawn = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Drawn += Image.pixel(X, Y) != Background;
  // One factor is widened first so that the product is computed in 64 bits. With 100 differing
  // pixels in a 100 x 50 image the share is 100 / 5000 = 0.02, which `Capture` still rejects
  // because it asks for more.
  return static_cast<double>(Drawn) / (qint64(Image.width()) * Image.height());
}

/// Waits until Window is on the screen, reads it back from the screen and saves it as Name.png.
void Capture(QWidget *Window, const char *Name) {
  // A failed assertion leaves only this function; the caller goes on to send its key, so the modal
  // dialog still gets an answer.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  Window->activateWindow();
  QTest::qWait(150);
  const QRect Area = Window->geometry();
  // Window id 0 means the whole screen, so the area is in screen coordinates and the shot holds
  // whatever is visible there, including anything covering the window.
  const QImage Shot = QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
                          .toImage();
  EXPECT_EQ(Shot.size(), Area.size());
  EXPECT_GT(DrawnShare(Shot), 0.02);
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png")));
}

// Only the field names are set up; the datasets are never opened, since the mapping is made from
// names alone.
std::unique_ptr<TDLMemDataSet> MakeFields(const QStringList &Names) {
  auto DataSet = std::make_unique<TDLMemDataSet>();
  for (const QString &Name : Names) {
    auto Field = std::make_unique<TStringField>();
    Field->SetFieldName(Name);
    DataSet->Fields().Add(std::move(Field));
  }
  return DataSet;
}
} // namespace

TEST(DialogsScreen, MessageBoxOptionDialogAndFieldMapping) {
  // Stops before any dialog opens when the platform is not X11, because the shots are read from
  // the X screen.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";

  // The answer has to be arranged before `MessageDlg` is called, because that call does not return
  // until the dialog is closed.
  WhenModal([](QWidget *Form) {
    Capture(Form, "MessageBox");
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageDlg(QStringLiteral("Delete the table <b>orders</b> and its 3 indexes?\nThis cannot be undone."),
                       mtConfirmation, {mbYes, mbNo, mbCancel}, 0),
            mrCancel);

  WhenModal([](QWidget *Form) {
    Capture(Form, "OptionDialog");
    QTest::keyClick(Form, Qt::Key_Return);
  });
  // Return gives 1, the zero-based index of "Do not apply" and the first of the two numbers
  // passed, without any selection being made by the callback.
  EXPECT_EQ(OptionDialog()->GetOption(QStringLiteral("Pending changes"), QStringLiteral("Apply pending changes?"),
                                      {QStringLiteral("Apply"), QStringLiteral("Do not apply"), QStringLiteral("Cancel")},
                                      1, 2),
            1);

  // The first two names differ only in case and are paired without help; Extra and Other share no
  // name, so the callback has to pair them.
  const auto Source = MakeFields({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Extra")});
  const auto Dest = MakeFields({QStringLiteral("id"), QStringLiteral("NAME"), QStringLiteral("Other")});
  QStringList SourceFields, DestFields;
  WhenModal([](QWidget *Window) {
    auto *Form = qobject_cast<TfrmFieldMapping *>(Window);
    ASSERT_NE(Form, nullptr);
    Form->resize(520, 360);
    // The third row (Other) takes Extra from the drop-down, chosen by keys.
    TOrloMappingsGrid *Grid = Form->Grid();
    // Rows follow the destination fields, so row 2 is Other.
    const QModelIndex Other = Grid->model()->index(2, 0);
    Grid->setCurrentIndex(Other);
    // The drop-down exists only while the cell is being edited, so it can be looked up only after
    // this call.
    Grid->edit(Other);
    auto *Combo = Grid->findChild<QComboBox *>(QStringLiteral("PickList"));
    ASSERT_NE(Combo, nullptr);
    EXPECT_EQ(Combo->maxVisibleItems(), 20);
    EXPECT_FALSE(Combo->isEditable());
    // Typing a letter selects the entry that starts with it, here Extra.
    QTest::keyClick(Combo, Qt::Key_E);
    EXPECT_EQ(Combo->currentText(), QStringLiteral("Extra"));
    QTest::keyClick(Combo, Qt::Key_Return);
    // The view commits an editor's value from a queued call.
    EXPECT_TRUE(QTest::qWaitFor([Grid] { return !Grid->findChild<QComboBox *>(QStringLiteral("PickList")); }));
    EXPECT_EQ(Other.data().toString(), QStringLiteral("Extra"));
    Capture(Form, "FieldMapping");
    // Accepts the form, which makes `DataMapFields` return true and fill both lists.
    QTest::keyClick(Form, Qt::Key_Return);
  });
  EXPECT_TRUE(MapFields()->DataMapFields(Source.get(), Dest.get(), SourceFields, DestFields,
                                         QStringLiteral("Please select the field mapping for the Paste operation:")));
  // Entries pair up by index. Names matched automatically appear in the destination's spelling,
  // "id" and not "ID", in the source list too.
  EXPECT_EQ(SourceFields, QStringList({"id", "NAME", "Extra"}));
  EXPECT_EQ(DestFields, QStringList({"id", "NAME", "Other"}));
}

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterOrloControls();
    RegisterOrloDialogs();
    TOpenDialogVcl::SetNativeDialogs(false);
  });
}
