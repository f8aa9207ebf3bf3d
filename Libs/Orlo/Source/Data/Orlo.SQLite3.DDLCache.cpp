/*
 * Keeps a snapshot of each open schema's tables, views, indexes and triggers, read from the SQLite
 * schema tables, and works out what changed between two snapshots. TDDLCache::Refresh first lets
 * the current TDDLInternalCache compare itself with the live rows; on a difference it builds a new
 * snapshot, in which the rows are read, then resolved into names, flags and index and trigger
 * lists, then checked for shadow tables. The previous snapshot stays alive beside the current one,
 * because the result lists hold plain pointers into both. Lookups and name lists are answered from
 * the current snapshot without querying the database.
 */
#include "Orlo.SQLite3.DDLCache.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.ParserTools.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.UI.Progress.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.SysUtils.h"

namespace {

// These must equal the texts in the type column of the schema table, as item types are compared
// with them and form the first half of each lookup key.
const QString TableType = QStringLiteral("table");
const QString ViewType = QStringLiteral("view");
const QString IndexType = QStringLiteral("index");
const QString TriggerType = QStringLiteral("trigger");

bool IsTemp(const QString &DatabaseName) { return SameIdentifier(DatabaseName, QStringLiteral("temp")); }
bool IsMain(const QString &DatabaseName) { return SameIdentifier(DatabaseName, QStringLiteral("main")); }

// Gives the form in which schemas are looked up: unquoted, lowered, and main when no name is
// given. A quoted "Aux1" and a plain AUX1 both end as aux1.
QString SchemaKey(const QString &DatabaseName) {
  const QString Name = UnquoteIdentifier(DatabaseName);
  return AsciiLowerCase(Name.isEmpty() ? QStringLiteral("main") : Name);
}

// SQLite does not list the schema table among its own rows, so its definition is composed here for
// the item that stands for it.
QString SchemaTableSQL(const QString &TableName) {
  const QString Break = QStringLiteral("\r\n");
  return QStringLiteral("CREATE TABLE ") + TableName + QStringLiteral("(") + Break +
         QStringLiteral("    type TEXT,") + Break + QStringLiteral("    name TEXT,") + Break +
         QStringLiteral("    tbl_name TEXT,") + Break + QStringLiteral("    rootpage INTEGER,") + Break +
         QStringLiteral("    sql TEXT)");
}

QString ColumnText16(TSQLite3Driver &Driver, sqlite3_stmt *Statement, int Column) {
  const auto *Text = static_cast<const char16_t *>(Driver.sqlite3_column_text16(Statement, Column));
  if (Text == nullptr)
    return QString();
  // The byte count is asked for after the UTF-16 text, so that it refers to that encoding. Each
  // unit takes two bytes: 12 bytes make a length of 6.
  const int Bytes = Driver.sqlite3_column_bytes16(Statement, Column);
  return QString::fromUtf16(Text, Bytes / 2);
}

bool EndsWithAscii(const QString &Name, const QString &Suffix) {
  // The name must be longer than the suffix, so a table called just "_data" is no match: it would
  // leave an empty base name.
  return Name.size() > Suffix.size() && SameTextLower(QStringView(Name).right(Suffix.size()), Suffix);
}

// The modules whose shadow tables end with the suffix.
struct TShadowSuffix {
  const char *Suffix;
  // One flag per module, since the modules share some suffixes: "_docsize" counts for fts4 and
  // fts5 but not for fts3.
  bool Fts3, Fts4, Fts5;
};
const TShadowSuffix FtsSuffixes[] = {
    {"_content", true, true, true}, {"_segdir", true, true, false}, {"_segments", true, true, false},
    {"_stat", false, true, false},  {"_docsize", false, true, true}, {"_config", false, false, true},
    {"_data", false, false, true},  {"_idx", false, false, true}};
const char *const RtreeSuffixes[] = {"_node", "_rowid", "_parent"};

QString SchemaStatement(const QString &DatabaseName) {
  // The column order is a contract: ReadDatabaseDDL and Matches both read name, type, tbl_name and
  // sql by the positions 0 to 3. A change here must be made in both.
  return QStringLiteral("select name, type, tbl_name, sql from ") +
         (IsTemp(DatabaseName) ? QStringLiteral("sqlite_temp_master")
                               : QuoteRawObjectName(DatabaseName, QStringLiteral("sqlite_master")));
}

// Compares the column as the engine stores it (UTF-8 text, read without conversion) with Text.
bool SameText(TSQLite3Driver &Driver, sqlite3_stmt *Statement, int Column, const QString &Text) {
  const auto *Data = reinterpret_cast<const char *>(Driver.sqlite3_column_text(Statement, Column));
  // A NULL column equals an empty text, because ColumnText16 stores NULL as an empty string.
  // Automatic indexes have a NULL sql, and without this rule a schema holding one would never
  // match its snapshot.
  if (Data == nullptr)
    return Text.isEmpty();
  const qsizetype Length = Driver.sqlite3_column_bytes(Statement, Column);
  return QAnyStringView::equal(QUtf8StringView(Data, Length), QStringView(Text));
}

// The dictionary only borrows the item, which stays owned by its snapshot.
void AddResult(TDDLItemDictionary &Dictionary, TDDLItem *Item) {
  Dictionary.emplace_back(TDDLCache::ResultKey(Item), Item);
}

} // namespace

