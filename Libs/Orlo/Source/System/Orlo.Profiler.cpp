/*
 * Measures nested brackets of work on the main thread, sums them by title and saves the sums as a
 * CSV report. BeginCall pushes a bracket on the profiler's stack; End pops it, passes its span to
 * the enclosing bracket and, through the log procedure, reaches CallEnded and LogCall, which add
 * it to the entry of its title. WriteReport turns the entries into text once. StartProfiler must
 * run before brackets are recorded for a report, and StopProfiler detaches the profiler before
 * saving. Instance and the profiling switch are the state shared by the free functions.
 */
#include "Orlo.Profiler.h"

#include "Orlo.AppFolders.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.System.FileTools.h"
#include "Orlo.System.StartupFile.h"

#include "Platform.Encoding.h"
#include "Platform.IniFiles.h"
#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomic because BeginCall reads the switch before it checks the thread, so calls from other
// threads reach it too.
std::atomic<bool> &ProfilingSwitch() {
  static std::atomic<bool> Value{false};
  return Value;
}

std::shared_ptr<TProfiler> &Instance() {
  static std::shared_ptr<TProfiler> Value;
  return Value;
}

// Before the application object exists there is no Qt thread to compare with; on Linux the
// process's first thread is the one whose thread id equals the process id.
bool IsMainThread() {
  const QCoreApplication *App = QCoreApplication::instance();
  if (App)
    return QThread::currentThread() == App->thread();
  return gettid() == getpid();
}

qint64 SteadyClockTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The period is a fraction of a second, so its inverse is ticks per second: 1/1000000000 gives
// 1000000000.
qint64 SteadyClockFrequency() {
  using TPeriod = std::chrono::steady_clock::period;
  return qint64(TPeriod::den / TPeriod::num);
}

QString FormatNumber(double Value) { return QString::number(Value, 'f', 2); }

// Titles contain caller-supplied parameters, so a comma or quote in them must not split the
// column: Load "a",1 becomes "Load ""a"",1".
QString QuoteTitle(QString Title) {
  Title.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + Title + QLatin1Char('"');
}

// A report never replaces the one of another run started in the same second.
QString FreeReportPath(const QString &Folder, const QString &FileName) {
  const QString Path = QDir(Folder).filePath(FileName);
  if (!QFileInfo::exists(Path))
    return Path;
  const QFileInfo Info(FileName);
  const QString Base = Info.completeBaseName();
  const QString Suffix = Info.suffix().isEmpty() ? QString() : QLatin1Char('.') + Info.suffix();
  for (int Number = 2;; ++Number) {
    const QString Candidate = QDir(Folder).filePath(QStringLiteral("%1_%2%3").arg(Base).arg(Number).arg(Suffix));
    if (!QFileInfo::exists(Candidate))
      return Candidate;
  }
}

} // namespace

TFunctionCall::TFunctionCall(const QString &Name, TLIFO<TFunctionCall> &Stack, TLogProc Log, TProfilerCounter Counter,
                             std::shared_ptr<void> KeepAlive)
    : FTitle(Name), FStack(&Stack), FLog(std::move(Log)), FCounter(std::move(Counter)),
      FKeepAlive(std::move(KeepAlive)) {
  // Pushing before the counter is read keeps the cost of the push out of this bracket's own time.
  FStack->Push(this);
  FStart = FCounter();
}

TFunctionCall::~TFunctionCall() {
  if (FEnded)
    return;
  // An exception leaving a destructor would terminate the program, so whatever End raises is
  // stopped here.
  try {
    End();
  } catch (const Exception &E) {
    // Released out of order: the bracket cannot stay on the stack once it is gone.
    FStack->Remove(this);
    TLogging::Log(E.Message());
  } catch (...) {
    FStack->Remove(this);
  }
}

void TFunctionCall::End() {
  if (FEnded)
    return;
  // Only the innermost bracket may end, since the nested time is credited to whatever lies below
  // it on the stack. The check comes before any change, so a refused End leaves the bracket as it
  // was.
  const TFunctionCall *Top = FStack->Peek();
  if (Top != this)
    throw Exception(
        QStringLiteral("Expected \"%1\", found \"%2\" on stack").arg(FTitle, Top ? Top->FTitle : QString()));
  FStop = FCounter();
  FStack->Pop();
  // The parent receives the whole span, grandchildren included, so each tick is subtracted once
  // per level. With a parent from 100 to 200 and a child from 120 to 150, the parent's nested time
  // becomes 30.
  if (TFunctionCall *Parent = FStack->Peek())
    Parent->FChildren += FStop - FStart;
  // Set before the log procedure runs, so that an exception from there cannot make the destructor
  // count the bracket again.
  FEnded = true;
  if (FLog)
    FLog(*this);
}

