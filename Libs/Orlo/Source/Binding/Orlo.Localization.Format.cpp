/*
 * Expands a format string in one pass from left to right: literal characters are copied, and each
 * "%" specifier is parsed, matched with an argument, converted and padded. One argument cursor is
 * shared by values, "*" amounts and explicit indexes, so the order in which a specifier's parts
 * are read decides which argument each gets. Arguments are reached through a bounds-checked fetch,
 * and a mismatch in kind ends the whole call with EConvertError and no partial result.
 */
#include "Orlo.Localization.Format.h"

#include "Platform.SysUtils.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

class TFormatter {
public:
  TFormatter(const QString &Fmt, const QList<TFormatArg> &Args) : FFmt(Fmt), FArgs(Args) {}

  QString Run() {
    QString Result;
    qsizetype Pos = 0;
    while (Pos < FFmt.size()) {
      const QChar C = FFmt.at(Pos);
      if (C != u'%') {
        Result += C;
        ++Pos;
        continue;
      }
      if (Pos + 1 < FFmt.size() && FFmt.at(Pos + 1) == u'%') {
        Result += u'%';
        Pos += 2;
        continue;
      }
      Result += Specifier(Pos);
    }
    return Result;
  }

private:
  [[noreturn]] void Invalid() const {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(FFmt));
  }

  // Fetches the argument at the cursor and moves on. Start and End delimit the specifier as far as
  // it was read, for the message.
  const TFormatArg &NextArg(qsizetype Start, qsizetype End) {
    if (FArgIndex >= FArgs.size())
      throw EConvertError(QStringLiteral("No argument for format '%1'").arg(FFmt.mid(Start, End - Start)));
    return FArgs.at(FArgIndex++);
  }

  std::optional<int> Number(qsizetype &Pos) {
    qint64 Value = 0;
    const qsizetype Start = Pos;
    while (Pos < FFmt.size() && FFmt.at(Pos).isDigit() && FFmt.at(Pos).unicode() < 128) {
      Value = Value * 10 + (FFmt.at(Pos).unicode() - u'0');
      // Checked after each digit, so Value stays far below overflow however long the digit run is;
      // an index is held to the same limit.
      if (Value > MaxFormatWidth)
        Invalid();
      ++Pos;
    }
    if (Pos == Start)
      return std::nullopt;
    return static_cast<int>(Value);
  }

  /// A width or precision: digits, or "*" for the next argument (an integer).
  std::optional<int> Amount(qsizetype Start, qsizetype &Pos) {
    if (Pos < FFmt.size() && FFmt.at(Pos) == u'*') {
      ++Pos;
      const TFormatArg &Arg = NextArg(Start, Pos);
      // An unsigned argument is refused here, even when its value would fit.
      if (Arg.Kind() != TFormatArg::TKind::Integer && Arg.Kind() != TFormatArg::TKind::Int64)
        Invalid();
      if (Arg.Integer() > MaxFormatWidth)
        Invalid();
      // A negative amount counts as 0.
      return static_cast<int>(std::max<qint64>(Arg.Integer(), 0));
    }
    return Number(Pos);
  }

  // Pos enters on the "%" and leaves behind the type letter. With arguments 5 and 42, "%1:-6.4d"
  // reads 1 as the index, then left alignment, width 6 and precision 4, and gives "0042" followed
  // by two spaces.
  QString Specifier(qsizetype &Pos) {
    const qsizetype Start = Pos;
    ++Pos;
    std::optional<int> Width = Amount(Start, Pos);
    if (Pos < FFmt.size() && FFmt.at(Pos) == u':') {
      // What was read is the argument index.
      if (!Width)
        Width = 0;
      FArgIndex = *Width;
      ++Pos;
      // Clears the index so that a width can still be read below.
      Width.reset();
    }
    bool Left = false;
    if (Pos < FFmt.size() && FFmt.at(Pos) == u'-') {
      Left = true;
      ++Pos;
    }
    if (!Width)
      Width = Amount(Start, Pos);
    std::optional<int> Precision;
    if (Pos < FFmt.size() && FFmt.at(Pos) == u'.') {
      ++Pos;
      Precision = Amount(Start, Pos);
      if (!Precision)
        Precision = 0;
    }
    if (Pos >= FFmt.size())
      Invalid();
    const char16_t Type = AsciiLowerChar(FFmt.at(Pos).unicode());
    // Moved on first so that a missing-argument message includes the type letter.
    ++Pos;
    const TFormatArg &Arg = NextArg(Start, Pos);
    QString Text = Convert(Type, Arg, Precision);
    const int Pad = Width.value_or(0) - static_cast<int>(Text.size());
    if (Pad > 0)
      Text = Left ? Text + QString(Pad, u' ') : QString(Pad, u' ') + Text;
    return Text;
  }

  // The sign does not count towards the precision: -7 with precision 3 gives "-007".
  static QString ZeroPad(QString Digits, std::optional<int> Precision) {
    const bool Negative = Digits.startsWith(u'-');
    if (Negative)
      Digits.remove(0, 1);
    if (Precision && Digits.size() < *Precision)
      Digits = QString(*Precision - Digits.size(), u'0') + Digits;
    return Negative ? u'-' + Digits : Digits;
  }

  // Precision counts all significant digits, so one fewer goes after the point: 1500 with
  // precision 3 is first "1.50E+03", then "1.50E+003".
  static QString Scientific(double Value, int Precision) {
    // The platform writes "d.dddE+ddd": at least three exponent digits, always signed.
    QString Text = QString::number(Value, 'E', std::max(Precision - 1, 0));
    const qsizetype E = Text.indexOf(u'E');
    // Infinity and NaN have no exponent to extend.
    if (E < 0)
      return Text;
    QString Exponent = Text.mid(E + 2);
    while (Exponent.size() < 3)
      Exponent.prepend(u'0');
    return Text.left(E + 2) + Exponent;
  }

  static QString General(double Value, int Precision) {
    QString Text = QString::number(Value, 'G', Precision);
    return Text;
  }

  // Boolean arguments fit no type letter, and an integer is not accepted for a floating-point
  // type.
  QString Convert(char16_t Type, const TFormatArg &Arg, std::optional<int> Precision) {
    using K = TFormatArg::TKind;
    const bool IsInteger = Arg.Kind() == K::Integer || Arg.Kind() == K::Int64;
    const bool IsUnsigned = Arg.Kind() == K::Unsigned;
    switch (Type) {
    case u'd':
      if (IsInteger)
        return ZeroPad(QString::number(Arg.Integer()), Precision);
      if (IsUnsigned)
        return ZeroPad(QString::number(Arg.Unsigned()), Precision);
      Invalid();
    case u'u':
      if (IsUnsigned)
        return ZeroPad(QString::number(Arg.Unsigned()), Precision);
      // Narrowed to 32 bits first, so -1 gives 4294967295 rather than the 64-bit value.
      if (Arg.Kind() == K::Integer)
        return ZeroPad(QString::number(static_cast<quint32>(Arg.Integer())), Precision);
      if (Arg.Kind() == K::Int64)
        return ZeroPad(QString::number(static_cast<quint64>(Arg.Integer())), Precision);
      Invalid();
    case u'x': {
      quint64 Value = 0;
      if (IsUnsigned)
        Value = Arg.Unsigned();
      else if (Arg.Kind() == K::Integer)
        Value = static_cast<quint32>(Arg.Integer());
      else if (Arg.Kind() == K::Int64)
        Value = static_cast<quint64>(Arg.Integer());
      else
        Invalid();
      return ZeroPad(QString::number(Value, 16).toUpper(), Precision);
    }
    case u'e':
      if (Arg.Kind() != K::Float)
        Invalid();
      return Scientific(Arg.Float(), Precision.value_or(15));
    case u'f':
      if (Arg.Kind() != K::Float)
        Invalid();
      return QString::number(Arg.Float(), 'f', Precision.value_or(2));
    case u'g':
      if (Arg.Kind() != K::Float)
        Invalid();
      return General(Arg.Float(), Precision.value_or(15));
    case u'n': {
      if (Arg.Kind() != K::Float)
        Invalid();
      QLocale Locale = QLocale::c();
      // The C locale omits group separators by default; resetting the options turns them on, so
      // 1234.5 gives "1,234.50".
      Locale.setNumberOptions(QLocale::DefaultNumberOptions);
      return Locale.toString(Arg.Float(), 'f', Precision.value_or(2));
    }
    case u'm':
      if (Arg.Kind() != K::Float)
        Invalid();
      return QString::number(Arg.Float(), 'f', Precision.value_or(2));
    case u'p':
      if (Arg.Kind() != K::Pointer)
        Invalid();
      return QStringLiteral("%1").arg(Arg.Unsigned(), 16, 16, QLatin1Char('0')).toUpper();
    case u's':
      if (Arg.Kind() != K::String && Arg.Kind() != K::Char)
        Invalid();
      return Precision ? Arg.Text().left(*Precision) : Arg.Text();
    default:
      Invalid();
    }
  }

  // References only: the formatter must not outlive the call that supplied both.
  const QString &FFmt;
  const QList<TFormatArg> &FArgs;
  qsizetype FArgIndex = 0;
};

} // namespace

QString Format(const QString &Fmt, const QList<TFormatArg> &Args) { return TFormatter(Fmt, Args).Run(); }
