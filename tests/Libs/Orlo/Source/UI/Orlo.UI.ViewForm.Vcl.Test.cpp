/*
 * Runs real forms and panels to check their size, window flags, modal results and selection. View
 * models marked by class info go through a test factory, which decides the kind of form from those
 * marks. Modal and event-loop tests queue their input with timers before calling exec, since exec
 * blocks until the form or loop ends. Focus tests make a window active before setting focus, and
 * selection changes are counted through an event handler. The generated moc code is included at
 * the end because the Q_OBJECT classes are defined here.
 */
#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.UI.Application.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewFactory.Vcl.h"
#include "Orlo.UI.ViewPanel.Vcl.h"

#include "Orlo.UI.ViewModel.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The class info is part of the meta-object, so it can be read at run time from a plain TViewModel
// pointer. The class name in it is also the object name expected of the form.
class TFormTestMainViewModel : public TViewModel {
  Q_OBJECT
  Q_CLASSINFO("IsMainViewModel", "True")
public:
  using TViewModel::TViewModel;
};

class TFormTestSplashViewModel : public TViewModel {
  Q_OBJECT
  Q_CLASSINFO("IsSplashScreen", "True")
public:
  using TViewModel::TViewModel;
};

// Carries no class info and so stands for an ordinary dialog.
class TFormTestDialogViewModel : public TViewModel {
  Q_OBJECT
public:
  using TViewModel::TViewModel;
};

namespace {
// Binds nothing, so the tests see the bare containers. One instance also serves the splash and
// main view models, which are passed to CreateViewContainer directly.
class TTestFactory : public TViewFactoryVcl {
public:
  const QMetaObject *ViewModelClass() const override { return &TFormTestDialogViewModel::staticMetaObject; }
  void BindViewModelToView(TViewModel *, TViewModel *, QObject *) const override {}
};

/// Restores the main forms after a test that sets them.
struct TMainFormScope {
  // Both settings are global and would otherwise leak into later tests. Tests declare the scope
  // first, so it is destroyed after the forms declared below it.
  ~TMainFormScope() {
    UxGuide()->SetMainForm(nullptr);
    SetApplicationMainForm(nullptr);
  }
};

class TSelectionLog : public QObject {
public:
  void Changed(QObject *) { ++Count; }
  int Count = 0;
};
} // namespace

TEST(ViewForm, FirstFormTakesFourFifthsLaterFormsBaseUnits) {
  TMainFormScope Scope;
  // A main form left by an earlier test would change the first form's size, so the test stops here
  // in that case.
  ASSERT_EQ(UxGuide()->GetMainForm(), nullptr);
  TViewForm First;
  const QRect Screen = QGuiApplication::primaryScreen()->geometry();
  // Multiplying before dividing keeps the integer result exact to the pixel; 4 / 5 on its own
  // would be 0.
  EXPECT_EQ(First.size(), QSize(Screen.width() * 4 / 5, Screen.height() * 4 / 5));
  UxGuide()->SetMainForm(&First);
  // Brings the units up to date with the first form's font before the later form is sized. With
  // units of 8 and 16 that size would be 400 × 80.
  UxGuide()->CheckModified();
  TViewForm Later;
  EXPECT_EQ(Later.size(), QSize(50 * UxGuide()->GetHorzBaseUnits(), 5 * UxGuide()->GetVertBaseUnits()));
}

TEST(ViewForm, FactoryFormsSplashDialogAndMain) {
  TMainFormScope Scope;
  TTestFactory Factory;
  TFormTestSplashViewModel Splash;
  TFormTestMainViewModel Main;
  TFormTestDialogViewModel Dialog;
  std::unique_ptr<QObject> SplashForm(Factory.CreateViewContainer(&Splash));
  // Creating the splash form first must not make it the application's main form.
  EXPECT_EQ(ApplicationMainForm(), nullptr);
  auto *MainForm = qobject_cast<TViewForm *>(Factory.CreateViewContainer(&Main));
  auto *DialogForm = qobject_cast<TViewForm *>(Factory.CreateViewContainer(&Dialog));
  ASSERT_TRUE(MainForm && DialogForm);
  EXPECT_EQ(ApplicationMainForm(), MainForm);
  EXPECT_EQ(MainForm->objectName(), QStringLiteral("TFormTestMainViewModel"));
  EXPECT_TRUE(MainForm->PersistPlacement());
  EXPECT_TRUE(MainForm->windowFlags() & Qt::WindowMinimizeButtonHint);
  // The dialog differs from the main form in lacking the minimize button; it can still be
  // maximized.
  EXPECT_FALSE(DialogForm->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(DialogForm->windowFlags() & Qt::WindowMaximizeButtonHint);

  // Closing the splash does not end the run; the loop ends only through the test's own exit.
  auto *SplashWidget = qobject_cast<QWidget *>(SplashForm.get());
  SplashWidget->show();
  QTimer::singleShot(0, SplashWidget, [SplashWidget] { SplashWidget->close(); });
  // The exit code tells the two endings apart: had closing the splash quit the loop, exec would
  // have returned 0 before this timer fired.
  QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 7);
  // The scope clears the main form pointers afterwards, when the test ends.
  delete DialogForm;
  delete MainForm;
}

