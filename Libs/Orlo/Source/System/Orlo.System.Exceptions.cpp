/*
 * Keeps the named parameters in two parallel lists, where the same index in both belongs to one
 * parameter. Setting and reading go through one linear, case-blind search, which keeps names
 * unique.
 */
#include "Orlo.System.Exceptions.h"

ECustomException::ECustomException(const QString &Msg) : Exception(Msg) {}

QString ECustomException::ClassName() const { return QStringLiteral("ECustomException"); }

qsizetype ECustomException::IndexOfName(const QString &Name) const {
  for (qsizetype Index = 0; Index < FNames.size(); ++Index) {
    if (FNames.at(Index).compare(Name, Qt::CaseInsensitive) == 0)
      return Index;
  }
  return -1;
}

void ECustomException::SetParam(const QString &Name, const QString &Value) {
  const qsizetype Index = IndexOfName(Name);
  if (Index >= 0) {
    FValues[Index] = Value;
    return;
  }
  // Both lists must grow together, or FValues.at would be read at a wrong index. After setting
  // "File" and then "FILE", one entry named "File" holds the second value.
  FNames.append(Name);
  FValues.append(Value);
}

QString ECustomException::GetParam(const QString &Name) const {
  const qsizetype Index = IndexOfName(Name);
  return Index >= 0 ? FValues.at(Index) : QString();
}

void ECustomException::AddDataFields(QStringList &DataFields) const {
  for (qsizetype Index = 0; Index < FNames.size(); ++Index)
    DataFields.append(FNames.at(Index) + QLatin1Char('=') + FValues.at(Index));
}
