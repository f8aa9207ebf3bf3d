/*
 * Turns typed text into typed values, builds the database file filter, detects scripts that open a
 * transaction, finds exported routines in ELF files and maintains recent-item lists; these groups
 * share no state. The script check narrows step by step: a file is opened as a stream, the
 * stream's size chooses whole-text or chunked reading, and both ways split the text with
 * SplitSQLScript and put the statements to IsBeginStatement. LibraryHasEntryPoint takes word size
 * and byte order from the identification bytes and hands the file to the matching ElfHasSymbol,
 * which reads through TElfFile.
 */
#include "Tessera.Tools.h"

#include "Tessera.FileAssociations.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.Localization.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Orlo.System.RegFileType.h"
#include "Orlo.System.StartupFile.h"
#include "Orlo.System.TextBuffers.h"

#include "Platform.Classes.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <elf.h>

namespace {

// One byte less than 10 MiB, and the comparison is "greater than", so a stream of exactly 10 MiB
// is already read in chunks.
constexpr qint64 ChunkedScriptSize = 10485759;
// Counted in UTF-16 units, not bytes: one chunk takes 512 KiB of memory.
constexpr qsizetype ScriptChunkLength = 262144;
constexpr int RecentItemCount = 10;

// ---------------------------------------------------------------------------------------------------------
// Typed values
// ---------------------------------------------------------------------------------------------------------

QChar DecimalSeparator() {
  // Qt gives the decimal point as a string; only its first character is used, and "." stands in
  // when it is empty.
  const QString Separator = QLocale().decimalPoint();
  return Separator.isEmpty() ? QLatin1Char('.') : Separator.front();
}

// An optional sign and at least one decimal digit; "$1F" or "1_000" are no integers here.
std::optional<qint64> ParseDecimalInteger(const QString &Text) {
  // The whole rest of the text must be digits, so "12a", a lone "-" and an empty text give no
  // value.
  qsizetype Index = 0;
  // Leading blanks are allowed, as the platform's integer parser allows them.
  while (Index < Text.size() && (Text[Index] == u' ' || Text[Index] == u'\t'))
    ++Index;
  bool Negative = false;
  if (Index < Text.size() && (Text[Index] == u'+' || Text[Index] == u'-')) {
    Negative = Text[Index] == u'-';
    ++Index;
  }
  if (Index == Text.size())
    return std::nullopt;
  quint64 Magnitude = 0;
  // A negative number may go one further than a positive one: 9223372036854775808 is accepted only
  // behind a minus sign.
  const quint64 Limit =
      Negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
  for (; Index < Text.size(); ++Index) {
    const char16_t C = Text[Index].unicode();
    if (C < u'0' || C > u'9')
      return std::nullopt;
    const quint64 Digit = C - u'0';
    // Tested before multiplying, so Magnitude cannot wrap. At 922337203685477580 in a positive
    // number, a next digit 7 gives the bound 922337203685477580 and passes, while 8 gives
    // 922337203685477579 and fails.
    if (Magnitude > (Limit - Digit) / 10)
      return std::nullopt;
    Magnitude = Magnitude * 10 + Digit;
  }
  // The magnitude of the smallest qint64 has no positive counterpart in that type, so this value
  // is returned as a constant instead of being negated.
  if (Negative)
    return Magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                        : -qint64(Magnitude);
  return qint64(Magnitude);
}

// Counts ASCII digits only.
bool ContainsDigit(const QString &Text) {
  return std::any_of(Text.begin(), Text.end(), [](QChar C) { return C >= u'0' && C <= u'9'; });
}

// ---------------------------------------------------------------------------------------------------------
// BEGIN statements
// ---------------------------------------------------------------------------------------------------------

bool IsWord(const TToken *Token, const char16_t *Word) {
  // A quoted word has FIsIdent set and therefore never matches a keyword.
  return Token->FTokenType == ttUnknown && !Token->FIsIdent && SameTextLower(Token->FValue, Word);
}

bool IsName(const TToken *Token) {
  // A quoted name may be an identifier or a string literal; an unquoted one is judged by its first
  // character alone.
  if (Token->FIsIdent)
    return Token->FTokenType == ttUnknown || Token->FTokenType == ttLiteral;
  if (Token->FTokenType != ttUnknown || Token->FValue.isEmpty())
    return false;
  const QChar First = Token->FValue.front();
  return First.isLetter() || First == u'_' || First.unicode() > 127;
}

// Tests only the first Count statements. Zero or a negative Count gives false, which the chunked
// reader relies on when a split yields no statement and it passes -1.
bool AnyStatementIsBegin(const QStringList &Statements, qsizetype Count) {
  for (qsizetype Index = 0; Index < Count; ++Index)
    if (IsBeginStatement(Statements[Index]))
      return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// ELF dynamic symbol table
// ---------------------------------------------------------------------------------------------------------

// No single table of a library is near this size; a larger one is a damaged header.
constexpr qint64 MaxElfRead = qint64(512) * 1024 * 1024;

// Reads byte ranges of an open file and decodes numbers in the file's byte order. It keeps a
// reference to the file, which must outlive it, and the file size as it was at construction.
class TElfFile {
public:
  TElfFile(QFile &File, bool BigEndian) : FFile(File), FSize(File.size()), FBigEndian(BigEndian) {}

  bool Read(quint64 Offset, quint64 Length, QByteArray &Bytes) const {
    // Comparing Length with the bytes left avoids the sum Offset + Length, which could wrap for
    // large header values. In a file of 1000 bytes, offset 900 leaves 100, so a length of 200 is
    // refused.
    if (Length > quint64(MaxElfRead) || Offset > quint64(FSize) || Length > quint64(FSize) - Offset)
      return false;
    if (!FFile.seek(qint64(Offset)))
      return false;
    Bytes = FFile.read(qint64(Length));
    // A short read counts as a failure, so callers get the full Length or nothing usable.
    return Bytes.size() == qsizetype(Length);
  }

  template <typename T> T Get(const QByteArray &Bytes, quint64 Offset) const {
    // Copied bytewise because fields of a file image need not be aligned for T. The caller must
    // pass an Offset with sizeof(T) bytes behind it.
    T Value;
    std::memcpy(&Value, Bytes.constData() + Offset, sizeof(T));
    return FBigEndian ? qFromBigEndian(Value) : qFromLittleEndian(Value);
  }

private:
  QFile &FFile;
  qint64 FSize;
  bool FBigEndian;
};

// Goes from the file header to the section table, then through each dynamic symbol section and its
// linked string table, and stops at the first match. The three types must belong to the same word
// size, since field widths and offsets are taken from them.
template <typename Ehdr, typename Shdr, typename Sym>
bool ElfHasSymbol(QFile &File, bool BigEndian, const QByteArray &Name) {
  const TElfFile Elf(File, BigEndian);
  QByteArray Header;
  if (!Elf.Read(0, sizeof(Ehdr), Header))
    return false;
  // ET_DYN marks shared objects; relocatable object files and fixed-address executables end here.
  if (Elf.Get<decltype(Ehdr::e_type)>(Header, offsetof(Ehdr, e_type)) != ET_DYN)
    return false;
  const quint64 SectionsAt = Elf.Get<decltype(Ehdr::e_shoff)>(Header, offsetof(Ehdr, e_shoff));
  const quint64 EntrySize = Elf.Get<decltype(Ehdr::e_shentsize)>(Header, offsetof(Ehdr, e_shentsize));
  quint64 Count = Elf.Get<decltype(Ehdr::e_shnum)>(Header, offsetof(Ehdr, e_shnum));
  // Entries larger than Shdr are accepted because the table is stepped by EntrySize. Smaller ones
  // would lack fields, and this test also rules out a division by zero below.
  if (SectionsAt == 0 || EntrySize < sizeof(Shdr))
    return false;
  if (Count == 0) {
    // Extended numbering: the real count is the size field of section 0.
    QByteArray First;
    if (!Elf.Read(SectionsAt, sizeof(Shdr), First))
      return false;
    Count = Elf.Get<decltype(Shdr::sh_size)>(First, offsetof(Shdr, sh_size));
  }
  // Dividing the limit keeps Count * EntrySize from overflowing. With 64-byte entries, at most
  // 8388608 sections pass.
  if (Count == 0 || Count > quint64(MaxElfRead) / EntrySize)
    return false;
  QByteArray Sections;
  if (!Elf.Read(SectionsAt, Count * EntrySize, Sections))
    return false;

  // Member only carries the field's type into decltype; its value is not used. MemberOffset
  // selects the field within the entry.
  auto SectionField = [&](quint64 Index, auto Member, std::size_t MemberOffset) {
    return Elf.Get<decltype(Member)>(Sections, Index * EntrySize + MemberOffset);
  };
  for (quint64 Index = 0; Index < Count; ++Index) {
    if (SectionField(Index, Shdr{}.sh_type, offsetof(Shdr, sh_type)) != SHT_DYNSYM)
      continue;
    const quint64 SymbolsAt = SectionField(Index, Shdr{}.sh_offset, offsetof(Shdr, sh_offset));
    const quint64 SymbolsSize = SectionField(Index, Shdr{}.sh_size, offsetof(Shdr, sh_size));
    const quint64 SymbolSize = SectionField(Index, Shdr{}.sh_entsize, offsetof(Shdr, sh_entsize));
    // In a symbol table section, sh_link is the index of the section that holds the symbol names.
    const quint64 StringsIndex = SectionField(Index, Shdr{}.sh_link, offsetof(Shdr, sh_link));
    if (SymbolSize < sizeof(Sym) || StringsIndex >= Count ||
        SectionField(StringsIndex, Shdr{}.sh_type, offsetof(Shdr, sh_type)) != SHT_STRTAB)
      continue;
    QByteArray Symbols;
    QByteArray Strings;
    // An unreadable table skips only this section; a later dynamic symbol section can still match.
    if (!Elf.Read(SymbolsAt, SymbolsSize, Symbols) ||
        !Elf.Read(SectionField(StringsIndex, Shdr{}.sh_offset, offsetof(Shdr, sh_offset)),
                  SectionField(StringsIndex, Shdr{}.sh_size, offsetof(Shdr, sh_size)), Strings))
      continue;
    // Symbol 0 is the reserved undefined symbol.
    for (quint64 Offset = SymbolSize; Offset + sizeof(Sym) <= quint64(Symbols.size()); Offset += SymbolSize) {
      const quint64 NameAt = Elf.Get<decltype(Sym::st_name)>(Symbols, Offset + offsetof(Sym, st_name));
      // The name needs one more byte for its terminating zero. With 8 bytes left, a name of 7 fits
      // and a name of 8 does not.
      if (NameAt >= quint64(Strings.size()) || quint64(Strings.size()) - NameAt <= quint64(Name.size()))
        continue;
      // Requiring the zero right after the name makes the match exact: "init" does not match a
      // stored "init_v2".
      if (std::memcmp(Strings.constData() + NameAt, Name.constData(), size_t(Name.size())) != 0 ||
          Strings.at(qsizetype(NameAt) + Name.size()) != '\0')
        continue;
      // st_info packs two values: 0x12 splits into binding 1 (STB_GLOBAL) and type 2 (STT_FUNC).
      // The layout is the same in 32-bit files, so the ELF64 macros serve both.
      const unsigned char Info = Elf.Get<unsigned char>(Symbols, Offset + offsetof(Sym, st_info));
      const unsigned char Other = Elf.Get<unsigned char>(Symbols, Offset + offsetof(Sym, st_other));
      const auto SectionIndex = Elf.Get<decltype(Sym::st_shndx)>(Symbols, Offset + offsetof(Sym, st_shndx));
      const int Bind = ELF64_ST_BIND(Info);
      const int Type = ELF64_ST_TYPE(Info);
      const int Visibility = ELF64_ST_VISIBILITY(Other);
      // SHN_UNDEF marks a symbol the library imports from elsewhere, which it does not offer
      // itself.
      const bool Defined = SectionIndex != SHN_UNDEF;
      const bool Exported = Bind == STB_GLOBAL || Bind == STB_WEAK || Bind == STB_GNU_UNIQUE;
      // STT_NOTYPE is let in because routines written in assembler may carry no type; data objects
      // are refused.
      const bool Routine = Type == STT_FUNC || Type == STT_GNU_IFUNC || Type == STT_NOTYPE;
      // Hidden and internal symbols cannot be looked up from outside the library.
      const bool Visible = Visibility == STV_DEFAULT || Visibility == STV_PROTECTED;
      if (Defined && Exported && Routine && Visible)
        return true;
    }
  }
  return false;
}

} // namespace

void GetAssociatedExtensions(QStringList &Strings, const QString &ExeName) {
  GetRegisteredExtensions(Strings, ExeName, QString::fromUtf16(FileAssociationTypeName));
}

QString GetDatabaseFileFilter() {
  QStringList Extensions;
  GetAssociatedExtensions(Extensions, ExecutableFileName());
  Extensions << QStringLiteral(".db") << QStringLiteral(".db3") << QStringLiteral(".sqlite");
  QStringList Patterns;
  for (const QString &Extension : Extensions) {
    // Registrations are outside input: a "|" or ";" would break the filter apart.
    if (!IsValidFileExtension(Extension))
      continue;
    const QString Pattern = QLatin1Char('*') + Extension;
    // The first spelling wins, and registered extensions come before the built-in ones: a
    // registered ".DB" gives "*.DB", and the later "*.db" is dropped.
    if (!Patterns.contains(Pattern, Qt::CaseInsensitive))
      Patterns.append(Pattern);
  }
  std::stable_sort(Patterns.begin(), Patterns.end(),
                   [](const QString &A, const QString &B) { return QString::compare(A, B, Qt::CaseInsensitive) < 0; });
  // Both pattern lists go into one arg call, which replaces the markers in a single pass, so a
  // "%2" inside a pattern would stay as it is.
  return Res(QStringLiteral("SQLite database files")) +
         QStringLiteral(" (%1)|%2|").arg(Patterns.join(QStringLiteral(", ")), Patterns.join(QLatin1Char(';'))) +
         Res(QStringLiteral("All files")) + QStringLiteral(" (*.*)|*.*");
}

bool IsTextWithLeadingZero(const QString &Text) {
  // Depends on the locale: with a decimal comma, "0,5" is a number for the later rules, while
  // "0.5" counts as text with a leading zero.
  return Text.size() > 1 && Text[0] == u'0' && Text[1] != DecimalSeparator();
}

QVariant TextToVariant(const QString &Text) {
  // The order of the tests decides the type: NULL without quotes is the null value, but 'NULL' and
  // '12' in quotes reach the next rule and stay strings.
  if (SameTextLower(Text, u"NULL"))
    return QVariant::fromValue(nullptr);
  // The length test keeps a single quote character from serving as both opening and closing quote.
  if (Text.size() >= 2 && Text.front() == u'\'' && Text.back() == u'\'')
    return Text.mid(1, Text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
  if (IsBlobLiteral(Text)) {
    try {
      return LiteralToBytes(Text);
    } catch (const EConvertError &) {
      return Text;
    }
  }
  // Must come before the number rules, which would turn "007" into 7.
  if (IsTextWithLeadingZero(Text))
    return Text;
  // The smaller type is preferred: "42" gives qint32 and "5000000000" gives qint64.
  // "9223372036854775808" fits neither and goes on to the floating-point rule.
  if (const std::optional<qint64> Integer = ParseDecimalInteger(Text)) {
    if (*Integer >= std::numeric_limits<qint32>::min() && *Integer <= std::numeric_limits<qint32>::max())
      return QVariant(qint32(*Integer));
    return QVariant(qint64(*Integer));
  }
  QLocale Locale;
  // Without this option, an English locale would read "1,234" as 1234; with it, the text stays a
  // string.
  Locale.setNumberOptions(Locale.numberOptions() | QLocale::RejectGroupSeparator);
  bool Ok = false;
  const double Value = Locale.toDouble(Text, &Ok);
  // Words such as "inf" and "nan" can pass the conversion, so the value must be finite and the
  // text must contain a digit.
  if (Ok && std::isfinite(Value) && ContainsDigit(Text))
    return QVariant(Value);
  return Text;
}

bool IsBeginStatement(const QString &Statement) {
  // Most statements of a long script are no BEGIN; they need not be tokenized to know it.
  if (!Statement.contains(QLatin1String("begin"), Qt::CaseInsensitive))
    return false;
  TTokenizer Tokenizer;
  Tokenizer.SetText(Statement);
  qsizetype Count = Tokenizer.TokenCount();
  // Closing semicolons are dropped first, so that the final test can demand that no token is left.
  while (Count > 0 && Tokenizer.Tokens(Count - 1)->FTokenType == ttSemicolon)
    --Count;
  qsizetype Index = 0;
  if (Index == Count || !IsWord(Tokenizer.Tokens(Index++), u"BEGIN"))
    return false;
  // Exactly one of the three modes may follow; a second one stays unread and makes the result
  // false.
  if (Index < Count && (IsWord(Tokenizer.Tokens(Index), u"DEFERRED") || IsWord(Tokenizer.Tokens(Index), u"IMMEDIATE") ||
                        IsWord(Tokenizer.Tokens(Index), u"EXCLUSIVE")))
    ++Index;
  if (Index < Count && IsWord(Tokenizer.Tokens(Index), u"TRANSACTION")) {
    ++Index;
    // A name is accepted only after TRANSACTION: "BEGIN TRANSACTION t1" passes, "BEGIN t1" does
    // not.
    if (Index < Count && IsName(Tokenizer.Tokens(Index)))
      ++Index;
  }
  return Index == Count;
}

bool ScriptFileContainsBegin(const QString &FileName, const TEncoding *Encoding) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, File.errorString()));
  return ScriptStreamContainsBegin(File, Encoding);
}

