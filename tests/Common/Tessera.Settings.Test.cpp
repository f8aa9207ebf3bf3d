/*
 * Tests the settings object through its published properties, its setters and the services that
 * expose it. Most tests build a fresh TTesseraSettings, change it by property name or by setter,
 * and then check both the stored value and the list of property names it announced. That list is
 * collected by a small observer which lives no longer than the object it watches. The fixture
 * prepares the file associations before the test body runs and afterwards removes a view hook a
 * test may have installed, since both are global state.
 */
#include "Tessera.Settings.h"

#include "Orlo.Binding.PersistedProperties.Intf.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

/// Counts the announcements of one settings object.
class TAnnouncements : public QObject {
public:
  // Source is held by reference and used again in the destructor, so it has to outlive this
  // object. The tests get this by declaring the observer after the settings: locals are destroyed
  // in reverse order.
  explicit TAnnouncements(TNotifyPropertyChanged &Source) : FSource(Source) {
    FSource.AddObserver(TPropertyChangedEvent(this, &TAnnouncements::Changed));
  }
  // The removal builds a second event from the same object and method, so it relies on events
  // being matched by those two and not by identity. Without it the source would keep calling a
  // destroyed observer.
  ~TAnnouncements() override { FSource.RemoveObserver(TPropertyChangedEvent(this, &TAnnouncements::Changed)); }

  // Names are appended in order of arrival and repeats are kept, so a test can compare the whole
  // list to prove the order and that each change was announced once.
  void Changed(QObject *, const QString &PropertyName) { Names.append(PropertyName); }
  int Count(const QString &Name) const { return int(Names.count(Name)); }

  QStringList Names;

private:
  TNotifyPropertyChanged &FSource;
};

/// A new item of List's item class (a string list for a plain object list), owned by the caller.
QObject *NewItem(const TOrloObjectListBase &List) {
  // A list whose item class is QObject itself says nothing about a more specific type, so a string
  // list stands in as a simple concrete object.
  if (List.ItemClass() == &QObject::staticMetaObject)
    return new TStringList;
  // release() gives up the smart pointer's ownership, which leaves the caller with the only claim
  // to the new object.
  return CreateClassInstance(List.ItemClass()).release();
}

/// A view hook with a fixed icon-title font and text colour and one default "highlighter".
class TFakeViewHook : public ITesseraSettingsViewHook {
public:
  // Italic and size 10 are chosen to be traceable: the font test finds the style in the menu font
  // and the size in the editor font, while the editor font must not take over the italic style.
  bool GetIconTitleFont(TFont &Font) const override {
    Font.SetName(QStringLiteral("Noto Sans"));
    Font.SetSize(10);
    Font.SetStyle(fsItalic);
    return true;
  }
  TColor ContentTextColor() const override { return TextColor; }
  void CreateDefaultHighlighters(TOrloObjectListBase &List) const override {
    List.Add(NewItem(List));
  }
  // The three channels differ, so a mix-up of red, green and blue would show in the colour
  // comparison.
  TColor TextColor = RGBColor(0x10, 0x20, 0x30);
};

// The associations are initialised in SetUp because the settings objects are built in the test
// bodies, after it. TearDown clears the view hook so that a later test starts without the fake
// fonts and the extra highlighter.
class SettingsObject : public ::testing::Test {
protected:
  void SetUp() override { InitializeFileAssociations(); }
  void TearDown() override {
    SetTesseraSettingsViewHook(nullptr);
    FinalizeFileAssociations();
  }
};

/// The value of a simple published property as the table writes it: Booleans "true"/"false", numbers in
/// decimal, texts as they are, enumerations by value name.
QString Shown(const QObject &Obj, const QMetaProperty &Prop) {
  // The enumeration check comes first because an enumeration value would otherwise fall through to
  // the plain text conversion and not give its name. Capitalization, for example, has to come out
  // as "cpUpperCase" to match the table.
  const QVariant Value = Prop.read(&Obj);
  if (Prop.isEnumType())
    return QString::fromLatin1(Prop.enumerator().valueToKey(Value.toInt()));
  if (Value.typeId() == QMetaType::Bool)
    return Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return Value.toString();
}

// The test is on the property's type, not its value, so it also holds for a property whose pointer
// is null.
bool IsObjectProperty(const QMetaProperty &Prop) { return Prop.metaType().flags() & QMetaType::PointerToQObject; }

