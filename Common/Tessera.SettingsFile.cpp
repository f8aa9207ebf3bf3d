#include "Tessera.SettingsFile.h"

#include "Tessera.FileAssociations.h"
#include "Tessera.Folders.h"
#include "Tessera.KeyProtection.h"
#include "Tessera.PrivateFiles.h"
#include "Tessera.Settings.h"

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Rtti.h"

#include "Platform.JSON.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// What the last `LoadSettings` left for the main window and for the next save.
struct TLoadState {
  QString Report;
  /// The per-user file that could not be read, and the name it is kept under.
  QString UnreadableFile;
  QString BackupFile;
  bool BackedUp = false;
};

TLoadState &LoadState() {
  static TLoadState State;
  return State;
}

void LogProblem(const QString &Text) {
  TLogging::Log(Text);
  qWarning("%s", qUtf8Printable(Text));
}

QString ExceptionText(const std::exception &E) {
  if (const auto *Platform = dynamic_cast<const Exception *>(&E))
    return Platform->Message();
  return QString::fromUtf8(E.what());
}

/// True while the highlighter list is the plain object list that stands in for the real one: it can neither
/// read nor write the stored highlighter schemes, which are therefore kept as the file holds them.
bool HighlightersKeptVerbatim(const TTesseraSettings &Settings) {
  return Settings.Highlighters()->metaObject() == &TOrloObjectListBase::staticMetaObject;
}

bool IsKeyMember(const QString &Name) {
  return Name == QLatin1String("DefaultEncryptionKey") || Name == QLatin1String("EncryptionKey");
}

enum class TKeyDirection { Protect, Unprotect };
enum class TTreeLevel { Root, SettingsValue, Inner };

/// A copy of the settings' JSON tree in which every encryption key member is protected or opened, and in which
/// the settings' "Highlighters" member is taken out or replaced.
class TSettingsTreeCopy {
public:
  explicit TSettingsTreeCopy(TKeyDirection Direction) : FDirection(Direction) {}

  /// Reading: the first "Highlighters" member of the settings' value is left out of the copy and kept as text.
  bool TakeHighlighters = false;
  QString TakenHighlighters;
  /// The taken member with its keys opened, as the stand-in list reads it.
  std::unique_ptr<TJSONValue> OpenedHighlighters;
  /// Writing: the value written for the settings' "Highlighters" member instead of the object's own.
  const TJSONValue *ReplacementHighlighters = nullptr;
  /// The replacement is the member as read from the file, to be written unchanged.
  bool ReplacementIsStored = false;
  /// Keys written empty because they could not be protected, or read empty because they could not be opened.
  int KeysLost = 0;

  std::unique_ptr<TJSONValue> Copy(const TJSONValue &Value, TTreeLevel Level = TTreeLevel::Root) {
    switch (Value.Kind()) {
    case TJSONKind::Null:
      return std::make_unique<TJSONNull>();
    case TJSONKind::Boolean:
      return std::make_unique<TJSONBool>(static_cast<const TJSONBool &>(Value).AsBoolean());
    case TJSONKind::Number:
      return TJSONNumber::FromLiteral(Value.Value());
    case TJSONKind::String:
      return std::make_unique<TJSONString>(Value.Value());
    case TJSONKind::Array: {
      const auto &Array = static_cast<const TJSONArray &>(Value);
      auto Result = std::make_unique<TJSONArray>();
      for (qsizetype Index = 0; Index < Array.Count(); ++Index)
        Result->Add(Copy(Array.Items(Index), TTreeLevel::Inner));
      return Result;
    }
    case TJSONKind::Object:
      return CopyObject(static_cast<const TJSONObject &>(Value), Level);
    }
    return std::make_unique<TJSONNull>();
  }

private:
  std::unique_ptr<TJSONObject> CopyObject(const TJSONObject &Object, TTreeLevel Level) {
    auto Result = std::make_unique<TJSONObject>();
    bool HighlightersSeen = false;
    for (qsizetype Index = 0; Index < Object.Count(); ++Index) {
      const QString &Name = Object.Names(Index);
      const TJSONValue &Member = Object.Values(Index);
      if (Level == TTreeLevel::SettingsValue && Name == QLatin1String("Highlighters")) {
        const bool First = !HighlightersSeen;
        HighlightersSeen = true;
        if (TakeHighlighters) {
          if (First) {
            TakenHighlighters = Member.ToJSON();
            OpenedHighlighters = Copy(Member, TTreeLevel::Inner);
          }
          continue;
        }
        if (ReplacementHighlighters) {
          // What was read is written as it was read.
          FVerbatim = ReplacementIsStored;
          Result->AddPair(Name, Copy(*ReplacementHighlighters, TTreeLevel::Inner));
          FVerbatim = false;
          continue;
        }
      }
      if (!FVerbatim && Member.Kind() == TJSONKind::String && IsKeyMember(Name)) {
        Result->AddPair(Name, std::make_unique<TJSONString>(MapKey(Member.Value())));
        continue;
      }
      const bool IsSettingsValue = Level == TTreeLevel::Root && Name == QLatin1String("Value");
      Result->AddPair(Name, Copy(Member, IsSettingsValue ? TTreeLevel::SettingsValue : TTreeLevel::Inner));
    }
    return Result;
  }

