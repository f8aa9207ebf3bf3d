/*
 * Checks how settings are written to, read from and protected in their file, using real files
 * under a temporary folder. Text made from a changed settings object is often edited as bytes, put
 * at FUserFile and loaded; the tests then compare the loaded object, the report and the text saved
 * from it. The fixture redirects the data home before it asks for the file name, so that order has
 * to stay. The class registry, the view hook, the file size limit and the process-wide settings
 * outlive a single object, so tests that change them put them back or scope them.
 */
#include "Tessera.SettingsFile.h"

#include "Tessera.DbCache.h"

#include "Tessera.FileAssociations.h"
#include "Tessera.KeyProtection.h"
#include "Tessera.Settings.h"

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"

#include "Platform.JSON.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

/// Stands in for a remembered database: a file, its key and its attached databases with their keys.
namespace {

/// An item for lists that take objects of any class.
class TTestListItem : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER FName)
public:
  // Q_INVOKABLE exposes the constructor to QMetaObject::newInstance, so an item can be made from
  // its meta-object alone, without naming the class.
  Q_INVOKABLE explicit TTestListItem(QObject *Parent = nullptr) : QObject(Parent) {}
  QString FName;
};

/// Each test gets its own data home (the per-user file and the master key live there) and a folder for a
/// common preset; the item classes are registered as at start-up.
class SettingsFile : public ::testing::Test {
protected:
  // The environment is changed before SettingsFileName() is called, because the per-user name is
  // expected under the new data home. The classes are registered before any test reads a file,
  // since items in lists are stored with their class names.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FRoot = FDir.path();
    FDataHome.emplace("XDG_DATA_HOME", QFile::encodeName(FRoot + QStringLiteral("/data")));
    InitializeFileAssociations();
    RegisterClass<TTestListItem>();
    RegisterSettingsItemClasses(TTesseraSettings());
    FUserFile = SettingsFileName();
    FCommonFile = FRoot + QStringLiteral("/common/Settings/Settings.json");
  }
  void TearDown() override {
    UnregisterClass(&TTestListItem::staticMetaObject);
    FinalizeFileAssociations();
  }

  /// The settings file text of a fresh settings object after Change.
  static QByteArray TextOf(const std::function<void(TTesseraSettings &)> &Change = {}) {
    TTesseraSettings Settings;
    if (Change)
      Change(Settings);
    // The conversion loses nothing only because the writer escapes everything outside ASCII. A raw
    // character beyond Latin-1 would not survive toLatin1() and would falsify the text under test.
    return SettingsFileText(Settings).toLatin1();
  }

  // Adds one database with one attached database: "/db/a.db" also yields "/db/a.db.attached". Two
  // keys therefore enter the cache, and together with the default encryption key a file can hold
  // three. The attached item is added before the cache gets the finished database.
  static TDbCacheItem *AddDatabase(TTesseraSettings &Settings, const QString &FileName, const QString &Key,
                                   const QString &AttachedKey) {
    auto *Item = new TDbCacheItem;
    Item->SetFileName(FileName);
    Item->SetEncryptionKey(Key);
    auto *Attached = new Tessera::DbCache::TDbItem;
    Attached->SetFileName(FileName + QStringLiteral(".attached"));
    Attached->SetEncryptionKey(AttachedKey);
    Item->DbItems()->Add(Attached);
    Settings.DbCache()->Add(Item);
    return Item;
  }

  // Members are destroyed in reverse order, so FDataHome goes before FDir removes the folder that
  // the variable points into.
  QTemporaryDir FDir;
  QString FRoot;
  std::optional<TestSupport::TScopedEnv> FDataHome;
  QString FUserFile;
  QString FCommonFile;
};

// Keeps the order in which the members stand in the object, so comparing two lists checks the
// order as well as the names.
QStringList MemberNames(const TJSONObject &Object) {
  QStringList Names;
  for (qsizetype Index = 0; Index < Object.Count(); ++Index)
    Names.append(Object.Names(Index));
  return Names;
}

// Serves as the expected list both for the member order in the text and for the names reported by
// GetDifferentProperties.
QStringList PublishedNames(const QMetaObject *Class) {
  QStringList Names;
  for (const QMetaProperty &Prop : GetPublishedProperties(Class))
    Names.append(QString::fromLatin1(Prop.name()));
  return Names;
}

// Returns a reference into Object, which must outlive the result. An absent member records a
// failure and gives the static empty object, so calls can be chained without a null check. A
// member that is not an object gives the same empty object without a failure here; the caller's
// comparison has to notice it.
const TJSONObject &Member(const TJSONObject &Object, const char *Name) {
  const TJSONValue *Value = Object.GetValue(QString::fromLatin1(Name));
  EXPECT_NE(Value, nullptr) << Name;
  static const TJSONObject Empty;
  return Value && Value->Kind() == TJSONKind::Object ? static_cast<const TJSONObject &>(*Value) : Empty;
}