// Goes through the table and the published properties in step, by index, so adding, removing or
// moving a setting means editing the row at the same position and the expected counts.
TEST_F(SettingsObject, PublishesAllSettingsInFileOrderWithTheirDefaultsAndLimits) {
  // Default "*" marks an object-valued setting (checked below); Stored is what a write of In keeps.
  struct Case {
    // A row that leaves out In and Stored has zeros in both, which means that no write is tried
    // for it.
    const char *Name;
    const char *Default;
    int In = 0;
    int Stored = 0;
  };
  // A marker for the long template text, which is fetched from the class when the row is compared,
  // so the table need not repeat it.
  const QString Templates = QStringLiteral("<templates>");
  const Case Cases[] = {
      {"Language", "English"},
      {"StoredProperties", "*"},
      {"StoredValues", "*"},
      {"RememberOpenDatabases", "true"},
      {"RememberEncryptionKeys", "false"},
      {"SortDatabases", "false"},
      {"UseDefaultAlias", "true"},
      {"OpenDatabasesAsReadOnly", "false"},
      {"AlwaysShowOpenOptionsDialog", "false"},
      {"Capitalization", "cpUpperCase"},
      {"QuoteChars", "qcBrackets"},
      {"DefaultEncryptionKey", ""},
      {"SQLiteLibrary", ""},
      {"TypeMappings", "*"},
      {"CheckUpdateDays", "14", -5, 0},
      {"ShowRecordNumbers", "false"},
      {"ShowRowid", "true"},
      {"AutoRefreshData", "true"},
      {"RecentDatabases", "*"},
      {"RecentSQLScripts", "*"},
      {"RecentScripts", "*"},
      {"FileAssociations", "*"},
      {"CodeCompletionEnabled", "true"},
      {"CodeCompletionAutoInvoke", "true"},
      {"CodeCompletionDelay", "1000", 10000, 10000},
      {"CodeTemplateEnabled", "true"},
      {"CodeTemplates", "<templates>"},
      {"AutoInstallGenericCollations", "false"},
      {"TimeType", "ttText"},
      {"NumTimeType", "ntJulianDay"},
      {"GuidType", "gtBlob"},
      {"ApplicationFont", "*"},
      {"MenuFont", "*"},
      {"EditorFont", "*"},
      {"ShowToolbar", "true"},
      {"LargeToolbarIcons", "true"},
      {"LookAndFeel", "Native"},
      {"ShowFilter", "true"},
      {"CellSelect", "false"},
      {"ShowCellHints", "false"},
      {"CellAutoHeight", "false"},
      {"ShowImages", "false"},
      {"MaxBlobSize", "100000", 10, 1000},
      {"ShowEditButtons", "true"},
      {"ShowNullValues", "true"},
      {"ShowHyperlinks", "false"},
      {"ShowResults", "srGrid"},
      {"ThumbTracking", "false"},
      {"MaxTextSize", "1", 0, 1},
      {"HighlightSuspiciousValues", "true"},
      {"DblClickOpensRecordEditor", "false"},
      {"WordWrap", "true"},
      {"TabWidth", "2", 1, 2},
      {"SmartTabs", "true"},
      {"SingleInstance", "false"},
      {"ShowObjectDetails", "false"},
      {"ShowRecordCounts", "false"},
      {"AutoSaveFiles", "true"},
      {"GroupObjectsByType", "false"},
      {"GroupObjectsByAttached", "false"},
      {"ShowSystemTables", "false"},
      {"ShowShadowTables", "false"},
      {"ShowConstraintNames", "false"},
      {"DataTransferWizardState", "*"},
      {"Placements", "*"},
      {"DbCache", "*"},
      {"AutoExtensions", "*"},
      {"ExpandedNodes", "*"},
      {"SQLFiles", "*"},
      {"ColumnsCache", "*"},
      {"ScriptLanguage", ""},
      {"ScriptFile", ""},
      {"HiddenToolbars", "*"},
      {"Highlighters", "*"},
      {"ImmediateEditor", "false"},
  };
  // Both counts are asserted before the loop, because it indexes the array and the property list
  // up to 74 without further checks.
  ASSERT_EQ(std::size(Cases), 75u);

  TTesseraSettings Settings;
  const QList<QMetaProperty> Props = GetPublishedProperties(&TTesseraSettings::staticMetaObject);
  ASSERT_EQ(Props.size(), 75);
  // The base class alone publishes 31 of the 75; the other 44 come from the derived class.
  EXPECT_EQ(GetPublishedProperties(&TTesseraBaseSettings::staticMetaObject).size(), 31);
  for (int Index = 0; Index < 75; ++Index) {
    const Case &C = Cases[Index];
    SCOPED_TRACE(C.Name);
    const QMetaProperty &Prop = Props[Index];
    EXPECT_STREQ(Prop.name(), C.Name);
    const QString Default = QString::fromLatin1(C.Default);
    // An object has no text form to compare, so here it only has to be a QObject pointer that its
    // settings object owns. Its contents are looked at after the loop.
    if (Default == QLatin1StringView("*")) {
      EXPECT_TRUE(IsObjectProperty(Prop));
      EXPECT_TRUE(IsOwnedProperty(Prop));
      continue;
    }
    EXPECT_EQ(Shown(Settings, Prop), Default == Templates ? TTesseraBaseSettings::DefaultCodeTemplates() : Default);
    // Both numbers must be zero to skip the write. MaxTextSize has In 0 and Stored 1, so it is
    // still written, and the 0 has to be raised to 1. CheckUpdateDays turns -5 into 0, while
    // CodeCompletionDelay keeps 10000 unchanged.
    if (C.In == 0 && C.Stored == 0)
      continue;
    // Written by name, as the binding engine and the settings file do.
    ASSERT_TRUE(Settings.setProperty(C.Name, C.In));
    EXPECT_EQ(Settings.property(C.Name).toInt(), C.Stored);
  }
  // A row has room for one write, and the one for MaxBlobSize tests the lower limit (10 becomes
  // 1000). The upper limit is tested here: 5000000 is cut to 1000000.
  Settings.setProperty("MaxBlobSize", 5000000);
  EXPECT_EQ(Settings.MaxBlobSize(), 1000000);

  // The object-valued defaults.
  for (TStringList *List : {Settings.StoredProperties(), Settings.StoredValues(), Settings.RecentDatabases(),
                            Settings.RecentSQLScripts(), Settings.RecentScripts(), Settings.DataTransferWizardState(),
                            Settings.Placements(), Settings.ExpandedNodes(), Settings.SQLFiles(),
                            Settings.HiddenToolbars()})
    EXPECT_EQ(List->Count(), 0);
  // Highlighters is empty because no view hook is installed in this test; with the fake hook it
  // starts with one item.
  for (TOrloObjectListBase *List :
       {Settings.DbCache(), Settings.AutoExtensions(), Settings.ColumnsCache(), Settings.Highlighters()})
    EXPECT_EQ(List->Count(), 0);
  // The number of mappings must equal the defaults, and the order is checked apart from that: no
  // declared type may sort after its successor when case is ignored. Equal neighbours are allowed,
  // as the comparison may give 0.
  ASSERT_EQ(Settings.TypeMappings()->Count(), DefaultTypeMappings().Count());
  for (int Index = 1; Index < Settings.TypeMappings()->Count(); ++Index)
    EXPECT_LE(Settings.TypeMappings()->Items(Index - 1)->DeclaredType().compare(
                  Settings.TypeMappings()->Items(Index)->DeclaredType(), Qt::CaseInsensitive),
              0);
  // Only two extensions are required, so further associations can be added without touching this
  // test.
  QStringList Extensions;
  for (const TFileAssociation *Item : *Settings.FileAssociations())
    Extensions.append(Item->Extension());
  EXPECT_TRUE(Extensions.contains(QStringLiteral(".db")) && Extensions.contains(QStringLiteral(".sqlite")));
  // The editor font has a face name of its own but takes its size from the application font, so
  // the two sizes agree whatever the platform supplies.
  EXPECT_EQ(Settings.EditorFont()->Name(), QStringLiteral("Courier new"));
  EXPECT_EQ(Settings.EditorFont()->Size(), Settings.ApplicationFont()->Size());
  EXPECT_EQ(Settings.MenuFont()->Size(), Settings.ApplicationFont()->Size());
}

