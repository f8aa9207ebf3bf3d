/*
 * Exercises helpers that classify typed text and SQL scripts, look up routines in shared
 * libraries, keep recent-file lists and build the file dialog filter. Most tests walk a table of
 * named cases and put the name into SCOPED_TRACE, so a failure tells which row broke. Library
 * lookups run on small ELF images that BuildElf assembles in memory and that TElfOptions can
 * damage in one chosen way; the images are then written to a temporary folder. The default locale,
 * executable name and localizer are shared by the process, so tests that change them put them back
 * before they end.
 */
#include "Tessera.Tools.h"

#include "Orlo.Localization.h"
#include "Orlo.System.RegFileType.h"
#include "Orlo.System.StartupFile.h"

#include "Platform.Classes.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <elf.h>

namespace {

/// Sets the process's default locale for the lifetime of the object.
class TScopedLocale {
public:
  explicit TScopedLocale(const QLocale &Locale) { QLocale::setDefault(Locale); }
  ~TScopedLocale() { QLocale::setDefault(FOld); }
  TScopedLocale(const TScopedLocale &) = delete;
  TScopedLocale &operator=(const TScopedLocale &) = delete;

private:
  // Default construction copies the current default locale, and members are initialized before the
  // constructor body runs. The old locale is therefore captured before setDefault replaces it.
  QLocale FOld;
};

// ---------------------------------------------------------------------------------------------------------
// A minimal ELF shared object: header, dynamic string table, dynamic symbol table, three section headers.
// ---------------------------------------------------------------------------------------------------------

struct TElfSymbol {
  // Only the name is required; the defaults describe a global, visible function that the library
  // defines itself. Each test symbol overrides just the property that should make the lookup
  // reject it.
  QByteArray Name;
  unsigned char Info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
  unsigned char Other = STV_DEFAULT;
  // Any index other than SHN_UNDEF (0) marks the symbol as defined here; 0 would turn it into an
  // import.
  quint16 SectionIndex = 1;
  /// Replaces the name offset (to point it outside the string table); 0 keeps the real one.
  quint32 NameOffset = 0;
};

// The defaults give a well-formed 64-bit little-endian library. StringsLink must name section 2,
// where BuildElf puts the string table. SectionCount changes only the number stored in the header:
// three section headers are written whatever it says. A SymbolsSizeOverride of 0 keeps the true
// size.
struct TElfOptions {
  bool Is64 = true;
  bool BigEndian = false;
  quint16 Type = ET_DYN;
  quint32 StringsLink = 2;
  quint16 SectionCount = 3;
  bool DropLastNul = false;
  quint64 SymbolsSizeOverride = 0;
};

// T sets how many bytes are written, so callers pass the type of the ELF field and not that of the
// value. The copy goes through memcpy because the tables follow strings of arbitrary length and
// their fields may be unaligned.
template <typename T> void Put(QByteArray &Bytes, qsizetype Offset, T Value, bool BigEndian) {
  const T Stored = BigEndian ? qToBigEndian(Value) : qToLittleEndian(Value);
  std::memcpy(Bytes.data() + Offset, &Stored, sizeof(T));
}

// Lays out the image as header, strings, symbols, section headers, each directly after the other.
// With 64-bit structures, the single name "last" and no final NUL, the strings take bytes 64 to
// 68, the two symbols start at 69, the section headers at 117, and the image is 309 bytes long.
template <typename Ehdr, typename Shdr, typename Sym>
QByteArray BuildElf(const std::vector<TElfSymbol> &Symbols, const TElfOptions &Options) {
  const bool Big = Options.BigEndian;
  // The leading NUL makes offset 0 the empty name, which the reserved first symbol uses. Real
  // names start at 1: "sqlite3_open" gets offset 1 and, after its 12 characters and NUL, the next
  // name gets 14.
  QByteArray Strings(1, '\0');
  std::vector<quint32> NameOffsets;
  for (const TElfSymbol &Symbol : Symbols) {
    NameOffsets.push_back(Symbol.NameOffset ? Symbol.NameOffset : quint32(Strings.size()));
    Strings += Symbol.Name + '\0';
  }
  // Must happen before the offsets below are computed, so that the section size excludes the
  // terminator too. The byte after the table is then the zero that starts the reserved symbol, so
  // a reader that ignores the table's size would still find an end for the name.
  if (Options.DropLastNul)
    Strings.chop(1);
  const qsizetype StringsAt = sizeof(Ehdr);
  const qsizetype SymbolsAt = StringsAt + Strings.size();
  // The extra entry is the reserved null symbol that ELF requires at index 0.
  const qsizetype SymbolsSize = qsizetype(sizeof(Sym) * (Symbols.size() + 1));
  const qsizetype SectionsAt = SymbolsAt + SymbolsSize;
  // The zero fill already provides the null symbol, the null section header at index 0 and every
  // field that is not set below.
  QByteArray Bytes(SectionsAt + 3 * qsizetype(sizeof(Shdr)), '\0');

  std::memcpy(Bytes.data(), ELFMAG, SELFMAG);
  Bytes[EI_CLASS] = char(Options.Is64 ? ELFCLASS64 : ELFCLASS32);
  Bytes[EI_DATA] = char(Big ? ELFDATA2MSB : ELFDATA2LSB);
  Bytes[EI_VERSION] = EV_CURRENT;
  Put<decltype(Ehdr::e_type)>(Bytes, offsetof(Ehdr, e_type), Options.Type, Big);
  Put<decltype(Ehdr::e_machine)>(Bytes, offsetof(Ehdr, e_machine), Options.Is64 ? EM_X86_64 : EM_386, Big);
  Put<decltype(Ehdr::e_version)>(Bytes, offsetof(Ehdr, e_version), EV_CURRENT, Big);
  Put<decltype(Ehdr::e_shoff)>(Bytes, offsetof(Ehdr, e_shoff), decltype(Ehdr::e_shoff)(SectionsAt), Big);
  Put<decltype(Ehdr::e_ehsize)>(Bytes, offsetof(Ehdr, e_ehsize), sizeof(Ehdr), Big);
  Put<decltype(Ehdr::e_shentsize)>(Bytes, offsetof(Ehdr, e_shentsize), sizeof(Shdr), Big);
  // A count of 60000 makes the section table claim 3,840,000 bytes in the 64-bit layout, far past
  // the end of the image.
  Put<decltype(Ehdr::e_shnum)>(Bytes, offsetof(Ehdr, e_shnum), Options.SectionCount, Big);

  std::memcpy(Bytes.data() + StringsAt, Strings.constData(), size_t(Strings.size()));
  for (size_t Index = 0; Index < Symbols.size(); ++Index) {
    // Entry 0 stays the null symbol, so the first given symbol lands in entry 1.
    const qsizetype At = SymbolsAt + qsizetype((Index + 1) * sizeof(Sym));
    Put<decltype(Sym::st_name)>(Bytes, At + offsetof(Sym, st_name), NameOffsets[Index], Big);
    // Info and visibility are single bytes and need no byte order conversion.
    Bytes[At + offsetof(Sym, st_info)] = char(Symbols[Index].Info);
    Bytes[At + offsetof(Sym, st_other)] = char(Symbols[Index].Other);
    Put<decltype(Sym::st_shndx)>(Bytes, At + offsetof(Sym, st_shndx), Symbols[Index].SectionIndex, Big);
  }

  // Fills one section header in place. Offset, Size and EntrySize are cast to the field's own
  // type, since these fields are 32 bits wide in ELF32 and 64 bits wide in ELF64.
  auto Section = [&](int Index, quint32 Type, qsizetype Offset, quint64 Size, quint32 Link, quint64 EntrySize) {
    const qsizetype At = SectionsAt + Index * qsizetype(sizeof(Shdr));
    Put<decltype(Shdr::sh_type)>(Bytes, At + offsetof(Shdr, sh_type), Type, Big);
    Put<decltype(Shdr::sh_offset)>(Bytes, At + offsetof(Shdr, sh_offset), decltype(Shdr::sh_offset)(Offset), Big);
    Put<decltype(Shdr::sh_size)>(Bytes, At + offsetof(Shdr, sh_size), decltype(Shdr::sh_size)(Size), Big);
    Put<decltype(Shdr::sh_link)>(Bytes, At + offsetof(Shdr, sh_link), Link, Big);
    Put<decltype(Shdr::sh_entsize)>(Bytes, At + offsetof(Shdr, sh_entsize), decltype(Shdr::sh_entsize)(EntrySize), Big);
  };
  // The link field tells a reader which section holds the names of these symbols. A size override
  // changes only this header, while the symbol bytes stay as they are.
  Section(1, SHT_DYNSYM, SymbolsAt, Options.SymbolsSizeOverride ? Options.SymbolsSizeOverride : quint64(SymbolsSize),
          Options.StringsLink, sizeof(Sym));
  Section(2, SHT_STRTAB, StringsAt, quint64(Strings.size()), 0, 0);
  return Bytes;
}

// Picks the structure set that matches Is64, so the class byte in the header and the actual layout
// cannot disagree.
QByteArray BuildElf(const std::vector<TElfSymbol> &Symbols, const TElfOptions &Options = {}) {
  if (Options.Is64)
    return BuildElf<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(Symbols, Options);
  return BuildElf<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(Symbols, Options);
}

// Returns the first candidate that exists, or an empty string, which the caller takes as a reason
// to skip its test.
QString ReferenceLibrary() {
  for (const char *Path : {"/usr/lib/x86_64-linux-gnu/libsqlite3.so.0", "/usr/lib/libsqlite3.so.0",
                           "/lib/x86_64-linux-gnu/libsqlite3.so.0"})
    if (QFile::exists(QString::fromUtf8(Path)))
      return QString::fromUtf8(Path);
  return QString();
}

/// A filler script of Size bytes (statements of plain SELECTs) with Tail at its very end.
QByteArray ScriptWithTail(qsizetype Size, const QByteArray &Tail) {
  QByteArray Bytes;
  Bytes.reserve(Size);
  const QByteArray Line("select 12345678;\n");
  // Whole lines are added while they fit, and blanks make up the rest so that Tail ends exactly at
  // Size. A line has 17 bytes: for 10,485,860 bytes and the tail "COMMIT;" that gives 616,814
  // lines and 15 blanks.
  while (Bytes.size() + Line.size() <= Size - Tail.size())
    Bytes += Line;
  Bytes += QByteArray(Size - Tail.size() - Bytes.size(), ' ');
  return Bytes + Tail;
}

} // namespace

