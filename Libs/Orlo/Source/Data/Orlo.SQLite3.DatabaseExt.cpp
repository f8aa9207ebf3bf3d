// The connection the application opens for each database: loaded extensions,
// file watching and background query threads on top of the SQLite connection.
#include "Orlo.SQLite3.DatabaseExt.h"

#include "Orlo.FileNotification.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.QueryQueue.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Logging.h"

#include <QFileInfo>

namespace {

constexpr int QueryThreads = 4;
constexpr int ChangeCheckDelayMs = 250;

QString LiteralText(const TToken *Token) {
  if (Token->FTokenType != ttLiteral || Token->FValue.size() < 2)
    return QString();
  return Token->FValue.mid(1, Token->FValue.size() - 2)
      .replace(QLatin1String("''"), QLatin1String("'"));
}

} // namespace

TDLSQLiteDatabaseExt::TDLSQLiteDatabaseExt(QObject *Owner)
    : TDLSQLiteDatabase(Owner), FExtensions(std::make_unique<TExtensionList>()),
      FChangeAsync(CreateAsync()) {}

TDLSQLiteDatabaseExt::~TDLSQLiteDatabaseExt() {
  try {
    SetConnected(false);
  } catch (...) {
    // Closing on destruction cannot report anything.
  }
  FChangeAsync.reset();
  FFileNotifications.clear();
  FThreadPool.reset();
}

QStringList TDLSQLiteDatabaseExt::WatchedFiles() const {
  QStringList Result;
  for (const auto &Watcher : FFileNotifications)
    Result << Watcher->FileName();
  return Result;
}

int TDLSQLiteDatabaseExt::QueryThreadCount() const {
  return FThreadPool ? FThreadPool->ThreadCount() : 0;
}

void TDLSQLiteDatabaseExt::InitializeQueryQueue() {
  if (!GetConnected())
    return;
  FWorkersStopped = false;
  // A restart (a new main key) must not lose tasks: callers such as the record
  // counter wait for every report. The old workers finish what they run, their
  // waiting tasks move to the new workers, and everything they finished is
  // reported here.
  std::unique_ptr<TThreadPool> Old = std::move(FThreadPool);
  if (Old)
    Old->Stop();
  FThreadPool = std::make_unique<TThreadPool>();
  if (FileName().compare(QLatin1String(":memory:"), Qt::CaseInsensitive) != 0 &&
      QFileInfo::exists(FileName()))
    for (int I = 0; I < QueryThreads; ++I) {
      auto Queue = std::make_unique<TQueryQueue>(
          SQLite3Driver(), FileName(),
          GetEncryptionKeys(QStringLiteral("main")));
      Queue->start();
      FThreadPool->AddQueue(std::move(Queue));
    }
  if (!Old)
    return;
  std::vector<std::unique_ptr<TThreadTask>> Unplaced =
      FThreadPool->TakeOverWaitingTasks(*Old);
  // Reported only once the new pool is in place, so that a receiver that
  // queues more work reaches the new workers.
  Old->ReportFinishedTasks();
  for (auto &Task : Unplaced)
    TThreadQueue::ReportTask(std::move(Task));
}

void TDLSQLiteDatabaseExt::FinalizeQueryQueue() {
  FWorkersStopped = false;
  std::unique_ptr<TThreadPool> Pool = std::move(FThreadPool);
  Pool.reset();
}

bool TDLSQLiteDatabaseExt::RunAsyncTask(std::unique_ptr<TBaseQueryTask> &Task,
                                        bool HighPriority) {
  if (!GetConnected() || !Task)
    return false;
  if (!FThreadPool || FWorkersStopped)
    InitializeQueryQueue();
  std::unique_ptr<TThreadTask> Handed(Task.release());
  const bool Taken = FThreadPool->AddTask(Handed, HighPriority);
  if (!Taken)
    Task.reset(static_cast<TBaseQueryTask *>(Handed.release()));
  return Taken;
}

void TDLSQLiteDatabaseExt::LoadExtension(const QString &FileName,
                                         const QString &EntryPoint) {
  CheckConnected();
  if (FExtensions->Find(FileName, EntryPoint))
    return;
  TSQLite3Driver *Driver = SQLite3Driver();
  char *Error = nullptr;
  const QByteArray File = FileName.toUtf8();
  const QByteArray Entry = EntryPoint.toUtf8();
  const int Rc = Driver->sqlite3_load_extension(
      Handle(), File.constData(),
      EntryPoint.isEmpty() ? nullptr : Entry.constData(), &Error);
  const QString Message = Error ? QString::fromUtf8(Error) : QString();
  if (Error)
    Driver->sqlite3_free(Error);
  if (Rc != 0)
    throw Exception(
        Message.isEmpty()
            ? QStringLiteral("Cannot load extension %1").arg(FileName)
            : Message);
  RecordExtension(FileName, EntryPoint, false);
}

