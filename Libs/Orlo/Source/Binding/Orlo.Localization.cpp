/*
 * Loads translations from language files into an append-only list with a hash index, and answers
 * lookups from it. A file's bytes are decoded, split into lines and parsed into entries that
 * RegisterText stores; Localize later reads them through Lookup, with fallbacks when a translation
 * is missing. Res is the entry for callers and reaches the one shared localizer, which exists only
 * between InitializeLocalizer and FinalizeLocalizer.
 */
#include "Orlo.Localization.h"

#include "Orlo.System.Encoding.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.StartupFile.h"

#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

std::unique_ptr<TLocalizer> &GlobalLocalizer() {
  static std::unique_ptr<TLocalizer> Instance;
  return Instance;
}

const int WindowsLatin1CodePage = 1252;
const int Utf8CodePage = 65001;

QString AsciiUpperCase(QStringView Text) {
  QString Result = Text.toString();
  for (QChar &C : Result) {
    if (C >= u'a' && C <= u'z')
      C = QChar(C.unicode() - 32);
  }
  return Result;
}

bool IsValidUtf8(const QByteArray &Bytes) {
  QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Assigning to a QString runs the decoding; the error state means nothing before that.
  const QString Ignored = Decoder(Bytes);
  return !Decoder.hasError();
}

QString DecodeLanguageFile(const QByteArray &Bytes) {
  qsizetype PreambleLength = 0;
  if (const std::unique_ptr<TEncoding> Marked = TEncoding::FindPreambleEncoding(Bytes, PreambleLength))
    return Marked->GetString(QByteArrayView(Bytes).sliced(PreambleLength));
  if (IsValidUtf8(Bytes))
    return QString::fromUtf8(Bytes);
  // The detector takes a 32-bit length, so larger files are judged by their first part.
  std::unique_ptr<TEncoding> Detected =
      DetectBytesEncoding(Bytes.constData(), static_cast<qint32>(std::min<qsizetype>(Bytes.size(), 0x7fffffff)));
  // The bytes have already failed as UTF-8 here, so that answer is no use and windows-1252 takes
  // its place.
  if (!Detected || Detected->CodePage() == Utf8CodePage)
    Detected = TEncoding::Create(WindowsLatin1CodePage);
  return Detected->GetString(Bytes);
}

// A line without "=" has an empty value. The line Text = " Open " yields Open with both its
// blanks, since trimming precedes unquoting.
QString LineValue(const QString &Line) {
  const qsizetype Equals = Line.indexOf(u'=');
  if (Equals < 0)
    return QString();
  qsizetype Start = Equals + 1;
  qsizetype End = Line.size();
  while (Start < End && Line.at(Start).unicode() <= u' ')
    ++Start;
  while (End > Start && Line.at(End - 1).unicode() <= u' ')
    --End;
  QString Value = Line.mid(Start, End - Start);
  // The length test keeps a single quote character from serving as both ends.
  if (Value.size() >= 2 && Value.startsWith(u'"') && Value.endsWith(u'"'))
    Value = Value.mid(1, Value.size() - 2);
  return Value;
}

} // namespace

TLocalizer::TLocalizer(QObject *Parent) : TNotifyPropertyChanged(Parent), FLanguages{QStringLiteral("English")} {}

TLocalizer::~TLocalizer() = default;

QString TLocalizer::Key(const QString &TextID, const QString &Language) {
  // The zero character keeps the two parts apart: "ab" with "c" and "a" with "bc" get different
  // keys.
  return AsciiLowerCase(TextID) + QChar(0) + AsciiLowerCase(Language);
}

void TLocalizer::AddLanguage(const QString &Name) {
  if (FLanguages.contains(Name, Qt::CaseInsensitive))
    return;
  FLanguages.append(Name);
  std::sort(FLanguages.begin(), FLanguages.end(),
            [](const QString &A, const QString &B) { return QString::compare(A, B, Qt::CaseInsensitive) < 0; });
  NotifyPropertyChanged(QStringLiteral("Languages"));
}

QStringList TLocalizer::LanguageFolders() {
  const QString Folder = ExecutableFolder();
  const QString Program = QFileInfo(ExecutableFileName()).fileName();
  return {QDir::cleanPath(Folder),
          QDir::cleanPath(Folder + QStringLiteral("../share/") + Program + QStringLiteral("/languages"))};
}

void TLocalizer::LoadLanguages() { LoadLanguages(LanguageFolders()); }

