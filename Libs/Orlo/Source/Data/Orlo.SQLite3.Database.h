// The SQLite connection: open, create and close, statements and scripts, transactions, savepoints, attached
// schemas and their keys, change tracking, the idle read-lock reset and the online backup.
#pragma once

#include "Orlo.DbCommon.BaseDatabase.h"
#include "Orlo.SQLite3.InfoRecs.h"
#include "Orlo.SQLite3.SQLClasses.h"
#include "Orlo.SQLite3.Types.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class IAsync;
class IRecordSet;
class TDLDataSet;
class TDLRecData;
class TDLSQLiteDatabase;
class TDLTypeMappings;
class TSQLite3Driver;
class TParam;
class TParams;
struct sqlite3;
struct sqlite3_stmt;

/// The engine's connection handle.
using TSQLiteDB = sqlite3 *;

/// Fired before a statement is prepared or executed: (sender, statement with encryption keys hidden).
using TSQLEvent = TMethod<void(QObject *, const QString &)>;
/// Fired after a statement was prepared: (sender, statement with keys hidden, the engine's result code).
using TSQLAfterEvent = TMethod<void(QObject *, const QString &, int)>;
/// Fired every 100 engine steps; setting the flag to false interrupts the running statement.
using TProgressEvent = TMethod<void(QObject *, bool &)>;
/// Fired after a statement ran on the main thread: (sender, statement with keys hidden, nanoseconds).
using TProfileEvent = TMethod<void(QObject *, const QString &, quint64)>;
/// The progress of a backup: (pages still to copy, pages of the source, cancel). Setting cancel to true stops
/// the copy after the current step.
using TProgressProc = std::function<void(int Remaining, int PageCount, bool &Cancel)>;

/// The state a connection reports for its file.
enum TDatabaseStatus { dsConnected, dsDisconnected, dsUnavailable, dsAccessError };

/// The text encoding of a database.
enum TSQLiteTextEncoding { teUTF8, teUTF16LE, teUTF16BE };

/// One index of a table as `GetIndexes` lists it: its name (empty for the rowid primary key), whether it
/// is the primary key and unique, and whether it covers only the rows of a WHERE clause.
struct TIndexRecord {
  QString IndexName;
  TIndexOptions Options;
  bool Partial = false;
};
/// The indexes of a table.
using TIndexRecordArray = std::vector<TIndexRecord>;

/// Holds the connection's option sets so that Qt's meta-object system knows their member names; the names are
/// brought into the global namespace below.
namespace SQLiteDatabaseTypes {
Q_NAMESPACE

/// Options for the text fields of the connection's datasets; a set with bit = ordinal.
enum TStringOption { soUseMemo = 0x01, soUseDefaultSize = 0x02 };
Q_DECLARE_FLAGS(TStringOptions, TStringOption)
Q_FLAG_NS(TStringOptions)

} // namespace SQLiteDatabaseTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(SQLiteDatabaseTypes::TStringOptions)

using TStringOption = SQLiteDatabaseTypes::TStringOption;
using enum SQLiteDatabaseTypes::TStringOption;
using TStringOptions = SQLiteDatabaseTypes::TStringOptions;

/// One column of a statement or a table as the datasets build their fields from it.
struct TFieldRecord {
  /// The field name, unique within the statement.
  QString FieldName;
  /// The column name the engine reports.
  QString OriginalFieldName;
  /// The declared type as written; empty for an expression.
  QString FullSQLType;
  /// The type-name part of the declared type.
  QString SQLType;
  TFieldType DataType = ftUnknown;
  /// Characters of a text type, digits of a number; 0 when not given.
  int Size = 0;
  int Precision = 0;
  /// Digits after the point; -1 when not given.
  int Scale = 0;
  /// The column is NOT NULL.
  bool Required = false;
  /// The default value's text as the engine stores it.
  QString DefaultValue;
};
/// The columns of a statement or table, in order.
using TFieldRecordArray = std::vector<TFieldRecord>;

/// A field definition of an SQLite dataset: the platform's definition plus the declared type, its type-name
/// part, the default value, the engine's column name and the scale.
class TSQLiteFieldDef : public TFieldDef {
public:
  /// A blank definition; `Scale` stays 0 until set.
  explicit TSQLiteFieldDef(TFieldDefs *Owner = nullptr);
  /// A definition with the given values and `Scale` -1 (not given).
  TSQLiteFieldDef(TFieldDefs *Owner, const QString &Name, TFieldType DataType, int Size, bool Required,
                  int FieldNo);
  ~TSQLiteFieldDef() override;

  const QString &FullSQLType() const { return FFullSQLType; }
  void SetFullSQLType(const QString &Value) { FFullSQLType = Value; }
  const QString &SQLType() const { return FSQLType; }
  void SetSQLType(const QString &Value) { FSQLType = Value; }
  const QString &DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const QString &Value) { FDefaultValue = Value; }
  const QString &OriginalFieldName() const { return FOriginalFieldName; }
  void SetOriginalFieldName(const QString &Value) { FOriginalFieldName = Value; }
  int Scale() const { return FScale; }
  void SetScale(int Value) { FScale = Value; }

private:
  QString FFullSQLType;
  QString FSQLType;
  QString FDefaultValue;
  QString FOriginalFieldName;
  int FScale = 0;
};

/// The field definitions of an SQLite dataset: every definition added is a `TSQLiteFieldDef`.
class TSQLiteFieldDefs : public TFieldDefs {
public:
  /// The definition at Index as the SQLite class (raises `EListError` out of range).
  TSQLiteFieldDef *SQLiteItems(int Index) const { return static_cast<TSQLiteFieldDef *>(Items(Index)); }

protected:
  std::unique_ptr<TFieldDef> NewFieldDef() override;
  std::unique_ptr<TFieldDef> NewFieldDef(const QString &Name, TFieldType DataType, int Size, bool Required,
                                         int FieldNo) override;
};

/// What the connection needs to know about one statement to keep its books: its kind and the names it
/// carries. Read by `ReadStatementFacts`.
struct TSQLStatementFacts {
  /// The kind of the main statement (`scSelect` for `WITH ... SELECT`, `scInsert` for `WITH ... INSERT`).
  TSQLCommand Command = scUnknown;
  /// ATTACH: the alias; DETACH: the schema; PRAGMA: the schema before the dot (empty without one). Unquoted.
  QString DatabaseName;
  /// SAVEPOINT, RELEASE and ROLLBACK TO: the savepoint name, unquoted; empty for a plain ROLLBACK.
  QString SavepointName;
  /// PRAGMA: the pragma's name as written (unquoted).
  QString PragmaName;
  /// PRAGMA: the value token as written, quotes kept ("'abc'", "x'0102'", "-5", "on"); empty without a value.
  QString PragmaValue;
  /// ATTACH: the key expression as written when it is one literal or word ("'secret'", "x'01'"); empty
  /// without a KEY clause or when the key is a bound parameter (the caller that bound it stores the key).
  QString AttachKey;
  /// ATTACH: true when the statement has a KEY clause.
  bool HasAttachKey = false;
};

/// The facts of the first statement of SQL (comments and blanks skipped, names unquoted). A leading keyword
/// that decides the kind alone (SELECT, VALUES, INSERT, REPLACE, UPDATE, DELETE, EXPLAIN, BEGIN, COMMIT ...)
/// gives the kind at once without a parse; any other statement is read by the SQLite parser (the cached one
/// on the main thread, a private one elsewhere), and, when it does not parse, from its light tokens (a WITH
/// clause then skipped by parenthesis depth). The ATTACH key is always read from the tokens, so a bound
/// key is seen too. Text that is not a statement gives `scUnknown`. Never raises. Any thread.
TSQLStatementFacts ReadStatementFacts(QStringView SQL);

/// A prepared script on a connection: the statements in turn, the current statement and its open engine
/// statement. Made by `TDLSQLiteDatabase::CreateSQLHandle`; owned and freed by the caller.
class TSQLHandle {
public:
  virtual ~TSQLHandle() = default;
  /// Every statement of the script has been prepared.
  virtual bool Complete() const = 0;
  /// The text of the statement last prepared; empty before the first `Prepare`.
  virtual QString CurrentStatement() const = 0;
  /// An engine statement is open.
  virtual bool Prepared() const = 0;
};

