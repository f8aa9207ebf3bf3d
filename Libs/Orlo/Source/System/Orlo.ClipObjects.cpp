/*
 * Turns a list of copied object names and their database alias into component-style text and back.
 * Writing appends to one byte array, choosing between one-line and split literals and encoding
 * whatever is not plain ASCII. Reading moves a single cursor through the bytes and gives up with
 * null at the first deviation, so a caller receives a complete object or none. The alias has to
 * come before the items, which is the order the writer uses.
 */
#include "Orlo.ClipObjects.h"

#include "Orlo.System.Rtti.h"

#include <optional>

TClipObjects::TClipObjects(QObject *AOwner) : QObject(AOwner), FItems(std::make_unique<TStringList>()) {}

TClipObjects::~TClipObjects() = default;

namespace {

constexpr qsizetype LineLength = 64;
const char *const LineBreak = "\r\n";

// The quote counts as not plain, so it goes out as #39 and a quoted run never needs a doubled
// quote.
bool IsPlain(char16_t C) { return C >= 32 && C <= 127 && C != u'\''; }

// One piece of a string literal: quoted runs of plain characters and "#" codes for the others.
void WriteRuns(QByteArray &Out, QStringView Piece) {
  // Tracks whether a quote is open, so that quotes are written only where the kind of character
  // changes: a'b becomes 'a'#39'b'.
  bool Quoted = false;
  for (const QChar Ch : Piece) {
    const char16_t C = Ch.unicode();
    if (IsPlain(C)) {
      if (!Quoted)
        Out += '\'';
      Quoted = true;
      Out += static_cast<char>(C);
    } else {
      if (Quoted)
        Out += '\'';
      Quoted = false;
      Out += '#';
      // Works on single UTF-16 units: a surrogate pair becomes two codes, which the reader appends
      // back in the same order, even when a piece boundary falls between them.
      Out += QByteArray::number(static_cast<unsigned>(C));
    }
  }
  if (Quoted)
    Out += '\'';
}

void NewLine(QByteArray &Out, int Indent) {
  Out += LineBreak;
  Out += QByteArray(Indent, ' ');
}

void WriteString(QByteArray &Out, const QString &S, int Indent) {
  if (S.isEmpty()) {
    Out += "''";
    return;
  }
  if (S.size() <= LineLength) {
    WriteRuns(Out, S);
    return;
  }
  // A string of 130 units gives pieces of 64, 64 and 2. The " +" goes before the line break
  // because the reader looks for it directly after a piece.
  for (qsizetype Start = 0; Start < S.size(); Start += LineLength) {
    if (Start > 0)
      Out += " +";
    NewLine(Out, Indent + 2);
    WriteRuns(Out, QStringView(S).mid(Start, LineLength));
  }
}

// A strict reader of the form above; any deviation ends it.
class TClipReader {
public:
  explicit TClipReader(const QByteArray &Text) : FText(Text) {}

  std::unique_ptr<TClipObjects> Read() {
    auto Objects = std::make_unique<TClipObjects>();
    if (!Word("object") || !Word("TClipObjects"))
      return nullptr;
    bool SeenAlias = false, SeenItems = false;
    for (;;) {
      SkipBlanks();
      if (Word("end")) {
        SkipBlanks();
        // Only blanks may follow the closing word; trailing text rejects the whole content.
        return AtEnd() ? std::move(Objects) : nullptr;
      }
      // Each property is accepted once and the alias only before the items; a repeat or a wrong
      // order falls through to the null return.
      if (!SeenAlias && !SeenItems && Word("DatabaseAlias")) {
        SeenAlias = true;
        std::optional<QString> Alias;
        if (!Symbol('=') || !(Alias = String()))
          return nullptr;
        Objects->SetDatabaseAlias(*Alias);
      } else if (!SeenItems && Word("Items.Strings")) {
        SeenItems = true;
        if (!Symbol('=') || !Symbol('('))
          return nullptr;
        for (;;) {
          if (Symbol(')'))
            break;
          const std::optional<QString> Item = String();
          // The count is tested before adding, so item 100000 is still accepted and the next one
          // rejects the text.
          if (!Item || Objects->Items()->Count() >= MaxClipObjectsItems)
            return nullptr;
          Objects->Items()->Add(*Item);
        }
      } else {
        return nullptr;
      }
    }
  }

private:
  bool AtEnd() const { return FPos >= FText.size(); }
  // Answers a zero character at the end, so comparisons with a quote, a blank or a symbol fail
  // there without a bounds check of their own.
  char Peek() const { return AtEnd() ? '\0' : FText.at(FPos); }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\r' || Peek() == '\n' || Peek() == '\t'))
      ++FPos;
  }