// Pins the template text by its separators, its line ends and a few exact samples, including the
// odd spacing inside some headings, because the text is compared character by character.
TEST_F(SettingsObject, DefaultCodeTemplatesAreTheFortySixTemplates) {
  const QString Text = TTesseraBaseSettings::DefaultCodeTemplates();
  // Counts the gaps between templates: 45 gaps make 46 templates. The bracket belongs to the
  // pattern because a template body may itself hold an empty line, as the trigger sample below
  // does between BEGIN and END.
  EXPECT_EQ(Text.count(QStringLiteral("\r\n\r\n[")), 45);
  // Finds a line feed that follows anything but a carriage return. One at the very start of the
  // text would escape this pattern, but the next check fixes how the text starts.
  EXPECT_FALSE(Text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  EXPECT_TRUE(Text.startsWith(QStringLiteral("[atr | ALTER TABLE RENAME]\r\nALTER TABLE | RENAME TO ;\r\n\r\n")));
  // The last template has no line break after it, unlike the ones before it.
  EXPECT_TRUE(Text.endsWith(QStringLiteral("\r\n\r\n[vc | VACUUM]\r\nVACUUM;")));
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\n\r\n[ctbd | CREATE TRIGGER BEFORE DELETE]\r\nCREATE TRIGGER | \r\n"
                                           "BEFORE DELETE\r\nON\r\nBEGIN\r\n\r\nEND;\r\n\r\n")));
  EXPECT_TRUE(Text.contains(
      QStringLiteral("\r\n\r\n[i  | INSERT]\r\nINSERT INTO\r\n  | ( )\r\nVALUES\r\n  ( );\r\n\r\n[ir  | INSERT OR ")));
  EXPECT_TRUE(Text.contains(QStringLiteral("[cvt | CREATE VIRTUAL TABLE]\r\nCREATE VIRTUAL TABLE |\r\nUSING  ( );\r\n")));
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\n\r\n[an | ANALYZE]\r\nANALYZE |\r\n\r\n")));
  // Two templates share the shortcut "ct", so a shortcut does not identify a single template.
  EXPECT_EQ(Text.count(QStringLiteral("[ct | ")), 2);
}

