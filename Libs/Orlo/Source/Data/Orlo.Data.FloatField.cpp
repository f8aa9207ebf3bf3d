/*
 * Gives REAL and currency fields their text and keeps the scale of each. Both GetText methods
 * answer an empty text for null, then take a format from FormatFor. A format that is set goes to
 * the platform's FormatValue; without one the float field falls back on RealToSQLiteText, which
 * ignores the locale, and the currency field on the system locale. A changed scale is announced
 * through AnnounceChange.
 */
#include "Orlo.Data.FloatField.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The user's locale without thousands separators (the fixed and general forms have none).
QLocale PlainLocale() {
  QLocale Locale = QLocale::system();
  Locale.setNumberOptions(Locale.numberOptions() | QLocale::OmitGroupSeparator);
  return Locale;
}

void AnnounceChange(TField *Field) {
  // A field without a dataset, or with a closed one, changes silently.
  if (TDataSet *DataSet = Field->DataSet(); DataSet && DataSet->Active())
    DataSet->DataEvent(dePropertyChange);
}

// The format chosen for a text: the display format, or the edit format when editing and one is set.
QString FormatFor(const TField &Field, bool DisplayText) {
  // The `||` binds tighter than `?:`, so an edit text without an edit format uses the display
  // format; the result is empty only when that one is empty too.
  return DisplayText || Field.EditFormat().isEmpty() ? Field.DisplayFormat() : Field.EditFormat();
}

// The locale's currency digits: those its currency text of 0 shows after the decimal point.
int CurrencyDigits(const QLocale &Locale) {
  const QString Text = Locale.toCurrencyString(0.0);
  const qsizetype Point = Text.indexOf(Locale.decimalPoint());
  if (Point < 0)
    return 0;
  int Count = 0;
  // Counting stops at the first non-digit, so a trailing symbol does not matter: "0,00 €" gives 2.
  for (qsizetype I = Point + Locale.decimalPoint().size(); I < Text.size() && Text[I].isDigit(); ++I)
    ++Count;
  return Count;
}

} // namespace

QString RealToSQLiteText(double Value, int Digits) {
  if (std::isnan(Value))
    return QStringLiteral("NaN");
  // Infinities must leave here, since to_chars would write "inf" and the ".0" below would be added
  // to it.
  if (std::isinf(Value))
    return Value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
  // The engine writes no sign for a zero.
  if (Value == 0)
    return QStringLiteral("0.0");
  // printf's "%g" in the C locale, whatever the program's locale is.
  char Buffer[64];
  const std::to_chars_result End =
      std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::general, std::clamp(Digits, 1, 17));
  QString Text = QString::fromLatin1(Buffer, End.ptr - Buffer);
  const qsizetype Exponent = Text.indexOf(u'e');
  const qsizetype MantissaEnd = Exponent < 0 ? Text.size() : Exponent;
  // A whole number gets its ".0" before the exponent, not at the end: "3" becomes "3.0" and
  // "1e+20" becomes "1.0e+20".
  if (!QStringView(Text).left(MantissaEnd).contains(u'.'))
    Text.insert(MantissaEnd, QStringLiteral(".0"));
  return Text;
}

TDLFloatField::TDLFloatField(QObject *Owner) : TFloatField(Owner) {}
TDLFloatField::~TDLFloatField() = default;

void TDLFloatField::SetScale(int Value) {
  // With a precision of 15, 20 is stored as 15 and -1 as 0, so the initial -1 cannot be set again
  // here.
  Value = std::min(std::max(Value, 0), Precision());
  if (Value == FScale)
    return;
  FScale = Value;
  AnnounceChange(this);
}

QString TDLFloatField::GetText(bool DisplayText) const {
  if (IsNull())
    return QString();
  return FormattedText(AsFloat(), FormatFor(*this, DisplayText));
}

QString TDLFloatField::DisplayTextOf(double Value) const { return FormattedText(Value, DisplayFormat()); }

QString TDLFloatField::FormattedText(double Value, const QString &Format) const {
  if (!Format.isEmpty())
    return FormatValue(QVariant(Value), Format);
  return RealToSQLiteText(Value, Precision());
}

TDLCurrencyField::TDLCurrencyField(QObject *Owner) : TCurrencyField(Owner) {}
TDLCurrencyField::~TDLCurrencyField() = default;

void TDLCurrencyField::SetScale(int Value) {
  // There is no lower bound, because a negative scale selects the locale's currency digits in
  // GetText.
  Value = std::min(Value, Precision());
  if (Value == FScale)
    return;
  FScale = Value;
  AnnounceChange(this);
}

QString TDLCurrencyField::GetText(bool DisplayText) const {
  if (IsNull())
    return QString();
  const double Value = AsFloat();
  const QString Format = FormatFor(*this, DisplayText);
  if (!Format.isEmpty())
    return FormatValue(QVariant(Value), Format);
  const QLocale Locale = QLocale::system();
  // Qt itself takes a negative precision as the locale's own digits, so FScale goes in unchanged;
  // the fixed form below has no such rule and needs CurrencyDigits.
  if (DisplayText)
    return Locale.toCurrencyString(Value, QString(), FScale);
  const int Decimals = FScale >= 0 ? FScale : CurrencyDigits(Locale);
  return PlainLocale().toString(Value, 'f', Decimals);
}

void InitializeFloatField() {
  SetDefaultFieldClass(ftFloat, &TDLFloatField::staticMetaObject);
  SetDefaultFieldClass(ftCurrency, &TDLCurrencyField::staticMetaObject);
}
