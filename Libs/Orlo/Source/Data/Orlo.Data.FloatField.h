// The engine's floating-point and currency field classes, which carry the scale of their declared type.
#pragma once

#include "Platform.DB.h"

/// The text the sqlite3 program gives a REAL: at most Digits significant digits (15 unless told), the shortest
/// of the fixed and exponent forms as printf's "%g" chooses, always with a decimal point ("3.0", "5000000.0",
/// "1.0e+20", "1.5e-07"); "." as separator whatever the locale; 0.0 for either zero; "Inf", "-Inf", "NaN".
QString RealToSQLiteText(double Value, int Digits = 15);

/// The engine's floating-point field (ftFloat): the platform's field with a `Scale` (the digits after the
/// point of a declared type such as NUMERIC(10,2); -1 at creation). Its text without a format is the REAL's
/// text of the sqlite3 program (`RealToSQLiteText`) with `Precision` significant digits.
class TDLFloatField : public TFloatField {
  Q_OBJECT
  Q_PROPERTY(int Scale READ Scale WRITE SetScale)
public:
  Q_INVOKABLE explicit TDLFloatField(QObject *Owner = nullptr);
  ~TDLFloatField() override;

  int Scale() const { return FScale; }
  /// Clamps Value to 0 .. `Precision`; a changed value is stored and announced to the dataset
  /// (`dePropertyChange`).
  void SetScale(int Value);
  /// The display text the field would give Value: by `DisplayFormat`, else the general form.
  QString DisplayTextOf(double Value) const;

protected:
  QString GetText(bool DisplayText) const override;

private:
  QString FormattedText(double Value, const QString &Format) const;

  int FScale = -1;
};

/// The engine's currency field (ftCurrency): the platform's field with a `Scale` (-1 at creation: the locale's
/// currency digits). Its display text without a format is the locale's currency text, its edit text the fixed
/// form, both with `Scale` decimals.
class TDLCurrencyField : public TCurrencyField {
  Q_OBJECT
  Q_PROPERTY(int Scale READ Scale WRITE SetScale)
public:
  Q_INVOKABLE explicit TDLCurrencyField(QObject *Owner = nullptr);
  ~TDLCurrencyField() override;

  int Scale() const { return FScale; }
  /// Lowers Value to `Precision` when above it (a negative value stays); a changed value is stored and
  /// announced to the dataset (`dePropertyChange`).
  void SetScale(int Value);

protected:
  QString GetText(bool DisplayText) const override;

private:
  int FScale = -1;
};

/// Installs `TDLFloatField` for ftFloat and `TDLCurrencyField` for ftCurrency in the platform's table of
/// default field classes. Called by the library's registration; main thread.
void InitializeFloatField();