// Works on whatever is published, so a new simple setting is covered without a new line here,
// apart from the count at the end.
TEST_F(SettingsObject, SimpleSettingsAnnounceOnlyARealChange) {
  TTesseraSettings Settings;
  int Checked = 0;
  for (const QMetaProperty &Prop : GetPublishedProperties(&TTesseraSettings::staticMetaObject)) {
    if (IsObjectProperty(Prop))
      continue;
    SCOPED_TRACE(Prop.name());
    const QString Name = QString::fromLatin1(Prop.name());
    const QVariant Current = Prop.read(&Settings);
    QVariant Other;
    // The other value has to differ and be accepted unchanged. For an enumeration it is the next
    // one, wrapping at the end: with three keys, 2 gives (2 + 1) % 3 = 0. This needs values that
    // run from 0 without gaps and at least two keys. Integers go up by 1000, which stays inside
    // the known limits: MaxBlobSize moves from 100000 to 101000.
    if (Prop.isEnumType())
      Other = QVariant((Current.toInt() + 1) % Prop.enumerator().keyCount());
    else if (Current.typeId() == QMetaType::Bool)
      Other = !Current.toBool();
    else if (Current.typeId() == QMetaType::Int)
      Other = Current.toInt() + 1000;
    else
      Other = Current.toString() + QStringLiteral("x");
    // A new observer for each property starts with an empty list, so nothing heard from an earlier
    // setting can count for this one.
    TAnnouncements Heard(Settings);
    // Writing back the value just read must succeed and stay silent. The second write must be
    // announced exactly once, under the published name.
    ASSERT_TRUE(Prop.write(&Settings, Current));
    EXPECT_TRUE(Heard.Names.isEmpty());
    ASSERT_TRUE(Prop.write(&Settings, Other));
    EXPECT_EQ(Heard.Names, QStringList{Name});
    ++Checked;
  }
  // 19 of the 75 settings hold objects, which leaves 56. The count also keeps the loop from
  // passing because it skipped too much.
  EXPECT_EQ(Checked, 75 - 19);
}