// --- TDDLItem -------------------------------------------------------------------------------------------

bool TDDLItem::Equals(const TDDLItem *Source) const {
  // Compares definitions, not names: Refresh has already paired the two items by type and name.
  // Indexes and triggers are part of the comparison, so adding an index to a table makes the table
  // differ even though its own SQL is the same.
  if (Source == this)
    return true;
  if (Source == nullptr)
    return false;
  if (FSQL != Source->FSQL || FDatabaseName != Source->FDatabaseName ||
      FIndexes.size() != Source->FIndexes.size() || FTriggers.size() != Source->FTriggers.size() ||
      FIsFtsShadow != Source->FIsFtsShadow || FIsRtreeShadow != Source->FIsRtreeShadow)
    return false;
  // The lists are compared position by position, so the same indexes in another order count as a
  // difference. The sizes were found equal above, which keeps the subscript into Source in range.
  for (size_t I = 0; I < FIndexes.size(); ++I)
    if (!FIndexes[I]->Equals(Source->FIndexes[I]))
      return false;
  for (size_t I = 0; I < FTriggers.size(); ++I)
    if (!FTriggers[I]->Equals(Source->FTriggers[I]))
      return false;
  return true;
}

// Copies only what comes from the schema row. Flags, module data, full and short names, the owner
// and the index and trigger lists stay at their defaults; TDatabaseDDL::Clone fills them in.
std::unique_ptr<TDDLItem> TDDLItem::CloneRow() const {
  auto Result = std::make_unique<TDDLItem>();
  Result->FDatabaseName = FDatabaseName;
  Result->FName = FName;
  Result->FItemType = FItemType;
  Result->FTableName = FTableName;
  Result->FSQL = FSQL;
  Result->FRawName = FRawName;
  Result->FRawTableName = FRawTableName;
  return Result;
}

// --- TDatabaseDDL ---------------------------------------------------------------------------------------

QString TDatabaseDDL::Key(const QString &ItemType, const QString &ItemName) {
  // Built lowered in place: one allocation per key, as every item of a large schema passes here.
  QString Result(ItemType.size() + 1 + ItemName.size(), Qt::Uninitialized);
  // Writes exactly the size reserved above: "table" and "Orders" give "table|orders", 5 + 1 + 6 =
  // 12 characters. With the type in the key, a lookup for a view cannot return a table.
  QChar *Out = Result.data();
  for (const QChar C : ItemType)
    *Out++ = QChar(AsciiLowerChar(C.unicode()));
  *Out++ = QLatin1Char('|');
  for (const QChar C : ItemName)
    *Out++ = QChar(AsciiLowerChar(C.unicode()));
  return Result;
}

// Takes ownership and returns a plain pointer that stays valid as long as this object keeps the
// item. Items are also kept in the order they were added, which Matches relies on when it compares
// them with the rows.
TDDLItem *TDatabaseDDL::Add(const QString &ItemName, std::unique_ptr<TDDLItem> Item) {
  TDDLItem *Result = Item.get();
  // One lookup: the slot is null only when the key is new, as no null item is ever stored.
  TDDLItem *&Slot = FIndex[Key(Item->ItemType(), ItemName)];
  if (Slot != nullptr)
    throw EListError(QStringLiteral("Duplicate key"));
  Slot = Result;
  FItems.push_back(std::move(Item));
  return Result;
}

TDDLItem *TDatabaseDDL::Find(const QString &ItemType, const QString &ItemName) const {
  // Uses value rather than the subscript, so a failed lookup leaves no null slot behind; Add
  // depends on that.
  return FIndex.value(Key(ItemType, ItemName), nullptr);
}

bool TDatabaseDDL::TryGetValue(const QString &ItemType, const QString &ItemName, TDDLItem *&Item) const {
  Item = Find(ItemType, ItemName);
  return Item != nullptr;
}

