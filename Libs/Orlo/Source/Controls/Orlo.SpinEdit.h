// The number box of every view: 64-bit integers, never clamped behind the user's back.
#pragma once

#include "Platform.Events.h"

#include <QAbstractSpinBox>

/// An integer box holding a 64-bit `Value`. `Min` and `Max` (32-bit) bound what the arrows and typing produce
/// when Min < Max; a value written in code is kept as it is, even outside them (no silent data change).
/// `OnChange` fires after every change of `Value`.
class TOrloSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(qint64 Value READ Value WRITE SetValue)
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TOrloSpinEdit(QWidget *Parent = nullptr);
  ~TOrloSpinEdit() override;
  qint64 Value() const { return FValue; }
  void SetValue(qint64 Value);
  int Min() const { return FMin; }
  void SetMin(int Value) { FMin = Value; }
  int Max() const { return FMax; }
  void SetMax(int Value) { FMax = Value; }
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

  void stepBy(int Steps) override;
  QValidator::State validate(QString &Input, int &Pos) const override;
  void fixup(QString &Input) const override;

protected:
  StepEnabled stepEnabled() const override;

private:
  bool Bounded() const { return FMin < FMax; }
  void TextEdited();

  qint64 FValue = 0;
  int FMin = 0;
  int FMax = 0;
  TNotifyEvent FOnChange;
};
