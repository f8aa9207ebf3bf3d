/*
 * Holds the state of a question answered by typed text or by one entry of a list; whether the
 * copied list has entries decides which field the constructor fills and Answer reads.
 */
#include "Tessera.GenericTextInputViewModel.h"

TGenericTextInputViewModel::TGenericTextInputViewModel(const QString &Caption, const QString &Prompt,
                                                       const QStringList *Values, const QString &Value,
                                                       QObject *Parent)
    : QObject(Parent), FCaption(Caption), FPrompt(Prompt), FValues(Values ? *Values : QStringList()) {
  if (HasPickList())
    FItemIndex = static_cast<int>(FValues.indexOf(Value));
  else
    FText = Value;
}

void TGenericTextInputViewModel::SetText(const QString &Value) {
  if (Value == FText)
    return;
  FText = Value;
  emit TextChanged();
}

void TGenericTextInputViewModel::SetItemIndex(int Value) {
  // Normalized before the comparison: with nothing picked, index 7 in a list of three becomes -1
  // and emits no signal.
  if (Value < 0 || Value >= FValues.size())
    Value = -1;
  if (Value == FItemIndex)
    return;
  FItemIndex = Value;
  emit ItemIndexChanged();
}

QString TGenericTextInputViewModel::Answer() const {
  if (!HasPickList())
    return FText;
  return FItemIndex >= 0 ? FValues[FItemIndex] : QString();
}
