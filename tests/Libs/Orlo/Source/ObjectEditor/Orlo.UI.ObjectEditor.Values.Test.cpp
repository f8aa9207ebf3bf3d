/*
 * Builds editors for the properties of small QObject classes and checks that values travel both
 * ways: from the source into the control after SetSource, and from the control back after a
 * change. The fixture owns the panel, registers the classes and finds controls by object name. Its
 * Build uses a context without buttons, so a change is expected in the source at once; the
 * buffered test builds its own view and expects the source to change after Apply. Dialog tests
 * queue a handler with DialogsTest::WhenModal before the click that opens the dialog, because that
 * click returns when the dialog has closed.
 */
#include "ValueEditorTestClasses.h"

#include "Orlo.UI.ObjectEditor.Values.h"

#include "Platform.SysUtils.h"

#include "DialogsTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ValueEditorTest;

namespace {

/// Builds an unbuffered editor (no buttons) of the class of Source, with the view model from Make.
class TValuesContext : public TObjectEditorContext {
public:
  // May be empty; the view model then names no properties and the editor has to discover them from
  // the class.
  std::function<std::unique_ptr<TObjectViewModel>()> Make;
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *) override {
    std::unique_ptr<TObjectViewModel> VM = Make ? Make() : std::make_unique<TObjectViewModel>();
    // Set after Make has run, so a view model from a test cannot turn buttons, and with them
    // buffering, back on.
    VM->ShowOkButton = VM->ShowCancelButton = VM->ShowApplyButton = false;
    return VM;
  }
};

class ValueEditorTest : public ::testing::Test {
protected:
  // Runs before each test, so the same classes are registered again and again within one process.
  void SetUp() override {
    RegisterClass<TValues>();
    RegisterClass<TWide32>();
    RegisterClass<TWide33>();
    RegisterClass<TLook>();
    RegisterClass<TFolder>();
  }
  // MakeObjectView creates the controls and fills in Helper; SetSource then loads the values, so
  // Helper must not be used before the first call. Source->metaObject() is the run-time class,
  // which keeps the properties of TValues visible through a plain QObject pointer.
  void Build(QObject *Source, std::function<std::unique_ptr<TObjectViewModel>()> Make = {}) {
    auto Context = std::make_shared<TValuesContext>();
    Context->Make = std::move(Make);
    TObjectEditor::MakeObjectView(Source->metaObject(), &Panel, Context, Helper);
    Helper->SetSource(Source);
  }
  // An editor is named "Edit_" plus its property, so "Flag" is found as "Edit_Flag". The result is
  // null when the name exists with another control type, which makes T part of the check.
  template <typename T> T *Control(const char *Name) {
    return Panel.findChild<T *>(QStringLiteral("Edit_") + QString::fromLatin1(Name));
  }

  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
};

} // namespace

TEST_F(ValueEditorTest, DiscoveredPropertiesGetTheirEditors) {
  TValues Source;
  // Values are set before Build, so the controls can only show them if SetSource reads the source.
  Source.FFlag = true;
  Source.FColour = TValues::cBlue;
  Source.SetOptions(TValues::TOptions(TValues::opA) | TValues::opC);
  Build(&Source);
  EXPECT_TRUE(Control<QCheckBox>("Flag")->isChecked());
  EXPECT_NE(Control<TInt64SpinEdit>("Small"), nullptr);
  // Enumerations discovered as pick lists are radio groups.
  auto Radios = Control<QWidget>("Colour")->findChildren<QRadioButton *>();
  // ASSERT stops the test here, since the list is indexed next. Buttons follow the order of the
  // enumeration: cGreen is at 1, cBlue at 2.
  ASSERT_EQ(Radios.size(), 3);
  EXPECT_TRUE(Radios[2]->isChecked());
  Radios[1]->setChecked(true);
  EXPECT_EQ(Source.FColour, TValues::cGreen);

  // A set with bits 0 and 2 ticks the first and third boxes; clearing the first leaves bit 2 only.
  auto Boxes = Control<QWidget>("Options")->findChildren<QCheckBox *>();
  ASSERT_EQ(Boxes.size(), 3);
  EXPECT_TRUE(Boxes[0]->isChecked());
  EXPECT_FALSE(Boxes[1]->isChecked());
  EXPECT_TRUE(Boxes[2]->isChecked());
  Boxes[0]->setChecked(false);
  EXPECT_EQ(Source.Options(), TValues::TOptions(TValues::opC));

  Control<QCheckBox>("Flag")->setChecked(false);
  EXPECT_FALSE(Source.FFlag);
}

