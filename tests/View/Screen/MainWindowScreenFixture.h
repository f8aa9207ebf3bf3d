// The fixture of the screen tests that drive the real main window on an X server (Xvfb): the settings served for
// the test, the window the main view factory makes from a new main view model, shown and active, and the error
// message box commands show their errors in.
#pragma once

#include "Tessera.DbCacheSettings.Intf.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.ViewFactory.h"
#include "Orlo.UI.ViewModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MainWindowScreenTesting {

/// The Design tab's view model: its real class lives in a library above the views.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

/// Lets the event loop run the calls the window deferred.
inline void RunDeferredCalls() {
  for (int Round = 0; Round < 5; ++Round)
    QCoreApplication::processEvents();
}

/// Shows a command's error as the program does, in an error message box, while it lives.
class TErrorMessages {
public:
  TErrorMessages()
      : FPrevious(SetApplicationExceptionHook(
            [](const std::exception_ptr &Error) { MessageDlg(ExceptionMessage(Error), mtError, {mbOK}, 0); })) {}
  ~TErrorMessages() { SetApplicationExceptionHook(FPrevious); }
  TErrorMessages(const TErrorMessages &) = delete;
  TErrorMessages &operator=(const TErrorMessages &) = delete;

private:
  TApplicationExceptionHook FPrevious;
};

/// The main window made by the main view factory. `SetUp` serves the settings and makes the window; a test that
/// needs more before the window calls `SetUpServices` and `MakeWindow` itself (under ASSERT_NO_FATAL_FAILURE).
/// `TearDown` frees the window and its view model, then the settings and registrations.
class TMainWindowScreenFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpServices());
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
  }

  void TearDown() override {
    FreeWindow();
    Overrides.clear();
    Settings.reset();
    UnregisterClass(&TTesseraDesignViewModel::staticMetaObject);
    SetAsyncShutdown(false);
    FinalizeTypeMappings();
  }

  /// Checks the X server and the work folder, and serves fresh settings that load libsqlite3.
  void SetUpServices() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ASSERT_TRUE(Work.isValid());
    // Other tests of the program may have freed the type mappings.
    InitializeTypeMappings();
    RegisterClass<TTesseraDesignViewModel>();
    Settings = std::make_unique<TTesseraSettings>();
    Settings->SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
    const std::shared_ptr<IInterface> Served(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Settings.get()));
    for (const TGUID &IID : {ITesseraBaseSettings::IID, IUISettings::IID, ITesseraUISettings::IID,
                             IKeyValueSettings::IID, IPlacementSettings::IID, ITesseraDbCacheSettings::IID})
      Overrides.push_back(std::make_unique<TServiceOverride>(IID, Served));
  }

  /// A new main view model and its window of Size, shown and active.
  void MakeWindow(QSize Size = QSize(1100, 700)) {
    ViewModel = new TTesseraMainViewModel();
    PrepareViewModel();
    Form = qobject_cast<QWidget *>(TViewFactory::CreateView(ViewModel));
    ASSERT_TRUE(Form);
    Panel = TTesseraMainViewPanel::Instance();
    ASSERT_TRUE(Panel);
    Form->resize(Size);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.data()));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.data()));
    RunDeferredCalls();
  }

  /// Runs on a new view model before its window is made.
  virtual void PrepareViewModel() {}

  /// Frees the window and its view model (closing their databases).
  void FreeWindow() {
    delete ViewModel.data();
    delete Form.data();
    Panel = nullptr;
  }

  QTemporaryDir Work;
  std::unique_ptr<TTesseraSettings> Settings;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  QPointer<TTesseraMainViewModel> ViewModel;
  QPointer<QWidget> Form;
  TTesseraMainViewPanel *Panel = nullptr;
};

} // namespace MainWindowScreenTesting