TEST_F(SettingsFile, WritesOneAsciiLineInThePublishedOrder) {
  const QByteArray Text = TextOf([](TTesseraSettings &Settings) {
    Settings.SetLanguage(QStringLiteral("a\tb"));
    Settings.RecentDatabases()->Add(QStringLiteral("/home/u/caf\u00e9.db"));
    Settings.ApplicationFont()->SetStyle(fsBold | fsItalic);
    Settings.SetShowResults(srText);
  });
  // One line of plain ASCII, no byte-order mark, one line feed at the end.
  ASSERT_TRUE(Text.startsWith("{\"Type\":\"TTesseraSettings\",\"Value\":{\"Language\":\"a\\u0009b\","
                              "\"StoredProperties\":"
                              "{\"Type\":\"TStringList\",\"Value\":{\"Items\":[]}},"));
  EXPECT_TRUE(Text.endsWith("}}\n"));
  EXPECT_EQ(Text.count('\n'), 1);
  EXPECT_EQ(Text.count('\r'), 0);
  // Both bounds are needed because the signedness of char depends on the platform: bytes from 0x80
  // up are negative where char is signed and fail the first test, and are large where it is
  // unsigned and fail the second.
  for (const char Byte : Text)
    ASSERT_TRUE(Byte > 0 && Byte < 127) << int(Byte);

  // Only the file name, the one font style and ShowResults come from the changes above; the other
  // fragments pin default values, so a changed default breaks them too.
  const struct {
    const char *Name;
    const char *Fragment;
  } Fragments[] = {
      {"EnumeratorByName", "\"Capitalization\":\"cpUpperCase\",\"QuoteChars\":\"qcBrackets\""},
      {"TimeTypes", "\"TimeType\":\"ttText\",\"NumTimeType\":\"ntJulianDay\",\"GuidType\":\"gtBlob\""},
      {"ShowResults", "\"ShowResults\":\"srText\""},
      {"EscapedFileName", "\"RecentDatabases\":{\"Type\":\"TStringList\",\"Value\":{\"Items\":"
                          "[\"\\/home\\/u\\/caf\\u00E9.db\"]}}"},
      {"FontStyle", "\"Style\":\"fsBold,fsItalic\""},
      {"EmptyFontStyle", "\"Style\":\"\""},
      {"TypeMappingItems", "\"TypeMappings\":{\"Type\":\"TDLTypeMappingsExt\",\"Value\":{\"Items\":[{\"Type\":"
                           "\"TDLTypeMappingExt\",\"Value\":{\"DeclaredType\":"},
      {"TemplatesLineBreaks", "\"CodeTemplates\":\"[atr | ALTER TABLE RENAME]\\u000D\\u000A"},
  };
  for (const auto &F : Fragments) {
    SCOPED_TRACE(F.Name);
    EXPECT_TRUE(Text.contains(F.Fragment));
  }

  // Members in the order of the published properties; fonts with their nine members.
  const std::unique_ptr<TJSONValue> Parsed = ParseJSONValue(QString::fromLatin1(Text));
  // The kind is checked first because the static_cast below does no check of its own.
  ASSERT_TRUE(Parsed && Parsed->Kind() == TJSONKind::Object);
  const auto &Root = static_cast<const TJSONObject &>(*Parsed);
  EXPECT_EQ(MemberNames(Root), QStringList({QStringLiteral("Type"), QStringLiteral("Value")}));
  const TJSONObject &Value = Member(Root, "Value");
  EXPECT_EQ(MemberNames(Value), PublishedNames(&TTesseraSettings::staticMetaObject));
  // The comparison above follows the class by itself, as both sides grow together. The fixed count
  // makes the test fail when a setting is added or removed, so such a change to the file format is
  // noticed.
  EXPECT_EQ(Value.Count(), 75);
  const TJSONObject &Font = Member(Value, "EditorFont");
  EXPECT_EQ(Font.GetValue(u"Type")->Value(), QStringLiteral("TFont"));
  EXPECT_EQ(MemberNames(Member(Font, "Value")).join(QLatin1Char(',')),
            QStringLiteral("Charset,Color,Height,Name,Orientation,Pitch,Size,Style,Quality"));
}