// The list setters follow different rules on when they announce, so each group has its own block
// with its own observer. All blocks work on the same settings object, and changes made in one are
// still there in the next.
TEST_F(SettingsObject, ListSettingsFollowTheirRules) {
  TTesseraSettings Settings;

  // Type mappings: an equal list announces nothing, a different one is copied in and announced.
  {
    TDLTypeMappingsExt Same;
    Same.Assign(*Settings.TypeMappings());
    TAnnouncements Heard(Settings);
    Settings.SetTypeMappings(&Same);
    EXPECT_TRUE(Heard.Names.isEmpty());
    Same.Delete(0);
    Settings.SetTypeMappings(&Same);
    // At least one is asked for, not exactly one, because copying a list in may notify more than
    // once.
    EXPECT_GE(Heard.Count(QStringLiteral("TypeMappings")), 1);
    EXPECT_EQ(Settings.TypeMappings()->Count(), Same.Count());
    EXPECT_NE(Settings.TypeMappings(), &Same);
    // The list is emptied so that the next comparison sees only the edit of a single item, which
    // must travel from the item through its list to the settings as one announcement.
    Heard.Names.clear();
    Settings.TypeMappings()->Items(0)->SetDeclaredType(QStringLiteral("MONEY"));
    EXPECT_EQ(Heard.Names, QStringList{QStringLiteral("TypeMappings")});
  }
  // File associations: always announced, even when equal.
  {
    TFileAssociationList Same;
    TAnnouncements Heard(Settings);
    Settings.SetFileAssociations(&Same);
    EXPECT_GE(Heard.Count(QStringLiteral("FileAssociations")), 1);
  }
  // Recent lists: one announcement per assignment, and changes in place are announced.
  {
    TStringList Files;
    Files.SetLines({QStringLiteral("/a.db"), QStringLiteral("/b.db")});
    TAnnouncements Heard(Settings);
    Settings.SetRecentDatabases(&Files);
    EXPECT_EQ(Heard.Names, QStringList{QStringLiteral("RecentDatabases")});
    // Clearing the source after the assignment shows that the lines were copied: the setting still
    // has its two.
    Files.Clear();
    EXPECT_EQ(Settings.RecentDatabases()->Count(), 2);
    Settings.RecentScripts()->Add(QStringLiteral("/s.lua"));
    Settings.RecentSQLScripts()->Insert(0, QStringLiteral("/q.sql"));
    EXPECT_EQ(Heard.Names, (QStringList{QStringLiteral("RecentDatabases"), QStringLiteral("RecentScripts"),
                                        QStringLiteral("RecentSQLScripts")}));
  }
  // Compared string lists: equal lines announce nothing.
  {
    // Each setter is called twice with the same lines and must announce only the first call. The
    // null pointer for HiddenToolbars is accepted, and as that list is already empty it counts as
    // no change.
    TStringList Files;
    Files.Add(QStringLiteral("/q.sql"));
    TAnnouncements Heard(Settings);
    Settings.SetSQLFiles(&Files);
    Settings.SetSQLFiles(&Files);
    Settings.SetPlacements(Files);
    Settings.SetPlacements(Files);
    Settings.SetHiddenToolbars(nullptr);
    EXPECT_EQ(Heard.Names, (QStringList{QStringLiteral("SQLFiles"), QStringLiteral("Placements")}));
    EXPECT_EQ(Settings.SQLFiles()->Lines(), Files.Lines());
  }
  // The two name=value lists announce under their interface names.
  {
    TAnnouncements Heard(Settings);
    // The announced names differ from the published ones, StoredProperties and StoredValues, so a
    // listener that matches on those would miss these changes.
    Settings.SetStoredProperties({QStringLiteral("Grid.Width=100")});
    Settings.SetValues(QStringLiteral("LastFolder"), QStringLiteral("/tmp"));
    EXPECT_EQ(Heard.Names, (QStringList{QStringLiteral("Properties"), QStringLiteral("Values")}));
    EXPECT_EQ(Settings.GetStoredProperties(), QStringList{QStringLiteral("Grid.Width=100")});
  }
  // Remembered lists: every notification announces, setters copy the items.
  {
    TAnnouncements Heard(Settings);
    Settings.DbCache()->Add(NewItem(*Settings.DbCache()));
    EXPECT_EQ(Heard.Names, QStringList{QStringLiteral("DbCache")});
    Heard.Names.clear();
    // ColumnsCache and AutoExtensions are empty already, yet assigning an empty list still
    // announces. This is the opposite of the compared string lists above.
    TOrloObjectListBase Empty;
    Settings.SetColumnsCache(&Empty);
    Settings.SetAutoExtensions(&Empty);
    EXPECT_GE(Heard.Count(QStringLiteral("ColumnsCache")), 1);
    EXPECT_GE(Heard.Count(QStringLiteral("AutoExtensions")), 1);
  }
}

TEST_F(SettingsObject, FontsComeFromTheViewHookAndFollowTheSkinsTextColour) {
  // The hook goes in before the settings object is built, so that the initial fonts and the
  // default highlighter can come from it.
  SetTesseraSettingsViewHook(std::make_shared<TFakeViewHook>());
  TTesseraSettings Settings;
  EXPECT_EQ(Settings.ApplicationFont()->Name(), QStringLiteral("Noto Sans"));
  EXPECT_EQ(Settings.ApplicationFont()->Size(), 10);
  EXPECT_EQ(Settings.MenuFont()->Style(), TFontStyles(fsItalic));
  // Of the hook's font the editor font takes only the size 10; the name and the plain style stay
  // its own.
  EXPECT_EQ(Settings.EditorFont()->Name(), QStringLiteral("Courier new"));
  EXPECT_EQ(Settings.EditorFont()->Size(), 10);
  EXPECT_EQ(Settings.EditorFont()->Style(), TFontStyles());
  EXPECT_EQ(Settings.Highlighters()->Count(), 1);

  TAnnouncements Heard(Settings);
  // The notification is global and names no settings object. The first one changes the colour of
  // all three fonts, which gives one announcement each in this order. The second finds the colour
  // already set and must stay silent.
  NotifyLookAndFeelChanged();
  EXPECT_EQ(Heard.Names, (QStringList{QStringLiteral("ApplicationFont"), QStringLiteral("MenuFont"),
                                      QStringLiteral("EditorFont")}));
  for (const TFont *Font : {Settings.ApplicationFont(), Settings.MenuFont(), Settings.EditorFont()})
    EXPECT_EQ(Font->Color(), RGBColor(0x10, 0x20, 0x30));
  Heard.Names.clear();
  NotifyLookAndFeelChanged();
  EXPECT_TRUE(Heard.Names.isEmpty());

  // A font setter takes the attributes over, keeps its own object and announces only a change.
  TFont Font;
  // Starting from an exact copy makes the first assignment an equal one, so the changed style
  // alone accounts for the announcement that follows.
  Font.Assign(*Settings.EditorFont());
  Settings.SetEditorFont(&Font);
  EXPECT_TRUE(Heard.Names.isEmpty());
  Font.SetStyle(fsBold | fsUnderline);
  Settings.SetEditorFont(&Font);
  EXPECT_EQ(Heard.Names, QStringList{QStringLiteral("EditorFont")});
  EXPECT_NE(Settings.EditorFont(), &Font);
  EXPECT_TRUE(Settings.EditorFont()->SameAs(Font));
}