  // Name, followed by a blank, a line end or the end of the text.
  bool Word(const char *Name) {
    // A mismatch consumes only these blanks, so the caller can try another word at the same place.
    SkipBlanks();
    const QByteArray Expected(Name);
    if (!FText.mid(FPos, Expected.size()).startsWith(Expected))
      return false;
    const qsizetype After = FPos + Expected.size();
    if (After < FText.size()) {
      const char Next = FText.at(After);
      if (Next != ' ' && Next != '\r' && Next != '\n' && Next != '\t')
        return false;
    }
    FPos = After;
    return true;
  }

  bool Symbol(char C) {
    SkipBlanks();
    if (Peek() != C)
      return false;
    ++FPos;
    return true;
  }

  // One literal: runs of quoted text and "#" codes, pieces joined by "+" across lines.
  std::optional<QString> String() {
    SkipBlanks();
    QString Result;
    bool Any = false;
    for (;;) {
      if (Peek() == '\'') {
        ++FPos;
        for (;;) {
          if (AtEnd())
            return std::nullopt;
          const char C = FText.at(FPos++);
          if (C == '\'') {
            if (Peek() == '\'') { // the doubled quote some writers use
              ++FPos;
              Result += QLatin1Char('\'');
              continue;
            }
            break;
          }
          const unsigned char U = static_cast<unsigned char>(C);
          if (U < 32 || U > 127)
            return std::nullopt;
          Result += QLatin1Char(C);
        }
        Any = true;
      } else if (Peek() == '#') {
        ++FPos;
        qsizetype Start = FPos;
        // Takes at most six digits, which cannot overflow the conversion. #65535 passes, #65536 is
        // refused below, and a "#" without digits fails the conversion.
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9' && FPos - Start < 6)
          ++FPos;
        bool Ok = false;
        const uint Code = FText.mid(Start, FPos - Start).toUInt(&Ok);
        if (!Ok || Code > 0xFFFF)
          return std::nullopt;
        Result += QChar(static_cast<char16_t>(Code));
        Any = true;
      } else if (Any && Peek() == ' ') {
        // " +" ends a line of a split literal; anything else after a blank ends the literal
        const qsizetype Save = FPos;
        if (Symbol('+')) {
          SkipBlanks();
          if (Peek() != '\'' && Peek() != '#')
            return std::nullopt;
          continue;
        }
        FPos = Save;
        return Result;
      } else {
        return Any ? std::optional<QString>(Result) : std::nullopt;
      }
    }
  }

  // Only a reference: the text must outlive the reader.
  const QByteArray &FText;
  qsizetype FPos = 0;
};

} // namespace

QByteArray ClipObjectsToText(const TClipObjects &Objects) {
  QByteArray Out = "object TClipObjects";
  // An empty alias or item list is left out, and reading the text leaves that property at its
  // empty default.
  if (!Objects.DatabaseAlias().isEmpty()) {
    NewLine(Out, 2);
    Out += "DatabaseAlias = ";
    WriteString(Out, Objects.DatabaseAlias(), 2);
  }
  const QStringList &Items = Objects.Items()->Lines();
  if (!Items.isEmpty()) {
    NewLine(Out, 2);
    Out += "Items.Strings = (";
    for (const QString &Item : Items) {
      NewLine(Out, 4);
      WriteString(Out, Item, 4);
    }
    Out += ')';
  }
  Out += LineBreak;
  Out += "end";
  Out += LineBreak;
  return Out;
}

std::unique_ptr<TClipObjects> ClipObjectsFromText(const QByteArray &Text) {
  if (Text.size() > MaxClipObjectsText)
    return nullptr;
  return TClipReader(Text).Read();
}

void InitializeClipObjects() { RegisterClass<TClipObjects>(); }