// Makes a deep copy owned by another cache, used when a schema cannot be read again. It works in
// two passes: all items are copied first, then the lists are rebuilt, since an index can only be
// linked once the copy of it exists.
std::unique_ptr<TDatabaseDDL> TDatabaseDDL::Clone(TDDLInternalCache *Cache) const {
  auto Result = std::make_unique<TDatabaseDDL>(Cache);
  QHash<const TDDLItem *, TDDLItem *> Copies;
  for (const auto &Item : FItems) {
    auto Copy = Item->CloneRow();
    Copy->SetIsVirtual(Item->IsVirtual());
    Copy->SetIsFtsShadow(Item->IsFtsShadow());
    Copy->SetIsRtreeShadow(Item->IsRtreeShadow());
    Copy->SetIsSystem(Item->IsSystem());
    Copy->SetModuleName(Item->ModuleName());
    Copy->SetModuleArguments(Item->ModuleArguments());
    // The full name also marks the copy as resolved: Refresh skips a schema in which some item has
    // one.
    Copy->SetFullName(Item->FullName());
    Copy->SetShortName(Item->ShortName());
    Copy->SetDatabaseDDL(Result.get());
    Copies.insert(Item.get(), Result->Add(Item->Name(), std::move(Copy)));
  }
  // Index and trigger lists point at items of this schema only (a temporary trigger on a table of another
  // schema belongs to that schema's list, which keeps pointing at the item of the previous snapshot).
  for (const auto &Item : FItems) {
    TDDLItem *Copy = Copies.value(Item.get());
    for (TDDLItem *Index : Item->Indexes())
      if (TDDLItem *Mine = Copies.value(Index, nullptr))
        Copy->Indexes().push_back(Mine);
    for (TDDLItem *Trigger : Item->Triggers())
      if (TDDLItem *Mine = Copies.value(Trigger, nullptr))
        Copy->Triggers().push_back(Mine);
  }
  return Result;
}

// --- TDDLInternalCache ----------------------------------------------------------------------------------

void TDDLInternalCache::Clear() {
  FDatabases.clear();
  FTotalObjectCount = 0;
}

void TDDLInternalCache::AddDatabase(const QString &Key, std::unique_ptr<TDatabaseDDL> DatabaseDDL) {
  // A linear scan over a list instead of a hash keeps the schemas in the order they were added,
  // and Matches compares them by position.
  for (const auto &Entry : FDatabases)
    if (Entry.first == Key)
      throw EListError(QStringLiteral("Duplicate key"));
  FDatabases.emplace_back(Key, std::move(DatabaseDDL));
}

TDatabaseDDL *TDDLInternalCache::FindDatabase(const QString &DatabaseName) const {
  const QString Key = SchemaKey(DatabaseName);
  for (const auto &Entry : FDatabases)
    if (Entry.first == Key)
      return Entry.second.get();
  return nullptr;
}

