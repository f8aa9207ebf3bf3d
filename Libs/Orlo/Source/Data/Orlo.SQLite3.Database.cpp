// The SQLite connection: open, create and close, statements and scripts, transactions, savepoints, attached
// schemas and their keys, change tracking, the idle read-lock reset and the online backup.
#include "Orlo.SQLite3.Database.h"

#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.RecData.h"
#include "Orlo.System.DataConversion.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.RecordSet.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Rtti.h"
#include "Platform.DB.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Result codes, column types and open flags of the SQLite C interface, kept as local constants.
// They are compared with what the engine's functions return and handed to them unchanged, so their
// values must stay equal to the engine's own.
constexpr int SQLITE_OK = 0;
constexpr int SQLITE_ABORT = 4;
constexpr int SQLITE_BUSY = 5;
constexpr int SQLITE_LOCKED = 6;
constexpr int SQLITE_NOTADB = 26;
constexpr int SQLITE_ROW = 100;
constexpr int SQLITE_DONE = 101;
constexpr int SQLITE_INTERRUPT = 9;
constexpr int SQLITE_MISUSE = 21;
constexpr int SQLITE_INTEGER = 1;
constexpr int SQLITE_FLOAT = 2;
constexpr int SQLITE_TEXT = 3;
constexpr int SQLITE_BLOB = 4;
constexpr int OpenReadOnlyFlag = 1;
constexpr int OpenReadWriteFlag = 2;
// Read-write (2) plus create (4). With the mutex flag added, CreateDatabase opens with 6 | 65536 =
// 65542. A plain connect leaves out the create bit, so a missing file is not silently made.
constexpr int OpenCreateFlags = 6;
// Asks for the serialised threading mode, in which the engine guards one connection with a mutex,
// so calls from two threads wait for each other instead of running into one another.
constexpr int OpenFullMutexFlag = 65536;
constexpr int DbConfigEnableLoadExtension = 1005;
constexpr int DbConfigDefensive = 1010;
// The collation callbacks get their texts as UTF-16 in native byte order at an even address. The
// casts to char16_t in TEngineCallbacks::Text depend on exactly this form.
constexpr int TextRepUTF16Aligned = 8;
// A small step keeps the source locked briefly, so other connections can write between two steps
// and the caller's progress and cancel are asked often. A database of 1000 pages takes 200 steps.
constexpr int BackupPagesPerStep = 5;
constexpr unsigned long BackupBusyPauseMs = 50;
constexpr int IdleResetPeriodMs = 100;
// Compared with the time since the last MarkReadLock. As the job runs about every 100 ms, an idle
// read lock is released roughly 1.0 to 1.1 seconds after the last page was loaded.
constexpr qint64 IdleResetThresholdMs = 1000;
// How long the engine retries on another connection's lock before it answers busy. It is set on
// the main connection and on the side connections, and is the fallback when the current setting
// cannot be read.
constexpr int BusyTimeoutMs = 3000;

// The engine copies what is bound with this destructor value (SQLITE_TRANSIENT).
void (*const Transient)(void *) = reinterpret_cast<void (*)(void *)>(-1);

QString SingleStatementMessage() { return QStringLiteral("SQL must be a single statement"); }

// Any letter case counts as the in-memory name, so ":Memory:" too skips the file checks: whether
// it exists, whether it may be created, and what to delete after a failed create.
bool IsMemoryName(const QString &FileName) {
  return FileName.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0;
}

// A steady clock: setting the system time neither fires nor delays the idle reset and the backup
// timeout. The number means nothing by itself; only differences between two readings are used.
qint64 MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// True when Text holds nothing but blanks, semicolons and comments ("--" ends at LF only, an unterminated
// "/*" runs to the end).
bool IsBlankTail(QStringView Text) {
  // One pass with a single index. The first character that is neither blank, semicolon nor the
  // start of a comment ends it with false, so long texts behind a first statement cost little.
  qsizetype I = 0;
  const qsizetype N = Text.size();
  while (I < N) {
    const QChar C = Text[I];
    if (C.isSpace() || C == u';') {
      ++I;
    } else if (C == u'-' && I + 1 < N && Text[I + 1] == u'-') {
      // Stops on the line feed itself; the next turn of the outer loop skips it as a blank. A
      // comment without a line feed runs to the end of the text.
      while (I < N && Text[I] != u'\n')
        ++I;
    } else if (C == u'/' && I + 1 < N && Text[I + 1] == u'*') {
      I += 2;
      while (I < N && !(Text[I] == u'*' && I + 1 < N && Text[I + 1] == u'/'))
        ++I;
      I += 2;
    } else {
      return false;
    }
  }
  return true;
}

// The first word of a statement, skipping blanks and comments; empty when the text starts otherwise.
QStringView FirstWord(QStringView SQL) {
  // Works like IsBlankTail but does not skip semicolons, so a text that starts with one has no
  // first word and is left to the slower readers.
  qsizetype I = 0;
  const qsizetype N = SQL.size();
  for (;;) {
    while (I < N && SQL[I].isSpace())
      ++I;
    if (I + 1 < N && SQL[I] == u'-' && SQL[I + 1] == u'-') {
      while (I < N && SQL[I] != u'\n')
        ++I;
    } else if (I + 1 < N && SQL[I] == u'/' && SQL[I + 1] == u'*') {
      I += 2;
      while (I < N && !(SQL[I] == u'*' && I + 1 < N && SQL[I + 1] == u'/'))
        ++I;
      // May step past the end after an unterminated comment. Each read below tests I < N first,
      // and the return line turns a start beyond the end into an empty view.
      I += 2;
    } else {
      break;
    }
  }
  const qsizetype Start = I;
  // Only ASCII letters belong to the word, so "values(1)" gives "values" without a blank in
  // between. A text that starts with "(" or a quote gives a view of length zero.
  while (I < N && ((SQL[I] >= u'a' && SQL[I] <= u'z') || (SQL[I] >= u'A' && SQL[I] <= u'Z')))
    ++I;
  return Start < N ? SQL.mid(Start, I - Start) : QStringView();
}

// The number of UTF-16 code units of UTF-8 text: one per character, two for a character beyond U+FFFF.
qsizetype Utf16Length(QByteArrayView Utf8) {
  qsizetype Units = 0;
  for (const char Byte : Utf8) {
    const auto B = static_cast<unsigned char>(Byte);
    // Bytes of the form 10xxxxxx continue a character and count nothing; the lead byte counts for
    // the whole character. A 2-byte, a 3-byte and a 4-byte character, nine bytes in all, give 1 +
    // 1 + 2 = 4 units.
    if ((B & 0xC0) != 0x80)
      Units += B >= 0xF0 ? 2 : 1;
  }
  return Units;
}

// Word equals the lower-case ASCII Keyword, ignoring ASCII case only.
bool Is(QStringView Word, const char *Keyword) {
  // Compares without copying or folding the word, since this runs for every statement. The loop
  // goes by the word's length, and the keyword must end exactly where the word does.
  const qsizetype Length = Word.size();
  for (qsizetype I = 0; I < Length; ++I) {
    const char16_t C = Word[I].unicode();
    // The test for the terminating zero comes first, so a word longer than the keyword stops there
    // and nothing behind the keyword is read.
    if (Keyword[I] == 0 || (C >= u'A' && C <= u'Z' ? C + 32 : C) != char16_t(Keyword[I]))
      return false;
  }
  // Rejects a word that is only the beginning of the keyword: "rel" passes the loop against
  // "release", but Keyword[3] is 'e', not zero.
  return Keyword[Length] == 0;
}

// DoAfterExecute uses this to skip its text search for "encoding" on the statements that run most
// often and may carry long values.
bool IsDataStatement(TSQLCommand Command) {
  return Command == scInsert || Command == scUpdate || Command == scDelete || Command == scSelect;
}

