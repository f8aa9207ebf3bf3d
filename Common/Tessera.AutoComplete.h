// The code templates shared by all SQL editors: a stand-in with the switch and the template text.
#pragma once

#include <QObject>
#include <QString>

/// The process-wide code templates. For now it keeps `Enabled` and `Text`, which the settings are bound to;
/// expanding templates comes later. Main thread.
class TAutoComplete : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
  Q_INVOKABLE explicit TAutoComplete(QObject *Parent = nullptr);
  ~TAutoComplete() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  /// The template list in its text form.
  const QString &Text() const { return FText; }
  void SetText(const QString &Value) { FText = Value; }

private:
  bool FEnabled = true;
  QString FText;
};

/// The process-wide code templates, made on first use; lives until `FinalizeAutoComplete`. Main thread.
TAutoComplete *GlobalAutoComplete();
/// Frees the process-wide code templates (a later `GlobalAutoComplete` makes new ones).
void FinalizeAutoComplete();
