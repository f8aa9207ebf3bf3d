// Scanner and grammar bases of the hand-written recursive-descent parsers: source text with line counting,
// token records, comments, lookahead, error recording with the error-distance rule and the error listing.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

/// A set of terminal numbers from 0 to 255, for lookahead tests (`TCocoRGrammar::StartOf`). A literal type:
/// sets are built at compile time. Numbers outside 0 to 255 are never contained; `Include` ignores them.
class TSymbolSet {
public:
  /// One more than the largest number a set can hold.
  static constexpr int Capacity = 256;

  /// The empty set.
  constexpr TSymbolSet() = default;
  /// The set of Symbols (numbers outside 0 to 255 are left out).
  constexpr TSymbolSet(std::initializer_list<int> Symbols) {
    for (const int Symbol : Symbols)
      Include(Symbol);
  }

  /// Adds Symbol (ignored outside 0 to 255) and returns this set.
  constexpr TSymbolSet &Include(int Symbol) {
    if (Symbol >= 0 && Symbol < Capacity)
      FBits[Symbol >> 6] |= quint64(1) << (Symbol & 63);
    return *this;
  }
  /// True when Symbol is in the set.
  constexpr bool Contains(int Symbol) const {
    return Symbol >= 0 && Symbol < Capacity && ((FBits[Symbol >> 6] >> (Symbol & 63)) & 1u) != 0;
  }
  /// The union of both sets.
  constexpr TSymbolSet operator|(const TSymbolSet &Other) const {
    TSymbolSet Result = *this;
    for (std::size_t Index = 0; Index < FBits.size(); ++Index)
      Result.FBits[Index] |= Other.FBits[Index];
    return Result;
  }
  /// True when both sets hold the same numbers.
  constexpr bool operator==(const TSymbolSet &Other) const = default;

private:
  std::array<quint64, 4> FBits{};
};

/// One scanned token: its terminal number and where it stands. Positions count UTF-16 code units of the text
/// that was scanned.
struct TCocoToken {
  int Kind = 0;      ///< terminal number; 0 is the end of input
  qsizetype Pos = 0; ///< 0-based offset of the first character
  qsizetype Len = 0; ///< length in characters (0 for the end of input)
  qint32 Line = 1;   ///< 1-based line of the first character
  qint32 Col = 1;    ///< 1-based column of the first character (the first character of every line is 1)
};

/// One comment met by a scanner: its text exactly as written (opening and closing characters included, a
/// line comment without the line feed that ends it) and where it stands.
struct TCocoComment {
  QString Text;
  qsizetype Pos = 0;
  qsizetype Len = 0;
  qint32 Line = 1;
  qint32 Col = 1;
};

/// The comments of a scan, in text order.
using TCommentList = std::vector<TCocoComment>;

/// One recorded syntax error: its code (a terminal number means that terminal was expected), where the
/// lookahead token stood, and an optional data text shown after the message.
struct TCocoError {
  int ErrorCode = 0;
  qint32 Line = 1;
  qint32 Col = 1;
  qsizetype Pos = 0;
  QString Data;
};

/// When `TCocoRGrammar::Execute` writes the error listing.
enum TGenListWhen : quint8 { glNever, glAlways, glOnError };

/// The base of a scanner: owns the text, steps through it counting lines, and builds token and comment
/// records. A derived scanner implements `Get`. Scanning stops at the end of the text or at its first
/// character U+0000, whichever comes first (as SQLite does). Never raises. One thread at a time.
class TCocoRScanner {
public:
  /// A scanner over the empty text.
  TCocoRScanner() = default;
  virtual ~TCocoRScanner() = default;
  TCocoRScanner(const TCocoRScanner &) = delete;
  TCocoRScanner &operator=(const TCocoRScanner &) = delete;

  /// Replaces the text to scan (a shallow copy) and resets the cursor. The comment list is kept.
  void SetSource(const QString &Text);
  /// The text being scanned.
  const QString &Source() const { return FSource; }
  /// The offset where scanning ends: the first U+0000 of the text, or its length.
  qsizetype SourceEnd() const { return FEnd; }
  /// Forgets the text; afterwards the scanner yields only the end of input.
  void ClearSource();
  /// Puts the cursor on the first character: line 1, column 1. The comment list is kept.
  virtual void Reset();
  /// Skips blanks and comments (adding the comments to `Comments`) and scans the next token. At the end of
  /// the text it returns the end of input (kind 0, length 0, at `SourceEnd`), again on every further call.
  virtual TCocoToken Get() = 0;

