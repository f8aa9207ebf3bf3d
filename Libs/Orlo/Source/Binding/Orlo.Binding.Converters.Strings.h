// Converters of string lists: list to list, list to text and text to list, by their text.
#pragma once

#include "Orlo.Binding.Converters.h"

class QString;

/// Both properties string lists (`TStringList` objects or `QStringList` values): when the two texts differ
/// after trailing white space and control characters are removed from both, the target gets the source's
/// lines.
class TPropertyConverterStrings : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterStrings() = default;
};

/// String-list source, text target: the list's text without its final line break (LF or CR LF), written when
/// it differs exactly from the target's text.
class TPropertyConverterStringsToString : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterStringsToString() = default;
};

/// Text source, string-list target: when the target's text without its final line break differs from the
/// source's text, the target's lines become those of the source's text.
class TPropertyConverterStringToStrings : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterStringToStrings() = default;
};

/// Text with one final line break (CR LF or LF) removed.
QString RemoveTrailingLineBreak(const QString &Text);