// A zero counts as leading unless it stands alone or is followed by the decimal separator of the
// default locale. That is why "0.5" and "0,5" swap their results between the C and the German
// locale.
TEST(ApplicationTools, LeadingZeroTestUsesTheDecimalSeparator) {
  struct Case {
    const char *Name;
    QString Text;
    bool Period;
    bool Comma;
  };
  const Case Cases[] = {
      {"ThreeDigits", QStringLiteral("007"), true, true},
      {"Hexadecimal", QStringLiteral("0x1F"), true, true},
      {"Zero", QStringLiteral("0"), false, false},
      {"PointFraction", QStringLiteral("0.5"), false, true},
      {"CommaFraction", QStringLiteral("0,5"), true, false},
      {"Ten", QStringLiteral("10"), false, false},
      {"Empty", QString(), false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      // The inner block ends this guard before the German one is created, so each of them saves
      // and restores the original default.
      const TScopedLocale Locale(QLocale::c());
      EXPECT_EQ(IsTextWithLeadingZero(C.Text), C.Period);
    }
    const TScopedLocale Locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(IsTextWithLeadingZero(C.Text), C.Comma);
  }
}

// The order of the rules decides the result: quotes come before numbers, so '42' stays text, and
// leading zeros come before integers, so 00123 keeps its zeros. Numbers take the narrowest type
// that fits, 32-bit, then 64-bit, then double; anything else comes back unchanged as text.
TEST(ApplicationTools, TextToVariantTypesLiteralsByTheFirstRuleThatApplies) {
  struct Case {
    const char *Name;
    QString Text;
    QVariant Expected;
  };
  // The numeric rows sit around the type limits. -2147483648 is the smallest 32-bit value,
  // 3000000000 exceeds 2147483647 and needs 64 bits, and the twenty nines exceed the 64-bit range
  // and become the double 1e20.
  const Case Cases[] = {
      {"Null", QStringLiteral("null"), QVariant::fromValue(nullptr)},
      {"NullUpper", QStringLiteral("NULL"), QVariant::fromValue(nullptr)},
      {"Quoted", QStringLiteral("'abc'"), QVariant(QStringLiteral("abc"))},
      {"QuotedDoubledQuote", QStringLiteral("'it''s'"), QVariant(QStringLiteral("it's"))},
      {"QuotedEmpty", QStringLiteral("''"), QVariant(QString())},
      {"QuotedNumber", QStringLiteral("'42'"), QVariant(QStringLiteral("42"))},
      {"LoneQuote", QStringLiteral("'"), QVariant(QStringLiteral("'"))},
      {"Blob", QStringLiteral("x'0A0B'"), QVariant(QByteArray("\x0A\x0B"))},
      {"BlobUpper", QStringLiteral("X'ff'"), QVariant(QByteArray("\xFF"))},
      {"BadBlob", QStringLiteral("x'0G'"), QVariant(QStringLiteral("x'0G'"))},
      {"LeadingZeros", QStringLiteral("00123"), QVariant(QStringLiteral("00123"))},
      {"Integer", QStringLiteral("42"), QVariant(qint32(42))},
      {"NegativeInteger", QStringLiteral("-2147483648"), QVariant(qint32(-2147483648LL))},
      {"LeadingBlank", QStringLiteral(" 7"), QVariant(qint32(7))},
      {"Int64", QStringLiteral("3000000000"), QVariant(qint64(3000000000LL))},
      {"Int64Min", QStringLiteral("-9223372036854775808"), QVariant(qint64(-9223372036854775807LL - 1))},
      {"TooLargeForInt64", QStringLiteral("99999999999999999999"), QVariant(1e20)},
      {"HexIsNoInteger", QStringLiteral("$1F"), QVariant(QStringLiteral("$1F"))},
      {"Fraction", QStringLiteral("1.5"), QVariant(1.5)},
      {"Exponent", QStringLiteral("1e3"), QVariant(1000.0)},
      {"CommaFraction", QStringLiteral("1,5"), QVariant(QStringLiteral("1,5"))},
      {"NotANumber", QStringLiteral("nan"), QVariant(QStringLiteral("nan"))},
      {"Infinity", QStringLiteral("inf"), QVariant(QStringLiteral("inf"))},
      {"Word", QStringLiteral("abc"), QVariant(QStringLiteral("abc"))},
      {"Empty", QString(), QVariant(QString())},
  };
  const TScopedLocale Locale(QLocale::c());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QVariant Value = TextToVariant(C.Text);
    // QVariant compares numbers across types, so a 64-bit 42 equals a 32-bit 42. Only this check
    // on the type catches a value of the wrong width.
    EXPECT_EQ(Value.metaType(), C.Expected.metaType()) << Value.metaType().name();
    // For null the type is the whole result, so there is no value left to compare.
    if (C.Expected.typeId() != QMetaType::Nullptr) {
      EXPECT_EQ(Value, C.Expected);
    }
  }
  // This guard is destroyed before the C locale guard above, so the defaults unwind in the right
  // order.
  const TScopedLocale German(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TextToVariant(QStringLiteral("1,5")), QVariant(1.5));
  // In German the period groups thousands. If grouping were accepted, this text would silently
  // become 1500.
  EXPECT_EQ(TextToVariant(QStringLiteral("1.500")), QVariant(QStringLiteral("1.500"))) << "no group separators";
}