  /// The comments met since the list was last emptied; the grammar empties it.
  TCommentList &Comments() { return FComments; }
  /// The token's text as written; empty when the text no longer holds it.
  QStringView TokenText(const TCocoToken &Token) const;
  /// The cursor: offset of the next character to scan.
  qsizetype Position() const { return FPos; }
  /// The line of the cursor (1-based).
  qint32 Line() const { return FLine; }
  /// The column of the cursor (1-based).
  qint32 Col() const { return qint32(FPos - FLineStart + 1); }

protected:
  /// The character at Pos, or 0 at and after `SourceEnd`.
  char16_t CharAt(qsizetype Pos) const { return Pos >= 0 && Pos < FEnd ? FData[Pos] : u'\0'; }
  /// Moves the cursor Count characters on (not past `SourceEnd`), counting line breaks: a line feed, or a
  /// carriage return not followed by a line feed, ends a line.
  void Skip(qsizetype Count);
  /// A token of Kind covering Count characters from the cursor; moves the cursor past it.
  TCocoToken TakeToken(int Kind, qsizetype Count);
  /// Appends the comment covering Count characters from the cursor to `Comments`; moves the cursor past it.
  void TakeComment(qsizetype Count);

private:
  QString FSource;
  const char16_t *FData = nullptr;
  qsizetype FEnd = 0;
  qsizetype FPos = 0;
  qint32 FLine = 1;
  qsizetype FLineStart = 0;
  TCommentList FComments;
};

/// The base of a hand-written recursive-descent parser. A derived grammar gives the scanner to the
/// constructor, implements `RootRule` (the start symbol) with the helpers below, and usually overrides
/// `ErrorStr`. Callers write the text with `SetSource`, call `Execute`, then read `Successful`, `Errors`,
/// `Listing` and `Comments`. Syntax errors never raise: they are recorded, with the error-distance rule of
/// `SynErr`, and there is no resynchronisation — after an error a rule goes on as if the expected terminal
/// had been there. A grammar is reusable; one thread at a time.
///
/// Rules look at `La()` (the lookahead, not consumed yet) and `T()` (the last consumed token), consume with
/// `Get` or `Expect`, look further with `Peek`, and guard every recursion with a `TNestingGuard`. Operator
/// chains should be parsed with loops.
class TCocoRGrammar {
public:
  virtual ~TCocoRGrammar();
  TCocoRGrammar(const TCocoRGrammar &) = delete;
  TCocoRGrammar &operator=(const TCocoRGrammar &) = delete;

  /// Guards one level of nesting for as long as it lives: construct it at the start of every rule that can
  /// recurse. When the level is deeper than the grammar's limit, the first guard that passes it records the
  /// nesting error at the lookahead and stops the parse: from then on the lookahead is the end of input and
  /// no further error is recorded, so every rule unwinds at once. A rule returns early when `TooDeep`.
  class TNestingGuard {
  public:
    /// Enters one level of Grammar (which must outlive the guard); see the class for what happens past the
    /// limit.
    explicit TNestingGuard(TCocoRGrammar &Grammar);
    /// Leaves the level.
    ~TNestingGuard();
    TNestingGuard(const TNestingGuard &) = delete;
    TNestingGuard &operator=(const TNestingGuard &) = delete;
    /// True when this level passes the limit (or the parse was stopped already).
    bool TooDeep() const { return FTooDeep; }

  private:
    TCocoRGrammar &FGrammar;
    bool FTooDeep = false;
  };

  /// Writes the text to parse (a shallow copy). Parsing stops at the first U+0000.
  void SetSource(const QString &Text);
  /// The text to parse; empty after `Execute` while `ClearSourceStream` is on.
  const QString &Source() const;

  /// Runs a whole parse over the source: clears the errors, the listing and the comments, calls
  /// `BeforeParse`, starts the error distance at 2, reads the first token and runs `RootRule`; then collects
  /// the comments still pending, writes the listing when `GenListWhen` asks for it, and clears the source
  /// when `ClearSourceStream` is on. Never raises for bad input.
  void Execute();

  /// True when the last parse recorded no error.
  bool Successful() const { return FErrors.empty(); }
  /// The number of errors recorded by the last parse.
  int ErrorCount() const { return int(FErrors.size()); }
  /// The errors of the last parse, in recording order.
  const std::vector<TCocoError> &Errors() const { return FErrors; }
  /// The listing written by the last `Execute`, or empty when none was written.
  const QString &Listing() const { return FListing; }
  /// Every comment the last parse met, in text order, with its position in the parsed text.
  const TCommentList &Comments() const { return FComments; }

  /// The error listing of the last parse over Text (normally the parsed text; a caller may pass a copy with
  /// secrets masked). For each line (lines end at CR LF, CR or LF): its number right-aligned in five places,
  /// two blanks and the text; after it, for each error on that line in recording order, "*****  ", one blank
  /// per column before the error's column (a tab where the line has a tab, so the marker stays under the
  /// token) and "^ " with `ErrorStr`. A final empty line is listed only when an error stands on it. At the
  /// end an empty line and the error count right-aligned in five places with " error" or " errors". Every
  /// line ends with CR LF.
  QString ListingOf(QStringView Text) const;