// Fills the cache in three stages: read each schema, resolve its items, detect shadow tables.
// Previous is used only for a schema that fails to read, whose last known state is then carried
// over. With no open connection the cache is left empty.
void TDDLInternalCache::Refresh(TDLSQLiteDatabase *Database, const TDDLInternalCache *Previous,
                                QStringList &Errors) {
  Clear();
  if (Database == nullptr || !Database->GetConnected())
    return;
  QStringList Names;
  Database->GetDatabaseNames(Names);
  for (const QString &Name : Names) {
    auto Entry = std::make_unique<TDatabaseDDL>(this);
    QString Error;
    if (!ReadDatabaseDDL(Database, Name, *Entry, Error)) {
      Errors.append(QStringLiteral("Error reading schema ") + QuoteIdentifier(Name) + QStringLiteral(": ") + Error);
      const TDatabaseDDL *Old = Previous != nullptr ? Previous->FindDatabase(Name) : nullptr;
      // Replaces the entry, so rows read before the failure are dropped and a half-read schema
      // never enters the snapshot.
      Entry = Old != nullptr ? Old->Clone(this) : std::make_unique<TDatabaseDDL>(this);
      if (Old == nullptr) {
        // Nothing to keep: only the schema table stands for the schema.
        auto Item = std::make_unique<TDDLItem>();
        Item->SetName(IsTemp(Name) ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master"));
        Item->SetTableName(Item->Name());
        Item->SetItemType(TableType);
        Item->SetDatabaseName(Name);
        Item->SetSQL(SchemaTableSQL(Item->Name()));
        Item->SetDatabaseDDL(Entry.get());
        // The name is copied before the call because the order in which arguments are evaluated is
        // not fixed: Item could already be moved from when its name is asked for.
        const QString ItemName = Item->Name();
        Entry->Add(ItemName, std::move(Item));
      }
      ++FTotalObjectCount;
      AddDatabase(AsciiLowerCase(Name), std::move(Entry));
      continue;
    }
    AddDatabase(AsciiLowerCase(Name), std::move(Entry));
  }
  for (const auto &Entry : FDatabases) {
    // A kept copy is resolved already.
    bool Resolved = false;
    // Resolving a kept copy again would append its indexes and triggers to the lists a second
    // time. A schema just read, or one reduced to its schema table, has no full names yet and goes
    // on.
    for (const auto &Item : Entry.second->Items())
      if (!Item->FullName().isEmpty()) {
        Resolved = true;
        break;
      }
    if (Resolved)
      continue;
    for (const auto &Item : Entry.second->Items())
      Resolve(*Entry.second, *Item, Errors);
    // Needs a pass of its own: detection looks at the virtual flag and module name of another
    // table, which may come later in the list and must be resolved by then.
    for (const auto &Item : Entry.second->Items())
      DetectShadowTable(*Entry.second, *Item);
  }
}

bool TDDLInternalCache::ReadDatabaseDDL(TDLSQLiteDatabase *Database, const QString &DatabaseName,
                                        TDatabaseDDL &DatabaseDDL, QString &Error) {
  const bool Temp = IsTemp(DatabaseName);
  const QString SchemaTable = Temp ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master");
  // The schema table counts as one object and becomes item 0, ahead of the rows. Matches counts
  // the same way and starts its comparison at item 1.
  ++FTotalObjectCount;
  {
    auto Item = std::make_unique<TDDLItem>();
    Item->SetName(SchemaTable);
    Item->SetTableName(SchemaTable);
    Item->SetItemType(TableType);
    Item->SetDatabaseName(DatabaseName);
    Item->SetSQL(SchemaTableSQL(SchemaTable));
    Item->SetDatabaseDDL(&DatabaseDDL);
    DatabaseDDL.Add(SchemaTable, std::move(Item));
  }
  const QString SQL = SchemaStatement(DatabaseName);
  TSQLite3Driver &Driver = *Database->SQLite3Driver();
  sqlite3_stmt *Statement = nullptr;
  const int Prepared = Driver.sqlite3_prepare16_v2(Database->Handle(), SQL.utf16(), -1, &Statement, nullptr);
  const auto Fail = [&](int Code) {
    // Main cannot be read: the engine's error passes on. Another schema gives one line.
    if (IsMain(DatabaseName))
      Database->CheckError(Code, SQL);
    const auto *Message = static_cast<const char16_t *>(Driver.sqlite3_errmsg16(Database->Handle()));
    Error = Message != nullptr ? QString::fromUtf16(Message) : QStringLiteral("error %1").arg(Code);
    return false;
  };
  // A missing statement is a failure even when the call returned 0; code 1 is then passed on, so
  // that Fail never gets a success code.
  if (Prepared != 0 || Statement == nullptr) {
    if (Statement != nullptr)
      Driver.sqlite3_finalize(Statement);
    return Fail(Prepared != 0 ? Prepared : 1);
  }
  // Finalizes the statement on every way out below, including an exception from Add on a duplicate
  // key. On a failed step the message is fetched first, as the destructor runs after Fail has
  // returned.
  struct TFinalizer {
    TSQLite3Driver &Driver;
    sqlite3_stmt *Statement;
    ~TFinalizer() { Driver.sqlite3_finalize(Statement); }
  } Finalizer{Driver, Statement};
  const std::shared_ptr<IProgress> Progress = GetProgress();
  int Code = 0;
  // Any result other than 100 ends the loop, and the check after it accepts only 101. An
  // interrupted read is therefore reported and not taken for a shorter schema.
  while ((Code = Driver.sqlite3_step(Statement)) == 100) {
    ++FTotalObjectCount;
    Progress->DoProgress(QStringLiteral("Reading metadata objects"), FTotalObjectCount, 0);
    auto Item = std::make_unique<TDDLItem>();
    Item->SetRawName(ColumnText16(Driver, Statement, 0));
    // Two forms are kept: the raw name as stored, which Matches compares with the row, and the
    // name quoted where needed, which goes into the lookup key and the lists.
    Item->SetName(QuoteRawNameIfNeeded(Item->RawName()));
    Item->SetItemType(ColumnText16(Driver, Statement, 1));
    Item->SetRawTableName(ColumnText16(Driver, Statement, 2));
    Item->SetTableName(QuoteRawNameIfNeeded(Item->RawTableName()));
    Item->SetSQL(ColumnText16(Driver, Statement, 3));
    Item->SetDatabaseName(DatabaseName);
    Item->SetDatabaseDDL(&DatabaseDDL);
    const QString ItemName = Item->Name();
    DatabaseDDL.Add(ItemName, std::move(Item));
  }
  if (Code != 101)
    return Fail(Code);
  return true;
}

// Derives everything that is not in the row itself. It must run once per item after all schemas
// are read, because a temporary trigger may belong to a table in any of them.
void TDDLInternalCache::Resolve(TDatabaseDDL &DatabaseDDL, TDDLItem &Item, QStringList &Errors) {
  Item.SetIsVirtual(false);
  Item.SetIsFtsShadow(false);
  Item.SetIsRtreeShadow(false);
  Item.SetIsSystem(false);
  Item.SetModuleName(QString());
  Item.SetModuleArguments(QString());
  const QString &Type = Item.ItemType();
  const QString &Schema = Item.DatabaseName();
  if (Type == TableType || Type == ViewType) {
    // The two schemas the engine always knows are written bare ("temp" is a keyword but needs no quotes).
    const QString SchemaPart = IsMain(Schema) || IsTemp(Schema) ? AsciiLowerCase(Schema) : QuoteRawNameIfNeeded(Schema);
    // A table Orders in main gets the full name main.Orders and the short name Orders; in a schema
    // aux1 both are aux1.Orders. Short names thus stay distinct across schemas.
    Item.SetFullName(SchemaPart + QLatin1Char('.') + Item.Name());
    Item.SetShortName(IsMain(Schema) ? Item.Name() : Item.FullName());
  } else {
    // Indexes and triggers carry no schema prefix in either name.
    Item.SetFullName(Item.Name());
    Item.SetShortName(Item.Name());
  }
  if (Type == TableType) {
    Item.SetIsSystem(Item.TableName().startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive));
    // A cheap text test that spares most tables the parser. It may let through an ordinary table
    // that merely contains both words, so the parser has the final say on the next line.
    if (Item.SQL().contains(QLatin1String("USING"), Qt::CaseInsensitive) &&
        Item.SQL().contains(QLatin1String("VIRTUAL"), Qt::CaseInsensitive)) {
      Item.SetIsVirtual(TSQLiteParser::GetParser(Item.SQL())->GetSQLCommand() == scCreateVirtualTable);
      if (Item.IsVirtual()) {
        const std::unique_ptr<TSQLStmt> Stmt = ParseSQLStmt(Item.SQL());
        // If the statement does not parse to this class, the table stays marked as virtual with an
        // empty module name, and no shadow tables are then recognised for it.
        if (const auto *Create = dynamic_cast<const TCreateVirtualTableStmt *>(Stmt.get())) {
          Item.SetModuleName(UnquoteIdentifier(Create->ModuleName()));
          QString Arguments;
          // Puts one argument on each line; the trim removes the break after the last one.
          for (const QString &Argument : Create->Arguments())
            Arguments += Argument + QLatin1Char('\n');
          Item.SetModuleArguments(Arguments.trimmed());
        }
      }
    }
  } else if (Type == IndexType) {
    // An index is searched for in its own schema only. Table names went through the same quoting
    // as item names, so the key matches. The table's list borrows the index and does not own it.
    if (TDDLItem *Table = DatabaseDDL.Find(TableType, Item.TableName()))
      Table->Indexes().push_back(&Item);
    else
      Errors.append(QStringLiteral("Error parsing schema for ") + Item.TableName());
  } else if (Type == TriggerType) {
    TDDLItem *Owner = DatabaseDDL.Find(TableType, Item.TableName());
    // Triggers can also sit on views, so the views are tried when no table has the name.
    if (Owner == nullptr)
      Owner = DatabaseDDL.Find(ViewType, Item.TableName());
    // In SQLite a temporary trigger may refer to a table of another schema. The schemas are
    // searched in list order and the first table or view with the name gets the trigger.
    if (Owner == nullptr && IsTemp(Schema))
      for (const auto &Entry : FDatabases) {
        Owner = Entry.second->Find(TableType, Item.TableName());
        if (Owner == nullptr)
          Owner = Entry.second->Find(ViewType, Item.TableName());
        if (Owner != nullptr)
          break;
      }
    if (Owner != nullptr)
      Owner->Triggers().push_back(&Item);
    else
      Errors.append(QStringLiteral("Error parsing schema for ") + Item.TableName());
  }
}