TEST(ViewForm, EscapeOnlyThroughCancelButtonCloseBoxAnswersTwo) {
  {
    SCOPED_TRACE("no cancel button: Esc does nothing");
    TViewForm Form;
    int Result = -1;
    // Queued now and run once exec has started its loop. The inner timer gives Esc a full turn of
    // the loop to take effect before visibility is checked, then closes the form so that exec can
    // return.
    QTimer::singleShot(0, &Form, [&Form] {
      QTest::keyClick(&Form, Qt::Key_Escape);
      QTimer::singleShot(0, &Form, [&Form] {
        EXPECT_TRUE(Form.isVisible());
        Form.close();
      });
    });
    Result = Form.exec();
    EXPECT_EQ(Result, mrCancel);
  }
  {
    SCOPED_TRACE("a cancel button takes Esc");
    TViewForm Form;
    auto *Layout = new QVBoxLayout(&Form);
    auto *Button = new QPushButton(QStringLiteral("Cancel"), &Form);
    // The dynamic property marks the button for Esc, not its caption.
    Button->setProperty("Cancel", true);
    Layout->addWidget(Button);
    int Clicks = 0;
    QObject::connect(Button, &QPushButton::clicked, &Form, [&] {
      ++Clicks;
      // 5 differs from mrCancel, so the result shows that the click handler ended the form and not
      // a plain close.
      Form.done(5);
    });
    QTimer::singleShot(0, &Form, [&Form] { QTest::keyClick(&Form, Qt::Key_Escape); });
    EXPECT_EQ(Form.exec(), 5);
    EXPECT_EQ(Clicks, 1);
  }
}

TEST(ViewForm, HideBorderIsFramelessWithSizeGrip) {
  TViewForm Form;
  Form.SetHideBorder(true);
  EXPECT_TRUE(Form.windowFlags() & Qt::FramelessWindowHint);
  Form.show();
  const auto Grips = Form.findChildren<QWidget *>();
  // Matches by class name and also asks for visibility, so the form has to be shown first.
  const bool HasGrip = std::any_of(Grips.cbegin(), Grips.cend(), [](const QWidget *W) {
    return W->inherits("QSizeGrip") && W->isVisible();
  });
  EXPECT_TRUE(HasGrip);
}

TEST(ViewForm, SelectedFollowsFocus) {
  TSelectionLog Log;
  TViewForm Form;
  Form.SetOnSelectedChanged(TNotifyEvent(&Log, &TSelectionLog::Changed));
  auto *Layout = new QVBoxLayout(&Form);
  auto *Edit = new QLineEdit(&Form);
  Layout->addWidget(Edit);
  Form.show();
  // Qt gives keyboard focus to widgets of the active window, so this must come before setFocus.
  QApplication::setActiveWindow(&Form);
  Edit->setFocus();
  EXPECT_TRUE(Form.Selected());
  EXPECT_EQ(Log.Count, 1);
  // The form is already selected, so setting the same value raises no second event.
  Form.SetSelected(true);
  EXPECT_EQ(Log.Count, 1);
}

