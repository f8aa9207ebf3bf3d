/*
 * Reads key values from a dataset and parses numbers as users type them. The two grouped parsers
 * first try the plain form and only then look at thousands separators, removing them and calling
 * the plain parser again. Results are written to the caller's variable only on success.
 */
#include "Orlo.Data.Tools.h"

#include "Orlo.Data.Utils.h"

#include "Platform.DB.h"
#include "Platform.Variants.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

bool TryStrToInt64(const QString &Text, qint64 &Value) {
  bool Ok = false;
  const qint64 Result = Text.trimmed().toLongLong(&Ok, 10);
  if (Ok)
    Value = Result;
  return Ok;
}

// A number with Settings' decimal separator and no grouping.
bool TryStrToFloat(const QString &Text, double &Value, const TNumberFormat &Settings) {
  QString Work = Text.trimmed();
  if (Work.isEmpty())
    return false;
  // With "," as decimal separator a "." in the text is refused, so "1.5" fails instead of being
  // read as one and a half.
  if (Settings.DecimalSeparator != u'.') {
    if (Work.contains(u'.'))
      return false;
    Work.replace(Settings.DecimalSeparator, u'.');
  }
  bool Ok = false;
  const double Result = QLocale::c().toDouble(Work, &Ok);
  // Texts that parse as infinity or NaN are turned down here.
  if (!Ok || !std::isfinite(Result))
    return false;
  Value = Result;
  return true;
}

bool InParentheses(const QString &Text) { return Text.size() >= 2 && Text.startsWith(u'(') && Text.endsWith(u')'); }

} // namespace

TVariantDynArray GetFieldValues(TDataSet *DataSet, const QString &FieldNames) {
  QStringList Names;
  SplitIdentifierList(FieldNames, Names, u';');
  TVariantDynArray Result;
  Result.reserve(Names.size());
  for (const QString &Name : std::as_const(Names))
    Result.append(DataSet->FieldByName(Name)->AsVariant());
  return Result;
}

TVariantDynArray VarToVariantDynArray(const QVariant &Value) {
  if (VarIsNull(Value))
    return {};
  if (Value.typeId() == QMetaType::QVariantList)
    return Value.toList();
  return {Value};
}

bool TryStrToInt64Grouped(const QString &Text, qint64 &Value, const TNumberFormat &Settings) {
  if (TryStrToInt64(Text, Value))
    return true;
  const QChar Separator = Settings.ThousandSeparator;
  qsizetype Previous = -1;
  qsizetype Last = -1;
  for (qsizetype Index = 0; Index < Text.size(); ++Index) {
    if (Text[Index] != Separator)
      continue;
    // Neighbouring separators must be four positions apart: in "1,234,567" they stand at 1 and 5,
    // while "1,23,456" fails.
    if (Previous >= 0 && Index - Previous != 4)
      return false;
    Previous = Last = Index;
  }
  // A text without a separator already failed the plain attempt, and the last group must have
  // three digits.
  if (Last < 0 || Text.size() - Last - 1 != 3)
    return false;
  QString Plain = Text;
  Plain.remove(Separator);
  return TryStrToInt64(Plain, Value);
}

bool TryStrToFloatEx(const QString &Text, double &Value, const TNumberFormat &Settings) {
  if (TryStrToFloat(Text, Value, Settings))
    return true;
  const QString Trimmed = Text.trimmed();
  QString IntegerPart = InParentheses(Trimmed) ? Trimmed.mid(1, Trimmed.size() - 2) : Trimmed;
  if (const qsizetype Decimal = IntegerPart.indexOf(Settings.DecimalSeparator); Decimal >= 0)
    IntegerPart.truncate(Decimal);
  IntegerPart.remove(Settings.ThousandSeparator);
  qint64 Ignored = 0;
  // Requiring a plain integer before the decimal separator keeps forms such as "1,234e5" out once
  // the separators are removed.
  if (!TryStrToInt64(IntegerPart, Ignored))
    return false;
  QString Plain = Trimmed;
  Plain.remove(Settings.ThousandSeparator);
  if (TryStrToFloat(Plain, Value, Settings))
    return true;
  // For "(1,234.50)" the integer part checked above is "1234", Plain is "(1234.50)", and the text
  // inside gives 1234.5, which is negated.
  if (!InParentheses(Plain))
    return false;
  double Inner = 0;
  if (!TryStrToFloat(Plain.mid(1, Plain.size() - 2), Inner, Settings))
    return false;
  Value = -Inner;
  return true;
}