/// Changes every published property of Obj: Booleans flipped, numbers moved, texts extended, enumerations to
/// the next value, lists given a new item, fonts changed in every member.
void ChangeEverything(QObject &Obj) {
  // Object properties yield a pointer, so fonts and lists are changed in place, while plain values
  // go back through Prop.write. The object casts are tried first and the enumeration before the
  // plain integer. A failed ASSERT leaves only this call, not the calling test.
  for (const QMetaProperty &Prop : GetPublishedProperties(Obj.metaObject())) {
    SCOPED_TRACE(Prop.name());
    const QVariant Value = Prop.read(&Obj);
    if (auto *Font = qobject_cast<TFont *>(Value.value<QObject *>())) {
      Font->SetCharset(Font->Charset() + 1);
      Font->SetColor(Font->Color() + 0x010203);
      Font->SetName(Font->Name() + QStringLiteral(" Mono"));
      Font->SetOrientation(Font->Orientation() + 900);
      // Chosen from the present value so that the result differs whatever the default is; a fixed
      // value could equal it and leave the member unchanged.
      Font->SetPitch(Font->Pitch() == fpFixed ? fpVariable : fpFixed);
      Font->SetSize(Font->Size() + 3);
      Font->SetStyle(fsBold | fsUnderline);
      Font->SetQuality(Font->Quality() == fqAntialiased ? fqClearType : fqAntialiased);
    } else if (auto *Lines = qobject_cast<TStringList *>(Value.value<QObject *>())) {
      // The text holds a non-ASCII letter, a slash, quotes and an equals sign, so the escaping is
      // tested along with the list.
      Lines->Add(QStringLiteral("line \u00fc/\"x\"=1"));
    } else if (auto *List = qobject_cast<TOrloObjectListBase *>(Value.value<QObject *>())) {
      // A list of any class (the stand-in highlighter list) gets an item of a small class of the test.
      std::unique_ptr<QObject> Item = List->ItemClass() == &QObject::staticMetaObject
                                          ? std::make_unique<TTestListItem>()
                                          : CreateClassInstance(List->ItemClass());
      // The item is filled before it is handed over, as it must not be used after the move. The
      // recursion ends only while no item class holds, directly or through others, a list of its
      // own class.
      ChangeEverything(*Item);
      List->Add(std::move(Item));
    } else if (Value.typeId() == QMetaType::Bool) {
      ASSERT_TRUE(Prop.write(&Obj, !Value.toBool()));
    } else if (Prop.isEnumType()) {
      // Steps through key positions rather than adding one to the value, because enumerator values
      // may have gaps. With three keys, position 2 goes to (2 + 1) % 3 = 0, the first key. An
      // enumeration with a single key would get its own value back, which the caller's list
      // comparison would show.
      const QMetaEnum Enum = Prop.enumerator();
      int Index = 0;
      while (Index < Enum.keyCount() && Enum.value(Index) != Value.toInt())
        ++Index;
      ASSERT_TRUE(Prop.write(&Obj, Enum.value((Index + 1) % Enum.keyCount())));
    } else if (Value.typeId() == QMetaType::Int) {
      ASSERT_TRUE(Prop.write(&Obj, Value.toInt() + 7));
    } else if (Value.typeId() == QMetaType::QString) {
      // Adds characters with different escaping needs: a Latin-1 letter, a slash, a quote, a
      // backslash, a tab, and the euro sign, which lies outside Latin-1.
      ASSERT_TRUE(Prop.write(&Obj, Value.toString() + QStringLiteral("-\u00e9/\"\\\t\u20ac")));
    } else {
      // A setting of a new type ends up here until a branch for it is added; the trace above names
      // the property.
      FAIL() << "no change for this property";
    }
  }
}

TEST_F(SettingsFile, RoundTripOfEverySettingGivesAnEqualObject) {
  TTesseraSettings Defaults;
  TTesseraSettings Changed;
  ChangeEverything(Changed);
  QStringList Different;
  GetDifferentProperties(&Defaults, &Changed, Different);
  // Without this check a setting left at its default would pass the round trip even if it were
  // never written or read, because the fresh object already holds that value.
  ASSERT_EQ(Different, PublishedNames(&TTesseraSettings::staticMetaObject)) << "every setting is changed";

  SaveSettingsFile(Changed, FUserFile);
  const QByteArray Written = TestSupport::ReadFile(FUserFile);
  TTesseraSettings Read;
  const TSettingsFileRead Result = LoadSettingsFile(Read, FUserFile);
  EXPECT_TRUE(Result.Found);
  EXPECT_TRUE(Result.Complete) << Result.ErrorText.toStdString();
  // The list still names every setting from the first comparison and is emptied so that it shows
  // only the differences after reading.
  Different.clear();
  GetDifferentProperties(&Changed, &Read, Different);
  EXPECT_EQ(Different, QStringList());
  EXPECT_TRUE(SameObject(&Changed, &Read));
  // The stand-in highlighter list also keeps the stored highlighters as text, written back unchanged.
  EXPECT_FALSE(Read.StoredHighlighters().isEmpty());
  // Sealed keys differ from write to write (a fresh nonce each time); everything else is the same text.
  const QRegularExpression SealedKey(QStringLiteral("TMPROT1:[A-Za-z0-9+\\\\/=]+"));
  const QString Again = SettingsFileText(Read);
  // A copy of Again is altered, since replace() works in place and the next check still counts the
  // sealed keys in the original text.
  EXPECT_EQ(QString(Again).replace(SealedKey, QStringLiteral("TMPROT1:*")),
            QString::fromLatin1(Written).replace(SealedKey, QStringLiteral("TMPROT1:*")));
  EXPECT_EQ(Again.count(QStringLiteral("TMPROT1:")), Written.count("TMPROT1:"));
}

