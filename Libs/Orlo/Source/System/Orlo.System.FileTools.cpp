/*
 * Moves whole texts between strings and files or streams, with all of the text held in memory.
 * Saving encodes the text first and writes the mark and the bytes; a file save wraps this in a
 * temporary file that is committed last. Loading by name opens the file, lets the registered
 * detector guess when no encoding is given, rechecks a legacy guess for large files, and then
 * decodes through the stream loader, where a byte-order mark overrides the guess.
 */
#include "Orlo.System.FileTools.h"

#include "Orlo.System.Encoding.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

namespace {

[[noreturn]] void RaiseOpenError(const QString &FileName, const QString &Reason) {
  throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, Reason));
}

void OpenForReading(QFile &File) {
  // Opening a folder succeeds on this platform and fails only at the first read.
  if (QFileInfo(File.fileName()).isDir())
    RaiseOpenError(File.fileName(), QStringLiteral("Is a directory"));
  if (!File.open(QIODevice::ReadOnly))
    RaiseOpenError(File.fileName(), File.errorString());
}

void WriteAll(QIODevice &Stream, const QByteArray &Bytes) {
  if (!Bytes.isEmpty() && Stream.write(Bytes) != Bytes.size())
    throw EInOutError(QStringLiteral("Stream write error"));
}

// The detector sees only the head of a large file. When that head is plain ASCII it answers the legacy 8-bit
// page, and UTF-8 text further down (the usual case in large SQL dumps) would be read as windows-1252. When the
// whole file is valid UTF-8 it is read as UTF-8.
std::unique_ptr<TEncoding> ConfirmDetectedEncoding(QFile &File, std::unique_ptr<TEncoding> Detected) {
  // Only a legacy answer for a file above 1,000,000 bytes is doubted; any other guess is kept
  // without reading the file here.
  if (!Detected || Detected->CodePage() != TEncoding::Default()->CodePage() || File.size() <= MaxEncodingDetectionBytes)
    return Detected;
  const QByteArray Bytes = File.readAll();
  // The caller decodes from the current position, so without this rewind it would find nothing
  // left and return empty text.
  File.seek(0);
  // Stateless makes a sequence cut off at the end of the data count as an error instead of being
  // held back for a next call.
  QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString Text = Decoder.decode(Bytes);
  if (Decoder.hasError())
    return Detected;
  return TEncoding::UTF8();
}

} // namespace

qint64 GetFileSizeByName(const QString &FileName) {
  const QFileInfo Info(FileName);
  return Info.isFile() ? Info.size() : 0;
}

void SaveTextToStream(const QString &Text, QIODevice &Stream, const TEncoding *Encoding) {
  // Owns the default encoding until the function returns, because Encoding is then only a borrowed
  // pointer to it.
  std::unique_ptr<TEncoding> Utf8;
  if (!Encoding) {
    Utf8 = TEncoding::UTF8();
    Encoding = Utf8.get();
  }
  const QByteArray Bytes = Encoding->GetBytes(Text);
  if (Bytes.isEmpty())
    return;
  WriteAll(Stream, Encoding->GetPreamble());
  WriteAll(Stream, Bytes);
}

void SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding,
                    bool WriteInPlaceFallback) {
  QSaveFile File(FileName);
  File.setDirectWriteFallback(WriteInPlaceFallback);
  // Each failure after this point leaves through here: the temporary file is dropped and the
  // reason is reported with the file's name. Reason is a copy taken before cancelWriting runs.
  const auto Fail = [&](const QString &Reason) {
    File.cancelWriting();
    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, Reason));
  };
  if (!File.open(QIODevice::WriteOnly))
    Fail(File.errorString());
  try {
    SaveTextToStream(Text, File, Encoding);
  } catch (const EInOutError &) {
    // The stream's general write error is replaced by one that names the file. Other exceptions
    // pass through, and the QSaveFile destructor then discards the uncommitted text.
    Fail(File.errorString());
  }
  if (!File.commit())
    Fail(File.errorString());
}

QString LoadTextFromStream(QIODevice &Stream, const TEncoding *Encoding) {
  if (!Stream.isReadable())
    throw EInOutError(QStringLiteral("Stream read error"));
  // readAll answers what it got before a failure; a file that fails half-way must not pass as shorter text.
  const auto *File = qobject_cast<const QFileDevice *>(&Stream);
  // An error the file already had before this read is not blamed on it; only a change from no
  // error to an error counts.
  const bool FileWasSound = File && File->error() == QFileDevice::NoError;
  const QByteArray Bytes = Stream.readAll();
  if (FileWasSound && File->error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Stream read error"));
  if (Bytes.isEmpty())
    return QString();
  // The caller's own mark is tried before the general search because marks overlap: FF FE begins
  // both the UTF-16 and the UTF-32 little-endian mark. Bytes FF FE 00 00 with a UTF-16
  // little-endian Encoding therefore lose two bytes, not four.
  if (Encoding) {
    const QByteArray Own = Encoding->GetPreamble();
    if (!Own.isEmpty() && Bytes.startsWith(Own))
      return Encoding->GetString(QByteArrayView(Bytes).sliced(Own.size()));
  }
  qsizetype MarkLength = 0;
  if (const std::unique_ptr<TEncoding> Marked = TEncoding::FindPreambleEncoding(Bytes, MarkLength))
    return Marked->GetString(QByteArrayView(Bytes).sliced(MarkLength));
  if (Encoding)
    return Encoding->GetString(Bytes);
  return TEncoding::Default()->GetString(Bytes);
}

QString LoadTextFromFile(const QString &FileName, const TEncoding *Encoding) {
  QFile File(FileName);
  OpenForReading(File);
  std::unique_ptr<TEncoding> Detected;
  if (!Encoding) {
    // Detection gets the name, not this open file, so File still stands at its start when the
    // check reads it.
    Detected = ConfirmDetectedEncoding(File, DetectFileEncoding(FileName));
    Encoding = Detected.get();
  }
  return LoadTextFromStream(File, Encoding);
}

QString LoadTextFromFile(const QString &FileName) {
  QFile File(FileName);
  OpenForReading(File);
  const std::unique_ptr<TEncoding> Detected = ConfirmDetectedEncoding(File, DetectFileEncoding(FileName));
  return LoadTextFromStream(File, Detected.get());
}

void LoadStringsFromFile(QStringList &Strings, const QString &FileName) {
  const QString Text = LoadTextFromFile(FileName);
  QStringList Lines;
  qsizetype Start = 0;
  const qsizetype Length = Text.size();
  // For "a", CR, LF, "b", LF, LF, "c" (length 7), Start goes 0, 3, 5, 6, 8 and the lines are "a",
  // "b", "" and "c". A final break puts Start at Length, which ends the loop without an extra
  // line.
  while (Start < Length) {
    qsizetype End = Start;
    while (End < Length && Text[End] != QLatin1Char('\r') && Text[End] != QLatin1Char('\n'))
      ++End;
    Lines.append(Text.mid(Start, End - Start));
    if (End + 1 < Length && Text[End] == QLatin1Char('\r') && Text[End + 1] == QLatin1Char('\n'))
      ++End;
    Start = End + 1;
  }
  // Assigned last, so a load that throws leaves the caller's old lines in place.
  Strings = Lines;
}