/// The connection's statement handle. Registers itself with its connection, which resets and finalizes it
/// when needed; when the connection is destroyed first the handle forgets it and never calls the engine
/// again. Main thread.
class TSQLiteSQLHandle : public TSQLHandle {
public:
  /// The statements of SQL (`SplitSQLScript`) on Database (not owned; may be null).
  TSQLiteSQLHandle(const QString &SQL, TDLSQLiteDatabase *Database);
  /// Finalizes the open statement and leaves the connection's list.
  ~TSQLiteSQLHandle() override;
  TSQLiteSQLHandle(const TSQLiteSQLHandle &) = delete;
  TSQLiteSQLHandle &operator=(const TSQLiteSQLHandle &) = delete;

  bool Complete() const override;
  QString CurrentStatement() const override;
  bool Prepared() const override { return FSQLHandle != nullptr; }

  /// `sqlite3_reset` of the open statement (when the connection is there and open); the stepped-row count
  /// becomes 0 in every case.
  void Reset();
  /// Finalizes the open statement when the connection is there and open; errors are discarded.
  void Finalize();

  /// The connection, or null once it was destroyed.
  TDLSQLiteDatabase *Database() const { return FDatabase; }
  /// The open engine statement, or null.
  sqlite3_stmt *Statement() const { return FSQLHandle; }
  /// The statements of the script (a new list; the handle keeps the script and where each statement lies).
  QStringList Items() const;
  /// Takes Statements as the script's pieces, each as it is (for a caller that cut the script itself); a
  /// piece that holds more than one statement for the engine is cut where the engine stops when it is
  /// prepared. Only before the first `Prepare`.
  void SetItems(const QStringList &Statements);
  /// The index of the current statement; -1 before the first `Prepare`.
  int CurrentIndex() const { return FCurrent; }
  /// How many rows of the open statement row loading has stepped.
  qint64 LastSteppedRecNo() const { return FLastSteppedRecNo; }
  void SetLastSteppedRecNo(qint64 Value) { FLastSteppedRecNo = Value; }

private:
  friend class TDLSQLiteDatabase;

  TDLSQLiteDatabase *FDatabase = nullptr;
  QString FScript;
  // Where each statement lies in FScript (start, length), as `SplitSQLScript` cuts it: a long script is not
  // held twice, and each statement is copied out only when it is prepared.
  std::vector<std::pair<qsizetype, qsizetype>> FPieces;
  // The text of the current statement, copied out by `Prepare`.
  QString FCurrentText;
  sqlite3_stmt *FSQLHandle = nullptr;
  int FCurrent = -1;
  int FNext = 0;
  qint64 FLastSteppedRecNo = 0;
};

/// The open savepoints of a connection, outermost first; names compare unquoted and in ASCII case.
class TSavepointList {
public:
  /// Pushes Name.
  void Savepoint(const QString &Name);
  /// Removes the innermost savepoint of that name and every savepoint opened after it; unknown names change
  /// nothing.
  void Release(const QString &Name);
  /// An empty Name empties the list; otherwise removes every savepoint opened after the innermost one of that
  /// name (which stays); unknown names change nothing.
  void Rollback(const QString &Name);
  /// The highest position whose name matches, -1 when none.
  int FindSavepoint(const QString &Name) const;
  /// The number of open savepoints.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The name at Index, as it was written without its quotes; raises `EListError` out of range.
  QString Items(int Index) const;
  /// Removes every entry.
  void Clear() { FItems.clear(); }

private:
  QStringList FItems;
};

/// Rolls back a savepoint of its own unless `Commit` was called: for work of the connection that must leave
/// nothing behind when it fails. Main thread.
class TSavepointGuard {
public:
  /// Opens savepoint Name on Database.
  TSavepointGuard(TDLSQLiteDatabase &Database, const QString &Name);
  /// Rolls back to and releases the savepoint when it was not committed; errors are discarded.
  ~TSavepointGuard();
  TSavepointGuard(const TSavepointGuard &) = delete;
  TSavepointGuard &operator=(const TSavepointGuard &) = delete;
  /// Releases the savepoint, keeping the work.
  void Commit();

private:
  TDLSQLiteDatabase &FDatabase;
  QString FName;
  bool FDone = false;
};

/// What a pragma of the catalogue allows; a set with bit = ordinal.
enum TPragmaFlag { pfRead = 0x01, pfWrite = 0x02 };
Q_DECLARE_FLAGS(TPragmaFlags, TPragmaFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPragmaFlags)
/// The kind of value a pragma takes.
enum TPragmaType { ptBoolean, ptEnum, ptInteger, ptString, ptList };
/// Whether a pragma belongs to one database file or to the library connection as a whole.
enum TPragmaCategory { pcLibrary, pcDatabase };

class TSQLitePragmaOptions;

/// One pragma of a connection's catalogue: its name, flags, value kind, category and, for enumerated and
/// Boolean pragmas, the names of its values (position = the engine's number). Owned by its catalogue.
class TSQLitePragmaOption {
public:
  /// A row; a Boolean row without Values gets "off" and "on".
  TSQLitePragmaOption(TSQLitePragmaOptions *Owner, const QString &Name, TPragmaFlags Flags, TPragmaType PragmaType,
                      TPragmaCategory PragmaCategory, const QStringList &Values);

  const QString &Name() const { return FName; }
  TPragmaFlags Flags() const { return FFlags; }
  TPragmaType PragmaType() const { return FPragmaType; }
  TPragmaCategory PragmaCategory() const { return FPragmaCategory; }
  const QStringList &Values() const { return FValues; }

  /// The pragma's value for the schema Database (empty: the connection's default schema). A list pragma gives
  /// its rows quoted as identifiers and joined by ", " (raises "Database not connected." while closed); any
  /// other pragma gives the engine's answer, a number n naming a value mapped to the value at position n
  /// (empty while closed).
  QString GetValue(const QString &Database) const;
  /// Sets the pragma for Database to Value after checking Value by the pragma's kind (a whole number; one of
  /// the value names or its position; on, off, true, false, yes, no, 1 or 0); runs exactly one statement with
  /// the value in double quotes. Raises "Invalid value for pragma <name>: <value>" (not fatal) for a value of
  /// the wrong kind and for list pragmas, and the engine's errors.
  void SetValue(const QString &Database, const QString &Value) const;

private:
  TSQLitePragmaOptions *FOwner = nullptr;
  QString FName;
  TPragmaType FPragmaType = ptInteger;
  QStringList FValues;
  TPragmaFlags FFlags;
  TPragmaCategory FPragmaCategory = pcLibrary;
};

/// The fixed catalogue of the 39 pragmas a connection knows, in list order. Owns its rows.
class TSQLitePragmaOptions {
public:
  /// The 39 rows, for Database (not owned).
  explicit TSQLitePragmaOptions(TDLSQLiteDatabase *Database);
  ~TSQLitePragmaOptions();
  TSQLitePragmaOptions(const TSQLitePragmaOptions &) = delete;
  TSQLitePragmaOptions &operator=(const TSQLitePragmaOptions &) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  /// The row at Index; raises `EArgumentOutOfRangeException` outside the list.
  TSQLitePragmaOption *Items(int Index) const;
  /// Replaces the row at Index (freeing the old one); raises `EArgumentOutOfRangeException` outside the list.
  void SetItems(int Index, std::unique_ptr<TSQLitePragmaOption> Value);
  /// The first row whose name equals Name in ASCII case, or null.
  TSQLitePragmaOption *GetByName(const QString &Name) const;
  TDLSQLiteDatabase *Database() const { return FDatabase; }

private:
  TDLSQLiteDatabase *FDatabase = nullptr;
  std::vector<std::unique_ptr<TSQLitePragmaOption>> FItems;
};

/// The three pragmas a new database file is created with, as properties read and written through the
/// connection. Reads of a closed connection give 0 or the empty text.
class TSQLiteDatabaseParams : public QObject {
  Q_OBJECT
  Q_PROPERTY(int AutoVacuum READ AutoVacuum WRITE SetAutoVacuum)
  Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
  Q_PROPERTY(QString Encoding READ Encoding WRITE SetEncoding)
public:
  explicit TSQLiteDatabaseParams(TDLSQLiteDatabase *Owner);
  ~TSQLiteDatabaseParams() override;

  int AutoVacuum() const;
  void SetAutoVacuum(int Value);
  int PageSize() const;
  void SetPageSize(int Value);
  /// "UTF-8", "UTF-16le" or "UTF-16be" as the engine answers.
  QString Encoding() const;
  /// Raises "Unsupported encoding: <Value>" (fatal) for a name other than UTF-8, UTF-16, UTF-16le, UTF-16be.
  void SetEncoding(const QString &Value);

private:
  TDLSQLiteDatabase *FOwner = nullptr;
};