TEST(ViewPanel, SelectingFocusesTopLeftInputOfTheVisiblePage) {
  TSelectionLog Log;
  QWidget Window;
  auto *Layout = new QVBoxLayout(&Window);
  auto *Outside = new QLineEdit(&Window);
  auto *Tabs = new QTabWidget(&Window);
  Layout->addWidget(Outside);
  Layout->addWidget(Tabs);
  Tabs->addTab(new QWidget, QStringLiteral("First"));
  auto *Panel = new TViewPanel;
  Tabs->addTab(Panel, QStringLiteral("Second"));
  auto *PanelLayout = new QVBoxLayout(Panel);
  // Placed above both edits, yet passed over: a radio button is not an input control here, so the
  // focus goes to Top.
  auto *Off = new QRadioButton(QStringLiteral("off"), Panel);
  auto *Top = new QLineEdit(Panel);
  auto *Bottom = new QLineEdit(Panel);
  PanelLayout->addWidget(Off);
  PanelLayout->addWidget(Top);
  PanelLayout->addWidget(Bottom);
  Window.show();
  QApplication::setActiveWindow(&Window);
  Outside->setFocus();
  Panel->SetOnSelectedChange(TNotifyEvent(&Log, &TSelectionLog::Changed));
  // The panel is on the hidden second page, and a hidden widget cannot take focus, so selecting
  // has to switch the page first.
  Panel->SetSelected(true);
  EXPECT_EQ(Tabs->currentWidget(), Panel);
  EXPECT_EQ(QApplication::focusWidget(), Top);
  // A lower bound, because the test does not fix how many events the page and focus changes raise.
  EXPECT_GE(Log.Count, 1);
  // The focus already on an input inside the panel stays there.
  Bottom->setFocus();
  // Deselecting first makes the next call a real change, which could otherwise move the focus to
  // Top.
  Panel->SetSelected(false);
  Panel->SetSelected(true);
  EXPECT_EQ(QApplication::focusWidget(), Bottom);
  EXPECT_TRUE(TViewPanel::IsInputControl(Top));
  EXPECT_FALSE(TViewPanel::IsInputControl(Off));
}

// The panel is selected while the focus of its window is inside it: a message box or another window taking the
// focus does not deselect it, the focus moving elsewhere in its window does.
TEST(ViewPanel, SelectedFollowsTheFocusOfItsOwnWindow) {
  TSelectionLog Log;
  QWidget Window;
  auto *Layout = new QVBoxLayout(&Window);
  auto *Outside = new QLineEdit(&Window);
  auto *Panel = new TViewPanel(&Window);
  Layout->addWidget(Outside);
  Layout->addWidget(Panel);
  auto *Inside = new QLineEdit(Panel);
  (new QVBoxLayout(Panel))->addWidget(Inside);
  Window.show();
  QApplication::setActiveWindow(&Window);
  Panel->SetOnSelectedChange(TNotifyEvent(&Log, &TSelectionLog::Changed));
  Inside->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel->Selected(); }, 2000));
  // The count so far is taken as a base, so the later checks measure changes from here on.
  const int Changes = Log.Count;

  QWidget Box;
  auto *BoxEdit = new QLineEdit(&Box);
  (new QVBoxLayout(&Box))->addWidget(BoxEdit);
  Box.show();
  QApplication::setActiveWindow(&Box);
  BoxEdit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == BoxEdit; }, 2000));
  EXPECT_TRUE(Panel->Selected()) << "another window's focus leaves the panel selected";
  EXPECT_EQ(Log.Count, Changes);
  Box.hide();
  Window.activateWindow();
  QApplication::setActiveWindow(&Window);
  Inside->setFocus();
  // Focus set in a window that is not active yet is only remembered: wait until it has arrived.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Inside; }, 5000));
  EXPECT_TRUE(Panel->Selected());
  EXPECT_EQ(Log.Count, Changes);

  Outside->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Outside; }, 2000));
  EXPECT_FALSE(Panel->Selected());
  // Moving the focus within the same window raises exactly one event, even after the detour
  // through the other window.
  EXPECT_EQ(Log.Count, Changes + 1);
  Panel->SetOnSelectedChange(TNotifyEvent());
}

TEST(ViewPanel, OnShowFiresOnlyWhenItBecomesVisible) {
  TSelectionLog Shown;
  QWidget Window;
  auto *Panel = new TViewPanel(&Window);
  Panel->SetOnShow(TNotifyEvent(&Shown, &TSelectionLog::Changed));
  Window.show();
  EXPECT_TRUE(Panel->Visible());
  Panel->SetVisible(true);
  // Neither appearing along with its window nor being set visible again counts as a show; hiding
  // and showing the panel itself does.
  EXPECT_EQ(Shown.Count, 0);
  Panel->SetVisible(false);
  Panel->SetVisible(true);
  EXPECT_EQ(Shown.Count, 1);
  // Deselecting fires the event but moves no focus.
  TSelectionLog Selection;
  Panel->SetOnSelectedChange(TNotifyEvent(&Selection, &TSelectionLog::Changed));
  Panel->SetSelected(true);
  QWidget *Focus = QApplication::focusWidget();
  Panel->SetSelected(false);
  // One event for selecting and one for deselecting.
  EXPECT_EQ(Selection.Count, 2);
  EXPECT_EQ(QApplication::focusWidget(), Focus);
  // Empty events detach both logs before the window is torn down.
  Panel->SetOnShow(TNotifyEvent());
  Panel->SetOnSelectedChange(TNotifyEvent());
}

#include "Orlo.UI.ViewForm.Vcl.Test.moc"
