/*
 * Checks the complete editor view: page list and tabs, validation, buttons, row layout and the
 * width of the page list. Most tests build the view on a plain QWidget with MakeObjectView and
 * look controls up by object name; the Esc test runs the modal form through EditObject instead.
 * TPairContext supplies a two-page view model and the validation rule. The tests touch state
 * shared by the whole process, namely the current language, the base units of the UX guide and the
 * stored properties, so their order of set, build and restore matters.
 */
#include "ObjectEditorVclTestClasses.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Button.h"
#include "Orlo.Localization.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include "DialogsTestSupport.h"

#include <gtest/gtest.h>

using namespace ObjectEditorVclTest;

namespace {

/// Two pages; the first text must not be empty.
class TPairContext : public TObjectEditorContext {
public:
  // The class argument is ignored: the pages are made for TPair, which Validate also relies on
  // with its unchecked cast.
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *) override {
    auto VM = std::make_unique<TObjectViewModel>();
    VM->Add<TStringProperty>(QStringLiteral("First"), QStringLiteral("Page=A,Label=First"));
    VM->Add<TStringProperty>(QStringLiteral("Second"), QStringLiteral("Page=B,Label=Second"));
    // Read once while the view model is created, so ShowReset must be set before MakeObjectView.
    VM->ShowResetButton = ShowReset;
    return VM;
  }
  void Validate(QObject *Source, QStringList &Errors) override {
    // Starts from an empty list, so messages of an earlier call do not pile up; a list left empty
    // means the values are valid.
    Errors.clear();
    if (static_cast<TPair *>(Source)->First().isEmpty())
      Errors << QStringLiteral("First is empty");
  }
  int GetValidatorRows() const override { return 3; }
  bool ShowReset = false;
};

} // namespace

TEST(VclObjectEditorTest, TwoPagesWithListTabsAndValidation) {
  RegisterClass<TPair>();
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
  TObjectEditor::MakeObjectView(&TPair::staticMetaObject, &Panel, std::make_shared<TPairContext>(), Helper);
  TPair Source;
  // A non-empty text makes the editor start in a valid state.
  Source.SetFirst(QStringLiteral("x"));
  Helper->SetSource(&Source);

  auto *List = Panel.findChild<QListWidget *>(QStringLiteral("PageList"));
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->count(), 2);
  auto *Tabs = Panel.findChild<QTabWidget *>(QStringLiteral("PageControl"));
  // Panel is not shown in this test, so isVisible would be false for every child; isVisibleTo asks
  // whether the control would appear if Panel did.
  EXPECT_TRUE(Tabs->tabBar()->isVisibleTo(&Panel));
  // Selecting a row in the list must turn the page of the tab control.
  List->setCurrentRow(1);
  EXPECT_EQ(Tabs->currentIndex(), 1);

  auto *Ok = Panel.findChild<TOrloButton *>(QStringLiteral("btnOK"));
  auto *Apply = Panel.findChild<TOrloButton *>(QStringLiteral("btnApply"));
  auto *Validator = Panel.findChild<QLabel *>(QStringLiteral("Validator"));
  auto *First = Panel.findChild<QLineEdit *>(QStringLiteral("Edit_First"));
  // Disabled although the values are valid, because nothing has been changed yet.
  EXPECT_FALSE(Ok->isEnabled());
  EXPECT_FALSE(Validator->isVisibleTo(&Panel));
  // This is a change, but an invalid one: the message appears and OK stays disabled.
  First->setText(QString());
  EXPECT_TRUE(Validator->isVisibleTo(&Panel));
  EXPECT_EQ(Validator->text(), QStringLiteral("First is empty"));
  EXPECT_FALSE(Ok->isEnabled());
  // Changed and valid, the two conditions under which OK is enabled.
  First->setText(QStringLiteral("y"));
  EXPECT_FALSE(Validator->isVisibleTo(&Panel));
  EXPECT_TRUE(Ok->isEnabled());
  // Apply copies the text to the source and leaves no pending change, so the button goes back to
  // disabled while the editor keeps showing "y".
  Apply->click();
  EXPECT_EQ(Source.First(), QStringLiteral("y"));
  EXPECT_FALSE(Apply->isEnabled());
  EXPECT_EQ(First->text(), QStringLiteral("y"));
  // Source is declared after Panel and is destroyed first, so the helper has to let go of it here.
  Helper->SetSource(nullptr);
}