/// The connection through which every feature reaches an SQLite database: one engine handle on one file or on
/// ":memory:", plus its attached schemas. Calls the engine only through the driver's bound entry points.
/// Belongs to the thread that made it (the main thread).
///
/// Keys never leave the connection in text: statements handed to events, exceptions and the log have the
/// values of ATTACH ... KEY and the key pragmas replaced by '***'.
class TDLSQLiteDatabase : public TBaseDatabase {
  Q_OBJECT
  Q_PROPERTY(int DefaultFieldSize READ DefaultFieldSize WRITE SetDefaultFieldSize)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(bool KeepConnection READ KeepConnection WRITE SetKeepConnection)
  Q_PROPERTY(bool LoadExtensionEnabled READ LoadExtensionEnabled WRITE SetLoadExtensionEnabled)
  Q_PROPERTY(bool OpenReadOnly READ OpenReadOnly WRITE SetOpenReadOnly)
  Q_PROPERTY(bool ShowWaitCursor READ ShowWaitCursor WRITE SetShowWaitCursor)
  Q_PROPERTY(QString SchemaVersion READ SchemaVersion)
  Q_PROPERTY(QString DataVersion READ DataVersion)
  Q_PROPERTY(int TotalChanges READ TotalChanges)
  Q_PROPERTY(bool Busy READ Busy WRITE SetBusy)
  Q_PROPERTY(bool AutoInstallGenericCollations READ AutoInstallGenericCollations WRITE
                 SetAutoInstallGenericCollations)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
  Q_PROPERTY(TNotifyEvent OnLoadExtension READ OnLoadExtension WRITE SetOnLoadExtension)
  Q_PROPERTY(SQLiteDatabaseTypes::TStringOptions StringOptions READ StringOptions WRITE SetStringOptions)
  Q_PROPERTY(TDLTypeMappings *TypeMappings READ TypeMappings)
  Q_PROPERTY(TSQLEvent BeforeExecute READ BeforeExecute WRITE SetBeforeExecute)
  Q_PROPERTY(TSQLEvent AfterExecute READ AfterExecute WRITE SetAfterExecute)
  Q_PROPERTY(TSQLEvent BeforePrepare READ BeforePrepare WRITE SetBeforePrepare)
  Q_PROPERTY(TSQLAfterEvent AfterPrepare READ AfterPrepare WRITE SetAfterPrepare)
  Q_PROPERTY(TProgressEvent OnProgress READ OnProgress WRITE SetOnProgress)
  Q_PROPERTY(TProfileEvent OnProfile READ OnProfile WRITE SetOnProfile)
  // The type mappings belong to the connection: copying a connection fills the target's own table.
  Q_CLASSINFO("OwnedProperties", "TypeMappings")
  Q_MOC_INCLUDE("Orlo.DbCommon.TypeMapping.h")
public:
  /// A closed connection with no driver, no file and the default type mappings; starts the idle read-lock
  /// reset (every 100 ms on this thread).
  Q_INVOKABLE explicit TDLSQLiteDatabase(QObject *Owner = nullptr);
  /// Closes (events fire), then forgets every live statement handle.
  ~TDLSQLiteDatabase() override;

  // --- lifecycle -----------------------------------------------------------------------------------------

  /// True while the engine handle is open.
  bool GetConnected() const override { return FDB != nullptr; }
  /// Creates FileName (or ":memory:") with the given parameters and opens it; the key, when not empty, is
  /// stored for "main" and applied. Raises (fatal) "Already connected", "SQLite Library not loaded", "File %s
  /// already exists" or what opening or a parameter raises; a file this call created is removed again when it
  /// fails. With a key, a valid page size other than the one the library encrypts with (its
  /// cipher_default_page_size: 1024 for SQLCipher 3, 4096 for SQLCipher 4) is refused before any file is
  /// made: "An encrypted database cannot have a page size of %d bytes: this SQLite library encrypts pages of
  /// %d bytes only." (fatal); such a file would not open again. No connect events fire.
  void CreateDatabase(int AutoVacuum, int PageSize, const QString &Encoding, const QByteArray &EncryptionKey);
  /// `dsConnected`; otherwise `dsAccessError` or `dsDisconnected` when the file exists (after a failed or no
  /// open), else `dsUnavailable`.
  TDatabaseStatus GetStatus() const;
  TDatabaseStatus Status() const { return GetStatus(); }
  /// The engine handle, null while closed.
  TSQLiteDB Handle() const { return FDB; }
  /// The rowid of the last insert; 0 while closed.
  qint64 GetLastInsertRowID() const;
  /// Interrupts the running statement; nothing while closed.
  void Interrupt();
  /// Whether the type mappings offer DataType.
  bool SupportsDataType(TFieldType DataType) const;
  /// 3 when the file begins with "SQLite format 3", 2 when its first 50 bytes hold "SQLite 2", else 0 (also
  /// when missing or unreadable).
  static int GetSQLiteFileVersion(const QString &FileName);

  TSQLite3Driver *SQLite3Driver() const { return FSQLite3Driver; }
  /// Same value: nothing; while connected: assertion failure; else stores the reference (not owned).
  void SetSQLite3Driver(TSQLite3Driver *Value);
  const QString &FileName() const { return FFileName; }
  /// Raises "Cannot change FileName while connected" (not fatal) while connected.
  void SetFileName(const QString &Value);
  bool OpenReadOnly() const { return FOpenReadOnly; }
  /// Raises `Exception` "Cannot set ReadOnly while connected" while connected.
  void SetOpenReadOnly(bool Value);
  bool KeepConnection() const { return FKeepConnection; }
  /// Does nothing: the property stays true.
  void SetKeepConnection(bool) {}
  int DefaultFieldSize() const { return FDefaultFieldSize; }
  void SetDefaultFieldSize(int Value) { FDefaultFieldSize = Value; }
  TStringOptions StringOptions() const { return FStringOptions; }
  /// Stores Value; an empty set becomes `soUseMemo`.
  void SetStringOptions(TStringOptions Value);
  TDLTypeMappings *TypeMappings() const { return FTypeMappings.get(); }
  /// Copies Value into the connection's own table.
  void SetTypeMappings(const TDLTypeMappings &Value);
  bool ShowWaitCursor() const { return FShowWaitCursor; }
  void SetShowWaitCursor(bool Value) { FShowWaitCursor = Value; }
  bool AutoInstallGenericCollations() const { return FAutoInstallGenericCollations; }
  void SetAutoInstallGenericCollations(bool Value) { FAutoInstallGenericCollations = Value; }
  /// Whether extension loading is switched on in the engine.
  bool LoadExtensionEnabled() const { return FLoadExtensionEnabled; }
  /// Nothing while closed or when unchanged. Otherwise switches extension loading: on libraries that refuse
  /// `load_extension()` inside views and triggers the SQL function and the C interface, on others the C
  /// interface only; without either entry point it stays off.
  void SetLoadExtensionEnabled(bool Value);
  /// True when the library of Driver refuses `load_extension()` inside views (probed once per library file).
  static bool LibraryGuardsLoadExtension(TSQLite3Driver &Driver);

  const TSQLEvent &BeforeExecute() const { return FBeforeExecute; }
  void SetBeforeExecute(const TSQLEvent &Value) { FBeforeExecute = Value; }
  const TSQLEvent &AfterExecute() const { return FAfterExecute; }
  void SetAfterExecute(const TSQLEvent &Value) { FAfterExecute = Value; }
  const TSQLEvent &BeforePrepare() const { return FBeforePrepare; }
  void SetBeforePrepare(const TSQLEvent &Value) { FBeforePrepare = Value; }
  const TSQLAfterEvent &AfterPrepare() const { return FAfterPrepare; }
  void SetAfterPrepare(const TSQLAfterEvent &Value) { FAfterPrepare = Value; }
  const TProgressEvent &OnProgress() const { return FOnProgress; }
  void SetOnProgress(const TProgressEvent &Value) { FOnProgress = Value; }
  const TProfileEvent &OnProfile() const { return FOnProfile; }
  /// Stores the event; while connected the engine's profile hook is in place exactly while it is assigned.
  void SetOnProfile(const TProfileEvent &Value);
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  const TNotifyEvent &OnLoadExtension() const { return FOnLoadExtension; }
  void SetOnLoadExtension(const TNotifyEvent &Value) { FOnLoadExtension = Value; }

