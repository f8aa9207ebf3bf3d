/*
 * Exercises encoding detection from the raw uchardet answer up to whole files read back as text.
 * Sample texts are encoded into many code pages, and the tests compare the reported code page with
 * the expected one, for buffers, streams and files separately, as the three follow different
 * rules. The detector in use is a global registration that can be replaced only once before a
 * reset, so tests that swap it go through a scoped helper. Other tests expect the uchardet
 * detector to be in place.
 */
#include "Orlo.System.Encoding.Chsdet.h"
#include "Orlo.System.Encoding.h"
#include "Orlo.System.FileTools.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// uchardet judges largely by letter statistics, so the samples are repeated to give it more to
// work on. Rewording a sample may change the charset it reports.
QString Repeat(const QString &Line, int Count = 3) { return Line.repeated(Count); }

// This text is encoded as windows-1251, KOI8-R, IBM866 and Mac Cyrillic, so it must keep to
// characters that all four can hold.
QString RussianText() {
  return Repeat(QStringLiteral("Привет, мир! Это пример русского текста для проверки определения кодировки. "
                               "Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n"));
}

QString JapaneseText() {
  return Repeat(QStringLiteral("日本語のテキストです。文字コードの判定を確認するためのサンプルです。"
                               "これは東京で書かれました。\r\n"));
}

// The letters ą, ś and ź have different bytes in windows-1250 and ISO-8859-2, which is what lets
// the two Polish rows be told apart.
QString PolishText() {
  return Repeat(QStringLiteral("Zażółć gęślą jaźń. Pchnąć w tę łódź jeża lub ośm skrzyń fig. "
                               "Mężny bądź, chroń pułk twój i sześć flag.\r\n"));
}

QString GreekText() {
  return Repeat(QStringLiteral("Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Γαζέες και μυρτιες δεν θα βρω πια στο "
                               "χρυσαφι ξέφωτο.\r\n"));
}

QString ChineseText() {
  return Repeat(QStringLiteral("中文文本示例，用于检测字符编码。我们在北京写了这段文字，希望检测器能够识别。\r\n"));
}

QString TaiwaneseText() {
  return Repeat(QStringLiteral("臺灣的繁體中文文本範例，用於檢測字元編碼。我們在臺北寫了這段文字，希望檢測器能夠識別。\r\n"));
}

QString KoreanText() {
  return Repeat(QStringLiteral("한국어 텍스트 예제입니다. 문자 인코딩 감지를 확인하기 위한 샘플입니다.\r\n"));
}

// All its characters exist in ISO-8859-1, where they have the same bytes as in windows-1252. That
// is why the Latin-1 row can expect 1252.
QString GermanText() {
  return Repeat(QStringLiteral("Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich. Fix, Schwyz! "
                               "quäkt Jürgen blöd vom Paß.\r\n"));
}

// Malayalam letters lie at U+0D00 and up, so their high byte equals a carriage return: U+0D15 is
// 15 0D in little-endian order. A byte-wise count of returns therefore meets one at each letter.
QString MalayalamText() { return Repeat(QStringLiteral("കേരളം മലയാളം ഭാഷ\r\n")); }

// Writes no byte-order mark, so the tables put one in front where a case needs it. An encoding
// name that Qt does not support is reported as a failure with that name.
QByteArray Encode(const char *Encoding, const QString &Text) {
  QStringEncoder Encoder(Encoding);
  EXPECT_TRUE(Encoder.isValid()) << Encoding;
  return Encoder.encode(Text);
}

/// Puts a detector class in place for one test and restores the start-up registration afterwards.
class TScopedDetector {
public:
  // The current detector is saved before the reset. The reset has to come first because a second
  // assignment raises an exception.
  explicit TScopedDetector(TEncodingDetectorClass Detector) : FPrevious(EncodingDetectorClass()) {
    ResetEncodingDetector();
    SetEncodingDetector(Detector);
  }
  // The reset goes back to the base detector, so setting it again is needed only when another one
  // was registered before.
  ~TScopedDetector() {
    ResetEncodingDetector();
    if (FPrevious != TEncodingDetector::Class())
      SetEncodingDetector(FPrevious);
  }
  // A copy would run the restore a second time.
  TScopedDetector(const TScopedDetector &) = delete;
  TScopedDetector &operator=(const TScopedDetector &) = delete;

private:
  TEncodingDetectorClass FPrevious;
};