TProfiler::TProfiler(TProfilerCounter Counter, qint64 Frequency)
    : FCounter(Counter ? std::move(Counter) : TProfilerCounter(SteadyClockTicks)),
      FFrequency(Frequency > 0 ? Frequency : SteadyClockFrequency()) {}

TProfiler::~TProfiler() {
  // Covers a profiler released without StopProfiler; the entries must still exist here because the
  // report is built from them.
  if (!FReportWritten) {
    try {
      WriteReport();
    } catch (const Exception &E) {
      std::fprintf(stderr, "%s\n", E.what());
    } catch (...) {
    }
  }
  FLogData.Clear();
}

std::shared_ptr<ILogItem> TProfiler::BeginProc(const QString &Name, const QString &Params) {
  return BeginCall(Name, Params);
}

std::shared_ptr<IFunctionCall> TProfiler::BeginCall(const QString &Name, const QString &Params) {
  // All brackets share one unlocked stack, so one from another thread would break the nesting.
  // Callers must accept a null handle.
  if (!ProfilingEnabled() || !IsMainThread())
    return nullptr;
  // The lambda holds a plain pointer; shared_from_this, passed as KeepAlive, is what keeps the
  // profiler and its stack alive until the bracket is gone.
  TProfiler *Self = this;
  auto Log = [Self, Name, Params](const TFunctionCall &Call) { Self->CallEnded(Call, Name, Params); };
  // Parameters are part of the title, so one procedure called with different parameters gets
  // separate report rows.
  return std::make_shared<TFunctionCall>(Name + QLatin1Char(' ') + Params, FStack, std::move(Log), FCounter,
                                         shared_from_this());
}

void TProfiler::CallEnded(const TFunctionCall &Call, const QString &Name, const QString &Params) {
  LogCall(Call);
  TLogging::Log(Name + QStringLiteral(" exit"), Params);
}

void TProfiler::LogCall(const TFunctionCall &Call) {
  auto *Entry = static_cast<TProfilerEntry *>(FLogData.GetItem(Call.Title()));
  if (!Entry) {
    auto NewEntry = std::make_unique<TProfilerEntry>(Call.Title());
    Entry = NewEntry.get();
    FLogData.Add(NewEntry.release());
  }
  Entry->FCalls += 1;
  // For a span of 100 ticks with 30 nested, own time grows by 70 and total time by 100.
  Entry->FTime += Call.Stop() - Call.Start() - Call.Children();
  Entry->FTotalTime += Call.Stop() - Call.Start();
}

QStringList TProfiler::ReportLines() {
  FReport.clear();
  if (FLogData.GetCount() == 0)
    return FReport;
  FReport.append(QString::fromUtf8("Procedure,Calls,Counter,Time(\u03BCs),Time/Call(\u03BCs),Percent,"
                                   "TotalTime(\u03BCs),OwnPercent"));
  Total = 0;
  FTotalCalls = 0;
  Freq = FFrequency;
  // A first pass sums the own times, because no row's share can be computed before the sum over
  // all entries is known.
  FLogData.ForEach(TIndexedForEachMethod(this, &FLogData,
                                         [this](TIndexableObject *Item, void *, bool &) {
                                           const auto *Entry = static_cast<const TProfilerEntry *>(Item);
                                           Total += Entry->Time();
                                           FTotalCalls += Entry->Calls();
                                         }),
                   nullptr);
  FLogData.ForEach(
      TIndexedForEachMethod(this, &FReport,
                            [this](TIndexableObject *Item, void *, bool &) {
                              const auto *Entry = static_cast<const TProfilerEntry *>(Item);
                              // Ticks become microseconds: 1500000 ticks at 1000000000 per second
                              // give 1500.00.
                              const double Own = double(Entry->Time()) * 1000000.0 / double(Freq);
                              const double All = double(Entry->TotalTime()) * 1000000.0 / double(Freq);
                              const double Percent = Total == 0 ? 0.0 : double(Entry->Time()) * 100.0 / double(Total);
                              const double OwnPercent = All == 0 ? 0.0 : Own * 100.0 / All;
                              FReport.append(QStringList{QuoteTitle(Entry->Title()), QString::number(Entry->Calls()),
                                                         QString::number(Entry->Time()), FormatNumber(Own),
                                                         FormatNumber(Own / Entry->Calls()), FormatNumber(Percent),
                                                         FormatNumber(All), FormatNumber(OwnPercent)}
                                                 .join(QLatin1Char(',')));
                            }),
      nullptr);
  return FReport;
}