TEST_F(SettingsFile, KeysAreStoredSealedAndOlderPlainKeysComeBackSealed) {
  const QString DefaultKey = QStringLiteral("x'0A0B0C'");
  TTesseraSettings Settings;
  Settings.SetDefaultEncryptionKey(DefaultKey);
  AddDatabase(Settings, QStringLiteral("/db/a.db"), QStringLiteral("s3cret-A"), QStringLiteral("s3cret-B"));
  ASSERT_TRUE(SaveSettings(Settings, FUserFile));
  const QByteArray Sealed = TestSupport::ReadFile(FUserFile);
  for (const char *Secret : {"0A0B0C", "s3cret"})
    EXPECT_FALSE(Sealed.contains(Secret)) << Secret;
  // One for the default key, one for the database and one for its attached database.
  EXPECT_EQ(Sealed.count("TMPROT1:"), 3);
  struct stat Info {};
  ASSERT_EQ(::stat(QFile::encodeName(FUserFile).constData(), &Info), 0);
  // The mask drops the file type bits from st_mode; what remains must be read and write for the
  // owner and nothing for others.
  EXPECT_EQ(Info.st_mode & 0777, 0600u);

  TTesseraSettings Read;
  LoadSettings(Read, FUserFile, FCommonFile);
  EXPECT_EQ(SettingsFileReport(), QString());
  EXPECT_TRUE(SameObject(Settings.DbCache(), Read.DbCache()));
  EXPECT_EQ(Read.DefaultEncryptionKey(), DefaultKey);

  // An older file holds the keys as plain text: they are taken as they are and written back sealed.
  QByteArray Plain = TextOf([](TTesseraSettings &Older) {
    AddDatabase(Older, QStringLiteral("/db/a.db"), QString(), QString());
  });
  // The name is matched with its opening quote, so the second replacement does not touch
  // "DefaultEncryptionKey". It does hit both the database and its attached one, as replace()
  // changes every occurrence, which gives three plain keys and explains the count of three after
  // saving.
  Plain.replace("\"DefaultEncryptionKey\":\"\"", "\"DefaultEncryptionKey\":\"x'0A0B0C'\"");
  Plain.replace("\"EncryptionKey\":\"\"", "\"EncryptionKey\":\"plain-key\"");
  ASSERT_TRUE(TestSupport::WriteFile(FUserFile, Plain));
  TTesseraSettings Older;
  LoadSettings(Older, FUserFile, FCommonFile);
  EXPECT_EQ(SettingsFileReport(), QString());
  EXPECT_EQ(Older.DefaultEncryptionKey(), DefaultKey);
  auto *Item = qobject_cast<TDbCacheItem *>(Older.DbCache()->GetItem(0));
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->EncryptionKey(), QStringLiteral("plain-key"));
  ASSERT_TRUE(SaveSettings(Older, FUserFile));
  const QByteArray Resealed = TestSupport::ReadFile(FUserFile);
  EXPECT_FALSE(Resealed.contains("0A0B0C"));
  EXPECT_FALSE(Resealed.contains("plain-key"));
  EXPECT_EQ(Resealed.count("TMPROT1:"), 3);
  TTesseraSettings Again;
  // Reads the resealed file once more, since the absence of plain text alone would not prove that
  // the keys can still be opened.
  EXPECT_TRUE(LoadSettingsFile(Again, FUserFile).Complete);
  EXPECT_EQ(Again.DefaultEncryptionKey(), DefaultKey);
  EXPECT_TRUE(SameObject(Older.DbCache(), Again.DbCache()));
}

TEST_F(SettingsFile, WithoutAMasterKeyNoKeyIsStored) {
  const QString KeyFile = MasterKeyFileName();
  ASSERT_TRUE(TestSupport::WriteFile(KeyFile, QByteArray(32, 'k')));
  // Mode 0644 lets every user read the key file, and the test expects such a file not to serve as
  // a master key.
  ASSERT_EQ(::chmod(QFile::encodeName(KeyFile).constData(), 0644), 0);
  TTesseraSettings Settings;
  Settings.SetDefaultEncryptionKey(QStringLiteral("x'0A0B0C'"));
  AddDatabase(Settings, QStringLiteral("/db/a.db"), QStringLiteral("s3cret-A"), QString());
  // The save succeeds although the keys cannot be sealed: they are written as empty strings, never
  // in plain text, so they are absent after the next load.
  ASSERT_TRUE(SaveSettings(Settings, FUserFile));
  const QByteArray Text = TestSupport::ReadFile(FUserFile);
  EXPECT_TRUE(Text.contains("\"DefaultEncryptionKey\":\"\""));
  EXPECT_FALSE(Text.contains("0A0B0C"));
  EXPECT_FALSE(Text.contains("s3cret"));
  EXPECT_FALSE(Text.contains("TMPROT1:"));
}