/// Records how many bytes of a stream the detector consumed: the detection leaves the stream after what it read.
class TSpyDetector : public TEncodingDetectorChsdet {
public:
  // Detectors are registered by address, so the object must outlive its registration; a static one
  // does. The tests read FExamined from this same instance.
  static TSpyDetector &Instance() {
    static TSpyDetector Detector;
    return Detector;
  }
  // Measures from the position at entry, as the stream need not start at 0. The result of the real
  // detector is passed on unchanged, so loading behaves as usual.
  std::unique_ptr<TEncoding> GetStreamEncoding(QIODevice &Stream) const override {
    const qint64 Before = Stream.pos();
    std::unique_ptr<TEncoding> Result = TEncodingDetectorChsdet::GetStreamEncoding(Stream);
    FExamined = Stream.pos() - Before;
    return Result;
  }
  // Mutable because the overridden method is const. The value -1 means that no stream has been
  // examined yet.
  mutable qint64 FExamined = -1;
};

/// A detector of its own, to test the registration rules.
class TOtherDetector : public TEncodingDetector {
public:
  // The address of this one object serves as the identity of the class, so two calls compare
  // equal.
  static const TEncodingDetector *Class() {
    static const TOtherDetector Detector;
    return &Detector;
  }
};

} // namespace

TEST(EncodingDetector, StartUpRegistersTheUchardetDetector) {
  EXPECT_EQ(EncodingDetectorClass(), TEncodingDetectorChsdet::Class());
}

TEST(EncodingDetector, BaseClassAnswersUtf8) {
  TScopedDetector Base(TEncodingDetector::Class());
  // The uchardet detector would recognise these bytes as 1251, so 65001 shows that the base class
  // does not look at them.
  const QByteArray Bytes = Encode("windows-1251", RussianText());
  EXPECT_EQ(DetectBytesEncoding(Bytes.constData(), qint32(Bytes.size()))->CodePage(), 65001);
  EXPECT_EQ(DetectFileEncoding(QStringLiteral("/no/such/file"))->CodePage(), 65001);
}

TEST(EncodingDetector, BaseMayBeReplacedOnlyOnce) {
  ResetEncodingDetector();
  // Setting the base class does not use up the single replacement, so the next call still
  // succeeds.
  EXPECT_NO_THROW(SetEncodingDetector(TEncodingDetector::Class()));
  EXPECT_NO_THROW(SetEncodingDetector(TEncodingDetectorChsdet::Class()));
  // The detector already in place is refused as well, not just a different one.
  for (const TEncodingDetectorClass Second : {TOtherDetector::Class(), TEncodingDetectorChsdet::Class()}) {
    try {
      SetEncodingDetector(Second);
      ADD_FAILURE() << "no exception";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Encoding detector already assigned"));
    }
  }
  // The test uses no scoped helper, so it has to end with the uchardet detector registered for the
  // tests after it.
  EXPECT_EQ(EncodingDetectorClass(), TEncodingDetectorChsdet::Class());
}

