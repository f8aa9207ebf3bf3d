/*
 * Holds the values behind the settings interface and tells listeners, by property name, when one
 * changes. Simple values go through setters that call Change, string lists announce through their
 * Changed signal, and the two collections through observers; the constructor wires these and the
 * destructor unhooks them. The last step of construction is SetDefaults, which also formats the
 * template table at the top into one text. Besides the typed settings, a list of "name=value"
 * lines stores text under free keys whose case is ignored.
 */
#include "Tessera.BaseSettings.h"

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.System.Rtti.h"

#include <QLatin1StringView>
#include <QStringList>


namespace {

// One default template before formatting. Shortcut and Description end up in the bracketed header
// line; Body holds the lines below it, without line breaks, because DefaultCodeTemplates adds
// those when it joins them.
struct TCodeTemplate {
  const char *Shortcut;
  const char *Description;
  QStringList Body;
};

// Builds the six lines shared by the trigger templates, of which only the second varies. The empty
// string leaves a blank line between BEGIN and END;, and the bar is ordinary text that is copied
// through unchanged.
QStringList TriggerBody(const char *Event) {
  return {QStringLiteral("CREATE TRIGGER | "), QString::fromLatin1(Event), QStringLiteral("ON"),
          QStringLiteral("BEGIN"), QString(), QStringLiteral("END;")};
}

// Builds the whole table anew on each call. Row order is the order of the templates in the default
// text. Shortcuts, descriptions and the lines given to One and TriggerBody must be Latin-1, since
// they are converted with fromLatin1.
QList<TCodeTemplate> CodeTemplateTable() {
  auto One = [](const char *Line) { return QStringList{QString::fromLatin1(Line)}; };
  return {
      {"atr", "ALTER TABLE RENAME", One("ALTER TABLE | RENAME TO ;")},
      {"ata", "ALTER TABLE ADD COLUMN", One("ALTER TABLE | ADD COLUMN ;")},
      {"an", "ANALYZE", One("ANALYZE |")},
      {"ad", "ATTACH DATABASE", One("ATTACH DATABASE | AS ;")},
      {"bt", "BEGIN TRANSACTION", One("BEGIN TRANSACTION;")},
      {"ct", "COMMIT TRANSACTION", One("COMMIT TRANSACTION;")},
      {"ci", "CREATE INDEX", One("CREATE INDEX | ON ( );")},
      {"cui", "CREATE UNIQUE INDEX", One("CREATE UNIQUE INDEX | ON ( );")},
      {"ct", "CREATE TABLE", One("CREATE TABLE | ( );")},
      {"cta", "CREATE TABLE AS", One("CREATE TABLE | AS SELECT ;")},
      {"ctt", "CREATE TEMPORARY TABLE", One("CREATE TEMPORARY TABLE | ( );")},
      {"ctta", "CREATE TEMPORARY TABLE AS", One("CREATE TEMPORARY TABLE | AS SELECT ;")},
      {"ctbd", "CREATE TRIGGER BEFORE DELETE", TriggerBody("BEFORE DELETE")},
      {"ctbi", "CREATE TRIGGER BEFORE INSERT", TriggerBody("BEFORE INSERT")},
      {"ctbu", "CREATE TRIGGER BEFORE UPDATE OF", TriggerBody("BEFORE UPDATE OF")},
      {"ctad", "CREATE TRIGGER AFTER DELETE", TriggerBody("AFTER DELETE")},
      {"ctai", "CREATE TRIGGER AFTER INSERT", TriggerBody("AFTER INSERT")},
      {"ctau", "CREATE TRIGGER AFTER UPDATE OF", TriggerBody("AFTER UPDATE OF")},
      {"ctid", "CREATE TRIGGER INSTEAD OF DELETE", TriggerBody("INSTEAD OF DELETE")},
      {"ctii", "CREATE TRIGGER INSTEAD OF INSERT", TriggerBody("INSTEAD OF INSERT")},
      {"ctiu", "CREATE TRIGGER INSTEAD OF UPDATE OF", TriggerBody("INSTEAD OF UPDATE OF")},
      {"fer", "FOR EACH ROW", One("FOR EACH ROW")},
      {"cv", "CREATE VIEW", {QStringLiteral("CREATE VIEW | AS"), QStringLiteral("SELECT ;")}},
      {"cvt", "CREATE VIRTUAL TABLE", {QStringLiteral("CREATE VIRTUAL TABLE |"), QStringLiteral("USING  ( );")}},
      {"rt", "ROLLBACK TRANSACTION", One("ROLLBACK TRANSACTION;")},
      {"df", "DELETE FROM", {QStringLiteral("DELETE FROM |"), QStringLiteral("WHERE ;")}},
      {"dd", "DETACH DATABASE", One("DETACH DATABASE | ;")},
      {"dt", "DROP TABLE", One("DROP TABLE | ;")},
      {"di", "DROP INDEX", One("DROP INDEX | ;")},
      {"dtr", "DROP TRIGGER", One("DROP TRIGGER | ;")},
      {"dv", "DROP VIEW", One("DROP VIEW | ;")},
      {"et", "END TRANSACTION", One("END TRANSACTION;")},
      {"ex", "EXPLAIN", One("EXPLAIN | ;")},
      {"i", "INSERT",
       {QStringLiteral("INSERT INTO"), QStringLiteral("  | ( )"), QStringLiteral("VALUES"), QStringLiteral("  ( );")}},
      {"ir", "INSERT OR REPLACE",
       {QStringLiteral("INSERT OR REPLACE INTO"), QStringLiteral("  | ( )"), QStringLiteral("VALUES"),
        QStringLiteral("  ( );")}},
      {"ie", "IF EXISTS", One("IF EXISTS")},
      {"ine", "IF NOT EXISTS", One("IF NOT EXISTS")},
      {"pg", "PRAGMA", One("PRAGMA | ;")},
      {"re", "REINDEX", One("REINDEX | ;")},
      {"rs", "RELEASE SAVEPOINT", One("RELEASE SAVEPOINT | ;")},
      {"rts", "ROLLBACK TO SAVEPOINT", One("ROLLBACK TRANSACTION TO SAVEPOINT | ;")},
      {"scf", "SELECT COUNT FROM", One("SELECT COUNT(*) FROM | ;")},
      {"ssf", "SELECT * FROM", One("SELECT * FROM | ;")},
      {"sv", "SAVEPOINT", One("SAVEPOINT | ;")},
      {"ut", "UPDATE TABLE", {QStringLiteral("UPDATE |"), QStringLiteral("SET"), QStringLiteral("WHERE ;")}},
      {"vc", "VACUUM", One("VACUUM;")},
  };
}

/// The index of the line of List whose name (the text before the first "=") is Name, ignoring case; -1.
qsizetype IndexOfName(const TStringList &List, const QString &Name) {
  // The scan runs from the top, so of several lines with the same name the first one wins.
  for (qsizetype Index = 0; Index < List.Count(); ++Index) {
    const QString &Line = List.Strings(Index);
    const qsizetype Equals = Line.indexOf(QLatin1Char('='));
    // A line without "=" has no name and is passed over, even if its whole text equals Name. In
    // "Width=10" the "=" is at 5, so the first five characters, "Width", are compared and match
    // "width".
    if (Equals >= 0 && QStringView(Line).left(Equals).compare(Name, Qt::CaseInsensitive) == 0)
      return Index;
  }
  return -1;
}

} // namespace