  /// When `Execute` writes the listing; `glOnError` at start.
  TGenListWhen GenListWhen() const { return FGenListWhen; }
  /// Sets `GenListWhen` for the following parses.
  void SetGenListWhen(TGenListWhen Value) { FGenListWhen = Value; }
  /// Whether `Execute` forgets the source text after the parse; on at start.
  bool ClearSourceStream() const { return FClearSourceStream; }
  /// Sets `ClearSourceStream` for the following parses.
  void SetClearSourceStream(bool Value) { FClearSourceStream = Value; }
  /// The deepest nesting `TNestingGuard` allows.
  int MaxNestingDepth() const { return FMaxNestingDepth; }

  /// The message for an error code and its data text. The base gives "Error: " and the code, followed by
  /// " (", Data and ")" when Data is not blank after trimming.
  virtual QString ErrorStr(int ErrorCode, const QString &Data) const;

protected:
  /// Scanner: owned from now on (must not be null). NestingErrorCode: the code `TNestingGuard` records when
  /// nesting passes MaxNestingDepth levels.
  TCocoRGrammar(std::unique_ptr<TCocoRScanner> Scanner, int NestingErrorCode, int MaxNestingDepth);

  /// Called by `Execute` before the parse, after the errors were cleared; derived grammars reset their own
  /// state here and call the inherited step. The base does nothing.
  virtual void BeforeParse();
  /// The start symbol of the grammar.
  virtual void RootRule() = 0;
  /// The advance step: the lookahead becomes `T()`, the next token becomes `La()`, the error distance grows
  /// by one and the comments scanned so far move to `Comments()`. Derived classes may extend it (calling the
  /// inherited step first) to record tokens; each token passes here once, in text order, even when `Peek`
  /// scanned it earlier. After the parse was stopped (`TNestingGuard`) the lookahead stays the end of input.
  virtual void Get();

  /// The lookahead token.
  const TCocoToken &La() const { return FLa; }
  /// The last consumed token (all zero before the first `Get` of a parse).
  const TCocoToken &T() const { return FT; }
  /// The lookahead's terminal number.
  int LaKind() const { return FLa.Kind; }
  /// The K-th token after the lookahead (K >= 1; `Peek(1)` follows `La()`), scanned ahead without
  /// consuming anything; the end of input past the end. K below 1 is an assertion failure.
  const TCocoToken &Peek(int K);
  /// True when the lookahead's terminal is in Set.
  bool StartOf(const TSymbolSet &Set) const { return Set.Contains(FLa.Kind); }
  /// Consumes the lookahead when its terminal is Kind; otherwise reports error Kind (`SynErr`) and consumes
  /// nothing.
  void Expect(int Kind);
  /// Reports error ErrorCode at the lookahead. It is recorded only when the error distance is at least 2,
  /// that is when two tokens were consumed since the last reported error; the distance then restarts at 0
  /// whether the error was recorded or not. Nothing is recorded once the parse was stopped.
  void SynErr(int ErrorCode);
  /// Records an error at Token with a data text, whatever the error distance (for checks a rule makes after
  /// reading a construct, such as a number out of range). Nothing is recorded once the parse was stopped.
  void SemErr(int ErrorCode, const TCocoToken &Token, const QString &Data = QString());

  /// The token's text as written (a view into the source, valid until the source changes).
  QStringView TokenText(const TCocoToken &Token) const;
  /// The token's text as written, copied.
  QString TokenString(const TCocoToken &Token) const { return TokenText(Token).toString(); }
  /// The token's name: its text with the ASCII letters a to z upper-cased (no other character changes).
  QString TokenName(const TCocoToken &Token) const;
  /// True when the token's text equals Word with ASCII letters compared without case. No allocation.
  bool TokenNameIs(const TCocoToken &Token, QLatin1String Word) const;
  /// `TokenName` of the lookahead.
  QString LaName() const { return TokenName(FLa); }
  /// `TokenNameIs` for the lookahead.
  bool LaNameIs(QLatin1String Word) const { return TokenNameIs(FLa, Word); }
  /// The text of the last consumed token as written.
  QString LexString() const { return TokenString(FT); }
  /// The name of the last consumed token.
  QString LexName() const { return TokenName(FT); }

  /// The owned scanner.
  TCocoRScanner &Scanner() const { return *FScanner; }
  /// True once a `TNestingGuard` stopped the parse.
  bool Stopped() const { return FStopped; }
  /// The current nesting depth (number of live guards).
  int NestingDepth() const { return FNestingDepth; }

private:
  /// Moves the scanner's pending comments to `FComments`.
  void CollectComments();
  /// Records the nesting error and makes the lookahead the end of input.
  void Stop();

  std::unique_ptr<TCocoRScanner> FScanner;
  TCocoToken FLa;
  TCocoToken FT;
  std::deque<TCocoToken> FAhead;
  int FErrDist = 2;
  std::vector<TCocoError> FErrors;
  TCommentList FComments;
  QString FListing;
  TGenListWhen FGenListWhen = glOnError;
  bool FClearSourceStream = true;
  int FNestingErrorCode = 0;
  int FMaxNestingDepth = 0;
  int FNestingDepth = 0;
  bool FStopped = false;
};
