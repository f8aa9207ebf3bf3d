/*
 * Checks loading and saving of text through streams and files, with the encoding given, left out
 * or detected. On loading, a byte-order mark wins over the encoding passed in; on saving, the mark
 * of the encoding is written in front of the text. Most tests write raw bytes with the support
 * helpers and compare them with what the functions under test read or produce. Failures are
 * expected as EInOutError with a precise message.
 */
#include "Orlo.System.FileTools.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The caller owns the result and must keep it alive while a raw pointer from get() is in use.
std::unique_ptr<TEncoding> Encoding(int CodePage) {
  std::unique_ptr<TEncoding> Result = TEncoding::Create(CodePage);
  EXPECT_NE(Result, nullptr) << CodePage;
  return Result;
}

} // namespace

TEST(FileTools, ByteOrderMarkDecidesBeforeTheGivenEncoding) {
  const QString Text = QStringLiteral("Съешь же ещё этих булок\r\n");
  struct Case {
    const char *Name;
    QByteArray Bytes;
    int Given; // 0: no encoding given
    QString Expected;
  };
  // The Жук row shows that the given encoding is trusted when no mark is present: its bytes C6 F3
  // EA are read as Æóê in 1252. Without a mark or an encoding, a stream is read as 1252.
  const Case Cases[] = {
      {"Utf16LEMarkBeatsWindows1251", "\xFF\xFE" + Encoding(1200)->GetBytes(Text), 1251, Text},
      {"Utf16BEMarkBeatsUtf8", "\xFE\xFF" + Encoding(1201)->GetBytes(Text), 65001, Text},
      {"Utf8MarkBeatsUtf16LE", "\xEF\xBB\xBF" + Encoding(65001)->GetBytes(Text), 1200, Text},
      {"OwnMarkIsSkipped", "\xEF\xBB\xBF" + Encoding(65001)->GetBytes(Text), 65001, Text},
      {"NoMarkUsesTheGivenEncoding", Encoding(1251)->GetBytes(Text), 1251, Text},
      {"NoMarkWithOtherEncoding", Encoding(1251)->GetBytes(QStringLiteral("Жук")), 1252, QStringLiteral("Æóê")},
      {"NoMarkNoEncodingIsLegacy", Encoding(1252)->GetBytes(QStringLiteral("Grüße €")), 0,
       QStringLiteral("Grüße €")},
      {"MarkWithoutEncoding", "\xFF\xFE" + Encoding(1200)->GetBytes(Text), 0, Text},
      {"Empty", QByteArray(), 1200, QString()},
  };
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<TEncoding> Given = C.Given ? Encoding(C.Given) : nullptr;
    QBuffer Stream;
    Stream.setData(C.Bytes);
    ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
    EXPECT_EQ(LoadTextFromStream(Stream, Given.get()), C.Expected);

    const QString Path = Folder.filePath(QString::fromLatin1(C.Name));
    ASSERT_TRUE(TestSupport::WriteFile(Path, C.Bytes));
    // Rows without an encoding are checked on the stream alone, since a file loaded by its path
    // only goes through detection.
    if (Given) {
      EXPECT_EQ(LoadTextFromFile(Path, Given.get()), C.Expected);
    }
  }
}

TEST(FileTools, LoadTextFromStreamReadsFromThePosition) {
  QBuffer Stream;
  Stream.setData(QByteArray("skip\xEF\xBB\xBFrest"));
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  // Skips four bytes, so the mark stands at the current position but not at the start of the data.
  // It must still be recognised and removed.
  Stream.seek(4);
  EXPECT_EQ(LoadTextFromStream(Stream, nullptr), QStringLiteral("rest"));
  // The first call consumed the stream; reading at its end gives an empty text and raises nothing.
  EXPECT_EQ(LoadTextFromStream(Stream, nullptr), QString());
}