// A shadow table is recognised by two signs together: its name ends with a known suffix, and the
// rest of the name is a virtual table of a fitting module. The suffix alone proves nothing, as
// users may name ordinary tables that way.
void TDDLInternalCache::DetectShadowTable(TDatabaseDDL &DatabaseDDL, TDDLItem &Item) {
  if (Item.ItemType() != TableType)
    return;
  const QString &Name = Item.Name();
  // Every suffix begins with "_"; most tables have none.
  if (!Name.contains(QLatin1Char('_')))
    return;
  // Built once and kept in the order of FtsSuffixes, because the loop below uses one index for
  // both.
  static const QStringList FtsSuffixTexts = [] {
    QStringList Texts;
    for (const TShadowSuffix &Entry : FtsSuffixes)
      Texts.append(QString::fromLatin1(Entry.Suffix));
    return Texts;
  }();
  static const QStringList RtreeSuffixTexts = [] {
    QStringList Texts;
    for (const char *Suffix : RtreeSuffixes)
      Texts.append(QString::fromLatin1(Suffix));
    return Texts;
  }();
  const auto BaseModule = [&](qsizetype SuffixLength, QString &Module) {
    // Docs_content without the 8 characters of its suffix leaves Docs, which must exist in the
    // same schema.
    const TDDLItem *Base = DatabaseDDL.Find(TableType, Name.left(Name.size() - SuffixLength));
    if (Base == nullptr || !Base->IsVirtual())
      return false;
    Module = Base->ModuleName();
    return true;
  };
  // With Docs as an fts4 table, Docs_stat is marked, while Docs_data is not, since that suffix
  // belongs to fts5 only.
  for (qsizetype I = 0; I < FtsSuffixTexts.size(); ++I) {
    const TShadowSuffix &Entry = FtsSuffixes[I];
    QString Module;
    if (EndsWithAscii(Name, FtsSuffixTexts[I]) && BaseModule(FtsSuffixTexts[I].size(), Module) &&
        ((Entry.Fts3 && SameIdentifier(Module, QStringLiteral("fts3"))) ||
         (Entry.Fts4 && SameIdentifier(Module, QStringLiteral("fts4"))) ||
         (Entry.Fts5 && SameIdentifier(Module, QStringLiteral("fts5")))))
      Item.SetIsFtsShadow(true);
  }
  for (const QString &Suffix : RtreeSuffixTexts) {
    QString Module;
    if (EndsWithAscii(Name, Suffix) && BaseModule(Suffix.size(), Module) &&
        SameIdentifier(Module, QStringLiteral("rtree")))
      Item.SetIsRtreeShadow(true);
  }
}