// Esc with an open drop-down list closes only the list; the next Esc cancels the form.
TEST(VclObjectEditorTest, EscClosesAnOpenComboListFirst) {
  RegisterClass<TPair>();
  TPair Source;
  bool SecondEscClosed = false;
  // Queued before EditObject, which does not return until the form is closed; the handler runs
  // inside that call.
  DialogsTest::WhenModal([&SecondEscClosed](QWidget *Form) {
    auto *Combo = new QComboBox(Form);
    Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    // The view has no combo box of its own for this case, so one is added to the open form.
    Form->layout()->addWidget(Combo);
    Combo->setFocus();
    Combo->showPopup();
    // The list lives in a separate top-level window, the one its view belongs to.
    QWidget *Popup = Combo->view()->window();
    ASSERT_TRUE(Popup->isVisible());
    // Sent to the list's view, which takes the keys while the list is open.
    QTest::keyClick(Combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(Popup->isVisible());
    EXPECT_TRUE(Form->isVisible());
    QTest::keyClick(Form, Qt::Key_Escape);
    // Stored for a check after EditObject. It also proves that the handler ran to its end, since a
    // failed ASSERT above would leave it false.
    SecondEscClosed = !Form->isVisible();
  });
  // A cancelled form gives false.
  EXPECT_FALSE(TObjectEditor::EditObject(&Source, std::make_shared<TPairContext>()));
  EXPECT_TRUE(SecondEscClosed);
}

// The buttons' captions come through the translation of the current language.
TEST(VclObjectEditorTest, ButtonCaptionsAreLocalized) {
  const QString Language = QStringLiteral("Lingua Probata");
  const std::pair<const char *, const char *> Texts[] = {
      {"OK", "Bene"}, {"Cancel", "Abi"}, {"Apply", "Adhibe"}, {"Reset", "Restitue"}};
  // The texts stay registered for the whole process, so a repeated run finds "OK" and does not add
  // them twice.
  if (!Localizer()->Lookup(QStringLiteral("OK"), Language))
    for (const auto &[Id, Text] : Texts)
      Localizer()->RegisterText(Language, QString::fromLatin1(Id), QString::fromLatin1(Text));
  // Must be current before the view is built, as the captions are taken from it then.
  Localizer()->FCurrentLanguage = Language;
  RegisterClass<TPair>();
  auto Context = std::make_shared<TPairContext>();
  Context->ShowReset = true;
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
  TObjectEditor::MakeObjectView(&TPair::staticMetaObject, &Panel, Context, Helper);
  // Switched back before the checks: the captions have to keep the language they were built with,
  // and later tests find English again.
  Localizer()->FCurrentLanguage = QStringLiteral("English");
  for (const auto &[Name, Caption] : {std::pair{"btnOK", "Bene"}, std::pair{"btnCancel", "Abi"},
                                      std::pair{"btnApply", "Adhibe"}, std::pair{"btnReset", "Restitue"}}) {
    // Adds the button's name to a failure message, since all four share the same checks.
    SCOPED_TRACE(Name);
    auto *Button = Panel.findChild<TOrloButton *>(QString::fromLatin1(Name));
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Button->Caption(), QString::fromLatin1(Caption));
  }
}

