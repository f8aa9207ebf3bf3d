#include "Platform.CrashReport.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <typeinfo>

#include <cxxabi.h>

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace {

constexpr int MaxFrames = 128;
constexpr int FatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int FatalSignalCount = sizeof(FatalSignals) / sizeof(FatalSignals[0]);

// The report file as bytes, read by the signal handler: the name is copied into one of two buffers and the
// index switched afterwards, so that a handler never reads a half-written name.
char ReportFileNames[2][PATH_MAX] = {};
std::atomic<int> ReportFileIndex{-1};
std::mutex ReportFileLock;

// Set by the first report of a dying process: a terminate handler that aborts must not report the abort again.
std::atomic<bool> Reported{false};

bool Installed = false;
std::terminate_handler PreviousTerminate = nullptr;
struct sigaction PreviousActions[FatalSignalCount];

void WriteAll(int Fd, const char *Text, size_t Size) {
  while (Size > 0) {
    const ssize_t Written = ::write(Fd, Text, Size);
    if (Written <= 0)
      return;
    Text += Written;
    Size -= static_cast<size_t>(Written);
  }
}

void WriteText(int Fd, const char *Text) { WriteAll(Fd, Text, std::strlen(Text)); }

// Writes the report to Fd: "Exception", the details and the frames, from a signal handler as well.
void WriteReportTo(int Fd, const char *Details, void *const *Frames, int FrameCount) {
  WriteText(Fd, "Exception\r\n");
  if (Details && *Details) {
    WriteText(Fd, Details);
    WriteText(Fd, "\r\n");
  }
  backtrace_symbols_fd(Frames, FrameCount, Fd);
}

// The name of a function's debug entry: its linkage name demangled, or its plain name.
QByteArray FunctionName(Dwarf_Die *Die) {
  Dwarf_Attribute Attribute;
  const char *Linkage = dwarf_formstring(dwarf_attr_integrate(Die, DW_AT_linkage_name, &Attribute));
  if (!Linkage)
    Linkage = dwarf_formstring(dwarf_attr_integrate(Die, DW_AT_MIPS_linkage_name, &Attribute));
  if (Linkage) {
    int Status = 0;
    char *Demangled = abi::__cxa_demangle(Linkage, nullptr, nullptr, &Status);
    QByteArray Name(Demangled ? Demangled : Linkage);
    std::free(Demangled);
    return Name;
  }
  const char *Plain = dwarf_diename(Die);
  return Plain ? QByteArray(Plain) : QByteArray();
}

// The frames once more, named from the debug information: each inlined call its own line, innermost first.
// Not signal-safe (it reads files and allocates), so it comes after the plain frames are out.
QByteArray SymbolizedFrames(void *const *Frames, int FrameCount) {
  static const Dwfl_Callbacks Callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, nullptr};
  Dwfl *Session = dwfl_begin(&Callbacks);
  if (!Session)
    return {};
  QByteArray Text;
  if (dwfl_linux_proc_report(Session, ::getpid()) == 0 && dwfl_report_end(Session, nullptr, nullptr) == 0) {
    for (int FrameIndex = 0; FrameIndex < FrameCount; ++FrameIndex) {
      // A return address points after its call: look one byte back to stay inside the calling line.
      const Dwarf_Addr Address = reinterpret_cast<Dwarf_Addr>(Frames[FrameIndex]) - (FrameIndex > 0 ? 1 : 0);
      Dwfl_Module *Module = dwfl_addrmodule(Session, Address);
      if (!Module)
        continue;
      QByteArrayList Names;
      Dwarf_Addr Bias = 0;
      if (Dwarf_Die *Unit = dwfl_module_addrdie(Module, Address, &Bias)) {
        Dwarf_Die *Scopes = nullptr;
        const int ScopeCount = dwarf_getscopes(Unit, Address - Bias, &Scopes);
        for (int ScopeIndex = 0; ScopeIndex < ScopeCount; ++ScopeIndex) {
          const int Tag = dwarf_tag(&Scopes[ScopeIndex]);
          if (Tag == DW_TAG_subprogram || Tag == DW_TAG_inlined_subroutine) {
            const QByteArray Name = FunctionName(&Scopes[ScopeIndex]);
            if (!Name.isEmpty())
              Names.append(Name);
          }
        }
        std::free(Scopes);
      }
      if (Names.isEmpty()) {
        const char *Symbol = dwfl_module_addrname(Module, Address);
        if (!Symbol)
          continue;
        int Status = 0;
        char *Demangled = abi::__cxa_demangle(Symbol, nullptr, nullptr, &Status);
        Names.append(Demangled ? Demangled : Symbol);
        std::free(Demangled);
      }
      QByteArray Where;
      int Line = 0;
      if (Dwfl_Line *SourceLine = dwfl_module_getsrc(Module, Address)) {
        if (const char *File = dwfl_lineinfo(SourceLine, nullptr, &Line, nullptr, nullptr, nullptr))
          Where = QByteArray(" (") + File + ':' + QByteArray::number(Line) + ')';
      }
      for (qsizetype NameIndex = 0; NameIndex < Names.size(); ++NameIndex) {
        Text += '#' + QByteArray::number(FrameIndex) + ' ' + Names[NameIndex];
        Text += NameIndex + 1 < Names.size() ? QByteArray(" (inlined)") : Where;
        Text += "\r\n";
      }
    }
  }
  dwfl_end(Session);
  return Text;
}