// Values are kept as "name=value" lines in StoredValues, which explains the behaviour with odd
// names and the line counts checked here.
TEST_F(SettingsObject, KeyValueStoreFindsNamesIgnoringCaseAndRemovesEmptyValues) {
  TTesseraSettings Settings;
  EXPECT_EQ(Settings.GetValues(QStringLiteral("absent")), QString());
  Settings.SetValues(QStringLiteral("LastUpdateCheck"), QStringLiteral("2026-01-02T03:04:05"));
  // The stored line becomes "Pane=Width=a=b". Reading splits at the first equals sign, so the name
  // is "Pane" and the value "Width=a=b".
  Settings.SetValues(QStringLiteral("Pane=Width"), QStringLiteral("a=b"));
  EXPECT_EQ(Settings.GetValues(QStringLiteral("lastupdatecheck")), QStringLiteral("2026-01-02T03:04:05"));
  // A name in another case replaces the existing line and adds none, so the count stays at two.
  Settings.SetValues(QStringLiteral("LASTUPDATECHECK"), QStringLiteral("x"));
  EXPECT_EQ(Settings.StoredValues()->Count(), 2);
  EXPECT_EQ(Settings.GetValues(QStringLiteral("LastUpdateCheck")), QStringLiteral("x"));
  // A name holding "=" is cut at its first one, as the stored lines are.
  EXPECT_EQ(Settings.GetValues(QStringLiteral("Pane")), QStringLiteral("Width=a=b"));

  TAnnouncements Heard(Settings);
  Settings.SetValues(QStringLiteral("LastUpdateCheck"), QStringLiteral("x"));
  EXPECT_TRUE(Heard.Names.isEmpty());
  // An empty value deletes the line and announces once. Doing the same for an absent name changes
  // nothing and is silent, so a single "Values" is heard for both calls and only the "Pane" line
  // is left.
  Settings.SetValues(QStringLiteral("lastUpdateCheck"), QString());
  Settings.SetValues(QStringLiteral("absent"), QString());
  EXPECT_EQ(Heard.Names, QStringList{QStringLiteral("Values")});
  EXPECT_EQ(Settings.GetValues(QStringLiteral("LastUpdateCheck")), QString());
  EXPECT_EQ(Settings.StoredValues()->Count(), 1);
}

