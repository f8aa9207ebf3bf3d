#include "Orlo.System.Encoding.Chsdet.h"

#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

#include <uchardet.h>

namespace {

constexpr qint64 MaxExaminedBytes = MaxEncodingDetectionBytes;

struct TCharsetName {
  const char *Name;
  qint32 CodePage;
};

// The detector's own table first (its spellings are the reported names), then what uchardet 0.0.7 answers
// beyond it. "UTF-16" and "UTF-32" carry no byte order and are resolved separately.
constexpr TCharsetName CharsetNames[] = {
    {"Unknown", -1},
    {"ASCII", 0},
    {"UTF-8", 65001},
    {"X-ISO-10646-UCS-4-3412", 12001},
    {"UTF-16BE", 1201},
    {"UTF-32BE", 12001},
    {"X-ISO-10646-UCS-4-2143", 12000},
    {"UTF-32LE", 12000},
    {"UTF-16LE", 1200},
    {"ISO-8859-5", 28595},
    {"windows-1251", 1251},
    {"KOI8-R", 20866},
    {"x-mac-cyrillic", 10007},
    {"IBM866", 866},
    {"IBM855", 855},
    {"windows-1253", 1253},
    {"ISO-8859-8", 28598},
    {"windows-1255", 1255},
    {"Big5", 950},
    {"ISO-2022-CN", 50227},
    {"ISO-2022-JP", 50222},
    {"ISO-2022-KR", 50225},
    {"EUC-JP", 51932},
    {"EUC-KR", 51949},
    // 51936 is EUC-CN (GB2312); decoding Taiwanese EUC with it would garble every character.
    {"x-euc-tw", 51950},
    {"Shift_JIS", 932},
    {"GB18030", 54936},
    {"HZ-GB-2312", 52936},
    {"windows-1252", 1252},
    {"ISO-8859-7", 28597},
    // uchardet 0.0.7.
    {"MAC-CYRILLIC", 10007},
    {"MAC-CENTRALEUROPE", 10029},
    {"IBM852", 852},
    {"EUC-TW", 51950},
    {"UHC", 949},
    {"TIS-620", 874},
    {"VISCII", -1},
    // uchardet says ISO-8859-1 for Western text without bytes 80-9F, where windows-1252 decodes the same and,
    // unlike Latin-1, can also store the euro sign and typographic quotes when the text is written back.
    {"ISO-8859-1", 1252},
    {"ISO-8859-2", 28592},
    {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},
    {"ISO-8859-6", 28596},
    {"ISO-8859-9", 28599},
    {"ISO-8859-10", 28600},
    {"ISO-8859-11", 874},
    {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605},
    {"ISO-8859-16", 28606},
    {"windows-1250", 1250},
    {"windows-1254", 1254},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
};

TCharsetInfo MakeCharset(const char *Name, qint32 CodePage) {
  TCharsetInfo Info;
  Info.Name = QString::fromLatin1(Name);
  Info.CodePage = CodePage;
  return Info;
}

// The answer for a Unicode code page found from a byte-order mark or a zero-byte pattern.
TCharsetInfo UnicodeCharset(qint32 CodePage) {
  switch (CodePage) {
  case 65001:
    return MakeCharset("UTF-8", CodePage);
  case 1200:
    return MakeCharset("UTF-16LE", CodePage);
  case 1201:
    return MakeCharset("UTF-16BE", CodePage);
  case 12000:
    return MakeCharset("UTF-32LE", CodePage);
  default:
    return MakeCharset("UTF-32BE", 12001);
  }
}

const uchar *Bytes(const void *Buffer) { return static_cast<const uchar *>(Buffer); }

// The code page of the byte-order mark at the start of the buffer, if any.
std::optional<qint32> MarkCodePage(const void *Buffer, qint64 Length) {
  if (!Buffer || Length <= 0)
    return std::nullopt;
  qsizetype MarkLength = 0;
  const std::unique_ptr<TEncoding> Encoding = TEncoding::FindPreambleEncoding(
      QByteArrayView(static_cast<const char *>(Buffer), std::min<qint64>(Length, 4)), MarkLength);
  if (!Encoding)
    return std::nullopt;
  return Encoding->CodePage();
}

// UTF-16 and UTF-32 without a mark, recognised by where their zero bytes fall: text in 8-bit and multi-byte
// encodings holds no zero bytes at all, while UTF-16 of mostly Latin or punctuation characters has one in
// every other byte, on the side of its byte order. uchardet 0.0.7 calls such text "ASCII", "" or even a
// code page.
std::optional<qint32> ZeroPatternCodePage(const void *Buffer, qint64 Length) {
  if (!Buffer || Length < 4)
    return std::nullopt;
  const uchar *Data = Bytes(Buffer);
  std::array<qint64, 4> Zeros{};
  std::array<qint64, 4> Counts{};
  for (qint64 Index = 0; Index < Length; ++Index) {
    ++Counts[Index % 4];
    if (Data[Index] == 0)
      ++Zeros[Index % 4];
  }
  const qint64 ZeroCount = Zeros[0] + Zeros[1] + Zeros[2] + Zeros[3];
  if (ZeroCount < 2)
    return std::nullopt;
  const auto Mostly = [&](int Class) { return Zeros[Class] * 10 >= Counts[Class] * 9; };
  const auto Rarely = [&](int Class) { return Zeros[Class] * 10 <= Counts[Class]; };
  if (Length % 4 == 0) {
    if (Mostly(2) && Mostly(3) && Rarely(0))
      return 12000;
    if (Mostly(0) && Mostly(1) && Rarely(3))
      return 12001;
  }
  // At least one code unit in 50 (and a few in all) with a zero byte, and ten times more of them on one side
  // than on the other.
  const qint64 Odd = Zeros[1] + Zeros[3];
  const qint64 Even = Zeros[0] + Zeros[2];
  const qint64 Units = Length / 2;
  const qint64 Enough = std::min<qint64>(4, Units);
  if (Odd >= Enough && Odd * 50 >= Units && Odd >= 10 * Even)
    return 1200;
  if (Even >= Enough && Even * 50 >= Units && Even >= 10 * Odd)
    return 1201;
  return std::nullopt;
}

std::optional<qint32> ByteOrderOf(const void *Buffer, qint64 Length) {
  if (const std::optional<qint32> Mark = MarkCodePage(Buffer, Length))
    return Mark;
  return ZeroPatternCodePage(Buffer, Length);
}

QString AskUchardet(const void *Buffer, qint64 Length) {
  uchardet_t Detector = uchardet_new();
  if (!Detector)
    return QString();
  QString Answer;
  if (uchardet_handle_data(Detector, static_cast<const char *>(Buffer), size_t(Length)) == 0) {
    uchardet_data_end(Detector);
    Answer = QString::fromLatin1(uchardet_get_charset(Detector));
  }
  uchardet_delete(Detector);
  return Answer;
}

// How far a byte-order mark decides: in a file or stream always; in a byte buffer (pasted bytes) a UTF-16 mark
// is still checked against the bytes, since FF FE is as likely two characters of 8-bit text.
enum class TMarkRule { Decides, Utf16Checked };

// The charset of the buffer, and whether a byte-order mark decided it.
TCharsetInfo DetectCharset(const void *Buffer, qint64 Length, TMarkRule Rule, bool &FromMark) {
  FromMark = false;
  if (!Buffer)
    return MakeCharset("UTF-8", 65001);
  if (Length <= 0)
    return TCharsetInfo();
  if (const std::optional<qint32> Mark = MarkCodePage(Buffer, Length)) {
    const bool Utf16 = *Mark == 1200 || *Mark == 1201;
    if (Rule == TMarkRule::Utf16Checked && Utf16 && IsFalseUtf16(Buffer, Length))
      return MakeCharset("windows-1252", 1252);
    FromMark = true;
    return UnicodeCharset(*Mark);
  }
  TCharsetInfo Result;
  if (const std::optional<qint32> Pattern = ZeroPatternCodePage(Buffer, Length))
    Result = UnicodeCharset(*Pattern);
  else
    Result = CharsetOfName(AskUchardet(Buffer, Length), Buffer, Length);
  if ((Result.CodePage == 1200 || Result.CodePage == 1201) && IsFalseUtf16(Buffer, Length))
    return MakeCharset("windows-1252", 1252);
  return Result;
}

} // namespace