void WriteReport(const char *Details, bool InSignalHandler) {
  void *Frames[MaxFrames];
  const int FrameCount = backtrace(Frames, MaxFrames);
  const int Index = ReportFileIndex.load();
  int Fd = -1;
  if (Index >= 0) {
    Fd = ::open(ReportFileNames[Index], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (Fd >= 0)
      WriteReportTo(Fd, Details, Frames, FrameCount);
  }
  WriteReportTo(STDERR_FILENO, Details, Frames, FrameCount);
  // A fault inside the allocator would make the named frames wait forever: the alarm ends the process then,
  // after the plain frames are written.
  if (InSignalHandler)
    ::alarm(10);
  const QByteArray Named = SymbolizedFrames(Frames, FrameCount);
  if (!Named.isEmpty()) {
    if (Fd >= 0)
      WriteAll(Fd, Named.constData(), static_cast<size_t>(Named.size()));
    WriteAll(STDERR_FILENO, Named.constData(), static_cast<size_t>(Named.size()));
  }
  if (Fd >= 0)
    ::close(Fd);
}

const char *SignalName(int Signal) {
  switch (Signal) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGABRT:
    return "SIGABRT";
  case SIGBUS:
    return "SIGBUS";
  case SIGFPE:
    return "SIGFPE";
  case SIGILL:
    return "SIGILL";
  default:
    return "signal";
  }
}

void FatalSignalHandler(int Signal, siginfo_t *Info, void *) {
  if (!Reported.exchange(true)) {
    char Details[64] = "Fatal signal: ";
    std::strncat(Details, SignalName(Signal), sizeof(Details) - std::strlen(Details) - 1);
    WriteReport(Details, true);
  }
  // The handler in place before (a sanitizer's, say) or the default action ends the process: a signal that
  // was sent is sent again, a fault happens again when the handler returns.
  for (int Index = 0; Index < FatalSignalCount; ++Index) {
    if (FatalSignals[Index] != Signal)
      continue;
    struct sigaction Previous = PreviousActions[Index];
    if (!(Previous.sa_flags & SA_SIGINFO) && Previous.sa_handler == SIG_IGN)
      Previous.sa_handler = SIG_DFL;
    sigaction(Signal, &Previous, nullptr);
  }
  if (!Info || Info->si_code <= 0)
    ::raise(Signal);
}

void TerminateHandler() {
  if (!Reported.exchange(true)) {
    QByteArray Details = "std::terminate";
    if (const std::exception_ptr Error = std::current_exception()) {
      try {
        std::rethrow_exception(Error);
      } catch (const std::exception &E) {
        int Status = 0;
        char *Demangled = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &Status);
        Details += QByteArray(" after an unhandled exception (") + (Demangled ? Demangled : typeid(E).name()) +
                   "): " + E.what();
        std::free(Demangled);
      } catch (...) {
        Details += " after an unhandled exception";
      }
    }
    WriteReport(Details.constData(), false);
  }
  // Ends the process through SIGABRT; the report is not written twice.
  std::abort();
}

} // namespace

void InstallCrashReport() {
  if (Installed)
    return;
  // The first backtrace loads the unwinder, which allocates: done here, never first in a signal handler.
  void *Frames[4];
  backtrace(Frames, 4);
  PreviousTerminate = std::set_terminate(&TerminateHandler);
  for (int Index = 0; Index < FatalSignalCount; ++Index) {
    struct sigaction Action = {};
    Action.sa_sigaction = &FatalSignalHandler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(FatalSignals[Index], &Action, &PreviousActions[Index]);
  }
  Installed = true;
}

void UninstallCrashReport() {
  if (!Installed)
    return;
  for (int Index = 0; Index < FatalSignalCount; ++Index)
    sigaction(FatalSignals[Index], &PreviousActions[Index], nullptr);
  std::set_terminate(PreviousTerminate);
  PreviousTerminate = nullptr;
  Installed = false;
}

void SetCrashReportFile(const QString &FileName) {
  const std::lock_guard<std::mutex> Guard(ReportFileLock);
  if (FileName.isEmpty()) {
    ReportFileIndex.store(-1);
    return;
  }
  const QByteArray Bytes = QFile::encodeName(FileName);
  if (Bytes.size() >= PATH_MAX)
    return;
  const int Next = ReportFileIndex.load() == 0 ? 1 : 0;
  std::memcpy(ReportFileNames[Next], Bytes.constData(), static_cast<size_t>(Bytes.size()) + 1);
  ReportFileIndex.store(Next);
}

QString CrashReportFile() {
  const std::lock_guard<std::mutex> Guard(ReportFileLock);
  const int Index = ReportFileIndex.load();
  return Index < 0 ? QString() : QFile::decodeName(ReportFileNames[Index]);
}

void WriteCrashReport(const QString &Details) noexcept {
  try {
    WriteReport(Details.toUtf8().constData(), false);
  } catch (...) {
    WriteReport(nullptr, false);
  }
}
