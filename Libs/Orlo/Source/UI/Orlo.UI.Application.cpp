#include "Orlo.UI.Application.h"

#include "Orlo.UI.EditorThemes.DX.h"
#include "Orlo.UI.FontConverter.h"
#include "Orlo.UI.ImageTools.h"
#include "Orlo.UI.Scaling.h"
#include "Orlo.UI.UxGuide.Vcl.h"
#include "Orlo.WndProcHook.h"

#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {
QPointer<QWidget> &MainForm() {
  static QPointer<QWidget> Value;
  return Value;
}

/// Quits the application when the main form it watches closes.
class TMainFormWatcher : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    // A filter installed later may take the close event for itself; the form is hidden all the same.
    if ((Event->type() == QEvent::Close || Event->type() == QEvent::Hide) && Watched == MainForm().data())
      QMetaObject::invokeMethod(
          qApp,
          [Form = QPointer<QWidget>(MainForm().data())] {
            // A close that was refused leaves the form visible: only a closed main form ends the run.
            if (!Form || !Form->isVisible())
              QCoreApplication::quit();
          },
          Qt::QueuedConnection);
    return false;
  }
};

QList<QPointer<QWidget>> &OwnedForms() {
  static QList<QPointer<QWidget>> Value;
  return Value;
}

TMainFormWatcher *&Watcher() {
  static TMainFormWatcher *Value = nullptr;
  return Value;
}
} // namespace

TOrloApplication::TOrloApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}

TOrloApplication::~TOrloApplication() = default;

bool TOrloApplication::notify(QObject *Receiver, QEvent *Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    TLogging::Log(QStringLiteral("Exception in event handler (event type %1): %2")
                      .arg(static_cast<int>(Event->type()))
                      .arg(ExceptionMessage(std::current_exception())));
    HandleApplicationException();
    return false;
  }
}

QWidget *ApplicationMainForm() { return MainForm().data(); }

void SetApplicationMainForm(QWidget *Form) {
  if (MainForm())
    MainForm()->removeEventFilter(Watcher());
  MainForm() = Form;
  if (!Form)
    return;
  if (!Watcher())
    Watcher() = new TMainFormWatcher(qApp);
  Form->installEventFilter(Watcher());
}

void AdoptApplicationForm(QWidget *Form) { OwnedForms().append(Form); }

void InitializeUiFramework() {
  QGuiApplication::setQuitOnLastWindowClosed(false);
  InitializeScaling();
  InitializeUxGuide();
  InitializeImageTools();
  InitializeEditorThemeDX();
  RegisterPropertyConverter(TPropertyConverterFontToQFont::Class());
}

void FinalizeUiFramework() {
  FinalizeWndProcHook();
  FinalizeImageTools();
  FinalizeUxGuide();
  SetEditorTheme(nullptr);
  SetApplicationMainForm(nullptr);
  // Later forms first: dialogs go before the main window they may refer to.
  const QList<QPointer<QWidget>> Forms = std::exchange(OwnedForms(), {});
  for (auto It = Forms.crbegin(); It != Forms.crend(); ++It)
    delete It->data();
  delete Watcher();
  Watcher() = nullptr;
}