  QString MapKey(const QString &Key) {
    if (Key.isEmpty())
      return Key;
    const std::optional<QString> Mapped =
        FDirection == TKeyDirection::Protect ? ProtectKey(Key) : UnprotectKey(Key);
    if (Mapped)
      return *Mapped;
    ++KeysLost;
    return QString();
  }

  TKeyDirection FDirection;
  bool FVerbatim = false;
};

/// The highlighter list's own stored form, {"Type": "TOrloSyntaxHighlighterList", "Value": {"Type":
/// "TOrloSyntaxHighlighterList", "Items": [...]}}, written for the stand-in list so that the real list reads it.
std::unique_ptr<TJSONObject> HighlighterListForm(const TOrloObjectListBase &List) {
  const QString ListClass = QStringLiteral("TOrloSyntaxHighlighterList");
  auto Items = std::make_unique<TJSONArray>();
  for (int Index = 0; Index < List.Count(); ++Index)
    Items->Add(TSerializer::ObjectToJSON(List.GetItem(Index)));
  auto Value = std::make_unique<TJSONObject>();
  Value->AddPair(QStringLiteral("Type"), ListClass);
  Value->AddPair(QStringLiteral("Items"), std::move(Items));
  auto Result = std::make_unique<TJSONObject>();
  Result->AddPair(QStringLiteral("Type"), ListClass);
  Result->AddPair(QStringLiteral("Value"), std::move(Value));
  return Result;
}

/// Fills the stand-in highlighter list with the items of a stored highlighter list whose item classes are all
/// registered; otherwise leaves it as it is. The stored text is kept either way, so nothing is reported.
void ReadStandInHighlighters(TTesseraSettings &Settings, const TJSONValue *Stored) {
  if (!Stored || Stored->Kind() != TJSONKind::Object)
    return;
  const TJSONValue *Value = static_cast<const TJSONObject &>(*Stored).GetValue(u"Value");
  if (!Value || Value->Kind() != TJSONKind::Object)
    return;
  const TJSONValue *Items = static_cast<const TJSONObject &>(*Value).GetValue(u"Items");
  if (!Items || Items->Kind() != TJSONKind::Array)
    return;
  const auto &Array = static_cast<const TJSONArray &>(*Items);
  TOrloObjectListBase Read;
  for (qsizetype Index = 0; Index < Array.Count(); ++Index) {
    const TJSONValue &Item = Array.Items(Index);
    if (Item.Kind() != TJSONKind::Object)
      return;
    try {
      Read.Add(TSerializer::CreateObjectFromJSON(&static_cast<const TJSONObject &>(Item)));
    } catch (const std::exception &) {
      // Highlighter classes of the real list: the stored text stays the only copy.
      return;
    }
  }
  Settings.SetHighlighters(&Read);
}

