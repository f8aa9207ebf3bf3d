// The application object, the program's main form and the start-up of the user-interface framework.
#pragma once

#include <QApplication>

/// The QApplication of the program: an exception thrown by an event handler (a slot, a timer, a click) is
/// reported through `HandleApplicationException` and the event loop goes on. Main thread.
class TOrloApplication : public QApplication {
  Q_OBJECT
public:
  TOrloApplication(int &Argc, char **Argv);
  ~TOrloApplication() override;
  /// Delivers Event; an exception escaping the handler is logged and handed to `HandleApplicationException`,
  /// and the event counts as not handled.
  bool notify(QObject *Receiver, QEvent *Event) override;
};

/// The main form of the program (the first view form made for a non-splash view model), or null. Forgotten
/// when it is destroyed.
QWidget *ApplicationMainForm();
/// Makes Form the main form (null forgets it). Closing the main form quits the application.
void SetApplicationMainForm(QWidget *Form);

/// Makes Form owned by the application: it is destroyed by `FinalizeUiFramework` unless destroyed before.
void AdoptApplicationForm(QWidget *Form);

/// Starts the framework after the QApplication exists, in this order: screen scaling, the layout-metrics
/// service, the image tools, the palette-following editor theme, the binding converter of stored fonts to
/// display fonts (after the binding library's converters). The application no longer quits when its last window closes (closing the splash
/// must not end the run); it quits when the main form closes. Main thread; call once.
void InitializeUiFramework();
/// Undoes `InitializeUiFramework` in reverse order.
void FinalizeUiFramework();
