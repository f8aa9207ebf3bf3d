/*
 * Turns Windows code page numbers into converter names through one static table and builds
 * encoding objects from its rows. The named factories and the byte-order-mark lookup all end in
 * Create, which gives an object only when both a decoder and an encoder open for the name. Each
 * conversion then opens a fresh converter by the stored name, so nothing carries over between
 * calls. The only shared mutable state is the atomic legacy code page, used when 0 is requested.
 */
#include "Platform.Encoding.h"

#include "Platform.SysUtils.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace {

// Rows may share a Name, as 50220 to 50222 do, yet their encodings compare unequal because
// equality uses the number. MaxCharSize feeds GetMaxByteCount and also decides which pages may
// become the legacy page.
struct TCodePageEntry {
  int CodePage;
  const char *Name;
  int MaxCharSize;
};

// Windows code page numbers and the converter names ICU knows them by. ISO-8859-10, -14 and -16 have no
// Windows number; they continue the 2859x numbering so that the detector's answers stay representable.
constexpr TCodePageEntry CodePages[] = {
    {437, "IBM437", 1},
    {850, "IBM850", 1},
    {852, "IBM852", 1},
    {855, "IBM855", 1},
    {866, "IBM866", 1},
    {874, "windows-874", 1},
    {932, "Shift_JIS", 2},
    {936, "GBK", 2},
    {949, "windows-949", 2},
    {950, "Big5", 2},
    {1200, "UTF-16LE", 2},
    {1201, "UTF-16BE", 2},
    {1250, "windows-1250", 1},
    {1251, "windows-1251", 1},
    {1252, "windows-1252", 1},
    {1253, "windows-1253", 1},
    {1254, "windows-1254", 1},
    {1255, "windows-1255", 1},
    {1256, "windows-1256", 1},
    {1257, "windows-1257", 1},
    {1258, "windows-1258", 1},
    {10000, "macintosh", 1},
    {10007, "x-mac-cyrillic", 1},
    {10029, "x-mac-centraleurroman", 1},
    {12000, "UTF-32LE", 4},
    {12001, "UTF-32BE", 4},
    {20127, "US-ASCII", 1},
    {20866, "KOI8-R", 1},
    {21866, "KOI8-U", 1},
    {28591, "ISO-8859-1", 1},
    {28592, "ISO-8859-2", 1},
    {28593, "ISO-8859-3", 1},
    {28594, "ISO-8859-4", 1},
    {28595, "ISO-8859-5", 1},
    {28596, "ISO-8859-6", 1},
    {28597, "ISO-8859-7", 1},
    {28598, "ISO-8859-8", 1},
    {28599, "ISO-8859-9", 1},
    {28600, "ISO-8859-10", 1},
    {28603, "ISO-8859-13", 1},
    {28604, "ISO-8859-14", 1},
    {28605, "ISO-8859-15", 1},
    {28606, "ISO-8859-16", 1},
    {50220, "ISO-2022-JP", 5},
    {50221, "ISO-2022-JP", 5},
    {50222, "ISO-2022-JP", 5},
    {50225, "ISO-2022-KR", 5},
    {50227, "ISO-2022-CN", 5},
    {51932, "EUC-JP", 3},
    {51936, "GB2312", 2},
    {51949, "EUC-KR", 2},
    // Windows has no converter for 51950 (Taiwanese EUC); ICU has one, and the charset detector names it.
    {51950, "EUC-TW", 4},
    {52936, "HZ-GB-2312", 5},
    {54936, "GB18030", 4},
    {65000, "UTF-7", 5},
    {65001, "UTF-8", 3},
};

constexpr int UTF7CodePage = 65000;

const TCodePageEntry *FindCodePage(int CodePage) {
  for (const TCodePageEntry &Entry : CodePages)
    if (Entry.CodePage == CodePage)
      return &Entry;
  return nullptr;
}

// A function-local static is initialized on first use, so the value is ready even for callers
// running during static initialization.
std::atomic<int> &LegacyCodePageValue() {
  static std::atomic<int> Value{1252};
  return Value;
}

} // namespace

TEncoding::TEncoding(int CodePage, QByteArray Name, int MaxCharSize)
    : FCodePage(CodePage), FName(std::move(Name)), FMaxCharSize(MaxCharSize) {}