TTesseraBaseSettings::TTesseraBaseSettings(QObject *Parent)
    : TNotifyPropertyChanged(Parent), FStoredProperties(std::make_unique<TStringList>()),
      FStoredValues(std::make_unique<TStringList>()), FTypeMappings(std::make_unique<TDLTypeMappingsExt>()),
      FRecentDatabases(std::make_unique<TStringList>()), FRecentSQLScripts(std::make_unique<TStringList>()),
      FRecentScripts(std::make_unique<TStringList>()), FFileAssociations(std::make_unique<TFileAssociationList>()) {
  // The lists and collections are hooked once, here. Setters must therefore change the contents of
  // these objects and never put a new object in their place, or later changes would go
  // unannounced.
  AnnounceChanges(FStoredProperties.get(), "Properties");
  AnnounceChanges(FStoredValues.get(), "Values");
  FTypeMappings->AddObserver(TOrloCollectionNotifyEvent(this, &TTesseraBaseSettings::TypeMappingsNotify));
  AnnounceChanges(FRecentDatabases.get(), "RecentDatabases");
  AnnounceChanges(FRecentSQLScripts.get(), "RecentSQLScripts");
  AnnounceChanges(FRecentScripts.get(), "RecentScripts");
  FFileAssociations->AddObserver(TOrloCollectionNotifyEvent(this, &TTesseraBaseSettings::FileAssociationsNotify));
  // SetDefaults below sets these values again, except FSortDatabases: that one starts as false
  // here and keeps its current value whenever this class's defaults are applied again.
  FRememberOpenDatabases = true;
  FUseDefaultAlias = true;
  FCapitalization = cpUpperCase;
  FQuoteChars = qcBrackets;
  FCheckUpdateDays = 14;
  FSortDatabases = false;
  // Called non-virtually: a descendant applies its own defaults (which begin with these) once it is built.
  TTesseraBaseSettings::SetDefaults();
}