/// The file's bytes as text: a byte-order mark decides the encoding (and is dropped), otherwise UTF-8.
bool DecodeSettingsText(const QByteArray &Bytes, QString &Text) {
  const std::optional<QStringConverter::Encoding> Bom = QStringConverter::encodingForData(Bytes);
  QStringDecoder Decoder(Bom.value_or(QStringConverter::Utf8));
  Text = Decoder.decode(Bytes);
  if (Decoder.hasError())
    return false;
  if (Text.startsWith(QChar(0xFEFF)))
    Text.remove(0, 1);
  return true;
}

/// Writes Bytes to a new temporary file beside FileName and renames it over FileName.
void WriteFileReplacing(const QString &FileName, const QByteArray &Bytes) {
  QByteArray Temporary;
  int Error = WritePrivateTemporaryFile(FileName, Bytes, Temporary);
  if (Error == 0 && ::rename(Temporary.constData(), QFile::encodeName(FileName).constData()) != 0) {
    Error = errno;
    ::unlink(Temporary.constData());
  }
  if (Error != 0)
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName, ErrnoText(Error)));
  // The rename itself reaches the disk with the folder.
  const int Folder = ::open(QFile::encodeName(QFileInfo(FileName).absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Folder >= 0) {
    ::fsync(Folder);
    ::close(Folder);
  }
}

void CreateSettingsFolder(const QString &Folder) {
  if (QFileInfo(Folder).isDir())
    return;
  const QByteArray Path = QFile::encodeName(Folder);
  const bool Made = QDir().mkpath(QFileInfo(Folder).absolutePath()) &&
                    (::mkdir(Path.constData(), S_IRWXU) == 0 || errno == EEXIST) && QFileInfo(Folder).isDir();
  if (!Made)
    throw ECustomException(QStringLiteral("Failed to create folder: ") + Folder);
}

/// A free name "<FileName>.unreadable-<yyyymmdd-hhnnss>" (with "-2", "-3", ... when taken).
QString BackupFileName(const QString &FileName) {
  const QString Stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString Base = FileName + QStringLiteral(".unreadable-") + Stamp;
  QString Name = Base;
  for (int Number = 2; QFileInfo::exists(Name) || QFileInfo(Name).isSymLink(); ++Number)
    Name = Base + QLatin1Char('-') + QString::number(Number);
  return Name;
}

bool PathIsTrusted(const QByteArray &Path, bool IsFolder, QString &Reason) {
  struct stat Info {};
  if (::stat(Path.constData(), &Info) != 0) {
    Reason = QStringLiteral("%1: %2").arg(QFile::decodeName(Path), ErrnoText(errno));
    return false;
  }
  if (IsFolder ? !S_ISDIR(Info.st_mode) : !S_ISREG(Info.st_mode)) {
    const QString Kind = IsFolder ? QStringLiteral("folder") : QStringLiteral("regular file");
    Reason = QStringLiteral("%1 is not a %2").arg(QFile::decodeName(Path), Kind);
    return false;
  }
  if (Info.st_uid != 0) {
    Reason = QStringLiteral("%1 is not owned by root").arg(QFile::decodeName(Path));
    return false;
  }
  const bool Sticky = IsFolder && (Info.st_mode & S_ISVTX) != 0;
  if ((Info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !Sticky) {
    Reason = QStringLiteral("%1 may be changed by other users").arg(QFile::decodeName(Path));
    return false;
  }
  return true;
}

} // namespace

QString SettingsFileName() { return GetUserDataFolder() + QStringLiteral("Settings/Settings.json"); }

QString CommonSettingsFileName() { return GetCommonDataFolder() + QStringLiteral("Settings/Settings.json"); }

void RegisterSettingsItemClasses(const TTesseraSettings &Settings) {
  RegisterClass<TDLTypeMappingExt>();
  RegisterClass<TFileAssociation>();
  RegisterClass<TSQLiteExtension>();
  for (const QMetaProperty &Prop : GetPublishedProperties(Settings.metaObject())) {
    const auto *List = qobject_cast<const TOrloObjectListBase *>(Prop.read(&Settings).value<QObject *>());
    if (List && List->ItemClass() != &QObject::staticMetaObject)
      RegisterClass(List->ItemClass());
  }
}