void TLocalizer::LoadLanguages(const QStringList &Folders) {
  for (const QString &Folder : Folders) {
    // An empty path would make QDir read the current folder.
    if (Folder.isEmpty())
      continue;
    const QDir Dir(Folder);
    QStringList Names = Dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System);
    // The file system's order is not defined; a fixed order makes results and reported errors repeatable.
    std::sort(Names.begin(), Names.end());
    for (const QString &Name : std::as_const(Names)) {
      const QString FileName = Dir.filePath(Name);
      try {
        LoadLanguageFile(FileName);
      } catch (const Exception &Error) {
        // One bad file dropped beside the program must not stop the program from starting.
        TLogging::Log(
            QStringLiteral("***** Language file %1 not loaded completely: %2").arg(FileName, Error.Message()));
      }
    }
  }
}

void TLocalizer::LoadLanguageFile(const QString &FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, File.errorString()));
  const QByteArray Bytes = File.readAll();
  // readAll returns what it got even after an error, so a partial file is caught here before
  // parsing.
  if (File.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, File.errorString()));
  LoadLanguageText(DecodeLanguageFile(Bytes));
}

void TLocalizer::LoadLanguageText(const QString &Text) {
  QString Language;
  QString TextID;
  QString Translation;
  // The two-character line end comes first in the pattern so that it counts as one break.
  for (const QString &Line : Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    const QString Value = LineValue(Line);
    bool IsTextLine = false;
    if (Line.startsWith(QStringLiteral("Language"))) {
      if (Language.isEmpty()) {
        Language = Value;
        if (!Language.isEmpty())
          AddLanguage(Language);
      }
    } else if (Line.startsWith(QStringLiteral("TextID"))) {
      TextID = Value;
    } else if (Line.startsWith(QStringLiteral("Text"))) {
      Translation = Value;
      IsTextLine = true;
    }
    if (IsTextLine && !Language.isEmpty() && !TextID.isEmpty()) {
      RegisterText(Language, TextID, Translation);
      // Cleared, so a further "Text" line is ignored until another "TextID" line comes.
      TextID.clear();
      Translation.clear();
    }
  }
}

void TLocalizer::RegisterText(const QString &Language, const QString &TextID, const QString &Text) {
  const QString EntryKey = Key(TextID, Language);
  // Tested before the empty check, so an empty repeat of a stored text raises too.
  if (FIndex.contains(EntryKey))
    throw Exception(QStringLiteral("Text already exists in dictionary: %1 %2").arg(TextID, Language));
  if (Text.isEmpty())
    return;
  FDictionary.emplace_back(Language, TextID, Text);
  // The index holds positions, which stay valid when the vector grows; entries must not be removed
  // or reordered.
  FIndex.insert(EntryKey, FDictionary.size() - 1);
}

std::optional<QString> TLocalizer::Lookup(const QString &TextID, const QString &Language) const {
  const auto Found = FIndex.constFind(Key(TextID, Language));
  if (Found == FIndex.constEnd())
    return std::nullopt;
  return FDictionary.at(*Found).Text();
}

// With current language "German", "Open" gives the German text, else "OPEN" if an English entry
// "Open" exists, else "###OPEN###". The last comparison heeds letter case although lookups do not,
// so a current language of "english" also gets the marks.
QString TLocalizer::Localize(const QString &TextID) const {
  if (const std::optional<QString> Text = Lookup(TextID, FCurrentLanguage))
    return *Text;
  if (const std::optional<QString> English = Lookup(TextID, QStringLiteral("English")))
    return AsciiUpperCase(*English);
  if (FCurrentLanguage != QStringLiteral("English"))
    return QStringLiteral("###") + AsciiUpperCase(TextID) + QStringLiteral("###");
  return TextID;
}

QString TLocalizer::Localize(const QString &TextID, const QList<TFormatArg> &Args) const {
  // An upper-cased fallback turns "%d" into "%D", which Format accepts because it ignores the case
  // of type letters.
  return Format(Localize(TextID), Args);
}

TLocalizer *Localizer() { return GlobalLocalizer().get(); }

QString Res(const QString &Text) {
  const TLocalizer *Instance = Localizer();
  return Instance ? Instance->Localize(Text) : Text;
}

// Formatting happens even without a localizer, so "%%" and the argument checks apply either way.
QString Res(const QString &Text, const QList<TFormatArg> &Args) { return Format(Res(Text), Args); }

// A second call replaces the localizer and drops its loaded texts.
void InitializeLocalizer() { GlobalLocalizer() = std::make_unique<TLocalizer>(); }

void FinalizeLocalizer() { GlobalLocalizer().reset(); }