TTesseraBaseSettings::~TTesseraBaseSettings() {
  // The members are freed only after this body has run, so the hooks must go first; otherwise a
  // notification sent while a collection is being torn down would reach a half-destroyed object.
  // The event is rebuilt from the same object and method that the constructor registered.
  FTypeMappings->RemoveObserver(TOrloCollectionNotifyEvent(this, &TTesseraBaseSettings::TypeMappingsNotify));
  FFileAssociations->RemoveObserver(
      TOrloCollectionNotifyEvent(this, &TTesseraBaseSettings::FileAssociationsNotify));
  // Qt would drop these connections by itself only in the QObject destructor, which runs after the
  // lists are gone. Cutting them here keeps a late Changed signal from calling Announce.
  for (TStringList *List : {FStoredProperties.get(), FStoredValues.get(), FRecentDatabases.get(),
                            FRecentSQLScripts.get(), FRecentScripts.get()})
    disconnect(List, nullptr, this, nullptr);
}

// Turns each Changed signal of List into an announcement of Name. The lambda keeps only the
// pointer, so Name must outlive the connection; the callers pass string literals.
void TTesseraBaseSettings::AnnounceChanges(TStringList *List, const char *Name) {
  connect(List, &TStringList::Changed, this, [this, Name] { Announce(Name); });
}

void TTesseraBaseSettings::Announce(const char *Name) { NotifyPropertyChanged(QString::fromLatin1(Name)); }

// Announces only for a modified item or a modified list and ignores the other collection actions.
// The sender and the item do not matter, because listeners are told just the property name.
void TTesseraBaseSettings::TypeMappingsNotify(QObject *, QObject *, TOrloCollectionNotification Action) {
  if (Action == qnModified || Action == qnListModified)
    Announce("TypeMappings");
}

void TTesseraBaseSettings::FileAssociationsNotify(QObject *, QObject *, TOrloCollectionNotification Action) {
  if (Action == qnModified || Action == qnListModified)
    Announce("FileAssociations");
}

// Applies the defaults through the setters where listeners should hear of a change. Settings not
// named here, such as the recent lists, the file associations, the SQLite library and the default
// encryption key, keep what they hold, so this is not a full reset.
void TTesseraBaseSettings::SetDefaults() {
  SetAutoRefreshData(true);
  SetRememberOpenDatabases(true);
  SetUseDefaultAlias(true);
  SetCapitalization(cpUpperCase);
  SetQuoteChars(qcBrackets);
  SetCheckUpdateDays(14);
  SetCodeCompletionEnabled(true);
  SetCodeCompletionAutoInvoke(true);
  SetCodeCompletionDelay(1000);
  SetCodeTemplateEnabled(true);
  SetCodeTemplates(DefaultCodeTemplates());
  SetLanguage(QStringLiteral("English"));
  SetRememberEncryptionKeys(false);
  // The mappings are filled in place, so the observer stays registered and pointers handed out by
  // TypeMappings stay valid. Sorting has to follow Assign, which brings in the new content.
  FTypeMappings->Assign(DefaultTypeMappings());
  FTypeMappings->Sort();
  // These four are plain assignments and announce nothing by themselves, unlike the setter calls
  // above.
  FAutoInstallGenericCollations = false;
  FTimeType = ttText;
  FNumTimeType = ntJulianDay;
  FGuidType = gtBlob;
}