  /// Raises "Database not connected." (not fatal) while closed.
  virtual void CheckConnected() const;
  /// Returns ErrorCode when it is no error (0, 100, 101); otherwise raises the engine's error as
  /// `ESQLiteException` carrying the connection's context and SQL (keys hidden).
  int CheckError(int ErrorCode, const QString &SQL) const;
  /// A new exception (not raised) with Msg, IsFatal and the connection's context.
  ESQLiteException CreateError(const QString &Msg, bool IsFatal) const;
  /// Adds the connection's context and SQL (keys hidden) to E when it is an `ESQLiteException`.
  void AddErrorInfo(Exception &E, const QString &SQL) const;

  // --- statements ----------------------------------------------------------------------------------------

  /// A new statement handle for the script SQL on this connection; the caller owns it.
  std::unique_ptr<TSQLHandle> CreateSQLHandle(const QString &SQL);
  /// Prepares the next statement of the handle. When the engine leaves text after the statement that is not
  /// blank or a comment, that text becomes the handle's next statement (nothing is dropped). Raises the
  /// engine's error with the statement.
  void Prepare(TSQLHandle *SQLHandle);
  /// Binds Params to the handle's open statement; nothing without a statement or parameters. A name starting
  /// with "$", ":" or "@" binds by name, "?n" at n, "?" alone and the empty name at the parameter's own
  /// 1-based position; parameters the statement lacks are skipped; any other name fails with the engine's
  /// range error. Texts bind as UTF-16, integer types as 64-bit, floating point and decimals as doubles,
  /// dates and times as their SQL texts, GUIDs as 16 bytes in memory order, blobs as their bytes (a blob given
  /// as text binds the bytes of the literal it holds, or its UTF-8). Raises "Unsupported field type in
  /// BindParams: <name>" (not fatal) for a type it cannot bind, `EConvertError` for a bad "?n" name or GUID,
  /// and the engine's errors.
  void BindParams(TSQLHandle *SQLHandle, const TParams *Params);
  /// Steps the prepared statement once, finalizes it and keeps the books (savepoints, keys, schemas,
  /// changes). Raises the engine's error with the statement.
  void ExecuteNext(TSQLHandle *SQLHandle);
  /// Runs the script SQL statement after statement; the first failing statement stops it (the ones before
  /// stay executed). Blank text or comments alone do nothing.
  void Execute(const QString &SQL);
  /// As `Execute`, binding Params to every statement (parameters a statement lacks are skipped).
  void Execute(const QString &SQL, const TParams *Params);
  /// As `Execute`, binding Values by position (integers as `ftLargeint`, Booleans, floating point, texts;
  /// byte arrays as blobs; other kinds as NULL).
  void Execute(const QString &SQL, const QVariantList &Values);
  /// Prepares and runs SQL as exactly one statement with Values bound by position, and keeps the books like
  /// `Execute`. Raises "SQL must be a single statement" when text other than blanks and comments follows the
  /// statement, and the engine's errors. For the SQL the connection composes itself.
  void ExecuteSingle(const QString &SQL, const QVariantList &Values = QVariantList());
  /// Prepares the first statement of SQL into Stmt (null for blank text) and returns the engine's code; fires
  /// the prepare events. TailStart, when given, receives the UTF-16 index where the engine stopped.
  int PrepareStatement(const QString &SQL, sqlite3_stmt *&Stmt, qsizetype *TailStart = nullptr);
  /// `PrepareStatement` followed by `CheckError`; also raises "SQL must be a single statement" when a
  /// non-blank, non-comment tail follows the statement (the statement is finalized then).
  void PrepareStatementChecked(const QString &SQL, sqlite3_stmt *&Stmt);
  /// Clears ParamNames, then lists the parameter names of SQL's first statement (empty for a bare "?"); no
  /// names and no error when it does not prepare.
  void GetParamNames(const QString &SQL, QStringList &ParamNames);
  /// Clears Params and adds one parameter (only its name) per name of `GetParamNames`.
  void CreateParams(const QString &SQL, TParams &Params);
  /// The text of the first column of the first row of SQL; empty while closed or without a row.
  QString GetStringValue(const QString &SQL);
  /// Appends the text of column Column of every row of SQL to Strings.
  void GetColumnValues(const QString &SQL, QStringList &Strings, int Column);
  /// True when SQL prepares (and, for a SELECT that the engine says only reads, its first step succeeds; a
  /// statement that writes is never stepped here); never raises an engine error.
  bool IsValidSQL(const QString &SQL);
  /// Raises the engine's error when SQL does not prepare.
  void CheckValidSQL(const QString &SQL);
  /// The rows of "pragma integrity_check", each followed by a line break.
  QString IntegrityCheck();
  /// The items of Value (";"-separated, unquoted) quoted and joined with ", ".
  QString FormatFieldsList(const QString &Value) const;
  /// The number of live statement handles of this connection.
  int SQLHandleCount() const { return static_cast<int>(FSQLHandles.size()); }

  // --- row loading and editing (the SQL datasets' road to the rows) --------------------------------------

  /// Loads the rows numbered Offset .. Offset + Limit - 1 of the handle's statement (counted from the rows
  /// this handle stepped so far; rows before Offset are stepped over) into the container of DataSet, which
  /// must be a `TDLSQLDataSet`; the container is emptied first. Marks the dataset's end of data when the
  /// statement is done and aborts it when the progress event or an interrupt stops the load. An engine error
  /// finalizes the statement and raises `ESQLiteException`. A value of 256 bytes or more stored as a blob is
  /// left out (deferred) unless it is a blob or graphic field within `MaxBlobSize`, a GUID, or a value the
  /// dataset could not read again by key, which is always loaded whole.
  void LoadRecords(TDLDataSet *DataSet, TSQLHandle *SQLHandle, qint64 Offset, qint64 Limit);
  /// Reads the whole value of a deferred field of the active record again by its table's rowid; nothing when
  /// there is no active record, no column information or no rowid column.
  void LoadField(TDLDataSet *DataSet, TField *Field);
  /// Inserts the current record of any dataset as a new row of TableName: every data field, NULLs included.
  /// Raises "Could not insert empty record" when there is no data field.
  void InsertCurrentRecord(TDataSet *DataSet, const QString &TableName, bool InsertNulls);
  /// Inserts the active record of DataSet as a new row: the data fields with a value (every data field with
  /// InsertNulls). Deferred values are loaded first outside editing; one that cannot be loaded raises "Could
  /// not load data for field [<name>]" and nothing is inserted. Raises "Could not insert empty record" when
  /// no field takes part.
  void InsertCurrentRecord(TDLDataSet *DataSet, const QString &TableName, bool InsertNulls);
  /// Inserts every record of DataSet, from the first.
  void InsertDataSet(TDLDataSet *DataSet, const QString &TableName, bool InsertNulls);
  /// `InsertCurrentRecord` with the dataset's `InsertNulls` (false for a dataset that is not an SQL dataset).
  void PerformInsert(TDLDataSet *DataSet, const QString &TableName);
  /// Writes the modified fields of the active record to the row its key finds (nothing when no field was
  /// modified). On a table the statement runs in a savepoint and must change exactly one row: none raises
  /// "Row not found: it was changed or deleted since it was read"; more than one is rolled back and raises
  /// "Row is not unique: nothing was changed". A view (edited through its INSTEAD OF triggers) is accepted
  /// when its statement succeeds. Raises "Cannot update a read-only dataset" without key.
  void PerformUpdate(TDLDataSet *DataSet, const QString &TableName);
  /// Deletes the row the active record's key finds, with the same one-row check as `PerformUpdate`.
  void PerformDelete(TDLDataSet *DataSet, const QString &TableName);
  /// Re-reads the active record from TableName by its key (after an insert into a rowid table: by the last
  /// inserted rowid); false when the row is not found.
  bool RefreshCurrentRecord(TDLDataSet *DataSet, const QString &TableName);
  /// "where k1 = ? and k2 is ? ..." over the dataset's `OriginKeyFieldNames`, "is ?" where the old key value
  /// is NULL; empty without key. Params, when given, receives the old key values in order.
  QString GetKeyWhereClause(TDLDataSet *DataSet, TParams *Params = nullptr);

  // --- transactions, savepoints, attach, detach, keys ---------------------------------------------------