TEST_F(SettingsFile, PerUserFileFirstAndCommonPresetOnlyFromRootOwnedFolders) {
  // The returned function keeps only the pointer, so Name must outlive it; the string literals
  // passed below do.
  const auto Language = [](const char *Name) {
    return [Name](TTesseraSettings &Settings) { Settings.SetLanguage(QString::fromLatin1(Name)); };
  };
  const bool Root = ::geteuid() == 0;
  struct Case {
    const char *Name;
    bool UserFile;
    bool CommonFile;
    // Runs after the common file and its ordinary modes are in place, and takes away one condition
    // for accepting the preset.
    std::function<void(const QString &CommonFile)> Untrust;
    const char *Expected;
    bool NeedsRoot = false;
  };
  const auto Chmod = [](const QString &Path, mode_t Mode) { ::chmod(QFile::encodeName(Path).constData(), Mode); };
  const Case Cases[] = {
      {"BothFilesOnlyUserRead", true, true, {}, "User"},
      {"NoFilesDefaults", false, false, {}, "English"},
      {"OnlyCommonFromRootFolder", false, true, {}, "Common", true},
      {"CommonFolderWritableByOthers", false, true,
       [&](const QString &File) { Chmod(QFileInfo(File).absolutePath(), 0777); }, "English"},
      {"CommonFileWritableByOthers", false, true, [&](const QString &File) { Chmod(File, 0666); }, "English"},
      {"CommonFolderOfAnotherUser", false, true,
       [](const QString &File) {
         // As root, the folder is handed to user id 65534. Any other user already owns the folder
         // made by the test, so the case holds without a change.
         if (::geteuid() == 0)
           (void)::chown(QFile::encodeName(QFileInfo(File).absolutePath()).constData(), 65534, 65534);
       },
       "English"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Only root can make a folder that only root may change.
    if (C.NeedsRoot && !Root)
      continue;
    // Each case ends by saving the per-user file, which would win over the preset in the next
    // case. Removing the common folder also discards the owner and modes that Untrust set.
    QFile::remove(FUserFile);
    QDir(FRoot + QStringLiteral("/common")).removeRecursively();
    if (C.UserFile) {
      ASSERT_TRUE(TestSupport::WriteFile(FUserFile, TextOf(Language("User"))));
    }
    const QByteArray Common = TextOf(Language("Common"));
    if (C.CommonFile) {
      ASSERT_TRUE(TestSupport::WriteFile(FCommonFile, Common));
      // Explicit modes keep the process umask from deciding the outcome for these paths. They must
      // be set before Untrust, as they would otherwise undo its change.
      Chmod(FRoot, 0755);
      Chmod(QFileInfo(FCommonFile).absolutePath(), 0755);
      Chmod(FCommonFile, 0644);
      if (C.Untrust)
        C.Untrust(FCommonFile);
    }
    TTesseraSettings Settings;
    LoadSettings(Settings, FUserFile, FCommonFile);
    EXPECT_EQ(Settings.Language(), QString::fromLatin1(C.Expected));
    // A preset that is passed over is not an error: the report stays empty and the defaults apply.
    EXPECT_EQ(SettingsFileReport(), QString());
    // Written always to the per-user file; the preset stays as it is.
    ASSERT_TRUE(SaveSettings(Settings, FUserFile));
    TTesseraSettings Read;
    EXPECT_TRUE(LoadSettingsFile(Read, FUserFile).Complete);
    EXPECT_EQ(Read.Language(), QString::fromLatin1(C.Expected));
    if (C.CommonFile) {
      EXPECT_EQ(TestSupport::ReadFile(FCommonFile), Common);
    }
  }
}

TEST_F(SettingsFile, UnreadableFileIsKeptReportedAndNotOverwritten) {
  // The three settings show how far a read got. Language is the first member, Capitalization comes
  // later and ShowToolbar after that; the values here differ from the defaults "English" and true.
  const QByteArray Good = TextOf([](TTesseraSettings &Settings) {
    Settings.SetLanguage(QStringLiteral("Deutsch"));
    Settings.SetCapitalization(cpLowerCase);
    Settings.SetShowToolbar(false);
  });
  struct Case {
    const char *Name;
    QByteArray Bytes;
    const char *Language;
    bool ShowToolbar;
    const char *Error;
  };
  QByteArray WrongType = Good;
  WrongType.replace("\"TTesseraSettings\"", "\"TOtherSettings\"");
  QByteArray UnknownEnumerator = Good;
  UnknownEnumerator.replace("\"cpLowerCase\"", "\"cpTitleCase\"");
  QByteArray ClosedKey = Good;
  ClosedKey.replace("\"DefaultEncryptionKey\":\"\"",
                    "\"DefaultEncryptionKey\":\"TMPROT1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"");
  // Broken JSON changes no setting, even though half the text still contains Language. The unknown
  // enumerator stops the read at Capitalization, so Language is "Deutsch" but ShowToolbar keeps
  // its default true. A key that cannot be opened does not stop it, so ShowToolbar becomes false
  // as stored. In BadUtf8 the byte C3 needs a continuation byte from 80 to BF, which 28 is not.
  const Case Cases[] = {
      {"Truncated", Good.left(Good.size() / 2), "English", true, "Invalid JSON"},
      {"Empty", QByteArray(), "English", true, "The file is empty"},
      {"NotJson", QByteArray("settings?\n"), "English", true, "Invalid JSON"},
      {"NotAnObject", QByteArray("[1,2]\n"), "English", true, "does not hold a JSON object"},
      {"BadUtf8", QByteArray("{\"Type\":\"\xC3\x28\"}\n"), "English", true, "Invalid text encoding"},
      {"WrongRootType", WrongType, "English", true, "Class type mismatch in JSONToObject"},
      // Members before the failing one keep their file values, later ones their defaults.
      {"UnknownEnumerator", UnknownEnumerator, "Deutsch", true, "Invalid property element: cpTitleCase"},
      {"KeyThatCannotBeOpened", ClosedKey, "Deutsch", false, "could not be opened"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Removes the backup of the previous case together with the file, so that exactly one backup
    // can be expected below.
    QDir(QFileInfo(FUserFile).absolutePath()).removeRecursively();
    ASSERT_TRUE(TestSupport::WriteFile(FUserFile, C.Bytes));
    TTesseraSettings Settings;
    LoadSettings(Settings, FUserFile, FCommonFile);
    EXPECT_EQ(Settings.Language(), QString::fromLatin1(C.Language));
    EXPECT_EQ(Settings.ShowToolbar(), C.ShowToolbar);
    const QString Report = SettingsFileReport();
    EXPECT_TRUE(Report.contains(QString::fromLatin1(C.Error))) << Report.toStdString();
    const QStringList Backups = QDir(QFileInfo(FUserFile).absolutePath())
                                    .entryList({QStringLiteral("Settings.json.unreadable-*")}, QDir::Files);
    // Has to be fatal, because first() must not be called on an empty list.
    ASSERT_EQ(Backups.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Settings\\.json\\.unreadable-\\d{8}-\\d{6}$"))
                    .match(Backups.first())
                    .hasMatch())
        << Backups.first().toStdString();
    const QString Backup = QFileInfo(FUserFile).absolutePath() + QLatin1Char('/') + Backups.first();
    EXPECT_TRUE(Report.contains(Backup)) << Report.toStdString();
    EXPECT_EQ(TestSupport::ReadFile(Backup), C.Bytes);

    // Once the backup exists, saving to the same name is allowed again. The new file must be
    // complete and the backup must keep its bytes.
    ASSERT_TRUE(SaveSettings(Settings, FUserFile));
    TTesseraSettings Read;
    EXPECT_TRUE(LoadSettingsFile(Read, FUserFile).Complete);
    EXPECT_EQ(TestSupport::ReadFile(Backup), C.Bytes);
  }
}

TEST_F(SettingsFile, UnreadableFileThatCannotBeCopiedIsRenamedBeforeTheWrite) {
  // A folder in the file's place can be neither read nor copied, only renamed.
  ASSERT_TRUE(QDir().mkpath(FUserFile + QStringLiteral("/inner")));
  TTesseraSettings Settings;
  LoadSettings(Settings, FUserFile, FCommonFile);
  const QString Report = SettingsFileReport();
  // Loading only announces the backup; the folder is moved by the save that follows. The report
  // already contains the name the folder gets then, as the check after the save shows.
  EXPECT_TRUE(Report.contains(QStringLiteral("will be kept"))) << Report.toStdString();
  ASSERT_TRUE(SaveSettings(Settings, FUserFile));
  const QStringList Backups = QDir(QFileInfo(FUserFile).absolutePath())
                                  .entryList({QStringLiteral("Settings.json.unreadable-*")}, QDir::Dirs);
  ASSERT_EQ(Backups.size(), 1);
  EXPECT_TRUE(Report.contains(Backups.first()));
  // The inner folder proves that the original was moved whole and not replaced by a new folder of
  // that name.
  EXPECT_TRUE(QFileInfo(QFileInfo(FUserFile).absolutePath() + QLatin1Char('/') + Backups.first() +
                        QStringLiteral("/inner"))
                  .isDir());
  TTesseraSettings Read;
  EXPECT_TRUE(LoadSettingsFile(Read, FUserFile).Complete);
}

TEST_F(SettingsFile, FailedWriteLeavesThePreviousFileUnchanged) {
  const QByteArray Previous = TextOf([](TTesseraSettings &Settings) { Settings.SetLanguage(QStringLiteral("Old")); });
  ASSERT_TRUE(TestSupport::WriteFile(FUserFile, Previous));
  const QString Folder = QFileInfo(FUserFile).absolutePath();
  TTesseraSettings Settings;
  Settings.SetLanguage(QStringLiteral("New"));

  // A file size limit far below the file's size makes the write fail, even for root.
  struct rlimit Old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write returns an error that the code under test can handle.
  const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Starts from a copy so that only the soft limit drops to 64 bytes. The hard limit stays,
  // because raising it again would need privileges.
  struct rlimit Small = Old;
  Small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  bool Saved = true;
  QString Error;
  // The outcome is kept in local variables and checked after the limit is restored, since the
  // limit applies to every file this process writes, including test output sent to a file.
  try {
    SaveSettingsFile(Settings, FUserFile);
  } catch (const EInOutError &E) {
    Saved = false;
    Error = E.Message();
  }
  // Same failure through the other entry: SaveSettings returns false where SaveSettingsFile
  // throws.
  const bool SavedByRule = SaveSettings(Settings, FUserFile);
  ::setrlimit(RLIMIT_FSIZE, &Old);
  // Restored after the limit, so that no write can meet the small limit with the default,
  // process-ending action in force.
  std::signal(SIGXFSZ, OldHandler);

  EXPECT_FALSE(Saved);
  EXPECT_FALSE(SavedByRule);
  EXPECT_TRUE(Error.startsWith(QStringLiteral("Cannot write \"") + FUserFile + QStringLiteral("\": ")))
      << Error.toStdString();
  EXPECT_EQ(TestSupport::ReadFile(FUserFile), Previous);
  EXPECT_EQ(QDir(Folder).entryList(QDir::Files).size(), 1) << "no temporary file is left";

  // A folder that cannot be made: a file stands where it should be.
  const QString Blocker = FRoot + QStringLiteral("/blocker");
  ASSERT_TRUE(TestSupport::WriteFile(Blocker, QByteArray("x")));
  try {
    SaveSettingsFile(Settings, Blocker + QStringLiteral("/Settings/Settings.json"));
    // Reached only when nothing was thrown; without it a call that succeeds would pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const ECustomException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Failed to create folder: ") + Blocker + QStringLiteral("/Settings"));
  }
}

TEST_F(SettingsFile, ReaderRulesDefaultsAndStoredHighlighters) {
  QByteArray Text = TextOf([](TTesseraSettings &Settings) {
    // An empty mapping list is written on purpose, to see the loader fill it. ImmediateEditor
    // directly follows the highlighters in the text, so its value shows whether reading continued
    // behind them.
    Settings.TypeMappings()->Clear();
    Settings.SetImmediateEditor(true);
    Settings.SetLanguage(QStringLiteral("Deutsch"));
  });
  const QByteArray OwnHighlighters = "\"Highlighters\":{\"Type\":\"TOrloSyntaxHighlighterList\",\"Value\":{\"Type\":"
                                     "\"TOrloSyntaxHighlighterList\",\"Items\":[]}}";
  // Ensures that the replacement below finds its target; otherwise the test would run on an
  // unchanged list. The list's own form repeats "Type" inside "Value", while the foreign one does
  // not, so the two can be told apart after saving.
  ASSERT_TRUE(Text.contains(OwnHighlighters));
  const QByteArray Foreign = "\"Highlighters\":{\"Type\":\"TOrloSyntaxHighlighterList\",\"Value\":{\"Items\":"
                             "[{\"Type\":\"TSQLSyntaxHighlighter\",\"Value\":{\"Name\":\"SQL\","
                             "\"Colors\":[1,2.5e3,null,true]}}]}}";
  Text.replace(OwnHighlighters, Foreign);
  // An unknown member is ignored; a missing one keeps its default.
  Text.replace("\"Language\":", "\"NoSuchSetting\":{\"a\":1},\"Language\":");
  Text.replace("\"ShowToolbar\":true,", "");
  Text.prepend("\xEF\xBB\xBF");
  ASSERT_TRUE(TestSupport::WriteFile(FUserFile, Text));

  TTesseraSettings Settings;
  // Set to the opposite of the default true, because the member was cut from the text. If it is
  // still false after loading, the reader left the object's value alone and did not reset it.
  Settings.SetShowToolbar(false);
  LoadSettings(Settings, FUserFile, FCommonFile);
  EXPECT_EQ(SettingsFileReport(), QString());
  EXPECT_EQ(Settings.Language(), QStringLiteral("Deutsch"));
  EXPECT_FALSE(Settings.ShowToolbar());
  EXPECT_TRUE(Settings.ImmediateEditor()) << "read past the stored highlighters";
  EXPECT_EQ(Settings.Highlighters()->Count(), 0) << "classes the stand-in cannot make";
  // The empty type-mapping list gets the default table, sorted.
  TDLTypeMappingsExt Expected;
  Expected.Assign(DefaultTypeMappings());
  Expected.Sort();
  // Rules out that the comparison below passes by matching two empty lists.
  EXPECT_GT(Expected.Count(), 0);
  EXPECT_TRUE(SameObject(&Expected, Settings.TypeMappings()));

  ASSERT_TRUE(SaveSettings(Settings, FUserFile));
  const QByteArray Written = TestSupport::ReadFile(FUserFile);
  // The foreign list must come back byte for byte, including spellings such as 2.5e3 that a
  // rebuilt number could lose.
  EXPECT_TRUE(Written.contains(Foreign));
  EXPECT_FALSE(Written.contains("NoSuchSetting"));
  EXPECT_FALSE(Written.startsWith("\xEF\xBB\xBF"));
}

/// A view hook whose default highlighter set is one string list.
class TOneHighlighterHook : public ITesseraSettingsViewHook {
public:
  bool GetIconTitleFont(TFont &) const override { return false; }
  TColor ContentTextColor() const override { return 0; }
  // Adds exactly one item, so the count in the test below tells this set from an empty list and
  // from a set added twice.
  void CreateDefaultHighlighters(TOrloObjectListBase &List) const override {
    auto *Item = new TStringList;
    Item->Add(QStringLiteral("default"));
    List.Add(Item);
  }
};

TEST_F(SettingsFile, FileWithoutHighlightersGetsTheDefaultSet) {
  QByteArray Text = TextOf();
  // Cuts from the comma before Highlighters up to, but not including, the comma before
  // ImmediateEditor, so the rest stays valid JSON. This relies on the two being neighbours in the
  // published order; indexOf gives -1 when a name is not found, which the assertion catches.
  const qsizetype Start = Text.indexOf(",\"Highlighters\":");
  const qsizetype End = Text.indexOf(",\"ImmediateEditor\":");
  ASSERT_TRUE(Start > 0 && End > Start);
  Text.remove(Start, End - Start);
  ASSERT_TRUE(TestSupport::WriteFile(FUserFile, Text));
  SetTesseraSettingsViewHook(std::make_shared<TOneHighlighterHook>());
  TTesseraSettings Settings;
  // Emptied so that whatever the constructor may have put there does not count; the single item
  // must come from the load.
  Settings.Highlighters()->Clear();
  LoadSettings(Settings, FUserFile, FCommonFile);
  // The hook is process-wide and is taken away again so that later tests run without it.
  SetTesseraSettingsViewHook(nullptr);
  EXPECT_EQ(SettingsFileReport(), QString());
  EXPECT_EQ(Settings.Highlighters()->Count(), 1);
  // The defaults are written in the highlighter list's own form.
  EXPECT_TRUE(SettingsFileText(Settings).contains(
      QStringLiteral("\"Highlighters\":{\"Type\":\"TOrloSyntaxHighlighterList\",\"Value\":{\"Type\":"
                     "\"TOrloSyntaxHighlighterList\",\"Items\":[{\"Type\":\"TStringList\",\"Value\":{\"Items\":"
                     "[\"default\"]}}]}}")));
}

TEST_F(SettingsFile, ProcessWideSettingsAreLoadedAndSaved) {
  // Declared first and therefore destroyed last, after everything the test does with the
  // process-wide settings.
  const TServiceRegistryScope Scope;
  InitializeTesseraSettings();
  LoadTesseraSettings();
  TesseraSettings()->SetLanguage(QStringLiteral("Fran\u00e7ais"));
  SaveTesseraSettings();
  FinalizeTesseraSettings();
  // Saving after the settings were finalized must do no harm: the value read back below shows that
  // the file still holds the language saved before.
  SaveTesseraSettings();
  ASSERT_TRUE(QFileInfo::exists(FUserFile));
  // A newly initialized settings object is used, so the language can come only from the file.
  InitializeTesseraSettings();
  LoadTesseraSettings();
  EXPECT_EQ(TesseraSettings()->Language(), QStringLiteral("Fran\u00e7ais"));
  FinalizeTesseraSettings();
}

} // namespace

#include "Tessera.SettingsFile.Test.moc"