TEST(EncodingDetector, DetectsFilesAndReadsThemBack) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    int CodePage;
    QString Text;
  };
  // The number is the code page of the encoding chosen for reading, which may be a superset of the
  // one used for writing: EUC-KR text is reported as 949 and ISO-8859-1 text as 1252. The marks
  // are absent from the expected text, so loading must strip them.
  const Case Cases[] = {
      {"Utf8WithoutMark", Encode("UTF-8", RussianText()), 65001, RussianText()},
      {"Utf8WithMark", "\xEF\xBB\xBF" + Encode("UTF-8", JapaneseText()), 65001, JapaneseText()},
      {"Utf16LEWithMark", "\xFF\xFE" + Encode("UTF-16LE", RussianText()), 1200, RussianText()},
      {"Utf16BEWithMark", QByteArray("\xFE\xFF") + Encode("UTF-16BE", JapaneseText()), 1201, JapaneseText()},
      // Every carriage return here follows a byte below 80: only the mark keeps this UTF-16.
      {"Utf16LEMalayalamWithMark", "\xFF\xFE" + Encode("UTF-16LE", MalayalamText()), 1200, MalayalamText()},
      {"Utf16LEWithoutMark", Encode("UTF-16LE", GermanText()), 1200, GermanText()},
      {"Utf16BEWithoutMark", Encode("UTF-16BE", JapaneseText()), 1201, JapaneseText()},
      {"Windows1251", Encode("windows-1251", RussianText()), 1251, RussianText()},
      {"ShiftJis", Encode("Shift_JIS", JapaneseText()), 932, JapaneseText()},
      {"EucJp", Encode("EUC-JP", JapaneseText()), 51932, JapaneseText()},
      {"Koi8R", Encode("KOI8-R", RussianText()), 20866, RussianText()},
      {"Ibm866", Encode("IBM866", RussianText()), 866, RussianText()},
      {"MacCyrillic", Encode("x-mac-cyrillic", RussianText()), 10007, RussianText()},
      {"Windows1250", Encode("windows-1250", PolishText()), 1250, PolishText()},
      {"Iso88592", Encode("ISO-8859-2", PolishText()), 28592, PolishText()},
      {"Iso88597", Encode("ISO-8859-7", GreekText()), 28597, GreekText()},
      {"Gb18030", Encode("GB18030", ChineseText()), 54936, ChineseText()},
      {"EucTw", Encode("EUC-TW", TaiwaneseText()), 51950, TaiwaneseText()},
      {"EucKrAsUhc", Encode("EUC-KR", KoreanText()), 949, KoreanText()},
      {"Latin1AsWindows1252", Encode("ISO-8859-1", GermanText()), 1252, GermanText()},
  };
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The row name doubles as the file name, so names must be unique and valid in a path.
    const QString Path = Folder.filePath(QString::fromLatin1(C.Name));
    ASSERT_TRUE(TestSupport::WriteFile(Path, C.Bytes));
    EXPECT_EQ(DetectFileEncoding(Path)->CodePage(), C.CodePage);
    EXPECT_EQ(LoadTextFromFile(Path), C.Text);
  }
}

TEST(EncodingDetector, AsciiAndUnknownFallBackToTheLegacyCodePage) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    QString CharsetName;
    int CharsetCodePage;
  };
  // A charset code page of 0 for ASCII and -1 for Unknown are no usable encodings.
  // DetectBytesEncoding turns both into 1252.
  const Case Cases[] = {
      {"Ascii", QByteArray("select * from t;\r\n"), QStringLiteral("ASCII"), 0},
      {"Binary", QByteArray("\x81\x8D\x8F\x90\x9D\x81\x8D\x8F\x90\x9D"), QStringLiteral("Unknown"), -1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TCharsetInfo Charset = DetectBufferCharset(C.Bytes.constData(), C.Bytes.size());
    EXPECT_EQ(Charset.Name, C.CharsetName);
    EXPECT_EQ(Charset.CodePage, C.CharsetCodePage);
    EXPECT_EQ(DetectBytesEncoding(C.Bytes.constData(), qint32(C.Bytes.size()))->CodePage(), 1252);
  }
}