// A name token without its quotes ("...", `...`, [...], '...').
QString NameOf(const TToken *Token) {
  // A missing token gives a null string, so callers may pass At() of a position behind the end of
  // a statement that was cut short.
  if (!Token)
    return QString();
  const QString &V = Token->FValue;
  // SQLite accepts a string literal where a name is expected. The outer quotes go and doubled
  // inner ones become single: 'it''s' gives it's. The other quote styles are left to
  // UnquoteIdentifier.
  if (V.size() >= 2 && V.front() == u'\'' && V.back() == u'\'')
    return V.mid(1, V.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
  return UnquoteIdentifier(V);
}

// Token access with a bounds check: At gives null and Word gives false outside the list, so the
// readers can look ahead to I + 4 without counting the tokens first.
class TFactTokens {
public:
  explicit TFactTokens(QStringView SQL) { FTokenizer.SetText(SQL.toString()); }
  qsizetype Count() { return FTokenizer.TokenCount(); }
  TToken *At(qsizetype I) { return I >= 0 && I < Count() ? FTokenizer.GetTokens(I) : nullptr; }
  // The token as a keyword: only plain, unquoted words count.
  bool Word(qsizetype I, const char *Keyword) {
    const TToken *T = At(I);
    return T && !T->FIsIdent && T->FTokenType == ttUnknown && Is(T->FValue, Keyword);
  }

private:
  TTokenizer FTokenizer;
};

TSQLCommand CommandOfFirstWord(QStringView W, bool &Decided) {
  struct TFirstWord {
    const char *Word;
    TSQLCommand Command;
  };
  static constexpr TFirstWord Words[] = {
      {"select", scSelect},   {"values", scSelect},   {"insert", scInsert},   {"replace", scInsert},
      {"update", scUpdate},   {"delete", scDelete},   {"explain", scExplain}, {"analyze", scAnalyze},
      {"reindex", scReindex}, {"vacuum", scVacuum},   {"begin", scBegin},     {"commit", scCommit},
      {"end", scEnd},         {"alter", scAlterTable},
  };
  for (const TFirstWord &Entry : Words)
    if (Is(W, Entry.Word)) {
      Decided = true;
      return Entry.Command;
    }
  Decided = false;
  // Decided tells "no entry in the table" apart from a real answer; the command returned here must
  // not be used when it is false.
  return scUnknown;
}

// The rest of a PRAGMA after its name: "= value" or "(value)", the value's tokens joined ("-" "5" -> "-5").
QString PragmaValueFrom(TFactTokens &T, qsizetype I) {
  const TToken *Op = T.At(I);
  if (!Op || !(Op->FValue == QLatin1String("=") || Op->FTokenType == ttOpenParen))
    return QString();
  QString Value;
  for (qsizetype J = I + 1; J < T.Count(); ++J) {
    const TToken *V = T.At(J);
    // The first closing parenthesis or semicolon ends the value, so "(5)" and "= 5;" both give
    // "5". The tokens are joined without the blanks that stood between them.
    if (V->FTokenType == ttSemicolon || V->FTokenType == ttCloseParen)
      break;
    Value += V->FValue;
  }
  return Value;
}

// TrackKeyFacts compares with lower-case literals case-sensitively, so the name is folded once
// here.
QString PragmaKeyName(const QString &Name) { return Name.toLower(); }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Statement facts
// ---------------------------------------------------------------------------------------------------------

namespace {

// The facts the light tokens give; used when the parser cannot read the statement.
TSQLStatementFacts ReadTokenFacts(QStringView SQL) {
  TSQLStatementFacts Facts;
  TFactTokens T(SQL);
  // A blank or comment-only text has no tokens and keeps the default facts.
  if (T.Count() == 0)
    return Facts;
  // The command of a WITH statement is its first main verb outside parentheses. In "with a as
  // (select 1) insert into t select * from a" the inner select is at depth 1 and passed over, so
  // the answer is an insert. Without such a verb it stays scWith.
  if (T.Word(0, "with")) {
    Facts.Command = scWith;
    int Depth = 0;
    for (qsizetype I = 1; I < T.Count(); ++I) {
      const TToken *Tok = T.At(I);
      if (Tok->FTokenType == ttOpenParen)
        ++Depth;
      else if (Tok->FTokenType == ttCloseParen)
        --Depth;
      else if (Depth == 0 && !Tok->FIsIdent && Tok->FTokenType == ttUnknown) {
        bool Found = false;
        const TSQLCommand C = CommandOfFirstWord(Tok->FValue, Found);
        if (Found && (C == scSelect || C == scInsert || C == scUpdate || C == scDelete)) {
          Facts.Command = C;
          break;
        }
      }
    }
  } else if (T.Word(0, "create")) {
    // Skips the optional words before the object kind: "create temp table t(x)" reaches "table" at
    // token 2. A kind not listed here leaves the default command.
    qsizetype I = 1;
    if (T.Word(I, "temp") || T.Word(I, "temporary"))
      ++I;
    if (T.Word(I, "unique"))
      ++I;
    if (T.Word(I, "table"))
      Facts.Command = scCreateTable;
    else if (T.Word(I, "index"))
      Facts.Command = scCreateIndex;
    else if (T.Word(I, "view"))
      Facts.Command = scCreateView;
    else if (T.Word(I, "trigger"))
      Facts.Command = scCreateTrigger;
    else if (T.Word(I, "virtual"))
      Facts.Command = scCreateVirtualTable;
  } else if (T.Word(0, "drop")) {
    if (T.Word(1, "table"))
      Facts.Command = scDropTable;
    else if (T.Word(1, "index"))
      Facts.Command = scDropIndex;
    else if (T.Word(1, "view"))
      Facts.Command = scDropView;
    else if (T.Word(1, "trigger"))
      Facts.Command = scDropTrigger;
  } else if (T.Word(0, "attach")) {
    Facts.Command = scAttach;
    qsizetype I = 1;
    // "database" is an optional keyword, but in "attach database as x" it is the file expression
    // itself. It is skipped only when no "as" follows it directly.
    if (T.Word(I, "database") && !T.Word(I + 1, "as"))
      ++I;
    // The file is an expression and may hold an "as" of its own, as in cast(f as text). Only one
    // at depth 0, with at least one token of expression before it, starts the schema name.
    int Depth = 0;
    for (; I < T.Count(); ++I) {
      const TToken *Tok = T.At(I);
      if (Tok->FTokenType == ttOpenParen)
        ++Depth;
      else if (Tok->FTokenType == ttCloseParen)
        --Depth;
      else if (Depth == 0 && I > 1 && T.Word(I, "as"))
        break;
    }
    Facts.DatabaseName = NameOf(T.At(I + 1));
    if (T.Word(I + 2, "key")) {
      Facts.HasAttachKey = true;
      const TToken *Key = T.At(I + 3);
      const TToken *After = T.At(I + 4);
      // The key is kept only when it is one token with nothing but a semicolon behind it. A bound
      // parameter or a longer expression cannot be read from the text: HasAttachKey is then true
      // with an empty AttachKey, and DoAfterExecute leaves the stored keys alone.
      const bool Single = Key && (!After || After->FTokenType == ttSemicolon);
      if (Single && Key->FTokenType != ttParam)
        Facts.AttachKey = Key->FValue;
    }
  } else if (T.Word(0, "detach")) {
    Facts.Command = scDetach;
    qsizetype I = 1;
    // In "detach database" followed by nothing, the word is the schema's name; only with another
    // token behind it is it the optional keyword.
    if (T.Word(I, "database") && T.At(I + 1) && T.At(I + 1)->FTokenType != ttSemicolon)
      ++I;
    Facts.DatabaseName = NameOf(T.At(I));
  } else if (T.Word(0, "pragma")) {
    Facts.Command = scPragma;
    qsizetype I = 1;
    if (T.At(I + 1) && T.At(I + 1)->FTokenType == ttDot) {
      Facts.DatabaseName = NameOf(T.At(I));
      I += 2;
    }
    Facts.PragmaName = NameOf(T.At(I));
    Facts.PragmaValue = PragmaValueFrom(T, I + 1);
  } else if (T.Word(0, "savepoint")) {
    Facts.Command = scSavepoint;
    Facts.SavepointName = NameOf(T.At(1));
  } else if (T.Word(0, "release")) {
    Facts.Command = scRelease;
    // The word "savepoint" is optional after "release", so the name is token 2 or token 1.
    Facts.SavepointName = NameOf(T.At(T.Word(1, "savepoint") ? 2 : 1));
  } else if (T.Word(0, "rollback")) {
    Facts.Command = scRollback;
    qsizetype I = 1;
    // "rollback", "rollback transaction", "rollback to a" and "rollback transaction to savepoint
    // a" are all read here. Without TO the name stays empty, which TSavepointList::Rollback takes
    // as the end of the whole transaction.
    if (T.Word(I, "transaction"))
      ++I;
    if (T.Word(I, "to")) {
      ++I;
      if (T.Word(I, "savepoint"))
        ++I;
      Facts.SavepointName = NameOf(T.At(I));
    }
  }
  return Facts;
}

// The parser cache belongs to the main thread; elsewhere a private parser reads the statement.
std::shared_ptr<ISQLiteParser> ParserFor(QStringView SQL) {
  const QCoreApplication *App = QCoreApplication::instance();
  // Without an application object there is no main thread to compare with, so that case too gets a
  // parser of its own.
  if (App && App->thread() == QThread::currentThread())
    return TSQLiteParser::GetParser(SQL.toString());
  auto Parser = std::make_shared<TSQLiteParser>();
  Parser->SetSQL(SQL.toString().trimmed());
  return Parser;
}

// The facts of a full parse; nullopt when the statement does not parse.
std::optional<TSQLStatementFacts> ReadParsedFacts(QStringView SQL) {
  std::shared_ptr<ISQLiteParser> Parser;
  try {
    Parser = ParserFor(SQL);
  } catch (...) {
    // A text the parser's tree refuses is left to the token reader.
    return std::nullopt;
  }
  // A failed parse and a statement the parser cannot classify are treated alike: the caller falls
  // back to the light tokens.
  if (!Parser->Successful() || Parser->MainSQLCommand() == scUnknown)
    return std::nullopt;
  TSQLStatementFacts Facts;
  Facts.Command = Parser->MainSQLCommand();
  // Only the kinds whose names are used after execution are read further; for the others the
  // command is enough.
  switch (Facts.Command) {
  case scAttach:
  case scDetach:
    Facts.DatabaseName = UnquoteIdentifier(Parser->GetDatabaseName());
    break;
  case scSavepoint:
  case scRelease:
  case scRollback:
    Facts.SavepointName = UnquoteIdentifier(Parser->GetSavepointName());
    break;
  case scPragma:
    if (const auto *Pragma = dynamic_cast<const TPragmaStmt *>(Parser->MainStmt())) {
      Facts.DatabaseName = UnquoteIdentifier(Pragma->DatabaseName());
      Facts.PragmaName = UnquoteIdentifier(Pragma->PragmaName());
      Facts.PragmaValue = Pragma->Value();
    }
    break;
  default:
    break;
  }
  return Facts;
}

} // namespace

// Three readers, from cheap to costly. The first word settles most statements without any parsing;
// the rest are parsed in full, and if that fails they are read by tokens. This runs around each
// execution, so the first stage matters for speed.
TSQLStatementFacts ReadStatementFacts(QStringView SQL) {
  bool Decided = false;
  const TSQLCommand Command = CommandOfFirstWord(FirstWord(SQL), Decided);
  if (Decided) {
    TSQLStatementFacts Facts;
    Facts.Command = Command;
    return Facts;
  }
  std::optional<TSQLStatementFacts> Parsed = ReadParsedFacts(SQL);
  if (!Parsed)
    return ReadTokenFacts(SQL);
  if (Parsed->Command == scAttach) {
    // The parser keeps only the key's bytes and rejects a bound key; the tokens keep the key as written.
    const TSQLStatementFacts Tokens = ReadTokenFacts(SQL);
    Parsed->HasAttachKey = Tokens.HasAttachKey;
    Parsed->AttachKey = Tokens.AttachKey;
  }
  return *Parsed;
}

// ---------------------------------------------------------------------------------------------------------
// Statement handles
// ---------------------------------------------------------------------------------------------------------

TSQLiteSQLHandle::TSQLiteSQLHandle(const QString &SQL, TDLSQLiteDatabase *Database)
    : FDatabase(Database), FScript(SQL) {
  // Each piece is kept as start and length within FScript instead of a copy, so a long script is
  // held in memory once. The views of the splitter point into FScript's own buffer, which makes
  // the pointer difference a valid offset.
  const QChar *Start = FScript.constData();
  ForEachSQLStatement(FScript, [&](QStringView Statement) {
    FPieces.emplace_back(Statement.data() - Start, Statement.size());
    return true;
  });
  // The database keeps plain pointers to its handles so that it can reset or finalize them all.
  // The destructor takes this one out again, and the database clears FDatabase in the handles that
  // outlive it.
  if (FDatabase)
    FDatabase->FSQLHandles.push_back(this);
}

void TSQLiteSQLHandle::SetItems(const QStringList &Statements) {
  // Joined without a separator, because the pieces and not semicolons mark the borders: {"a",
  // "bc"} becomes "abc" with the pieces (0, 1) and (1, 2).
  FScript = Statements.join(QString());
  FPieces.clear();
  qsizetype Start = 0;
  for (const QString &Statement : Statements) {
    FPieces.emplace_back(Start, Statement.size());
    Start += Statement.size();
  }
}

// Cuts the statements out of the script by their pieces. The list can grow while a script runs,
// since Prepare splits a piece in two when the engine stops early.
QStringList TSQLiteSQLHandle::Items() const {
  QStringList Result;
  Result.reserve(qsizetype(FPieces.size()));
  for (const auto &[Start, Length] : FPieces)
    Result.append(FScript.mid(Start, Length));
  // The current statement is given from FCurrentText, the copy Prepare made, rather than cut from
  // the script again.
  if (FCurrent >= 0 && size_t(FCurrent) < FPieces.size())
    Result[FCurrent] = FCurrentText;
  return Result;
}

TSQLiteSQLHandle::~TSQLiteSQLHandle() {
  // Finalized before the handle leaves the database's list, while the connection is still
  // reachable through FDatabase.
  Finalize();
  if (FDatabase) {
    auto &List = FDatabase->FSQLHandles;
    List.erase(std::remove(List.begin(), List.end(), this), List.end());
  }
}

// FNext is the piece the next Prepare takes. An empty script has no pieces and is complete from
// the start, so the loops over a handle do not run at all.
bool TSQLiteSQLHandle::Complete() const { return size_t(FNext) >= FPieces.size(); }

QString TSQLiteSQLHandle::CurrentStatement() const {
  return FCurrent >= 0 && size_t(FCurrent) < FPieces.size() ? FCurrentText : QString();
}

// Rewinds the statement, which also ends the read lock it holds. The next step gives the first row
// again, so the count of stepped rows must return to 0 with it: LoadRecords takes its row numbers
// from there.
void TSQLiteSQLHandle::Reset() {
  if (FSQLHandle && FDatabase && FDatabase->GetConnected())
    FDatabase->FSQLite3Driver->sqlite3_reset(FSQLHandle);
  FLastSteppedRecNo = 0;
}

// The pointer is cleared after the engine freed the statement, so a second call, for instance from
// the destructor, finds null and does nothing.
void TSQLiteSQLHandle::Finalize() {
  if (FSQLHandle && FDatabase && FDatabase->GetConnected()) {
    FDatabase->FSQLite3Driver->sqlite3_finalize(FSQLHandle);
    FSQLHandle = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Savepoints
// ---------------------------------------------------------------------------------------------------------

void TSavepointList::Savepoint(const QString &Name) { FItems.append(UnquoteIdentifier(Name)); }

// As in the engine, releasing a savepoint also ends those made after it: from [a, b, c], releasing
// b leaves [a]. An unknown name changes nothing.
void TSavepointList::Release(const QString &Name) {
  const int I = FindSavepoint(Name);
  if (I >= 0)
    FItems.erase(FItems.begin() + I, FItems.end());
}

// Rolling back to a savepoint keeps that savepoint open and drops the later ones: from [a, b, c],
// rolling back to b leaves [a, b]. An empty name stands for a rollback of the whole transaction
// and empties the list.
void TSavepointList::Rollback(const QString &Name) {
  if (Name.isEmpty()) {
    FItems.clear();
    return;
  }
  const int I = FindSavepoint(Name);
  if (I >= 0)
    FItems.erase(FItems.begin() + I + 1, FItems.end());
}

// Searched from the newest to the oldest: savepoints may share a name, and the engine then means
// the most recent one. Both sides are compared unquoted and without regard to case.
int TSavepointList::FindSavepoint(const QString &Name) const {
  const QString Plain = UnquoteIdentifier(Name);
  for (int I = Count() - 1; I >= 0; --I)
    if (SameTextLower(FItems[I], Plain))
      return I;
  return -1;
}

QString TSavepointList::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FItems[Index];
}

// Opens a savepoint for the guard's lifetime. Unless Commit was called, leaving the scope, also
// through an exception, undoes what ran in between. It nests inside an open transaction, which
// BEGIN could not do.
TSavepointGuard::TSavepointGuard(TDLSQLiteDatabase &Database, const QString &Name)
    : FDatabase(Database), FName(Name) {
  FDatabase.ExecuteSingle(QStringLiteral("savepoint ") + QuoteIdentifier(FName));
}

TSavepointGuard::~TSavepointGuard() {
  if (FDone)
    return;
  // "rollback to" undoes the changes but leaves the savepoint open, so a release must follow or a
  // transaction begun by it would stay open. Errors are dropped, because the destructor may run
  // while another exception is on its way.
  try {
    FDatabase.ExecuteSingle(QStringLiteral("rollback to ") + QuoteIdentifier(FName));
    FDatabase.ExecuteSingle(QStringLiteral("release ") + QuoteIdentifier(FName));
  } catch (...) {
  }
}

void TSavepointGuard::Commit() {
  // Marked done only after the release succeeded. Releasing the outermost savepoint commits and
  // can fail, for example on a deferred foreign key; the destructor then still rolls back.
  FDatabase.ExecuteSingle(QStringLiteral("release ") + QuoteIdentifier(FName));
  FDone = true;
}

// ---------------------------------------------------------------------------------------------------------
// Engine callbacks and collations
// ---------------------------------------------------------------------------------------------------------

struct TDLSQLiteDatabase::TEngineCallbacks {
  // Called by the engine while a statement runs. A return value other than 0 makes it stop with
  // the interrupt code, which LoadRecords reports to the dataset as an aborted load and not as an
  // error.
  static int Progress(void *UserData) {
    auto *Db = static_cast<TDLSQLiteDatabase *>(UserData);
    if (!Db)
      return 0;
    bool Continue = true;
    try {
      Db->DoOnProgress(Continue);
    } catch (...) {
      // An exception must not cross the engine's C frames: a failing handler stops the statement instead.
      Continue = false;
    }
    return Continue ? 0 : 1;
  }

  static void Profile(void *UserData, const char *SQL, unsigned long long Time) {
    // The handler is called on the main thread only; statements timed on other threads go
    // unreported rather than reaching a handler that may touch the user interface.
    auto *App = QCoreApplication::instance();
    if (!App || QThread::currentThread() != App->thread())
      return;
    auto *Db = static_cast<TDLSQLiteDatabase *>(UserData);
    try {
      // Keys are removed from the statement before the handler sees it. The time is the engine's
      // own, in nanoseconds.
      if (Db && Db->FOnProfile)
        Db->FOnProfile(Db, RedactEncryptionKeys(QString::fromUtf8(SQL)), Time);
    } catch (...) {
      // Nothing may cross the engine's C frames; a failing profile handler loses this one report.
    }
  }

  // Building a collator is far too slow for each comparison of a sort, and one object is not to be
  // shared between threads, so each thread keeps a case-sensitive and a case-insensitive one.
  static QCollator &Collator(bool CaseSensitive) {
    thread_local QCollator Sensitive = [] {
      QCollator C;
      C.setCaseSensitivity(Qt::CaseSensitive);
      return C;
    }();
    thread_local QCollator Insensitive = [] {
      QCollator C;
      C.setCaseSensitivity(Qt::CaseInsensitive);
      return C;
    }();
    return CaseSensitive ? Sensitive : Insensitive;
  }

  // The engine gives the length in bytes, two per UTF-16 unit, and promises no terminating zero.
  // The view points into the engine's memory and is good for this one comparison only. A length of
  // 0 gives an empty view whatever the pointer is.
  static QStringView Text(int Bytes, const void *Data) {
    return Bytes > 0 ? QStringView(static_cast<const char16_t *>(Data), Bytes / 2) : QStringView();
  }

  // Numbers (read with '.') come first, ordered by value; all other texts follow, ordered case-insensitively.
  // This keeps the collation a total order, which an index built on it needs.
  static int NumericString(void *, int L1, const void *S1, int L2, const void *S2) {
    const QStringView A = Text(L1, S1), B = Text(L2, S2);
    bool OkA = false, OkB = false;
    const double X = A.trimmed().toDouble(&OkA), Y = B.trimmed().toDouble(&OkB);
    // Words such as "nan" or "inf" can convert to a double too. NaN is neither less nor greater
    // than any number and would look equal to all of them, which breaks the order; non-finite
    // results therefore count as text.
    OkA = OkA && std::isfinite(X);
    OkB = OkB && std::isfinite(Y);
    // Both are numbers: "10" comes after "9" here, while a text comparison would put it first.
    // Surrounding blanks were trimmed, so " 2" and "2" are equal.
    if (OkA && OkB)
      return X < Y ? -1 : (X > Y ? 1 : 0);
    // Exactly one is a number, and it comes first whatever the text is: "7" before "abc", and also
    // before "".
    if (OkA != OkB)
      return OkA ? -1 : 1;
    return Collator(false).compare(A, B);
  }
  static int IUnicode(void *, int L1, const void *S1, int L2, const void *S2) {
    return Collator(true).compare(Text(L1, S1), Text(L2, S2));
  }
  static int OtherName(void *, int L1, const void *S1, int L2, const void *S2) {
    return Collator(false).compare(Text(L1, S1), Text(L2, S2));
  }

  // The engine calls this while it prepares a statement that names a collation it does not know.
  // Registering one under that name before returning lets the same prepare go on.
  static void CollationNeeded(void *UserData, sqlite3 *Handle, int, const char *Name) {
    auto *Db = static_cast<TDLSQLiteDatabase *>(UserData);
    if (!Db || !Db->FAutoInstallGenericCollations || !Db->FSQLite3Driver)
      return;
    try {
      const QString Text = QString::fromUtf8(Name);
      // The general fallback is chosen first; the two names known here replace it, in any letter
      // case.
      int (*Compare)(void *, int, const void *, int, const void *) = &OtherName;
      if (Text.compare(QLatin1String("NUMERICSTRING"), Qt::CaseInsensitive) == 0)
        Compare = &NumericString;
      else if (Text.compare(QLatin1String("IUNICODE"), Qt::CaseInsensitive) == 0)
        Compare = &IUnicode;
      else
        // An index built with the real collation is now maintained in another order: say so.
        TLogging::Log(QStringLiteral("Collation %1 replaced by a case-insensitive text comparison").arg(Text));
      Db->FSQLite3Driver->sqlite3_create_collation(Handle, Name, TextRepUTF16Aligned, Db, Compare);
    } catch (...) {
      // Without the collation the engine fails the statement with its own error.
    }
  }
};

// ---------------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------------

TDLSQLiteDatabase::TDLSQLiteDatabase(QObject *Owner) : TBaseDatabase(Owner) {
  FDatabaseParams = std::make_unique<TSQLiteDatabaseParams>(this);
  FPragmas = std::make_unique<TSQLitePragmaOptions>(this);
  FTypeMappings = std::make_unique<TDLTypeMappings>();
  FTypeMappings->Assign(DefaultTypeMappings());
  FAsync = CreateAsync();
  // The job captures this, so the destructor has to end it before the members go. IdleReset
  // answers false as soon as destruction has begun.
  FAsync->DoEvery(TThreadBoolFunction([this] { return IdleReset(); }), IdleResetPeriodMs);
}

TDLSQLiteDatabase::~TDLSQLiteDatabase() {
  // Set first, so that an idle reset that comes during the teardown returns at once instead of
  // touching handles.
  FDestroying = true;
  try {
    // Closes the connection while the driver, the handle list and the parameters still exist. A
    // destructor must not throw, so a failure of the closing is dropped.
    SetConnected(false);
  } catch (...) {
  }
  FAsync.reset();
  // Handles still owned by someone else live on. With FDatabase null, their later reset, finalize
  // and destructor skip the connection instead of reaching a destroyed object.
  for (TSQLiteSQLHandle *Handle : FSQLHandles)
    Handle->FDatabase = nullptr;
  FSQLHandles.clear();
}

// Opens an existing file; CreateDatabase is the way to a new one. Engine setup comes first and the
// base class is told last, so the connection counts as open only once the file has proved
// readable.
void TDLSQLiteDatabase::DoConnect() {
  if (GetConnected())
    return;
  // Set again on failure below. GetStatus reads it to tell a file that could not be opened from
  // one that is merely closed.
  FCorruptedFile = false;
  // Sets the starting point of change tracking: the schema list, the versions, and the marks
  // HasPendingChanges compares with. It runs after success and after failure, so no list of an
  // earlier file is left behind.
  auto Finally = [this] {
    RefreshDatabaseList();
    CheckForChanges();
    FCommittedChanges = GetTotalChanges();
    FCommittedSchemaVersion = GetSchemaVersion();
  };
  try {
    try {
      FSavepoints.Clear();
      if (!FSQLite3Driver || !FSQLite3Driver->sqlite3drv_driver_present())
        throw CreateError(QStringLiteral("SQLite Library not loaded"), true);
      // Checked here for a message with the file's name; without the create flag the engine would
      // refuse the file too, but in general terms.
      if (!IsMemoryName(FFileName) && !QFileInfo::exists(FFileName))
        throw CreateError(QStringLiteral("File %1 does not exist").arg(FFileName), true);
      OpenDatabase(false);
      FSQLite3Driver->sqlite3_collation_needed(FDB, this, &TEngineCallbacks::CollationNeeded);
    } catch (...) {
      FCorruptedFile = true;
      // The engine hands out a connection object even when opening fails, so it has to be closed
      // before the error goes on.
      if (FDB)
        DoDisconnect();
      throw;
    }
    TCustomConnection::DoConnect();
  } catch (...) {
    // The error that stopped the connect is the one the caller must see; a second one from the
    // refresh is dropped.
    try {
      Finally();
    } catch (...) {
    }
    throw;
  }
  Finally();
}

void TDLSQLiteDatabase::OpenDatabase(bool Create) {
  // Sets FOpening for this function's duration, exceptions included. While it is set,
  // CheckForChanges returns at once, so the setup statements below raise no change event.
  struct TOpeningFlag {
    bool &Flag;
    explicit TOpeningFlag(bool &F) : Flag(F) { Flag = true; }
    ~TOpeningFlag() { Flag = false; }
  } Opening(FOpening);

  // Creating needs write access, so FOpenReadOnly has no effect then.
  int Flags = Create ? OpenCreateFlags : (FOpenReadOnly ? OpenReadOnlyFlag : OpenReadWriteFlag);
  Flags |= OpenFullMutexFlag;
  // The engine knows ":memory:" only in lower case; any other spelling would name a file.
  const QString EngineName = IsMemoryName(FFileName) ? QStringLiteral(":memory:") : FFileName;
  const int Rc = FSQLite3Driver->sqlite3_open_v2(EngineName.toUtf8().constData(), &FDB, Flags, nullptr);
  CheckError(Rc, QString());
  // Before any probe, so that a writer's lock on the file makes the open wait instead of failing at once.
  FSQLite3Driver->sqlite3_busy_timeout(FDB, BusyTimeoutMs);
  int Ignored = 0;
  // In defensive mode ordinary SQL cannot write to the schema table or to shadow tables.
  // CheckForChangesAfter depends on it when it assumes that INSERT, UPDATE and DELETE leave the
  // schema as it is.
  FSQLite3Driver->sqlite3_db_config(FDB, DbConfigDefensive, 1, &Ignored);
  // The key has to be set before the first read of the file. Opening and keying read nothing, so a
  // wrong key shows only in the probe on the next line.
  ApplyMainKey();
  ProbeOpen();
  // The engine calls back after about every 100 of its internal instructions, so a long query that
  // yields no row can still be stopped.
  FSQLite3Driver->sqlite3_progress_handler(FDB, 100, &TEngineCallbacks::Progress, this);
  InstallProfileHook();
  ExecuteSingle(QStringLiteral("pragma full_column_names = 0"));
  // The engine leaves foreign keys unenforced unless each connection turns them on.
  ExecuteSingle(QStringLiteral("pragma foreign_keys = ON"));
  // A new connection starts with extension loading off. Without clearing the flag, the setter
  // would see no difference from the previous connection and return without doing anything.
  FLoadExtensionEnabled = false;
  SetLoadExtensionEnabled(true);
  // Asks for savepoints by using one: TSavepointGuard and the row edits need them. The plain
  // rollback ends the transaction that the savepoint opened.
  if (GetConnected()) {
    try {
      ExecuteSingle(QStringLiteral("savepoint test"));
      ExecuteSingle(QStringLiteral("rollback"));
    } catch (...) {
      throw CreateError(QStringLiteral("SQLite versions prior to 3.6.8 are not supported"), true);
    }
  }
  // Answers read from the file opened before must not survive; -1 marks the encoding as not read
  // yet.
  FDDLCache.clear();
  ClearCatalogCache();
  FEncoding = -1;
}

void TDLSQLiteDatabase::SetOnProfile(const TProfileEvent &Value) {
  FOnProfile = Value;
  InstallProfileHook();
}

// Called by OpenDatabase and by the setter, so a handler assigned before or after connecting is
// served alike. Without a connection it does nothing.
void TDLSQLiteDatabase::InstallProfileHook() {
  // The engine times every statement while a hook is in place: it is there only while someone listens.
  if (!FDB || !FSQLite3Driver->sqlite3drv_supports_profile())
    return;
  if (FOnProfile)
    FSQLite3Driver->sqlite3_profile(FDB, &TEngineCallbacks::Profile, this);
  else
    FSQLite3Driver->sqlite3_profile(FDB, nullptr, nullptr);
}

// An empty key means a plain file and sets nothing. When a key is stored but the library has no
// function to take it, this raises instead of opening the file as if it were plain.
void TDLSQLiteDatabase::ApplyMainKey() {
  const QByteArray Key = GetEncryptionKeys(QStringLiteral("main"));
  if (Key.isEmpty())
    return;
  if (FSQLite3Driver->sqlite3_key)
    CheckError(FSQLite3Driver->sqlite3_key(FDB, Key.constData(), static_cast<int>(Key.size())), QString());
  else if (FSQLite3Driver->sqlite3_key_v2)
    CheckError(FSQLite3Driver->sqlite3_key_v2(FDB, "main", Key.constData(), static_cast<int>(Key.size())),
               QString());
  else
    throw CreateError(QStringLiteral("SQLite library does not support encryption."), true);
}

// The query can return no row, but preparing it makes the engine read the schema. That is the
// first real access to the file and shows a wrong key or a foreign format at once, instead of in
// the user's first statement.
void TDLSQLiteDatabase::ProbeOpen() {
  try {
    ExecuteSingle(QStringLiteral("select name from sqlite_master limit 0, 0"));
  } catch (ESQLiteException &E) {
    // The engine gives one code for a wrong key, for a foreign file and for an old format. The
    // message is narrowed down by whether a key is stored and by the file's header; the exception
    // itself goes on with its code.
    if (E.GetParam(QStringLiteral("ErrorCode")) == QString::number(SQLITE_NOTADB)) {
      E.SetIsFatal(true);
      if (!GetEncryptionKeys(QStringLiteral("main")).isEmpty())
        E.SetMessage(QStringLiteral("File is encrypted or not a SQLite3 database or encryption key does not match"));
      else if (GetSQLiteFileVersion(FFileName) == 2)
        E.SetMessage(QStringLiteral("Database version is not supported"));
    }
    throw;
  }
}

// Gives 3 or 2 by the header text and 0 for a missing, unreadable or foreign file. An encrypted
// file has no readable header and gives 0 as well.
int TDLSQLiteDatabase::GetSQLiteFileVersion(const QString &FileName) {
  QFile File(FileName);
  if (!File.exists() || !File.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray Head = File.read(50);
  if (Head.startsWith("SQLite format 3"))
    return 3;
  // The older format has these words inside a longer header line, so they are searched for and not
  // expected at the start.
  if (Head.contains("SQLite 2"))
    return 2;
  return 0;
}

// Order matters here: key, open, page size, auto-vacuum and encoding have to be settled while the
// file is still empty, because the engine fixes them when it writes the first page. Afterwards the
// change tracking gets its starting values, as DoConnect does for an existing file.
void TDLSQLiteDatabase::CreateDatabase(int AutoVacuum, int PageSize, const QString &Encoding,
                                       const QByteArray &EncryptionKey) {
  if (GetConnected())
    throw CreateError(QStringLiteral("Already connected"), true);
  // While disconnected this only remembers the key; OpenDatabase then applies it before the file
  // is first read.
  SetEncryptionKeys(QStringLiteral("main"), EncryptionKey);
  if (!FSQLite3Driver || !FSQLite3Driver->sqlite3drv_driver_present())
    throw CreateError(QStringLiteral("SQLite Library not loaded"), true);
  const bool Memory = IsMemoryName(FFileName);
  // Refuses to touch an existing file. The cleanup below deletes the file by name, and this check
  // makes sure that what it deletes was made here.
  if (!Memory && QFileInfo::exists(FFileName))
    throw CreateError(QStringLiteral("File %1 already exists").arg(FFileName), true);
  // Checked before anything is created, since the mismatch would otherwise show only when the file
  // is opened again.
  if (!EncryptionKey.isEmpty())
    CheckEncryptedPageSize(PageSize);
  try {
    OpenDatabase(true);
    // The page size first: once auto_vacuum was set on the empty file, the engine keeps its default page size.
    FDatabaseParams->SetPageSize(PageSize);
    FDatabaseParams->SetAutoVacuum(AutoVacuum);
    // An empty encoding leaves the engine's default. The encoding can be changed only before the
    // first table exists.
    if (!Encoding.isEmpty())
      FDatabaseParams->SetEncoding(Encoding);
    FSQLite3Driver->sqlite3_collation_needed(FDB, this, &TEngineCallbacks::CollationNeeded);
    // Without the schema list the change check would see no schema until the next ATTACH or DDL statement.
    RefreshDatabaseList();
    // The versions of the new database become the "already seen" state, so the first change check
    // compares with them and does not report the creation as a change.
    ReadVersions(0, FSeenSchema);
    ReadVersions(1, FSeenData);
    FSchemaVersion = JoinVersions(FSeenSchema);
    FDataVersion = JoinVersions(FSeenData);
    FTotalChanges = GetTotalChanges();
    FCommittedChanges = FTotalChanges;
    FCommittedSchemaVersion = FSchemaVersion;
  } catch (...) {
    // Closes before deleting, so the engine is not left with a file that has gone. The rollback
    // journal goes too: a leftover one could be applied to a later file of the same name.
    try {
      DoDisconnect();
    } catch (...) {
    }
    if (!Memory) {
      QFile::remove(FFileName);
      QFile::remove(FFileName + QStringLiteral("-journal"));
    }
    throw;
  }
  // Comes last: a failure above removes the file, which must not happen to a connection that
  // already counts as open.
  TCustomConnection::DoConnect();
}

// A size counts when it lies between 512 and 65536 and is a power of two: 4096 & 4095 is 0, while
// 1000 & 999 is 992, so 1000 is left to the engine to ignore. A usable size must then equal the
// one the cipher works with.
void TDLSQLiteDatabase::CheckEncryptedPageSize(int PageSize) const {
  // Sizes the engine ignores leave its default in place.
  const bool Valid = PageSize >= 512 && PageSize <= 65536 && (PageSize & (PageSize - 1)) == 0;
  if (!Valid || !FSQLite3Driver->sqlite3drv_supports_encryption())
    return;
  // The engine encrypts pages of its own fixed size; a file written with other pages does not open again.
  sqlite3 *Probe = nullptr;
  // Asked on a throw-away in-memory connection, as the real one is not open yet. 0 stands for "no
  // answer", and the check then lets the size pass.
  int CipherPageSize = 0;
  if (FSQLite3Driver->sqlite3_open_v2(":memory:", &Probe, OpenReadWriteFlag | OpenFullMutexFlag, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt *Stmt = nullptr;
    if (FSQLite3Driver->sqlite3_prepare_v2(Probe, "pragma cipher_default_page_size", -1, &Stmt, nullptr) ==
            SQLITE_OK &&
        Stmt && FSQLite3Driver->sqlite3_step(Stmt) == SQLITE_ROW)
      CipherPageSize = FSQLite3Driver->sqlite3_column_int(Stmt, 0);
    if (Stmt)
      FSQLite3Driver->sqlite3_finalize(Stmt);
  }
  // Closed even if the open failed, because the engine may still have made the connection object.
  if (Probe)
    FSQLite3Driver->sqlite3_close(Probe);
  if (CipherPageSize > 0 && PageSize != CipherPageSize)
    throw CreateError(QStringLiteral("An encrypted database cannot have a page size of %1 bytes: this SQLite "
                                     "library encrypts pages of %2 bytes only.")
                          .arg(PageSize)
                          .arg(CipherPageSize),
                      true);
}

// The steps depend on each other: roll back while statements can still run, take the callbacks
// off, finalize all statements, then close. The engine refuses to close a connection that still
// has prepared statements.
void TDLSQLiteDatabase::DoDisconnect() {
  try {
    // Ending the transaction through Rollback keeps the savepoint list and the events right. If it
    // fails, closing the connection discards the open changes anyway.
    if (GetInTransaction()) {
      try {
        Rollback();
      } catch (...) {
      }
    }
    if (FDB) {
      // The callbacks carry a pointer to this object, so they are removed before the connection is
      // taken apart.
      if (FSQLite3Driver->sqlite3drv_supports_profile())
        FSQLite3Driver->sqlite3_profile(FDB, nullptr, nullptr);
      FSQLite3Driver->sqlite3_progress_handler(FDB, 100, nullptr, nullptr);
      // The version statements and the users' handles are kept in different lists; both must be
      // empty of live statements before the close.
      FinalizeVersionStatements();
      FinalizeAllHandles();
      FSQLite3Driver->sqlite3_close(FDB);
      FDB = nullptr;
    }
    FSavepoints.Clear();
    TCustomConnection::DoDisconnect();
  } catch (...) {
    RefreshDatabaseList();
    throw;
  }
  // With FDB null this empties the schema lists, so a closed connection shows no schema.
  RefreshDatabaseList();
}

// Each handle has its own try, so a failure in one does not keep the others from being finalized
// before the close.
void TDLSQLiteDatabase::FinalizeAllHandles() {
  for (TSQLiteSQLHandle *Handle : FSQLHandles) {
    try {
      Handle->Finalize();
    } catch (...) {
    }
  }
}

// A closed in-memory database has nothing to come back to and is unavailable, like a missing file.
// An existing file is "disconnected", or "access error" when the last attempt to open it failed.
TDatabaseStatus TDLSQLiteDatabase::GetStatus() const {
  if (GetConnected())
    return dsConnected;
  if (!IsMemoryName(FFileName) && QFileInfo::exists(FFileName))
    return FCorruptedFile ? dsAccessError : dsDisconnected;
  return dsUnavailable;
}

// Belongs to the connection, not to a table: the next insert replaces it, so RefreshCurrentRecord
// must ask before another row is inserted.
qint64 TDLSQLiteDatabase::GetLastInsertRowID() const {
  return FDB ? FSQLite3Driver->sqlite3_last_insert_rowid(FDB) : 0;
}

// Meant for a call from another thread while a statement runs. The running statement ends with the
// interrupt code; without a connection nothing happens.
void TDLSQLiteDatabase::Interrupt() {
  if (FDB)
    FSQLite3Driver->sqlite3_interrupt(FDB);
}

bool TDLSQLiteDatabase::SupportsDataType(TFieldType DataType) const {
  return FTypeMappings->SupportsDataType(DataType);
}

// The connection object and the functions that work on it belong to one library, so the driver may
// change only while disconnected. Setting the same driver again is allowed at any time.
void TDLSQLiteDatabase::SetSQLite3Driver(TSQLite3Driver *Value) {
  if (Value == FSQLite3Driver)
    return;
  ORLO_ASSERT(!GetConnected());
  FSQLite3Driver = Value;
}

void TDLSQLiteDatabase::SetFileName(const QString &Value) {
  if (GetConnected())
    throw CreateError(QStringLiteral("Cannot change FileName while connected"), false);
  FFileName = Value;
}

void TDLSQLiteDatabase::SetOpenReadOnly(bool Value) {
  if (GetConnected())
    throw Exception(QStringLiteral("Cannot set ReadOnly while connected"));
  FOpenReadOnly = Value;
}

// An empty set of options falls back to soUseMemo, so there is always one way to show long texts.
void TDLSQLiteDatabase::SetStringOptions(TStringOptions Value) {
  FStringOptions = Value ? Value : TStringOptions(soUseMemo);
}

void TDLSQLiteDatabase::SetTypeMappings(const TDLTypeMappings &Value) { FTypeMappings->Assign(Value); }

// Finds out by trial whether the library refuses load_extension() when a view calls it. Any doubt
// (no driver, no in-memory database, no error message) answers false, and the caller then takes
// the stricter way.
bool TDLSQLiteDatabase::LibraryGuardsLoadExtension(TSQLite3Driver &Driver) {
  static QMutex Lock;
  static QHash<QString, bool> Answers;
  // Held over the trial as well, so two threads asking for the same library do not both run it.
  // The answer is kept per library file, as it cannot change while the library stays the same.
  QMutexLocker Locker(&Lock);
  const QString Library = Driver.DLLFileName();
  if (auto It = Answers.constFind(Library); It != Answers.constEnd())
    return *It;
  bool Guarded = false;
  sqlite3 *Db = nullptr;
  if (Driver.DriverLoaded() && Driver.sqlite3_enable_load_extension &&
      Driver.sqlite3_open_v2(":memory:", &Db, OpenCreateFlags | OpenFullMutexFlag, nullptr) == SQLITE_OK) {
    // Loading must be switched on for the trial; otherwise the engine would refuse for that reason
    // and the answer would say nothing about views.
    Driver.sqlite3_enable_load_extension(Db, 1);
    // A path that cannot load: whatever the answer, no code runs.
    Driver.sqlite3_exec(Db, "create view probe as select load_extension('/nonexistent/tessera-probe')", nullptr,
                        nullptr, nullptr);
    char *Message = nullptr;
    Driver.sqlite3_exec(Db, "select * from probe", nullptr, nullptr, &Message);
    if (Message) {
      // A library without the guard tries to load the path and fails with another message, so only
      // this text proves the guard.
      Guarded = QString::fromUtf8(Message).contains(QLatin1String("unsafe use of load_extension()"));
      Driver.sqlite3_free(Message);
    }
  }
  if (Db)
    Driver.sqlite3_close(Db);
  Answers.insert(Library, Guarded);
  return Guarded;
}

void TDLSQLiteDatabase::SetLoadExtensionEnabled(bool Value) {
  // A request that changes nothing returns here. OpenDatabase clears the flag beforehand, since
  // the flag describes the previous connection.
  if (!FDB || Value == FLoadExtensionEnabled)
    return;
  FLoadExtensionEnabled = Value;
  if (Value && FSQLite3Driver->sqlite3_enable_load_extension && !LibraryGuardsLoadExtension(*FSQLite3Driver)) {
    // The library would let a view or trigger of the file call load_extension(): keep the SQL function off.
    FSQLite3Driver->sqlite3_enable_load_extension(FDB, 0);
    int Now = 0;
    // This setting opens the C function alone and leaves the SQL function off. Now receives the
    // state after the call; a library that does not know the setting gives an error or leaves 0,
    // and the flag then honestly says disabled.
    const int Rc = FSQLite3Driver->sqlite3_db_config(FDB, DbConfigEnableLoadExtension, 1, &Now);
    if (Rc != SQLITE_OK || Now != 1)
      FLoadExtensionEnabled = false;
    return;
  }
  // A library that guards the SQL function, or a request to disable, uses the plain switch, which
  // covers the C function and the SQL function together.
  if (FSQLite3Driver->sqlite3_enable_load_extension)
    CheckError(FSQLite3Driver->sqlite3_enable_load_extension(FDB, Value ? 1 : 0), QString());
  else
    FLoadExtensionEnabled = false;
}

void TDLSQLiteDatabase::CheckConnected() const {
  if (!GetConnected())
    throw CreateError(QStringLiteral("Database not connected."), false);
}

// OK, ROW and DONE pass through as they are, so a loop can be written as "while CheckError(step)
// == ROW" and still raise on everything else. Other codes raise through the driver, and the
// failing SQL, file and alias are added on the way.
int TDLSQLiteDatabase::CheckError(int ErrorCode, const QString &SQL) const {
  if (ErrorCode == SQLITE_OK || ErrorCode == SQLITE_ROW || ErrorCode == SQLITE_DONE)
    return ErrorCode;
  if (!FSQLite3Driver)
    throw CreateError(QStringLiteral("SQLite Library not loaded"), true);
  try {
    FSQLite3Driver->sqlite3drv_check_error_msg(FDB, ErrorCode, nullptr);
  } catch (Exception &E) {
    AddErrorInfo(E, SQL);
    throw;
  }
  return ErrorCode;
}

// Returns the exception instead of throwing it, so that callers write "throw CreateError(...)" and
// the flow stays visible there. The file name and alias are attached, but no SQL, as these errors
// do not come from a statement.
ESQLiteException TDLSQLiteDatabase::CreateError(const QString &Msg, bool IsFatal) const {
  ESQLiteException E(Msg);
  E.SetIsFatal(IsFatal);
  AddErrorInfo(E, QString());
  return E;
}

void TDLSQLiteDatabase::AddErrorInfo(Exception &E, const QString &SQL) const {
  AddSQLiteErrorInfo(E, AliasName(), FFileName, SQL);
}

void TDLSQLiteDatabase::DoBeforePrepare(const QString &SQL) {
  if (FBeforePrepare)
    FBeforePrepare(this, SQLForEvents(SQL));
}

void TDLSQLiteDatabase::DoAfterPrepare(const QString &SQL, int ErrorCode) {
  if (FAfterPrepare)
    FAfterPrepare(this, SQLForEvents(SQL), ErrorCode);
}

void TDLSQLiteDatabase::DoOnLoadExtension() {
  if (FOnLoadExtension)
    FOnLoadExtension(this);
}

void TDLSQLiteDatabase::DoOnChange() {
  if (FOnChange)
    FOnChange(this);
}

// Called from two places: the engine's progress callback and the row loop of LoadRecords. Continue
// comes in as true and keeps that value without a handler.
void TDLSQLiteDatabase::DoOnProgress(bool &Continue) {
  if (FOnProgress)
    FOnProgress(this, Continue);
}

QString TDLSQLiteDatabase::SQLForEvents(const QString &SQL) const { return RedactEncryptionKeys(SQL); }

// ---------------------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------------------

std::unique_ptr<TSQLHandle> TDLSQLiteDatabase::CreateSQLHandle(const QString &SQL) {
  return std::make_unique<TSQLiteSQLHandle>(SQL, this);
}

// Reports the result code instead of raising, since some callers only want to know whether a text
// is valid. The caller owns Stmt. A blank text gives OK with a null Stmt. TailStart counts UTF-16
// units, so it can be used directly on the QString.
int TDLSQLiteDatabase::PrepareStatement(const QString &SQL, sqlite3_stmt *&Stmt, qsizetype *TailStart) {
  CheckConnected();
  DoBeforePrepare(SQL);
  Stmt = nullptr;
  // Prepared from UTF-8, the engine's own text form: converting here, into a buffer kept for the next
  // statement, is faster than the engine's conversion of UTF-16.
  QStringEncoder Encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // The space asked for is an upper bound; the real size comes from the end pointer below. The
  // buffer only grows, so after a few statements preparing allocates no memory for the text.
  const qsizetype Needed = Encoder.requiredSpace(SQL.size());
  if (FPrepareBuffer.size() < Needed)
    FPrepareBuffer.resize(Needed);
  char *const Utf8 = FPrepareBuffer.data();
  const qsizetype Utf8Size = Encoder.appendToBuffer(Utf8, SQL) - Utf8;
  const char *Tail = nullptr;
  const int Rc = FSQLite3Driver->sqlite3_prepare_v2(FDB, Utf8, static_cast<int>(Utf8Size), &Stmt, &Tail);
  // A statement that may write may change a schema, whichever way it is run afterwards.
  if (Stmt && !StatementOnlyReads(Stmt, false))
    ClearCatalogCache();
  // Worked out before the AfterPrepare event, whose handler may prepare something else and
  // overwrite the shared buffer. For "select 'é'; select 2" the engine stops at byte 12, which is
  // unit 11 of the QString.
  if (TailStart)
    *TailStart = Tail ? Utf16Length(QByteArrayView(Utf8, Tail - Utf8)) : SQL.size();
  try {
    DoAfterPrepare(SQL, Rc);
  } catch (...) {
    // The caller never sees the statement when the event raises: it is finalized here.
    if (Stmt)
      FSQLite3Driver->sqlite3_finalize(Stmt);
    Stmt = nullptr;
    throw;
  }
  return Rc;
}

// For texts that must be one statement. Blanks, comments and semicolons may follow; "select 1;
// select 2" is refused instead of running its first half. When this raises, nothing is left for
// the caller to free.
void TDLSQLiteDatabase::PrepareStatementChecked(const QString &SQL, sqlite3_stmt *&Stmt) {
  qsizetype Tail = 0;
  const int Rc = PrepareStatement(SQL, Stmt, &Tail);
  CheckError(Rc, SQL);
  if (!IsBlankTail(QStringView(SQL).mid(Tail))) {
    if (Stmt)
      FSQLite3Driver->sqlite3_finalize(Stmt);
    Stmt = nullptr;
    ESQLiteException E(SingleStatementMessage());
    AddErrorInfo(E, SQL);
    throw E;
  }
}

// Takes the handle to its next statement. The old one is finalized, and FCurrent and FNext move on
// before the engine is asked, so after a syntax error the next call goes on with the following
// statement and not with the same one. Past the end the text is empty and no statement results.
void TDLSQLiteDatabase::Prepare(TSQLHandle *SQLHandle) {
  CheckConnected();
  auto *Handle = static_cast<TSQLiteSQLHandle *>(SQLHandle);
  ORLO_ASSERT(Handle);
  Handle->Finalize();
  Handle->FCurrent = Handle->FNext;
  Handle->FNext = Handle->FCurrent + 1;
  auto &Pieces = Handle->FPieces;
  const size_t Current = size_t(Handle->FCurrent);
  Handle->FCurrentText =
      Current < Pieces.size() ? Handle->FScript.mid(Pieces[Current].first, Pieces[Current].second) : QString();
  const QString SQL = Handle->FCurrentText;
  qsizetype Tail = 0;
  const int Rc = PrepareStatement(SQL, Handle->FSQLHandle, &Tail);
  if (Rc == SQLITE_OK && Current < Pieces.size() && !IsBlankTail(QStringView(SQL).mid(Tail))) {
    // The engine stopped early (the splitter saw one statement where it sees two): run the rest next.
    const auto [Start, Length] = Pieces[Current];
    // The current piece shrinks to what was prepared and the rest becomes the next piece: (0, 30)
    // with a tail at 12 becomes (0, 12) and (12, 18). Complete() then sees one more piece to run.
    Pieces[Current].second = Tail;
    Pieces.insert(Pieces.begin() + qsizetype(Current) + 1, {Start + Tail, Length - Tail});
    Handle->FCurrentText = SQL.left(Tail);
  }
  CheckError(Rc, SQL);
}

// Runs one prepared statement with all the bookkeeping around it. After the step the statement is
// finalized and Stmt set to null on both ways out. If the BeforeExecute handler raises, Stmt is
// still set and the caller has to finalize it. Rows the statement returns are dropped.
void TDLSQLiteDatabase::RunStatement(sqlite3_stmt *&Stmt, const QString &SQL) {
  const TSQLStatementFacts Facts = ReadStatementFacts(SQL);
  if (Facts.Command == scDetach)
    FinalizeVersionStatements();
  // Tells ResetHandles, which DoBeforeExecute calls for statements other than queries, which
  // handle is about to run. It is cleared on both paths so that no later reset compares with a
  // freed pointer.
  FRunningStatement = Stmt;
  try {
    DoBeforeExecute(SQL, Facts);
  } catch (...) {
    FRunningStatement = nullptr;
    throw;
  }
  FRunningStatement = nullptr;
  // A single step runs a statement without rows to its end. A query only reaches its first row,
  // which is enough for errors and side effects to show.
  const int Rc = FSQLite3Driver->sqlite3_step(Stmt);
  // A failing statement may end the transaction (ON CONFLICT ROLLBACK); the next one may begin another.
  NoteTransactionEnd();
  // The error is read from the connection before the statement is finalized, then the statement is
  // freed and the error goes on.
  if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) {
    try {
      CheckError(Rc, SQL);
    } catch (...) {
      FSQLite3Driver->sqlite3_finalize(Stmt);
      Stmt = nullptr;
      throw;
    }
  }
  FSQLite3Driver->sqlite3_finalize(Stmt);
  Stmt = nullptr;
  // Comes after the finalize: the statement's locks are gone when the change check and the
  // AfterExecute handler run statements of their own.
  DoAfterExecute(SQL, Facts);
}

// The flag says that the versions were read inside the transaction still open, which lets
// CheckForChangesAfter skip reading them again. Once the transaction is over, the next one must
// start without it.
void TDLSQLiteDatabase::NoteTransactionEnd() {
  if (FVersionsReadInTransaction && !GetInTransaction())
    FVersionsReadInTransaction = false;
}

// Runs the statement that Prepare made current. A null statement, from a blank text, is skipped.
void TDLSQLiteDatabase::ExecuteNext(TSQLHandle *SQLHandle) {
  CheckConnected();
  auto *Handle = static_cast<TSQLiteSQLHandle *>(SQLHandle);
  ORLO_ASSERT(Handle);
  try {
    if (Handle->FSQLHandle)
      RunStatement(Handle->FSQLHandle, Handle->CurrentStatement());
  } catch (...) {
    // The engine may have ended the transaction by itself while failing. Its savepoints are gone
    // then, and the list must follow.
    if (!GetInTransaction())
      FSavepoints.Clear();
    throw;
  }
  if (!GetInTransaction())
    FSavepoints.Clear();
}

// Runs a script statement by statement. Each is prepared only after the one before it has run, so
// a later statement may use a table an earlier one created. The same parameters are bound to each
// of them; BindParams passes over names a statement lacks.
void TDLSQLiteDatabase::ExecuteParams(const QString &SQL, const TParams *Params) {
  CheckConnected();
  TSQLiteSQLHandle Handle(SQL, this);
  while (!Handle.Complete()) {
    Prepare(&Handle);
    if (Params && Params->Count() > 0)
      BindParams(&Handle, Params);
    ExecuteNext(&Handle);
  }
}

void TDLSQLiteDatabase::Execute(const QString &SQL) { ExecuteParams(SQL, nullptr); }

void TDLSQLiteDatabase::Execute(const QString &SQL, const TParams *Params) { ExecuteParams(SQL, Params); }

// The values become unnamed parameters and are therefore bound by position. In a script each
// statement starts again with the first value.
void TDLSQLiteDatabase::Execute(const QString &SQL, const QVariantList &Values) {
  TParams Params;
  for (const QVariant &V : Values) {
    TParam *P = Params.Add();
    // A null still takes up its parameter, so the values behind it keep their positions.
    if (V.isNull())
      continue;
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      P->SetAsLargeInt(V.toLongLong());
      break;
    case QMetaType::Bool:
      P->SetAsBoolean(V.toBool());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      P->SetAsFloat(V.toDouble());
      break;
    case QMetaType::QString:
    case QMetaType::QChar:
      P->SetAsString(V.toString());
      break;
    case QMetaType::QByteArray:
      P->SetAsBlob(V.toByteArray());
      break;
    default:
      break;
    }
  }
  ExecuteParams(SQL, &Params);
}

void TDLSQLiteDatabase::BindValues(sqlite3_stmt *Stmt, const QVariantList &Values, const QString &SQL) {
  const int Count = FSQLite3Driver->sqlite3_bind_parameter_count(Stmt);
  // The engine counts parameters from 1. Surplus values are ignored, and parameters without a
  // value stay NULL, as the engine starts them.
  for (int I = 0; I < Values.size() && I < Count; ++I) {
    const QVariant &V = Values[I];
    const int Index = I + 1;
    int Rc;
    if (V.isNull())
      Rc = FSQLite3Driver->sqlite3_bind_null(Stmt, Index);
    else if (V.typeId() == QMetaType::QByteArray) {
      const QByteArray Bytes = V.toByteArray();
      // The engine makes its own copy here, since Bytes is gone at the end of this block.
      // constData gives a pointer even for an empty array, so that is bound as an empty blob and
      // not as NULL.
      Rc = FSQLite3Driver->sqlite3_bind_blob(Stmt, Index, Bytes.constData(), static_cast<int>(Bytes.size()),
                                             Transient);
    } else if (V.typeId() == QMetaType::Int || V.typeId() == QMetaType::LongLong || V.typeId() == QMetaType::Bool)
      Rc = FSQLite3Driver->sqlite3_bind_int64(Stmt, Index, V.toLongLong());
    else if (V.typeId() == QMetaType::Double)
      Rc = FSQLite3Driver->sqlite3_bind_double(Stmt, Index, V.toDouble());
    else {
      const QString Text = V.toString();
      // The length is in bytes, hence twice the number of UTF-16 units. The copy by the engine is
      // needed here too, because Text is local.
      Rc = FSQLite3Driver->sqlite3_bind_text16(Stmt, Index, Text.utf16(), static_cast<int>(Text.size() * 2),
                                               Transient);
    }
    CheckError(Rc, SQL);
  }
}

// Runs one statement with bound values and without a handle. Most internal SQL goes this way, so
// that events, caches, keys and savepoints are handled as for a user's statement.
void TDLSQLiteDatabase::ExecuteSingle(const QString &SQL, const QVariantList &Values) {
  CheckConnected();
  sqlite3_stmt *Stmt = nullptr;
  try {
    PrepareStatementChecked(SQL, Stmt);
    if (Stmt) {
      BindValues(Stmt, Values, SQL);
      RunStatement(Stmt, SQL);
    }
  } catch (...) {
    // RunStatement sets Stmt to null once it has finalized it. What is left here comes from a
    // failed bind or a raising BeforeExecute handler.
    if (Stmt)
      FSQLite3Driver->sqlite3_finalize(Stmt);
    if (GetConnected() && !GetInTransaction())
      FSavepoints.Clear();
    throw;
  }
  if (!GetInTransaction())
    FSavepoints.Clear();
}

// Finds the place of each parameter by its name: "$x", ":x" and "@x" by the engine's lookup, "?5"
// by its number, and unnamed ones, or a bare "?", by their order in the list.
void TDLSQLiteDatabase::BindParams(TSQLHandle *SQLHandle, const TParams *Params) {
  auto *Handle = static_cast<TSQLiteSQLHandle *>(SQLHandle);
  ORLO_ASSERT(Handle);
  if (!Handle->FSQLHandle || !Params)
    return;
  sqlite3_stmt *Stmt = Handle->FSQLHandle;
  const QString SQL = Handle->CurrentStatement();
  const int Count = FSQLite3Driver->sqlite3_bind_parameter_count(Stmt);
  for (int P = 1; P <= Params->Count(); ++P) {
    const TParam *Param = Params->Items(P - 1);
    const QString &Name = Param->Name();
    int Index = P;
    if (!Name.isEmpty()) {
      const QChar First = Name.front();
      if (First == u'$' || First == u':' || First == u'@') {
        // A name this statement does not use gives 0 and is passed over below, so one list can
        // serve a script whose statements use different names.
        Index = FSQLite3Driver->sqlite3_bind_parameter_index(Stmt, Name.toUtf8().constData());
      } else if (First == u'?') {
        if (Name.size() > 1) {
          bool Ok = false;
          Index = Name.mid(1).toInt(&Ok);
          if (!Ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Name.mid(1)));
        }
      } else {
        Index = -1; // not a parameter name: the engine's range error reports it
      }
    }
    // 0 is an unused name, and a number above Count belongs to no place of this statement. The
    // negative index from above goes through on purpose.
    if (Index == 0 || Index > Count)
      continue;
    int Rc;
    if (Param->IsNull()) {
      Rc = FSQLite3Driver->sqlite3_bind_null(Stmt, Index);
    } else {
      switch (Param->DataType()) {
      case ftString:
      case ftMemo:
      case ftFixedChar:
      case ftWideString:
      case ftFixedWideChar:
      case ftWideMemo: {
        // Text goes as UTF-16 with its length in bytes, and the engine copies it, so the local
        // string may end with the block.
        const QString Text = Param->AsString();
        Rc = FSQLite3Driver->sqlite3_bind_text16(Stmt, Index, Text.utf16(), static_cast<int>(Text.size() * 2),
                                                 Transient);
        break;
      }
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
      case ftLongWord:
      case ftShortint:
      case ftByte:
      case ftLargeint:
        Rc = FSQLite3Driver->sqlite3_bind_int64(Stmt, Index, Param->AsLargeInt());
        break;
      case ftBoolean:
        Rc = FSQLite3Driver->sqlite3_bind_int(Stmt, Index, Param->AsBoolean() ? 1 : 0);
        break;
      case ftFloat:
      case ftBCD:
      case ftFMTBcd:
        // Decimals are bound by their double value: going through currency would cut them to 4 places.
        Rc = FSQLite3Driver->sqlite3_bind_double(Stmt, Index, Param->AsFloat());
        break;
      case ftCurrency:
        Rc = FSQLite3Driver->sqlite3_bind_double(Stmt, Index, Param->AsCurrency().ToDouble());
        break;
      case ftDate:
      case ftTime:
      case ftDateTime: {
        // Dates reach this point as dates only if AdjustParamStorage has not already turned them
        // into the configured storage form. They are then written as SQL text: date, time or both,
        // by the parameter's type.
        const TDateTime Value = Param->AsDateTime();
        const QString Text = Param->DataType() == ftDate   ? DateToSQLText(Value)
                             : Param->DataType() == ftTime ? TimeToSQLText(Value)
                                                           : DateTimeToSQLText(Value);
        Rc = FSQLite3Driver->sqlite3_bind_text16(Stmt, Index, Text.utf16(), static_cast<int>(Text.size() * 2),
                                                 Transient);
        break;
      }
      case ftVarBytes:
      case ftBlob:
      case ftGraphic: {
        // A blob given as text binds the bytes the text stands for (a blob literal's digits, or its UTF-8).
        const QByteArray Bytes = Param->Value().typeId() == QMetaType::QByteArray
                                     ? Param->Value().toByteArray()
                                     : LiteralToBytes(Param->Value().toString());
        Rc = FSQLite3Driver->sqlite3_bind_blob(Stmt, Index, Bytes.constData(), static_cast<int>(Bytes.size()),
                                               Transient);
        break;
      }
      case ftGuid: {
        const QString Text = Param->AsString();
        const QUuid Id(Text);
        // QUuid gives a null id both for unreadable text and for the GUID made of zeros. The
        // latter is valid, so its text is let through by comparison.
        if (Id.isNull() && Text.trimmed() != QLatin1String("{00000000-0000-0000-0000-000000000000}"))
          throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(Text));
        QByteArray Bytes(16, '\0');
        // The first three groups are stored with the low byte first and the last eight bytes as
        // they stand: a GUID starting 00112233-4455-6677 gives the bytes 33 22 11 00 55 44 77 66.
        // A search by GUID finds a row only if it was stored in the same order.
        for (int B = 0; B < 4; ++B)
          Bytes[B] = static_cast<char>((Id.data1 >> (8 * B)) & 0xFF);
        for (int B = 0; B < 2; ++B) {
          Bytes[4 + B] = static_cast<char>((Id.data2 >> (8 * B)) & 0xFF);
          Bytes[6 + B] = static_cast<char>((Id.data3 >> (8 * B)) & 0xFF);
        }
        for (int B = 0; B < 8; ++B)
          Bytes[8 + B] = static_cast<char>(Id.data4[B]);
        Rc = FSQLite3Driver->sqlite3_bind_blob(Stmt, Index, Bytes.constData(), 16, Transient);
        break;
      }
      default:
        throw CreateError(QStringLiteral("Unsupported field type in BindParams: ") +
                              FieldTypeToName(Param->DataType()),
                          false);
      }
    }
    CheckError(Rc, SQL);
  }
}