// Every setting touched here is first moved away from its default, because a value equal to the
// default could not show whether Reset kept or restored it.
TEST_F(SettingsObject, ResetKeepsRememberedStateAndRestoresTheRest) {
  TTesseraSettings Settings;
  Settings.RecentDatabases()->Add(QStringLiteral("/a.db"));
  Settings.DbCache()->Add(NewItem(*Settings.DbCache()));
  Settings.Placements()->Add(QStringLiteral("Main=00"));
  Settings.SetValues(QStringLiteral("Key"), QStringLiteral("1"));
  Settings.SetSortDatabases(true);
  Settings.SetShowConstraintNames(true);
  Settings.SetDefaultEncryptionKey(QStringLiteral("x'00'"));
  Settings.SetSQLiteLibrary(QStringLiteral("/usr/lib/libsqlcipher.so.0"));
  // From here on come the settings that Reset has to restore; those set above must survive it.
  Settings.SetShowRowid(false);
  Settings.SetLookAndFeel(QStringLiteral("VisualStudio2013Dark"));
  Settings.SetMaxBlobSize(5000);
  Settings.SetTabWidth(8);
  Settings.SetTimeType(ttNumeric);
  Settings.HiddenToolbars()->Add(QStringLiteral("bar_Edit"));
  Settings.Highlighters()->Add(NewItem(*Settings.Highlighters()));
  Settings.TypeMappings()->Clear();
  EXPECT_EQ(Settings.LookAndFeel(), QStringLiteral("VisualStudio2013Dark"));

  TAnnouncements Heard(Settings);
  // The observer is attached just before this call, so it hears Reset alone. LookAndFeel and
  // TimeType change here without a notification, so code that shows them has to read them again
  // after a reset.
  static_cast<IResetable &>(Settings).Reset();
  EXPECT_EQ(Settings.RecentDatabases()->Lines(), QStringList{QStringLiteral("/a.db")});
  EXPECT_EQ(Settings.DbCache()->Count(), 1);
  EXPECT_EQ(Settings.Placements()->Count(), 1);
  EXPECT_EQ(Settings.GetValues(QStringLiteral("Key")), QStringLiteral("1"));
  // True is not the default of this setting, so Reset restores a chosen set and is no blanket
  // return to the initial values.
  EXPECT_TRUE(Settings.SortDatabases());
  EXPECT_TRUE(Settings.ShowConstraintNames());
  EXPECT_EQ(Settings.DefaultEncryptionKey(), QStringLiteral("x'00'"));
  EXPECT_EQ(Settings.SQLiteLibrary(), QStringLiteral("/usr/lib/libsqlcipher.so.0"));

  EXPECT_TRUE(Settings.ShowRowid());
  EXPECT_EQ(Settings.LookAndFeel(), QStringLiteral("Native"));
  EXPECT_EQ(Settings.MaxBlobSize(), 100000);
  EXPECT_EQ(Settings.TabWidth(), 2);
  EXPECT_EQ(Settings.TimeType(), ttText);
  EXPECT_EQ(Settings.HiddenToolbars()->Count(), 0);
  EXPECT_EQ(Settings.Highlighters()->Count(), 0);
  EXPECT_EQ(Settings.TypeMappings()->Count(), DefaultTypeMappings().Count());
  // Assigned without announcement.
  for (const char *Silent : {"LookAndFeel", "TimeType"})
    EXPECT_EQ(Heard.Count(QString::fromLatin1(Silent)), 0) << Silent;
  for (const char *Announced : {"ShowRowid", "MaxBlobSize", "TabWidth", "TypeMappings"})
    EXPECT_GE(Heard.Count(QString::fromLatin1(Announced)), 1) << Announced;
}