TEST(EncodingDetector, MapsUchardetAnswersWithoutRegardToCase) {
  struct Case {
    const char *Answer;
    QByteArray Bytes;
    QString Name;
    int CodePage;
  };
  // The answers UTF-16 and UTF-32 do not tell the byte order, so it is read from the buffer: from
  // the mark, or without one from where the zeros stand. In 00 73 00 71 the zeros come first,
  // which means big-endian. Buffers with zeros need an explicit length.
  const Case Cases[] = {
      {"", QByteArray(), QStringLiteral("Unknown"), -1},
      {"no-such-charset", QByteArray(), QStringLiteral("Unknown"), -1},
      {"WINDOWS-1251", QByteArray(), QStringLiteral("windows-1251"), 1251},
      {"SHIFT_JIS", QByteArray(), QStringLiteral("Shift_JIS"), 932},
      {"BIG5", QByteArray(), QStringLiteral("Big5"), 950},
      {"ISO-8859-1", QByteArray(), QStringLiteral("ISO-8859-1"), 1252},
      {"iso-8859-15", QByteArray(), QStringLiteral("ISO-8859-15"), 28605},
      {"MAC-CENTRALEUROPE", QByteArray(), QStringLiteral("MAC-CENTRALEUROPE"), 10029},
      {"IBM852", QByteArray(), QStringLiteral("IBM852"), 852},
      {"TIS-620", QByteArray(), QStringLiteral("TIS-620"), 874},
      {"UHC", QByteArray(), QStringLiteral("UHC"), 949},
      {"EUC-TW", QByteArray(), QStringLiteral("EUC-TW"), 51950},
      {"UTF-16", QByteArray("\xFE\xFF\x00x", 4), QStringLiteral("UTF-16BE"), 1201},
      {"UTF-16", QByteArray("\xFF\xFEx\x00", 4), QStringLiteral("UTF-16LE"), 1200},
      {"UTF-16", QByteArray("\x00s\x00q\x00l\x00;", 8), QStringLiteral("UTF-16BE"), 1201},
      {"UTF-32", QByteArray("\x00\x00\xFE\xFF\x00\x00\x00x", 8), QStringLiteral("UTF-32BE"), 12001},
      {"UTF-32", QByteArray("\xFF\xFE\x00\x00x\x00\x00\x00", 8), QStringLiteral("UTF-32LE"), 12000},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Answer);
    const TCharsetInfo Charset = CharsetOfName(QString::fromLatin1(C.Answer), C.Bytes.constData(), C.Bytes.size());
    EXPECT_EQ(Charset.Name, C.Name);
    EXPECT_EQ(Charset.CodePage, C.CodePage);
  }
}

TEST(EncodingDetector, IsFalseUtf16CountsTheBytesBeforeCarriageReturns) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    bool Expected;
  };
  // The function looks at the byte before each carriage return and answers true when low bytes
  // outnumber zeros by more than ten to one. Digits count as low, the letters z and w do not. Nine
  // digits and one zero make 10 low bytes to 1 zero, which is not enough; one digit more makes 11
  // to 1. Real UTF-16 lines have a zero before each return, so the counts stay level.
  const Case Cases[] = {
      {"EightBitLines", QByteArray("line 1\r\nline 2\r\nline 3\r\n"), true},
      {"Utf16LELines", Encode("UTF-16LE", QStringLiteral("line 1\r\nline 2\r\n")), false},
      {"Utf16BELines", Encode("UTF-16BE", QStringLiteral("line 1\r\nline 2\r\n")), false},
      {"NoCarriageReturn", QByteArray("line 1\nline 2\n"), false},
      {"HighLettersBeforeReturn", QByteArray("xyz\r\nuvw\r\n"), false},
      // Zeros count among the low bytes too.
      {"TenLowPerZeroIsNotEnough", QByteArray("1\r2\r3\r4\r5\r6\r7\r8\r9\r\0\r", 20), false},
      {"ElevenLowPerZero", QByteArray("1\r2\r3\r4\r5\r6\r7\r8\r9\r0\r\0\r", 22), true},
      {"ReturnFirst", QByteArray("\rabc"), false},
      {"Empty", QByteArray(), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsFalseUtf16(C.Bytes.constData(), C.Bytes.size()), C.Expected);
  }
  // A null pointer must be refused whatever the size says.
  EXPECT_FALSE(IsFalseUtf16(nullptr, 10));
}

TEST(EncodingDetector, Utf16GuessWithLettersBeforeReturnsIsWindows1252) {
  // Zero bytes in every other position make this look like UTF-16 little-endian, but each carriage return
  // follows a digit.
  const QByteArray Bytes = QByteArray("A\0B\0C\0D\0" "1\r", 10).repeated(20);
  // Twenty repeats give 20 returns after the digit 1 and none after a zero, so the UTF-16 guess is
  // dropped. The literal is split before that digit because \01 would be read as one octal escape.
  const TCharsetInfo Charset = DetectBufferCharset(Bytes.constData(), Bytes.size());
  EXPECT_EQ(Charset.Name, QStringLiteral("windows-1252"));
  EXPECT_EQ(Charset.CodePage, 1252);
}