// Formats the table as one text with CR LF line ends. The first template becomes "[atr | ALTER
// TABLE RENAME]", then "ALTER TABLE | RENAME TO ;" on the next line. The insert template's header
// is "[i  | INSERT]", with two blanks before the bar.
QString TTesseraBaseSettings::DefaultCodeTemplates() {
  QStringList Parts;
  for (const TCodeTemplate &Template : CodeTemplateTable()) {
    const QString Shortcut = QString::fromLatin1(Template.Shortcut);
    // The two insert templates carry a second blank after their shortcut.
    const QString Gap = (Shortcut == QLatin1StringView("i") || Shortcut == QLatin1StringView("ir"))
                            ? QStringLiteral("  | ")
                            : QStringLiteral(" | ");
    QStringList Lines{QLatin1Char('[') + Shortcut + Gap + QString::fromLatin1(Template.Description) +
                      QLatin1Char(']')};
    Lines += Template.Body;
    Parts.append(Lines.join(QStringLiteral("\r\n")));
  }
  // One empty line separates the templates and none follows the last. The trigger bodies contain
  // an empty line as well, so an empty line alone does not mark the end of a template.
  return Parts.join(QStringLiteral("\r\n\r\n"));
}

// Returns the text stored under Key, or a null string when there is none. SetValues never stores
// an empty value, so an empty result for a key it wrote means that the key was removed.
QString TTesseraBaseSettings::GetValues(const QString &Key) const {
  const qsizetype Index = IndexOfName(*FStoredValues, Key);
  if (Index < 0)
    return QString();
  const QString &Line = FStoredValues->Strings(Index);
  // IndexOfName has matched this line, so it does contain "=". Only the first one separates:
  // "Path=a=b" gives "a=b".
  return Line.mid(Line.indexOf(QLatin1Char('=')) + 1);
}

// Adds, replaces or removes the line of Key. Key must not contain "=": a line written for "a=b"
// would be read back under the name "a" and never be found again by its full key.
void TTesseraBaseSettings::SetValues(const QString &Key, const QString &Value) {
  const qsizetype Index = IndexOfName(*FStoredValues, Key);
  // An empty value means removal, and removing an absent key does nothing, so the list stays free
  // of lines with nothing after the "=".
  if (Value.isEmpty()) {
    if (Index >= 0)
      FStoredValues->Delete(Index);
    return;
  }
  const QString Line = Key + QLatin1Char('=') + Value;
  // A new key goes to the end, a known one keeps its position. An equal value leaves the line
  // untouched, including the old spelling of its name; with "Width=10" stored, setting "width" to
  // "20" gives "width=20".
  if (Index < 0)
    FStoredValues->Add(Line);
  else if (GetValues(Key) != Value)
    FStoredValues->SetStrings(Index, Line);
}

QStringList TTesseraBaseSettings::GetStoredProperties() const { return FStoredProperties->Lines(); }

// Replaces the whole list. The announcement of "Properties" comes from the list's Changed signal,
// not from here.
void TTesseraBaseSettings::SetStoredProperties(const QStringList &Value) { FStoredProperties->SetLines(Value); }

// Like the other one-line setters, passes the field, the new value and the published name to
// Change. The name is plain text that the compiler cannot check, so renaming a property means
// changing it here too.
void TTesseraBaseSettings::SetAutoRefreshData(bool Value) { Change(FAutoRefreshData, Value, "AutoRefreshData"); }

void TTesseraBaseSettings::SetLanguage(const QString &Value) { Change(FLanguage, Value, "Language"); }

void TTesseraBaseSettings::SetRememberOpenDatabases(bool Value) {
  Change(FRememberOpenDatabases, Value, "RememberOpenDatabases");
}

void TTesseraBaseSettings::SetRememberEncryptionKeys(bool Value) {
  Change(FRememberEncryptionKeys, Value, "RememberEncryptionKeys");
}

void TTesseraBaseSettings::SetSortDatabases(bool Value) { Change(FSortDatabases, Value, "SortDatabases"); }

void TTesseraBaseSettings::SetUseDefaultAlias(bool Value) { Change(FUseDefaultAlias, Value, "UseDefaultAlias"); }

void TTesseraBaseSettings::SetOpenDatabasesAsReadOnly(bool Value) {
  Change(FOpenDatabasesAsReadOnly, Value, "OpenDatabasesAsReadOnly");
}

