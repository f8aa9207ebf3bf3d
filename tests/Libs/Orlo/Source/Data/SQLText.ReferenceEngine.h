// Debian's SQLite library, loaded at run time, as the reference for statement boundaries and quoting tests.
#pragma once

#include <QString>
#include <QStringList>

#include <dlfcn.h>

#include <memory>
#include <optional>
#include <vector>

/// Binds the few entry points the SQL text tests compare against. No binary of ours links libsqlite3, so the
/// library is opened with dlopen and the functions are looked up by name.
class TReferenceSQLite {
public:
  /// The process-wide instance; `Loaded()` tells whether libsqlite3.so.0 could be opened and bound.
  static const TReferenceSQLite &Instance() {
    static const TReferenceSQLite Library;
    return Library;
  }

  bool Loaded() const { return FComplete16 != nullptr && FOpen != nullptr; }

  /// sqlite3_complete16: whether SQL ends with a complete statement.
  bool IsComplete(const QString &SQL) const { return FComplete16(SQL.utf16()) != 0; }

  /// An in-memory database, closed with the object.
  class TDatabase {
  public:
    explicit TDatabase(const TReferenceSQLite &Lib) : FLib(Lib) { FLib.FOpen(":memory:", &FHandle); }
    ~TDatabase() { FLib.FClose(FHandle); }
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    /// Runs every statement of SQL (sqlite3_exec); the error message, or the empty text on success.
    QString Exec(const QString &SQL) {
      char *Error = nullptr;
      const int Code = FLib.FExec(FHandle, SQL.toUtf8().constData(), nullptr, nullptr, &Error);
      if (Code == 0)
        return QString();
      const QString Message = Error != nullptr ? QString::fromUtf8(Error) : QStringLiteral("error %1").arg(Code);
      FLib.FFree(Error);
      return Message;
    }

    /// The first column of every row of one query, as text.
    QStringList Column(const QString &SQL) {
      QStringList Result;
      void *Statement = nullptr;
      if (FLib.FPrepare16(FHandle, SQL.utf16(), -1, &Statement, nullptr) != 0 || Statement == nullptr)
        return {QStringLiteral("<prepare failed>")};
      while (FLib.FStep(Statement) == 100) {
        const auto *Text = static_cast<const QChar *>(FLib.FColumnText16(Statement, 0));
        const int Bytes = FLib.FColumnBytes16(Statement, 0);
        Result.append(QString(Text, Bytes / 2));
      }
      FLib.FFinalize(Statement);
      return Result;
    }

    /// Runs Script the way SQLite runs a script: prepare one statement, step it, go on at the tail the
    /// engine leaves. Answers the end offset (UTF-16 code units) of every statement the engine ran, or
    /// std::nullopt when a statement fails to prepare.
    std::optional<std::vector<qsizetype>> RunByPrepareTails(const QString &Script) {
      std::vector<qsizetype> Ends;
      const char16_t *Start = reinterpret_cast<const char16_t *>(Script.utf16());
      const char16_t *Current = Start;
      const char16_t *End = Start + Script.size();
      while (Current < End) {
        void *Statement = nullptr;
        const void *Tail = nullptr;
        const int Bytes = int((End - Current) * 2);
        if (FLib.FPrepare16(FHandle, Current, Bytes, &Statement, &Tail) != 0)
          return std::nullopt;
        const auto *Next = static_cast<const char16_t *>(Tail);
        if (Statement != nullptr) {
          while (FLib.FStep(Statement) == 100) {
          }
          FLib.FFinalize(Statement);
          Ends.push_back(Next - Start);
        }
        if (Next == nullptr || Next <= Current)
          break;
        Current = Next;
      }
      return Ends;
    }

  private:
    const TReferenceSQLite &FLib;
    void *FHandle = nullptr;
  };

private:
  TReferenceSQLite() {
    // By path first: a bare name would also match a copy of the library that another test has loaded from a
    // temporary folder (same soname), whose engine the drivers of those tests shut down and unload.
    FHandle = dlopen("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr)
      FHandle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr)
      return;
    Bind(FComplete16, "sqlite3_complete16");
    Bind(FOpen, "sqlite3_open");
    Bind(FClose, "sqlite3_close");
    Bind(FExec, "sqlite3_exec");
    Bind(FFree, "sqlite3_free");
    Bind(FPrepare16, "sqlite3_prepare16_v2");
    Bind(FStep, "sqlite3_step");
    Bind(FColumnText16, "sqlite3_column_text16");
    Bind(FColumnBytes16, "sqlite3_column_bytes16");
    Bind(FFinalize, "sqlite3_finalize");
    if (!FOpen || !FClose || !FExec || !FFree || !FPrepare16 || !FStep || !FColumnText16 || !FColumnBytes16 ||
        !FFinalize)
      FOpen = nullptr;
  }
  ~TReferenceSQLite() = default;

  template <class TFunction> void Bind(TFunction &Function, const char *Name) {
    Function = reinterpret_cast<TFunction>(dlsym(FHandle, Name));
  }

  void *FHandle = nullptr;
  int (*FComplete16)(const void *) = nullptr;
  int (*FOpen)(const char *, void **) = nullptr;
  int (*FClose)(void *) = nullptr;
  int (*FExec)(void *, const char *, int (*)(void *, int, char **, char **), void *, char **) = nullptr;
  void (*FFree)(void *) = nullptr;
  int (*FPrepare16)(void *, const void *, int, void **, const void **) = nullptr;
  int (*FStep)(void *) = nullptr;
  const void *(*FColumnText16)(void *, int) = nullptr;
  int (*FColumnBytes16)(void *, int) = nullptr;
  int (*FFinalize)(void *) = nullptr;
};