void TDLSQLiteDatabaseExt::SetEncryptionKeys(const QString &DatabaseName,
                                             const QByteArray &Value) {
  const QByteArray Old = GetEncryptionKeys(
      DatabaseName.isEmpty() ? QStringLiteral("main") : DatabaseName);
  const bool Restart = Old != Value && GetConnected();
  // The workers stop before the file changes key: their open reads would hold
  // the re-key off until it fails, and a task started meanwhile would fail.
  if (Restart && FThreadPool)
    FThreadPool->Stop();
  // Encrypting or decrypting the main file reopens it; the extensions the user
  // loaded into the connection are loaded again.
  QList<std::pair<QString, QString>> Loaded;
  for (int Index = 0; Index < FExtensions->Count(); ++Index)
    if (!FExtensions->Items(Index)->Auto())
      Loaded.append({FExtensions->Items(Index)->FileName(),
                     FExtensions->Items(Index)->EntryPoint()});
  const quint64 Before = FConnectCount;
  try {
    TDLSQLiteDatabase::SetEncryptionKeys(DatabaseName, Value);
  } catch (...) {
    // Back to work with the key that still holds.
    if (Restart)
      InitializeQueryQueue();
    ReloadExtensions(Before, Loaded);
    throw;
  }
  if (Restart)
    InitializeQueryQueue();
  ReloadExtensions(Before, Loaded);
}

void TDLSQLiteDatabaseExt::ReloadExtensions(
    quint64 ConnectsBefore, const QList<std::pair<QString, QString>> &Loaded) {
  if (!GetConnected() || FConnectCount == ConnectsBefore)
    return;
  for (const auto &[FileName, EntryPoint] : Loaded) {
    try {
      LoadExtension(FileName, EntryPoint);
    } catch (const Exception &E) {
      TLogging::Log(QStringLiteral("Extension %1 not loaded again after the "
                                   "database was reopened: %2")
                        .arg(FileName, E.Message()));
    }
  }
}

void TDLSQLiteDatabaseExt::DoConnect() {
  if (GetConnected())
    return;
  FExtensions->Clear();
  ++FConnectCount;
  TDLSQLiteDatabase::DoConnect();
  WatchDatabaseFiles();
}

void TDLSQLiteDatabaseExt::DoDisconnect() {
  FFileNotifications.clear();
  FinalizeQueryQueue();
  FExtensions->Clear();
  TDLSQLiteDatabase::DoDisconnect();
}

void TDLSQLiteDatabaseExt::OpenDatabase(bool Create) {
  TDLSQLiteDatabase::OpenDatabase(Create);
  // Recorded here and not on connect: a created database does not pass through
  // the connect step, yet the engine ran the automatic extensions for it too.
  if (auto *Hack =
          dynamic_cast<TSQLite3DriverHackExtensions *>(SQLite3Driver())) {
    TExtensionList *Auto = Hack->AutoExtensions();
    for (int I = 0; I < Auto->Count(); ++I)
      RecordExtension(Auto->Items(I)->FileName(), Auto->Items(I)->EntryPoint(),
                      true);
  }
  InitializeQueryQueue();
  // The connect step watches an opened database's files; a created one never
  // reaches it.
  if (Create) {
    RefreshDatabaseList();
    WatchDatabaseFiles();
  }
}

void TDLSQLiteDatabaseExt::DoAfterExecute(const QString &SQL,
                                          const TSQLStatementFacts &Facts) {
  const QByteArray MainKey = GetEncryptionKeys(QStringLiteral("main"));
  TDLSQLiteDatabase::DoAfterExecute(SQL, Facts);
  // A key pragma of the user's own SQL changes the main key without passing
  // through SetEncryptionKeys; workers left with the old key would fail.
  if (FWorkersStopped || (Facts.Command == scPragma &&
                         GetEncryptionKeys(QStringLiteral("main")) != MainKey))
    InitializeQueryQueue();
  if (Facts.Command == scAttach || Facts.Command == scDetach)
    WatchDatabaseFiles();
  else if (Facts.Command == scSelect &&
           SQL.contains(QLatin1String("load_extension"), Qt::CaseInsensitive))
    RecordExtensionCalls(SQL);
}