// Tells whether the live schema rows still equal this snapshot, in the same order. It stops at the
// first difference and changes nothing then; the caller goes on to a full read. Text is compared
// in place, without building items or strings for the rows.
bool TDDLInternalCache::Matches(TDLSQLiteDatabase *Database) {
  if (Database == nullptr || !Database->GetConnected() || FDatabases.empty())
    return false;
  QStringList Names;
  Database->GetDatabaseNames(Names);
  if (Names.size() != qsizetype(FDatabases.size()))
    return false;
  TSQLite3Driver &Driver = *Database->SQLite3Driver();
  const std::shared_ptr<IProgress> Progress = GetProgress();
  qint32 Count = 0;
  for (qsizetype Index = 0; Index < Names.size(); ++Index) {
    const auto &Entry = FDatabases[size_t(Index)];
    // Schemas are paired by position, so attaching, detaching or a different order counts as a
    // change.
    if (Entry.first != AsciiLowerCase(Names[Index]))
      return false;
    ++Count;
    const QString SQL = SchemaStatement(Names[Index]);
    sqlite3_stmt *Statement = nullptr;
    if (Driver.sqlite3_prepare16_v2(Database->Handle(), SQL.utf16(), -1, &Statement, nullptr) != 0 ||
        Statement == nullptr) {
      if (Statement != nullptr)
        Driver.sqlite3_finalize(Statement);
      return false;
    }
    const auto &Items = Entry.second->Items();
    size_t Next = 1; // item 0 stands for the schema table itself
    int Code = 0;
    bool Same = true;
    while (Same && (Code = Driver.sqlite3_step(Statement)) == 100) {
      ++Count;
      Progress->DoProgress(QStringLiteral("Reading metadata objects"), Count, 0);
      // A row beyond the last item means that something was created.
      if (Next >= Items.size()) {
        Same = false;
        break;
      }
      const TDDLItem &Item = *Items[Next++];
      Same = SameText(Driver, Statement, 3, Item.SQL()) && SameText(Driver, Statement, 0, Item.RawName()) &&
             SameText(Driver, Statement, 1, Item.ItemType()) &&
             SameText(Driver, Statement, 2, Item.RawTableName());
    }
    Driver.sqlite3_finalize(Statement);
    // The last test catches dropped objects: with 5 items held, 4 rows bring Next from 1 to 5,
    // while 3 rows leave it at 4.
    if (!Same || Code != 101 || Next != Items.size())
      return false;
  }
  // Written only after a full match, so a failed comparison leaves the old count in place.
  FTotalObjectCount = Count;
  return true;
}

TDDLItem *TDDLInternalCache::FindItem(const QString &DatabaseName, const QString &ItemType,
                                      const QString &ItemName) const {
  const TDatabaseDDL *Entry = FindDatabase(DatabaseName);
  return Entry != nullptr ? Entry->Find(ItemType, ItemName) : nullptr;
}