// Blanks, comments and letter case do not matter, but the statement has to match as a whole. A
// name is accepted only after TRANSACTION, so "BEGIN x;" fails, and a quoted "BEGIN" is an
// identifier rather than the keyword.
TEST(ApplicationTools, RecognizesBeginStatementsAsSQLiteReadsThem) {
  struct Case {
    const char *Name;
    QString Statement;
    bool Begin;
  };
  const Case Cases[] = {
      {"Bare", QStringLiteral("BEGIN"), true},
      {"LowerWithSemicolon", QStringLiteral("begin;"), true},
      {"Transaction", QStringLiteral("\n  Begin Transaction ;"), true},
      {"KindAndName", QStringLiteral("BEGIN IMMEDIATE TRANSACTION t1;"), true},
      {"Comments", QStringLiteral("/* c */ BEGIN -- go\n;"), true},
      {"QuotedWord", QStringLiteral("\"BEGIN\";"), false},
      {"TrailingWord", QStringLiteral("BEGIN x;"), false},
      {"TwoKinds", QStringLiteral("BEGIN DEFERRED IMMEDIATE;"), false},
      {"Explain", QStringLiteral("EXPLAIN BEGIN;"), false},
      {"Trigger", QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a BEGIN SELECT 1; END;"), false},
      {"Commit", QStringLiteral("COMMIT;"), false},
      {"Empty", QString(), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsBeginStatement(C.Statement), C.Begin);
  }
}

TEST(ApplicationTools, ScriptFilesAreSearchedForBeginToTheirLastStatement) {
  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const std::unique_ptr<TEncoding> UTF8 = TEncoding::UTF8();
  struct Case {
    const char *Name;
    QByteArray Bytes;
    bool Begin;
  };
  // Larger than 10 MiB, so that the two generated scripts are big enough to test the search in a
  // long file up to its very last word.
  const qsizetype Large = 10485760 + 100;
  const Case Cases[] = {
      {"OnlyBeginNoNewline", QByteArray("BEGIN"), true},
      {"BeginLast", QByteArray("create table t(a);\ninsert into t values(1);\nbegin transaction"), true},
      {"BeginFirst", QByteArray("BEGIN;\ncreate table t(a);\nCOMMIT;\n"), true},
      {"InCommentAndString", QByteArray("-- begin;\nselect 'begin;';\n/* BEGIN; */"), false},
      {"TriggerBody", QByteArray("create trigger x after insert on t begin select 1; end;"), false},
      {"Empty", QByteArray(), false},
      {"LargeOnlyBeginAtEnd", ScriptWithTail(Large, "BEGIN"), true},
      {"LargeWithoutBegin", ScriptWithTail(Large, "COMMIT;"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Path = Folder.filePath(QString::fromUtf8(C.Name) + QStringLiteral(".sql"));
    ASSERT_TRUE(TestSupport::WriteFile(Path, C.Bytes));
    EXPECT_EQ(ScriptFileContainsBegin(Path, UTF8.get()), C.Begin);
  }

  // A UTF-16 script with its mark, read in its encoding.
  const std::unique_ptr<TEncoding> UTF16 = TEncoding::Unicode();
  const QString Utf16Path = Folder.filePath(QStringLiteral("utf16.sql"));
  // The byte order mark is put in front explicitly, as an editor would save it. The search has to
  // get past it and still read both statements.
  ASSERT_TRUE(TestSupport::WriteFile(Utf16Path, UTF16->GetPreamble() + UTF16->GetBytes(u"select 1;\nBEGIN;")));
  EXPECT_TRUE(ScriptFileContainsBegin(Utf16Path, UTF16.get()));

  // A try block is used instead of EXPECT_THROW because the message matters too: it has to name
  // the file. Only its start is compared, so whatever follows the path is left open.
  try {
    ScriptFileContainsBegin(Folder.filePath(QStringLiteral("missing.sql")), UTF8.get());
    FAIL() << "a missing file must fail";
  } catch (const EInOutError &E) {
    EXPECT_TRUE(E.Message().startsWith(
        QStringLiteral("Cannot open file \"%1\"").arg(Folder.filePath(QStringLiteral("missing.sql")))))
        << E.what();
  }
}

TEST(ApplicationTools, LargeScriptFindsBeginSplitAcrossTwoReads) {
  // Statements of 16 characters; "BEGIN;" is placed so that its "BEG" ends the second 262,144-character read.
  const qsizetype Split = 2 * 262144 - 3;
  QByteArray Bytes;
  const QByteArray Line("select 1234567;\n");
  while (Bytes.size() + Line.size() <= Split)
    Bytes += Line;
  // 32,767 lines of 16 bytes end at 524,272, so 13 newlines lead up to Split at 524,285. The
  // letters "BEG" then fill bytes 524,285 to 524,287, and "IN;" opens the next read.
  Bytes += QByteArray(Split - Bytes.size(), '\n');
  Bytes += "BEGIN;\n";
  while (Bytes.size() < 10485760 + 1000)
    Bytes += Line;
  // Guards the setup itself: if the filler changed length, the keyword would no longer straddle
  // the boundary and the test would pass without testing anything.
  ASSERT_EQ(Bytes.mid(Split, 3), QByteArray("BEG"));
  // QBuffer works on the array through this pointer, so the replacement made further down is
  // visible without opening the stream again.
  QBuffer Stream(&Bytes);
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  const std::unique_ptr<TEncoding> UTF8 = TEncoding::UTF8();
  EXPECT_TRUE(ScriptStreamContainsBegin(Stream, UTF8.get()));

  // Six bytes replace six bytes, so everything after them keeps its position. The seek is needed
  // because the first search has moved the stream, and without it the second search could miss the
  // beginning.
  Bytes.replace(Split, 6, "COMMIT");
  Stream.seek(0);
  EXPECT_FALSE(ScriptChunksContainBegin(Stream, UTF8.get()));
}

TEST(ApplicationTools, LibraryEntryPointsComeFromTheDynamicSymbolTable) {
  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  // Apart from the first two, each symbol breaks one condition for being callable from outside:
  // local binding, hidden visibility, no defining section, or data instead of code. A weak
  // function still counts as an entry point.
  const std::vector<TElfSymbol> Symbols = {
      {"sqlite3_open"},
      {"weak_routine", ELF64_ST_INFO(STB_WEAK, STT_FUNC)},
      {"local_routine", ELF64_ST_INFO(STB_LOCAL, STT_FUNC)},
      {"hidden_routine", ELF64_ST_INFO(STB_GLOBAL, STT_FUNC), STV_HIDDEN},
      {"imported_routine", ELF64_ST_INFO(STB_GLOBAL, STT_FUNC), STV_DEFAULT, SHN_UNDEF},
      {"data_object", ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT)},
  };
  struct Case {
    const char *Name;
    QByteArray Bytes;
    QString EntryPoint;
    bool Found;
  };
  TElfOptions Elf32;
  Elf32.Is64 = false;
  // Copied from Elf32, so it stays 32-bit and adds only the byte order.
  TElfOptions BigEndian32 = Elf32;
  BigEndian32.BigEndian = true;
  TElfOptions BigEndian64;
  BigEndian64.BigEndian = true;
  TElfOptions Executable;
  Executable.Type = ET_EXEC;
  TElfOptions BadLink;
  // The image has sections 0 to 2, so this link leads nowhere.
  BadLink.StringsLink = 9;
  TElfOptions TooManySections;
  TooManySections.SectionCount = 60000;
  TElfOptions HugeSymbols;
  HugeSymbols.SymbolsSizeOverride = 0xFFFFFFFFFFFFull;
  TElfOptions NoFinalNul;
  NoFinalNul.DropLastNul = true;
  // The first rows ask one intact image for different names and show that a name has to match in
  // full and in letter case. The later rows ask for a name that is present, but in an image whose
  // class, byte order, type or structure differs. Damaged input has to give false, not an
  // exception or a read outside the file.
  const Case Cases[] = {
      {"Elf64Routine", BuildElf(Symbols), QStringLiteral("sqlite3_open"), true},
      {"Elf64Weak", BuildElf(Symbols), QStringLiteral("weak_routine"), true},
      {"Elf64Local", BuildElf(Symbols), QStringLiteral("local_routine"), false},
      {"Elf64Hidden", BuildElf(Symbols), QStringLiteral("hidden_routine"), false},
      {"Elf64Imported", BuildElf(Symbols), QStringLiteral("imported_routine"), false},
      {"Elf64Data", BuildElf(Symbols), QStringLiteral("data_object"), false},
      {"Elf64Missing", BuildElf(Symbols), QStringLiteral("sqlite3_close"), false},
      {"Elf64Prefix", BuildElf(Symbols), QStringLiteral("sqlite3_ope"), false},
      {"Elf64LetterCase", BuildElf(Symbols), QStringLiteral("SQLITE3_OPEN"), false},
      {"Elf64EmptyName", BuildElf(Symbols), QString(), false},
      {"Elf32Routine", BuildElf(Symbols, Elf32), QStringLiteral("sqlite3_open"), true},
      {"Elf32BigEndian", BuildElf(Symbols, BigEndian32), QStringLiteral("weak_routine"), true},
      {"Elf64BigEndian", BuildElf(Symbols, BigEndian64), QStringLiteral("sqlite3_open"), true},
      {"Executable", BuildElf(Symbols, Executable), QStringLiteral("sqlite3_open"), false},
      {"StringTableOutOfRange", BuildElf(Symbols, BadLink), QStringLiteral("sqlite3_open"), false},
      {"SectionTablePastTheEnd", BuildElf(Symbols, TooManySections), QStringLiteral("sqlite3_open"), false},
      {"SymbolTablePastTheEnd", BuildElf(Symbols, HugeSymbols), QStringLiteral("sqlite3_open"), false},
      {"NameOutsideStrings", BuildElf({{"x", ELF64_ST_INFO(STB_GLOBAL, STT_FUNC), STV_DEFAULT, 1, 0x7FFFFFF0}}),
       QStringLiteral("x"), false},
      {"NameWithoutEnd", BuildElf({{"last"}}, NoFinalNul), QStringLiteral("last"), false},
      {"TruncatedHeader", BuildElf(Symbols).left(20), QStringLiteral("sqlite3_open"), false},
      {"TextFile", QByteArray("sqlite3_open is not a library\n"), QStringLiteral("sqlite3_open"), false},
      {"EmptyFile", QByteArray(), QStringLiteral("sqlite3_open"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Path = Folder.filePath(QString::fromUtf8(C.Name) + QStringLiteral(".so"));
    ASSERT_TRUE(TestSupport::WriteFile(Path, C.Bytes));
    EXPECT_EQ(LibraryHasEntryPoint(Path, C.EntryPoint), C.Found);
  }
  // A path that cannot be read as a file also counts as not having the routine, without an error.
  EXPECT_FALSE(LibraryHasEntryPoint(Folder.filePath(QStringLiteral("missing.so")), QStringLiteral("x")));
  EXPECT_FALSE(LibraryHasEntryPoint(Folder.path(), QStringLiteral("x"))) << "a folder";
}

// Complements the generated images with a library made by a real linker, whose layout is not under
// the control of these tests.
TEST(ApplicationTools, RealLibraryAndItsTruncatedCopies) {
  const QString Library = ReferenceLibrary();
  if (Library.isEmpty())
    GTEST_SKIP() << "libsqlite3.so.0 (package libsqlite3-0) is not installed";
  EXPECT_TRUE(LibraryHasEntryPoint(Library, QStringLiteral("sqlite3_open_v2")));
  EXPECT_TRUE(LibraryHasEntryPoint(Library, QStringLiteral("sqlite3_libversion")));
  EXPECT_FALSE(LibraryHasEntryPoint(Library, QStringLiteral("sqlite3_version"))) << "a data object, no routine";
  EXPECT_FALSE(LibraryHasEntryPoint(Library, QStringLiteral("no_such_routine")));

  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QByteArray Bytes = TestSupport::ReadFile(Library);
  ASSERT_GT(Bytes.size(), 1000);
  // 16 bytes hold only the identification, and 64 bytes hold a complete 64-bit header without any
  // section. Cutting a single byte matters because linkers normally put the section header table
  // at the end of the file, so its last entry becomes incomplete.
  for (const qsizetype Size : {qsizetype(16), qsizetype(64), Bytes.size() / 2, Bytes.size() - 1}) {
    SCOPED_TRACE(Size);
    const QString Path = Folder.filePath(QStringLiteral("cut.so"));
    ASSERT_TRUE(TestSupport::WriteFile(Path, Bytes.left(Size)));
    EXPECT_FALSE(LibraryHasEntryPoint(Path, QStringLiteral("sqlite3_open_v2")));
  }
}

TEST(ApplicationTools, RecentItemsKeepTheTenNewestFirst) {
  QStringList Items;
  // Added from 9 down to 0, so the list ends up reading 0 to 9 with the newest in front.
  for (int Number = 9; Number >= 0; --Number)
    AddRecentItem(QStringLiteral("/d/%1.db").arg(Number), Items);
  ASSERT_EQ(Items.size(), 10);
  EXPECT_EQ(Items.front(), QStringLiteral("/d/0.db"));

  // An item already in the list moves to the front instead of being added twice: the order becomes
  // 5, 0, 1, 2, 3, 4, 6 and so on, still ten entries.
  AddRecentItem(QStringLiteral("/d/5.db"), Items);
  EXPECT_EQ(Items.size(), 10);
  EXPECT_EQ(Items.indexOf(QStringLiteral("/d/5.db")), 0);
  EXPECT_EQ(Items.mid(1, 5),
            (QStringList{QStringLiteral("/d/0.db"), QStringLiteral("/d/1.db"), QStringLiteral("/d/2.db"),
                         QStringLiteral("/d/3.db"), QStringLiteral("/d/4.db")}));

  AddRecentItem(QStringLiteral("/d/new.db"), Items);
  EXPECT_EQ(Items.size(), 10);
  EXPECT_FALSE(Items.contains(QStringLiteral("/d/9.db"))) << "the oldest goes";

  AddRecentItem(QStringLiteral("/D/NEW.db"), Items);
  EXPECT_EQ(Items.mid(0, 2), (QStringList{QStringLiteral("/D/NEW.db"), QStringLiteral("/d/new.db")}))
      << "paths differing in letter case are different files";
  // An empty name is ignored and leaves the front item in place.
  AddRecentItem(QString(), Items);
  EXPECT_EQ(Items.front(), QStringLiteral("/D/NEW.db"));

  // The string list variant follows the same rule on a list that already holds duplicates. Adding
  // "b" leaves both "a" entries alone, while adding "a" removes both of them before the new one
  // goes in front.
  TStringList Strings;
  Strings.SetLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
  AddRecentItem(QStringLiteral("b"), Strings);
  EXPECT_EQ(Strings.Lines(), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a")}));
  AddRecentItem(QStringLiteral("a"), Strings);
  EXPECT_EQ(Strings.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ApplicationTools, DatabaseFilterListsRegisteredExtensionsOnce) {
  const QTemporaryDir Root;
  ASSERT_TRUE(Root.isValid());
  // The XDG variables lead into the temporary folder, so registering file types does not touch the
  // desktop settings of the user running the tests. They are declared after Root and therefore go
  // out of scope before the folder is deleted.
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", Root.filePath(QStringLiteral("data")).toUtf8());
  const TestSupport::TScopedEnv ConfigHome("XDG_CONFIG_HOME", Root.filePath(QStringLiteral("config")).toUtf8());
  const QString Exe = Root.filePath(QStringLiteral("bin/TesseraMeridian"));
  SetExecutableFileName(Exe);

  EXPECT_EQ(GetDatabaseFileFilter(),
            QStringLiteral("SQLite database files (*.db, *.db3, *.sqlite)|*.db;*.db3;*.sqlite|All files (*.*)|*.*"));

  // This extension is already among the built-in ones, so the filter must not show it twice.
  RegisterFileType(QStringLiteral(".db"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"), QString(),
                   Exe);
  // Keeps its capitals in the filter and still lands between *.db3 and *.sqlite. An order that
  // respected letter case would put it first, since capitals sort before small letters.
  RegisterFileType(QStringLiteral(".S3DB"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"), QString(),
                   Exe);
  // Belongs to the same program but to another type, so it must stay out of the filter.
  RegisterFileType(QStringLiteral(".other"), QStringLiteral("othertype"), QStringLiteral("Other"), QString(), Exe);
  QStringList Extensions;
  GetAssociatedExtensions(Extensions, Exe);
  EXPECT_EQ(Extensions, (QStringList{QStringLiteral(".db"), QStringLiteral(".S3DB")})) << "only the sqlitedb type";
  EXPECT_EQ(GetDatabaseFileFilter(),
            QStringLiteral("SQLite database files (*.db, *.db3, *.S3DB, *.sqlite)|*.db;*.db3;*.S3DB;*.sqlite|"
                           "All files (*.*)|*.*"));
  SetExecutableFileName(QString());
}

// Only the two captions are looked up in the localizer, with the English text as the key. The
// patterns and the separators between them stay the same in every language.
TEST(ApplicationTools, DatabaseFilterCaptionsAreLocalized) {
  const QTemporaryDir Root;
  ASSERT_TRUE(Root.isValid());
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", Root.filePath(QStringLiteral("data")).toUtf8());
  const TestSupport::TScopedEnv ConfigHome("XDG_CONFIG_HOME", Root.filePath(QStringLiteral("config")).toUtf8());
  SetExecutableFileName(Root.filePath(QStringLiteral("bin/TesseraMeridian")));
  InitializeLocalizer();
  Localizer()->RegisterText(QStringLiteral("German"), QStringLiteral("SQLite database files"),
                            QStringLiteral("SQLite-Datenbankdateien"));
  Localizer()->RegisterText(QStringLiteral("German"), QStringLiteral("All files"), QStringLiteral("Alle Dateien"));
  Localizer()->FCurrentLanguage = QStringLiteral("German");
  // The result is kept in a variable so that the localizer and the executable name can be reset
  // before it is compared.
  const QString Filter = GetDatabaseFileFilter();
  FinalizeLocalizer();
  SetExecutableFileName(QString());
  EXPECT_EQ(Filter, QStringLiteral("SQLite-Datenbankdateien (*.db, *.db3, *.sqlite)|*.db;*.db3;*.sqlite|"
                                   "Alle Dateien (*.*)|*.*"));
}