std::unique_ptr<TEncoding> TEncoding::Create(int CodePage) {
  // Must precede the lookup, since the table has no row for 0. With the initial legacy page,
  // Create(0) builds an object that reports 1252.
  if (CodePage == 0)
    CodePage = LegacyCodePage();
  const TCodePageEntry *Entry = FindCodePage(CodePage);
  if (!Entry)
    return nullptr;
  // The table names every page Windows knows; the installed ICU decides which of them really convert.
  if (!QStringDecoder(Entry->Name).isValid() || !QStringEncoder(Entry->Name).isValid())
    return nullptr;
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<TEncoding>(new TEncoding(Entry->CodePage, QByteArray(Entry->Name), Entry->MaxCharSize));
}

std::unique_ptr<TEncoding> TEncoding::UTF8() { return Create(65001); }

std::unique_ptr<TEncoding> TEncoding::Unicode() { return Create(1200); }

std::unique_ptr<TEncoding> TEncoding::BigEndianUnicode() { return Create(1201); }

std::unique_ptr<TEncoding> TEncoding::Default() { return Create(0); }

int TEncoding::LegacyCodePage() { return LegacyCodePageValue().load(); }

void TEncoding::SetLegacyCodePage(int CodePage) {
  const TCodePageEntry *Entry = CodePage == 0 ? nullptr : FindCodePage(CodePage);
  // Page 932 fails on its size of 2, and 20127 is excluded by number because ASCII defines only
  // bytes 0 to 127. The null test comes first as it guards the dereference. A throw leaves the
  // stored page unchanged.
  if (!Entry || Entry->MaxCharSize != 1 || CodePage == 20127 || !Create(CodePage))
    throw EArgumentException(QStringLiteral("Code page %1 is not a single-byte code page").arg(CodePage));
  LegacyCodePageValue().store(CodePage);
}

std::unique_ptr<TEncoding> TEncoding::FindPreambleEncoding(QByteArrayView Bytes, qsizetype &PreambleLength) {
  struct TMark {
    QByteArrayView Bytes;
    int CodePage;
  };
  // Explicit lengths keep the zero bytes: measured up to a terminator, the 12001 mark would be
  // empty and match every input. Bytes FF FE 41 00 fail the four-byte marks and match 1200 with
  // length 2.
  static constexpr TMark Marks[] = {
      {QByteArrayView("\xEF\xBB\xBF", 3), 65001},
      {QByteArrayView("\xFF\xFE\x00\x00", 4), 12000},
      {QByteArrayView("\x00\x00\xFE\xFF", 4), 12001},
      {QByteArrayView("\xFF\xFE", 2), 1200},
      {QByteArrayView("\xFE\xFF", 2), 1201},
  };
  for (const TMark &Mark : Marks) {
    if (!Bytes.startsWith(Mark.Bytes))
      continue;
    // Set before Create, so a null result with a nonzero length means the mark was recognized but
    // its converter is unavailable.
    PreambleLength = Mark.Bytes.size();
    return Create(Mark.CodePage);
  }
  PreambleLength = 0;
  return nullptr;
}

QByteArray TEncoding::GetPreamble() const {
  switch (FCodePage) {
  case 65001:
    return QByteArray("\xEF\xBB\xBF", 3);
  case 1200:
    return QByteArray("\xFF\xFE", 2);
  case 1201:
    return QByteArray("\xFE\xFF", 2);
  case 12000:
    return QByteArray("\xFF\xFE\x00\x00", 4);
  case 12001:
    return QByteArray("\x00\x00\xFE\xFF", 4);
  default:
    return QByteArray();
  }
}

// Ten characters give (10 + 1) * 3 = 33 bytes for UTF-8, and 10 * 3 + 2 = 32 for UTF-7, whose
// table size is not used here.
int TEncoding::GetMaxByteCount(int CharCount) const {
  if (FCodePage == UTF7CodePage)
    return CharCount * 3 + 2;
  return (CharCount + 1) * FMaxCharSize;
}

QByteArray TEncoding::GetBytes(QStringView Text) const {
  QStringEncoder Encoder(FName.constData(), QStringConverter::Flag::Stateless);
  // encode returns a lazy proxy that refers to Encoder; converting it to the return type does the
  // work while Encoder is still alive.
  return Encoder.encode(Text);
}

QString TEncoding::GetString(QByteArrayView Bytes) const {
  // A mark inside the bytes is text here; callers that want it skipped cut it off first.
  QStringDecoder Decoder(FName.constData(),
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return Decoder.decode(Bytes);
}