TEST(EncodingDetector, Utf16MarkBeforeEightBitTextDecidesOnlyForFiles) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    qint32 BufferCodePage;
  };
  // In the first two rows the returns follow digits, so the mark is overruled for a buffer. In the
  // real UTF-16 rows a zero stands before each return and the mark holds.
  const Case Cases[] = {
      {"LittleEndianMarkBeforeEightBitLines", QByteArray("\xFF\xFE") + QByteArray("line 1\r\nline 2\r\nline 3\r\n"), 1252},
      {"BigEndianMarkBeforeEightBitLines", QByteArray("\xFE\xFF") + QByteArray("a = 1\r\nb = 2\r\n"), 1252},
      {"RealUtf16LittleEndian", QByteArray("\xFF\xFE") + Encode("UTF-16LE", GermanText()), 1200},
      {"RealUtf16BigEndian", QByteArray("\xFE\xFF") + Encode("UTF-16BE", GermanText()), 1201},
  };
  QTemporaryDir Folder;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<TEncoding> Buffer = DetectBytesEncoding(C.Bytes.constData(), qint32(C.Bytes.size()));
    EXPECT_EQ(Buffer->CodePage(), C.BufferCodePage);
    EXPECT_EQ(DetectBufferCharset(C.Bytes.constData(), C.Bytes.size()).CodePage, C.BufferCodePage);
    // In a single-byte page the character count equals the byte count, which shows that nothing
    // was skipped as a mark.
    if (C.BufferCodePage == 1252) {
      // Every byte is a character of its own, the two of the false mark included.
      EXPECT_EQ(Buffer->GetString(C.Bytes).size(), C.Bytes.size());
    }
    // A file keeps its byte-order mark.
    const QString Path = Folder.filePath(QString::fromLatin1(C.Name));
    ASSERT_TRUE(TestSupport::WriteFile(Path, C.Bytes));
    EXPECT_EQ(DetectFileEncoding(Path)->CodePage(), C.Bytes.startsWith("\xFF\xFE") ? 1200 : 1201);
  }
}

TEST(EncodingDetector, ByteBuffersOfFourByteEncodingsAreTakenForUtf16) {
  const QByteArray Chinese = Encode("GB18030", ChineseText());
  EXPECT_EQ(DetectBufferCharset(Chinese.constData(), Chinese.size()).CodePage, 54936);
  // The same bytes get two answers: the charset is recognised as GB18030, whose characters take up
  // to four bytes, but the encoding chosen for a byte buffer is 1200. Callers that need the true
  // page must use a stream or the charset function.
  EXPECT_EQ(DetectBytesEncoding(Chinese.constData(), qint32(Chinese.size()))->CodePage(), 1200);

  // A byte-order mark is never second-guessed.
  const QByteArray Utf32 = QByteArray("\xFF\xFE\x00\x00", 4) + Encode("UTF-32LE", GermanText());
  // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
  // tried first.
  EXPECT_EQ(DetectBytesEncoding(Utf32.constData(), qint32(Utf32.size()))->CodePage(), 12000);

  QBuffer Stream;
  Stream.setData(Chinese);
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  EXPECT_EQ(TEncodingDetectorChsdet::Class()->GetStreamEncoding(Stream)->CodePage(), 54936);
}

// A missing file and a folder are treated like an empty file here: detection answers 65001 and
// raises nothing.
TEST(EncodingDetector, EmptyInputsGiveUtf8) {
  QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("empty.sql"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, QByteArray()));
  EXPECT_EQ(DetectFileEncoding(Path)->CodePage(), 65001);
  EXPECT_EQ(LoadTextFromFile(Path), QString());
  EXPECT_EQ(DetectFileEncoding(Folder.filePath(QStringLiteral("missing.sql")))->CodePage(), 65001);
  EXPECT_EQ(DetectFileEncoding(Folder.path())->CodePage(), 65001);
  // Either a null pointer or a size of 0 is enough to make the input empty, so the 5 must not lead
  // to a read.
  EXPECT_EQ(DetectBytesEncoding(nullptr, 5)->CodePage(), 65001);
  EXPECT_EQ(DetectBytesEncoding("abc", 0)->CodePage(), 65001);
  EXPECT_EQ(DetectBufferCharset(nullptr, 5).Name, QStringLiteral("UTF-8"));
}

