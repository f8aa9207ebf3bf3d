#include "ObjectEditorVclTestClasses.h"

#include "Orlo.Button.h"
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
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *) override {
    auto VM = std::make_unique<TObjectViewModel>();
    VM->Add<TStringProperty>(QStringLiteral("First"), QStringLiteral("Page=A,Label=First"));
    VM->Add<TStringProperty>(QStringLiteral("Second"), QStringLiteral("Page=B,Label=Second"));
    return VM;
  }
  void Validate(QObject *Source, QStringList &Errors) override {
    Errors.clear();
    if (static_cast<TPair *>(Source)->First().isEmpty())
      Errors << QStringLiteral("First is empty");
  }
  int GetValidatorRows() const override { return 3; }
};

} // namespace

TEST(VclObjectEditorTest, TwoPagesWithListTabsAndValidation) {
  RegisterClass<TPair>();
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
  TObjectEditor::MakeObjectView(&TPair::staticMetaObject, &Panel, std::make_shared<TPairContext>(), Helper);
  TPair Source;
  Source.SetFirst(QStringLiteral("x"));
  Helper->SetSource(&Source);

  auto *List = Panel.findChild<QListWidget *>(QStringLiteral("PageList"));
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->count(), 2);
  auto *Tabs = Panel.findChild<QTabWidget *>(QStringLiteral("PageControl"));
  EXPECT_TRUE(Tabs->tabBar()->isVisibleTo(&Panel));
  List->setCurrentRow(1);
  EXPECT_EQ(Tabs->currentIndex(), 1);

  auto *Ok = Panel.findChild<TOrloButton *>(QStringLiteral("btnOK"));
  auto *Apply = Panel.findChild<TOrloButton *>(QStringLiteral("btnApply"));
  auto *Validator = Panel.findChild<QLabel *>(QStringLiteral("Validator"));
  auto *First = Panel.findChild<QLineEdit *>(QStringLiteral("Edit_First"));
  EXPECT_FALSE(Ok->isEnabled());
  EXPECT_FALSE(Validator->isVisibleTo(&Panel));
  First->setText(QString());
  EXPECT_TRUE(Validator->isVisibleTo(&Panel));
  EXPECT_EQ(Validator->text(), QStringLiteral("First is empty"));
  EXPECT_FALSE(Ok->isEnabled());
  First->setText(QStringLiteral("y"));
  EXPECT_FALSE(Validator->isVisibleTo(&Panel));
  EXPECT_TRUE(Ok->isEnabled());
  Apply->click();
  EXPECT_EQ(Source.First(), QStringLiteral("y"));
  EXPECT_FALSE(Apply->isEnabled());
  EXPECT_EQ(First->text(), QStringLiteral("y"));
  Helper->SetSource(nullptr);
}

// Esc with an open drop-down list closes only the list; the next Esc cancels the form.
TEST(VclObjectEditorTest, EscClosesAnOpenComboListFirst) {
  RegisterClass<TPair>();
  TPair Source;
  bool SecondEscClosed = false;
  DialogsTest::WhenModal([&SecondEscClosed](QWidget *Form) {
    auto *Combo = new QComboBox(Form);
    Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    Form->layout()->addWidget(Combo);
    Combo->setFocus();
    Combo->showPopup();
    QWidget *Popup = Combo->view()->window();
    ASSERT_TRUE(Popup->isVisible());
    QTest::keyClick(Combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(Popup->isVisible());
    EXPECT_TRUE(Form->isVisible());
    QTest::keyClick(Form, Qt::Key_Escape);
    SecondEscClosed = !Form->isVisible();
  });
  EXPECT_FALSE(TObjectEditor::EditObject(&Source, std::make_shared<TPairContext>()));
  EXPECT_TRUE(SecondEscClosed);
}