TEST_F(ValueEditorTest, IntegersAreSixtyFourBitAndBounded) {
  TValues Source;
  // Needs more than 32 bits: cut to 32 it would become 5000000000 - 4294967296 = 705032704, and
  // the checks below would fail.
  Source.FBig = 5000000000;
  Build(&Source, [] {
    auto VM = std::make_unique<TObjectViewModel>();
    VM->Add<TProperty>(QStringLiteral("Small"), QStringLiteral("Min=0,Max=10000"));
    // Big gets no Min or Max, so stepping to 5000000001 is not held back.
    VM->Add<TProperty>(QStringLiteral("Big"), QString());
    VM->Add<TProperty>(QStringLiteral("Flag"), QStringLiteral("ReadOnly=True,Caption=On"));
    return VM;
  });
  auto *Big = Control<TInt64SpinEdit>("Big");
  EXPECT_EQ(Big->Value(), 5000000000);
  Big->stepBy(1);
  EXPECT_EQ(Source.FBig, 5000000001);

  auto *Small = Control<TInt64SpinEdit>("Small");
  Small->SetValue(9999);
  // 9999 + 5 = 10004 lies above Max, so the step stops at 10000 and that bounded value is what
  // reaches the source.
  Small->stepBy(5);
  EXPECT_EQ(Small->Value(), 10000);
  EXPECT_EQ(Source.FSmall, 10000);
  // A value set directly is bounded as well: 20000 must not arrive in the source.
  Small->SetValue(20000);
  EXPECT_EQ(Source.FSmall, 10000);

  auto *Flag = Control<QCheckBox>("Flag");
  // ReadOnly=True shows as a disabled check box; Caption becomes its text.
  EXPECT_FALSE(Flag->isEnabled());
  EXPECT_EQ(Flag->text(), QStringLiteral("On"));
}

TEST_F(ValueEditorTest, DropDownPickListOfAnEnumeration) {
  TValues Source;
  Build(&Source, [] {
    auto VM = std::make_unique<TObjectViewModel>();
    std::unique_ptr<TProperty> P = CreateProperty(
        TValues::staticMetaObject.property(TValues::staticMetaObject.indexOfProperty("Colour")));
    // Without this line the enumeration would become a radio group. It has to be set before the
    // property is moved into the list, because P is null afterwards. The cast relies on
    // CreateProperty giving a pick list for an enumeration.
    static_cast<TPickListProperty *>(P.get())->EditorType = plDropDownList;
    VM->Properties().Add(std::move(P));
    return VM;
  });
  auto *Combo = Control<QComboBox>("Colour");
  ASSERT_NE(Combo, nullptr);
  EXPECT_EQ(Combo->count(), 3);
  EXPECT_FALSE(Combo->isEditable());
  // A change of index made by code must reach the source too, not just a choice made by the user.
  Combo->setCurrentIndex(2);
  EXPECT_EQ(Source.FColour, TValues::cBlue);
}

TEST_F(ValueEditorTest, EnumerationsUpToThirtyTwoValues) {
  // A pick list for E without items, so it cannot match the enumeration of the source.
  const auto AsCombo = [] {
    auto VM = std::make_unique<TObjectViewModel>();
    VM->Add<TPickListProperty>(QStringLiteral("E"), QString());
    return VM;
  };
  // Returns a factory for Build. The inner lambda copies the Class pointer, because it runs after
  // this outer call has ended.
  const auto Filled = [](const QMetaObject *Class) {
    return [Class] {
      auto VM = std::make_unique<TObjectViewModel>();
      std::unique_ptr<TProperty> P = CreateProperty(Class->property(Class->indexOfProperty("E")));
      static_cast<TPickListProperty *>(P.get())->EditorType = plDropDownList;
      VM->Properties().Add(std::move(P));
      return VM;
    };
  };
  TWide32 Ok;
  Build(&Ok, Filled(&TWide32::staticMetaObject));
  EXPECT_EQ(Control<QComboBox>("E")->count(), 32);
  // Detaches Ok before another view is built on the same Panel.
  Helper->SetSource(nullptr);
  Helper = nullptr;

  TWide33 TooMany;
  // 33 values are one more than a pick list accepts; the assertion may come from building the view
  // or from setting the source, as Build does both.
  EXPECT_THROW(Build(&TooMany, Filled(&TWide33::staticMetaObject)), EAssertionFailed);
  // Build may have filled in Helper before it threw, so the next attempt starts from null again.
  Helper = nullptr;
  // A pick list whose items do not match the enumeration is refused too.
  EXPECT_THROW(Build(&Ok, AsCombo), EAssertionFailed);
  Helper = nullptr;
}