// The name part is quoted again where needed, to get the form used in the keys. If the split
// leaves the schema empty, the search goes to main.
TDDLItem *TDDLInternalCache::FindItemByFullName(const QString &ItemType, const QString &FullName) const {
  QString Schema;
  QString Name;
  SplitObjectName(FullName, Schema, Name);
  return FindItem(Schema, ItemType, QuoteRawNameIfNeeded(Name));
}

namespace {

// Appends to List without clearing it, so calls for several schemas can add up in one list. An
// unknown schema, passed as null, adds nothing.
template <typename TMatch>
void AddNames(const TDatabaseDDL *Entry, QStringList &List, bool ShortNames, TMatch Match) {
  if (Entry == nullptr)
    return;
  for (const auto &Item : Entry->Items())
    if (Match(*Item))
      List.append(ShortNames ? Item->ShortName() : Item->Name());
}

} // namespace

// Leaves out virtual tables, which GetVirtualTableNames lists, and gives names without the schema.
void TDDLInternalCache::GetTableNames(const QString &DatabaseName, QStringList &List,
                                      bool IncludeSystemTables) const {
  AddNames(FindDatabase(DatabaseName), List, false, [&](const TDDLItem &Item) {
    return Item.ItemType() == TableType && !Item.IsVirtual() && (IncludeSystemTables || !Item.IsSystem());
  });
}

// Unlike the overload for one schema, this one includes virtual tables and skips the rtree shadow
// tables. Short names are used so that entries of different schemas can be told apart.
void TDDLInternalCache::GetTableNames(QStringList &List, bool IncludeSystemTables) const {
  for (const auto &Entry : FDatabases)
    AddNames(Entry.second.get(), List, true, [&](const TDDLItem &Item) {
      return Item.ItemType() == TableType && !Item.IsRtreeShadow() && (IncludeSystemTables || !Item.IsSystem());
    });
}

void TDDLInternalCache::GetViewNames(const QString &DatabaseName, QStringList &List) const {
  AddNames(FindDatabase(DatabaseName), List, false, [](const TDDLItem &Item) { return Item.ItemType() == ViewType; });
}

void TDDLInternalCache::GetViewNames(QStringList &List) const {
  for (const auto &Entry : FDatabases)
    AddNames(Entry.second.get(), List, true, [](const TDDLItem &Item) { return Item.ItemType() == ViewType; });
}

void TDDLInternalCache::GetVirtualTableNames(const QString &DatabaseName, QStringList &List) const {
  AddNames(FindDatabase(DatabaseName), List, false,
           [](const TDDLItem &Item) { return Item.ItemType() == TableType && Item.IsVirtual(); });
}

void TDDLInternalCache::GetVirtualTableNames(QStringList &List) const {
  for (const auto &Entry : FDatabases)
    AddNames(Entry.second.get(), List, true,
             [](const TDDLItem &Item) { return Item.ItemType() == TableType && Item.IsVirtual(); });
}

// --- TDDLCache ------------------------------------------------------------------------------------------

TDDLCache::TDDLCache() : FOld(std::make_unique<TDDLInternalCache>()), FCurrent(std::make_unique<TDDLInternalCache>()) {}

TDDLCache::~TDDLCache() = default;

// The result lists are emptied together with the snapshots, as their pointers would otherwise
// outlive the items.
void TDDLCache::Clear() {
  FModified.clear();
  FDeleted.clear();
  FAdded.clear();
  FErrors.clear();
  FOld->Clear();
  FCurrent->Clear();
}

// Lowered because lookups in the result lists compare keys exactly: Orders in main has the key
// orders, and in aux1 the key aux1.orders.
QString TDDLCache::ResultKey(const TDDLItem *Item) { return AsciiLowerCase(Item->ShortName()); }

TDDLItem *TDDLCache::FindResult(const TDDLItemDictionary &Dictionary, const QString &Key) {
  for (const auto &Entry : Dictionary)
    if (Entry.first == Key)
      return Entry.second;
  return nullptr;
}