void TProfiler::WriteReport() {
  if (FReportWritten)
    return;
  // Set before anything can fail, so a save that raises is not tried again by the destructor.
  FReportWritten = true;
  // A profiler that was never given a report file (tests, a failed start) writes nothing, and never into the
  // current folder.
  if (FFileName.isEmpty() || FFolder.isEmpty())
    return;
  const QStringList Lines = ReportLines();
  if (Lines.isEmpty())
    return;
  const std::unique_ptr<TEncoding> UTF8 = TEncoding::UTF8();
  SaveTextToFile(Lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), FreeReportPath(FFolder, FFileName), UTF8.get());
}

bool ProfilingEnabled() { return ProfilingSwitch().load(); }

void SetProfilingEnabled(bool Value) { ProfilingSwitch().store(Value); }

std::shared_ptr<TProfiler> ProfilerInstance() { return Instance(); }

QString FormatProfileFileName(const QDateTime &Time) {
  return Time.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".csv");
}

void DeleteOldProfilerFiles(const QString &Folder, const QDateTime &Now) {
  struct stat FolderStat {};
  if (::lstat(QFile::encodeName(Folder).constData(), &FolderStat) != 0 || !S_ISDIR(FolderStat.st_mode))
    return;
  // Calendar days are subtracted from Now, then compared in whole seconds; an entry exactly at the
  // cutoff is kept.
  const qint64 Cutoff = Now.addDays(-7).toSecsSinceEpoch();
  const QDir Dir(Folder);
  const QStringList Names =
      Dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  // Neither name nor extension is checked, so any old file kept in this folder is deleted, not
  // just reports.
  for (const QString &Name : Names) {
    const QByteArray Path = QFile::encodeName(Dir.filePath(Name));
    struct stat EntryStat {};
    if (::lstat(Path.constData(), &EntryStat) != 0 || S_ISDIR(EntryStat.st_mode))
      continue;
    if (EntryStat.st_mtim.tv_sec < Cutoff)
      ::unlink(Path.constData());
  }
}

void StartProfiler() {
  if (Instance())
    return;
  const TIniFile StartupFile(StartupFileName());
  if (!StartupFile.ReadBool(QStringLiteral("Profiler"), QStringLiteral("Enabled"), false))
    return;
  const std::shared_ptr<IAppFolders> Folders = AppFolders();
  if (!Folders)
    throw ECustomException(QStringLiteral("The profiler cannot be started before the data folders are set."));
  // cleanPath collapses doubled slashes and drops a trailing one, hence the slash added
  // afterwards: "/data/" yields "/data/Profiling/".
  const QString Folder = QDir::cleanPath(Folders->GetUserDataPath() + QStringLiteral("/Profiling")) + QLatin1Char('/');
  if (!QDir().mkpath(Folder))
    throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(Folder));

  // The steps above that can raise for a missing service or folder come first, so such a failure
  // leaves both switches untouched.
  SetProfilingEnabled(true);
  TLogging::SetLoggingEnabled(true);
  auto Profiler = std::make_shared<TProfiler>();
  Profiler->SetFolder(Folder);
  Profiler->SetFileName(FormatProfileFileName(QDateTime::currentDateTime()));
  DeleteOldProfilerFiles(Folder);
  Instance() = Profiler;
  TLogging::SetGlobalProfiler(Profiler);
}

void StopProfiler() {
  // Emptying the instance first means it is gone even if saving raises, while the local pointer
  // keeps the profiler alive for the report.
  std::shared_ptr<TProfiler> Profiler = std::exchange(Instance(), nullptr);
  if (!Profiler)
    return;
  SetProfilingEnabled(false);
  TLogging::SetGlobalProfiler(nullptr);
  // Brackets still open at this point are missing from the report, since a bracket is counted only
  // when it ends.
  Profiler->WriteReport();
}