const TEncodingDetector *TEncodingDetectorChsdet::Class() {
  static const TEncodingDetectorChsdet Detector;
  return &Detector;
}

std::unique_ptr<TEncoding> TEncodingDetectorChsdet::GetStreamEncoding(QIODevice &Stream) const {
  if (Stream.size() <= 0)
    return TEncodingDetector::GetStreamEncoding(Stream);
  return EncodingOfCodePage(DetectStreamCharset(Stream).CodePage);
}

std::unique_ptr<TEncoding> TEncodingDetectorChsdet::GetFileEncoding(const QString &FileName) const {
  if (!QFileInfo(FileName).isFile())
    return TEncodingDetector::GetFileEncoding(FileName);
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, File.errorString()));
  return GetStreamEncoding(File);
}

std::unique_ptr<TEncoding> TEncodingDetectorChsdet::GetBytesEncoding(const void *Buffer, qint32 Size) const {
  if (!Buffer || Size <= 0)
    return TEncodingDetector::GetBytesEncoding(Buffer, Size);
  bool FromMark = false;
  std::unique_ptr<TEncoding> Encoding =
      EncodingOfCodePage(DetectCharset(Buffer, Size, TMarkRule::Utf16Checked, FromMark).CodePage);
  if (!FromMark && Encoding->GetMaxByteCount(0) == 4)
    return TEncoding::Unicode();
  return Encoding;
}