// Gives one entry for each parameter number. Plain "?" have no name and give an empty string. A
// text that does not prepare gives an empty list and no error, so it can be called on SQL that is
// still being typed.
void TDLSQLiteDatabase::GetParamNames(const QString &SQL, QStringList &ParamNames) {
  ParamNames.clear();
  if (!GetConnected())
    return;
  sqlite3_stmt *Stmt = nullptr;
  if (PrepareStatement(SQL, Stmt) == SQLITE_OK && Stmt) {
    const int Count = FSQLite3Driver->sqlite3_bind_parameter_count(Stmt);
    for (int I = 1; I <= Count; ++I)
      ParamNames.append(QString::fromUtf8(FSQLite3Driver->sqlite3_bind_parameter_name(Stmt, I)));
  }
  if (Stmt)
    FSQLite3Driver->sqlite3_finalize(Stmt);
}

// Unnamed parameters get an empty name here, which BindParams later takes as "bind by position".
void TDLSQLiteDatabase::CreateParams(const QString &SQL, TParams &Params) {
  Params.Clear();
  QStringList Names;
  GetParamNames(SQL, Names);
  for (const QString &Name : Names)
    Params.Add()->SetName(Name);
}

// The first column of the first row as text. No connection, no row and a NULL all give a null
// string, so a caller that must tell them apart needs another way.
QString TDLSQLiteDatabase::GetStringValue(const QString &SQL) {
  if (!GetConnected())
    return QString();
  sqlite3_stmt *Stmt = nullptr;
  PrepareStatementChecked(SQL, Stmt);
  QString Result;
  if (Stmt) {
    try {
      const int Rc = FSQLite3Driver->sqlite3_step(Stmt);
      CheckError(Rc, SQL);
      if (Rc == SQLITE_ROW) {
        const auto *Text = static_cast<const char16_t *>(FSQLite3Driver->sqlite3_column_text16(Stmt, 0));
        if (Text)
          Result = QString(reinterpret_cast<const QChar *>(Text), FSQLite3Driver->sqlite3_column_bytes16(Stmt, 0) / 2);
      }
    } catch (...) {
      FSQLite3Driver->sqlite3_finalize(Stmt);
      throw;
    }
    FSQLite3Driver->sqlite3_finalize(Stmt);
  }
  return Result;
}

// Appends to the list without clearing it. A NULL becomes a null string, so the entries stay in
// step with the rows.
void TDLSQLiteDatabase::GetColumnValues(const QString &SQL, QStringList &Strings, int Column) {
  CheckConnected();
  sqlite3_stmt *Stmt = nullptr;
  PrepareStatementChecked(SQL, Stmt);
  if (!Stmt)
    return;
  try {
    // CheckError lets ROW and DONE through and raises on the rest, so an error in the middle of
    // the result is not mistaken for its end.
    while (CheckError(FSQLite3Driver->sqlite3_step(Stmt), SQL) == SQLITE_ROW) {
      const auto *Text = static_cast<const QChar *>(FSQLite3Driver->sqlite3_column_text16(Stmt, Column));
      Strings.append(Text ? QString(Text, FSQLite3Driver->sqlite3_column_bytes16(Stmt, Column) / 2) : QString());
    }
  } catch (...) {
    FSQLite3Driver->sqlite3_finalize(Stmt);
    throw;
  }
  FSQLite3Driver->sqlite3_finalize(Stmt);
}

bool TDLSQLiteDatabase::IsValidSQL(const QString &SQL) {
  CheckConnected();
  // A valid statement stays valid while the catalog answers are kept (no schema or data changed since); a
  // failure may be passing (a busy file) and is asked again.
  const bool Usable = CatalogCacheUsable();
  // The separator character keeps this key apart from the other answers kept per SQL text in the
  // same hash, which start with other words.
  const QString Key = QStringLiteral("valid") + QChar(0x1F) + SQL;
  if (Usable && FCatalogProbes.contains(Key))
    return true;
  sqlite3_stmt *Stmt = nullptr;
  bool Valid = PrepareStatement(SQL, Stmt) == SQLITE_OK;
  // Stepping finds errors that only show at run time; a statement that writes is never run to find them.
  if (Valid && Stmt && ReadStatementFacts(SQL).Command == scSelect && StatementOnlyReads(Stmt, false)) {
    const int Rc = FSQLite3Driver->sqlite3_step(Stmt);
    Valid = Rc == SQLITE_OK || Rc == SQLITE_ROW || Rc == SQLITE_DONE;
  }
  if (Stmt)
    FSQLite3Driver->sqlite3_finalize(Stmt);
  // Only a success is remembered, so a failure is asked again at the next call.
  if (Valid && Usable)
    FCatalogProbes.insert(Key, 1);
  return Valid;
}

void TDLSQLiteDatabase::CheckValidSQL(const QString &SQL) {
  CheckConnected();
  sqlite3_stmt *Stmt = nullptr;
  const int Rc = PrepareStatement(SQL, Stmt);
  // Finalized first, so that the error raised next leaves no statement behind.
  if (Stmt)
    FSQLite3Driver->sqlite3_finalize(Stmt);
  CheckError(Rc, SQL);
}

// The engine answers with one row per problem, or a single "ok". Each row ends with a line break,
// so a sound database gives "ok" and a line break, not "ok" alone.
QString TDLSQLiteDatabase::IntegrityCheck() {
  CheckConnected();
  QStringList Rows;
  GetColumnValues(QStringLiteral("pragma integrity_check"), Rows, 0);
  QString Result;
  for (const QString &Row : Rows)
    Result += Row + QStringLiteral("\r\n");
  return Result;
}

QString TDLSQLiteDatabase::FormatFieldsList(const QString &Value) const {
  QStringList Items;
  qsizetype Index = 1;
  // NextListItem moves Index, counted from 1, past the item it returns. Empty items between two
  // semicolons are dropped.
  while (Index <= Value.size()) {
    const QString Item = NextListItem(Value, Index, u';');
    if (!Item.isEmpty())
      Items.append(QuoteRawName(Item));
  }
  return Items.join(QStringLiteral(", "));
}

void TDLSQLiteDatabase::DoBeforeExecute(const QString &SQL, const TSQLStatementFacts &Facts) {
  // A cursor left in the middle of its rows keeps a read lock that could stop the statement from
  // committing or dropping a table. Queries do not need this, so open cursors stay where they are
  // for them.
  if (Facts.Command != scSelect)
    ResetHandles();
  if (FBeforeExecute)
    FBeforeExecute(this, SQLForEvents(SQL));
}

void TDLSQLiteDatabase::DoAfterExecute(const QString &SQL, const TSQLStatementFacts &Facts) {
  // Any statement but a query may have changed a schema (a PRAGMA or a rolled back transaction too).
  if (Facts.Command != scSelect)
    ClearCatalogCache();
  // Only a PRAGMA changes the encoding; the text search is spared the statements that change rows.
  if (!IsDataStatement(Facts.Command) && SQL.contains(QLatin1String("encoding"), Qt::CaseInsensitive))
    FEncoding = -1;
  // Brings the bookkeeping in line with what the statement just did to keys, savepoints and commit
  // marks. It happens only after success; RunStatement does not get here when the step failed.
  switch (Facts.Command) {
  case scAttach:
    // An ATTACH without a key makes a remembered key of that name outdated. With a key that could
    // not be read from the text, neither branch runs, and Attach stores the bound key itself.
    if (!Facts.HasAttachKey)
      RemoveKey(Facts.DatabaseName);
    else if (!Facts.AttachKey.isEmpty())
      StoreKey(Facts.DatabaseName, LiteralToBytes(Facts.AttachKey));
    break;
  case scCommit:
  // A commit also ends the savepoints. The current counters become the committed state that
  // HasPendingChanges measures against.
  case scEnd:
    FSavepoints.Clear();
    FCommittedChanges = GetTotalChanges();
    FCommittedSchemaVersion = GetSchemaVersion();
    break;
  case scDetach:
    RemoveKey(Facts.DatabaseName);
    break;
  case scPragma:
    TrackKeyFacts(Facts);
    break;
  case scRelease:
    FSavepoints.Release(Facts.SavepointName);
    break;
  case scRollback:
    // An empty name clears the whole list, a given one cuts it. The counter is needed because the
    // engine's change count does not go down on a rollback, so nothing else would tell listeners
    // that rows went back.
    FSavepoints.Rollback(Facts.SavepointName);
    ++FRollbacks;
    break;
  case scSavepoint:
    FSavepoints.Savepoint(Facts.SavepointName);
    break;
  default:
    break;
  }
  switch (Facts.Command) {
  case scAttach:
  case scDetach:
  case scCreateTable:
  case scCreateView:
  case scCreateVirtualTable:
  case scCreateTrigger: // a temporary trigger alone makes the temp schema
  case scDropTable:
  case scDropView:
    RefreshDatabaseList();
    break;
  default:
    break;
  }
  switch (Facts.Command) {
  case scAttach:
  case scDetach:
  case scAlterTable:
  case scCreateIndex:
  case scCreateTable:
  case scCreateTrigger:
  case scCreateView:
  case scCreateVirtualTable:
  case scDropIndex:
  case scDropTable:
  case scDropTrigger:
  case scDropView:
    // Emptied here too, not only by the change check, which is off while notifications are disabled.
    FDDLCache.clear();
    break;
  default:
    break;
  }
  // The handler runs before the change check, so what it changes itself is covered by the same
  // check.
  if (FAfterExecute)
    FAfterExecute(this, SQLForEvents(SQL));
  if (FChangeLockCount == 0 && Facts.Command != scPragma && Facts.Command != scSelect)
    CheckForChangesAfter(Facts.Command);
}

// ---------------------------------------------------------------------------------------------------------
// Transactions, attach, detach, keys
// ---------------------------------------------------------------------------------------------------------

bool TDLSQLiteDatabase::GetInTransaction() const {
  return FDB && FSQLite3Driver->sqlite3_get_autocommit(FDB) == 0;
}

void TDLSQLiteDatabase::BeginTransaction() {
  CheckConnected();
  if (GetInTransaction())
    throw CreateError(QStringLiteral("Transaction already open"), false);
  // Goes through ExecuteSingle like typed SQL, so the events and the bookkeeping after the
  // statement are the same whether a user writes BEGIN or calls this method. Commit and Rollback
  // work likewise.
  ExecuteSingle(QStringLiteral("BEGIN TRANSACTION"));
}

void TDLSQLiteDatabase::Commit() {
  CheckConnected();
  if (!GetInTransaction())
    throw CreateError(QStringLiteral("No open transaction"), false);
  ExecuteSingle(QStringLiteral("COMMIT"));
}

void TDLSQLiteDatabase::Rollback() {
  CheckConnected();
  if (!GetInTransaction())
    throw CreateError(QStringLiteral("No open transaction"), false);
  ExecuteSingle(QStringLiteral("ROLLBACK"));
}

void TDLSQLiteDatabase::DropTable(const QString &TableName) {
  ExecuteSingle(QStringLiteral("drop table ") + QuoteQualifiedName(TableName));
}

void TDLSQLiteDatabase::DropView(const QString &ViewName) {
  ExecuteSingle(QStringLiteral("drop view ") + QuoteQualifiedName(ViewName));
}

// File name and key are bound and not written into the SQL, so quotes in them do no harm and the
// key is in no statement text. The alias cannot be bound and is quoted.
void TDLSQLiteDatabase::Attach(const QString &FileName, const QString &Alias, const QByteArray &EncryptionKey) {
  const QString Target = QStringLiteral("attach ? as ") + QuoteIdentifier(Alias);
  if (!EncryptionKey.isEmpty()) {
    ExecuteSingle(Target + QStringLiteral(" key ?"), {FileName, EncryptionKey});
    // The bound key is invisible to the text-based bookkeeping, so it is stored here, and only
    // after the attach succeeded.
    StoreKey(UnquoteIdentifier(Alias), EncryptionKey);
    return;
  }
  try {
    ExecuteSingle(Target, {FileName});
  } catch (...) {
    // A plain file beside an encrypted main database: the attach inherits the main key unless told otherwise.
    ExecuteSingle(Target + QStringLiteral(" key ''"), {FileName});
  }
}

void TDLSQLiteDatabase::Detach(const QString &Alias) {
  ExecuteSingle(QStringLiteral("detach ") + QuoteIdentifier(Alias));
}

// The exact spelling is tried first as the quick way, then the names without regard to case, as
// schema names are compared. An empty result means that no key is known, which callers read as a
// plain file.
QByteArray TDLSQLiteDatabase::GetEncryptionKeys(const QString &DatabaseName) const {
  const QString Name = UnquoteIdentifier(DatabaseName);
  if (auto It = FEncryptionKeys.constFind(Name); It != FEncryptionKeys.constEnd())
    return *It;
  for (auto It = FEncryptionKeys.constBegin(); It != FEncryptionKeys.constEnd(); ++It)
    if (SameTextLower(It.key(), Name))
      return It.value();
  return QByteArray();
}

// Old spellings of the name go first, so one schema has at most one entry. An empty key is not
// stored: "no entry" and "no key" are the same thing.
void TDLSQLiteDatabase::StoreKey(const QString &DatabaseName, const QByteArray &Key) {
  RemoveKey(DatabaseName);
  if (!Key.isEmpty())
    FEncryptionKeys.insert(UnquoteIdentifier(DatabaseName), Key);
}

void TDLSQLiteDatabase::RemoveKey(const QString &DatabaseName) {
  const QString Name = UnquoteIdentifier(DatabaseName);
  for (auto It = FEncryptionKeys.begin(); It != FEncryptionKeys.end();)
    It = SameTextLower(It.key(), Name) ? FEncryptionKeys.erase(It) : std::next(It);
}

// Has two meanings. While disconnected it only remembers the key for the next open. While
// connected it changes the file itself, and the new key is stored only if that did not raise, so
// the stored key keeps matching the file.
void TDLSQLiteDatabase::SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value) {
  const QString Name = DatabaseName.isEmpty() ? QStringLiteral("main") : UnquoteIdentifier(DatabaseName);
  if (!GetConnected()) {
    StoreKey(Name, Value);
    return;
  }
  RekeyVerified(Name, Value);
  StoreKey(Name, Value);
}

// The old key as remembered and the new one decide the way: equal means nothing to do, a change
// between plain and encrypted goes through an export, and one key for another uses the engine's
// re-key.
void TDLSQLiteDatabase::RekeyVerified(const QString &Name, const QByteArray &Value) {
  const QByteArray Old = GetEncryptionKeys(Name);
  if (Old == Value)
    return;
  // True when exactly one of the two is empty, that is, when encryption is being added or removed.
  if (Old.isEmpty() != Value.isEmpty()) {
    // The engine's re-key neither encrypts a plain file nor removes a key (it would report success anyway):
    // the content goes through an export into a new file instead.
    ReplaceByExport(Name, Old, Value);
    return;
  }
  const QByteArray SchemaUtf8 = Name.toUtf8();
  int Rc;
  // The newer function names the schema, so it can re-key an attached file. The older one works on
  // main alone and is refused for other schemas.
  if (FSQLite3Driver->sqlite3_rekey_v2) {
    Rc = FSQLite3Driver->sqlite3_rekey_v2(FDB, SchemaUtf8.constData(), Value.constData(),
                                          static_cast<int>(Value.size()));
  } else {
    if (!FSQLite3Driver->sqlite3_rekey)
      throw CreateError(QStringLiteral("Encryption is not supported by the SQLite library."), true);
    if (!SameIdentifier(Name, QStringLiteral("main")))
      throw CreateError(QStringLiteral("Encryption v2 is not supported by the SQLite library."), true);
    Rc = FSQLite3Driver->sqlite3_rekey(FDB, Value.constData(), static_cast<int>(Value.size()));
  }
  CheckError(Rc, QString());
  // Verify with a fresh connection that the file now opens with the new key.
  QString File;
  RefreshDatabaseList();
  const int At = static_cast<int>(FSchemaNames.indexOf(Name));
  // An entry of FDatabases is the name, "=" and the file: "main=/data/a.db" without its first five
  // characters gives "/data/a.db".
  for (int I = 0; I < FSchemaNames.size(); ++I)
    if (SameTextLower(FSchemaNames[I], Name))
      File = FDatabases[I].mid(FSchemaNames[I].size() + 1);
  Q_UNUSED(At);
  // A schema in memory has no file, so there is nothing a second connection could open.
  if (File.isEmpty())
    return;
  sqlite3 *Probe = nullptr;
  bool Ok = FSQLite3Driver->sqlite3_open_v2(File.toUtf8().constData(), &Probe, OpenReadOnlyFlag | OpenFullMutexFlag,
                                            nullptr) == SQLITE_OK;
  if (Ok) {
    // Setting a key proves nothing by itself, as the engine does not read the file for it. The
    // query on the next lines forces that read.
    const int KeyRc = FSQLite3Driver->sqlite3_key
                          ? FSQLite3Driver->sqlite3_key(Probe, Value.constData(), static_cast<int>(Value.size()))
                          : FSQLite3Driver->sqlite3_key_v2(Probe, "main", Value.constData(),
                                                           static_cast<int>(Value.size()));
    Ok = KeyRc == SQLITE_OK &&
         FSQLite3Driver->sqlite3_exec(Probe, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) ==
             SQLITE_OK;
  }
  if (Probe)
    FSQLite3Driver->sqlite3_close(Probe);
  // The exception keeps SetEncryptionKeys from storing the new key.
  if (!Ok)
    throw CreateError(QStringLiteral("The new key could not be verified: the database does not open with it."),
                      true);
}

namespace {

// The busy timeout the connection runs with now ("pragma busy_timeout" may have changed it).
int CurrentBusyTimeoutMs(TSQLite3Driver *Driver, sqlite3 *DB) {
  sqlite3_stmt *Stmt = nullptr;
  int Result = BusyTimeoutMs;
  if (Driver->sqlite3_prepare_v2(DB, "pragma busy_timeout", -1, &Stmt, nullptr) == SQLITE_OK && Stmt &&
      Driver->sqlite3_step(Stmt) == SQLITE_ROW)
    Result = Driver->sqlite3_column_int(Stmt, 0);
  if (Stmt)
    Driver->sqlite3_finalize(Stmt);
  return Result;
}

// A connection of its own on one file, for the export: it never touches the user's connection, its
// bookkeeping or its events. Closed when it goes out of scope.
class TSideConnection {
public:
  /// Context starts the message of every engine error.
  TSideConnection(TSQLite3Driver &Driver, const QString &FileName, int Flags, const QString &Context = QString())
      : FContext(Context), FDriver(Driver) {
    const int Rc = FDriver.sqlite3_open_v2(FileName.toUtf8().constData(), &FDb, Flags, nullptr);
    if (Rc != SQLITE_OK)
      Fail(Rc);
    FDriver.sqlite3_busy_timeout(FDb, BusyTimeoutMs);
  }
  ~TSideConnection() {
    if (FDb)
      FDriver.sqlite3_close(FDb);
  }
  TSideConnection(const TSideConnection &) = delete;
  TSideConnection &operator=(const TSideConnection &) = delete;

  sqlite3 *Handle() const { return FDb; }

  void SetBusyTimeout(int Ms) { FDriver.sqlite3_busy_timeout(FDb, Ms); }

  // Must come before the first query on the connection, since the engine needs the key for its
  // first read. An empty key leaves the connection plain.
  void Key(const QByteArray &Key) {
    if (Key.isEmpty())
      return;
    const int Rc = FDriver.sqlite3_key
                       ? FDriver.sqlite3_key(FDb, Key.constData(), static_cast<int>(Key.size()))
                       : FDriver.sqlite3_key_v2(FDb, "main", Key.constData(), static_cast<int>(Key.size()));
    if (Rc != SQLITE_OK)
      Fail(Rc);
  }

  // The rows of one statement, each column as text. Values are bound in order: a QByteArray as a blob,
  // anything else as text.
  QList<QStringList> Query(const QString &SQL, const QVariantList &Values = {}) {
    // Gathers the whole result in memory; it is used for short answers and for statements without
    // rows. Prepare, bind and step errors all end in Fail, which carries the context text.
    sqlite3_stmt *Stmt = nullptr;
    const QByteArray Utf8 = SQL.toUtf8();
    int Rc = FDriver.sqlite3_prepare_v2(FDb, Utf8.constData(), static_cast<int>(Utf8.size()), &Stmt, nullptr);
    if (Rc != SQLITE_OK)
      Fail(Rc);
    // Stops at the first bind that fails. The row loop is then not entered, because Rc is neither
    // OK nor ROW, and the statement is finalized before the error is raised.
    for (int Index = 0; Rc == SQLITE_OK && Index < Values.size(); ++Index) {
      const QByteArray Bytes = Values[Index].typeId() == QMetaType::QByteArray ? Values[Index].toByteArray()
                                                                                  : Values[Index].toString().toUtf8();
      Rc = Values[Index].typeId() == QMetaType::QByteArray
               ? FDriver.sqlite3_bind_blob(Stmt, Index + 1, Bytes.constData(), static_cast<int>(Bytes.size()),
                                           Transient)
               : FDriver.sqlite3_bind_text(Stmt, Index + 1, Bytes.constData(), static_cast<int>(Bytes.size()),
                                           Transient);
    }
    QList<QStringList> Rows;
    // OK is the state after preparing and ROW the one after each row. DONE is the only good end,
    // and the test behind the loop treats everything else as a failure.
    while (Rc == SQLITE_OK || Rc == SQLITE_ROW) {
      Rc = FDriver.sqlite3_step(Stmt);
      if (Rc != SQLITE_ROW)
        break;
      QStringList Row;
      for (int Column = 0; Column < FDriver.sqlite3_column_count(Stmt); ++Column)
        Row.append(QString::fromUtf8(reinterpret_cast<const char *>(FDriver.sqlite3_column_text(Stmt, Column))));
      Rows.append(Row);
    }
    FDriver.sqlite3_finalize(Stmt);
    if (Rc != SQLITE_DONE)
      Fail(Rc);
    return Rows;
  }

  QString Value(const QString &SQL) {
    const QList<QStringList> Rows = Query(SQL);
    return Rows.isEmpty() || Rows.first().isEmpty() ? QString() : Rows.first().first();
  }

private:
  // The driver is expected to raise with the engine's message, to which the context is put in
  // front. If it returns instead, a plain error is built here. The code is kept as a parameter,
  // because TakeExclusiveLock decides by it.
  [[noreturn]] void Fail(int Rc) {
    try {
      FDriver.sqlite3drv_check_error_msg(FDb, Rc, nullptr);
    } catch (ESQLiteException &E) {
      E.SetMessage(FContext + E.Message());
      throw;
    }
    ESQLiteException E(FContext + QStringLiteral("SQLite error %1").arg(Rc));
    E.SetParam(QStringLiteral("ErrorCode"), QString::number(Rc));
    throw E;
  }

  QString FContext;

  TSQLite3Driver &FDriver;
  sqlite3 *FDb = nullptr;
};

// What an export must keep: the type and name of every object and the rows of every table that holds rows of
// its own, read from Schema.
struct TContentSummary {
  QStringList Objects;
  QStringList RowCounts;
  bool operator==(const TContentSummary &Other) const {
    return Objects == Other.Objects && RowCounts == Other.RowCounts;
  }
};

// Sorted by type and name, so the order in which the objects were created, which an export may
// change, does not count as a difference.
TContentSummary Summarize(TSideConnection &Connection, const QString &Schema) {
  TContentSummary Summary;
  const QString Quoted = QuoteRawName(Schema);
  const QList<QStringList> Rows = Connection.Query(
      QStringLiteral("select type, name, rootpage from %1.sqlite_master order by type, name").arg(Quoted));
  for (const QStringList &Row : Rows) {
    Summary.Objects.append(Row[0] + QLatin1Char(' ') + Row[1]);
    // Root page 0 marks a virtual table, which stores nothing itself; its rows sit in shadow
    // tables that are counted on their own. An entry looks like "orders=12".
    if (Row[0] == QLatin1String("table") && Row[2] != QLatin1String("0"))
      Summary.RowCounts.append(
          Row[1] + QLatin1Char('=') +
          Connection.Value(QStringLiteral("select count(*) from %1.%2").arg(Quoted, QuoteRawName(Row[1]))));
  }
  return Summary;
}

// Takes an exclusive lock on the main file of Connection, and with Keep keeps it until the connection closes
// (in exclusive locking mode the lock a transaction took outlives it). False when another connection's lock
// kept it out for the connection's busy timeout.
bool TakeExclusiveLock(TSideConnection &Connection, bool Keep) {
  try {
    if (Keep)
      Connection.Query(QStringLiteral("pragma main.locking_mode = exclusive"));
    // "begin exclusive" takes the lock at once and not at the first write. It changes nothing in
    // the file, so for a mere test it can be rolled back.
    Connection.Query(QStringLiteral("begin exclusive"));
    Connection.Query(Keep ? QStringLiteral("commit") : QStringLiteral("rollback"));
    return true;
  } catch (const ESQLiteException &E) {
    const QString Code = E.GetParam(QStringLiteral("ErrorCode"));
    // The busy and locked codes mean that someone else holds the file, which is an answer. Another
    // error, such as a wrong key, is passed on.
    if (Code != QLatin1String("5") && Code != QLatin1String("6"))
      throw;
    return false;
  }
}

// The empty suffix is the database itself; the others are the files the engine keeps beside it.
// Those that do not exist are skipped silently.
void RemoveDatabaseFiles(const QString &FileName) {
  for (const char *Suffix : {"", "-journal", "-wal", "-shm"})
    QFile::remove(FileName + QLatin1String(Suffix));
}

// True when a rollback journal holds a transaction to replay: it starts with the journal's magic number (a
// journal kept after its commit has that header zeroed).
bool IsHotJournal(const QString &FileName) {
  static constexpr char Magic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
  QFile Journal(FileName);
  return Journal.open(QIODevice::ReadOnly) && Journal.read(8) == QByteArray(Magic, 8);
}

// Gives Target the permission bits of Source, and its owner where the process may.
bool CopyOwnerAndMode(const QString &Source, const QString &Target) {
  struct stat Info {};
  const QByteArray From = QFile::encodeName(Source);
  const QByteArray To = QFile::encodeName(Target);
  // The permission bits are a must: without them the copy could be readable by more users than the
  // original, so a failure is reported and stops the swap.
  if (::stat(From.constData(), &Info) != 0 || ::chmod(To.constData(), Info.st_mode & 07777) != 0)
    return false;
  struct stat Now {};
  if (::stat(To.constData(), &Now) == 0 && (Now.st_uid != Info.st_uid || Now.st_gid != Info.st_gid))
    // Only a privileged process may give a file away; the mode above is what keeps others out.
    [[maybe_unused]] const int Ignored = ::chown(To.constData(), Info.st_uid, Info.st_gid);
  return true;
}

} // namespace