// Each service is cast back to the concrete class before comparing, because the interface parts of
// one object can lie at different addresses.
TEST_F(SettingsObject, EveryInterfaceAnswersTheOneObject) {
  const TServiceRegistryScope Scope;
  InitializeTesseraSettings();
  TTesseraSettings *const Settings = TesseraSettings();
  ASSERT_NE(Settings, nullptr);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(KeyValueSettings().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(TesseraBaseSettings().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(PersistedProperties().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(GetService<IResetable>().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(TesseraStartupSettings().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(TesseraUISettings().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(TesseraDbCacheSettings().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(GetService<IPlacementSettings>().get()), Settings);
  EXPECT_EQ(dynamic_cast<TTesseraSettings *>(UISettings().get()), Settings);
  // The interfaces do not own it.
  KeyValueSettings()->SetValues(QStringLiteral("a"), QStringLiteral("1"));
  // The service handle used for the write was a temporary and is gone by now; the object must
  // still be alive and hold the value.
  EXPECT_EQ(Settings->GetValues(QStringLiteral("a")), QStringLiteral("1"));
  // The pointer taken above is not used after this call. The accessor then answers null, and
  // FindService reports the missing service as null too.
  FinalizeTesseraSettings();
  EXPECT_EQ(TesseraSettings(), nullptr);
  EXPECT_EQ(FindService<IUISettings>(), nullptr);
}

// Changes at least one setting of each main kind: text, enumerations, string lists, an object list
// and a font inside the settings. The registration made at the start is taken back at the end, so
// it does not reach other tests.
TEST_F(SettingsObject, CloneAndJSONRoundTripKeepEverySetting) {
  RegisterClass<TTesseraSettings>();
  TTesseraSettings Settings;
  Settings.SetLanguage(QStringLiteral("Deutsch"));
  Settings.SetCapitalization(cpLowerCase);
  Settings.SetGuidType(gtTextWithBraces);
  Settings.SetShowResults(srText);
  // The accented letter checks that text outside ASCII survives the way through JSON.
  Settings.RecentDatabases()->Add(QStringLiteral("/home/u/caf\u00e9.db"));
  Settings.SetValues(QStringLiteral("LastLayoutFolder"), QStringLiteral("/tmp"));
  Settings.EditorFont()->SetStyle(fsBold | fsStrikeOut);
  Settings.EditorFont()->SetPitch(fpFixed);
  // One mapping fewer than the default is the telling case: the object read into starts with the
  // full default list, so reading must replace the items and not add to them.
  Settings.TypeMappings()->Delete(3);
  Settings.Placements()->Add(QStringLiteral("TTesseraMainViewModel=2C000000"));
  Settings.SetLookAndFeel(QStringLiteral("Office"));

  const std::unique_ptr<TTesseraSettings> Copy = CloneObjectAs(&Settings);
  // SameObject compares contents, as the next two checks show: the copy has a list and a font of
  // its own.
  EXPECT_TRUE(SameObject(&Settings, Copy.get()));
  EXPECT_NE(Copy->RecentDatabases(), Settings.RecentDatabases());
  EXPECT_NE(Copy->EditorFont(), Settings.EditorFont());

  const QString Text = TSerializer::ObjectToJSONString(&Settings);
  // Settings are written in published order, so Language comes first, and GuidType from the base
  // class precedes ApplicationFont. A change of that order changes the file text.
  EXPECT_TRUE(Text.startsWith(QStringLiteral("{\"Type\":\"TTesseraSettings\",\"Value\":{\"Language\":\"Deutsch\",")));
  EXPECT_TRUE(Text.contains(QStringLiteral("\"Capitalization\":\"cpLowerCase\"")));
  EXPECT_TRUE(Text.contains(QStringLiteral("\"EditorFont\":{\"Type\":\"TFont\",\"Value\":{\"Charset\":1,")));
  // A set is written as value names joined by commas, without brackets. The closing braces right
  // after Quality show that it is the last property of the font.
  EXPECT_TRUE(Text.contains(QStringLiteral("\"Style\":\"fsBold,fsStrikeOut\",\"Quality\":\"fqDefault\"}}")));
  EXPECT_TRUE(Text.contains(QStringLiteral("\"StoredValues\":{\"Type\":\"TStringList\",\"Value\":{\"Items\":[")));
  EXPECT_LT(Text.indexOf(QStringLiteral("\"GuidType\"")), Text.indexOf(QStringLiteral("\"ApplicationFont\"")));

  TTesseraSettings Read;
  QString Error;
  ASSERT_TRUE(TSerializer::TryJSONStringToObject(Text, &Read, Error)) << Error.toStdString();
  QStringList Different;
  // The names of the differing settings are collected first, because they make a useful failure
  // message where SameObject gives only yes or no.
  GetDifferentProperties(&Settings, &Read, Different);
  EXPECT_TRUE(Different.isEmpty()) << Different.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(SameObject(&Settings, &Read));
  UnregisterClass(&TTesseraSettings::staticMetaObject);
}

} // namespace

namespace {

// Joins announcing and setting: a change in the source is announced, the binding passes it on, and
// the target's own setter takes it over.
TEST_F(SettingsObject, SettingsBindByNameAndFontsAreCopiedIntoTheTargetsOwnFont) {
  TTesseraSettings Source;
  TTesseraSettings Target;
  // Declared after both settings objects, so the binding is destroyed before the objects it
  // connects.
  TPropertyBinding Binding;
  Binding.Add(&Source, QStringLiteral("ShowFilter"), &Target, QStringLiteral("ShowFilter"));
  Binding.Add(&Source, QStringLiteral("LookAndFeel"), &Target, QStringLiteral("LookAndFeel"));
  Binding.Add(&Source, QStringLiteral("EditorFont"), &Target, QStringLiteral("EditorFont"));
  // Remembered before any change, to show later that the target still has the same font object and
  // that only its attributes were copied.
  TFont *const TargetFont = Target.EditorFont();

  Source.SetShowFilter(false);
  Source.SetLookAndFeel(QStringLiteral("Some Skin"));
  // This edits the font in place and calls no setter of the source. The change reaches the target
  // because the source announces EditorFont when its font changes.
  Source.EditorFont()->SetName(QStringLiteral("DejaVu Sans Mono"));
  EXPECT_FALSE(Target.ShowFilter());
  EXPECT_EQ(Target.LookAndFeel(), QStringLiteral("Some Skin"));
  EXPECT_EQ(Target.EditorFont(), TargetFont);
  EXPECT_EQ(TargetFont->Name(), QStringLiteral("DejaVu Sans Mono"));
}

} // namespace