TEST(FileTools, StreamsThatCannotBeUsedRaise) {
  // This buffer is never opened, so reading from it fails; the second one is open but refuses
  // writing.
  QBuffer Closed;
  try {
    LoadTextFromStream(Closed, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Stream read error"));
  }
  QBuffer ReadOnly;
  ASSERT_TRUE(ReadOnly.open(QIODevice::ReadOnly));
  try {
    SaveTextToStream(QStringLiteral("x"), ReadOnly);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Stream write error"));
  }
}

TEST(FileTools, SavedTextStartsWithTheEncodingsMark) {
  struct Case {
    const char *Name;
    QString Text;
    int CodePage; // 0: none given
    QByteArray Expected;
  };
  // Empty text produces an empty file, without even a mark. The UTF-16BE literal is split because
  // \x00a would be read as one hex escape, and the lengths are given because of the zero bytes.
  const Case Cases[] = {
      {"DefaultIsUtf8WithMark", QStringLiteral("ä"), 0, QByteArray("\xEF\xBB\xBF\xC3\xA4")},
      {"Utf16BE", QStringLiteral("a"), 1201, QByteArray("\xFE\xFF\x00" "a", 4)},
      {"Utf16LE", QStringLiteral("a"), 1200, QByteArray("\xFF\xFE" "a\x00", 4)},
      {"CodePageHasNoMark", QStringLiteral("Жук"), 1251, QByteArray("\xC6\xF3\xEA")},
      {"EmptyTextWritesNothing", QString(), 65001, QByteArray()},
      {"EmptyTextWithoutEncoding", QString(), 0, QByteArray()},
  };
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<TEncoding> Given = C.CodePage ? Encoding(C.CodePage) : nullptr;
    const QString Path = Folder.filePath(QString::fromLatin1(C.Name));
    // An existing file is replaced, not appended to.
    ASSERT_TRUE(TestSupport::WriteFile(Path, QByteArray("old content that is longer")));
    SaveTextToFile(C.Text, Path, Given.get());
    EXPECT_TRUE(QFile::exists(Path));
    EXPECT_EQ(TestSupport::ReadFile(Path), C.Expected);
    // Reading back with the same encoding also proves that the mark does not end up in the text.
    EXPECT_EQ(LoadTextFromFile(Path, Given.get()), C.Text);
  }
}

TEST(FileTools, SaveAndLoadRoundTripThroughDetection) {
  QTemporaryDir Folder;
  // Mixes Cyrillic, German and Japanese, which no single one of the older code pages can hold, so
  // a wrong guess would show up as changed text.
  const QString Text = QStringLiteral("-- Отчёт\r\nselect 'Grüße', '日本' from t;\r\n");
  for (const int CodePage : {65001, 1200, 1201}) {
    SCOPED_TRACE(CodePage);
    const QString Path = Folder.filePath(QStringLiteral("script%1.sql").arg(CodePage));
    SaveTextToFile(Text, Path, Encoding(CodePage).get());
    EXPECT_EQ(LoadTextFromFile(Path), Text);
  }
}

TEST(FileTools, FileErrorsNameTheFile) {
  QTemporaryDir Folder;
  const QString Missing = Folder.filePath(QStringLiteral("missing.sql"));
  struct Case {
    const char *Name;
    // The call is stored and not made at once, so that it throws inside the try block of the loop.
    // The lambdas capture by reference, so Missing and Folder must outlive the table.
    std::function<void()> Call;
    QString Message;
  };
  const Case Cases[] = {
      {"LoadMissing", [&] { LoadTextFromFile(Missing); },
       QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(Missing)},
      {"LoadMissingWithEncoding", [&] { LoadTextFromFile(Missing, Encoding(65001).get()); },
       QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(Missing)},
      {"LoadFolder", [&] { LoadTextFromFile(Folder.path()); },
       QStringLiteral("Cannot open file \"%1\". Is a directory").arg(Folder.path())},
      {"LoadStringsMissing", [&] { QStringList Lines; LoadStringsFromFile(Lines, Missing); },
       QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(Missing)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      C.Call();
      ADD_FAILURE() << "no exception";
    } catch (const EInOutError &E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }

  const QString NoFolder = Folder.filePath(QStringLiteral("no/such/folder/file.sql"));
  try {
    SaveTextToFile(QStringLiteral("x"), NoFolder);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError &E) {
    // Only the start is compared; the reason that follows is left open, and E.what() is printed if
    // the check fails.
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(NoFolder))) << E.what();
  }
  // Saving must not create the missing folders on the way.
  EXPECT_FALSE(QFile::exists(NoFolder));
}

TEST(FileTools, LoadStringsSplitsAtEveryKindOfLineBreak) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    QStringList Expected;
  };
  // CR LF is one break, so the bytes LF, CR LF, CR, x split into three empty lines and x. A break
  // at the very end does not add another empty line.
  const Case Cases[] = {
      {"Mixed",
       QByteArray("a\r\nb\nc\rd"),
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
      {"TrailingBreak", QByteArray("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"EmptyLines", QByteArray("\n\r\n\rx"), {QString(), QString(), QString(), QStringLiteral("x")}},
      {"Empty", QByteArray(), {}},
  };
  QTemporaryDir Folder;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Path = Folder.filePath(QString::fromLatin1(C.Name));
    ASSERT_TRUE(TestSupport::WriteFile(Path, C.Bytes));
    // The old entry must be gone afterwards, since loading replaces the list.
    QStringList Lines{QStringLiteral("replaced")};
    LoadStringsFromFile(Lines, Path);
    EXPECT_EQ(Lines, C.Expected);
  }
}

TEST(FileTools, FileSizeByName) {
  QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("f.bin"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, QByteArray(12345, 'x')));
  EXPECT_EQ(GetFileSizeByName(Path), 12345);
  // A missing file and a folder both give 0, so the result alone does not tell them from an empty
  // file.
  EXPECT_EQ(GetFileSizeByName(Folder.filePath(QStringLiteral("missing"))), 0);
  EXPECT_EQ(GetFileSizeByName(Folder.path()), 0);
}