TEST_F(ValueEditorTest, ColourAndFontThroughTheirDialogs) {
  TLook Source;
  Source.FFont = QFont(QStringLiteral("Sans"), 10);
  Build(&Source);
  auto *Colour = Control<QPushButton>("Colour");
  ASSERT_NE(Colour, nullptr);
  // The button shows the colour as its hexadecimal name, red being the initial colour of TLook.
  EXPECT_EQ(Colour->text(), QStringLiteral("#ff0000"));
  // A cancelled dialog changes nothing.
  DialogsTest::WhenModal([](QWidget *Dialog) {
    auto *Picker = qobject_cast<QColorDialog *>(Dialog);
    ASSERT_NE(Picker, nullptr);
    // Blue is chosen before the reject, so an editor that took over the colour without waiting for
    // acceptance would fail below.
    Picker->setCurrentColor(Qt::blue);
    Picker->reject();
  });
  Colour->click();
  EXPECT_EQ(Source.FColour, QColor(Qt::red));
  DialogsTest::WhenModal([](QWidget *Dialog) {
    auto *Picker = qobject_cast<QColorDialog *>(Dialog);
    ASSERT_NE(Picker, nullptr);
    Picker->setCurrentColor(Qt::blue);
    Picker->accept();
  });
  Colour->click();
  EXPECT_EQ(Source.FColour, QColor(Qt::blue));

  auto *FontPanel = Control<QWidget>("Font");
  ASSERT_NE(FontPanel, nullptr);
  // The label reads family, comma, point size.
  EXPECT_EQ(FontPanel->findChild<QLabel *>(QStringLiteral("FontLabel"))->text(), QStringLiteral("Sans, 10"));
  DialogsTest::WhenModal([](QWidget *Dialog) {
    auto *Picker = qobject_cast<QFontDialog *>(Dialog);
    ASSERT_NE(Picker, nullptr);
    // Starts from the font the dialog was opened with, so only the size changes, from 10 to 14.
    QFont Font = Picker->currentFont();
    Font.setPointSize(14);
    Picker->setCurrentFont(Font);
    Picker->accept();
  });
  FontPanel->findChild<QPushButton *>(QStringLiteral("btnModify"))->click();
  EXPECT_EQ(Source.FFont.pointSize(), 14);
}

TEST_F(ValueEditorTest, ColourAndFontWorkBuffered) {
  TLook Source;
  Source.FFont = QFont(QStringLiteral("Sans"), 10);
  const std::unique_ptr<TLook> Clone = CloneObjectAs(&Source);
  EXPECT_EQ(Clone->FColour, QColor(Qt::red));
  EXPECT_EQ(Clone->FFont, Source.FFont);
  EXPECT_TRUE(SameObject(&Source, Clone.get()));
  // Only the size differs now, 9 against 10, so the comparison must name Font and leave out
  // Colour.
  Clone->FFont.setPointSize(9);
  QStringList Different;
  GetDifferentProperties(&Source, Clone.get(), Different);
  EXPECT_EQ(Different, QStringList{QStringLiteral("Font")});

  // A buffered editor: the dialog's colour goes into the buffer, Cancel leaves the source, Apply copies it.
  auto Context = std::make_shared<TObjectEditorContext>();
  // Build is not used here, because its context switches the buttons off and the editor would then
  // be unbuffered.
  TObjectEditor::MakeObjectView(&TLook::staticMetaObject, &Panel, Context, Helper);
  Helper->SetSource(&Source);
  ASSERT_TRUE(Helper->Buffered());
  DialogsTest::WhenModal([](QWidget *Dialog) {
    qobject_cast<QColorDialog *>(Dialog)->setCurrentColor(Qt::green);
    qobject_cast<QColorDialog *>(Dialog)->accept();
  });
  Control<QPushButton>("Colour")->click();
  EXPECT_EQ(Source.FColour, QColor(Qt::red));
  // The picked green is held by the buffer, a separate TLook, while the source is still red.
  EXPECT_EQ(qobject_cast<TLook *>(Helper->Buffer())->FColour, QColor(Qt::green));
  Helper->Apply();
  EXPECT_EQ(Source.FColour, QColor(Qt::green));
  // Apply must not disturb a property that was not edited.
  EXPECT_EQ(Source.FFont.pointSize(), 10);
}

TEST_F(ValueEditorTest, DirectoryNameKeepsLongAndCommaNamesAndIgnoresACancelledDialog) {
  TFolder Source;
  // 10 + 400 = 410 characters with a comma inside: neither a length limit of 255 nor splitting at
  // commas, as in the settings strings, may touch the value.
  const QString Long = QStringLiteral("/tmp/a, b/") + QString(400, u'x');
  Source.FFolder = TDirectoryName(Long);
  Build(&Source);
  auto *Edit = Control<QLineEdit>("Folder");
  ASSERT_NE(Edit, nullptr);
  EXPECT_EQ(Edit->text(), Long);
  DialogsTest::WhenModal([](QWidget *Dialog) {
    ASSERT_NE(qobject_cast<QFileDialog *>(Dialog), nullptr);
    qobject_cast<QFileDialog *>(Dialog)->reject();
  });
  Panel.findChild<QPushButton *>(QStringLiteral("Browse_Folder"))->click();
  EXPECT_EQ(Source.FFolder.Value, Long);
  // Text entered directly is written to the source without a dialog, comma included.
  Edit->setText(QStringLiteral("/srv/x, y"));
  EXPECT_EQ(Source.FFolder.Value, QStringLiteral("/srv/x, y"));
}