bool ScriptStreamContainsBegin(QIODevice &Stream, const TEncoding *Encoding) {
  if (Stream.size() > ChunkedScriptSize)
    return ScriptChunksContainBegin(Stream, Encoding);
  return ScriptTextContainsBegin(Stream, Encoding);
}

bool ScriptTextContainsBegin(QIODevice &Stream, const TEncoding *Encoding) {
  // Created only when the caller gives no encoding, and declared before Buffer so that it is
  // destroyed after it.
  const std::unique_ptr<TEncoding> Legacy = Encoding ? nullptr : TEncoding::Default();
  TStringBuffer Buffer(Stream, Encoding ? *Encoding : *Legacy);
  QString Text;
  QString Chunk(ScriptChunkLength, QChar());
  for (;;) {
    const qsizetype Count = Buffer.ReadBuffer(Chunk);
    Text += QStringView(Chunk).left(Count);
    // A chunk that is not filled marks the end of the stream.
    if (Count < Chunk.size())
      break;
  }
  QStringList Statements;
  SplitSQLScript(Text, Statements);
  return AnyStatementIsBegin(Statements, Statements.size());
}

bool ScriptChunksContainBegin(QIODevice &Stream, const TEncoding *Encoding) {
  const std::unique_ptr<TEncoding> Legacy = Encoding ? nullptr : TEncoding::Default();
  TStringBuffer Buffer(Stream, Encoding ? *Encoding : *Legacy);
  QString Chunk(ScriptChunkLength, QChar());
  QString Carried;
  QStringList Statements;
  for (;;) {
    const qsizetype Count = Buffer.ReadBuffer(Chunk);
    if (Count == 0)
      break;
    Carried += QStringView(Chunk).left(Count);
    SplitSQLScript(Carried, Statements);
    // The last statement may be cut off at the chunk's end, for example "BEG" with "IN;" still to
    // come, so it is left out until more text has arrived.
    if (AnyStatementIsBegin(Statements, Statements.size() - 1))
      return true;
    // Keeps only the unfinished statement, so tested text is not split again. When the split gave
    // nothing, Carried stays and grows with the next chunk.
    if (!Statements.isEmpty())
      Carried = Statements.last();
  }
  return !Carried.isEmpty() && IsBeginStatement(Carried);
}

