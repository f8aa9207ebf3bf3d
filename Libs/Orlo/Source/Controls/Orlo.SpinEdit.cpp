/*
 * Keeps the accepted number in FValue apart from the text being typed. Arrows go through SetValue,
 * typing through TextEdited, and both store the number before firing `OnChange`. Text that is
 * unfinished or out of bounds leaves FValue alone.
 */
#include "Orlo.SpinEdit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

TOrloSpinEdit::TOrloSpinEdit(QWidget *Parent) : QAbstractSpinBox(Parent) {
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textEdited, this, &TOrloSpinEdit::TextEdited);
}

TOrloSpinEdit::~TOrloSpinEdit() = default;

void TOrloSpinEdit::SetValue(qint64 Value) {
  const QString Text = QString::number(Value);
  // Done even for an unchanged value, so a typed "007" becomes "7". setText does not emit
  // textEdited, so TextEdited is not re-entered.
  if (lineEdit()->text() != Text)
    lineEdit()->setText(Text);
  if (Value == FValue)
    return;
  FValue = Value;
  FOnChange(this);
}

void TOrloSpinEdit::stepBy(int Steps) {
  qint64 Next = FValue;
  // Compares before adding, since the sum could overflow: 2 below the maximum, a step of 5 stops
  // at the maximum.
  if (Steps > 0)
    Next = FValue > std::numeric_limits<qint64>::max() - Steps ? std::numeric_limits<qint64>::max() : FValue + Steps;
  else if (Steps < 0)
    Next = FValue < std::numeric_limits<qint64>::min() - Steps ? std::numeric_limits<qint64>::min() : FValue + Steps;
  // A value of 500 set in code with bounds 0 to 100 steps up to 100.
  if (Bounded())
    Next = std::clamp<qint64>(Next, FMin, FMax);
  SetValue(Next);
}

QAbstractSpinBox::StepEnabled TOrloSpinEdit::stepEnabled() const {
  if (isReadOnly())
    return StepNone;
  if (!Bounded())
    return StepUpEnabled | StepDownEnabled;
  StepEnabled Result = StepNone;
  if (FValue < FMax)
    Result |= StepUpEnabled;
  if (FValue > FMin)
    Result |= StepDownEnabled;
  return Result;
}

QValidator::State TOrloSpinEdit::validate(QString &Input, int &) const {
  if (Input.isEmpty() || Input == QLatin1String("-"))
    return QValidator::Intermediate;
  bool Ok = false;
  const qint64 Value = Input.toLongLong(&Ok);
  if (!Ok)
    return QValidator::Invalid;
  // Intermediate, not Invalid, lets typing go on: with `Min` 10, "5" may become "50".
  if (Bounded() && (Value < FMin || Value > FMax))
    return QValidator::Intermediate;
  return QValidator::Acceptable;
}

// Puts the last accepted number back in place of unfinished text.
void TOrloSpinEdit::fixup(QString &Input) const { Input = QString::number(FValue); }

void TOrloSpinEdit::TextEdited() {
  bool Ok = false;
  const qint64 Value = lineEdit()->text().toLongLong(&Ok);
  if (Ok && (!Bounded() || (Value >= FMin && Value <= FMax)) && Value != FValue) {
    FValue = Value;
    FOnChange(this);
  }
}