void TTesseraBaseSettings::SetAlwaysShowOpenOptionsDialog(bool Value) {
  Change(FAlwaysShowOpenOptionsDialog, Value, "AlwaysShowOpenOptionsDialog");
}

void TTesseraBaseSettings::SetCapitalization(TCapitalization Value) {
  Change(FCapitalization, Value, "Capitalization");
}

void TTesseraBaseSettings::SetQuoteChars(TQuoteChars Value) { Change(FQuoteChars, Value, "QuoteChars"); }

void TTesseraBaseSettings::SetDefaultEncryptionKey(const QString &Value) {
  Change(FDefaultEncryptionKey, Value, "DefaultEncryptionKey");
}

void TTesseraBaseSettings::SetSQLiteLibrary(const QString &Value) { Change(FSQLiteLibrary, Value, "SQLiteLibrary"); }

// Null leaves the mappings as they are, whereas the setters of the recent lists and of the file
// associations treat null as empty.
void TTesseraBaseSettings::SetTypeMappings(const TDLTypeMappingsExt *Value) {
  if (!Value || SameObject(Value, FTypeMappings.get()))
    return;
  FTypeMappings->Assign(*Value);
  Announce("TypeMappings");
}

void TTesseraBaseSettings::SetCheckUpdateDays(int Value) {
  // The limit is applied before Change sees the value, so -3 arrives as 0 and counts as no change
  // when 0 is already stored.
  Change(FCheckUpdateDays, qMax(Value, 0), "CheckUpdateDays");
}

void TTesseraBaseSettings::SetShowRecordNumbers(bool Value) {
  Change(FShowRecordNumbers, Value, "ShowRecordNumbers");
}

void TTesseraBaseSettings::SetShowRowid(bool Value) { Change(FShowRowid, Value, "ShowRowid"); }

// Null empties the list. The lines are copied into the existing list object, whose Changed signal
// makes the announcement; the two setters below work the same way.
void TTesseraBaseSettings::SetRecentDatabases(const TStringList *Value) {
  FRecentDatabases->SetLines(Value ? Value->Lines() : QStringList());
}

void TTesseraBaseSettings::SetRecentSQLScripts(const TStringList *Value) {
  FRecentSQLScripts->SetLines(Value ? Value->Lines() : QStringList());
}

void TTesseraBaseSettings::SetRecentScripts(const TStringList *Value) {
  FRecentScripts->SetLines(Value ? Value->Lines() : QStringList());
}

// Copies the items into the list owned here, or clears it for null, and announces in both cases.
// Value stays with the caller.
void TTesseraBaseSettings::SetFileAssociations(const TFileAssociationList *Value) {
  if (Value)
    FFileAssociations->CopyFrom(*Value);
  else
    FFileAssociations->Clear();
  Announce("FileAssociations");
}

void TTesseraBaseSettings::SetCodeCompletionEnabled(bool Value) {
  Change(FCodeCompletionEnabled, Value, "CodeCompletionEnabled");
}

void TTesseraBaseSettings::SetCodeCompletionAutoInvoke(bool Value) {
  Change(FCodeCompletionAutoInvoke, Value, "CodeCompletionAutoInvoke");
}

void TTesseraBaseSettings::SetCodeCompletionDelay(int Value) {
  Change(FCodeCompletionDelay, Value, "CodeCompletionDelay");
}

void TTesseraBaseSettings::SetCodeTemplateEnabled(bool Value) {
  Change(FCodeTemplateEnabled, Value, "CodeTemplateEnabled");
}

void TTesseraBaseSettings::SetCodeTemplates(const QString &Value) { Change(FCodeTemplates, Value, "CodeTemplates"); }

// Goes through Change, as do the three storage type setters below, while SetDefaults writes these
// four fields directly.
void TTesseraBaseSettings::SetAutoInstallGenericCollations(bool Value) {
  Change(FAutoInstallGenericCollations, Value, "AutoInstallGenericCollations");
}

void TTesseraBaseSettings::SetNumTimeType(TNumTimeType Value) { Change(FNumTimeType, Value, "NumTimeType"); }

void TTesseraBaseSettings::SetTimeType(TTimeType Value) { Change(FTimeType, Value, "TimeType"); }

void TTesseraBaseSettings::SetGuidType(TGuidType Value) { Change(FGuidType, Value, "GuidType"); }
