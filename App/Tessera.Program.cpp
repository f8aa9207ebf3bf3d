#include "Tessera.Program.h"

#include "Tessera.MainFormFactory.h"

#include "Orlo.Binding.Registration.h"
#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.Dialogs.Registration.h"
#include "Orlo.EditorModel.Registration.h"
#include "Orlo.Localization.h"
#include "Orlo.SynEdit.Registration.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.LogFile.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Registration.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.Application.h"
#include "Orlo.UI.FirstPaint.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"
#include "Orlo.UI.ViewFactory.h"
#include "Orlo.UI.ViewModel.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.DatabaseDialogs.h"
#include "Tessera.DesignViewModel.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.Registration.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.Settings.h"
#include "Tessera.SettingsFile.h"
#include "Tessera.SettingsViewHook.h"

#include "Platform.CrashReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

TSplashRoutines &Splash() {
  static TSplashRoutines Value;
  return Value;
}

TSettingsFileRoutines &SettingsFile() {
  static TSettingsFileRoutines Value{&LoadTesseraSettings, &SaveTesseraSettings};
  return Value;
}

int TerminationPipe[2] = {-1, -1};

void TerminationSignalHandler(int) {
  const int SavedErrno = errno;
  const char Byte = 1;
  // A full pipe already holds a request: losing this byte loses nothing.
  [[maybe_unused]] const ssize_t Written = ::write(TerminationPipe[1], &Byte, 1);
  errno = SavedErrno;
}

