/*
 * Synchronises string lists and text properties by comparing their text before writing. Lists are
 * read as lines and joined with StringListText, so a TStringList object and a QStringList value
 * are compared in the same form. List to list ignores trailing blanks in the comparison, while the
 * two mixed directions drop just one final line break. A write happens only after a difference is
 * found, and it carries the source's value, not the trimmed text used for the comparison.
 */
#include "Orlo.Binding.Converters.Strings.h"

#include "Orlo.Binding.Meta.h"

#include "Orlo.System.Rtti.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace {

class TStringsConverter final : public TPropertyConverterStrings {};
class TStringsToStringConverter final : public TPropertyConverterStringsToString {};
class TStringToStringsConverter final : public TPropertyConverterStringToStrings {};

// Cuts every trailing character up to and including U+0020, so line breaks and tabs go as well as
// spaces: "a \r\n" becomes "a". Text made up only of such characters becomes empty.
QString TrimRight(const QString &Text) {
  qsizetype Length = Text.size();
  while (Length > 0 && Text.at(Length - 1).unicode() <= u' ')
    --Length;
  return Text.left(Length);
}

bool IsStringProperty(const QMetaProperty &Prop) { return IsStringKind(PropertyKind(Prop)); }

} // namespace

// CR LF is tested first, because such text also ends with LF and would otherwise keep its CR. Only
// one break goes: "a\n\n" becomes "a\n".
QString RemoveTrailingLineBreak(const QString &Text) {
  if (Text.endsWith(QStringLiteral("\r\n")))
    return Text.left(Text.size() - 2);
  if (Text.endsWith(u'\n'))
    return Text.left(Text.size() - 1);
  return Text;
}

const TPropertyConverter *TPropertyConverterStrings::Class() {
  static const TStringsConverter Instance;
  return &Instance;
}

bool TPropertyConverterStrings::Handles(const QMetaProperty &SourceProperty,
                                        const QMetaProperty &TargetProperty) const {
  return IsStringListProperty(SourceProperty) && IsStringListProperty(TargetProperty);
}

void TPropertyConverterStrings::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                                               const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  const QStringList SourceLines = ReadStringList(Source, SourceProperty);
  const QString TargetText = StringListText(ReadStringList(Target, TargetProperty));
  // Lists that differ only in trailing blank lines count as equal: "a" and "a" plus an empty line
  // both trim to "a", and nothing is written.
  if (TrimRight(TargetText) != TrimRight(StringListText(SourceLines)))
    WriteStringList(Target, TargetProperty, SourceLines);
}

const TPropertyConverter *TPropertyConverterStringsToString::Class() {
  static const TStringsToStringConverter Instance;
  return &Instance;
}

bool TPropertyConverterStringsToString::Handles(const QMetaProperty &SourceProperty,
                                                const QMetaProperty &TargetProperty) const {
  return IsStringListProperty(SourceProperty) && IsStringProperty(TargetProperty);
}

void TPropertyConverterStringsToString::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty,
                                                       QObject *Target, const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  // The lines "a" and "b" are joined as "a\nb\n" and arrive as "a\nb".
  const QString Text = RemoveTrailingLineBreak(StringListText(ReadStringList(Source, SourceProperty)));
  // The text is converted before comparing, because SameVariantValue treats different types as
  // different; a plain QString would never equal a TIdentString target.
  const QVariant NewValue = ConvertToPropertyType(QVariant(Text), TargetProperty);
  if (!SameVariantValue(NewValue, ReadProperty(Target, TargetProperty)))
    WriteProperty(Target, TargetProperty, NewValue);
}

const TPropertyConverter *TPropertyConverterStringToStrings::Class() {
  static const TStringToStringsConverter Instance;
  return &Instance;
}

bool TPropertyConverterStringToStrings::Handles(const QMetaProperty &SourceProperty,
                                                const QMetaProperty &TargetProperty) const {
  return IsStringProperty(SourceProperty) && IsStringListProperty(TargetProperty);
}

void TPropertyConverterStringToStrings::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty,
                                                       QObject *Target, const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  const QVariant Value = ReadProperty(Source, SourceProperty);
  const QString Text =
      Value.metaType() == QMetaType::fromType<TIdentString>() ? Value.value<TIdentString>().Value : Value.toString();
  // StringListText ends each line with a break, so one is removed before comparing: the target
  // lines "a" and "b" match the source text "a\nb" and stay untouched.
  if (RemoveTrailingLineBreak(StringListText(ReadStringList(Target, TargetProperty))) != Text)
    WriteStringList(Target, TargetProperty, TextToStringList(Text));
}