  /// Connected and the engine is not in autocommit mode.
  bool GetInTransaction() const override;
  /// Raises "Transaction already open" inside a transaction; else runs "BEGIN TRANSACTION".
  void BeginTransaction() override;
  /// Raises "No open transaction" outside a transaction; else runs "COMMIT".
  void Commit() override;
  /// Raises "No open transaction" outside a transaction; else runs "ROLLBACK".
  void Rollback() override;
  /// True when TableName names a table: "sqlite_master" and "sqlite_temp_master" (of main) at once; else the
  /// schema's catalog, matched exactly ignoring ASCII case; an unqualified name means the first table or view
  /// of that name in temp (once the temp schema exists; the look-up never creates it), main, then the attached
  /// schemas in attach order, as the engine resolves it. False when the connection is closed, the name is
  /// empty or its schema is not attached. Raises `ESQLiteException` when the catalog cannot be read. Main
  /// thread.
  bool TableExists(const QString &TableName) override;
  void DropTable(const QString &TableName) override;
  void DropView(const QString &ViewName) override;
  /// The number of open savepoints.
  int SavepointCount() const { return FSavepoints.Count(); }
  /// The savepoint at Index, outermost first.
  QString Savepoints(int Index) const { return FSavepoints.Items(Index); }
  /// Empties the savepoint list.
  void ClearSavepoints() { FSavepoints.Clear(); }
  /// Attaches FileName as Alias; the key, when not empty, is bound as a parameter and stored for Alias once
  /// the engine accepted it. Without a key, a failing attach is tried again with the empty key (a plain file
  /// beside an encrypted main database).
  void Attach(const QString &FileName, const QString &Alias, const QByteArray &EncryptionKey);
  /// Detaches Alias and forgets its key.
  void Detach(const QString &Alias);
  /// The key stored for a schema (exact name first, then ASCII case); empty when none.
  QByteArray GetEncryptionKeys(const QString &DatabaseName) const;
  /// Stores the key of a schema (an empty name means "main"). While closed only the key is stored; the next
  /// open applies the main key. While open, a key replacing another key re-keys the schema, and the key is
  /// stored only after the engine accepted it and a fresh connection opened the file with it ("The new key
  /// could not be verified: the database does not open with it.", fatal).
  /// Encrypting a plain schema or removing a key (which the engine's re-key cannot do) exports the content with
  /// sqlcipher_export into a new file beside the database (on a connection of its own, stoppable through
  /// `OnProgress`, which holds the file exclusively locked from before the export until after the swap, so that
  /// no other connection writes to the file being replaced; refused when another connection holds a lock or,
  /// in WAL mode, has the file open), keeps auto_vacuum, user_version, application_id and WAL mode, checks the copy
  /// (integrity_check, the same objects and row counts, encrypted copies no longer open without a key), gives
  /// it the permission bits and owner of the database file, then replaces the file with one rename and reopens the
  /// schema with the new key: an attached schema is detached and attached again, the main file is closed
  /// before the export and reopened after it as a disconnect and a connect (the Before/After events and the
  /// clients' events fire, the clients are told of the connect once the other attached schemas are attached
  /// again with their keys), also when the operation fails. Until the rename, any failure removes the
  /// new file and leaves the database file byte for byte as it was, open with its old key. Raises (not fatal)
  /// "The database could not be encrypted: " or "The encryption of the database could not be removed: "
  /// followed by the reason (the engine's message, "a transaction is open.", "temporary objects exist; drop
  /// them first." for the main schema, "a database in memory has no file to replace.", "the file is open as
  /// schema %s too; detach it first.", "no new file can be made beside the database (...).", "another
  /// connection holds a lock on the database (...); end it and try again.", "another program still has the database
  /// open." ...). Through a symbolic link, the file it names is replaced.
  /// "Encryption is not supported by the SQLite library." and "Encryption v2 is not supported by the SQLite
  /// library." (fatal) for libraries without the needed entry point. Keys never appear in a message. On any
  /// failure the stored key stays as it was. Main thread.
  virtual void SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value);
  /// Records the key of a key PRAGMA under the schema it names ("main" without one).
  void TrackKeyPragma(const QString &SQL);

  // --- pragma catalogue -------------------------------------------------------------------------------

  /// The three creation parameters (owned by the connection).
  TSQLiteDatabaseParams *DatabaseParams() const { return FDatabaseParams.get(); }
  /// The number of catalogue rows (39).
  int PragmaCount() const { return FPragmas->Count(); }
  /// The catalogue row at Index.
  TSQLitePragmaOption *Pragma(int Index) const { return FPragmas->Items(Index); }
  TSQLitePragmaOption *GetPragma(int Index) const { return Pragma(Index); }
  /// The catalogue row named Name (ASCII case), or null.
  TSQLitePragmaOption *PragmaByName(const QString &Name) const { return FPragmas->GetByName(Name); }
  TSQLitePragmaOption *GetPragmaByName(const QString &Name) const { return PragmaByName(Name); }

  // --- change tracking ----------------------------------------------------------------------------------

  /// The schema_version of every schema, joined by ",".
  QString GetSchemaVersion();
  /// The data_version of every schema, joined by ",".
  QString GetDataVersion();
  /// `sqlite3_changes`; 0 while closed.
  int GetChanges() const;
  /// `sqlite3_total_changes`; 0 while closed.
  int GetTotalChanges() const;
  /// Compares the fingerprints with the last seen ones; empties the DDL cache when the schema moved and fires
  /// `OnChange` when anything moved. Nothing while opening or while notifications are disabled.
  void CheckForChanges();
  void DisableChangeNotifications() { ++FChangeLockCount; }
  /// Ends one `DisableChangeNotifications`; the last one runs `CheckForChanges`.
  void EnableChangeNotifications();
  const QString &SchemaVersion() const { return FSchemaVersion; }
  const QString &DataVersion() const { return FDataVersion; }
  int TotalChanges() const { return FTotalChanges; }
  /// The number of ROLLBACK and ROLLBACK TO statements run on this connection. A rollback undoes rows without
  /// moving the change count or this connection's data version: whoever shows rows compares this number too.
  /// A rollback fires `OnChange` through the change check.
  int Rollbacks() const { return FRollbacks; }
  /// True while the user's SQL runs on this connection (the SQL tab marks its run). Messages may be handled
  /// from inside the engine's progress handler then, so every periodic or deferred task that would run SQL
  /// on this connection (refresh checks, record counts, command state, the idle read-lock reset) postpones
  /// while it is set. Main thread.
  bool Busy() const { return FBusy; }
  void SetBusy(bool Value) { FBusy = Value; }
  int CommittedChanges() const { return FCommittedChanges; }
  const QString &CommittedSchemaVersion() const { return FCommittedSchemaVersion; }
  /// Resets every live statement (releasing read locks) and clears the last-lock time.
  void ResetHandles();
  /// Marks now (monotonic clock) as the time a statement was left open holding a read lock.
  void MarkReadLock();
  /// The monotonic time in ms of `MarkReadLock`, 0 when none.
  qint64 GetLastLockTime() const { return FLastLockTime; }
  /// The stored DDL texts keyed by quoted schema and object name; emptied when the schema changes.
  QHash<QString, QString> &DDLCache() { return FDDLCache; }
  /// A bracket around work that asks the catalog many questions in a row (opening a dataset): inside it the
  /// kept catalog answers are checked against other connections' commits once, at the first question, instead
  /// of at every one. Brackets nest; each Begin needs its End.
  void BeginCatalogBracket() { ++FCatalogBracket; }
  void EndCatalogBracket() {
    if (FCatalogBracket > 0 && --FCatalogBracket == 0)
      FCatalogChecked = false;
  }
  /// One line per schema: name "=" file (from "pragma database_list"); empty while closed.
  const QStringList &Databases() const { return FDatabases; }
  /// Re-reads `Databases`.
  void RefreshDatabaseList();

  // --- catalog -------------------------------------------------------------------------------------------
  // Object names are matched exactly (as the engine does: letter case ignored, "_" and "%" plain characters).
  // An unqualified name means what the engine takes it for: it looks in "temp" (only once that schema exists:
  // a look-up never creates it), then "main", then the attached schemas in the order they were attached.
  // Main thread.

  /// Appends the table names of one schema (empty: "main"), sorted case-insensitively with ordinary tables
  /// before virtual ones. SystemTables adds "sqlite_master" and "sqlite_temp_master" first (not for "temp")
  /// and keeps the names beginning with "sqlite_"; without ShadowTables the shadow tables of FTS and R-tree
  /// tables are left out; names of schemas other than "main" are qualified when QualifyTableNames. Raises the
  /// engine's error for an unknown schema. Flags, when given, receives one entry per appended name: 1 for a
  /// virtual table (and, with ShadowTables, a shadow table), else 0.
  void GetTableNames(const QString &DatabaseName, QStringList &TableNames, bool SystemTables, bool ShadowTables,
                     bool QualifyTableNames, QList<int> *Flags = nullptr);
  /// Appends the table names of every schema, shadow tables left out, qualified outside "main".
  void GetTableNames(QStringList &List, bool SystemTables);
  /// Appends the view names of one schema, sorted by their unquoted names; qualified as table names are.
  void GetViewNames(const QString &DatabaseName, QStringList &ViewNames, bool QualifyViewNames);
  /// Appends the view names of every schema, qualified outside "main".
  void GetViewNames(QStringList &List);
  /// Appends the trigger names of one schema, sorted by their unquoted names; qualified as table names are.
  void GetTriggerNames(const QString &DatabaseName, QStringList &TriggerNames, bool QualifyTriggerNames);
  /// Appends the trigger names of every schema, qualified outside "main".
  void GetTriggerNames(QStringList &List);
  /// Appends, unsorted, the triggers stored with the table in its own schema (none for a "temp" table, also
  /// one an unqualified name resolves to, or an unattached schema). Raises "Database not connected." while
  /// closed.
  void GetTriggerNames(const QString &TableName, QStringList &TriggerNames);
  /// Appends the temporary triggers that act on the table (for a table outside "temp", those whose target
  /// is that table; an unqualified target is resolved as any unqualified name). Raises "Database not
  /// connected." while closed.
  void GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames);
  /// The stored SQL of an object; empty when it has none, does not exist or its schema is not attached. The
  /// schema is that of OwnerName when given (the table an unqualified owner resolves to), else that of
  /// ObjectName (unqualified: resolved as the engine resolves it). Found objects are
  /// cached until the schema changes; a miss is never cached. Raises "Database not connected." while closed.
  QString GetObjectDDL(const QString &OwnerName, const QString &ObjectName);
  /// The stored SQL of a trigger, read from "sqlite_temp_master" when IsTemporary, else from the schema of
  /// OwnerName or ObjectName (unqualified: resolved as the engine resolves it); empty when not found or its
  /// schema does not exist (the temp schema is never created by asking). Not cached.
  QString GetTriggerDDL(const QString &OwnerName, const QString &ObjectName, bool IsTemporary);
  /// Whether the view exists; false while closed or for an unattached schema.
  bool ViewExists(const QString &ViewName);
  /// Whether an object of that name exists in its schema. Raises "Database not connected." while closed.
  bool ObjectExists(const QString &ObjectName);
  /// The name's schema is "temp"; the catalog is not consulted.
  bool IsTemporaryTable(const QString &TableName) const;
  /// The name's schema is "temp"; the catalog is not consulted.
  bool IsTemporaryView(const QString &ViewName) const;
  /// A trigger of that name is stored in "sqlite_temp_master".
  bool IsTempTrigger(const QString &TriggerName);
  /// The table's stored SQL creates a virtual table.
  bool IsVirtualTable(const QString &TableName);
  /// As `IsVirtualTable`; ModuleName receives the module (empty when not virtual).
  bool IsVirtualTable(const QString &TableName, QString &ModuleName);
  /// A virtual table of module fts3, fts4 or fts5.
  bool IsFtsVirtualTable(const QString &TableName);
  /// A shadow table of an FTS virtual table (docs_content of the fts4 table docs, ...).
  bool IsFtsShadowTable(const QString &TableName);
  /// A shadow table of an R-tree (t_node, t_rowid, t_parent of the rtree table t).
  bool IsRtreeShadowTable(const QString &TableName);
  /// The name as given begins with "sqlite_" (any case).
  static bool IsSystemTable(const QString &TableName);
  /// The table's stored SQL declares it WITHOUT ROWID; false without stored SQL.
  bool IsWithoutRowID(const QString &TableName);
  /// False for system tables and shadow tables.
  bool CanModifyTable(const QString &TableName);
  /// The view has an INSTEAD OF trigger (of its own schema, or a temporary one), through which its rows can be
  /// written; false for an unknown name or without a connection.
  bool HasInsteadOfTrigger(const QString &ViewName);
  /// The first name Prefix + k (k = 1, 2, ...) for which no table exists in the schema; unqualified.
  QString GetUniqueTableName(const QString &DatabaseName, const QString &Prefix);

  // --- index information ---------------------------------------------------------------------------------
  // The primary key is the index the engine reports with origin "pk", or, for a rowid alias (a lone INTEGER
  // PRIMARY KEY column), an entry with an empty name. Key columns come in primary-key order. Main thread.

  /// Appends, unsorted, the names of the indexes on a table (automatic ones included); nothing for an
  /// unattached schema. Raises "Database not connected." while closed.
  void GetIndexNames(const QString &TableName, QStringList &IndexNames);
  /// Appends the sorted index names of one schema (empty: "main"); without SystemIndexes the names beginning
  /// with "sqlite_" are left out; qualified outside "main" when QualifyIndexNames.
  void GetIndexNames(const QString &DatabaseName, QStringList &IndexNames, bool SystemIndexes,
                     bool QualifyIndexNames);
  /// Appends the index names of every schema, qualified outside "main".
  void GetIndexNames(QStringList &List, bool SystemIndexes);
  /// Appends the names of the table's indexes that have stored SQL (no automatic indexes).
  void GetIndexes(const QString &TableName, QStringList &Indexes);
  /// The table's indexes marked `ixPrimary` and `ixUnique`: the primary key first, then the rest by name. Empty
  /// for a missing table.
  void GetIndexes(const QString &TableName, TIndexRecordArray &IndexRecs);
  /// Appends the columns of an index in index order, or, when IndexName is empty, the primary-key columns in
  /// key order (for a missing table: nothing).
  void GetIndexFields(const QString &TableName, const QString &IndexName, QStringList &Fields);
  /// Rebuilds IndexDefs from the table's indexes (fields joined by ";"), the primary key marked `ixPrimary`.
  void UpdateIndexDefs(const QString &TableName, TIndexDefs &IndexDefs);

  // --- statements as text -------------------------------------------------------------------------------

  /// Whether the statement returns rows to be read as a query: EXPLAIN always; a SELECT (also one led by WITH)
  /// unless it only calls icu_load_collation or the engine says it writes; a PRAGMA unless it changes
  /// something (a value that sets, an acting pragma such as wal_checkpoint or optimize, or the engine says it
  /// writes); a statement of unknown kind when it prepares as one that only reads and has columns. Statements
  /// that write (INSERT, UPDATE, DELETE with RETURNING included) answer false: they are run once, by their
  /// own execution. A setting pragma is not even prepared. Raises the engine's error when a statement of
  /// unknown kind does not prepare.
  bool HasSQLCursor(const QString &SQL);
  /// Whether the statement writes and returns rows (INSERT, UPDATE or DELETE with RETURNING, also led by
  /// WITH): prepared, the engine says it does not only read and it has columns; one that does not prepare yet
  /// (its table comes from an earlier statement of the same script) counts when a RETURNING keyword stands
  /// outside its strings, names and comments. Such a statement is stepped once, by its own execution, and
  /// its rows are kept. A PRAGMA is never prepared here and answers false. Never runs the statement; never
  /// raises; false while closed.
  bool ReturnsRowsOnce(const QString &SQL);
  /// The number of rows the statement returns; 0 for a statement without rows and for one that writes or
  /// changes something (`HasSQLCursor` false), which is never run to be counted. Raises the engine's error.
  qint64 GetRecordCount(const QString &SQL);
  /// The main statement of SQL is a SELECT (the parser's answer). Never raises.
  static bool IsSelectSQL(const QString &SQL);
  /// SQL parses as a single-table SELECT of plain columns (the parser's answer). Never raises.
  static bool IsSimpleSelect(const QString &SQL);
  /// A SELECT of SQL has an ORDER BY (the parser's answer). Never raises.
  static bool HasOrderBy(const QString &SQL);
  /// Appends the first column's text of every row. Raises "Database not connected." while closed.
  void GetValues(const QString &SQL, QStringList &Values);
  /// Every row of the first statement of SQL as text (NULL as the empty text); an empty set for blank text.
  /// Raises the engine's error.
  std::shared_ptr<IRecordSet> GetRecordSet(const QString &SQL);
  /// Appends the sorted names of the installed collations.
  void GetCollations(const QString &DatabaseName, QStringList &Collations);

  /// The statement that selects a table's rows: Fields (quoted; every column when null or empty), preceded by
  /// the table's first usable rowid alias as itself when the table exists and has one. When that statement
  /// does not prepare (a full-text table), "select docid from <table> where <name> match '%'" is tried and
  /// returned when it prepares; otherwise the first statement.
  // RowIDFields: the table's row-id aliases when the caller has just read them (GetRowIDFields), else read here.
  QString GetSelectSQL(const QString &TableName, const QStringList *Fields,
                       const QStringList *RowIDFields = nullptr);
  /// The filter turned into an SQL expression, or empty when it refers to a field the SQL cannot compare as
  /// the dataset does: date, time, date-time and GUID fields and, for the SQL datasets, fields shown under a
  /// name other than their column's.
  QString FixFilterExpression(const QString &FilterExpression, const TDataSet *DataSet) const;

  // --- field information ---------------------------------------------------------------------------------
  // Look-ups of a name in a list of names ignore case by the user's locale; alias comparisons ignore ASCII
  // case. Main thread.

  /// One record per column of the handle's prepared statement: the engine's name made unique with "_1",
  /// "_2", ..., its declared type and the type, size and scale the type mappings give; the fields of DataSet
  /// (may be null), when it has one of that name, decide type and size instead; a table dataset adds the
  /// table's NOT NULL flags.
  void GetFieldRecs(const TDataSet *DataSet, TSQLHandle *SQLHandle, TFieldRecordArray &Fields);
  /// The field records of SQL's first statement, prepared on a handle of its own. Raises "Database not
  /// connected." while closed and the engine's error when SQL does not prepare.
  void GetFieldsFromSQL(const QString &SQL, TFieldRecordArray &Fields);
  /// Rebuilds the field definitions of DataSet from the handle's statement; a text column without a length is
  /// a memo.
  void InitializeFieldDefs(TSQLHandle *SQLHandle, TDataSet *DataSet);
  /// Traces the result columns of a SELECT to their source tables: one record per result column and one per
  /// source, with declared types, rowid columns and, for a single table whose primary key is selected in
  /// full under its own names, the key fields. DataSet is required; its persistent fields, when it has any,
  /// limit the columns. Raises on any failure (an unknown table, a column that cannot be traced: "Assertion
  /// failure"); the arrays are then not to be used.
  void GetFieldInfoFromSQL(const QString &SQL, TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs,
                           const TDataSet *DataSet);
  /// Clears List, then adds the engine's name of every column of SQL (exactly one statement). Raises
  /// "Database not connected." while closed and the engine's error.
  void GetFieldNamesFromSQL(const QString &SQL, QStringList &List);
  /// `GetFieldNamesFromSQL` of "select * from <table>".
  void GetFieldNamesFromTable(const QString &TableName, QStringList &List);
  /// One record per column of the table from its table_info pragma; an unqualified name is resolved as the
  /// engine resolves it (temp, main, then attached schemas). An unknown name gives no records.
  void GetFields(const QString &TableName, TFieldRecordArray &FieldRecs);
  /// Clears DeclaredTypes, then maps every column name of the handle's statement to its declared type (a later
  /// column of the same name wins).
  void GetDeclaredTypes(TSQLHandle *SQLHandle, QHash<QString, QString> &DeclaredTypes);
  /// Appends the rowid aliases a table offers: "rowid", "_rowid_" and "oid", each unless a column has that
  /// name; nothing for a view, a virtual table, a WITHOUT ROWID table or an unknown name.
  void GetRowIDFields(const QString &TableName, QStringList &List);
  /// The first usable rowid alias; empty when none.
  QString GetRowIDFieldName(const QString &TableName);
  /// FieldName is a usable rowid alias of the table.
  /// Whether FieldName is one of RowIDFields (as GetRowIDFields lists them).
  static bool ContainsRowIDField(const QStringList &RowIDFields, const QString &FieldName);
  bool IsRowIDField(const QString &TableName, const QString &FieldName);
  /// The columns that identify a row: the first usable rowid alias, else the primary-key columns in key
  /// order (column-level keys included), quoted when needed and joined by ";"; empty without either.
  QString GetKeyFieldNames(const QString &TableName);
  /// The stored SQL of the name creates a table (not a view, not a virtual table).
  bool IsTable(const QString &TableName);
  /// Splits a declared type into its type name, size and scale texts (all empty first).
  void SQLStrToDataType(const QString &DeclaredType, QString &DataType, QString &Size, QString &Scale) const;
  /// The field type the type mappings give a declared type, with its size and scale texts. Raises "Error
  /// reading field size" for a malformed size.
  void SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, QString &Size, QString &Scale) const;
  /// As above with numbers: Size 0 and Scale -1 when not given.
  void SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, int &Size, int &Scale) const;
  /// The declared type the type mappings give a field type.
  QString DataTypeToSQLStr(TFieldType DataType) const;
  /// As above with a size and scale.
  QString DataTypeToSQLStr(TFieldType DataType, int Size, int Scale) const;
  /// The field class registered for the type in the process-wide field-class table.
  static TFieldClass GetFieldClass(TFieldType FieldType);

  // --- connection information ---------------------------------------------------------------------------

  /// List becomes a copy of `Databases`.
  void GetDatabases(QStringList &List) const { List = FDatabases; }
  /// Clears List; while connected adds the schema names in order.
  void GetDatabaseNames(QStringList &List) const;
  /// True when the engine reports the schema read-only; false while closed or for an unknown schema.
  bool DatabaseReadOnly(const QString &Database) const;
  bool GetDatabaseReadOnly(const QString &Database) const { return DatabaseReadOnly(Database); }
  /// FileName is ":memory:" (any ASCII case) or an existing file.
  bool Exists() const;
  /// The text encoding of the main schema, read once and kept until a statement mentioning "encoding" runs or
  /// the connection opens again. Raises "Database not connected." while closed.
  TSQLiteTextEncoding Encoding();
  /// Changes since the last commit: more total changes, or another schema version.
  bool HasPendingChanges();

  // --- backup -------------------------------------------------------------------------------------------

  /// Copies the main database into FileName, 5 pages per step, calling Progress after every step; returns 0
  /// on success and 4 when Progress cancelled. Any other result of the engine (5 or 6 when the source or the
  /// destination stayed busy or locked for the connection's busy timeout, an open or initialisation that
  /// failed) is raised as `ESQLiteException` with the engine's message and its "ErrorCode". Raises
  /// `Exception` "Cannot backup encrypted database" or "SQLite library does not support the online backup
  /// API", and, before touching FileName, when this connection holds a write transaction (engines that tell).
  /// A destination this call created is removed when the copy does not complete.
  int Backup(const QString &FileName, const TProgressProc &Progress);