QString SettingsFileText(const TTesseraSettings &Settings) {
  const std::unique_ptr<TJSONObject> Object = TSerializer::ObjectToJSON(&Settings);
  TSettingsTreeCopy Tree(TKeyDirection::Protect);
  std::unique_ptr<TJSONValue> Kept;
  if (HighlightersKeptVerbatim(Settings)) {
    if (!Settings.StoredHighlighters().isEmpty())
      Kept = ParseJSONValue(Settings.StoredHighlighters());
    Tree.ReplacementIsStored = Kept != nullptr;
    if (!Kept)
      Kept = HighlighterListForm(*Settings.Highlighters());
    Tree.ReplacementHighlighters = Kept.get();
  }
  const std::unique_ptr<TJSONValue> Written = Tree.Copy(*Object);
  if (Tree.KeysLost > 0)
    LogProblem(QStringLiteral("%1 encryption key(s) were not stored in the settings file: no master key")
                   .arg(Tree.KeysLost));
  return Written->ToJSON() + QLatin1Char('\n');
}

TSettingsFileRead LoadSettingsFile(TTesseraSettings &Settings, const QString &FileName) {
  TSettingsFileRead Result;
  const QFileInfo Info(FileName);
  if (!Info.exists())
    return Result;
  Result.Found = true;
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) {
    Result.ErrorText = File.errorString();
    return Result;
  }
  const QByteArray Bytes = File.readAll();
  if (File.error() != QFileDevice::NoError) {
    Result.ErrorText = File.errorString();
    return Result;
  }
  QString Text;
  if (!DecodeSettingsText(Bytes, Text)) {
    Result.ErrorText = QStringLiteral("Invalid text encoding");
    return Result;
  }
  if (Text.trimmed().isEmpty()) {
    Result.ErrorText = QStringLiteral("The file is empty");
    return Result;
  }
  const std::unique_ptr<TJSONValue> Parsed = ParseJSONValue(Text, &Result.ErrorText);
  if (!Parsed)
    return Result;
  if (Parsed->Kind() != TJSONKind::Object) {
    Result.ErrorText = QStringLiteral("The file does not hold a JSON object");
    return Result;
  }
  TSettingsTreeCopy Tree(TKeyDirection::Unprotect);
  Tree.TakeHighlighters = HighlightersKeptVerbatim(Settings);
  const std::unique_ptr<TJSONValue> Opened = Tree.Copy(*Parsed);
  if (Tree.TakeHighlighters) {
    Settings.SetStoredHighlighters(Tree.TakenHighlighters);
    ReadStandInHighlighters(Settings, Tree.OpenedHighlighters.get());
  }
  try {
    TSerializer::JSONToObject(static_cast<const TJSONObject *>(Opened.get()), &Settings);
  } catch (const std::exception &E) {
    Result.ErrorText = ExceptionText(E);
    return Result;
  }
  if (Tree.KeysLost > 0) {
    Result.ErrorText = QStringLiteral("%1 stored encryption key(s) could not be opened").arg(Tree.KeysLost);
    return Result;
  }
  Result.Complete = true;
  return Result;
}

void SaveSettingsFile(const TTesseraSettings &Settings, const QString &FileName) {
  const QByteArray Bytes = SettingsFileText(Settings).toLatin1();
  CreateSettingsFolder(QFileInfo(FileName).absolutePath());
  WriteFileReplacing(FileName, Bytes);
}

bool IsTrustedPresetFile(const QString &FileName, QString &Reason) {
  const QString Real = QFileInfo(FileName).canonicalFilePath();
  if (Real.isEmpty()) {
    Reason = QStringLiteral("%1 does not exist").arg(FileName);
    return false;
  }
  if (!PathIsTrusted(QFile::encodeName(Real), false, Reason))
    return false;
  for (QDir Folder = QFileInfo(Real).dir();; Folder.cdUp()) {
    if (!PathIsTrusted(QFile::encodeName(Folder.absolutePath()), true, Reason))
      return false;
    if (Folder.isRoot())
      return true;
  }
}

