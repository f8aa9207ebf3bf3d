/*
 * Loads a small INI file in the constructor and answers lookups from a hash of sections, each a
 * hash of keys to text. Names pass through AsciiLowerCase both when stored and when looked up, and
 * the two sides must stay in step. ReadBool rests on ReadInteger and that on ReadString, so a
 * missing entry falls back to the caller's default at every level.
 */
#include "Platform.IniFiles.h"
#include "Platform.SysUtils.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A start-up file is a few lines; anything larger is not one of ours and is not read whole into memory.
constexpr qint64 MaxIniFileSize = 1024 * 1024;

// Removes one matching outer pair: 'a' becomes a, while "a' stays as it is. The size check keeps
// front() off empty text and leaves a lone quote alone.
QString Unquote(const QString &Value) {
  if (Value.size() < 2)
    return Value;
  const QChar First = Value.front();
  if ((First == QLatin1Char('"') || First == QLatin1Char('\'')) && Value.back() == First)
    return Value.mid(1, Value.size() - 2);
  return Value;
}

} // namespace

TIniFile::TIniFile(const QString &FileName) : FFileName(FileName) {
  if (FileName.isEmpty())
    return;
  // A FIFO or device would block or never end: only regular files are read.
  const QFileInfo Info(FileName);
  if (!Info.isFile() || Info.size() > MaxIniFileSize)
    return;
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    return;
  // The cap holds even if the file grows after the size check.
  QByteArray Bytes = File.read(MaxIniFileSize);
  if (Bytes.startsWith("\xEF\xBB\xBF"))
    Bytes.remove(0, 3);
  FLoaded = true;
  Parse(QString::fromUtf8(Bytes));
}

void TIniFile::Parse(const QString &Text) {
  QHash<QString, QString> *Current = nullptr;
  const QStringList Lines = Text.split(QLatin1Char('\n'));
  for (const QString &RawLine : Lines) {
    // Trimming also drops the carriage return left by CRLF line ends.
    const QString Line = RawLine.trimmed();
    if (Line.isEmpty() || Line.startsWith(QLatin1Char(';')) || Line.startsWith(QLatin1Char('#')))
      continue;
    if (Line.startsWith(QLatin1Char('['))) {
      const qsizetype Close = Line.indexOf(QLatin1Char(']'));
      if (Close < 0)
        continue;
      // A repeated header returns the existing section, so its keys merge. The pointer stays valid
      // because FSections is modified only here, where Current is reassigned.
      Current = &FSections[AsciiLowerCase(Line.mid(1, Close - 1).trimmed())];
      continue;
    }
    const qsizetype Equals = Line.indexOf(QLatin1Char('='));
    // Skips lines with no equals sign (-1), with nothing before it (0), or ahead of the first
    // section.
    if (Equals <= 0 || !Current)
      continue;
    const QString Key = AsciiLowerCase(Line.left(Equals).trimmed());
    // The first of duplicate keys wins.
    if (Key.isEmpty() || Current->contains(Key))
      continue;
    // Trimming before unquoting preserves blanks inside quotes.
    Current->insert(Key, Unquote(Line.mid(Equals + 1).trimmed()));
  }
}

bool TIniFile::SectionExists(const QString &Section) const { return FSections.contains(AsciiLowerCase(Section)); }

bool TIniFile::ValueExists(const QString &Section, const QString &Key) const {
  const auto It = FSections.constFind(AsciiLowerCase(Section));
  return It != FSections.cend() && It->contains(AsciiLowerCase(Key));
}

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const {
  const auto It = FSections.constFind(AsciiLowerCase(Section));
  if (It == FSections.cend())
    return Default;
  const auto ValueIt = It->constFind(AsciiLowerCase(Key));
  // A key stored with an empty value yields that empty text, not Default.
  return ValueIt == It->cend() ? Default : *ValueIt;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Key, int Default) const {
  const QString Value = ReadString(Section, Key, QString()).trimmed();
  if (Value.isEmpty())
    return Default;
  // Only plain decimal digits after an optional sign: toInt would also accept blanks inside the text.
  const qsizetype DigitsFrom = (Value.front() == QLatin1Char('+') || Value.front() == QLatin1Char('-')) ? 1 : 0;
  if (DigitsFrom == Value.size())
    return Default;
  for (qsizetype Index = DigitsFrom; Index < Value.size(); ++Index) {
    if (Value.at(Index) < QLatin1Char('0') || Value.at(Index) > QLatin1Char('9'))
      return Default;
  }
  bool Ok = false;
  // Digits alone do not ensure a fit: 2147483648 overflows int, clears Ok and gives Default.
  const int Result = Value.toInt(&Ok, 10);
  return Ok ? Result : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Key, bool Default) const {
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}