// Rows are as high as their editors ask, in text-box heights, single edits one text box high and centred; a
// change of the base units lays every row and button out again with the new metrics.
TEST(VclObjectEditorTest, RowsFollowHeightUnitsAndBaseUnits) {
  RegisterClass<TSizes>();
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
  // A null context leaves the choice of the view model to the editor.
  TObjectEditor::MakeObjectView(&TSizes::staticMetaObject, &Panel, nullptr, Helper);
  TSizes Source;
  Helper->SetSource(&Source);
  // Reads the metrics from the guide anew on each call, so the same expectations hold for any
  // font. Only EXPECT is used, because ASSERT cannot leave a function that returns a value.
  const auto Check = [&Panel](const char *Stage) -> int {
    SCOPED_TRACE(Stage);
    IUxGuide &Guide = *UxGuide();
    const int Row = Guide.GetSpacingRelatedControlsVert();
    const int Box = Guide.GetTextBoxHeight();
    for (const auto &[Name, Units] : {std::pair{"Name", 1}, std::pair{"Options", 3}, std::pair{"Notes", 10}}) {
      auto *W = Panel.findChild<QWidget *>(QStringLiteral("Row_") + QString::fromLatin1(Name));
      EXPECT_NE(W, nullptr) << Name;
      if (!W)
        continue;
      EXPECT_EQ(W->property("HeightUnits").toInt(), Units) << Name;
      // With a spacing of 6 and a text box of 20 pixels, for example, Options with 3 units needs 6
      // + 3 * 20 = 66 and Notes needs 6 + 10 * 20 = 206.
      EXPECT_EQ(W->minimumHeight(), Row + Units * Box) << Name;
    }
    // Minimum and maximum are equal for the single-line row, so it cannot grow when the panel
    // does.
    EXPECT_EQ(Panel.findChild<QWidget *>(QStringLiteral("Row_Name"))->maximumHeight(), Row + Box);
    // Every label is as wide as the longest caption + 4 pixels, beside the margin that separates it.
    auto *Options = Panel.findChild<QLabel *>(QStringLiteral("Label_Options"));
    // "Options" is the longest of the three captions, and it is measured in the font of the label
    // itself.
    const int Widest = Options->fontMetrics().horizontalAdvance(QStringLiteral("Options")) + 4 +
                       Guide.GetSpacingBetweenButtonsHorz();
    for (const char *Name : {"Label_Name", "Label_Options", "Label_Notes"})
      EXPECT_EQ(Panel.findChild<QLabel *>(QString::fromLatin1(Name))->maximumWidth(), Widest) << Name;
    EXPECT_EQ(Panel.findChild<QLineEdit *>(QStringLiteral("Edit_Name"))->maximumHeight(), Box);
    EXPECT_EQ(Panel.findChild<TOrloButton *>(QStringLiteral("btnOK"))->minimumWidth(),
              Guide.GetCommandButtonWidth());
    return Box;
  };
  const int SmallBox = Check("default font");
  {
    // Never shown; it only carries the large font from which the guide takes its base units.
    QWidget Big;
    QFont Font = Big.font();
    Font.setPixelSize(40);
    Big.setFont(Font);
    UxGuide()->SetMainForm(&Big);
    // Makes the guide compare its base units with the new main form; the rows must be laid out
    // again by the time Check runs.
    UxGuide()->CheckModified();
    EXPECT_GT(Check("large font"), SmallBox);
  }
  // Big is gone at the end of the block above, so the guide has to fall back to the default font
  // and return to the first box height.
  UxGuide()->CheckModified();
  EXPECT_EQ(Check("default font again"), SmallBox);
  Helper->SetSource(nullptr);
}

// The page list's width is kept under "ObjectEditorListWidth" when it changes and given to the next editor.
TEST(VclObjectEditorTest, PageListWidthIsPersisted) {
  RegisterClass<TPair>();
  // No source is set, as the page list exists without one. The returned panel belongs to the view
  // on Panel and is valid only as long as that widget.
  const auto Build = [](QWidget &Panel) {
    TObjectEditorHelper *Helper = nullptr;
    TObjectEditor::MakeObjectView(&TPair::staticMetaObject, &Panel, std::make_shared<TPairContext>(), Helper);
    auto *List = Panel.findChild<TPageListPanel *>(QStringLiteral("PageListPanel"));
    EXPECT_NE(List, nullptr);
    return List;
  };
  {
    QWidget First;
    TPageListPanel *List = Build(First);
    First.resize(640, 400);
    First.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&First));
    // Set while the window is on screen, so both the real layout and the storing of a changed
    // width are exercised.
    List->SetWidth(123);
    EXPECT_EQ(List->width(), 123);
  }
  EXPECT_TRUE(PropertyBinding().StoredProperties().contains(QStringLiteral("ObjectEditorListWidth=123")));
  QWidget Second;
  TPageListPanel *List = Build(Second);
  // Width() is the width given to the panel, already restored before the window is shown; width()
  // below is what the layout made of it.
  EXPECT_EQ(List->Width(), 123);
  Second.resize(640, 400);
  Second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Second));
  EXPECT_EQ(List->width(), 123);
}
