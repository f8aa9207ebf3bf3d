/*
 * Connects the wrapper controls to a view model by property and method names, then drives them
 * with simulated keys and clicks. A value travels from the model to every bound control, and an
 * edit sends it back on OnChange.
 */
#include "Orlo.Button.h"
#include "Orlo.ComboBox.h"
#include "Orlo.Edit.h"
#include "Orlo.Labels.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.UI.ViewModel.h"

#include <QTest>

#include <gtest/gtest.h>

class TWrapperTestViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
public:
  using TViewModel::TViewModel;
  QString FileName() const { return FFileName; }
  void SetFileName(const QString &Value) {
    // With bindings in both directions a write comes back from the edits. Returning on an equal
    // value ends that echo; without it each return would be announced again.
    if (Value == FFileName)
      return;
    FFileName = Value;
    NotifyPropertyChanged(QStringLiteral("FileName"));
  }
  Q_INVOKABLE void FileOpen(QObject *Sender) {
    ++Opened;
    LastSender = Sender;
  }
  // Key is a reference, so the changed letter is what the control goes on to insert.
  Q_INVOKABLE void KeyPress(QObject *, QChar &Key) { Key = Key.toUpper(); }
  int Opened = 0;
  QObject *LastSender = nullptr;

private:
  QString FFileName;
};

TEST(WrapperBinding, TwoViewsOfOneViewModel) {
  TWrapperTestViewModel Model;
  auto First = std::make_unique<TOrloEdit>();
  TOrloEdit Second;
  TOrloLabel Caption;
  // Each edit gets one binding per direction; only the way back names an event, OnChange, as its
  // trigger. The label is bound one way.
  for (TOrloEdit *Edit : {First.get(), &Second}) {
    PropertyBinding().Add(&Model, QStringLiteral("FileName"), Edit, QStringLiteral("Text"));
    PropertyBinding().Add(Edit, QStringLiteral("Text"), &Model, QStringLiteral("FileName"), QStringLiteral("OnChange"));
  }
  PropertyBinding().Add(&Model, QStringLiteral("FileName"), &Caption, QStringLiteral("Caption"));

  // The value contains markup, so it also shows that the controls display it literally.
  Model.SetFileName(QStringLiteral("/data/<b>a</b>.db"));
  EXPECT_EQ(First->text(), QStringLiteral("/data/<b>a</b>.db"));
  EXPECT_EQ(Second.text(), QStringLiteral("/data/<b>a</b>.db"));
  EXPECT_EQ(Caption.text(), QStringLiteral("/data/<b>a</b>.db"));

  First->show();
  QTest::keyClicks(First.get(), QStringLiteral("x"));
  EXPECT_EQ(Model.FileName(), QStringLiteral("/data/<b>a</b>.dbx"));
  EXPECT_EQ(Second.text(), QStringLiteral("/data/<b>a</b>.dbx"));

  // The bindings of the destroyed edit are still expected to do no harm: the next write must reach
  // Second, and Second must still write back.
  First.reset();
  Model.SetFileName(QStringLiteral("/data/b.db"));
  EXPECT_EQ(Second.text(), QStringLiteral("/data/b.db"));
  Second.SetText(QStringLiteral("typed"));
  EXPECT_EQ(Model.FileName(), QStringLiteral("typed"));
}

TEST(WrapperBinding, ButtonClickCallsTheViewModel) {
  TWrapperTestViewModel Model;
  TOrloButton Button;
  ActionBinding().Add(&Button, QStringLiteral("OnClick"), &Model, QStringLiteral("FileOpen"));
  Button.show();
  QTest::mouseClick(&Button, Qt::LeftButton);
  EXPECT_EQ(Model.Opened, 1);
  EXPECT_EQ(Model.LastSender, &Button);
}

TEST(WrapperBinding, KeyPressReachesTheViewModelByReference) {
  TWrapperTestViewModel Model;
  TOrloComboBox Combo;
  ActionBinding().Add(&Combo, QStringLiteral("OnKeyPress"), &Model, QStringLiteral("KeyPress"));
  Combo.show();
  QTest::keyClicks(&Combo, QStringLiteral("ab"));
  EXPECT_EQ(Combo.currentText(), QStringLiteral("AB"));
}

#include "Orlo.Controls.Binding.Test.moc"