protected:
  void DoConnect() override;
  void DoDisconnect() override;
  /// The open sequence; Create opens with the create flag.
  virtual void OpenDatabase(bool Create);
  virtual void DoBeforePrepare(const QString &SQL);
  virtual void DoAfterPrepare(const QString &SQL, int ErrorCode);
  virtual void DoOnLoadExtension();
  /// The books after each executed statement.
  virtual void DoAfterExecute(const QString &SQL, const TSQLStatementFacts &Facts);
  /// Resets open statements before anything but a SELECT, then fires `BeforeExecute`.
  virtual void DoBeforeExecute(const QString &SQL, const TSQLStatementFacts &Facts);
  virtual void DoOnChange();
  virtual void DoOnProgress(bool &Continue);

private:
  friend class TSQLiteSQLHandle;
  struct TEngineCallbacks;

  void RunStatement(sqlite3_stmt *&Stmt, const QString &SQL);
  // Answers the engine's storage class of the value; an integer is also given in Integer when asked for. Utf8:
  // the database's texts are UTF-8.
  int LoadColumn(sqlite3_stmt *Stmt, int Column, int Position, TDLRecData *RecData, bool Full, bool LoadBlob,
                 bool Guid, int BlobLimit, qint64 *Integer = nullptr, bool Utf8 = false);
  // Runs an UPDATE or DELETE of one row; on a table inside a savepoint that is rolled back unless exactly one
  // row changed.
  void ExecuteOneRow(const QString &SQL, const TParams &Params, const QString &TableName);
  void CheckForChangesAfter(TSQLCommand Command);
  void NoteTransactionEnd();
  void CompareVersions();
  void InstallProfileHook();
  void TrackKeyFacts(const TSQLStatementFacts &Facts);
  void BindValues(sqlite3_stmt *Stmt, const QVariantList &Values, const QString &SQL);
  void ExecuteParams(const QString &SQL, const TParams *Params);
  void ApplyMainKey();
  void ProbeOpen();
  QString Fingerprint(const char *Pragma);
  void ReadVersions(int Which, std::vector<qint64> &Values);
  static QString JoinVersions(const std::vector<qint64> &Values);
  void FinalizeVersionStatements();
  void FinalizeAllHandles();
  bool IdleReset();
  void StoreKey(const QString &DatabaseName, const QByteArray &Key);
  void RemoveKey(const QString &DatabaseName);
  QString SQLForEvents(const QString &SQL) const;
  void RekeyVerified(const QString &DatabaseName, const QByteArray &Value);
  void CheckEncryptedPageSize(int PageSize) const;
  void ReplaceByExport(const QString &Name, const QByteArray &OldKey, const QByteArray &NewKey);
  bool IsAttachedSchema(const QString &Schema);
  // False only for "temp" before the temp schema exists (a list of it then has nothing to read).
  bool TempSchemaReadable(const QString &Schema);
  QStringList QueryColumn(const QString &SQL, const QVariantList &Values);
  void AddSortedNamesOfType(const QString &DatabaseName, const QString &Type, QStringList &Names, bool Qualified);
  bool LookupDDL(const QString &Schema, const QString &Name, QString &DDL);
  bool CatalogHas(const QString &Schema, const QString &Name, const char *Type);
  // Schema alone when given; else the schemas an unqualified name is looked up in, in the engine's order.
  QStringList LookupSchemas(const QString &Schema);
  bool IsShadowTable(const QString &TableName, bool Rtree);
  qint64 CountRows(const QString &SQL);
  enum class TStatementProbe { Unknown, Writes, ReadsNoRows, ReadsRows };
  // Prepares SQL (Checked: raising on an error, a second statement or a closed connection; otherwise any of
  // these gives Unknown) and says what the engine knows of it without running it.
  TStatementProbe ProbeStatement(const QString &SQL, bool Checked);
  // The engine says the statement only reads (sqlite3_stmt_readonly), or Explain: an EXPLAIN never runs
  // what it explains.
  bool StatementOnlyReads(sqlite3_stmt *Stmt, bool Explain) const;
  static bool PragmaChangesSomething(const TSQLStatementFacts &Facts);
  // The field type, size and scale (and the type name when SQLType is given) of a declared type the engine
  // reported; never raises, so every column the engine accepted can be read.
  void ReadDeclaredType(const QString &DeclaredType, TFieldType &DataType, int &Size, int &Scale,
                        QString *SQLType) const;
  QString TableSchema(const QString &Schema, const QString &Name);
  std::shared_ptr<IRecordSet> TablePragma(const QString &Pragma, const QString &TableName, QString *Name = nullptr);
  // The catalog answers (schema list, name look-ups, table pragmas) kept between statements: opening a
  // dataset asks the same questions many times. Kept while nothing may have changed a schema: emptied after
  // every statement of this connection but a SELECT, and when a data version shows another connection's
  // commit (read before each use, since that connection says nothing).
  bool CatalogCacheUsable();
  void ClearCatalogCache();
  // The DDL texts outlive the other catalog answers: whenever those are dropped, the DDL texts are kept only
  // while the schema versions are those they were read at (a commit of another connection, a rollback or a
  // statement run while change notifications are off may change a schema without this connection's change
  // check seeing it).
  void CheckDDLCache();
  // GetRecordSet of a catalog statement, kept; always a copy of its own.
  std::shared_ptr<IRecordSet> CatalogRecordSet(const QString &SQL);

  TSQLite3Driver *FSQLite3Driver = nullptr;
  bool FCorruptedFile = false;
  int FDefaultFieldSize = 50;
  QString FFileName;
  bool FKeepConnection = true;
  TStringOptions FStringOptions = soUseMemo;
  std::unique_ptr<TSQLiteDatabaseParams> FDatabaseParams;
  std::unique_ptr<TDLTypeMappings> FTypeMappings;
  std::unique_ptr<TSQLitePragmaOptions> FPragmas;
  TProgressEvent FOnProgress;
  int FStepCounter = 0;
  bool FLoadExtensionEnabled = false;
  TSavepointList FSavepoints;
  std::vector<TSQLiteSQLHandle *> FSQLHandles;
  qint64 FLastLockTime = 0;
  TSQLEvent FBeforePrepare;
  TSQLAfterEvent FAfterPrepare;
  TSQLEvent FBeforeExecute;
  TSQLEvent FAfterExecute;
  TProfileEvent FOnProfile;
  bool FOpenReadOnly = false;
  bool FShowWaitCursor = true;
  bool FOpening = false;
  TNotifyEvent FOnLoadExtension;
  std::shared_ptr<IAsync> FAsync;
  bool FAutoInstallGenericCollations = false;
  QString FSchemaVersion;
  QString FDataVersion;
  int FTotalChanges = 0;
  int FRollbacks = 0;
  int FSeenRollbacks = 0;
  bool FBusy = false;
  int FCommittedChanges = 0;
  QString FCommittedSchemaVersion;
  int FChangeLockCount = 0;
  TNotifyEvent FOnChange;
  QHash<QString, QString> FDDLCache;
  // The schema versions the DDL texts were read at; checked again after the catalog answers were dropped.
  std::vector<qint64> FDDLSchemaVersions;
  bool FDDLChecked = false;
  QHash<QString, QStringList> FCatalogRows;
  // Answers about statements kept with the catalog answers: a statement found valid, what a probe found.
  QHash<QString, int> FCatalogProbes;
  QHash<QString, std::shared_ptr<IRecordSet>> FCatalogPragmas;
  std::optional<QStringList> FCatalogSchemas;
  // The data versions of the schemas when the catalog answers were kept, and a buffer to compare with.
  std::vector<qint64> FCatalogDataVersions;
  std::vector<qint64> FCatalogScratch;
  int FCatalogBracket = 0;
  // Checked once inside the open bracket.
  bool FCatalogChecked = false;
  QHash<QString, QByteArray> FEncryptionKeys;
  TSQLiteDB FDB = nullptr;
  QStringList FDatabases;
  QStringList FSchemaNames;
  std::vector<sqlite3_stmt *> FVersionStatements[2];
  std::vector<qint64> FSeenSchema;
  std::vector<qint64> FSeenData;
  std::vector<qint64> FScratchSchema;
  std::vector<qint64> FScratchData;
  // The versions were read inside the transaction still open: every schema then holds a read transaction
  // until it ends, so no other connection's commit can show before.
  bool FVersionsReadInTransaction = false;
  // The UTF-8 text of the statement being prepared; kept to spare an allocation per statement.
  QByteArray FPrepareBuffer;
  // The statement `RunStatement` is about to step, while `DoBeforeExecute` runs.
  sqlite3_stmt *FRunningStatement = nullptr;
  bool FDestroying = false;
  int FEncoding = -1;
};

