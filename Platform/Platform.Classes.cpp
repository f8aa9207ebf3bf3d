/*
 * Keeps text lines in one `QStringList` and announces each change with `Changed`. Methods that
 * take an index check it before they touch the list, so a refused index leaves the lines alone and
 * emits nothing. The text form is joined and split here as well.
 */
#include "Platform.Classes.h"

#include "Platform.SysUtils.h"

TStringList::TStringList(QObject *Parent) : QObject(Parent) {}

TStringList::~TStringList() = default;

void TStringList::CheckIndex(qsizetype Index, qsizetype Limit) const {
  if (Index < 0 || Index >= Limit)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

const QString &TStringList::Strings(qsizetype Index) const {
  CheckIndex(Index, FLines.size());
  return FLines[Index];
}

void TStringList::SetStrings(qsizetype Index, const QString &Value) {
  CheckIndex(Index, FLines.size());
  FLines[Index] = Value;
  emit Changed();
}

qsizetype TStringList::Add(const QString &S) {
  FLines.append(S);
  emit Changed();
  return FLines.size() - 1;
}

void TStringList::Insert(qsizetype Index, const QString &S) {
  // The limit is one past the last line, so Index equal to `Count` passes and appends.
  CheckIndex(Index, FLines.size() + 1);
  FLines.insert(Index, S);
  emit Changed();
}

void TStringList::Delete(qsizetype Index) {
  CheckIndex(Index, FLines.size());
  FLines.removeAt(Index);
  emit Changed();
}

void TStringList::Clear() {
  FLines.clear();
  emit Changed();
}

void TStringList::SetLines(const QStringList &Value) {
  FLines = Value;
  emit Changed();
}

QString TStringList::Text() const {
  QString Result;
  for (const QString &Line : FLines) {
    Result.append(Line);
    Result.append(QLatin1Char('\n'));
  }
  return Result;
}

// Start marks where the current line began. "a\r\nb\n\nc" gives "a", "b", "" and "c": CR LF counts
// as one break, two breaks in a row keep an empty line.
void TStringList::SetText(const QString &Value) {
  FLines.clear();
  qsizetype Start = 0;
  const qsizetype Len = Value.size();
  for (qsizetype Pos = 0; Pos < Len; ++Pos) {
    const QChar C = Value[Pos];
    if (C != QLatin1Char('\n') && C != QLatin1Char('\r'))
      continue;
    FLines.append(Value.mid(Start, Pos - Start));
    if (C == QLatin1Char('\r') && Pos + 1 < Len && Value[Pos + 1] == QLatin1Char('\n'))
      ++Pos;
    Start = Pos + 1;
  }
  if (Start < Len)
    FLines.append(Value.mid(Start));
  emit Changed();
}
