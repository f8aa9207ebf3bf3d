#include "Tessera.RecordCounter.h"

#include "Tessera.MetadataList.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.QueryQueue.h"
#include "Orlo.System.Async.h"

#include <QPointer>

#include <algorithm>

namespace {

/// A background count of one object: the alias and the object's name travel with the statement.
class TRecordCountTask : public TQueryTask {
public:
  TRecordCountTask(const QString &AliasName, const QString &ObjectName, const TNotifyEvent &OnTerminate)
      : TQueryTask(QStringLiteral("select count(*) from ") + QuoteQualifiedName(ObjectName), OnTerminate),
        FAliasName(AliasName), FObjectName(ObjectName) {
    SetTimeBudget(TRecordCounter::BackgroundBudgetMs);
  }
  const QString FAliasName;
  const QString FObjectName;
};

bool ChangesRows(TSQLCommand Command) {
  switch (Command) {
  case scUnknown:
  case scAnalyze:
  case scCommit:
  case scDelete:
  case scEnd:
  case scExplain:
  case scInsert:
  case scRelease:
  case scRollback:
  case scUpdate:
  case scWith:
    return true;
  default:
    return false;
  }
}

} // namespace

TRecordCounter::TRecordCounter(QObject *Parent) : QObject(Parent), FAsync(CreateAsync()) {
  FAsync->DoEvery(this, &TRecordCounter::Tick, TickMs);
}

TRecordCounter::~TRecordCounter() {
  FAsync.reset();
  Unbind();
}

void TRecordCounter::SetMetadataList(TMetadataList *Value) {
  if (Value == FMetadataList.data())
    return;
  Unbind();
  FMetadataTasks.clear();
  FMetadataList = Value;
  if (!FMetadataList)
    return;
  Bind();
  ScheduleAll();
}

void TRecordCounter::SetEnabled(bool Value) {
  if (Value == FEnabled)
    return;
  FEnabled = Value;
  if (FEnabled)
    ScheduleAll();
}

void TRecordCounter::Bind() {
  TActionBinding &Events = ActionBinding();
  Events.Add(FMetadataList, QStringLiteral("AfterRefresh"), this, QStringLiteral("MetadataAfterRefresh"));
  Events.Add(FMetadataList, QStringLiteral("AfterExecute"), this, QStringLiteral("MetadataAfterExecute"));
  Events.Add(FMetadataList, QStringLiteral("OnChange"), this, QStringLiteral("MetadataChange"));
  static_cast<TOrloObjectListBase *>(FMetadataList.data())
      ->AddObserver(TOrloCollectionNotifyEvent(this, &TRecordCounter::ListNotify));
}

void TRecordCounter::Unbind() {
  if (!FMetadataList) {
    // Never bound, or the list is gone with its databases and their tasks.
    FMetadataTasks.clear();
    return;
  }
  TActionBinding &Events = ActionBinding();
  Events.Remove(FMetadataList, QStringLiteral("AfterRefresh"), this, QStringLiteral("MetadataAfterRefresh"));
  Events.Remove(FMetadataList, QStringLiteral("AfterExecute"), this, QStringLiteral("MetadataAfterExecute"));
  Events.Remove(FMetadataList, QStringLiteral("OnChange"), this, QStringLiteral("MetadataChange"));
  static_cast<TOrloObjectListBase *>(FMetadataList.data())
      ->RemoveObserver(TOrloCollectionNotifyEvent(this, &TRecordCounter::ListNotify));
  FMetadataList = nullptr;
}

void TRecordCounter::ListNotify(QObject *, QObject *Item, TOrloCollectionNotification Action) {
  if (Action == qnRemoved || Action == qnExtracted)
    RemoveTasks(qobject_cast<TDLSQLiteMetadata *>(Item));
}

void TRecordCounter::RemoveTasks(const TDLSQLiteMetadata *Metadata) {
  std::erase_if(FMetadataTasks, [Metadata](const TMetadataTask &Task) { return Task.Metadata == Metadata; });
}

void TRecordCounter::MetadataAfterRefresh(QObject *Sender) { ScheduleCount(qobject_cast<TDLSQLiteMetadata *>(Sender)); }

void TRecordCounter::MetadataChange(QObject *Sender) { ScheduleCount(qobject_cast<TDLSQLiteMetadata *>(Sender)); }

void TRecordCounter::MetadataAfterExecute(QObject *Sender, const QString &SQL) {
  auto *Database = qobject_cast<TDLSQLiteDatabase *>(Sender);
  if (!FEnabled || !Database || !FMetadataList)
    return;
  if (!ChangesRows(TSQLiteParser::GetParser(SQL)->MainSQLCommand()))
    return;
  ScheduleCount(FMetadataList->FindAlias(Database->AliasName()));
}