/// True when SQL holds nothing but blanks, semicolons and comments.
bool IsBlankSQL(QStringView SQL);
/// The column a field writes to: its `Origin`, else its `FieldName`.
QString FieldColumnName(const TField *Field);
/// The field type a parameter gets for a stored-form value: ftLargeint for integers, ftFloat for floating
/// point and currency, ftBlob for byte arrays, ftWideString for everything else (null included).
TFieldType VariantToFieldType(const QVariant &Value);
/// The field's current (old) value as a parameter: the stored form for a field of an SQL dataset, else the
/// field's value in the form the storage options choose (`AdjustParamStorage`).
void FieldToParam(TField *Field, TParam *Param);
void FieldOldValueToParam(TField *Field, TParam *Param);
/// One parameter per name of the ";"-separated list, filled from the dataset's field of that name (current
/// or old value); a missing field raises the field-not-found error.
void AddFieldParams(TDataSet *DataSet, const QString &Names, TParams &Params);
void AddOldFieldParams(TDataSet *DataSet, const QString &Names, TParams &Params);
/// Turns a GUID or date value of a field of another dataset into the stored form the storage options choose
/// (GUIDs as 16 bytes or text; dates as text or numbers, Unix milli- and microseconds with their sub-second
/// part). Nothing for a null parameter or a field of an SQL dataset.
void AdjustParamStorage(TField *Field, TParam *Param);
/// The GUID's 16 bytes in memory order (first field 4 bytes little-endian, next two 2 bytes each).
QByteArray GuidToByteArrayVariant(const TGUID &Guid);

/// Initialization of this unit: registers `TDLSQLiteDatabase` for creation by class name. Called by
/// `RegisterOrloData`.
void InitializeSQLite3Database();
/// Finalization of this unit: forgets the registration. Called by `UnregisterOrloData`.
void FinalizeSQLite3Database();