// Replaces the file by a copy made under the new key. It refuses early where it can, releases the
// file, locks it through a side connection, exports, checks the copy and swaps it in by a rename.
// Up to the rename a failure deletes the copy and reopens the old file with the old key.
void TDLSQLiteDatabase::ReplaceByExport(const QString &Name, const QByteArray &OldKey, const QByteArray &NewKey) {
  const bool Encrypting = !NewKey.isEmpty();
  const QString Failure = Encrypting ? QStringLiteral("The database could not be encrypted: ")
                                     : QStringLiteral("The encryption of the database could not be removed: ");
  auto Refuse = [&](const QString &Reason) { return CreateError(Failure + Reason, false); };

  // Asked first, before the connection or a file is touched.
  if (!FSQLite3Driver->sqlite3drv_supports_encryption() && !FSQLite3Driver->sqlite3drv_supports_encryption_v2())
    throw CreateError(QStringLiteral("Encryption is not supported by the SQLite library."), true);
  RefreshDatabaseList();
  QString File;
  QString Schema;
  // The name is taken over as the engine lists it, since it is compared and attached again under
  // that spelling later.
  for (int I = 0; I < FSchemaNames.size(); ++I)
    if (SameTextLower(FSchemaNames[I], Name)) {
      Schema = FSchemaNames[I];
      File = FDatabases[I].mid(FSchemaNames[I].size() + 1);
    }
  if (Schema.isEmpty())
    throw Refuse(QStringLiteral("there is no schema named %1.").arg(Name));
  if (File.isEmpty() || SameTextLower(Schema, QStringLiteral("temp")))
    throw Refuse(QStringLiteral("a database in memory has no file to replace."));
  // The file has to be closed or detached on the way, which would end the transaction behind the
  // user's back.
  if (GetInTransaction())
    throw Refuse(QStringLiteral("a transaction is open."));
  const bool Main = SameTextLower(Schema, QStringLiteral("main"));
  // Reopening the main file ends the temporary schema: its objects would be lost without a word.
  if (Main && GetStringValue(QStringLiteral("select count(*) from sqlite_temp_master")) != QLatin1String("0"))
    throw Refuse(QStringLiteral("temporary objects exist; drop them first."));

  // The file a symbolic link names is the one replaced; the link stays as it is.
  const QString Canonical = QFileInfo(File).canonicalFilePath();
  const QString Replaced = Canonical.isEmpty() ? File : Canonical;
  // Another schema of this connection on the same file would go on with the replaced one.
  for (int I = 0; I < FSchemaNames.size(); ++I) {
    // Each path is resolved in the same way, so two names leading to one file through a link are
    // recognised.
    const QString Other = FDatabases[I].mid(FSchemaNames[I].size() + 1);
    if (!SameTextLower(FSchemaNames[I], Schema) && !Other.isEmpty() &&
        QFileInfo(Other).canonicalFilePath() == Replaced)
      throw Refuse(QStringLiteral("the file is open as schema %1 too; detach it first.").arg(FSchemaNames[I]));
  }
  // A lock another connection holds is looked for while this connection is still open, so that the usual
  // refusal leaves it as it was. (In WAL mode an open reader is found only once this connection has let go.)
  const int LockWaitMs = CurrentBusyTimeoutMs(FSQLite3Driver, FDB);
  const QString Held = QStringLiteral("another connection holds a lock on the database (an open transaction, or in "
                                      "WAL mode any open connection); end it and try again.");
  // This connection's own unfinished cursors hold read locks, which the test below would take for
  // a foreign lock.
  ResetHandles();
  {
    // The block closes this test connection before the file is released, so that it does not stand
    // in the way of the lock taken later.
    TSideConnection Probe(*FSQLite3Driver, File, OpenReadWriteFlag | OpenFullMutexFlag, Failure);
    Probe.Key(OldKey);
    Probe.SetBusyTimeout(LockWaitMs);
    if (!TakeExclusiveLock(Probe, false))
      throw Refuse(Held);
  }
  const QFileInfo Info(Replaced);
  // Made in the database's own directory: a rename is one step only within a file system. Opening
  // the file reserves a name that no one else uses.
  QTemporaryFile Reserved(Info.absolutePath() + QLatin1Char('/') + Info.fileName() +
                          QStringLiteral(".XXXXXX.export"));
  // The file is to become the database, so it must not vanish with this object. In return each
  // failure path below deletes it by hand.
  Reserved.setAutoRemove(false);
  if (!Reserved.open())
    throw Refuse(QStringLiteral("no new file can be made beside the database (%1).").arg(Reserved.errorString()));
  const QString Target = Reserved.fileName();
  // Closed but still present, with no bytes in it. The engine takes an empty file as a new
  // database.
  Reserved.close();

  struct TAttached {
    QString Alias;
    QString File;
    QByteArray Key;
  };
  // The other schemas disappear when the main connection closes. Their files and keys are noted
  // while both are still known; for an attached schema the list is not needed, as only that one is
  // detached.
  QList<TAttached> Others;
  for (int I = 0; I < FSchemaNames.size(); ++I)
    if (!SameTextLower(FSchemaNames[I], QStringLiteral("main")) && !SameTextLower(FSchemaNames[I], QStringLiteral("temp")) &&
        !SameTextLower(FSchemaNames[I], Schema))
      Others.append({FSchemaNames[I], FDatabases[I].mid(FSchemaNames[I].size() + 1),
                     GetEncryptionKeys(FSchemaNames[I])});
  // The main file is closed and opened again as a whole connect: the clients and the connect and disconnect
  // events see both, and they see the other schemas already attached again.
  auto Release = [&] {
    if (Main)
      SetConnected(false);
    else
      Detach(Schema);
  };
  // The key is stored first, because connecting reads it from the key list in ApplyMainKey. An
  // attached schema is simply attached again with the key given.
  auto Reopen = [&](const QByteArray &Key) {
    StoreKey(Schema, Key);
    if (!Main) {
      Attach(File, Schema, Key);
      return;
    }
    BeforeConnect()(this);
    DoConnect();
    for (const TAttached &Other : Others)
      if (!Other.File.isEmpty())
        Attach(Other.File, Other.Alias, Other.Key);
    SendConnectEvent(true);
    AfterConnect()(this);
  };
  // This connection lets go of the file first: in WAL mode any open connection keeps a lock on it, which would
  // keep the lock below out.
  try {
    // If the file cannot be let go, the export has not begun; the reserved file is removed and the
    // connection stays as the failure left it.
    Release();
  } catch (...) {
    RemoveDatabaseFiles(Target);
    throw;
  }

  // From the export to the rename the file stays locked against every other connection: a write another
  // connection made after the export would otherwise go to the replaced file and be lost. Up to the rename a
  // failure leaves the database file as it was and reopens it.
  try {
    // Declared inside the try block, so it is closed, and its lock dropped, before the catch or
    // the last line opens the file again.
    TSideConnection Source(*FSQLite3Driver, File, OpenReadWriteFlag | OpenFullMutexFlag, Failure);
    Source.Key(OldKey);
    Source.SetBusyTimeout(LockWaitMs);
    if (!TakeExclusiveLock(Source, true))
      throw Refuse(Held);
    // Export and check: nothing of the database file changes until the new file has proved complete.
    // A long export can be stopped like any statement, through the connection's progress event.
    FSQLite3Driver->sqlite3_progress_handler(Source.Handle(), 100, &TEngineCallbacks::Progress, this);
    const QString JournalMode = Source.Value(QStringLiteral("pragma main.journal_mode"));
    const bool Wal = JournalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    // Nothing of the old file's log may be left for the new file to find under the same name.
    if (Wal)
      Source.Query(QStringLiteral("pragma main.wal_checkpoint(truncate)"));
    // Taken under the lock, so the source cannot change between this count and the comparison with
    // the copy.
    const TContentSummary Before = Summarize(Source, QStringLiteral("main"));
    // These settings live in the file header and not in the objects and rows, so they are read
    // here and written to the copy separately.
    const QString AutoVacuum = Source.Value(QStringLiteral("pragma main.auto_vacuum"));
    const QString UserVersion = Source.Value(QStringLiteral("pragma main.user_version"));
    const QString ApplicationId = Source.Value(QStringLiteral("pragma main.application_id"));
    // An empty key text makes the attached file plain even beside an encrypted main database.
    Source.Query(QStringLiteral("attach ? as tm_export key ?"), {Target, Encrypting ? QVariant(NewKey)
                                                                                    : QVariant(QString(""))});
    // Set before the export, since auto-vacuum can be chosen only while the file has no tables.
    Source.Query(QStringLiteral("pragma tm_export.auto_vacuum = %1").arg(AutoVacuum.toInt()));
    Source.Query(QStringLiteral("select sqlcipher_export('tm_export')"));
    Source.Query(QStringLiteral("pragma tm_export.user_version = %1").arg(UserVersion.toLongLong()));
    Source.Query(QStringLiteral("pragma tm_export.application_id = %1").arg(ApplicationId.toLongLong()));
    if (Wal)
      Source.Query(QStringLiteral("pragma tm_export.journal_mode = wal"));
    // A first comparison through the same connection, while the copy is still attached. It shows
    // missing objects or rows before the copy is opened on its own.
    if (!(Summarize(Source, QStringLiteral("tm_export")) == Before))
      throw Refuse(QStringLiteral("the exported copy does not hold the same objects and rows."));
    // Detached so that the copy is completely written and closed before the next connection opens
    // it.
    Source.Query(QStringLiteral("detach tm_export"));

    // The new file on its own: whole, with the same content, opened by the new key only.
    {
      TSideConnection Check(*FSQLite3Driver, Target, OpenReadWriteFlag | OpenFullMutexFlag, Failure);
      Check.Key(NewKey);
      const QString Integrity = Check.Value(QStringLiteral("pragma integrity_check"));
      if (Integrity != QLatin1String("ok"))
        throw Refuse(QStringLiteral("the exported copy fails the integrity check (%1).").arg(Integrity));
      if (!(Summarize(Check, QStringLiteral("main")) == Before))
        throw Refuse(QStringLiteral("the exported copy does not hold the same objects and rows."));
    }
    if (Encrypting) {
      // Assumes the worst until the opposite is shown: reading the copy without a key has to fail.
      // If it works, the library ignored the key and the copy is refused.
      bool OpensPlain = true;
      try {
        TSideConnection Plain(*FSQLite3Driver, Target, OpenReadOnlyFlag | OpenFullMutexFlag);
        Plain.Value(QStringLiteral("select count(*) from sqlite_master"));
      } catch (const ESQLiteException &) {
        OpensPlain = false;
      }
      if (OpensPlain)
        throw Refuse(QStringLiteral("the library wrote the copy without encryption."));
    }
    // Done before the rename, so the new file never stands under the database's name with other
    // permissions.
    if (!CopyOwnerAndMode(Replaced, Target))
      throw Refuse(QStringLiteral("the permissions of the database cannot be given to the new file."));

    // The swap, while the lock still holds: the new file takes the name in one rename. The old file's log and
    // journal go with the lock's connection, which closes before anything opens the new file.
    if (QFileInfo(Replaced + QStringLiteral("-wal")).size() > 0 || IsHotJournal(Replaced + QStringLiteral("-journal")))
      throw Refuse(QStringLiteral("another program still has the database open."));
    // Within one directory a rename replaces the old file in a single step: whoever opens the name
    // gets the old file or the new one, never half of one.
    if (::rename(QFile::encodeName(Target).constData(), QFile::encodeName(Replaced).constData()) != 0)
      throw Refuse(QStringLiteral("the new file cannot take the name of the database (%1).")
                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
  } catch (...) {
    // Source was already closed while the exception left the try block, so the old file is
    // unlocked when it is opened again with its old key.
    RemoveDatabaseFiles(Target);
    Reopen(OldKey);
    throw;
  }
  // Reached only after the rename. The side connection has been closed at the end of the try
  // block, and the stored key changes together with the file.
  Reopen(NewKey);
}

void TDLSQLiteDatabase::TrackKeyPragma(const QString &SQL) { TrackKeyFacts(ReadStatementFacts(SQL)); }

void TDLSQLiteDatabase::TrackKeyFacts(const TSQLStatementFacts &Facts) {
  if (Facts.Command != scPragma || !FSQLite3Driver ||
      !(FSQLite3Driver->sqlite3drv_supports_encryption() || FSQLite3Driver->sqlite3drv_supports_encryption_v2()))
    return;
  const QString Name = PragmaKeyName(Facts.PragmaName);
  const bool Text = Name == QLatin1String("key") || Name == QLatin1String("rekey");
  const bool Hex = Name == QLatin1String("hexkey") || Name == QLatin1String("hexrekey");
  if (!Text && !Hex)
    return;
  const QString Schema = Facts.DatabaseName.isEmpty() ? QStringLiteral("main") : Facts.DatabaseName;
  // A re-key pragma on a plain file changes nothing in the engine: recording its key would make the next open
  // fail.
  if ((Name == QLatin1String("rekey") || Name == QLatin1String("hexrekey")) && GetEncryptionKeys(Schema).isEmpty())
    return;
  const QString &V = Facts.PragmaValue;
  // The key as the engine reads it: 'it''s' stands for it's, other quotes are removed as for a
  // name, and a bare word is taken as it is.
  QString Inner = V;
  if (V.size() >= 2 && V.front() == u'\'' && V.back() == u'\'')
    Inner = V.mid(1, V.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
  else if (V.size() >= 2 && (V.front() == u'"' || V.front() == u'[' || V.front() == u'`'))
    Inner = UnquoteIdentifier(V);
  try {
    // A hexadecimal key is stored as the bytes its digits stand for and a text key as its UTF-8
    // bytes, because the key functions take bytes.
    StoreKey(Schema, Hex ? HexToBytes(Inner) : Inner.toUtf8());
  } catch (const EConvertError &) {
    // The engine accepted digits we cannot read: keep no key rather than a wrong one.
    RemoveKey(Schema);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Pragma catalogue
// ---------------------------------------------------------------------------------------------------------

namespace {

QString PragmaTarget(const QString &Database, const QString &Name) {
  return Database.isEmpty() ? Name : QuoteRawName(Database) + QLatin1Char('.') + Name;
}

// Accepts one sign and then digits only: "-5" and "+5" pass, while "", "-" and "1.0" do not. The
// size of the number is not judged here.
bool IsWholeNumber(const QString &Value) {
  const QString T = Value.trimmed();
  qsizetype I = (T.startsWith(u'-') || T.startsWith(u'+')) ? 1 : 0;
  if (I >= T.size())
    return false;
  for (; I < T.size(); ++I)
    if (T[I] < u'0' || T[I] > u'9')
      return false;
  return true;
}

bool IsEncodingName(const QString &Value) {
  for (const char *E : {"UTF-8", "UTF-16", "UTF-16le", "UTF-16be"})
    if (Value.compare(QLatin1String(E), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

TSQLitePragmaOption::TSQLitePragmaOption(TSQLitePragmaOptions *Owner, const QString &Name, TPragmaFlags Flags,
                                         TPragmaType PragmaType, TPragmaCategory PragmaCategory,
                                         const QStringList &Values)
    : FOwner(Owner), FName(Name), FPragmaType(PragmaType), FValues(Values), FFlags(Flags),
      FPragmaCategory(PragmaCategory) {
  // The position in the list is the number the engine answers with, so off must be 0 and on must
  // be 1.
  if (FValues.isEmpty() && FPragmaType == ptBoolean)
    FValues = {QStringLiteral("off"), QStringLiteral("on")};
}

// Gives the setting in the words of the value list where there is one, whatever form the engine
// answers in.
QString TSQLitePragmaOption::GetValue(const QString &Database) const {
  TDLSQLiteDatabase *Db = FOwner->Database();
  const QString Target = PragmaTarget(Database, FName);
  if (FPragmaType == ptList) {
    QStringList Rows;
    if (SameTextLower(FName, u"collation_list")) {
      Db->GetColumnValues(QStringLiteral("pragma ") + Target, Rows, 1);
      Rows.sort(Qt::CaseInsensitive);
    } else {
      Db->GetColumnValues(QStringLiteral("pragma ") + Target, Rows, 0);
    }
    for (QString &Row : Rows)
      Row = QuoteRawName(Row);
    return Rows.join(QStringLiteral(", "));
  }
  // The engine offers no way to read this setting back, so its effect is tried: 'a' not like 'A'
  // gives 1 exactly when LIKE respects case.
  QString Answer = SameTextLower(FName, u"case_sensitive_like")
                       ? Db->GetStringValue(QStringLiteral("select 'a' not like 'A';"))
                       : Db->GetStringValue(QStringLiteral("pragma ") + Target);
  // Turns a number into its word: auto_vacuum answers 2, which becomes "incremental". An answer
  // that is itself in the list is kept, such as 4096 for page_size, and a number beyond the list
  // stays a number.
  if (!FValues.isEmpty() && !FValues.contains(Answer, Qt::CaseInsensitive) && IsWholeNumber(Answer)) {
    bool Ok = false;
    const int N = Answer.trimmed().toInt(&Ok);
    if (Ok && N >= 0 && N < FValues.size())
      Answer = FValues[N];
  }
  return Answer;
}

void TSQLitePragmaOption::SetValue(const QString &Database, const QString &Value) const {
  TDLSQLiteDatabase *Db = FOwner->Database();
  bool Valid = false;
  switch (FPragmaType) {
  case ptBoolean:
    for (const char *W : {"on", "off", "true", "false", "yes", "no", "1", "0"})
      Valid = Valid || Value.trimmed().compare(QLatin1String(W), Qt::CaseInsensitive) == 0;
    break;
  case ptEnum:
    Valid = FValues.contains(Value.trimmed(), Qt::CaseInsensitive);
    // A position in the list is accepted in place of the word: 1 for "full" of auto_vacuum. It
    // must lie within the list.
    if (!Valid && IsWholeNumber(Value)) {
      const int N = Value.trimmed().toInt(&Valid);
      Valid = Valid && N >= 0 && N < FValues.size();
    }
    break;
  case ptInteger:
    Valid = IsWholeNumber(Value);
    break;
  case ptString:
    Valid = true;
    break;
  // Lists can only be read, so Valid stays false and each attempt to set one raises.
  case ptList:
    break;
  }
  if (!Valid)
    throw Db->CreateError(QStringLiteral("Invalid value for pragma %1: %2").arg(FName, Value), false);
  QString Escaped = Value.trimmed();
  Escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  Db->ExecuteSingle(QStringLiteral("pragma ") + PragmaTarget(Database, FName) + QStringLiteral(" = \"") + Escaped +
                    QLatin1Char('"'));
}

TSQLitePragmaOptions::TSQLitePragmaOptions(TDLSQLiteDatabase *Database) : FDatabase(Database) {
  const TPragmaFlags R = pfRead, RW = TPragmaFlags(pfRead) | pfWrite;
  // Adds one option to the catalogue. For those the engine answers with a number, the order of the
  // words must match that number, because GetValue uses it as a position in the list.
  auto Add = [this](const char *Name, TPragmaFlags Flags, TPragmaType Type, TPragmaCategory Category,
                    const QStringList &Values = QStringList()) {
    FItems.push_back(std::make_unique<TSQLitePragmaOption>(this, QString::fromLatin1(Name), Flags, Type, Category,
                                                           Values));
  };
  const auto L = [](std::initializer_list<const char *> Words) {
    QStringList List;
    for (const char *W : Words)
      List << QString::fromLatin1(W);
    return List;
  };
  Add("application_id", RW, ptInteger, pcDatabase);
  Add("auto_vacuum", RW, ptEnum, pcDatabase, L({"none", "full", "incremental"}));
  Add("automatic_index", RW, ptBoolean, pcLibrary);
  Add("busy_timeout", RW, ptInteger, pcLibrary);
  Add("cache_size", RW, ptInteger, pcDatabase);
  Add("cache_spill", RW, ptInteger, pcLibrary);
  Add("case_sensitive_like", RW, ptBoolean, pcLibrary);
  Add("cell_size_check", RW, ptBoolean, pcLibrary);
  Add("checkpoint_fullfsync", RW, ptBoolean, pcLibrary);
  Add("collation_list", R, ptList, pcDatabase);
  Add("compile_options", R, ptList, pcLibrary);
  Add("data_version", R, ptInteger, pcLibrary);
  Add("defer_foreign_keys", RW, ptBoolean, pcLibrary);
  Add("encoding", RW, ptEnum, pcDatabase, L({"UTF-8", "UTF-16", "UTF-16le", "UTF-16be"}));
  Add("foreign_keys", RW, ptBoolean, pcDatabase);
  Add("freelist_count", R, ptInteger, pcDatabase);
  Add("fullfsync", RW, ptBoolean, pcLibrary);
  Add("ignore_check_constraints", RW, ptBoolean, pcLibrary);
  Add("journal_mode", RW, ptEnum, pcDatabase, L({"delete", "truncate", "persist", "memory", "wal", "off"}));
  Add("journal_size_limit", RW, ptInteger, pcDatabase);
  Add("legacy_file_format", RW, ptBoolean, pcLibrary);
  Add("locking_mode", RW, ptEnum, pcLibrary, L({"normal", "exclusive"}));
  Add("max_page_count", RW, ptInteger, pcDatabase);
  Add("mmap_size", RW, ptInteger, pcDatabase);
  Add("page_count", R, ptInteger, pcDatabase);
  Add("page_size", RW, ptInteger, pcDatabase,
      L({"512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"}));
  Add("query_only", RW, ptBoolean, pcLibrary);
  Add("read_uncommitted", RW, ptBoolean, pcLibrary);
  Add("recursive_triggers", RW, ptBoolean, pcLibrary);
  Add("reverse_unordered_selects", RW, ptBoolean, pcLibrary);
  Add("schema_version", RW, ptInteger, pcDatabase);
  Add("secure_delete", RW, ptEnum, pcLibrary, L({"off", "on", "fast"}));
  Add("soft_heap_limit", RW, ptInteger, pcLibrary);
  Add("synchronous", RW, ptEnum, pcLibrary, L({"off", "normal", "full"}));
  Add("temp_store", RW, ptEnum, pcLibrary, L({"default", "file", "memory"}));
  Add("threads", RW, ptInteger, pcLibrary);
  Add("user_version", RW, ptInteger, pcDatabase);
  Add("wal_autocheckpoint", RW, ptInteger, pcLibrary);
  Add("writable_schema", RW, ptBoolean, pcDatabase);
}

TSQLitePragmaOptions::~TSQLitePragmaOptions() = default;

TSQLitePragmaOption *TSQLitePragmaOptions::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
  return FItems[static_cast<size_t>(Index)].get();
}

void TSQLitePragmaOptions::SetItems(int Index, std::unique_ptr<TSQLitePragmaOption> Value) {
  if (Index < 0 || Index >= Count())
    throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
  FItems[static_cast<size_t>(Index)] = std::move(Value);
}

// Gives null for a name that is not in the catalogue; the search ignores case.
TSQLitePragmaOption *TSQLitePragmaOptions::GetByName(const QString &Name) const {
  for (const auto &Item : FItems)
    if (SameTextLower(Item->Name(), Name))
      return Item.get();
  return nullptr;
}

TSQLiteDatabaseParams::TSQLiteDatabaseParams(TDLSQLiteDatabase *Owner) : FOwner(Owner) {}

TSQLiteDatabaseParams::~TSQLiteDatabaseParams() = default;

int TSQLiteDatabaseParams::AutoVacuum() const {
  return FOwner->GetStringValue(QStringLiteral("pragma auto_vacuum")).toInt();
}

void TSQLiteDatabaseParams::SetAutoVacuum(int Value) {
  FOwner->ExecuteSingle(QStringLiteral("pragma auto_vacuum = \"%1\"").arg(Value));
}

int TSQLiteDatabaseParams::PageSize() const {
  return FOwner->GetStringValue(QStringLiteral("pragma page_size")).toInt();
}

void TSQLiteDatabaseParams::SetPageSize(int Value) {
  FOwner->ExecuteSingle(QStringLiteral("pragma page_size = \"%1\"").arg(Value));
}

QString TSQLiteDatabaseParams::Encoding() const { return FOwner->GetStringValue(QStringLiteral("pragma encoding")); }

// The name is checked against the known encodings before it is put into the SQL. An unknown one
// would be ignored or refused by the engine without saying which value was wrong.
void TSQLiteDatabaseParams::SetEncoding(const QString &Value) {
  if (!IsEncodingName(Value))
    throw FOwner->CreateError(QStringLiteral("Unsupported encoding: %1").arg(Value), true);
  FOwner->ExecuteSingle(QStringLiteral("pragma encoding = \"%1\"").arg(Value));
}

// ---------------------------------------------------------------------------------------------------------
// Change tracking and the idle read-lock reset
// ---------------------------------------------------------------------------------------------------------

void TDLSQLiteDatabase::RefreshDatabaseList() {
  // The version statements are kept by position in FSchemaNames, so they have to go before that
  // list is built anew.
  FinalizeVersionStatements();
  FDatabases.clear();
  FSchemaNames.clear();
  if (!FDB)
    return;
  sqlite3_stmt *Stmt = nullptr;
  const QString SQL = QStringLiteral("pragma database_list");
  // Prepared directly and not through PrepareStatement: this is internal work that should raise no
  // events and must not start another refresh.
  CheckError(FSQLite3Driver->sqlite3_prepare16_v2(FDB, SQL.utf16(), static_cast<int>(SQL.size() * 2), &Stmt,
                                                  nullptr),
             SQL);
  if (!Stmt)
    return;
  while (FSQLite3Driver->sqlite3_step(Stmt) == SQLITE_ROW) {
    // Column 1 is the schema's name and column 2 its file, which is empty for a schema in memory.
    // The two lists are filled together and stay parallel.
    const QString Name = QString::fromUtf8(reinterpret_cast<const char *>(FSQLite3Driver->sqlite3_column_text(Stmt, 1)));
    const QString File = QString::fromUtf8(reinterpret_cast<const char *>(FSQLite3Driver->sqlite3_column_text(Stmt, 2)));
    FSchemaNames.append(Name);
    FDatabases.append(Name + QLatin1Char('=') + File);
  }
  FSQLite3Driver->sqlite3_finalize(Stmt);
}

// Fills Values with one number per schema, in the order of FSchemaNames: the schema versions for
// 0, the data versions for 1. The comparisons elsewhere depend on this order.
void TDLSQLiteDatabase::ReadVersions(int Which, std::vector<qint64> &Values) {
  Values.clear();
  if (!FDB)
    return;
  // Kept prepared: the check runs after nearly every statement.
  std::vector<sqlite3_stmt *> &Statements = FVersionStatements[Which];
  // New positions start with null and are prepared when first read, so schemas already known keep
  // their statements.
  Statements.resize(static_cast<size_t>(FSchemaNames.size()), nullptr);
  for (int I = 0; I < FSchemaNames.size(); ++I) {
    sqlite3_stmt *&Stmt = Statements[static_cast<size_t>(I)];
    if (!Stmt) {
      const QString SQL = QStringLiteral("pragma ") + QuoteRawName(FSchemaNames[I]) +
                          (Which == 0 ? QStringLiteral(".schema_version") : QStringLiteral(".data_version"));
      CheckError(FSQLite3Driver->sqlite3_prepare16_v2(FDB, SQL.utf16(), static_cast<int>(SQL.size() * 2), &Stmt,
                                                      nullptr),
                 SQL);
    }
    const int Rc = FSQLite3Driver->sqlite3_step(Stmt);
    Values.push_back(Rc == SQLITE_ROW ? FSQLite3Driver->sqlite3_column_int64(Stmt, 0) : 0);
    // Reset at once, so that the kept statement holds no read lock until the next check. The error
    // is raised only afterwards.
    FSQLite3Driver->sqlite3_reset(Stmt);
    if (Rc != SQLITE_ROW && Rc != SQLITE_DONE)
      CheckError(Rc, QString());
  }
}

QString TDLSQLiteDatabase::Fingerprint(const char *Pragma) {
  std::vector<qint64> Values;
  ReadVersions(qstrcmp(Pragma, "schema_version") == 0 ? 0 : 1, Values);
  return JoinVersions(Values);
}

// Two schemas with the versions 5 and 12 give "5,12". Without any schema the result is a null
// string, which CompareVersions takes as "not read yet".
QString TDLSQLiteDatabase::JoinVersions(const std::vector<qint64> &Values) {
  QString Result;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (I > 0)
      Result += QLatin1Char(',');
    Result += QString::number(Values[I]);
  }
  return Result;
}

void TDLSQLiteDatabase::FinalizeVersionStatements() {
  // The schema list changes (or the connection goes): the catalog answers go with it.
  ClearCatalogCache();
  for (std::vector<sqlite3_stmt *> &Statements : FVersionStatements) {
    if (FDB)
      for (sqlite3_stmt *Stmt : Statements)
        if (Stmt)
          FSQLite3Driver->sqlite3_finalize(Stmt);
    Statements.clear();
  }
}

QString TDLSQLiteDatabase::GetSchemaVersion() { return Fingerprint("schema_version"); }

QString TDLSQLiteDatabase::GetDataVersion() { return Fingerprint("data_version"); }

// The rows the last INSERT, UPDATE or DELETE changed directly, without those changed by triggers.
// ExecuteOneRow depends on that to see whether exactly one row was hit.
int TDLSQLiteDatabase::GetChanges() const { return FDB ? FSQLite3Driver->sqlite3_changes(FDB) : 0; }

// The running total since the connection was opened. It shows this connection's own writes, which
// do not move its data versions.
int TDLSQLiteDatabase::GetTotalChanges() const { return FDB ? FSQLite3Driver->sqlite3_total_changes(FDB) : 0; }

// The full check: reads both kinds of version for each schema. It serves where no single statement
// tells what may have changed; after a known statement CheckForChangesAfter reads less.
void TDLSQLiteDatabase::CheckForChanges() {
  if (FOpening || FChangeLockCount != 0)
    return;
  ReadVersions(0, FScratchSchema);
  ReadVersions(1, FScratchData);
  FVersionsReadInTransaction = GetInTransaction();
  CompareVersions();
}

void TDLSQLiteDatabase::CheckForChangesAfter(TSQLCommand Command) {
  if (FOpening || FChangeLockCount != 0)
    return;
  // The aim is to read as few versions as possible after a statement. For the second INSERT within
  // a transaction nothing is read at all; outside a transaction an INSERT reads the data versions
  // alone.
  const bool InTransaction = GetInTransaction();
  // The numbers seen last can stand in for a new reading only if they cover the schemas listed
  // now; after an ATTACH the sizes differ and everything is read.
  const bool Known = FSeenSchema.size() == size_t(FSchemaNames.size()) &&
                     FSeenData.size() == size_t(FSchemaNames.size()) && !FSchemaVersion.isNull();
  // Another connection's commit moves the data version; inside a transaction that has read every schema it
  // cannot show until the transaction ends.
  const bool DataFrozen = Known && InTransaction && FVersionsReadInTransaction;
  if (DataFrozen)
    FScratchData = FSeenData;
  else
    ReadVersions(1, FScratchData);
  // This connection changes a schema only by statements other than INSERT, UPDATE and DELETE (defensive mode
  // keeps those away from the schema table); another connection's schema change is a commit, seen above.
  const bool OwnSchemaChange = !(Command == scInsert || Command == scUpdate || Command == scDelete);
  // The schema versions are read when this statement may have changed a schema, or when another
  // connection has committed something; otherwise the last known ones still hold.
  if (!Known || OwnSchemaChange || FScratchData != FSeenData)
    ReadVersions(0, FScratchSchema);
  else
    FScratchSchema = FSeenSchema;
  FVersionsReadInTransaction = InTransaction;
  CompareVersions();
}

void TDLSQLiteDatabase::CompareVersions() {
  // Compared as numbers first: the texts (always those of the seen numbers) are built only for the numbers
  // that moved.
  const int T = GetTotalChanges();
  const bool SchemaMoved = FScratchSchema != FSeenSchema || FSchemaVersion.isNull();
  const bool DataMoved = FScratchData != FSeenData || FDataVersion.isNull();
  const bool RolledBack = FRollbacks != FSeenRollbacks;
  // Marked as seen before the event is raised, so one rollback is reported once even if the
  // handler triggers another check.
  FSeenRollbacks = FRollbacks;
  if (!SchemaMoved && !DataMoved) {
    // No version moved, but this connection changed rows or rolled back. A connection's own writes
    // leave its data version as it is, so the change count is what shows them.
    if (T != FTotalChanges || RolledBack) {
      FTotalChanges = T;
      DoOnChange();
    }
    return;
  }
  const QString S = SchemaMoved ? JoinVersions(FScratchSchema) : FSchemaVersion;
  const QString D = DataMoved ? JoinVersions(FScratchData) : FDataVersion;
  if (SchemaMoved)
    FSeenSchema = FScratchSchema;
  if (DataMoved)
    FSeenData = FScratchData;
  // A changed schema version makes kept DDL texts and catalog answers outdated, so they go before
  // a handler can ask for them.
  if (S != FSchemaVersion) {
    FDDLCache.clear();
    ClearCatalogCache();
  }
  // The new state is stored first and the event raised afterwards. A handler that runs SQL then
  // compares with the new state, and the same change is not reported twice.
  if (S != FSchemaVersion || D != FDataVersion || T != FTotalChanges || RolledBack) {
    FSchemaVersion = S;
    FDataVersion = D;
    FTotalChanges = T;
    DoOnChange();
  }
}

void TDLSQLiteDatabase::EnableChangeNotifications() {
  // Calls may be nested: only the one that brings the count back to 0 checks, and everything that
  // happened meanwhile is reported as one change.
  --FChangeLockCount;
  if (FChangeLockCount == 0)
    CheckForChanges();
}

// Rewinds the cursors of this connection and so gives up their read locks. They stay prepared; the
// next page steps again from the first row, because the count of stepped rows goes back to 0.
void TDLSQLiteDatabase::ResetHandles() {
  for (TSQLiteSQLHandle *Handle : FSQLHandles) {
    // The statement about to run was never stepped: the engine's reset would change nothing.
    if (Handle->FSQLHandle && Handle->FSQLHandle == FRunningStatement)
      Handle->FLastSteppedRecNo = 0;
    else
      Handle->Reset();
  }
  // With no cursor left in the middle there is no lock to watch, and the idle job has nothing to
  // do.
  FLastLockTime = 0;
}

// 0 means "no read lock", so a clock reading of 0 is raised to 1.
void TDLSQLiteDatabase::MarkReadLock() { FLastLockTime = std::max<qint64>(1, MonotonicMs()); }

// Called by the periodic job. A cursor left in the middle of a result would keep other connections
// from writing for as long as the user looks at the page, so it is reset after the idle time. True
// asks for another turn.
bool TDLSQLiteDatabase::IdleReset() {
  if (FDestroying)
    return false;
  // While the user's SQL runs, a reset would hit the statement being stepped.
  if (!FBusy && FLastLockTime > 0 && MonotonicMs() - FLastLockTime > IdleResetThresholdMs) {
    // A failure is dropped: the job has no caller to report it to.
    try {
      ResetHandles();
    } catch (...) {
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Backup
// ---------------------------------------------------------------------------------------------------------

namespace {

// sqlite3_txn_state: a write transaction is open.
constexpr int TransactionStateWrite = 2;

} // namespace

// Copies the main database page by page while it stays in use. Returns 0 on success and the abort
// code when Progress cancelled; other failures raise. A file made for the backup is removed again
// unless the copy is complete.
int TDLSQLiteDatabase::Backup(const QString &FileName, const TProgressProc &Progress) {
  if (!GetEncryptionKeys(QStringLiteral("main")).isEmpty())
    throw Exception(QStringLiteral("Cannot backup encrypted database"));
  if (!FSQLite3Driver || !FSQLite3Driver->sqlite3drv_supports_backup())
    throw Exception(QStringLiteral("SQLite library does not support the online backup API"));
  CheckConnected();
  // The engine answers busy for as long as this connection's own write transaction lasts; waiting cannot
  // help.
  if (FSQLite3Driver->sqlite3_txn_state && FSQLite3Driver->sqlite3_txn_state(FDB, "main") == TransactionStateWrite)
    throw Exception(QStringLiteral("Cannot backup the database while it has uncommitted changes: commit or "
                                   "roll back the transaction first"));
  // The busy timeout of this connection also limits how long the backup waits, so a setting the
  // user changed applies here too.
  const int BusyLimitMs = CurrentBusyTimeoutMs(FSQLite3Driver, FDB);
  // Noted before the open, which creates the file. A file that was there before is not deleted
  // after a failure.
  const bool Created = !QFileInfo::exists(FileName);
  sqlite3 *Dest = nullptr;
  int Rc = FSQLite3Driver->sqlite3_open_v2(FileName.toUtf8().constData(), &Dest,
                                           OpenCreateFlags | OpenFullMutexFlag, nullptr);
  bool Cancelled = false;
  bool TimedOut = false;
  if (Rc == SQLITE_OK) {
    sqlite3_backup *Copy = FSQLite3Driver->sqlite3_backup_init(Dest, "main", FDB, "main");
    if (Copy) {
      // Busy or locked answers (another connection writing) end once they have lasted the busy timeout.
      qint64 BusySince = -1;
      do {
        Rc = FSQLite3Driver->sqlite3_backup_step(Copy, BackupPagesPerStep);
        bool Cancel = false;
        // Called after each step, also after one that was turned away as busy, so the user can
        // cancel while the copy is waiting.
        if (Progress)
          Progress(FSQLite3Driver->sqlite3_backup_remaining(Copy), FSQLite3Driver->sqlite3_backup_pagecount(Copy),
                   Cancel);
        if (Cancel) {
          // If the very step that was cancelled finished the copy, the backup is complete and
          // counts as such.
          Cancelled = Rc != SQLITE_DONE;
          break;
        }
        if (Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED) {
          const qint64 Now = MonotonicMs();
          // The first busy answer starts the clock, and a step that makes progress stops it again.
          // With a limit of 3000 ms and pauses of 50 ms the copy gives up after about 60 attempts
          // in a row.
          if (BusySince < 0)
            BusySince = Now;
          if (Now - BusySince >= BusyLimitMs) {
            TimedOut = true;
            break;
          }
          QThread::msleep(BackupBusyPauseMs);
        } else
          BusySince = -1;
      } while (Rc == SQLITE_OK || Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED);
      // Ends the copy on every way out of the loop; until then the source is held for the copy and
      // the destination cannot be closed.
      FSQLite3Driver->sqlite3_backup_finish(Copy);
    }
    const int BusyRc = Rc;
    // The engine records copy errors on the destination connection. A busy step is not recorded
    // there, so its own code was kept before this line and is used after a timeout.
    Rc = FSQLite3Driver->sqlite3_errcode(Dest);
    if (Cancelled)
      Rc = SQLITE_ABORT;
    else if (TimedOut)
      Rc = BusyRc;
  }
  // The engine's error, read before the destination is closed; a busy or locked step leaves no message there.
  std::optional<ESQLiteException> Error;
  if (Rc != SQLITE_OK && !Cancelled) {
    QString Message = Dest ? FSQLite3Driver->sqlite3drv_get_error_msg(Dest, Rc) : QString();
    if (Message.isEmpty() || TimedOut)
      Message = SQLiteResultCodeText(Rc);
    Error.emplace(Message);
    Error->SetParam(QStringLiteral("ErrorCode"), QString::number(Rc));
    AddErrorInfo(*Error, QString());
  }
  if (Dest)
    FSQLite3Driver->sqlite3_close(Dest);
  // What was written so far is no usable database, so it is removed together with its side files,
  // but only if this call created it.
  if (Rc != SQLITE_OK && Created)
    RemoveDatabaseFiles(FileName);
  if (Error)
    throw *Error;
  return Rc;
}

// ---------------------------------------------------------------------------------------------------------
// Catalog
// ---------------------------------------------------------------------------------------------------------

namespace {

// For texts the engine ends with a zero, such as names and declared types. A NULL stays a null
// string and does not become an empty one.
QString ColumnText16(const void *Text) {
  return Text ? QString(static_cast<const QChar *>(Text)) : QString();
}

// The temp schema has a catalog table with a name of its own; the others use sqlite_master with
// the schema in front. An empty schema means main.
QString CatalogTable(const QString &Schema) {
  const QString S = SchemaOrMain(Schema);
  return SameIdentifier(S, QStringLiteral("temp"))
             ? QStringLiteral("sqlite_temp_master")
             : QuoteRawObjectName(S, QStringLiteral("sqlite_master"));
}

// A quoted word is a name and not a keyword: a table named "using" in quotes must not be taken for
// the USING of a statement. The token must not be null.
bool IsWord(TToken *Token, QLatin1String Word) {
  return !Token->FIsIdent && Token->FTokenType == ttUnknown &&
         Token->FValue.compare(Word, Qt::CaseInsensitive) == 0;
}

// The module of a CREATE VIRTUAL TABLE text; empty for any other text.
QString VirtualTableModule(const QString &DDL) {
  // Two plain searches come before the tokenizer, as this is asked for each table and hardly any
  // of them is virtual.
  if (!DDL.contains(QLatin1String("USING"), Qt::CaseInsensitive) ||
      !DDL.contains(QLatin1String("VIRTUAL"), Qt::CaseInsensitive))
    return QString();
  TTokenizer Tokens;
  Tokens.SetText(DDL);
  const qsizetype Count = Tokens.TokenCount();
  if (Count < 5 || !IsWord(Tokens.GetTokens(0), QLatin1String("create")) ||
      !IsWord(Tokens.GetTokens(1), QLatin1String("virtual")) ||
      !IsWord(Tokens.GetTokens(2), QLatin1String("table")))
    return QString();
  // Starts behind "create virtual table". In "create virtual table docs using fts5(body)" the word
  // is found at token 4 and the module is fts5. A parenthesis before it means that there is no
  // module to read.
  for (qsizetype I = 3; I + 1 < Count; ++I) {
    TToken *Token = Tokens.GetTokens(I);
    if (Token->FTokenType == ttOpenParen)
      return QString();
    if (IsWord(Token, QLatin1String("using")))
      return UnquoteIdentifier(Tokens.GetTokens(I + 1)->FValue);
  }
  return QString();
}

// An answer read from a text, kept per text (a pure reading: the same text always gives the same answer); an
// open asks the same questions of the same schema texts several times. At most 256 texts are kept.
template <typename F> bool KeptPerText(QHash<QString, bool> &Kept, const QString &Text, F &&Read) {
  if (const auto Found = Kept.constFind(Text); Found != Kept.constEnd())
    return *Found;
  const bool Result = Read();
  // All are dropped at once when the limit is reached: simple, and at worst some texts are read
  // again.
  if (Kept.size() >= 256)
    Kept.clear();
  Kept.insert(Text, Result);
  return Result;
}

bool ReadDeclaresWithoutRowID(const QString &DDL);

// True for a CREATE TABLE text whose options after the column list say WITHOUT
// ROWID.
bool DeclaresWithoutRowID(const QString &DDL) {
  // A store per thread needs no lock.
  thread_local QHash<QString, bool> Kept;
  return KeptPerText(Kept, DDL, [&] { return ReadDeclaresWithoutRowID(DDL); });
}

// True for a text that creates a table.
bool DeclaresTable(const QString &DDL) {
  thread_local QHash<QString, bool> Kept;
  return KeptPerText(Kept, DDL, [&] { return ReadStatementFacts(DDL).Command == scCreateTable; });
}

bool ReadDeclaresWithoutRowID(const QString &DDL) {
  TTokenizer Tokens;
  Tokens.SetText(DDL);
  const qsizetype Count = Tokens.TokenCount();
  if (Count < 3 || !IsWord(Tokens.GetTokens(0), QLatin1String("create")))
    return false;
  // Depth is 0 outside parentheses. Once it has returned to 0 the column list is over, so a column
  // or a default named "without" inside it is not mistaken for the option.
  int Depth = 0;
  bool BodySeen = false;
  for (qsizetype I = 1; I < Count; ++I) {
    TToken *Token = Tokens.GetTokens(I);
    if (Token->FTokenType == ttOpenParen) {
      ++Depth;
    } else if (Token->FTokenType == ttCloseParen) {
      if (--Depth == 0)
        BodySeen = true;
    } else if (Depth == 0 && !BodySeen && IsWord(Token, QLatin1String("as"))) {
      return false;
    } else if (Depth == 0 && BodySeen && I + 1 < Count &&
               IsWord(Token, QLatin1String("without")) &&
               IsWord(Tokens.GetTokens(I + 1), QLatin1String("rowid"))) {
      return true;
    }
  }
  return false;
}

// The schema and table a CREATE TRIGGER text acts on (after ON); unquoted,
// schema empty when not written.
bool TriggerTarget(const QString &DDL, QString &Schema, QString &Table) {
  // The first unquoted ON precedes the table: "create trigger g after update of x on main.t begin
  // ..." gives the schema main and the table t. Without a dot the schema is left empty.
  TTokenizer Tokens;
  Tokens.SetText(DDL);
  const qsizetype Count = Tokens.TokenCount();
  for (qsizetype I = 0; I + 1 < Count; ++I) {
    if (!IsWord(Tokens.GetTokens(I), QLatin1String("on")))
      continue;
    if (I + 3 < Count && Tokens.GetTokens(I + 2)->FTokenType == ttDot) {
      Schema = UnquoteIdentifier(Tokens.GetTokens(I + 1)->FValue);
      Table = UnquoteIdentifier(Tokens.GetTokens(I + 3)->FValue);
    } else {
      Schema.clear();
      Table = UnquoteIdentifier(Tokens.GetTokens(I + 1)->FValue);
    }
    return true;
  }
  return false;
}

// A CREATE TRIGGER text of an INSTEAD OF trigger (the words before ON).
bool IsInsteadOfTrigger(const QString &DDL) {
  // The search ends at ON, because the body behind it may hold the same words without meaning the
  // trigger's kind.
  TTokenizer Tokens;
  Tokens.SetText(DDL);
  const qsizetype Count = Tokens.TokenCount();
  for (qsizetype I = 0; I + 1 < Count; ++I) {
    if (IsWord(Tokens.GetTokens(I), QLatin1String("on")))
      return false;
    if (IsWord(Tokens.GetTokens(I), QLatin1String("instead")) && IsWord(Tokens.GetTokens(I + 1), QLatin1String("of")))
      return true;
  }
  return false;
}

void SortByCollator(QStringList &List) {
  QCollator Collator;
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(List.begin(), List.end(),
                   [&](const QString &A, const QString &B) {
                     return Collator.compare(A, B) < 0;
                   });
}

void SortUnquoted(QStringList &List) {
  // Sorted by the bare names, since only some of them carry quotes. A quoted name would otherwise
  // be sorted by its quote character, in front of all the others.
  std::stable_sort(List.begin(), List.end(),
                   [](const QString &A, const QString &B) {
                     return UnquoteIdentifier(A).compare(
                                UnquoteIdentifier(B), Qt::CaseInsensitive) < 0;
                   });
}

// Names of main stay without a prefix even when prefixes are asked for; a prefix is added for the
// other schemas, and quotes only where a name needs them.
QString Qualify(const QString &Schema, const QString &Name, bool QualifyNames) {
  if (!QualifyNames ||
      SameIdentifier(SchemaOrMain(Schema), QStringLiteral("main")))
    return QuoteRawNameIfNeeded(Name);
  return QuoteRawObjectNameIfNeeded(Schema, Name);
}

// A suffix together with the modules that create such a table. The same suffix can belong to
// several modules, and not each module has each table.
struct TShadowSuffix {
  QLatin1String Suffix;
  std::initializer_list<QLatin1String> Modules;
};

// Whether Name is a shadow table of an FTS (or, with Rtree, an R-tree) table: it ends with one of the module's
// suffixes and ModuleOf(the name without it) gives one of the modules that suffix belongs to.
template <typename FModuleOf> bool IsShadowName(const QString &Name, bool Rtree, FModuleOf ModuleOf) {
  static const TShadowSuffix Fts[] = {
      {QLatin1String("_content"), {QLatin1String("fts3"), QLatin1String("fts4"), QLatin1String("fts5")}},
      {QLatin1String("_segdir"), {QLatin1String("fts3"), QLatin1String("fts4")}},
      {QLatin1String("_segments"), {QLatin1String("fts3"), QLatin1String("fts4")}},
      {QLatin1String("_stat"), {QLatin1String("fts4")}},
      {QLatin1String("_docsize"), {QLatin1String("fts4"), QLatin1String("fts5")}},
      {QLatin1String("_config"), {QLatin1String("fts5")}},
      {QLatin1String("_data"), {QLatin1String("fts5")}},
      {QLatin1String("_idx"), {QLatin1String("fts5")}},
  };
  static const TShadowSuffix RtreeSuffixes[] = {
      {QLatin1String("_node"), {QLatin1String("rtree")}},
      {QLatin1String("_rowid"), {QLatin1String("rtree")}},
      {QLatin1String("_parent"), {QLatin1String("rtree")}},
  };
  const auto Check = [&](const TShadowSuffix &Entry) {
    // A name that consists of the suffix alone has no base table and cannot be a shadow table.
    if (!Name.endsWith(Entry.Suffix, Qt::CaseInsensitive) || Name.size() == Entry.Suffix.size())
      return false;
    // The name alone proves nothing: "docs_content" is a shadow table only if "docs" is a virtual
    // table of a fitting module. If "docs" is an ordinary table, ModuleOf gives an empty text and
    // no module matches.
    const QString Module = ModuleOf(Name.left(Name.size() - Entry.Suffix.size()));
    return std::any_of(Entry.Modules.begin(), Entry.Modules.end(),
                       [&](const QLatin1String &M) { return Module.compare(M, Qt::CaseInsensitive) == 0; });
  };
  if (Rtree)
    return std::any_of(std::begin(RtreeSuffixes), std::end(RtreeSuffixes), Check);
  return std::any_of(std::begin(Fts), std::end(Fts), Check);
}

} // namespace

bool TDLSQLiteDatabase::TempSchemaReadable(const QString &Schema) {
  // Reading sqlite_temp_master would create the temp schema; until it exists it holds nothing.
  return !SameIdentifier(Schema, QStringLiteral("temp")) ||
         ContainsIdentifier(LookupSchemas(QString()), QStringLiteral("temp"));
}

bool TDLSQLiteDatabase::IsAttachedSchema(const QString &Schema) {
  // The schema list is refreshed after the statements that usually change it; the engine's own list settles
  // a miss (the temp schema, for one, also comes into being with a temporary trigger).
  return Schema.isEmpty() || ContainsIdentifier(FSchemaNames, Schema) ||
         (GetConnected() && ContainsIdentifier(LookupSchemas(QString()), Schema));
}

// The values of the first column with parameters bound in order; a NULL gives a null string. It
// runs no execute events, as it serves the catalog and not the user.
QStringList TDLSQLiteDatabase::QueryColumn(const QString &SQL,
                                           const QVariantList &Values) {
  CheckConnected();
  sqlite3_stmt *Stmt = nullptr;
  PrepareStatementChecked(SQL, Stmt);
  QStringList Result;
  if (!Stmt)
    return Result;
  try {
    // Inside the try block: a failing bind must free the statement as well.
    BindValues(Stmt, Values, SQL);
    while (CheckError(FSQLite3Driver->sqlite3_step(Stmt), SQL) == SQLITE_ROW) {
      const auto *Text = static_cast<const QChar *>(
          FSQLite3Driver->sqlite3_column_text16(Stmt, 0));
      Result.append(
          Text ? QString(Text,
                         FSQLite3Driver->sqlite3_column_bytes16(Stmt, 0) / 2)
               : QString());
    }
  } catch (...) {
    FSQLite3Driver->sqlite3_finalize(Stmt);
    throw;
  }
  FSQLite3Driver->sqlite3_finalize(Stmt);
  return Result;
}

// Asks one schema for one name of one type. The result is kept, also when it is empty, since a
// name that does not exist is asked for again just as often.
bool TDLSQLiteDatabase::CatalogHas(const QString &Schema, const QString &Name,
                                   const char *Type) {
  const QString SQL =
      QStringLiteral(
          "select name from %1 where type = '%2' and name = ? collate nocase")
          .arg(CatalogTable(Schema), QLatin1String(Type));
  const bool Usable = CatalogCacheUsable();
  const QString Key = SQL + QChar(0x1F) + Name;
  if (Usable)
    if (const auto Found = FCatalogRows.constFind(Key); Found != FCatalogRows.constEnd())
      return !Found->isEmpty();
  const QStringList Rows = QueryColumn(SQL, {Name});
  if (Usable)
    FCatalogRows.insert(Key, Rows);
  return !Rows.isEmpty();
}

// Decides whether kept catalog answers still hold, and empties them when another connection has
// committed. It has to be called before a kept answer is used. Without a connection it says no,
// and the callers then neither read nor store.
bool TDLSQLiteDatabase::CatalogCacheUsable() {
  if (!FDB)
    return false;
  if (FCatalogBracket > 0 && FCatalogChecked)
    return true;
  // Another connection's commit moves a data version (this connection's own statements empty the cache as
  // they run).
  ReadVersions(1, FCatalogScratch);
  if (FCatalogScratch != FCatalogDataVersions) {
    ClearCatalogCache();
    FCatalogDataVersions = FCatalogScratch;
  }
  FCatalogChecked = FCatalogBracket > 0;
  return true;
}

// Empties what may depend on rows or schema. The DDL texts stay, but the cleared flag makes
// CheckDDLCache compare the schema versions before they are used again.
void TDLSQLiteDatabase::ClearCatalogCache() {
  FCatalogRows.clear();
  FCatalogProbes.clear();
  FCatalogPragmas.clear();
  FCatalogSchemas.reset();
  FDDLChecked = false;
}

// DDL texts outlive a change of rows: they are dropped only when a schema version moved. The flag
// keeps this comparison from running more than once between two changes.
void TDLSQLiteDatabase::CheckDDLCache() {
  if (!CatalogCacheUsable() || FDDLChecked)
    return;
  ReadVersions(0, FCatalogScratch);
  if (FCatalogScratch != FDDLSchemaVersions) {
    FDDLCache.clear();
    FDDLSchemaVersions = FCatalogScratch;
  }
  FDDLChecked = true;
}

// Appends the tables of one schema: ordinary ones first, then virtual and shadow tables, each
// group sorted. Flags, when given, gets one number per appended name, 0 for the first group and 1
// for the second.
void TDLSQLiteDatabase::GetTableNames(const QString &DatabaseName,
                                      QStringList &TableNames,
                                      bool SystemTables, bool ShadowTables,
                                      bool QualifyTableNames,
                                      QList<int> *Flags) {
  CheckConnected();
  const QString Schema = SchemaOrMain(DatabaseName);
  if (!TempSchemaReadable(Schema))
    return;
  // One read of the catalog answers every question below (which tables are virtual, which are the shadow
  // tables of which), instead of a catalog search per table. Only the text of a statement that may create a
  // virtual table is read (the words in that order, any case); it is then checked as any DDL is.
  QString SQL = QStringLiteral("select name, case when sql like 'create%virtual%using%' then sql end from %1 "
                               "where type = 'table'")
                    .arg(CatalogTable(Schema));
  // substr instead of LIKE, where the underscore would stand for any character and "sqlitex" would
  // be left out too.
  if (!SystemTables)
    SQL += QStringLiteral(" and substr(lower(name), 1, 7) <> 'sqlite_'");
  struct TTable {
    QString Name, Module;
  };
  std::vector<TTable> Tables;
  // Filled completely before any name is judged, because a shadow table may come before its
  // virtual table in the catalog.
  QHash<QString, QString> ModuleByName; // ASCII-lower-case name -> module, virtual tables only
  sqlite3_stmt *Stmt = nullptr;
  PrepareStatementChecked(SQL, Stmt);
  try {
    while (Stmt && CheckError(FSQLite3Driver->sqlite3_step(Stmt), SQL) == SQLITE_ROW) {
      TTable Table{ColumnText16(FSQLite3Driver->sqlite3_column_text16(Stmt, 0)), QString()};
      if (const void *DDL = FSQLite3Driver->sqlite3_column_text16(Stmt, 1)) {
        Table.Module = VirtualTableModule(ColumnText16(DDL));
        if (!Table.Module.isEmpty())
          ModuleByName.insert(AsciiLowerCase(Table.Name), Table.Module);
      }
      Tables.push_back(std::move(Table));
    }
  } catch (...) {
    FSQLite3Driver->sqlite3_finalize(Stmt);
    throw;
  }
  if (Stmt)
    FSQLite3Driver->sqlite3_finalize(Stmt);
  const auto ModuleOf = [&ModuleByName](const QString &Name) { return ModuleByName.value(AsciiLowerCase(Name)); };
  const auto IsShadow = [&](const QString &Name) {
    return IsShadowName(Name, false, ModuleOf) || IsShadowName(Name, true, ModuleOf);
  };
  // The catalog tables do not list themselves, so they are added by hand, with a flag each to keep
  // the two lists parallel.
  if (SystemTables && !SameIdentifier(Schema, QStringLiteral("temp"))) {
    TableNames << QStringLiteral("sqlite_master") << QStringLiteral("sqlite_temp_master");
    if (Flags)
      *Flags << 0 << 0;
  }
  QStringList Plain, Virtual;
  for (const TTable &Table : Tables) {
    const bool Shadow = IsShadow(Table.Name);
    if (Shadow && !ShadowTables)
      continue;
    (!Table.Module.isEmpty() || Shadow ? Virtual : Plain).append(Qualify(Schema, Table.Name, QualifyTableNames));
  }
  SortByCollator(Plain);
  SortByCollator(Virtual);
  TableNames << Plain << Virtual;
  if (Flags) {
    // The numbers are appended in the same order and amount as the names one line above.
    Flags->append(QList<int>(Plain.size(), 0));
    Flags->append(QList<int>(Virtual.size(), 1));
  }
}

void TDLSQLiteDatabase::GetTableNames(QStringList &List, bool SystemTables) {
  // A copy, since the statements run inside the loop could lead to a refresh of the schema list
  // while it is being walked.
  const QStringList Schemas = FSchemaNames;
  for (const QString &Schema : Schemas)
    GetTableNames(Schema, List, SystemTables, false, true);
}

// Shared by views and triggers. The names are qualified first and then sorted without regard to
// their quotes; the result is appended to what the list already holds.
void TDLSQLiteDatabase::AddSortedNamesOfType(const QString &DatabaseName, const QString &Type, QStringList &Names,
                                             bool Qualified) {
  const QString Schema = SchemaOrMain(DatabaseName);
  if (!TempSchemaReadable(Schema))
    return;
  QStringList Found =
      QueryColumn(QStringLiteral("select name from %1 where type = ?").arg(CatalogTable(Schema)), {Type});
  for (QString &Name : Found)
    Name = Qualify(Schema, Name, Qualified);
  SortUnquoted(Found);
  Names << Found;
}

void TDLSQLiteDatabase::GetViewNames(const QString &DatabaseName,
                                     QStringList &ViewNames,
                                     bool QualifyViewNames) {
  AddSortedNamesOfType(DatabaseName, QStringLiteral("view"), ViewNames, QualifyViewNames);
}

void TDLSQLiteDatabase::GetViewNames(QStringList &List) {
  const QStringList Schemas = FSchemaNames;
  for (const QString &Schema : Schemas)
    GetViewNames(Schema, List, true);
}

void TDLSQLiteDatabase::GetTriggerNames(const QString &DatabaseName,
                                        QStringList &TriggerNames,
                                        bool QualifyTriggerNames) {
  AddSortedNamesOfType(DatabaseName, QStringLiteral("trigger"), TriggerNames, QualifyTriggerNames);
}

void TDLSQLiteDatabase::GetTriggerNames(QStringList &List) {
  const QStringList Schemas = FSchemaNames;
  for (const QString &Schema : Schemas)
    GetTriggerNames(Schema, List, true);
}

// Lists the triggers stored in the table's own schema. Temporary triggers on the same table are
// stored in the temp schema and come from GetTemporaryTriggerNames.
void TDLSQLiteDatabase::GetTriggerNames(const QString &TableName,
                                        QStringList &TriggerNames) {
  CheckConnected();
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  if (!IsAttachedSchema(Schema))
    return;
  // An unqualified name is resolved first, so the triggers come from the schema the engine would
  // take the table from.
  Schema = TableSchema(Schema, Name);
  if (SameIdentifier(Schema, QStringLiteral("temp")))
    return;
  TriggerNames << QueryColumn(
      QStringLiteral(
          "select name from %1 where tbl_name = ? collate nocase and "
          "type = 'trigger'")
          .arg(QuoteRawObjectName(Schema, QStringLiteral("sqlite_master"))),
      {Name});
}

// A temporary trigger may act on a table of any schema, but the catalog stores only the table's
// bare name. The trigger's text tells which of several tables with that name is meant.
void TDLSQLiteDatabase::GetTemporaryTriggerNames(const QString &TableName,
                                                 QStringList &TriggerNames) {
  CheckConnected();
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  // Asking for the list does not create the temp schema; reading its catalog table would.
  if (!ContainsIdentifier(LookupSchemas(QString()), QStringLiteral("temp")))
    return;
  Schema = TableSchema(Schema, Name);
  const QStringList Candidates = QueryColumn(
      QStringLiteral("select name from sqlite_temp_master where tbl_name = ? "
                     "collate nocase and type = 'trigger'"),
      {Name});
  if (SameIdentifier(Schema, QStringLiteral("temp"))) {
    TriggerNames << Candidates;
    return;
  }
  for (const QString &Candidate : Candidates) {
    QString TargetSchema, Target;
    const QString DDL = GetTriggerDDL(QString(), Candidate, true);
    // A trigger's unqualified table was resolved when the trigger was made, as any unqualified name is.
    if (TriggerTarget(DDL, TargetSchema, Target) && SameIdentifier(TableSchema(TargetSchema, Target), Schema))
      TriggerNames << Candidate;
  }
}

// True when the object exists; its text may be empty then, as for the indexes the engine makes by
// itself. A name that is not found is not remembered, so a later look finds it once it was
// created.
bool TDLSQLiteDatabase::LookupDDL(const QString &Schema, const QString &Name,
                                  QString &DDL) {
  const QString Key =
      QuoteRawName(Schema) + QLatin1Char('|') + QuoteRawName(Name);
  // Comes before the lookup, since it may empty the cache when a schema has changed.
  CheckDDLCache();
  if (auto It = FDDLCache.constFind(Key); It != FDDLCache.constEnd()) {
    DDL = *It;
    return true;
  }
  const QString SQL =
      QStringLiteral(
          "select coalesce(sql, '') from %1 where name = ? collate nocase")
          .arg(CatalogTable(Schema));
  const QStringList Rows = QueryColumn(SQL, {Name});
  if (Rows.isEmpty())
    return false;
  DDL = Rows.first();
  FDDLCache.insert(Key, DDL);
  return true;
}

// The first schema in the engine's own order that knows the name wins, so an unqualified name
// gives the object the engine would use. A missing object gives a null string.
QString TDLSQLiteDatabase::GetObjectDDL(const QString &OwnerName,
                                        const QString &ObjectName) {
  CheckConnected();
  QString Schema, Name;
  SplitObjectName(ObjectName, Schema, Name);
  if (!OwnerName.isEmpty()) {
    // The object lives in the schema of the table that owns it, wherever that unqualified name leads.
    QString OwnerObject;
    SplitObjectName(OwnerName, Schema, OwnerObject);
    Schema = TableSchema(Schema, OwnerObject);
  }
  if (Name.isEmpty() || !IsAttachedSchema(Schema))
    return QString();
  QString DDL;
  for (const QString &S : LookupSchemas(Schema))
    if (LookupDDL(S, Name, DDL))
      return DDL;
  return QString();
}

// Limits the search to triggers, whose names may equal a table's. With IsTemporary the temp schema
// replaces the one that the owner or the name suggests.
QString TDLSQLiteDatabase::GetTriggerDDL(const QString &OwnerName,
                                         const QString &ObjectName,
                                         bool IsTemporary) {
  CheckConnected();
  QString Schema, Name;
  SplitObjectName(ObjectName, Schema, Name);
  if (!OwnerName.isEmpty()) {
    QString OwnerObject;
    SplitObjectName(OwnerName, Schema, OwnerObject);
    Schema = TableSchema(Schema, OwnerObject);
  }
  if (IsTemporary)
    Schema = QStringLiteral("temp");
  const QStringList Schemas = LookupSchemas(QString());
  const QStringList Candidates = Schema.isEmpty() ? Schemas : QStringList{Schema};
  for (const QString &S : Candidates) {
    // Only a schema the engine lists is read: reading sqlite_temp_master would create the temp schema.
    if (!ContainsIdentifier(Schemas, S))
      continue;
    const QStringList Rows =
        QueryColumn(QStringLiteral("select coalesce(sql, '') from %1 where name "
                                   "= ? collate nocase and type = 'trigger'")
                        .arg(CatalogTable(S)),
                    {Name});
    if (!Rows.isEmpty())
      return Rows.first();
  }
  return QString();
}

bool TDLSQLiteDatabase::TableExists(const QString &TableName) {
  if (!GetConnected())
    return false;
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  // The catalog tables are not listed in the catalog.
  if (SameIdentifier(SchemaOrMain(Schema), QStringLiteral("main")) &&
      (SameIdentifier(Name, QStringLiteral("sqlite_master")) ||
       SameIdentifier(Name, QStringLiteral("sqlite_temp_master"))))
    return true;
  if (Name.isEmpty() || !IsAttachedSchema(Schema))
    return false;
  // The first schema that has a table or view of that name is the one the name means.
  for (const QString &S : LookupSchemas(Schema)) {
    if (CatalogHas(S, Name, "table"))
      return true;
    // An unqualified name stops at the first schema that has a table or a view of that name. A
    // view in temp hides a table in main, so the name then means no table. With the schema written
    // out there is nothing to hide.
    if (Schema.isEmpty() && CatalogHas(S, Name, "view"))
      return false;
  }
  return false;
}

// The mirror image of TableExists: here a table found earlier hides a view of a later schema.
bool TDLSQLiteDatabase::ViewExists(const QString &ViewName) {
  if (!GetConnected())
    return false;
  QString Schema, Name;
  SplitObjectName(ViewName, Schema, Name);
  if (Name.isEmpty() || !IsAttachedSchema(Schema))
    return false;
  for (const QString &S : LookupSchemas(Schema)) {
    if (CatalogHas(S, Name, "view"))
      return true;
    if (Schema.isEmpty() && CatalogHas(S, Name, "table"))
      return false;
  }
  return false;
}

// Asks for any kind of object, so tables, views, indexes and triggers count alike. It raises when
// disconnected, where TableExists answers false.
bool TDLSQLiteDatabase::ObjectExists(const QString &ObjectName) {
  CheckConnected();
  QString Schema, Name;
  SplitObjectName(ObjectName, Schema, Name);
  if (Name.isEmpty() || !IsAttachedSchema(Schema))
    return false;
  for (const QString &S : LookupSchemas(Schema))
    if (!QueryColumn(
             QStringLiteral("select name from %1 where name = ? collate nocase")
                 .arg(CatalogTable(S)),
             {Name})
             .isEmpty())
      return true;
  return false;
}

// Judges by the written schema alone and does not ask the catalog: "temp.t" counts, and a plain
// "t" that leads to a temporary table does not.
bool TDLSQLiteDatabase::IsTemporaryTable(const QString &TableName) const {
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  return SameIdentifier(Schema, QStringLiteral("temp"));
}

bool TDLSQLiteDatabase::IsTemporaryView(const QString &ViewName) const {
  return IsTemporaryTable(ViewName);
}

bool TDLSQLiteDatabase::IsTempTrigger(const QString &TriggerName) {
  QString Schema, Name;
  SplitObjectName(TriggerName, Schema, Name);
  return ContainsIdentifier(LookupSchemas(QString()), QStringLiteral("temp")) &&
         CatalogHas(QStringLiteral("temp"), Name, "trigger");
}

bool TDLSQLiteDatabase::IsVirtualTable(const QString &TableName) {
  QString Module;
  return IsVirtualTable(TableName, Module);
}

// Read from the object's own text, so a name that does not exist gives an empty module and false.
bool TDLSQLiteDatabase::IsVirtualTable(const QString &TableName,
                                       QString &ModuleName) {
  ModuleName = VirtualTableModule(GetObjectDDL(QString(), TableName));
  return !ModuleName.isEmpty();
}

bool TDLSQLiteDatabase::IsFtsVirtualTable(const QString &TableName) {
  QString Module;
  if (!IsVirtualTable(TableName, Module))
    return false;
  return Module.compare(QLatin1String("fts3"), Qt::CaseInsensitive) == 0 ||
         Module.compare(QLatin1String("fts4"), Qt::CaseInsensitive) == 0 ||
         Module.compare(QLatin1String("fts5"), Qt::CaseInsensitive) == 0;
}

bool TDLSQLiteDatabase::IsShadowTable(const QString &TableName, bool Rtree) {
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  // The rule is the one GetTableNames uses, but the module is looked up per name here. The base
  // name gets the schema of the asked table, because both are stored in the same schema.
  return IsShadowName(Name, Rtree, [&](const QString &Base) {
    QString Module;
    IsVirtualTable(QuoteRawObjectName(Schema, Base), Module);
    return Module;
  });
}

bool TDLSQLiteDatabase::IsFtsShadowTable(const QString &TableName) {
  return IsShadowTable(TableName, false);
}

bool TDLSQLiteDatabase::IsRtreeShadowTable(const QString &TableName) {
  return IsShadowTable(TableName, true);
}

// Looks at the first seven characters as given, so the name has to come without a schema and
// without quotes.
bool TDLSQLiteDatabase::IsSystemTable(const QString &TableName) {
  return TableName.left(7).toLower() == QLatin1String("sqlite_");
}

// A missing object has no text and counts as a table with a rowid here; callers first make sure
// that it is a table.
bool TDLSQLiteDatabase::IsWithoutRowID(const QString &TableName) {
  const QString DDL = GetObjectDDL(QString(), TableName);
  return !DDL.isEmpty() && DeclaresWithoutRowID(DDL);
}

bool TDLSQLiteDatabase::HasInsteadOfTrigger(const QString &ViewName) {
  if (!GetConnected())
    return false;
  QString Schema, Name;
  SplitObjectName(ViewName, Schema, Name);
  if (Name.isEmpty() || !IsAttachedSchema(Schema))
    return false;
  // Temporary triggers may act on a view of any schema.
  QStringList Schemas = LookupSchemas(Schema);
  const QString Temp = QStringLiteral("temp");
  if (!ContainsIdentifier(Schemas, Temp) && ContainsIdentifier(LookupSchemas(QString()), Temp))
    Schemas << Temp;
  for (const QString &S : std::as_const(Schemas)) {
    const QStringList Texts =
        QueryColumn(QStringLiteral("select sql from %1 where type = 'trigger' and tbl_name = ? collate nocase")
                        .arg(CatalogTable(S)),
                    {Name});
    // The catalog gives each trigger on that name. One INSTEAD OF trigger is enough to let rows of
    // the view be written.
    for (const QString &Text : Texts)
      if (IsInsteadOfTrigger(Text))
        return true;
  }
  return false;
}

bool TDLSQLiteDatabase::CanModifyTable(const QString &TableName) {
  return !IsSystemTable(TableName) && !IsFtsShadowTable(TableName) &&
         !IsRtreeShadowTable(TableName);
}

QString TDLSQLiteDatabase::GetUniqueTableName(const QString &DatabaseName,
                                              const QString &Prefix) {
  // Counts up from 1 to the first free name: with "t1" and "t2" present, the prefix "t" gives
  // "t3". The name is not reserved, so it should be used at once.
  for (int K = 1;; ++K) {
    const QString Name = Prefix + QString::number(K);
    if (!TableExists(QuoteRawObjectName(DatabaseName, Name)))
      return Name;
  }
}

// Decides whether a text is opened as a cursor, which may be stepped again for each page, or run
// once. Anything that writes must answer false, since a repeated step would repeat the write.
bool TDLSQLiteDatabase::HasSQLCursor(const QString &SQL) {
  const TSQLStatementFacts Facts = ReadStatementFacts(SQL);
  switch (Facts.Command) {
  case scExplain:
    return true;
  case scSelect: {
    TTokenizer Tokens;
    Tokens.SetText(SQL);
    // A query by its form only: calling this function registers a collation, so it is run once
    // like a command. A lone word cannot be a query either.
    if (Tokens.TokenCount() < 2 || Tokens.GetTokens(1)->FValue.compare(QLatin1String("icu_load_collation"),
                                                                        Qt::CaseInsensitive) == 0)
      return false;
    // A WITH clause may lead to a statement that writes; one that does not prepare is left to its run.
    return ProbeStatement(SQL, false) != TStatementProbe::Writes;
  }
  case scPragma:
    // Preparing alone applies many settings, so a pragma that changes something is not even prepared.
    if (PragmaChangesSomething(Facts))
      return false;
    return ProbeStatement(SQL, false) != TStatementProbe::Writes;
  case scUnknown:
    // The text is of no known kind, so a prepare that fails raises here and the user sees the
    // engine's own message.
    return ProbeStatement(SQL, true) == TStatementProbe::ReadsRows;
  default:
    // Every other kind runs by its own execution, INSERT, UPDATE and DELETE with RETURNING included.
    return false;
  }
}

// For statements such as "insert ... returning id": they give rows, but may run only once, so
// their rows have to be kept as they come.
bool TDLSQLiteDatabase::ReturnsRowsOnce(const QString &SQL) {
  // Only a RETURNING clause makes a statement that writes give rows: without the word nothing is prepared.
  if (!SQL.contains(QLatin1String("returning"), Qt::CaseInsensitive) || !GetConnected() ||
      ReadStatementFacts(SQL).Command == scPragma)
    return false;
  sqlite3_stmt *Stmt = nullptr;
  if (PrepareStatement(SQL, Stmt) == SQLITE_OK && Stmt) {
    const bool Result = !StatementOnlyReads(Stmt, false) && FSQLite3Driver->sqlite3_column_count(Stmt) > 0;
    FSQLite3Driver->sqlite3_finalize(Stmt);
    return Result;
  }
  if (Stmt)
    FSQLite3Driver->sqlite3_finalize(Stmt);
  // The text does not prepare now, perhaps because its table is created later in the script. The
  // word then has to stand as a token, so that a 'returning' inside a string does not count.
  TTokenizer Tokens;
  Tokens.SetText(SQL);
  for (qsizetype Index = 0; Index < Tokens.TokenCount(); ++Index)
    if (IsWord(Tokens.GetTokens(Index), QLatin1String("returning")))
      return true;
  return false;
}

// Prepares without stepping and classifies: writes, reads with rows, or reads without. Checked
// decides what a bad text does: raise, or answer Unknown.
TDLSQLiteDatabase::TStatementProbe TDLSQLiteDatabase::ProbeStatement(const QString &SQL, bool Checked) {
  if (!Checked && !GetConnected())
    return TStatementProbe::Unknown;
  CheckConnected();
  // What a statement does depends on the schema only: kept with the catalog answers.
  const bool Usable = CatalogCacheUsable();
  const QString Key = QStringLiteral("probe") + QChar(0x1F) + SQL;
  if (Usable)
    if (const auto Found = FCatalogProbes.constFind(Key); Found != FCatalogProbes.constEnd())
      return static_cast<TStatementProbe>(*Found);
  sqlite3_stmt *Stmt = nullptr;
  if (Checked) {
    PrepareStatementChecked(SQL, Stmt);
  } else if (PrepareStatement(SQL, Stmt) != SQLITE_OK) {
    if (Stmt)
      FSQLite3Driver->sqlite3_finalize(Stmt);
    // Not remembered, unlike the other answers: the same text may prepare later.
    return TStatementProbe::Unknown;
  }
  if (!Stmt)
    return TStatementProbe::Unknown;
  // Starts with the answer that forbids the most and is relaxed only when the engine confirms that
  // the statement reads.
  TStatementProbe Result = TStatementProbe::Writes;
  if (StatementOnlyReads(Stmt, false))
    Result = FSQLite3Driver->sqlite3_column_count(Stmt) > 0 ? TStatementProbe::ReadsRows
                                                               : TStatementProbe::ReadsNoRows;
  FSQLite3Driver->sqlite3_finalize(Stmt);
  if (Usable)
    FCatalogProbes.insert(Key, static_cast<int>(Result));
  return Result;
}

bool TDLSQLiteDatabase::StatementOnlyReads(sqlite3_stmt *Stmt, bool Explain) const {
  // EXPLAIN lists the program of a statement without running it, whatever that statement does. An engine
  // that cannot tell is trusted with nothing else.
  if (Explain)
    return true;
  return FSQLite3Driver->sqlite3_stmt_readonly && FSQLite3Driver->sqlite3_stmt_readonly(Stmt) != 0;
}

bool TDLSQLiteDatabase::PragmaChangesSomething(const TSQLStatementFacts &Facts) {
  // Pragmas whose argument only names what to read.
  static const char *const ReadsWithArgument[] = {
      "table_info",      "table_xinfo", "table_list",      "index_info", "index_xinfo", "index_list",
      "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check",
  };
  // Pragmas that act without an argument.
  static const char *const ActsWithoutArgument[] = {
      "optimize", "shrink_memory", "wal_checkpoint", "incremental_vacuum", "cipher_migrate",
  };
  const auto Named = [&Facts](const char *Name) {
    return Facts.PragmaName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
  };
  if (std::any_of(std::begin(ActsWithoutArgument), std::end(ActsWithoutArgument), Named))
    return true;
  return !Facts.PragmaValue.isEmpty() &&
         std::none_of(std::begin(ReadsWithArgument), std::end(ReadsWithArgument), Named);
}

// Counts the rows a text would give, without running something that writes. The quick way lets the
// engine count in a subquery; if that fails, the rows are stepped one by one.
qint64 TDLSQLiteDatabase::CountRows(const QString &SQL) {
  CheckConnected();
  const TSQLStatementFacts Facts = ReadStatementFacts(SQL);
  if (Facts.Command == scPragma && PragmaChangesSomething(Facts))
    return 0;
  if (Facts.Command == scSelect) {
    try {
      bool Ok = false;
      // The line break before the closing parenthesis ends a "--" comment at the end of the text,
      // which would otherwise swallow the parenthesis.
      const qint64 Count =
          GetStringValue(QStringLiteral("select count(*) from (%1\n)").arg(SQL))
              .toLongLong(&Ok);
      if (Ok && Count >= 0)
        return Count;
    } catch (const Exception &) {
      // The text does not nest as a subquery (a trailing semicolon or comment):
      // count by stepping.
    }
  }
  sqlite3_stmt *Stmt = nullptr;
  PrepareStatementChecked(SQL, Stmt);
  if (!Stmt)
    return 0;
  // A statement that writes is run once, by its own execution, never to be counted.
  if (!StatementOnlyReads(Stmt, Facts.Command == scExplain)) {
    FSQLite3Driver->sqlite3_finalize(Stmt);
    return 0;
  }
  qint64 Rows = 0;
  try {
    while (CheckError(FSQLite3Driver->sqlite3_step(Stmt), SQL) == SQLITE_ROW)
      ++Rows;
  } catch (...) {
    FSQLite3Driver->sqlite3_finalize(Stmt);
    throw;
  }
  FSQLite3Driver->sqlite3_finalize(Stmt);
  return Rows;
}

qint64 TDLSQLiteDatabase::GetRecordCount(const QString &SQL) {
  return HasSQLCursor(SQL) ? CountRows(SQL) : 0;
}

bool TDLSQLiteDatabase::IsSelectSQL(const QString &SQL) {
  return TSQLiteParser::GetParser(SQL)->IsSelectSQL();
}

bool TDLSQLiteDatabase::IsSimpleSelect(const QString &SQL) {
  return TSQLiteParser::GetParser(SQL)->IsSimpleSelect();
}

bool TDLSQLiteDatabase::HasOrderBy(const QString &SQL) {
  return TSQLiteParser::GetParser(SQL)->HasOrderBy();
}

void TDLSQLiteDatabase::GetValues(const QString &SQL, QStringList &Values) {
  CheckConnected();
  GetColumnValues(SQL, Values, 0);
}

std::shared_ptr<IRecordSet>
TDLSQLiteDatabase::GetRecordSet(const QString &SQL) {
  // Returned empty when the text holds no statement, so callers get a record set in every case.
  auto Result = NewRecordSet();
  // The handle owns the statement, so an exception in the loop below finalizes it without a try
  // block here. Of a script only the first statement is read.
  auto Handle = CreateSQLHandle(SQL);
  Prepare(Handle.get());
  auto *Own = static_cast<TSQLiteSQLHandle *>(Handle.get());
  sqlite3_stmt *Stmt = Own->Statement();
  if (!Stmt)
    return Result;
  const int Columns = FSQLite3Driver->sqlite3_column_count(Stmt);
  for (int C = 0; C < Columns; ++C)
    Result->AddField(QString(static_cast<const QChar *>(
        FSQLite3Driver->sqlite3_column_name16(Stmt, C))));
  while (CheckError(FSQLite3Driver->sqlite3_step(Stmt),
                    Handle->CurrentStatement()) == SQLITE_ROW) {
    Result->Append();
    const int Row = Result->GetRecordCount() - 1;
    for (int C = 0; C < Columns; ++C) {
      const auto *Text = static_cast<const QChar *>(
          FSQLite3Driver->sqlite3_column_text16(Stmt, C));
      // A NULL leaves the cell as Append made it.
      if (Text)
        Result->SetValue(
            Row, C,
            QString(Text, FSQLite3Driver->sqlite3_column_bytes16(Stmt, C) / 2));
    }
  }
  return Result;
}

void TDLSQLiteDatabase::GetCollations(const QString &DatabaseName,
                                      QStringList &Collations) {
  const QString SQL = DatabaseName.isEmpty()
                          ? QStringLiteral("pragma collation_list")
                          : QStringLiteral("pragma %1.collation_list")
                                .arg(QuoteRawName(DatabaseName));
  auto Set = GetRecordSet(SQL);
  QStringList Names;
  for (int Row = 0; Row < Set->GetRecordCount(); ++Row)
    Names.append(Set->GetValueByName(Row, QStringLiteral("name")));
  SortByCollator(Names);
  Collations << Names;
}

void TDLSQLiteDatabase::GetDatabaseNames(QStringList &List) const {
  List.clear();
  if (GetConnected())
    List = FSchemaNames;
}

// True only for a clear yes from the engine. An unknown schema, a missing connection and a library
// without the function all answer false.
bool TDLSQLiteDatabase::DatabaseReadOnly(const QString &Database) const {
  if (!FDB || !FSQLite3Driver->sqlite3_db_readonly)
    return false;
  return FSQLite3Driver->sqlite3_db_readonly(
             FDB, Database.toUtf8().constData()) == 1;
}

bool TDLSQLiteDatabase::Exists() const {
  return FFileName.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) ==
             0 ||
         QFileInfo::exists(FFileName);
}

TSQLiteTextEncoding TDLSQLiteDatabase::Encoding() {
  CheckConnected();
  // Asked once and then kept, because LoadRecords needs it for each page. DoAfterExecute and
  // OpenDatabase set it back to -1 when it may have changed.
  if (FEncoding < 0) {
    const QString Name = FDatabaseParams->Encoding();
    if (Name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
      FEncoding = teUTF8;
    else if (Name.compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0 ||
             Name.compare(QLatin1String("UTF-16le"), Qt::CaseInsensitive) == 0)
      FEncoding = teUTF16LE;
    else
      FEncoding = teUTF16BE;
  }
  return static_cast<TSQLiteTextEncoding>(FEncoding);
}

// Compares with the marks set at connect and at commit: more changed rows than then, or another
// schema version, means that something is not committed.
bool TDLSQLiteDatabase::HasPendingChanges() {
  return GetTotalChanges() > FCommittedChanges ||
         GetSchemaVersion() != FCommittedSchemaVersion;
}

// ---------------------------------------------------------------------------------------------------------
// Index information
// ---------------------------------------------------------------------------------------------------------

QString TDLSQLiteDatabase::TableSchema(const QString &Schema,
                                       const QString &Name) {
  // A written schema is taken as it is. Otherwise the engine's search order decides; a name found
  // nowhere is given to main, where the following query simply finds nothing.
  if (!Schema.isEmpty())
    return Schema;
  for (const QString &S : LookupSchemas(Schema))
    if (CatalogHas(S, Name, "table") || CatalogHas(S, Name, "view"))
      return S;
  return QStringLiteral("main");
}

std::shared_ptr<IRecordSet>
TDLSQLiteDatabase::TablePragma(const QString &Pragma, const QString &TableName,
                               QString *Name) {
  QString Schema, Object;
  SplitObjectName(TableName, Schema, Object);
  Schema = TableSchema(Schema, Object);
  if (Name)
    *Name = Object;
  return CatalogRecordSet(
      QStringLiteral("pragma %1.%2(%3)").arg(QuoteRawName(Schema), Pragma, QuoteRawName(Object)));
}

std::shared_ptr<IRecordSet> TDLSQLiteDatabase::CatalogRecordSet(const QString &SQL) {
  const bool Usable = CatalogCacheUsable();
  std::shared_ptr<IRecordSet> Kept;
  if (Usable)
    Kept = FCatalogPragmas.value(SQL);
  if (!Kept) {
    Kept = GetRecordSet(SQL);
    // Without a usable cache the fresh record set belongs to the caller alone and needs no copy.
    if (!Usable)
      return Kept;
    FCatalogPragmas.insert(SQL, Kept);
  }
  // A copy: the caller may change its record set.
  auto Result = NewRecordSet();
  Result->GetNames() = Kept->GetNames();
  Result->GetRecs() = Kept->GetRecs();
  return Result;
}

namespace {

// The primary-key columns of a table_info answer, in key order.
QStringList KeyColumns(IRecordSet &TableInfo) {
  std::vector<std::pair<int, QString>> Keys;
  for (int Row = 0; Row < TableInfo.GetRecordCount(); ++Row) {
    // The pk column holds the position within the key, counted from 1, and 0 for other columns.
    // For a key (b, a), a has 2 and b has 1, so the result is b, a whatever the order in the
    // table.
    const int Position =
        TableInfo.GetValueByName(Row, QStringLiteral("pk")).toInt();
    if (Position != 0)
      Keys.emplace_back(Position,
                        TableInfo.GetValueByName(Row, QStringLiteral("name")));
  }
  std::stable_sort(Keys.begin(), Keys.end(), [](const auto &A, const auto &B) {
    return A.first < B.first;
  });
  QStringList Result;
  for (const auto &Key : Keys)
    Result.append(Key.second);
  return Result;
}

// The column of a lone INTEGER primary key, which the engine keeps as the
// rowid; empty otherwise.
QString RowIDKey(IRecordSet &TableInfo, IRecordSet &IndexList) {
  // Counts the key columns and remembers the one of type INTEGER. The type must be exactly that
  // word in any case: a key of type INT is stored in an index and is no rowid.
  QString Column;
  int Count = 0;
  for (int Row = 0; Row < TableInfo.GetRecordCount(); ++Row)
    if (TableInfo.GetValueByName(Row, QStringLiteral("pk")) !=
        QLatin1String("0")) {
      ++Count;
      if (TableInfo.GetValueByName(Row, QStringLiteral("type")).toUpper() ==
          QLatin1String("INTEGER"))
        Column = TableInfo.GetValueByName(Row, QStringLiteral("name"));
    }
  // No key at all, or one made of several columns, is no alias of the rowid.
  if (Count != 1)
    return QString();
  // INTEGER PRIMARY KEY DESC and WITHOUT ROWID tables keep their key in an
  // index of their own.
  for (int Row = 0; Row < IndexList.GetRecordCount(); ++Row)
    if (IndexList.GetValueByName(Row, QStringLiteral("origin")) ==
        QLatin1String("pk"))
      return QString();
  return Column;
}

// The origin column says what created an index: "pk" stands for the PRIMARY KEY clause.
bool IsPrimaryIndex(IRecordSet &IndexList, int Row) {
  return IndexList.GetValueByName(Row, QStringLiteral("origin")) ==
         QLatin1String("pk");
}

} // namespace

void TDLSQLiteDatabase::GetIndexNames(const QString &TableName,
                                      QStringList &IndexNames) {
  CheckConnected();
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  if (!IsAttachedSchema(Schema))
    return;
  // All indexes of the table, the automatic ones included. GetIndexes with a string list leaves
  // those out.
  IndexNames << QueryColumn(
      QStringLiteral("select name from %1 where tbl_name = ? collate nocase "
                     "and type = 'index'")
          .arg(CatalogTable(TableSchema(Schema, Name))),
      {Name});
}

void TDLSQLiteDatabase::GetIndexNames(const QString &DatabaseName,
                                      QStringList &IndexNames,
                                      bool SystemIndexes,
                                      bool QualifyIndexNames) {
  const QString Schema = SchemaOrMain(DatabaseName);
  if (!TempSchemaReadable(Schema))
    return;
  QString SQL = QStringLiteral("select name from %1 where type = 'index'")
                    .arg(CatalogTable(Schema));
  if (!SystemIndexes)
    SQL += QStringLiteral(" and substr(lower(name), 1, 7) <> 'sqlite_'");
  QStringList Names = QueryColumn(SQL, {});
  for (QString &Name : Names)
    Name = Qualify(Schema, Name, QualifyIndexNames);
  SortByCollator(Names);
  IndexNames << Names;
}

void TDLSQLiteDatabase::GetIndexNames(QStringList &List, bool SystemIndexes) {
  const QStringList Schemas = FSchemaNames;
  for (const QString &Schema : Schemas)
    GetIndexNames(Schema, List, SystemIndexes, true);
}

void TDLSQLiteDatabase::GetIndexes(const QString &TableName,
                                   QStringList &Indexes) {
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  if (!IsAttachedSchema(Schema))
    return;
  // An index the engine made for a UNIQUE or PRIMARY KEY clause has no SQL text. It cannot be
  // dropped or created by itself, so it is not listed here.
  Indexes << QueryColumn(QStringLiteral("select name from %1 where tbl_name = "
                                        "? collate nocase and type = 'index' "
                                        "and sql is not null")
                             .arg(CatalogTable(TableSchema(Schema, Name))),
                         {Name});
}

void TDLSQLiteDatabase::GetIndexes(const QString &TableName,
                                   TIndexRecordArray &IndexRecs) {
  IndexRecs.clear();
  auto TableInfo = TablePragma(QStringLiteral("table_info"), TableName);
  auto IndexList = TablePragma(QStringLiteral("index_list"), TableName);
  if (TableInfo->GetRecordCount() == 0)
    return;
  // A rowid key has no index of its own, so an entry without a name stands for it. GetIndexFields
  // answers an empty name with the key columns.
  if (!RowIDKey(*TableInfo, *IndexList).isEmpty())
    IndexRecs.push_back({QString(), TIndexOptions(ixPrimary) | ixUnique});
  for (int Row = 0; Row < IndexList->GetRecordCount(); ++Row) {
    TIndexOptions Options;
    if (IsPrimaryIndex(*IndexList, Row))
      Options |= ixPrimary;
    if (IndexList->GetValueByName(Row, QStringLiteral("unique")) ==
        QLatin1String("1"))
      Options |= ixUnique;
    IndexRecs.push_back({IndexList->GetValueByName(Row, QStringLiteral("name")), Options,
                         IndexList->GetValueByName(Row, QStringLiteral("partial")) == QLatin1String("1")});
  }
  QCollator Collator;
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Primary keys come first, the rest follows by name. GetFieldInfoFromSQL takes the first fitting
  // index, so this order makes it prefer the primary key.
  std::stable_sort(IndexRecs.begin(), IndexRecs.end(),
                   [&](const TIndexRecord &A, const TIndexRecord &B) {
                     const bool PA = A.Options.testFlag(ixPrimary),
                                PB = B.Options.testFlag(ixPrimary);
                     if (PA != PB)
                       return PA;
                     return Collator.compare(A.IndexName, B.IndexName) < 0;
                   });
}

void TDLSQLiteDatabase::GetIndexFields(const QString &TableName,
                                       const QString &IndexName,
                                       QStringList &Fields) {
  // An empty name asks for the primary key, which is read from the table's columns because a rowid
  // key has no index.
  if (IndexName.isEmpty()) {
    auto TableInfo = TablePragma(QStringLiteral("table_info"), TableName);
    Fields << KeyColumns(*TableInfo);
    if (TableInfo->GetRecordCount() > 0)
      return;
  }
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  Schema = TableSchema(Schema, Name);
  auto IndexInfo = GetRecordSet(
      QStringLiteral("pragma %1.index_info(%2)")
          .arg(QuoteRawName(Schema), QuoteRawName(IndexName)));
  for (int Row = 0; Row < IndexInfo->GetRecordCount(); ++Row)
    Fields << IndexInfo->GetValueByName(Row, QStringLiteral("name"));
}

void TDLSQLiteDatabase::UpdateIndexDefs(const QString &TableName,
                                        TIndexDefs &IndexDefs) {
  IndexDefs.Clear();
  auto TableInfo = TablePragma(QStringLiteral("table_info"), TableName);
  auto IndexList = TablePragma(QStringLiteral("index_list"), TableName);
  const QString PKField = RowIDKey(*TableInfo, *IndexList);
  // The nameless definition stands for the rowid key, as in GetIndexes, and its columns are given
  // directly.
  if (!PKField.isEmpty())
    IndexDefs.Add(QString(), PKField, TIndexOptions(ixPrimary) | ixUnique);
  for (int Row = 0; Row < IndexList->GetRecordCount(); ++Row) {
    TIndexOptions Options;
    if (IndexList->GetValueByName(Row, QStringLiteral("unique")) ==
        QLatin1String("1"))
      Options |= ixUnique;
    if (IsPrimaryIndex(*IndexList, Row))
      Options |= ixPrimary;
    const QString Name = IndexList->GetValueByName(Row, QStringLiteral("name"));
    QStringList Columns;
    GetIndexFields(TableName, Name, Columns);
    // The columns are joined by semicolons in index order, the form in which lists of field names
    // are written in this code.
    IndexDefs.Add(Name, Columns.join(QLatin1Char(';')), Options);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Field information
// ---------------------------------------------------------------------------------------------------------

TSQLiteFieldDef::TSQLiteFieldDef(TFieldDefs *Owner) : TFieldDef(Owner) {}

// -1 stands for "no scale declared", which differs from a declared scale of 0.
TSQLiteFieldDef::TSQLiteFieldDef(TFieldDefs *Owner, const QString &Name, TFieldType DataType, int Size,
                                 bool Required, int FieldNo)
    : TFieldDef(Owner, Name, DataType, Size, Required, FieldNo), FScale(-1) {}

TSQLiteFieldDef::~TSQLiteFieldDef() = default;

// These two overrides make the list create definitions of the SQLite kind. InitializeFieldDefs
// finds them by a cast and stores the scale and the declared type there.
std::unique_ptr<TFieldDef> TSQLiteFieldDefs::NewFieldDef() { return std::make_unique<TSQLiteFieldDef>(this); }

std::unique_ptr<TFieldDef> TSQLiteFieldDefs::NewFieldDef(const QString &Name, TFieldType DataType, int Size,
                                                         bool Required, int FieldNo) {
  return std::make_unique<TSQLiteFieldDef>(this, Name, DataType, Size, Required, FieldNo);
}

namespace {

// Names of columns and fields compare as the user reads them: case ignored by the locale.
bool SameTextLocale(const QString &A, const QString &B) {
  static const QCollator Collator = [] {
    QCollator C;
    C.setCaseSensitivity(Qt::CaseInsensitive);
    return C;
  }();
  return Collator.compare(A, B) == 0;
}

bool ContainsLocale(const QStringList &List, const QString &Name) {
  return std::any_of(List.begin(), List.end(), [&](const QString &Item) { return SameTextLocale(Item, Name); });
}

// Whether Obj's class or one of its ancestors has the simple name Name. The datasets that change what the
// connection does live in a layer above this one, so they are recognised by name.
bool InheritsClassNamed(const QObject *Obj, const char *Name) {
  if (!Obj)
    return false;
  const QLatin1String Wanted(Name);
  // Goes up from the object's own class, so a class derived from the wanted one is recognised too.
  // A null object answers false.
  for (const QMetaObject *Class = Obj->metaObject(); Class; Class = Class->superClass())
    if (ClassName(Class) == Wanted)
      return true;
  return false;
}

// Base, or Base_1, Base_2, ... when an earlier name is Base already.
template <typename Same> QString UniqueName(const QString &Base, const QStringList &Earlier, Same SameName) {
  const auto Taken = [&](const QString &Name) {
    return std::any_of(Earlier.begin(), Earlier.end(), [&](const QString &E) { return SameName(E, Name); });
  };
  // Three columns named id become id, id_1 and id_2. A suffixed name that is already taken is
  // passed over as well, so the result is unique among the earlier names.
  QString Name = Base;
  // One-pass arg: chained calls would read a "%1" or "%2" inside Base as an argument marker.
  for (int K = 1; Taken(Name); ++K)
    Name = QStringLiteral("%1_%2").arg(Base, QString::number(K));
  return Name;
}

// The types whose Size is copied from the declared type by InitializeFieldDefs. For the others the
// size stays 0, apart from GUIDs, which have a fixed one.
bool IsStringFieldTypeWithSize(TFieldType Type) {
  switch (Type) {
  case ftString:
  case ftBCD:
  case ftBytes:
  case ftVarBytes:
  case ftBlob:
  case ftMemo:
  case ftGraphic:
  case ftFmtMemo:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftWideString:
  case ftADT:
  case ftArray:
  case ftFMTBcd:
  case ftWideMemo:
    return true;
  default:
    return false;
  }
}

} // namespace

QStringList TDLSQLiteDatabase::LookupSchemas(const QString &Schema) {
  // A written schema is returned unchecked; whether it is attached is for the caller to find out.
  if (!Schema.isEmpty())
    return {Schema};
  CheckConnected();
  const bool Usable = CatalogCacheUsable();
  if (Usable && FCatalogSchemas)
    return *FCatalogSchemas;
  // The engine's own list, read afresh: only a schema it lists is asked (reading sqlite_temp_master before the
  // temp schema exists would create it), and one attached or made by any statement is never missed.
  QStringList Listed;
  sqlite3_stmt *Stmt = nullptr;
  const QString SQL = QStringLiteral("pragma database_list");
  CheckError(FSQLite3Driver->sqlite3_prepare16_v2(FDB, SQL.utf16(), static_cast<int>(SQL.size() * 2), &Stmt,
                                                  nullptr),
             SQL);
  if (Stmt) {
    while (FSQLite3Driver->sqlite3_step(Stmt) == SQLITE_ROW)
      Listed.append(
          QString::fromUtf8(reinterpret_cast<const char *>(FSQLite3Driver->sqlite3_column_text(Stmt, 1))));
    FSQLite3Driver->sqlite3_finalize(Stmt);
  }
  // An unqualified name means what the engine takes it for: temp first, then main, then the attached
  // schemas in the order they were attached (the list's order).
  QStringList Result;
  if (ContainsIdentifier(Listed, QStringLiteral("temp")))
    Result.append(QStringLiteral("temp"));
  Result.append(QStringLiteral("main"));
  for (const QString &Name : std::as_const(Listed))
    if (!SameIdentifier(Name, QStringLiteral("temp")) && !SameIdentifier(Name, QStringLiteral("main")))
      Result.append(Name);
  // Kept until the catalog answers are emptied, which happens after each statement that may write
  // and after each refresh of the list.
  if (Usable)
    FCatalogSchemas = Result;
  return Result;
}

// Describes the columns of a prepared statement without running it. The type comes from an
// existing field of the dataset if there is one, otherwise from the declared type, and stays wide
// text for expressions, which have none.
void TDLSQLiteDatabase::GetFieldRecs(const TDataSet *DataSet, TSQLHandle *SQLHandle, TFieldRecordArray &Fields) {
  CheckConnected();
  auto *Handle = static_cast<TSQLiteSQLHandle *>(SQLHandle);
  ORLO_ASSERT(Handle && Handle->Statement());
  sqlite3_stmt *Stmt = Handle->Statement();
  const int Count = FSQLite3Driver->sqlite3_column_count(Stmt);
  Fields.assign(static_cast<size_t>(std::max(Count, 0)), TFieldRecord());
  QStringList Names;
  for (int I = 0; I < Count; ++I) {
    TFieldRecord &Rec = Fields[static_cast<size_t>(I)];
    Rec.DataType = ftWideString;
    Rec.FullSQLType = ColumnText16(FSQLite3Driver->sqlite3_column_decltype16(Stmt, I));
    Rec.OriginalFieldName = ColumnText16(FSQLite3Driver->sqlite3_column_name16(Stmt, I));
    // Two columns of a join may share a name, but fields may not. The engine's name is kept beside
    // the unique one.
    Rec.FieldName = UniqueName(Rec.OriginalFieldName, Names, SameTextLocale);
    Names.append(Rec.FieldName);
  }
  // The engine does not tell from a statement whether a column is NOT NULL. For a dataset on a
  // single table this is taken from the table itself; the class is found by its name.
  if (InheritsClassNamed(DataSet, "TDLTable")) {
    TFieldRecordArray TableFields;
    GetFields(DataSet->property("TableName").toString(), TableFields);
    for (TFieldRecord &Rec : Fields)
      for (const TFieldRecord &Column : TableFields)
        if (Rec.FieldName == Column.FieldName)
          Rec.Required = Column.Required;
  }
  for (TFieldRecord &Rec : Fields) {
    Rec.Scale = -1;
    // A field the developer has set up decides type and size, so a query does not change them.
    // Precision and scale are read from the field classes that have them.
    if (const TField *Field = DataSet ? DataSet->FindField(Rec.FieldName) : nullptr) {
      Rec.DataType = Field->DataType();
      Rec.Size = Field->Size();
      if (const auto *Float = qobject_cast<const TFloatField *>(Field))
        Rec.Precision = Float->Precision();
      if (InheritsClassNamed(Field, "TDLFloatField") || InheritsClassNamed(Field, "TDLCurrencyField"))
        Rec.Scale = Field->property("Scale").toInt();
      continue;
    }
    if (!Rec.FullSQLType.isEmpty())
      ReadDeclaredType(Rec.FullSQLType, Rec.DataType, Rec.Size, Rec.Scale, &Rec.SQLType);
    Rec.Precision = Rec.Size;
  }
}

void TDLSQLiteDatabase::GetFieldsFromSQL(const QString &SQL, TFieldRecordArray &Fields) {
  CheckConnected();
  auto Handle = CreateSQLHandle(SQL);
  Prepare(Handle.get());
  // A text without a statement clears the list instead of leaving the fields of an earlier call in
  // it.
  if (!static_cast<TSQLiteSQLHandle *>(Handle.get())->Statement()) {
    Fields.clear();
    return;
  }
  GetFieldRecs(nullptr, Handle.get(), Fields);
}

// Turns the column descriptions into field definitions. The old ones are cleared first, so the
// definitions match the columns by position, which LoadRecords depends on.
void TDLSQLiteDatabase::InitializeFieldDefs(TSQLHandle *SQLHandle, TDataSet *DataSet) {
  ORLO_ASSERT(DataSet);
  TFieldDefs &Defs = DataSet->FieldDefs();
  Defs.Clear();
  TFieldRecordArray Fields;
  GetFieldRecs(DataSet, SQLHandle, Fields);
  for (const TFieldRecord &Rec : Fields) {
    TFieldType Type = Rec.DataType;
    int Size = 0;
    if (IsStringFieldTypeWithSize(Type))
      Size = Rec.Size;
    else if (Type == ftGuid)
      Size = 38;
    // Text declared without a length has no upper limit, so it becomes a memo field and is not cut
    // at some default size.
    if (Size == 0 && Type == ftString)
      Type = ftMemo;
    else if (Size == 0 && Type == ftWideString)
      Type = ftWideMemo;
    Defs.Add(Rec.FieldName, Type, Size, Rec.Required);
    TFieldDef *Def = Defs.Items(Defs.Count() - 1);
    Def->SetPrecision(Rec.Precision);
    if (auto *SQLiteDef = dynamic_cast<TSQLiteFieldDef *>(Def)) {
      SQLiteDef->SetScale(Rec.Scale);
      SQLiteDef->SetOriginalFieldName(Rec.OriginalFieldName);
      SQLiteDef->SetFullSQLType(Rec.FullSQLType);
      SQLiteDef->SetSQLType(Rec.SQLType);
      SQLiteDef->SetDefaultValue(Rec.DefaultValue);
    }
  }
}

void TDLSQLiteDatabase::GetFieldNamesFromSQL(const QString &SQL, QStringList &List) {
  List.clear();
  CheckConnected();
  sqlite3_stmt *Stmt = nullptr;
  // The prepare sits inside the try: an AfterPrepare handler may raise after the statement was made.
  try {
    PrepareStatementChecked(SQL, Stmt);
    if (!Stmt)
      return;
    const int Count = FSQLite3Driver->sqlite3_column_count(Stmt);
    for (int I = 0; I < Count; ++I)
      List.append(ColumnText16(FSQLite3Driver->sqlite3_column_name16(Stmt, I)));
  } catch (...) {
    if (Stmt)
      FSQLite3Driver->sqlite3_finalize(Stmt);
    throw;
  }
  FSQLite3Driver->sqlite3_finalize(Stmt);
}

void TDLSQLiteDatabase::GetFieldNamesFromTable(const QString &TableName, QStringList &List) {
  // The statement is prepared for its column names and never stepped, so the size of the table
  // does not matter.
  const QString SQL = QStringLiteral("select * from ") + QuoteQualifiedName(TableName);
  // A table's column names are catalog answers too.
  const bool Usable = CatalogCacheUsable();
  if (Usable)
    if (const auto Found = FCatalogRows.constFind(SQL); Found != FCatalogRows.constEnd()) {
      List = *Found;
      return;
    }
  GetFieldNamesFromSQL(SQL, List);
  if (Usable)
    FCatalogRows.insert(SQL, List);
}

void TDLSQLiteDatabase::GetFields(const QString &TableName, TFieldRecordArray &FieldRecs) {
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  // An unqualified name is looked up where the engine looks, like the other catalog look-ups.
  std::shared_ptr<IRecordSet> Info;
  for (const QString &S : LookupSchemas(Schema)) {
    // Tries the schemas in the engine's order and stops at the first that knows the table. The
    // list has at least one entry, so Info is set after the loop, perhaps without rows.
    Info = CatalogRecordSet(QStringLiteral("pragma %1.table_info(%2)").arg(QuoteRawName(S), QuoteRawName(Name)));
    if (Info->GetRecordCount() > 0)
      break;
  }
  FieldRecs.clear();
  for (int Row = 0; Row < Info->GetRecordCount(); ++Row) {
    TFieldRecord Rec;
    Rec.FieldName = Info->GetValueByName(Row, QStringLiteral("name"));
    Rec.FullSQLType = Info->GetValueByName(Row, QStringLiteral("type"));
    ReadDeclaredType(Rec.FullSQLType, Rec.DataType, Rec.Size, Rec.Scale, &Rec.SQLType);
    // 0 means that NULL is allowed; other values make the field required.
    Rec.Required = Info->GetValueByName(Row, QStringLiteral("notnull")) != QLatin1String("0");
    Rec.DefaultValue = Info->GetValueByName(Row, QStringLiteral("dflt_value"));
    FieldRecs.push_back(std::move(Rec));
  }
}

void TDLSQLiteDatabase::GetDeclaredTypes(TSQLHandle *SQLHandle, QHash<QString, QString> &DeclaredTypes) {
  DeclaredTypes.clear();
  auto *Handle = static_cast<TSQLiteSQLHandle *>(SQLHandle);
  ORLO_ASSERT(Handle && Handle->Statement());
  sqlite3_stmt *Stmt = Handle->Statement();
  const int Count = FSQLite3Driver->sqlite3_column_count(Stmt);
  // Of several result columns with the same name the last one stays in the hash.
  for (int I = 0; I < Count; ++I)
    DeclaredTypes.insert(ColumnText16(FSQLite3Driver->sqlite3_column_name16(Stmt, I)),
                         ColumnText16(FSQLite3Driver->sqlite3_column_decltype16(Stmt, I)));
}

bool TDLSQLiteDatabase::IsTable(const QString &TableName) {
  const QString DDL = GetObjectDDL(QString(), TableName);
  return !DDL.isEmpty() && DeclaresTable(DDL);
}

// Views and WITHOUT ROWID tables have no rowid and add nothing to the list.
void TDLSQLiteDatabase::GetRowIDFields(const QString &TableName, QStringList &List) {
  if (!IsTable(TableName) || IsWithoutRowID(TableName))
    return;
  QStringList Columns;
  GetFieldNamesFromTable(TableName, Columns);
  // The engine knows three names for the rowid, and a real column of the same name hides each of
  // them. A table with a column "rowid" of its own can still be addressed by _rowid_ and oid.
  for (const QString &Alias : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")})
    if (!ContainsLocale(Columns, Alias))
      List.append(Alias);
}

QString TDLSQLiteDatabase::GetRowIDFieldName(const QString &TableName) {
  QStringList Aliases;
  GetRowIDFields(TableName, Aliases);
  return Aliases.isEmpty() ? QString() : Aliases.first();
}

bool TDLSQLiteDatabase::IsRowIDField(const QString &TableName, const QString &FieldName) {
  QStringList Aliases;
  GetRowIDFields(TableName, Aliases);
  return ContainsRowIDField(Aliases, FieldName);
}

bool TDLSQLiteDatabase::ContainsRowIDField(const QStringList &RowIDFields, const QString &FieldName) {
  return ContainsLocale(RowIDFields, FieldName);
}

// The rowid is preferred, because it finds one row quickly and cannot be NULL. Only a WITHOUT
// ROWID table, or one whose columns hide all three names, gives its key columns, quoted where
// needed and joined by semicolons.
QString TDLSQLiteDatabase::GetKeyFieldNames(const QString &TableName) {
  const QString RowID = GetRowIDFieldName(TableName);
  if (!RowID.isEmpty())
    return RowID;
  if (!IsTable(TableName))
    return QString();
  // table_info lists column-level keys too, in key order; the CREATE TABLE text alone misses them.
  QStringList Keys;
  GetIndexFields(TableName, QString(), Keys);
  for (QString &Key : Keys)
    Key = QuoteRawNameIfNeeded(Key);
  return Keys.join(QLatin1Char(';'));
}

void TDLSQLiteDatabase::ReadDeclaredType(const QString &DeclaredType, TFieldType &DataType, int &Size, int &Scale,
                                         QString *SQLType) const {
  // The engine also accepts type names whose parentheses the split cannot read, from quoted words ("a(b",
  // "x)y](10"): such a type is read by its text before the first "(", without a size.
  QString Readable = DeclaredType.trimmed();
  const qsizetype Open = Readable.indexOf(QLatin1Char('('));
  // The type can be split only if its first ")" is its last character: "decimal(10,2)" stays
  // whole. "a(b" becomes "a", and "int(10) unsigned" becomes "int" and loses its size.
  if (Open >= 0 && Readable.indexOf(QLatin1Char(')')) != Readable.size() - 1)
    Readable.truncate(Open);
  FTypeMappings->SQLStrToDataType(Readable, DataType, Size, Scale);
  if (SQLType) {
    QString SizeText, ScaleText;
    TDLTypeMappings::SQLStrToDataType(Readable, *SQLType, SizeText, ScaleText);
  }
}

void TDLSQLiteDatabase::SQLStrToDataType(const QString &DeclaredType, QString &DataType, QString &Size,
                                         QString &Scale) const {
  DataType.clear();
  Size.clear();
  Scale.clear();
  TDLTypeMappings::SQLStrToDataType(DeclaredType, DataType, Size, Scale);
}

void TDLSQLiteDatabase::SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, QString &Size,
                                         QString &Scale) const {
  Size.clear();
  Scale.clear();
  FTypeMappings->SQLStrToDataType(DeclaredType, DataType, Size, Scale);
}

void TDLSQLiteDatabase::SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, int &Size,
                                         int &Scale) const {
  FTypeMappings->SQLStrToDataType(DeclaredType, DataType, Size, Scale);
}

QString TDLSQLiteDatabase::DataTypeToSQLStr(TFieldType DataType) const {
  return FTypeMappings->DataTypeToSQLStr(DataType);
}

QString TDLSQLiteDatabase::DataTypeToSQLStr(TFieldType DataType, int Size, int Scale) const {
  return FTypeMappings->DataTypeToSQLStr(DataType, Size, Scale);
}

TFieldClass TDLSQLiteDatabase::GetFieldClass(TFieldType FieldType) { return DefaultFieldClass(FieldType); }

// Finds out for each result column which table column it comes from, and for each table how its
// rows can be addressed. The parser gives the structure, the engine the real names and types. The
// dataset uses the result for editing, refreshing and loading values later.
void TDLSQLiteDatabase::GetFieldInfoFromSQL(const QString &SQL, TFieldInfoRecs &FieldInfoRecs,
                                            TTableInfoRecs &TableInfoRecs, const TDataSet *DataSet) {
  ORLO_ASSERT(DataSet);
  CheckConnected();
  const std::shared_ptr<ISQLiteParser> Parser = TSQLiteParser::GetParser(SQL);
  // As the parser reads the statement: stars are not expanded yet, and a column without a table
  // prefix has no table.
  TFieldInfoRecs Provisional;
  Parser->GetFieldInfo(Provisional, TableInfoRecs);

  // Every source table's columns, in FROM order.
  std::vector<QStringList> TableColumns(static_cast<size_t>(TableInfoRecs.size()));
  for (qsizetype T = 0; T < TableInfoRecs.size(); ++T)
    GetFieldNamesFromTable(QuoteColumnName(TableInfoRecs[T].DatabaseName, TableInfoRecs[T].TableName),
                           TableColumns[static_cast<size_t>(T)]);
  // A column without a prefix is given to the first table in FROM order that has it. If none has
  // it, it stays without a source.
  for (TFieldInfoRec &Column : Provisional)
    if (Column.TableIndex < 0)
      for (size_t T = 0; T < TableColumns.size(); ++T)
        if (ContainsLocale(TableColumns[T], Column.FieldName)) {
          Column.TableIndex = static_cast<qint32>(T);
          break;
        }

  FieldInfoRecs.clear();
  const auto AddColumns = [&](qint32 TableIndex) {
    for (const QString &Name : TableColumns[static_cast<size_t>(TableIndex)]) {
      TFieldInfoRec Rec;
      Rec.TableIndex = TableIndex;
      Rec.FieldName = Name;
      FieldInfoRecs.append(Rec);
    }
  };
  // A star is replaced by the columns it stands for: "t.*" by those of one table, "*" by those of
  // all tables in FROM order. This keeps the list in step with the engine's result columns, which
  // are matched by position below.
  for (const TFieldInfoRec &Column : std::as_const(Provisional)) {
    if (Column.FieldName != QLatin1String("*")) {
      TFieldInfoRec Rec;
      Rec.TableIndex = Column.TableIndex;
      Rec.FieldName = Column.FieldName;
      Rec.FieldAlias = Column.FieldAlias;
      FieldInfoRecs.append(Rec);
    } else if (Column.TableIndex >= 0 && Column.TableIndex < TableInfoRecs.size()) {
      AddColumns(Column.TableIndex);
    } else {
      for (qint32 T = 0; T < TableInfoRecs.size(); ++T)
        AddColumns(T);
    }
  }

  // The engine's names of the result columns, by position (kept with the catalog answers).
  {
    const bool Usable = CatalogCacheUsable();
    const QString Key = QStringLiteral("names") + QChar(0x1F) + SQL;
    QStringList Names;
    // The names of a text stay the same while the catalog answers hold, so the statement need not
    // be prepared again.
    if (const auto Found = FCatalogRows.constFind(Key); Usable && Found != FCatalogRows.constEnd()) {
      Names = *Found;
    } else {
      sqlite3_stmt *Stmt = nullptr;
      try {
        PrepareStatementChecked(SQL, Stmt);
        const int Count = Stmt ? FSQLite3Driver->sqlite3_column_count(Stmt) : 0;
        for (int I = 0; I < Count; ++I)
          Names.append(ColumnText16(FSQLite3Driver->sqlite3_column_name16(Stmt, I)));
      } catch (...) {
        if (Stmt)
          FSQLite3Driver->sqlite3_finalize(Stmt);
        throw;
      }
      if (Stmt)
        FSQLite3Driver->sqlite3_finalize(Stmt);
      if (Usable)
        FCatalogRows.insert(Key, Names);
    }
    // A column the parser could not read (an expression) has no source.
    TFieldInfoRec Untraced;
    Untraced.TableIndex = -1;
    FieldInfoRecs.resize(Names.size(), Untraced);
    for (qsizetype I = 0; I < Names.size(); ++I)
      FieldInfoRecs[I].OriginalFieldName = Names[I];
  }

  QStringList FinalNames;
  for (TFieldInfoRec &Rec : FieldInfoRecs) {
    // The name the dataset's field will have: the engine's name, with a suffix when it occurs
    // twice. Other methods find a column by this name.
    Rec.FinalName = UniqueName(Rec.OriginalFieldName, FinalNames,
                               [](const QString &A, const QString &B) { return SameTextAscii(A, B); });
    FinalNames.append(Rec.FinalName);
  }

  const bool PersistentFields = DataSet->FieldCount() > 0;
  if (PersistentFields)
    for (qsizetype I = FieldInfoRecs.size() - 1; I >= 0; --I)
      if (!DataSet->FindField(FieldInfoRecs[I].FinalName))
        FieldInfoRecs.removeAt(I);

  // Declared types, read from a probe of the traced columns that is prepared but never stepped.
  if (!TableInfoRecs.isEmpty()) {
    QStringList Columns, Tables;
    // Columns without a source table are expressions and have no declared type to ask for.
    for (const TFieldInfoRec &Rec : std::as_const(FieldInfoRecs)) {
      if (Rec.TableIndex < 0)
        continue;
      const TTableInfoRec &Table = TableInfoRecs[Rec.TableIndex];
      // The table parts come from the parser, quoted where needed; the column and its alias are raw names.
      QString Item = (Table.TableAlias.isEmpty() ? QuoteObjectName(Table.DatabaseName, Table.TableName)
                                                 : QuoteIdentifier(Table.TableAlias)) +
                     QLatin1Char('.') + QuoteRawName(Rec.FieldName);
      if (!Rec.FieldAlias.isEmpty())
        Item += QLatin1Char(' ') + QuoteRawName(Rec.FieldAlias);
      Columns.append(Item);
    }
    // The tables are listed under the aliases the column parts use, so the names resolve as in the
    // original statement.
    for (const TTableInfoRec &Table : std::as_const(TableInfoRecs)) {
      QString Item = QuoteObjectName(Table.DatabaseName, Table.TableName);
      if (!Table.TableAlias.isEmpty())
        Item += QLatin1Char(' ') + QuoteIdentifier(Table.TableAlias);
      Tables.append(Item);
    }
    const QString Probe = QStringLiteral("select ") + Columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                          Tables.join(QStringLiteral(", "));
    const bool Usable = CatalogCacheUsable();
    const QString Key = QStringLiteral("decltypes") + QChar(0x1F) + Probe;
    QStringList Declared;
    if (const auto Found = FCatalogRows.constFind(Key); Usable && Found != FCatalogRows.constEnd()) {
      Declared = *Found;
    } else {
      sqlite3_stmt *Stmt = nullptr;
      try {
        PrepareStatementChecked(Probe, Stmt);
        ORLO_ASSERT(Stmt && FSQLite3Driver->sqlite3_column_count(Stmt) == FieldInfoRecs.size());
        for (qsizetype I = 0; I < FieldInfoRecs.size(); ++I)
          Declared.append(ColumnText16(FSQLite3Driver->sqlite3_column_decltype16(Stmt, static_cast<int>(I))));
      } catch (...) {
        if (Stmt)
          FSQLite3Driver->sqlite3_finalize(Stmt);
        throw;
      }
      FSQLite3Driver->sqlite3_finalize(Stmt);
      if (Usable)
        FCatalogRows.insert(Key, Declared);
    }
    for (qsizetype I = 0; I < FieldInfoRecs.size(); ++I) {
      TFieldInfoRec &Rec = FieldInfoRecs[I];
      Rec.DeclaredType = Declared.value(I);
      // -1 is the scale of a type that declares none. Only the data type is kept from this
      // reading.
      int Size = 0, Scale = -1;
      ReadDeclaredType(Rec.DeclaredType, Rec.DataType, Size, Scale, nullptr);
    }
  }

  // Rowid columns.
  for (qint32 T = 0; T < TableInfoRecs.size(); ++T) {
    TTableInfoRec &Table = TableInfoRecs[T];
    Table.RowIDIndex = -1;
    Table.RowIDField.clear();
    const QString Name = QuoteColumnName(Table.DatabaseName, Table.TableName);
    // Rows of a view have no rowid of their own.
    if (ViewExists(QuoteObjectName(Table.DatabaseName, Table.TableName)))
      continue;
    QStringList Aliases;
    GetRowIDFields(Name, Aliases);
    if (Aliases.isEmpty())
      continue;
    // The first name that is not hidden; it is replaced below by the spelling the query itself
    // uses.
    Table.RowIDField = Aliases.first();
    for (qint32 I = 0; I < FieldInfoRecs.size(); ++I)
      if (FieldInfoRecs[I].TableIndex == T && ContainsLocale(Aliases, FieldInfoRecs[I].FieldName)) {
        Table.RowIDIndex = I;
        Table.RowIDField = FieldInfoRecs[I].FieldName;
        break;
      }
  }

  // Key fields: only for one table whose columns keep their names.
  if (TableInfoRecs.size() != 1 || !Parser->IsSimpleSelect())
    return;
  for (TTableInfoRec &Table : TableInfoRecs)
    Table.OriginKeyFieldNames.clear();
  TTableInfoRec &Table = TableInfoRecs.first();
  const QString TableName = QuoteObjectNameIfNeeded(Table.DatabaseName, Table.TableName);
  for (qsizetype I = 0; I < FieldInfoRecs.size(); ++I) {
    const TFieldInfoRec &Rec = FieldInfoRecs[I];
    // A column shown under another name cannot be matched to the key by its name, so no key is
    // offered.
    if (!Rec.FieldAlias.isEmpty() && !SameTextAscii(Rec.FieldAlias, Rec.FieldName))
      return;
    // The same column selected twice would leave open which of the two holds the key. The rowid is
    // excepted, since it may be added beside a column that stands for it.
    for (qsizetype J = 0; J < I; ++J)
      if (SameTextLocale(FieldInfoRecs[J].OriginalFieldName, Rec.OriginalFieldName) &&
          !IsRowIDField(TableName, Rec.OriginalFieldName))
        return;
  }
  if (PersistentFields)
    for (qsizetype I = FieldInfoRecs.size() - 1; I >= 0; --I)
      if (FieldInfoRecs[I].FieldName != QLatin1String("*") && !DataSet->FindField(FieldInfoRecs[I].FieldName))
        FieldInfoRecs[I].FieldName.clear();

  TIndexRecordArray Indexes;
  GetIndexes(TableName, Indexes);
  // A key is of use only if each of its columns is in the result. The comparison ignores ASCII
  // case, as the engine's does.
  const auto Selected = [&](const QString &Column) {
    return std::any_of(FieldInfoRecs.begin(), FieldInfoRecs.end(), [&](const TFieldInfoRec &Rec) {
      return Rec.FieldName == QLatin1String("*") || SameTextAscii(Rec.FieldName, Column);
    });
  };
  // The primary key first; then a unique index, but only one whose columns are all NOT NULL (a nullable
  // unique key lets several rows share a NULL key) and that covers every row (a partial index leaves the
  // rows outside its WHERE clause free to share a key).
  TFieldRecordArray TableFields;
  const auto NotNull = [&](const QString &Column) {
    // The table's fields are read when the first unique index is looked at; with a usable primary
    // key this never happens.
    if (TableFields.empty())
      GetFields(TableName, TableFields);
    return std::any_of(TableFields.begin(), TableFields.end(), [&](const TFieldRecord &Field) {
      return SameTextAscii(Field.FieldName, Column) && Field.Required;
    });
  };
  // The indexes are sorted with the primary key first, and the loop ends at the first that fits.
  for (const TIndexRecord &Index : Indexes) {
    if (!Index.Options.testFlag(ixPrimary) && (!Index.Options.testFlag(ixUnique) || Index.Partial))
      continue;
    QStringList Columns;
    GetIndexFields(TableName, Index.IndexName, Columns);
    if (Columns.isEmpty() || !std::all_of(Columns.begin(), Columns.end(), Selected))
      continue;
    if (!Index.Options.testFlag(ixPrimary) && !std::all_of(Columns.begin(), Columns.end(), NotNull))
      continue;
    QString Keys, OriginKeys;
    for (qsizetype C = 0; C < Columns.size(); ++C) {
      if (C > 0) {
        Keys += QLatin1Char(';');
        OriginKeys += QLatin1Char(';');
      }
      // Two parallel lists: OriginKeys has the names in the table, for the WHERE clause, and Keys
      // the names in the result, from which the values are taken. GetKeyWhereClause pairs them by
      // position.
      OriginKeys += QuoteRawName(Columns[C]);
      for (const TFieldInfoRec &Rec : std::as_const(FieldInfoRecs))
        if (SameTextAscii(Rec.OriginalFieldName, Columns[C])) {
          Keys += QuoteRawName(Rec.FieldName);
          break;
        }
    }
    Table.KeyFieldNames = Keys;
    Table.OriginKeyFieldNames = OriginKeys;
    break;
  }
}

// Builds the query behind a table dataset. For a table with a rowid that is put in front, as in
// "select rowid as rowid, * from t", so that rows can be found again later.
QString TDLSQLiteDatabase::GetSelectSQL(const QString &TableName, const QStringList *Fields,
                                        const QStringList *RowIDFields) {
  QString List;
  if (!Fields || Fields->isEmpty()) {
    List = QStringLiteral("*");
  } else {
    QStringList Quoted = *Fields;
    QuoteIdentifierList(Quoted);
    List = Quoted.join(QStringLiteral(", "));
  }
  if (TableExists(TableName))
    if (const QString RowID = !RowIDFields                ? GetRowIDFieldName(TableName)
                              : RowIDFields->isEmpty() ? QString()
                                                       : RowIDFields->first();
        !RowID.isEmpty())
      List = QStringLiteral("%1 as %1, ").arg(RowID) + List;
  const QString Table = QuoteQualifiedName(TableName);
  const QString SQL = QStringLiteral("select ") + List + QStringLiteral(" from ") + Table;
  // A query that does not work is tried once more in the form of a full-text search; if that does
  // not work either, the plain one is returned, so its error reaches the user.
  if (IsValidSQL(SQL))
    return SQL;
  QString Schema, Name;
  SplitObjectName(TableName, Schema, Name);
  const QString FullText =
      QStringLiteral("select docid from %1 where %2 match '%'").arg(Table, QuoteRawName(Name));
  return IsValidSQL(FullText) ? FullText : SQL;
}

QString TDLSQLiteDatabase::FixFilterExpression(const QString &FilterExpression, const TDataSet *DataSet) const {
  QStringList Names;
  if (DataSet) {
    // Two kinds of field are handed to the translator by name: dates, times and GUIDs, and, in an
    // SQL dataset, fields whose own name differs from the column they come from.
    const bool SQLDataSet = InheritsClassNamed(DataSet, "TDLSQLDataSet");
    for (int I = 0; I < DataSet->FieldCount(); ++I) {
      const TField *Field = DataSet->Fields()[I];
      switch (Field->DataType()) {
      case ftDate:
      case ftTime:
      case ftDateTime:
      case ftGuid:
        Names.append(Field->FieldName());
        continue;
      default:
        break;
      }
      const QString Column = Field->Origin().isEmpty() ? Field->FieldName() : Field->Origin();
      // The engine matches column names ignoring ASCII case only ("É" is not "é").
      if (SQLDataSet && !SameTextAscii(Column, Field->FieldName()))
        Names.append(Field->FieldName());
    }
  }
  return FilterToSQLExpression(FilterExpression, Names);
}

// ---------------------------------------------------------------------------------------------------------
// Row loading and editing

namespace {

// Values below this size are loaded with their row whatever the field type.
constexpr int SmallValueSize = 256;

TDLSQLDataSet *AsSQLDataSet(TDataSet *DataSet) { return qobject_cast<TDLSQLDataSet *>(DataSet); }

bool IsDataField(const TField *Field) { return Field->FieldKind() == fkData; }

const QString &RowNotFoundMessage() {
  static const QString Text = QStringLiteral("Row not found: it was changed or deleted since it was read");
  return Text;
}

const QString &RowNotUniqueMessage() {
  static const QString Text = QStringLiteral("Row is not unique: nothing was changed");
  return Text;
}

// The parameter's value as the field's text when the connection cannot store the field's wide text type.
void WideTextFallback(const TDLSQLiteDatabase &Database, TField *Field, TParam *Param, bool SetType) {
  // Only a value that is not NULL and whose type the mappings do not know is replaced. Its text is
  // then sent in place of the wide type; SetType says whether the parameter's type changes with
  // it.
  if (Database.SupportsDataType(Field->DataType()) || Param->IsNull())
    return;
  if (Field->DataType() != ftWideString && Field->DataType() != ftWideMemo)
    return;
  Param->SetValue(Field->AsWideString());
  if (SetType)
    Param->SetDataType(ftString);
}

} // namespace

bool IsBlankSQL(QStringView SQL) { return IsBlankTail(SQL); }

// The column a field reads from: its origin where one is set, otherwise its own name. Statements
// that write must use this name, since the field may have been renamed for display.
QString FieldColumnName(const TField *Field) {
  return Field->Origin().isEmpty() ? Field->FieldName() : Field->Origin();
}

// Chooses the type by the value and not by the field, because a column in SQLite may hold another
// type than it declares. The value is then stored again in the form it had.
TFieldType VariantToFieldType(const QVariant &Value) {
  if (Value.isNull() || !Value.isValid())
    return ftWideString;
  switch (Value.typeId()) {
  case QMetaType::QByteArray:
  case QMetaType::QVariantList:
    return ftBlob;
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return ftLargeint;
  case QMetaType::Float:
  case QMetaType::Double:
    return ftFloat;
  default:
    if (Value.typeId() == qMetaTypeId<TCurrency>())
      return ftFloat;
    return ftWideString;
  }
}

QByteArray GuidToByteArrayVariant(const TGUID &Guid) { return GUIDToBytes(Guid); }

// Converts dates and GUIDs to the form chosen in the storage options. Fields of an SQL dataset are
// left out, as ValueToParam takes their values in stored form already.
void AdjustParamStorage(TField *Field, TParam *Param) {
  if (Param->IsNull() || AsSQLDataSet(Field->DataSet()))
    return;
  const TStorageOptions Options = StorageOptions();
  if (Field->DataType() == ftGuid) {
    TGUID Guid;
    const QVariant &Value = Param->Value();
    // The value can arrive as 16 bytes, as a GUID object or as text. The three are brought to one
    // GUID first and written out from there.
    if (Value.typeId() == QMetaType::QByteArray && Value.toByteArray().size() == 16)
      Guid = BytesToGUID(Value.toByteArray());
    else if (Value.typeId() == qMetaTypeId<TGUID>())
      Guid = Value.value<TGUID>();
    else
      Guid = TGUID::Parse(Value.toString());
    switch (Options.GuidType) {
    case gtBlob:
      Param->SetDataType(ftBlob);
      Param->SetValue(GuidToByteArrayVariant(Guid));
      Param->SetSize(16);
      break;
    case gtText:
      Param->SetDataType(ftString);
      // The text with braces has 38 characters; the middle 36 are the GUID without them.
      Param->SetValue(Guid.ToString().mid(1, 36));
      break;
    case gtTextWithBraces:
      Param->SetDataType(ftString);
      Param->SetValue(Guid.ToString());
      break;
    }
    return;
  }
  const TFieldType Type = Field->DataType();
  if (Type != ftDate && Type != ftTime && Type != ftDateTime)
    return;
  const TDateTime Value = Param->AsDateTime();
  // With a text form chosen, pure dates and pure times look the same in both variants; only a date
  // with a time differs between the ISO form and the SQL form.
  if (Options.TimeType != ttNumeric) {
    QString Text;
    if (Type == ftDate)
      Text = DateToSQLText(Value);
    else if (Type == ftTime)
      Text = TimeToSQLText(Value);
    else
      Text = Options.TimeType == ttTextISO8601 ? DateTimeToISO8601Text(Value) : DateTimeToSQLText(Value);
    Param->SetDataType(ftString);
    Param->SetValue(Text);
    return;
  }
  switch (Options.NumTimeType) {
  case ntJulianDay:
    Param->SetDataType(ftFloat);
    Param->SetValue(DateTimeToJulianDay(Value));
    break;
  case ntUnixTimeSec:
  case ntUnixTimeMilliSec:
  case ntUnixTimeMicroSec:
    // Milli- and microseconds keep the sub-second part, rounded to the unit.
    Param->SetDataType(ftLargeint);
    Param->SetValue(DateTimeToUnixTime(Value, Options.NumTimeType));
    break;
  case ntBorland:
    Param->SetDataType(ftFloat);
    // The number the date type itself holds, unchanged.
    Param->SetValue(Value.Value);
    break;
  case ntMicrosoftTicks:
    Param->SetDataType(ftLargeint);
    Param->SetValue(DateTimeToMicrosoftTicks(Value));
    break;
  }
}

namespace {

// The common core of the four functions below. Old chooses the value before the edit, which is
// needed to find the row, instead of the current one.
void ValueToParam(TField *Field, TParam *Param, bool Old) {
  if (TDLSQLDataSet *DataSet = AsSQLDataSet(Field->DataSet())) {
    // An SQL dataset gives the value as it is stored, so a date or number goes back in the same
    // form even if the storage options say otherwise.
    const QVariant Value = Old ? DataSet->GetActualOldValue(Field) : DataSet->GetActualValue(Field);
    Param->SetDataType(VariantToFieldType(Value));
    if (Value.isNull())
      Param->Clear();
    else
      Param->SetValue(Value);
    // Bound also when the value is NULL: an explicit NULL differs from a parameter that was never
    // given one.
    Param->SetBound(true);
    Param->SetSize(Field->Size());
    return;
  }
  Param->SetDataType(Field->DataType());
  const QVariant Value = Old ? Field->OldValue() : Field->Value();
  if (Value.isNull())
    Param->Clear();
  else
    Param->SetValue(Value);
  Param->SetBound(true);
  Param->SetSize(Field->Size());
  AdjustParamStorage(Field, Param);
}

void AddParams(TDataSet *DataSet, const QString &Names, TParams &Params, bool Old) {
  // The list counts from 1 and is separated by semicolons. The parameters are added in its order,
  // and the WHERE clauses depend on that, since they bind by position.
  qsizetype Index = 1;
  while (Index <= Names.size()) {
    const QString Name = NextListItem(Names, Index, u';');
    if (Name.isEmpty())
      continue;
    TField *Field = DataSet->FieldByName(Name);
    ValueToParam(Field, Params.Add(), Old);
  }
}

} // namespace

void FieldToParam(TField *Field, TParam *Param) { ValueToParam(Field, Param, false); }

void FieldOldValueToParam(TField *Field, TParam *Param) { ValueToParam(Field, Param, true); }

void AddFieldParams(TDataSet *DataSet, const QString &Names, TParams &Params) { AddParams(DataSet, Names, Params, false); }

void AddOldFieldParams(TDataSet *DataSet, const QString &Names, TParams &Params) {
  AddParams(DataSet, Names, Params, true);
}

// Loads the rows from Offset to Offset + Limit into the dataset's record buffer. The statement
// stays where it stopped, so the next page continues from there without starting over; after a
// reset the rows in front are stepped again and passed over.
void TDLSQLiteDatabase::LoadRecords(TDLDataSet *DataSet, TSQLHandle *SQLHandle, qint64 Offset, qint64 Limit) {
  TDLSQLDataSet *SQLDataSet = AsSQLDataSet(DataSet);
  ORLO_ASSERT(SQLDataSet);
  auto *Handle = static_cast<TSQLiteSQLHandle *>(SQLHandle);
  ORLO_ASSERT(Handle);
  if (TDLDataSetData *Recs = DataSet->Recs())
    Recs->Clear();
  sqlite3_stmt *Stmt = Handle->Statement();
  const QString SQL = Handle->CurrentStatement();
  const TSQLStatementFacts Facts = ReadStatementFacts(SQL);
  // Does what belongs after an execution on every way out, exceptions included: the after-execute
  // work, and the mark from which the idle job measures how long the read lock has been held.
  struct TAfter {
    TDLSQLiteDatabase *Db;
    const QString &SQL;
    const TSQLStatementFacts &Facts;
    ~TAfter() {
      try {
        Db->DoAfterExecute(SQL, Facts);
      } catch (...) {
      }
      Db->MarkReadLock();
    }
  };
  if (!Stmt) {
    TAfter After{this, SQL, Facts};
    return;
  }
  // Stands before After is made, so a BeforeExecute handler that raises is not followed by an
  // AfterExecute event.
  DoBeforeExecute(SQL, Facts);
  TAfter After{this, SQL, Facts};

  // Which field each column fills, and how its large values are loaded; worked out once per page.
  struct TColumn {
    TField *Field = nullptr;
    int Position = -1;
    bool Key = false;
    bool AlwaysFull = false;
    bool LoadBlob = false;
    bool Guid = false;
  };
  const int ColumnCount = FSQLite3Driver->sqlite3_column_count(Stmt);
  std::vector<TColumn> Columns(static_cast<size_t>(std::max(ColumnCount, 0)));
  TFieldDefs &Defs = DataSet->FieldDefs();
  const int BlobLimit = MaxBlobSize();
  for (int I = 0; I < ColumnCount && I < Defs.Count(); ++I) {
    TColumn &Column = Columns[static_cast<size_t>(I)];
    Column.Field = DataSet->FindField(Defs.Items(I)->Name());
    if (!Column.Field)
      continue;
    // A field without a place in the record buffer is treated like a column without a field, and
    // its value is not read.
    Column.Position = DataSet->Recs() ? DataSet->Recs()->GetFieldIndex(Column.Field) : -1;
    if (Column.Position < 0) {
      Column.Field = nullptr;
      continue;
    }
    // A value that cannot be read again later has to be loaded in full now, whatever its size.
    Column.AlwaysFull = !SQLDataSet->CanReloadField(Column.Field);
    Column.Key = !SQLDataSet->KeyColumn().isEmpty() && Column.Field->FieldName() == SQLDataSet->KeyColumn();
    Column.Guid = Column.Field->DataType() == ftGuid;
    Column.LoadBlob = Column.Field->DataType() == ftBlob || Column.Field->DataType() == ftGraphic;
  }
  const std::optional<TSQLiteTextEncoding> TextEncoding = Encoding();
  const bool Utf8 = TextEncoding == teUTF8;
  // Null for buffers of another kind; then a new record is made for each row.
  auto *Buffered = dynamic_cast<TDLBufferedData *>(DataSet->Recs());
  // Fields without a column of their own (calculated and lookup fields) count as having data.
  std::vector<TField *> OtherFields;
  for (int I = 0; I < DataSet->FieldCount(); ++I) {
    TField *Field = DataSet->Fields()[I];
    if (std::none_of(Columns.begin(), Columns.end(), [&](const TColumn &Column) { return Column.Field == Field; }))
      OtherFields.push_back(Field);
  }

  // The sum is capped: a Limit of the largest number with an Offset of 10 would overflow, so End
  // becomes the largest number, which means "all rows".
  const qint64 End = Limit > std::numeric_limits<qint64>::max() - Offset ? std::numeric_limits<qint64>::max()
                                                                          : Offset + Limit;
  bool Continue = true;
  for (;;) {
    const int Rc = FSQLite3Driver->sqlite3_step(Stmt);
    // The end is known only when the engine says so. A page that fills up with the last row leaves
    // it open until the next call.
    if (Rc == SQLITE_DONE) {
      SQLDataSet->MarkEofReached();
      break;
    }
    // The engine's own callback counts instructions and this one counts rows, so a query with many
    // cheap rows can be stopped as well. The counter lives in the connection and runs on over
    // several pages.
    if (++FStepCounter >= 100) {
      FStepCounter = 0;
      DoOnProgress(Continue);
      if (!Continue) {
        SQLDataSet->MarkAborted();
        break;
      }
    }
    if (Rc == SQLITE_INTERRUPT) {
      SQLDataSet->MarkAborted();
      break;
    }
    if (Rc == SQLITE_MISUSE)
      break;
    if (Rc != SQLITE_ROW) {
      // The statement is finalized first, so the cursor cannot be stepped on after an error; then
      // the error is raised with its SQL.
      Handle->Finalize();
      CheckError(Rc, SQL);
      break;
    }
    // Counted from 0. Rows before Offset are only stepped and counted; this happens when the
    // cursor was reset since the last page.
    const qint64 RowNo = Handle->LastSteppedRecNo();
    if (RowNo >= Offset && RowNo < End) {
      // The records of the window before are filled again rather than freed and made anew.
      std::unique_ptr<TDLRecData> Record = Buffered ? Buffered->TakeSpareRecord() : nullptr;
      if (!Record)
        Record = DataSet->NewRecData();
      auto *RecData = static_cast<TDLSQLiteRecData *>(Record.get());
      RecData->SetEncoding(TextEncoding);
      for (TField *Field : OtherFields)
        RecData->SetHasData(Field, true);
      for (int I = 0; I < ColumnCount; ++I) {
        const TColumn &Column = Columns[static_cast<size_t>(I)];
        if (!Column.Field)
          continue;
        qint64 Integer = 0;
        // Only an integer can be a key the dataset notes; a key column holding another type is
        // passed over.
        if (LoadColumn(Stmt, I, Column.Position, RecData, Column.AlwaysFull, Column.LoadBlob, Column.Guid, BlobLimit,
                       &Integer, Utf8) == SQLITE_INTEGER &&
            Column.Key)
          SQLDataSet->NoteKey(RowNo, Integer);
      }
      DataSet->AddRecData(std::move(Record), true);
    }
    Handle->SetLastSteppedRecNo(RowNo + 1);
    SQLDataSet->NoteRowsStepped(RowNo + 1);
    // Stops before stepping again. With Offset 100 and Limit 50 the rows 100 to 149 are loaded and
    // the count stands at 150, exactly where the next page begins.
    if (RowNo + 1 >= End)
      break;
  }
}

namespace {

// True when none of the Size bytes has its high bit set: UTF-8 that is plain ASCII.
bool IsAscii(const char *Bytes, qsizetype Size) {
  // All bytes are joined by OR and tested once at the end. Without a test per byte the compiler
  // can handle many at a time, and the texts of a page are mostly short.
  unsigned char Any = 0;
  for (qsizetype I = 0; I < Size; ++I)
    Any |= static_cast<unsigned char>(Bytes[I]);
  return (Any & 0x80) == 0;
}

} // namespace

// Stores one column of the current row in the record and returns the type the value has in this
// row, which may differ from the declared one. Integer is filled only for integers.
int TDLSQLiteDatabase::LoadColumn(sqlite3_stmt *Stmt, int Column, int Position, TDLRecData *RecData, bool Full,
                                  bool LoadBlob, bool Guid, int BlobLimit, qint64 *Integer, bool Utf8) {
  auto *SQLiteRec = static_cast<TDLSQLiteRecData *>(RecData);
  TSQLite3Driver &Driver = *FSQLite3Driver;
  // The column's value is looked up once (one lock of the connection) and read while the row stands; without
  // that entry point each read looks the column up itself.
  sqlite3_value *Value = Driver.sqlite3_column_value ? Driver.sqlite3_column_value(Stmt, Column) : nullptr;
  const int Type = Value ? Driver.sqlite3_value_type(Value) : Driver.sqlite3_column_type(Stmt, Column);
  switch (Type) {
  case SQLITE_INTEGER: {
    const qint64 Number = Value ? Driver.sqlite3_value_int64(Value) : Driver.sqlite3_column_int64(Stmt, Column);
    SQLiteRec->LoadStoredValue(Position, Type, &Number, sizeof(Number), true, true);
    if (Integer)
      *Integer = Number;
    return Type;
  }
  case SQLITE_FLOAT: {
    const double Number = Value ? Driver.sqlite3_value_double(Value) : Driver.sqlite3_column_double(Stmt, Column);
    SQLiteRec->LoadStoredValue(Position, Type, &Number, sizeof(Number), true, true);
    return Type;
  }
  case SQLITE_TEXT: {
    if (Utf8) {
      // A UTF-8 text that is plain ASCII is widened here; any other text the engine converts.
      const auto *Bytes = reinterpret_cast<const char *>(Value ? Driver.sqlite3_value_text(Value)
                                                               : Driver.sqlite3_column_text(Stmt, Column));
      // The text is fetched before its length: the first call may convert the value, and the
      // length then describes the converted form.
      const int Size = Value ? Driver.sqlite3_value_bytes(Value) : Driver.sqlite3_column_bytes(Stmt, Column);
      if (Bytes && IsAscii(Bytes, Size)) {
        SQLiteRec->LoadStoredAsciiText(Position, Bytes, Size);
        return Type;
      }
    }
    const void *Text = Driver.sqlite3_column_text16(Stmt, Column);
    const int Bytes = Driver.sqlite3_column_bytes16(Stmt, Column);
    SQLiteRec->LoadStoredValue(Position, Type, Text, Bytes, true, true);
    return Type;
  }
  case SQLITE_BLOB: {
    // The size is known without copying the content, so it can decide whether the blob is loaded
    // at all.
    const int Size = Driver.sqlite3_column_bytes(Stmt, Column);
    // Loaded at once are values that cannot be read later, GUIDs, blobs below 256 bytes, and those
    // in blob fields up to the limit. With a limit of 100000, a blob of 300 bytes in a text field
    // is left out and one in a blob field is loaded.
    const bool Load = Full || (Size > 0 && (Guid || Size < SmallValueSize || (LoadBlob && Size <= BlobLimit)));
    // An empty blob (x'') is a value, not NULL.
    if (Load)
      SQLiteRec->LoadStoredValue(Position, Type, Driver.sqlite3_column_blob(Stmt, Column), Size, true, true);
    else
      // Left out: read again by key when asked for; an empty value is complete as it is.
      SQLiteRec->LoadStoredValue(Position, Type, nullptr, 0, true, Size == 0);
    return Type;
  }
  default:
    SQLiteRec->LoadStoredValue(Position, scNull, nullptr, 0, false, true);
    return Type;
  }
}

// Reads a value that LoadRecords left out, by a query of its own for the row's rowid. Without a
// source column or a rowid in the result it returns without a change, and the value stays marked
// as incomplete.
void TDLSQLiteDatabase::LoadField(TDLDataSet *DataSet, TField *Field) {
  CheckConnected();
  TDLSQLDataSet *SQLDataSet = AsSQLDataSet(DataSet);
  if (!SQLDataSet)
    return;
  TDLRecData *RecData = DataSet->ActiveRecData();
  if (!RecData)
    return;
  const TFieldInfoRecs &FieldInfos = SQLDataSet->FieldInfoRecs();
  const TTableInfoRecs &TableInfos = SQLDataSet->TableInfoRecs();
  const auto Info = std::find_if(FieldInfos.begin(), FieldInfos.end(),
                                 [&](const TFieldInfoRec &Rec) { return SameTextAscii(Rec.FinalName, Field->FieldName()); });
  if (Info == FieldInfos.end() || Info->TableIndex < 0 || Info->TableIndex >= TableInfos.size())
    return;
  const TTableInfoRec &Table = TableInfos[Info->TableIndex];
  // The row can be found only through a rowid that the query itself delivered.
  if (Table.RowIDIndex < 0 || Table.RowIDIndex >= FieldInfos.size())
    return;
  const TFieldInfoRec &Key = FieldInfos[Table.RowIDIndex];
  const QString SQL = QStringLiteral("select %1 from %2 where %3 = ?")
                          .arg(QuoteQualifiedColumnName(Info->FieldName), QuoteObjectName(Table.DatabaseName, Table.TableName),
                               QuoteIdentifier(Key.FieldName));
  TParams Params;
  // The old value is used, since the user may have changed the key in the meantime while the row
  // in the file still has the old one.
  AddOldFieldParams(DataSet, QuoteRawName(Key.FinalName), Params);
  TSQLiteSQLHandle Handle(SQL, this);
  Prepare(&Handle);
  BindParams(&Handle, &Params);
  if (!Handle.Statement())
    return;
  const int Rc = FSQLite3Driver->sqlite3_step(Handle.Statement());
  // The row is no longer there; the record stays as it was.
  if (Rc == SQLITE_DONE)
    return;
  const int Position = RecData->DataSetData()->GetFieldIndex(Field);
  if (Position < 0)
    return;
  // Full is set, so the blob limit of 0 has no effect. The event that follows lets controls show
  // the value that has now arrived.
  LoadColumn(Handle.Statement(), 0, Position, RecData, true, true, false, 0);
  DataSet->DataEvent(deFieldChange, Field);
}

void TDLSQLiteDatabase::InsertCurrentRecord(TDataSet *DataSet, const QString &TableName, bool InsertNulls) {
  Q_UNUSED(InsertNulls);
  // A dataset of the library's own kind can tell which fields have data, so it is handed to the
  // other overload. This one serves foreign datasets and writes each data field.
  if (auto *DLDataSet = qobject_cast<TDLDataSet *>(DataSet)) {
    InsertCurrentRecord(DLDataSet, TableName, InsertNulls);
    return;
  }
  TParams Params;
  QStringList Columns, Values;
  for (int I = 0; I < DataSet->FieldCount(); ++I) {
    TField *Field = DataSet->Fields()[I];
    // Calculated and lookup fields have no column in the table.
    if (!IsDataField(Field))
      continue;
    TParam *Param = Params.Add();
    FieldToParam(Field, Param);
    WideTextFallback(*this, Field, Param, true);
    Columns.append(QuoteIdentifier(Field->FieldName()));
    Values.append(QStringLiteral("?"));
  }
  if (Columns.isEmpty())
    throw Exception(QStringLiteral("Could not insert empty record"));
  Execute(QStringLiteral("insert into %1(%2) values(%3)")
              .arg(QuoteQualifiedName(TableName), Columns.join(QStringLiteral(", ")), Values.join(QStringLiteral(", "))),
          &Params);
}

// Copies the current record into a table. During an edit the values are in the record already;
// otherwise values that were left out are loaded first.
void TDLSQLiteDatabase::InsertCurrentRecord(TDLDataSet *DataSet, const QString &TableName, bool InsertNulls) {
  TDLRecData *RecData = DataSet->ActiveRecData();
  if (!RecData)
    throw Exception(QStringLiteral("Could not insert empty record"));
  const bool Editing = DataSet->State() == dsEdit || DataSet->State() == dsInsert;
  TParams Params;
  QStringList Columns, Values;
  for (int I = 0; I < DataSet->FieldCount(); ++I) {
    TField *Field = DataSet->Fields()[I];
    if (!IsDataField(Field))
      continue;
    // A value left out of the page is read whole before it is copied; one that cannot be read stops the copy
    // instead of writing an empty value in its place.
    if (!Editing && RecData->GetHasData(Field) && !DataSet->RequestFullData(Field))
      throw Exception(QStringLiteral("Could not load data for field [") + Field->FieldName() + QLatin1Char(']'));
    // A field never given a value is left out, so the column's default applies. With InsertNulls
    // it is written as NULL instead.
    if (!InsertNulls && !RecData->GetHasData(Field))
      continue;
    TParam *Param = Params.Add();
    FieldToParam(Field, Param);
    WideTextFallback(*this, Field, Param, true);
    Columns.append(QuoteIdentifier(FieldColumnName(Field)));
    Values.append(QStringLiteral("?"));
  }
  if (Columns.isEmpty())
    throw Exception(QStringLiteral("Could not insert empty record"));
  Execute(QStringLiteral("insert into %1(%2) values(%3)")
              .arg(QuoteQualifiedName(TableName), Columns.join(QStringLiteral(", ")), Values.join(QStringLiteral(", "))),
          &Params);
}

// Starts at the first record and moves the dataset's position. It opens no transaction of its own,
// so after a failure the rows inserted before it stay unless the caller wraps the call in one.
void TDLSQLiteDatabase::InsertDataSet(TDLDataSet *DataSet, const QString &TableName, bool InsertNulls) {
  DataSet->First();
  while (!DataSet->Eof()) {
    InsertCurrentRecord(DataSet, TableName, InsertNulls);
    DataSet->Next();
  }
}

void TDLSQLiteDatabase::PerformInsert(TDLDataSet *DataSet, const QString &TableName) {
  const TDLSQLDataSet *SQLDataSet = AsSQLDataSet(DataSet);
  InsertCurrentRecord(DataSet, TableName, SQLDataSet && SQLDataSet->InsertNulls());
}

// Builds the condition that finds the edited row and appends its values to Params. An empty result
// means that the dataset has no key and cannot be edited. Params must come in empty, since its
// entries are matched with the key names by position from 0.
QString TDLSQLiteDatabase::GetKeyWhereClause(TDLDataSet *DataSet, TParams *Params) {
  if (!DataSet || DataSet->OriginKeyFieldNames().isEmpty())
    return QString();
  TParams Local;
  TParams &Keys = Params ? *Params : Local;
  // Old values, because the row in the file still has the key it had when it was read.
  AddOldFieldParams(DataSet, DataSet->KeyFieldNames(), Keys);
  QString Result;
  const QString &Names = DataSet->OriginKeyFieldNames();
  qsizetype Index = 1;
  int K = 0;
  while (Index <= Names.size()) {
    const QString Name = NextListItem(Names, Index, u';');
    if (Name.isEmpty())
      continue;
    Result += K == 0 ? QStringLiteral("where ") : QStringLiteral(" and ");
    Result += QuoteRawName(Name);
    // "= NULL" is never true, so a NULL key part needs IS. A key (a, b) with b NULL gives a
    // condition on a with "= ?" and on b with "is ?"; the value is bound in both cases.
    Result += K < Keys.Count() && Keys.Items(K)->IsNull() ? QStringLiteral(" is ?") : QStringLiteral(" = ?");
    ++K;
  }
  return Result;
}

void TDLSQLiteDatabase::ExecuteOneRow(const QString &SQL, const TParams &Params, const QString &TableName) {
  // A view changes its rows through INSTEAD OF triggers, whose changes the engine does not count: its
  // statement succeeding is all that can be checked.
  if (!IsTable(TableName)) {
    Execute(SQL, &Params);
    return;
  }
  // The statement runs inside a savepoint, so the changes can still be undone after the number of
  // rows is known. Both exceptions below leave the scope before Commit and thus roll back.
  TSavepointGuard Guard(*this, QStringLiteral("tessera_row_edit"));
  Execute(SQL, &Params);
  const int Changed = GetChanges();
  // No row has the old key any more: another user changed or deleted it. More than one means that
  // the key was not unique, and changing them all would be wrong.
  if (Changed == 0)
    throw Exception(RowNotFoundMessage());
  if (Changed > 1)
    throw Exception(RowNotUniqueMessage());
  Guard.Commit();
}

// Writes only the modified fields, so changes others made to the remaining columns of the row are
// kept.
void TDLSQLiteDatabase::PerformUpdate(TDLDataSet *DataSet, const QString &TableName) {
  TParams KeyParams;
  const QString Where = GetKeyWhereClause(DataSet, &KeyParams);
  if (Where.isEmpty())
    throw Exception(QStringLiteral("Cannot update a read-only dataset"));
  TDLRecData *RecData = DataSet->ActiveRecData();
  ORLO_ASSERT(RecData);
  QString SQL = QStringLiteral("update %1 set ").arg(QuoteQualifiedName(TableName));
  TParams Params;
  bool Any = false;
  for (int I = 0; I < DataSet->FieldCount(); ++I) {
    TField *Field = DataSet->Fields()[I];
    if (!IsDataField(Field) || !RecData->GetModified(Field))
      continue;
    if (Any)
      SQL += QStringLiteral(", ");
    SQL += QuoteIdentifier(FieldColumnName(Field)) + QStringLiteral(" = ?");
    TParam *Param = Params.Add();
    FieldToParam(Field, Param);
    // The parameter's type is left as it is here; only the value is replaced by its text.
    WideTextFallback(*this, Field, Param, false);
    Any = true;
  }
  // Nothing was modified: no statement runs, and no error is raised.
  if (!Any)
    return;
  SQL += QLatin1Char(' ') + Where;
  // The parameters are bound by position. The SET part stands before the WHERE clause in the text,
  // so the key values are added behind the new ones.
  for (int I = 0; I < KeyParams.Count(); ++I)
    Params.Add()->Assign(*KeyParams.Items(I));
  ExecuteOneRow(SQL, Params, TableName);
}

// Uses the same condition and the same one-row check as an update, so a row that is missing or not
// unique is reported and nothing is deleted.
void TDLSQLiteDatabase::PerformDelete(TDLDataSet *DataSet, const QString &TableName) {
  TParams Params;
  const QString Where = GetKeyWhereClause(DataSet, &Params);
  if (Where.isEmpty())
    throw Exception(QStringLiteral("Cannot update a read-only dataset"));
  ExecuteOneRow(QStringLiteral("delete from %1 %2").arg(QuoteQualifiedName(TableName), Where), Params, TableName);
}

// Reads the current row again after it was written, so that defaults and trigger changes appear.
// False means that the row was not found; a dataset without columns or key answers true, as there
// is nothing to refresh.
bool TDLSQLiteDatabase::RefreshCurrentRecord(TDLDataSet *DataSet, const QString &TableName) {
  QStringList Columns;
  for (int I = 0; I < DataSet->FieldCount(); ++I) {
    // Each column is selected under the field's name, so the record read here has the same names
    // as the one it is copied into.
    TField *Field = DataSet->Fields()[I];
    if (IsDataField(Field))
      Columns.append(QuoteIdentifier(FieldColumnName(Field)) + QLatin1Char(' ') + QuoteRawName(Field->FieldName()));
  }
  if (Columns.isEmpty())
    return true;
  TParams Params;
  QString Where;
  const QString &KeyNames = DataSet->KeyFieldNames();
  const QString RowID = GetRowIDFieldName(TableName);
  QString OriginKey = DataSet->OriginKeyFieldNames();
  {
    // Only the first part of the key is compared with the rowid; whether there is just one part is
    // decided on the next line.
    qsizetype Index = 1;
    OriginKey = NextListItem(OriginKey, Index, u';');
  }
  const bool SingleKey = !KeyNames.contains(QLatin1Char(';')) && !DataSet->OriginKeyFieldNames().contains(QLatin1Char(';'));
  // The key can be the rowid's own name or one of its other names. Such a key is never NULL, so a
  // plain "= ?" is enough.
  const bool KeyIsRowID = SingleKey && !RowID.isEmpty() && !OriginKey.isEmpty() &&
                          (SameColumnName(OriginKey, RowID) || IsRowIDField(TableName, OriginKey));
  if (KeyIsRowID)
    Where = QStringLiteral("where ") + QuoteRawName(OriginKey) + QStringLiteral(" = ?");
  else {
    // The current key values find the row as it is now, with "is ?" where they are NULL.
    qsizetype Index = 1;
    int K = 0;
    const QString &Names = DataSet->OriginKeyFieldNames();
    TParams Current;
    AddFieldParams(DataSet, KeyNames, Current);
    while (Index <= Names.size()) {
      const QString Name = NextListItem(Names, Index, u';');
      if (Name.isEmpty())
        continue;
      Where += K == 0 ? QStringLiteral("where ") : QStringLiteral(" and ");
      Where += QuoteRawName(Name);
      Where += K < Current.Count() && Current.Items(K)->IsNull() ? QStringLiteral(" is ?") : QStringLiteral(" = ?");
      ++K;
    }
  }
  if (Where.isEmpty())
    return true;
  // A new row gets its rowid from the engine, and the record does not know it yet, so the number
  // of the last insert is used. Another insert on this connection in between would make it point
  // to another row.
  if (DataSet->State() == dsInsert && KeyIsRowID) {
    TParam *Param = Params.Add();
    Param->SetDataType(ftLargeint);
    Param->SetValue(GetLastInsertRowID());
  } else
    AddFieldParams(DataSet, KeyNames, Params);
  TDLQuery Query;
  Query.SetDatabase(this);
  // The helper query must not refresh by itself, and its text is used as it stands.
  Query.SetRefreshAfterPost(false);
  Query.SetAllowPreprocess(false);
  Query.SetSQL(QStringList{QStringLiteral("select %1 from %2 ").arg(Columns.join(QStringLiteral(", ")),
                                                                     QuoteQualifiedName(TableName)) +
                           Where});
  // Positional parameters, each bound at its own place.
  Query.Params().Assign(Params);
  Query.Open();
  if (Query.IsEmpty())
    return false;
  TDLRecData *Target = DataSet->ActiveRecData();
  TDLRecData *Source = Query.ActiveRecData();
  // The values read are copied into the record in place, so the dataset keeps its position.
  if (Target && Source)
    Target->CopyFrom(Source);
  return true;
}

void InitializeSQLite3Database() { RegisterClass<TDLSQLiteDatabase>(); }

void FinalizeSQLite3Database() { UnregisterClass(&TDLSQLiteDatabase::staticMetaObject); }