// Brings the snapshot up to date and fills the three result lists with tables and views only; a
// changed index or trigger shows up as a modified owner. With a closed database the new snapshot
// is empty, so everything known before is reported as deleted.
void TDDLCache::Refresh(TDLSQLiteDatabase *Database) {
  const std::shared_ptr<IProgress> Progress = GetProgress();
  Progress->DoProgress(QStringLiteral("Reading metadata objects"), 0, 0);
  // Nothing changed since the last snapshot (the common case after a statement that wrote only data): the
  // rows are compared where they are read and the snapshot stays; nothing is added, modified or deleted.
  if (FErrors.isEmpty() && FCurrent->Matches(Database)) {
    // This path is taken only if the last refresh had no errors. After an error a full read
    // follows, which gives a schema that failed another chance.
    FModified.clear();
    FDeleted.clear();
    FAdded.clear();
    Progress->DoProgress(QStringLiteral("Ready!"), 0, 0);
    return;
  }
  // The new snapshot is built aside, so that a failure on main leaves both snapshots and the results alone.
  auto Next = std::make_unique<TDDLInternalCache>();
  QStringList Errors;
  Next->Refresh(Database, FCurrent.get(), Errors);
  // Frees the snapshot before last, and with it the items the old result lists may point at, which
  // is why those lists are cleared right below. From here on FDeleted points into FOld, and FAdded
  // and FModified into FCurrent.
  FOld = std::move(FCurrent);
  FCurrent = std::move(Next);
  FErrors = Errors;
  FModified.clear();
  FDeleted.clear();
  FAdded.clear();
  const auto EntryOf = [](const TDDLInternalCache &Cache, const QString &Key) -> const TDatabaseDDL * {
    for (const auto &Entry : Cache.Databases())
      if (Entry.first == Key)
        return Entry.second.get();
    return nullptr;
  };
  for (const auto &Entry : FCurrent->Databases()) {
    const TDatabaseDDL *OldEntry = EntryOf(*FOld, Entry.first);
    for (const auto &Item : Entry.second->Items()) {
      if (Item->ItemType() != TableType && Item->ItemType() != ViewType)
        continue;
      // The type is part of the search, so a table replaced by a view of the same name is not
      // found here: the view is added, and the loop over FOld reports the table as deleted.
      TDDLItem *Old = OldEntry != nullptr ? OldEntry->Find(Item->ItemType(), Item->Name()) : nullptr;
      if (Old == nullptr)
        AddResult(FAdded, Item.get());
      else if (!Item->Equals(Old)) {
        // A table that turned virtual, or stopped being so, is reported as deleted and added, not
        // as modified. The loop below does not report it again, because its type and name still
        // exist.
        if (Old->ItemType() != Item->ItemType() || Old->IsVirtual() != Item->IsVirtual()) {
          AddResult(FDeleted, Old);
          AddResult(FAdded, Item.get());
        } else
          AddResult(FModified, Item.get());
      }
    }
  }
  for (const auto &Entry : FOld->Databases()) {
    const TDatabaseDDL *NewEntry = EntryOf(*FCurrent, Entry.first);
    for (const auto &Item : Entry.second->Items()) {
      if (Item->ItemType() != TableType && Item->ItemType() != ViewType)
        continue;
      // A schema that is no longer attached has no new entry, so each of its tables and views is
      // reported.
      if (NewEntry == nullptr || NewEntry->Find(Item->ItemType(), Item->Name()) == nullptr)
        AddResult(FDeleted, Item.get());
    }
  }
  Progress->DoProgress(QStringLiteral("Ready!"), 0, 0);
}

// The result is owned by the snapshot. It survives one rebuilding refresh, as part of FOld, and is
// freed by the next one; Clear frees it at once. Null means not found.
TDDLItem *TDDLCache::GetTableDDL(const QString &FullName) const {
  return FCurrent->FindItemByFullName(TableType, FullName);
}

// TableName goes into the key as given, apart from letter case, so it must already be quoted where
// a name needs quotes. The overload with a full name does that itself.
TDDLItem *TDDLCache::GetTableDDL(const QString &DatabaseName, const QString &TableName) const {
  return FCurrent->FindItem(DatabaseName, TableType, TableName);
}

TDDLItem *TDDLCache::GetViewDDL(const QString &FullName) const {
  return FCurrent->FindItemByFullName(ViewType, FullName);
}

TDDLItem *TDDLCache::GetViewDDL(const QString &DatabaseName, const QString &ViewName) const {
  return FCurrent->FindItem(DatabaseName, ViewType, ViewName);
}

void TDDLCache::GetTableNames(const QString &DatabaseName, QStringList &List, bool IncludeSystemTables) const {
  FCurrent->GetTableNames(DatabaseName, List, IncludeSystemTables);
}
void TDDLCache::GetTableNames(QStringList &List, bool IncludeSystemTables) const {
  FCurrent->GetTableNames(List, IncludeSystemTables);
}
void TDDLCache::GetViewNames(const QString &DatabaseName, QStringList &List) const {
  FCurrent->GetViewNames(DatabaseName, List);
}
void TDDLCache::GetViewNames(QStringList &List) const { FCurrent->GetViewNames(List); }
void TDDLCache::GetVirtualTableNames(const QString &DatabaseName, QStringList &List) const {
  FCurrent->GetVirtualTableNames(DatabaseName, List);
}
void TDDLCache::GetVirtualTableNames(QStringList &List) const { FCurrent->GetVirtualTableNames(List); }
