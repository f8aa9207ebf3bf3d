#include "ObjectEditorVclTestClasses.h"

#include "Orlo.Button.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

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
