// A background count that would run for many seconds, and what became of it: whether it started, how it
// ended, whether it was reported and when it was freed. Used to show that stopping the workers cuts such a
// count short.
#pragma once

#include "Orlo.SQLite3.QueryQueue.h"

#include <QObject>
#include <QVariant>

#include <atomic>

namespace QueryTaskTestSupport {

/// A table of 1000 rows; the long count's three-way join over it has 10^9 rows.
inline QString LongCountTableSQL() {
  return QStringLiteral("create table big(a); with recursive n(i) as (select 1 union all select i + 1 from n "
                        "where i < 1000) insert into big select i from n;");
}

/// What happened to one long count. Written on the worker (Started) and on the main thread (the rest, once
/// the worker is done with the task).
class TLongCountRecord : public QObject {
public:
  void Done(QObject *) { ++Reports; }
  std::atomic<bool> Started{false};
  bool Freed = false;
  bool Cancelled = false;
  QVariant Result;
  int Reports = 0;
};

class TLongCountTask : public TQueryTask {
public:
  explicit TLongCountTask(TLongCountRecord &Record)
      : TQueryTask(QStringLiteral("select count(*) from big a, big b, big c"),
                   TNotifyEvent(&Record, &TLongCountRecord::Done)),
        FRecord(Record) {}
  ~TLongCountTask() override {
    FRecord.Freed = true;
    FRecord.Cancelled = Cancelled();
    FRecord.Result = Result();
  }
  void ExecuteTask() override {
    FRecord.Started = true;
    TQueryTask::ExecuteTask();
  }

private:
  TLongCountRecord &FRecord;
};

} // namespace QueryTaskTestSupport