TEST(EncodingDetector, StreamsAreJudgedByTheirFirstMillionBytes) {
  // ASCII up to byte 1,000,000, Cyrillic after it.
  const QByteArray Head(1000000, 'a');
  const QByteArray Tail = Encode("windows-1251", RussianText().repeated(100));
  QBuffer Stream;
  Stream.setData(Head + Tail);
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  const TCharsetInfo Charset = DetectStreamCharset(Stream);
  EXPECT_EQ(Charset.Name, QStringLiteral("ASCII"));
  // The position shows where reading stopped: exactly at the limit, before the first Cyrillic
  // byte.
  EXPECT_EQ(Stream.pos(), 1000000);

  // The limit counts from the current position, not from the start of the stream. Ten ASCII bytes
  // and the whole tail fit within it, so the Cyrillic is seen and the stream is read to its end.
  Stream.seek(Head.size() - 10);
  EXPECT_EQ(DetectStreamCharset(Stream).CodePage, 1251);
  EXPECT_EQ(Stream.pos(), Stream.size());

  // A byte buffer is examined whole: its tail counts.
  const QByteArray Whole = Head + Tail;
  EXPECT_NE(DetectBufferCharset(Whole.constData(), Whole.size()).Name, QStringLiteral("ASCII"));
}

TEST(EncodingDetector, LargeFileIsReadWholeThoughOnlyItsStartIsExamined) {
  TScopedDetector Spy(&TSpyDetector::Instance());
  QString Text;
  // In windows-1251 each of these characters takes one byte, so the length of the text is also the
  // size of the file.
  while (Text.size() < 2 * 1024 * 1024)
    Text += RussianText();
  const QByteArray Bytes = Encode("windows-1251", Text);
  ASSERT_GE(Bytes.size(), 2 * 1024 * 1024);
  QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("large.sql"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, Bytes));

  // Clearing the old value makes sure that the number checked below comes from this load.
  TSpyDetector::Instance().FExamined = -1;
  const QString Loaded = LoadTextFromFile(Path);
  EXPECT_EQ(TSpyDetector::Instance().FExamined, 1000000);
  EXPECT_EQ(Loaded.size(), Text.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of over two million
  // characters.
  EXPECT_TRUE(Loaded == Text);

  // A file just below the limit is examined whole.
  const QString SmallPath = Folder.filePath(QStringLiteral("small.sql"));
  ASSERT_TRUE(TestSupport::WriteFile(SmallPath, Bytes.left(999999)));
  DetectFileEncoding(SmallPath);
  EXPECT_EQ(TSpyDetector::Instance().FExamined, 999999);
}

TEST(EncodingDetector, LargeFileWithAsciiHeadIsReadAsUtf8WhenItIsUtf8) {
  // A dump whose first million bytes are plain ASCII and whose later rows hold accented text.
  QTemporaryDir Folder;
  const QString Tail = QString::fromUtf8("INSERT INTO t VALUES ('Gr\u00FC\u00DFe', '\u041F\u0440\u0438\u0432\u0435\u0442');\n");
  // The head is longer than the million bytes examined, so the detector sees nothing but ASCII.
  // The accented tail can come out right only if the loader looks at the rest as well.
  const QByteArray Head(1200000, 'a');
  const QString Utf8Path = Folder.filePath(QStringLiteral("dump.sql"));
  ASSERT_TRUE(TestSupport::WriteFile(Utf8Path, Head + Tail.toUtf8()));
  EXPECT_TRUE(LoadTextFromFile(Utf8Path).endsWith(Tail));

  // Bytes that are not UTF-8 keep the legacy page.
  const QString LegacyPath = Folder.filePath(QStringLiteral("legacy.sql"));
  // The byte E9 opens a three-byte sequence in UTF-8, but a line feed follows, so the file cannot
  // be UTF-8. In page 1252 the byte is é.
  ASSERT_TRUE(TestSupport::WriteFile(LegacyPath, Head + QByteArray("caf\xE9\n")));
  EXPECT_TRUE(LoadTextFromFile(LegacyPath).endsWith(QString::fromUtf8("caf\u00E9\n")));
}