TCharsetInfo DetectStreamCharset(QIODevice &Stream) {
  const qint64 Size = Stream.size();
  if (Size <= 0)
    return TCharsetInfo();
  QByteArray Buffer(qsizetype(std::min(Size, MaxExaminedBytes)), Qt::Uninitialized);
  qint64 Filled = 0;
  while (Filled < Buffer.size()) {
    const qint64 Read = Stream.read(Buffer.data() + Filled, Buffer.size() - Filled);
    if (Read <= 0)
      break;
    Filled += Read;
  }
  bool FromMark = false;
  return DetectCharset(Buffer.constData(), Filled, TMarkRule::Decides, FromMark);
}

TCharsetInfo DetectBufferCharset(const void *Buffer, qint64 Length) {
  bool FromMark = false;
  return DetectCharset(Buffer, Length, TMarkRule::Utf16Checked, FromMark);
}

bool IsFalseUtf16(const void *Buffer, qint64 Length) {
  if (!Buffer || Length < 2)
    return false;
  const uchar *Data = Bytes(Buffer);
  qint64 ZeroCount = 0;
  qint64 LowCount = 0;
  for (qint64 Index = 0; Index + 1 < Length; ++Index) {
    if (Data[Index + 1] != 13)
      continue;
    if (Data[Index] == 0)
      ++ZeroCount;
    if (Data[Index] < 80)
      ++LowCount;
  }
  return LowCount > 10 * ZeroCount;
}

TCharsetInfo CharsetOfName(const QString &Name, const void *Buffer, qint64 Length) {
  if (Name.compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0) {
    const std::optional<qint32> Order = ByteOrderOf(Buffer, Length);
    return UnicodeCharset(Order == 1201 ? 1201 : 1200);
  }
  if (Name.compare(QLatin1String("UTF-32"), Qt::CaseInsensitive) == 0) {
    const std::optional<qint32> Order = ByteOrderOf(Buffer, Length);
    return UnicodeCharset(Order == 12001 ? 12001 : 12000);
  }
  for (const TCharsetName &Entry : CharsetNames)
    if (Name.compare(QLatin1String(Entry.Name), Qt::CaseInsensitive) == 0)
      return MakeCharset(Entry.Name, Entry.CodePage);
  return TCharsetInfo();
}

std::unique_ptr<TEncoding> EncodingOfCodePage(qint32 CodePage) {
  std::unique_ptr<TEncoding> Encoding = CodePage < 0 ? nullptr : TEncoding::Create(CodePage);
  return Encoding ? std::move(Encoding) : TEncoding::Default();
}