void LoadSettings(TTesseraSettings &Settings, const QString &UserFile, const QString &CommonFile) {
  TLoadState &State = LoadState();
  State = TLoadState();
  RegisterSettingsItemClasses(Settings);

  TSettingsFileRead Read = LoadSettingsFile(Settings, UserFile);
  if (Read.Found && !Read.Complete) {
    State.UnreadableFile = UserFile;
    State.BackupFile = BackupFileName(UserFile);
    State.BackedUp = QFile::copy(UserFile, State.BackupFile);
    State.Report = QStringLiteral("The settings file \"%1\" could not be read completely: %2. Settings that could "
                                  "not be read have their default values. The file %3 \"%4\".")
                       .arg(UserFile, Read.ErrorText,
                            State.BackedUp ? QStringLiteral("was kept as")
                                           : QStringLiteral("will be kept, when the program ends, as"),
                            State.BackupFile);
    LogProblem(State.Report);
  } else if (!Read.Found && !CommonFile.isEmpty() && QFileInfo(CommonFile).absoluteFilePath() !=
                                                          QFileInfo(UserFile).absoluteFilePath() &&
             QFileInfo::exists(CommonFile)) {
    QString Reason;
    if (!IsTrustedPresetFile(CommonFile, Reason)) {
      LogProblem(QStringLiteral("The common settings file \"%1\" is not used: %2").arg(CommonFile, Reason));
    } else {
      Read = LoadSettingsFile(Settings, CommonFile);
      if (!Read.Complete) {
        State.Report = QStringLiteral("The common settings file \"%1\" could not be read completely: %2. Settings "
                                      "that could not be read have their default values.")
                           .arg(CommonFile, Read.ErrorText);
        LogProblem(State.Report);
      }
    }
  }

  if (Settings.TypeMappings()->Count() == 0)
    Settings.TypeMappings()->Assign(DefaultTypeMappings());
  Settings.TypeMappings()->Sort();
  if (Settings.Highlighters()->Count() == 0)
    if (const auto Hook = TesseraSettingsViewHook())
      Hook->CreateDefaultHighlighters(*Settings.Highlighters());
}

bool SaveSettings(const TTesseraSettings &Settings, const QString &UserFile) {
  TLoadState &State = LoadState();
  if (!State.BackedUp && !State.UnreadableFile.isEmpty() && State.UnreadableFile == UserFile) {
    const QByteArray From = QFile::encodeName(UserFile);
    const int Error = ::rename(From.constData(), QFile::encodeName(State.BackupFile).constData()) == 0 ? 0 : errno;
    if (Error != 0 && Error != ENOENT) {
      LogProblem(QStringLiteral("The settings were not saved: the unreadable settings file \"%1\" could not be "
                                "kept as \"%2\": %3")
                     .arg(UserFile, State.BackupFile, ErrnoText(Error)));
      return false;
    }
    State.BackedUp = true;
  }
  try {
    SaveSettingsFile(Settings, UserFile);
  } catch (const std::exception &E) {
    LogProblem(QStringLiteral("The settings could not be saved: %1").arg(ExceptionText(E)));
    return false;
  }
  return true;
}

QString SettingsFileReport() { return LoadState().Report; }

void LoadTesseraSettings() {
  if (TTesseraSettings *Settings = TesseraSettings())
    LoadSettings(*Settings, SettingsFileName(), CommonSettingsFileName());
}

void SaveTesseraSettings() {
  TTesseraSettings *Settings = TesseraSettings();
  if (!Settings)
    return;
  try {
    SaveSettings(*Settings, SettingsFileName());
  } catch (const std::exception &E) {
    LogProblem(QStringLiteral("The settings could not be saved: %1").arg(ExceptionText(E)));
  }
}