/// While it lives, SIGTERM and SIGINT ask the main form to close, as its close box does: the signal handler
/// only writes to a pipe, and the main thread's event loop does the closing.
class TTerminationRequests {
public:
  TTerminationRequests() {
    if (::pipe2(TerminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    FNotifier = std::make_unique<QSocketNotifier>(TerminationPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [] {
      char Bytes[16];
      while (::read(TerminationPipe[0], Bytes, sizeof(Bytes)) > 0) {
      }
      TLogging::Log(QStringLiteral("Termination requested"));
      if (QWidget *Form = ApplicationMainForm())
        Form->close();
      else
        QCoreApplication::quit();
    });
    struct sigaction Action = {};
    Action.sa_handler = &TerminationSignalHandler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, &FPreviousTerm);
    sigaction(SIGINT, &Action, &FPreviousInt);
    FInstalled = true;
  }
  ~TTerminationRequests() {
    if (FInstalled) {
      sigaction(SIGTERM, &FPreviousTerm, nullptr);
      sigaction(SIGINT, &FPreviousInt, nullptr);
    }
    FNotifier.reset();
    for (int &Fd : TerminationPipe) {
      if (Fd >= 0)
        ::close(Fd);
      Fd = -1;
    }
  }
  TTerminationRequests(const TTerminationRequests &) = delete;
  TTerminationRequests &operator=(const TTerminationRequests &) = delete;

private:
  std::unique_ptr<QSocketNotifier> FNotifier;
  struct sigaction FPreviousTerm = {};
  struct sigaction FPreviousInt = {};
  bool FInstalled = false;
};

/// Frees the main view model on every way out of the body, unless its window's closing freed it already.
class TMainViewModelGuard {
public:
  explicit TMainViewModelGuard(TViewModel *ViewModel) : FViewModel(ViewModel) {}
  ~TMainViewModelGuard() {
    // A view model that asked to be freed (`ViewClose`) goes first, the normal way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete FViewModel.data();
  }
  TMainViewModelGuard(const TMainViewModelGuard &) = delete;
  TMainViewModelGuard &operator=(const TMainViewModelGuard &) = delete;

private:
  QPointer<TViewModel> FViewModel;
};

QElapsedTimer &SinceMain() {
  static QElapsedTimer Timer;
  return Timer;
}

// With TM_REPORT_FIRST_PAINT set, the start-up benchmark's probe: once the main window has been painted for the
// first time, one line on standard output gives the time since main() and the monotonic clock (which a
// starter can compare with its own reading to include the loading of the program), and the process ends at
// once, writing nothing (no settings file, no log end).
void ReportFirstPaintAndQuit(QWidget *Form) {
  if (!Form || !qEnvironmentVariableIsSet("TM_REPORT_FIRST_PAINT"))
    return;
  CallAfterFirstPaint(
      Form,
      [] {
        timespec Now = {};
        clock_gettime(CLOCK_MONOTONIC, &Now);
        std::printf("first paint: %.1f ms after main, monotonic %lld ns\n", double(SinceMain().nsecsElapsed()) / 1e6,
                    static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
      },
      600000, true);
}

// True from the start of the log file to the end of `FinalizeProgram`.
bool ProgramInitialized = false;

// A start that hands its arguments to a running instance ends the process inside the main view model's
// construction (std::exit): its log is still closed with "Program stopped".
void StopLogFileAtExit() {
  if (!ProgramInitialized)
    return;
  try {
    StopLogFile();
  } catch (...) {
  }
}

} // namespace

void SetSplashRoutines(TSplashRoutines Routines) { Splash() = std::move(Routines); }

const TSplashRoutines &SplashRoutines() { return Splash(); }

void SetSettingsFileRoutines(TSettingsFileRoutines Routines) { SettingsFile() = std::move(Routines); }

const TSettingsFileRoutines &SettingsFileRoutines() { return SettingsFile(); }

bool IsSplashSuppressed(const QStringList &Arguments) {
  for (const QString &Argument : Arguments)
    if (Argument.compare(QLatin1String("-ns"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void InitializeProgram() {
  RegisterOrloSystem();
  RegisterOrloBinding();
  RegisterOrloData();
  RegisterOrloEditorModel();
  RegisterTesseraCommon();
  ProgramInitialized = true;
  // Registered after the log file's own state exists, so that it runs before that state is destroyed.
  static const bool AtExitRegistered = std::atexit(&StopLogFileAtExit) == 0;
  (void)AtExitRegistered;
  // From here a dying program leaves its report in the log of the run as well.
  if (const std::shared_ptr<TFileLogger> Logger = FileLogger())
    SetCrashReportFile(Logger->FilePath());
  InitializeDesignViewModel();
  InstallSettingsViewHook();
  InitializeTesseraSettings();
  if (SettingsFile().Load)
    SettingsFile().Load();
  InitializeUiFramework();
  RegisterOrloSynEdit();
  RegisterOrloControls();
  RegisterOrloDialogs();
  RegisterOrloObjectEditor();
  RegisterDatabaseDialogs();
  RegisterTesseraMainView();
  InitializeMainViewFactory();
  RegisterMainFormFactoryIfMissing();
}

void FinalizeProgram() {
  FinalizeMainViewFactory();
  UnregisterOrloObjectEditor();
  UnregisterOrloDialogs();
  UnregisterOrloSynEdit();
  FinalizeUiFramework();
  if (SettingsFile().Store)
    SettingsFile().Store();
  FinalizeTesseraSettings();
  UninstallSettingsViewHook();
  FinalizeDesignViewModel();
  UnregisterTesseraCommon();
  ProgramInitialized = false;
  UnregisterOrloEditorModel();
  UnregisterOrloData();
  UnregisterOrloBinding();
  UnregisterOrloSystem();
  TLogging::SetLoggingReady(false);
}

void SetupLanguage() {
  TLocalizer *Localization = Localizer();
  Localization->LoadLanguages();
  const std::shared_ptr<ITesseraBaseSettings> Settings = GetService<ITesseraBaseSettings>();
  if (Settings->Language().isEmpty())
    Settings->SetLanguage(QStringLiteral("English"));
  Localization->FCurrentLanguage = Settings->Language();
  Localization->FLanguage = Settings->Language();
}

void RunProgram(const QStringList &Arguments) {
  SetupLanguage();
  // The application object needs no further set-up: Qt's defaults already give the main form its task bar
  // entry and modal windows their parents.
  TLogging::SetLoggingReady(true);
  const bool WithSplash = !IsSplashSuppressed(Arguments);
  if (WithSplash && Splash().Make)
    Splash().Make();

  TTesseraMainViewModel::SetSplashShower(WithSplash ? Splash().Show : std::function<void()>());
  struct TResetShower {
    ~TResetShower() { TTesseraMainViewModel::SetSplashShower({}); }
  } ResetShower;
  std::unique_ptr<TViewModel> Created;
  QObject *View = nullptr;
  CreateViewModelAndView(&TTesseraMainViewModel::staticMetaObject, Created, View);
  // From here the main form's closing frees the view model (`ViewClose`); the guard frees what is left.
  const TMainViewModelGuard ViewModel(Created.release());

  const TTerminationRequests Termination;
  if (QWidget *Form = ApplicationMainForm()) {
    ReportFirstPaintAndQuit(Form);
    Form->show();
  }
  QApplication::exec();
}

void RunProgram() { RunProgram(QCoreApplication::arguments().mid(1)); }

int TesseraMain(int &Argc, char **Argv) {
  SinceMain().start();
  InstallCrashReport();
  TOrloApplication Application(Argc, Argv);
  try {
    InitializeProgram();
    RunProgram();
    FinalizeProgram();
    return 0;
  } catch (...) {
    const QString Message = ExceptionMessage(std::current_exception());
    // The lines still queued for the log file go first, so that the report ends the file.
    try {
      StopLogFile();
    } catch (...) {
    }
    WriteCrashReport(Message.isEmpty() ? ExceptionClassName(std::current_exception()) : Message);
    return 1;
  }
}