void TRecordCounter::ScheduleCount(TDLSQLiteMetadata *Metadata) {
  if (!FEnabled || !Metadata || !Metadata->Database())
    return;
  auto Found = std::find_if(FMetadataTasks.begin(), FMetadataTasks.end(),
                            [Metadata](const TMetadataTask &Task) { return Task.Metadata == Metadata; });
  if (Found == FMetadataTasks.end()) {
    FMetadataTasks.push_back({Metadata, QElapsedTimer()});
    Found = std::prev(FMetadataTasks.end());
  }
  Found->LastModified.start();
}

void TRecordCounter::ScheduleAll() {
  if (!FMetadataList)
    return;
  for (int Index = 0; Index < FMetadataList->Count(); ++Index)
    ScheduleCount(FMetadataList->Items(Index));
}

bool TRecordCounter::Tick() {
  // The task leaves the list before its database is counted: a count that fails is not repeated on every
  // tick, only after the database's next change. Handlers may schedule or close databases meanwhile, so the
  // due task is looked up afresh each time.
  if (!FMetadataList)
    FMetadataTasks.clear();
  try {
    for (;;) {
      // A database the user's SQL runs on is counted after the run: its task stays.
      const auto Due = std::find_if(FMetadataTasks.rbegin(), FMetadataTasks.rend(), [](const TMetadataTask &Task) {
        const TDLSQLiteDatabase *Database = Task.Metadata ? Task.Metadata->Database() : nullptr;
        return Task.LastModified.hasExpired(QuietPeriodMs) && !(Database && Database->Busy());
      });
      if (Due == FMetadataTasks.rend())
        break;
      TDLSQLiteMetadata *Metadata = Due->Metadata;
      FMetadataTasks.erase(std::next(Due).base());
      CountObjects(Metadata);
    }
  } catch (...) {
    // A failed count is not reported: the next change of that database schedules it again.
  }
  return true;
}

void TRecordCounter::CountObjects(TDLSQLiteMetadata *Metadata) {
  if (!FEnabled || !Metadata || !Metadata->Database())
    return;
  QStringList Names;
  for (int Index = 0; Index < Metadata->Tables()->Count(); ++Index)
    Names << Metadata->Tables()->Items(Index)->Name();
  for (int Index = 0; Index < Metadata->Views()->Count(); ++Index)
    Names << Metadata->Views()->Items(Index)->Name();
  for (int Index = 0; Index < Metadata->VirtualTables()->Count(); ++Index)
    Names << Metadata->VirtualTables()->Items(Index)->Name();
  // The names are copied first: a count on the main connection may refresh the model under the loop.
  QPointer<TDLSQLiteMetadata> Guard(Metadata);
  for (const QString &Name : Names) {
    if (!Guard || !Metadata->Database())
      return;
    CountObject(Metadata, Name);
  }
}

void TRecordCounter::CountObject(TDLSQLiteMetadata *Metadata, const QString &ObjectName) {
  TDLSQLiteDatabase *Database = Metadata->Database();
  const QString AliasName = Database->AliasName();
  QString Schema, Name;
  SplitObjectName(ObjectName, Schema, Name);
  const bool Background = Schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 ||
                          (Schema.isEmpty() && !Database->GetInTransaction());
  if (Background) {
    if (auto *DatabaseExt = qobject_cast<TDLSQLiteDatabaseExt *>(Database)) {
      // The task may end after this counter is gone: its report then reaches nobody.
      static const char TerminateKey = 0;
      QPointer<TRecordCounter> Self(this);
      const TNotifyEvent OnTerminate(this, &TerminateKey, std::function<void(QObject *)>([Self](QObject *Task) {
                                       if (Self)
                                         Self->CountTaskTerminate(Task);
                                     }));
      std::unique_ptr<TBaseQueryTask> Task = std::make_unique<TRecordCountTask>(AliasName, ObjectName, OnTerminate);
      // A database without a file (":memory:") has no query threads: its rows are counted here instead.
      if (DatabaseExt->RunAsyncTask(Task, false))
        return;
    }
  }
  const qint64 Count = Database->GetRecordCount(QStringLiteral("select * from ") + QuoteQualifiedName(ObjectName));
  if (FOnRecordCount)
    FOnRecordCount(this, AliasName, ObjectName, Count);
}

void TRecordCounter::CountTaskTerminate(QObject *Sender) {
  auto *Task = dynamic_cast<TRecordCountTask *>(Sender);
  if (!Task || Task->Result().isNull() || !Task->Result().isValid())
    return;
  bool Ok = false;
  const qint64 Count = Task->Result().toLongLong(&Ok);
  if (Ok && FOnRecordCount)
    FOnRecordCount(this, Task->FAliasName, Task->FObjectName, Count);
}