bool LibraryHasEntryPoint(const QString &FileName, const QString &EntryPoint) {
  try {
    if (EntryPoint.isEmpty() || !QFileInfo(FileName).isFile())
      return false;
    QFile File(FileName);
    // A sequential device has no fixed size and cannot seek, which the table reads need.
    if (!File.open(QIODevice::ReadOnly) || File.isSequential())
      return false;
    const QByteArray Ident = File.read(EI_NIDENT);
    if (Ident.size() != EI_NIDENT || !Ident.startsWith(QByteArray(ELFMAG, SELFMAG)))
      return false;
    // Only the two defined byte orders are accepted.
    const bool BigEndian = Ident[EI_DATA] == ELFDATA2MSB;
    if (!BigEndian && Ident[EI_DATA] != ELFDATA2LSB)
      return false;
    // Symbol names in the file are plain bytes, so the name is compared in its UTF-8 form.
    const QByteArray Name = EntryPoint.toUtf8();
    if (Ident[EI_CLASS] == ELFCLASS64)
      return ElfHasSymbol<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(File, BigEndian, Name);
    if (Ident[EI_CLASS] == ELFCLASS32)
      return ElfHasSymbol<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(File, BigEndian, Name);
    return false;
  } catch (...) {
    return false;
  }
}

void AddRecentItem(const QString &Item, QStringList &Strings) {
  if (Item.isEmpty())
    return;
  // Removing before prepending moves a known item to the front instead of listing it twice.
  Strings.removeAll(Item);
  Strings.prepend(Item);
  // Drops from the old end; a longer list handed in is cut down as well.
  while (Strings.size() > RecentItemCount)
    Strings.removeAt(RecentItemCount);
}

void AddRecentItem(const QString &Item, TStringList &Strings) {
  // Works on a copy of the lines and writes it back in one step; an empty Item writes back the
  // same lines.
  QStringList Lines = Strings.Lines();
  AddRecentItem(Item, Lines);
  Strings.SetLines(Lines);
}