namespace {

// True when the first word of SQL (after blanks and comments) is PRAGMA, in any
// ASCII case.
bool StartsWithPragma(QStringView SQL) {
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
      while (I + 1 < N && !(SQL[I] == u'*' && SQL[I + 1] == u'/'))
        ++I;
      I += 2;
    } else {
      break;
    }
  }
  static constexpr char16_t Word[] = u"pragma";
  for (qsizetype K = 0; K < 6; ++K, ++I) {
    if (I >= N)
      return false;
    const char16_t C = SQL[I].unicode();
    if ((C >= u'A' && C <= u'Z' ? C + 32 : C) != Word[K])
      return false;
  }
  return I >= N || !(SQL[I].isLetterOrNumber() || SQL[I] == u'_' || SQL[I] == u'$');
}

// A PRAGMA rekey or hexrekey of the main schema. The first-word test keeps the
// parser away from every other statement.
bool IsMainReKey(const QString &SQL) {
  if (!StartsWithPragma(SQL))
    return false;
  const TSQLStatementFacts Facts = ReadStatementFacts(SQL);
  return Facts.Command == scPragma &&
         (Facts.PragmaName.compare(QLatin1String("rekey"), Qt::CaseInsensitive) == 0 ||
          Facts.PragmaName.compare(QLatin1String("hexrekey"), Qt::CaseInsensitive) == 0) &&
         (Facts.DatabaseName.isEmpty() ||
          Facts.DatabaseName.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0);
}

} // namespace

void TDLSQLiteDatabaseExt::DoBeforePrepare(const QString &SQL) {
  TDLSQLiteDatabase::DoBeforePrepare(SQL);
  if (FThreadPool && !FWorkersStopped && IsMainReKey(SQL)) {
    FThreadPool->Stop();
    FWorkersStopped = true;
  }
}

void TDLSQLiteDatabaseExt::DoAfterPrepare(const QString &SQL, int ErrorCode) {
  try {
    TDLSQLiteDatabase::DoAfterPrepare(SQL, ErrorCode);
  } catch (...) {
    if (FWorkersStopped)
      InitializeQueryQueue();
    throw;
  }
  // A statement that did not prepare changed no key: back to work at once.
  if (FWorkersStopped && ErrorCode != 0)
    InitializeQueryQueue();
}

void TDLSQLiteDatabaseExt::RecordExtensionCalls(const QString &SQL) {
  TTokenizer Tokens;
  Tokens.SetText(SQL);
  const qsizetype Count = Tokens.TokenCount();
  for (qsizetype I = 0; I + 2 < Count; ++I) {
    TToken *Name = Tokens.GetTokens(I);
    if (Name->FIsIdent ||
        Name->FValue.compare(QLatin1String("load_extension"),
                             Qt::CaseInsensitive) != 0 ||
        Tokens.GetTokens(I + 1)->FTokenType != ttOpenParen)
      continue;
    const QString File = LiteralText(Tokens.GetTokens(I + 2));
    if (File.isEmpty())
      continue;
    QString Entry;
    if (I + 4 < Count && Tokens.GetTokens(I + 3)->FTokenType == ttComma)
      Entry = LiteralText(Tokens.GetTokens(I + 4));
    RecordExtension(File, Entry, false);
  }
}

void TDLSQLiteDatabaseExt::RecordExtension(const QString &FileName,
                                           const QString &EntryPoint,
                                           bool Auto) {
  FExtensions->Add(
      std::make_unique<TSQLiteExtension>(FileName, EntryPoint, Auto));
  DoOnLoadExtension();
}

void TDLSQLiteDatabaseExt::WatchDatabaseFiles() {
  FFileNotifications.clear();
  QStringList Names;
  GetDatabaseNames(Names);
  const QStringList &Lines = Databases();
  for (qsizetype I = 0; I < Lines.size() && I < Names.size(); ++I) {
    const QString File = Lines[I].mid(Names[I].size() + 1);
    if (File.isEmpty() || !QFileInfo::exists(File))
      continue;
    auto Watcher = std::make_unique<TOrloFileNotification>();
    Watcher->SetFileName(File);
    Watcher->SetOnChanged(
        TNotifyEvent(this, &TDLSQLiteDatabaseExt::FileChanged));
    Watcher->SetEnabled(true);
    FFileNotifications.push_back(std::move(Watcher));
  }
}

void TDLSQLiteDatabaseExt::FileChanged(QObject *) {
  FChangeAsync->DoAfter(this, &TDLSQLiteDatabaseExt::QueuedCheckForChanges, ChangeCheckDelayMs, toIfNotQueued);
}

void TDLSQLiteDatabaseExt::QueuedCheckForChanges() {
  // The check reads the schema and data versions with statements of its own: not from inside a run.
  if (Busy()) {
    FChangeAsync->DoAfter(this, &TDLSQLiteDatabaseExt::QueuedCheckForChanges, ChangeCheckDelayMs, toIfNotQueued);
    return;
  }
  CheckForChanges();
}
