// The engine's text field classes: an empty text is a value, not null, and stored texts are read whole.
#pragma once

#include "Platform.DB.h"

/// The engine's text field (ftString). On a `TDLDataSet` with an active record the value is read straight
/// from the record data (the whole stored text, whatever the declared size); writing an empty text leaves the
/// field not null. On other datasets it behaves as the platform's string field.
class TDLStringField : public TStringField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLStringField(QObject *Owner = nullptr);
  ~TDLStringField() override;

protected:
  /// The text; the empty text for null.
  QString GetAsString() const override;
  QString GetAsWideString() const override { return GetAsString(); }
  /// The text; null for null.
  QVariant GetAsVariant() const override;
  void SetAsStringValue(const QString &Value) override;
  void SetAsWideStringValue(const QString &Value) override { SetAsStringValue(Value); }
};

/// The engine's wide text field (ftWideString): reads as `TDLStringField`; texts written (as text or as a
/// variant) are kept whole whatever `Size` is, and an empty one leaves the field not null.
class TDLWideStringField : public TWideStringField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLWideStringField(QObject *Owner = nullptr);
  ~TDLWideStringField() override;

protected:
  QString GetAsString() const override;
  QString GetAsWideString() const override { return GetAsString(); }
  QVariant GetAsVariant() const override;
  void SetAsStringValue(const QString &Value) override;
  void SetAsWideStringValue(const QString &Value) override { SetAsStringValue(Value); }
  void SetAsVariantValue(const QVariant &Value) override;
};

/// Installs `TDLStringField` for ftString and `TDLWideStringField` for ftWideString in the platform's table of
/// default field classes. Called by the library's registration; main thread.
void InitializeWideStringField();
