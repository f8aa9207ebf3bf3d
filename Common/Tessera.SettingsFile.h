// The settings file: read once at start-up into the settings object, written once when the program ends.
#pragma once

#include <QString>

class TTesseraSettings;

/// What reading one settings file gave.
struct TSettingsFileRead {
  /// The file exists.
  bool Found = false;
  /// Everything in it was taken over. False when the file could not be read, is empty or not valid JSON,
  /// filling stopped at a member the settings cannot take (a wrong "Type", an unknown enumerator name, an item
  /// class not registered; the members before it keep their file values, the rest their defaults), or a
  /// protected encryption key could not be opened (that key is then empty).
  bool Complete = false;
  /// Why the file was not taken over completely; empty when it was.
  QString ErrorText;
};

/// The per-user settings file: the per-user data folder (`GetUserDataFolder`) followed by
/// "Settings/Settings.json". Throws ECustomException when there is no usable home.
QString SettingsFileName();
/// The common settings file, the preset for users without their own: the common data folder
/// (`GetCommonDataFolder`) followed by "Settings/Settings.json".
QString CommonSettingsFileName();

/// Registers for creation by name the classes that occur as items of the settings' lists: the type mappings'
/// `TDLTypeMappingExt`, `TFileAssociation`, `TSQLiteExtension` and the item class of every object list that
/// Settings holds (the remembered databases' and column choices' items when those lists have their own
/// classes). Registering again does nothing; the classes' own units forget them. Raises "Constructor not found
/// for class <name>" for an item class that cannot be created by name. Main thread.
void RegisterSettingsItemClasses(const TTesseraSettings &Settings);

/// The exact text of the settings file for Settings: the object's JSON (`TSerializer`) on one line of plain
/// ASCII followed by a line feed, without a byte-order mark. `DefaultEncryptionKey` and every member
/// "EncryptionKey" (the remembered databases' keys) are written in protected form (`ProtectKey`); a key that
/// cannot be protected (no master key) is written empty and logged, never in plain text. While the
/// highlighter list is the plain stand-in that cannot read the stored highlighters, the "Highlighters" member
/// is the one read from the file (`StoredHighlighters`) unchanged when there is one, otherwise the highlighter
/// list's own form {"Type": "TOrloSyntaxHighlighterList", "Value": {"Type": "TOrloSyntaxHighlighterList",
/// "Items": [the stand-in's items]}}. Raises what the serializer raises.
QString SettingsFileText(const TTesseraSettings &Settings);

/// Fills Settings from FileName: Found false, nothing changed, when the file does not exist. Otherwise the
/// whole file is read as text (a byte-order mark decides UTF-8, UTF-16 or UTF-32, otherwise UTF-8), protected
/// keys are opened (`UnprotectKey`; plain keys of older files are taken as they are) and the object is filled
/// member by member (`TSerializer::JSONToObject`). Object-valued settings are refilled in place, so their
/// changes are announced. While the highlighter list is the plain stand-in, the file's "Highlighters" member
/// is kept as `StoredHighlighters`, and its items fill the stand-in only when all their classes are registered
/// (otherwise the stand-in is left as it is, without a report). Never throws for the file's content or for
/// I/O.
/// Main thread.
TSettingsFileRead LoadSettingsFile(TTesseraSettings &Settings, const QString &FileName);

/// Writes `SettingsFileText` to FileName, replacing an existing file only as a whole: the text goes to a new
/// temporary file (mode 0600) in the same folder, is flushed to the disk and then renamed over FileName, so
/// that any failure leaves the previous file unchanged (the temporary file is removed). A missing folder is
/// made with its parents, the folder itself with mode 0700. Raises ECustomException "Failed to create folder: "
/// followed by the folder when the folder cannot be made, and `EInOutError` naming the file and the file
/// system's error when the file cannot be written. Main thread.
void SaveSettingsFile(const TTesseraSettings &Settings, const QString &FileName);

/// True when FileName may serve as the common preset: its real path is a regular file owned by root that
/// only root may change, in folders (up to "/") owned by root that only root may change (or sticky ones).
/// Otherwise false with Reason. Presets are read by every user and name native libraries to load, so a file
/// that someone else could change is never read.
bool IsTrustedPresetFile(const QString &FileName, QString &Reason);

/// The start-up rules on Settings: reads UserFile; only when it does not exist, reads CommonFile (when it
/// differs from UserFile and `IsTrustedPresetFile`; an untrusted one is logged and skipped). A UserFile that
/// was not read completely is copied at once to "<file name>.unreadable-<yyyymmdd-hhnnss>" in its folder
/// (a number is added when that name is taken); if the copy fails, the file is renamed to that name before the
/// next `SaveSettings` writes. Either failure is logged and described in `SettingsFileReport`. Then an empty
/// type-mapping list gets the default mapping table, the list is sorted, and an empty highlighter list gets the
/// default set (`ITesseraSettingsViewHook::CreateDefaultHighlighters`). Registers the item classes first
/// (`RegisterSettingsItemClasses`), and raises only what that raises: never for the files. Main thread.
void LoadSettings(TTesseraSettings &Settings, const QString &UserFile, const QString &CommonFile);

/// The shut-down rule on Settings: writes UserFile (`SaveSettingsFile`). When the last `LoadSettings` could
/// not keep an unreadable UserFile, it is renamed to its backup name first, and nothing is written when even
/// that fails. False, with the failure logged, when nothing was written. Never throws. Main thread.
bool SaveSettings(const TTesseraSettings &Settings, const QString &UserFile);

/// The report of the last `LoadSettings` for the main window to show: what could not be read and where the
/// file was kept; empty when the files were read completely or did not exist. Main thread.
QString SettingsFileReport();

/// `LoadSettings` on the process-wide settings object (`TesseraSettings`) with `SettingsFileName` and
/// `CommonSettingsFileName`; nothing without that object. Called at start-up right after
/// `InitializeTesseraSettings`, before any window or view model exists. Throws ECustomException when there is
/// no usable home.
void LoadTesseraSettings();
/// `SaveSettings` of the process-wide settings object to `SettingsFileName`; nothing without that object.
/// Called at shutdown after every window and view model stored its state, right before
/// `FinalizeTesseraSettings`. A failure (also a missing home) is logged; never throws.
void SaveTesseraSettings();
