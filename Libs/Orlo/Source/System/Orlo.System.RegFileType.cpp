/*
 * Makes a program the desktop's handler for file extensions by writing small XML and desktop files
 * into the user's data and configuration folders, and finds or removes such registrations again. A
 * registration leads from extension to MIME type (a glob package), from MIME type to desktop entry
 * (mimeapps.list) and from desktop entry to program (its Exec key); a lookup follows the same
 * chain. No registration is held in memory between calls, so the naming helpers must give the same
 * paths when registering and unregistering. Input is validated before the first write, and the
 * MIME database tool runs last, once the packages are in place.
 */
#include "Orlo.System.RegFileType.h"

#include "Orlo.System.Exceptions.h"
#include "ShFolderPath.h"

#include "Platform.SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace {

// Unregistering lists packages by this prefix to see whether a type is still in use, so it must
// stay different from the file type prefix.
const QString &ExtensionPackagePrefix() {
  static const QString Prefix = QStringLiteral("orlo-extension-");
  return Prefix;
}

// Shared by a type's package and its desktop entry; changing it would orphan the files of existing
// registrations.
const QString &FileTypePrefix() {
  static const QString Prefix = QStringLiteral("orlo-filetype-");
  return Prefix;
}

const QString &MimeTypePrefix() {
  static const QString Prefix = QStringLiteral("application/x-");
  return Prefix;
}

// File type names that stand for a type the shared MIME database already defines. Registering one adds globs
// and this program as the default application to that type, and leaves its description and icon (and the
// other programs that open it) alone.
struct TStandardType {
  const char16_t *FileTypeName;
  const char16_t *MimeType;
};
// Searched by name when registering and by MIME type when unregistering, so both columns must hold
// unique values.
constexpr TStandardType StandardTypes[] = {{u"sqlitedb", u"application/vnd.sqlite3"}};

const TStandardType *StandardTypeOfName(const QString &FileTypeName) {
  for (const TStandardType &Type : StandardTypes)
    if (FileTypeName == QStringView(Type.FileTypeName))
      return &Type;
  return nullptr;
}

// The file type name a MIME type of a registration stands for; empty for a type of someone else.
QString FileTypeNameOfMimeType(const QString &MimeType) {
  // Standard types are tried first because they lack the prefix. For the rest the prefix is cut
  // off, so application/x-db_auto_file gives db_auto_file.
  for (const TStandardType &Type : StandardTypes)
    if (MimeType == QStringView(Type.MimeType))
      return QString::fromUtf16(Type.FileTypeName);
  return MimeType.startsWith(MimeTypePrefix()) ? MimeType.mid(MimeTypePrefix().size()) : QString();
}

const QString &DefaultApplicationsSection() {
  static const QString Name = QStringLiteral("Default Applications");
  return Name;
}

const QString &AddedAssociationsSection() {
  static const QString Name = QStringLiteral("Added Associations");
  return Name;
}

// The ASCII ranges are spelled out because QChar's own letter and digit tests also accept other
// scripts.
bool IsExtensionChar(QChar C) {
  const char16_t U = C.unicode();
  return (U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') || (U >= u'0' && U <= u'9') || U == u'_' || U == u'+' ||
         U == u'-';
}

bool IsValidExtensionBody(const QString &Body) {
  if (Body.isEmpty())
    return false;
  for (const QChar C : Body)
    if (!IsExtensionChar(C))
      return false;
  return true;
}

// The first character must be an ASCII letter or digit, and dots may only follow it: a.b passes,
// while .a, _a and the empty name fail. A slash never passes, which matters because the name
// becomes part of file names.
bool IsValidFileTypeName(const QString &Name) {
  if (Name.isEmpty() || !IsExtensionChar(Name.front()) || Name.front() == u'_' || Name.front() == u'+' ||
      Name.front() == u'-')
    return false;
  for (const QChar C : Name)
    if (!IsExtensionChar(C) && C != u'.')
      return false;
  return true;
}

// Dots go everywhere, not just in front, so .tar.gz becomes targz.
QString WithoutDots(const QString &Extension) {
  QString Body = Extension;
  Body.remove(QLatin1Char('.'));
  return Body;
}

// Both sides of a program comparison go through this. It works on the text of the path and does
// not resolve symbolic links, so a link and its target count as different programs.
QString CleanAbsolutePath(const QString &Path) { return QDir::cleanPath(QFileInfo(Path).absoluteFilePath()); }

QString DataHome() { return GetAppDataFolder(); }

// An empty or relative XDG_CONFIG_HOME falls through to HOME, so HOME=/home/u gives
// /home/u/.config.
QString ConfigHome() {
  const QString Config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!Config.isEmpty() && QDir::isAbsolutePath(Config))
    return QDir::cleanPath(Config);
  const QString Home = qEnvironmentVariable("HOME");
  if (!Home.isEmpty() && QDir::isAbsolutePath(Home))
    return QDir::cleanPath(Home + QStringLiteral("/.config"));
  throw ECustomException(QStringLiteral(
      "Cannot determine the user configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path"));
}

QString MimeFolder() { return DataHome() + QStringLiteral("/mime"); }
QString PackagesFolder() { return MimeFolder() + QStringLiteral("/packages"); }
QString ApplicationsFolder() { return DataHome() + QStringLiteral("/applications"); }
QString MimeAppsListPath() { return ConfigHome() + QStringLiteral("/mimeapps.list"); }

// Lower-casing makes DB and db share one package: registering the second spelling replaces the
// first, and unregistering finds it under either.
QString ExtensionPackagePath(const QString &Body) {
  return PackagesFolder() + QLatin1Char('/') + ExtensionPackagePrefix() + Body.toLower() + QStringLiteral(".xml");
}

QString FileTypePackagePath(const QString &FileTypeName) {
  return PackagesFolder() + QLatin1Char('/') + FileTypePrefix() + FileTypeName + QStringLiteral(".xml");
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed open, a
// short write or a failed commit leaves an existing file as it was. A folder that cannot be
// created shows up as a failed open.
void WriteWholeFile(const QString &Path, const QByteArray &Bytes) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QSaveFile File(Path);
  if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit())
    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(Path, File.errorString()));
}

// A missing file is no error, so unregistering can ask for the type package of a standard type,
// which registering does not write.
void DeleteFileIfPresent(const QString &Path) {
  QFile File(Path);
  if (!File.exists())
    return;
  if (!File.remove())
    throw EInOutError(QStringLiteral("Cannot delete file \"%1\". %2").arg(Path, File.errorString()));
}

// A missing or unreadable file gives an empty list, the same as an empty file.
QStringList ReadLines(const QString &Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  QStringList Lines = QString::fromUtf8(File.readAll()).split(QLatin1Char('\n'));
  for (QString &Line : Lines)
    if (Line.endsWith(QLatin1Char('\r')))
      Line.chop(1);
  // The empty piece after the final line break is dropped because writing adds that break back;
  // otherwise each rewrite would add a blank line.
  if (!Lines.isEmpty() && Lines.last().isEmpty())
    Lines.removeLast();
  return Lines;
}

// XML 1.0 has no place for control characters other than tab and line breaks.
QString XmlSafe(QString Text) {
  // Text is a copy, edited in place; each replaced character becomes one blank, so the length
  // stays the same.
  for (QChar &C : Text)
    if (C.unicode() < 0x20 && C != u'\t' && C != u'\n' && C != u'\r')
      C = QLatin1Char(' ');
  return Text;
}

// Writes the frame around one mime-type element and calls Content while that element is open.
// Content must close what it opens, or the end calls below would close the wrong elements.
QByteArray MimePackage(const QString &MimeType, const std::function<void(QXmlStreamWriter &)> &Content) {
  QByteArray Bytes;
  QXmlStreamWriter Writer(&Bytes);
  Writer.setAutoFormatting(true);
  Writer.writeStartDocument();
  // Written before the first element, so the declaration lands on mime-info and covers all that is
  // inside it.
  Writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
  Writer.writeStartElement(QStringLiteral("mime-info"));
  Writer.writeStartElement(QStringLiteral("mime-type"));
  Writer.writeAttribute(QStringLiteral("type"), MimeType);
  Content(Writer);
  Writer.writeEndElement();
  Writer.writeEndElement();
  Writer.writeEndDocument();
  return Bytes;
}

struct TGlob {
  QString MimeType;
  QString Extension;
};

// The "*.<extension>" globs of a MIME package, with the type each belongs to; an unreadable file gives none.
QList<TGlob> ReadPackageGlobs(const QString &Path, QStringList *MimeTypes = nullptr) {
  // MimeTypes, when given, receives the type of each mime-type element in document order, even one
  // without usable globs. Malformed XML ends the loop through atEnd, and what was read before the
  // error is kept.
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  QList<TGlob> Globs;
  QXmlStreamReader Reader(&File);
  QString MimeType;
  while (!Reader.atEnd()) {
    const QXmlStreamReader::TokenType Token = Reader.readNext();
    // Forgetting the type at its end tag keeps a glob outside a mime-type element from being
    // credited to the previous type.
    if (Token == QXmlStreamReader::EndElement && Reader.name() == QLatin1String("mime-type")) {
      MimeType.clear();
      continue;
    }
    if (Token != QXmlStreamReader::StartElement)
      continue;
    if (Reader.name() == QLatin1String("mime-type")) {
      MimeType = Reader.attributes().value(QLatin1String("type")).toString();
      if (MimeTypes)
        MimeTypes->append(MimeType);
      continue;
    }
    if (Reader.name() != QLatin1String("glob") || MimeType.isEmpty())
      continue;
    const QString Pattern = Reader.attributes().value(QLatin1String("pattern")).toString();
    // mid(1) drops the star but keeps the dot, so *.db gives .db. A pattern such as *.tar.gz is
    // skipped, because an extension may not contain a second dot.
    if (!Pattern.startsWith(QLatin1String("*.")) || !IsValidFileExtension(Pattern.mid(1)))
      continue;
    Globs.append({MimeType, Pattern.mid(1)});
  }
  return Globs;
}

// Enough for extension packages, which are written with a single type; empty when the package
// cannot be read or names none.
QString FirstMimeTypeOf(const QString &PackagePath) {
  QStringList MimeTypes;
  ReadPackageGlobs(PackagePath, &MimeTypes);
  return MimeTypes.isEmpty() ? QString() : MimeTypes.first();
}

bool IsSectionHeader(const QString &Line) { return Line.trimmed().startsWith(QLatin1Char('[')); }

qsizetype FindSection(const QStringList &Lines, const QString &Section) {
  const QString Header = QLatin1Char('[') + Section + QLatin1Char(']');
  for (qsizetype Index = 0; Index < Lines.size(); ++Index)
    if (Lines[Index].trimmed() == Header)
      return Index;
  return -1;
}

// A line without an equals sign gives an empty key, so blank lines and headers match no named key.
QString KeyOf(const QString &Line) {
  const qsizetype Equals = Line.indexOf(QLatin1Char('='));
  return Equals < 0 ? QString() : Line.left(Equals).trimmed();
}

// Meant for lines whose key has already matched: without an equals sign the whole line would come
// back.
QString ValueOf(const QString &Line) { return Line.mid(Line.indexOf(QLatin1Char('=')) + 1).trimmed(); }

// The value of Key in one section of a mimeapps.list or desktop entry (empty when absent).
QString SectionValue(const QStringList &Lines, const QString &Section, const QString &Key) {
  const qsizetype Header = FindSection(Lines, Section);
  if (Header < 0)
    return {};
  // The search stops at the next header, so the same key in another section is not picked up; the
  // first match wins.
  for (qsizetype Index = Header + 1; Index < Lines.size() && !IsSectionHeader(Lines[Index]); ++Index)
    if (KeyOf(Lines[Index]) == Key)
      return ValueOf(Lines[Index]);
  return {};
}

// Puts DesktopId first in (Add) or takes it out of (not Add) the key MimeType of Section.
void EditSection(QStringList &Lines, const QString &Section, const QString &MimeType, const QString &DesktopId,
                 bool Add) {
  // Example: with a/b=x.desktop;y.desktop; adding y.desktop gives a/b=y.desktop;x.desktop; and
  // removing it gives a/b=x.desktop; instead.
  qsizetype Header = FindSection(Lines, Section);
  if (Header < 0) {
    if (!Add)
      return;
    // A blank line sets the new section apart, unless the list is empty or already ends with one.
    if (!Lines.isEmpty() && !Lines.last().trimmed().isEmpty())
      Lines.append(QString());
    Lines.append(QLatin1Char('[') + Section + QLatin1Char(']'));
    Header = Lines.size() - 1;
  }
  qsizetype KeyLine = -1;
  for (qsizetype Index = Header + 1; Index < Lines.size() && !IsSectionHeader(Lines[Index]); ++Index)
    if (KeyOf(Lines[Index]) == MimeType) {
      KeyLine = Index;
      break;
    }
  QStringList Values;
  // DesktopId is filtered out in both modes, so adding it again moves it to the front instead of
  // listing it twice.
  if (KeyLine >= 0)
    for (const QString &Value : ValueOf(Lines[KeyLine]).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (Value.trimmed() != DesktopId)
        Values.append(Value.trimmed());
  if (Add)
    Values.prepend(DesktopId);
  // Only a removal can leave no values. The key line then goes as well, and the section header
  // stays.
  if (Values.isEmpty()) {
    if (KeyLine >= 0)
      Lines.removeAt(KeyLine);
    return;
  }
  const QString Line = MimeType + QLatin1Char('=') + Values.join(QLatin1Char(';')) + QLatin1Char(';');
  if (KeyLine >= 0)
    Lines[KeyLine] = Line;
  else
    Lines.insert(Header + 1, Line);
}

void UpdateMimeAppsList(const QString &MimeType, const QString &DesktopId, bool Add) {
  const QString Path = MimeAppsListPath();
  // Without this check a removal would create a list holding nothing but a line break.
  if (!Add && !QFileInfo::exists(Path))
    return;
  QStringList Lines = ReadLines(Path);
  const QStringList Before = Lines;
  EditSection(Lines, DefaultApplicationsSection(), MimeType, DesktopId, Add);
  EditSection(Lines, AddedAssociationsSection(), MimeType, DesktopId, Add);
  // An existing list is not rewritten when nothing changed, for instance when the entry already
  // stands first in both sections.
  if (Lines == Before && QFileInfo::exists(Path))
    return;
  WriteWholeFile(Path, (Lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QByteArray DesktopEntry(const QString &FileTypeName, const QString &Description, const QString &IconPath,
                        const QString &ExePath) {
  QStringList Lines;
  Lines << QStringLiteral("[Desktop Entry]") << QStringLiteral("Type=Application")
        << QStringLiteral("Name=") + EscapeDesktopString(QFileInfo(ExePath).fileName());
  if (!Description.isEmpty())
    Lines << QStringLiteral("Comment=") + EscapeDesktopString(Description);
  if (!IconPath.isEmpty())
    Lines << QStringLiteral("Icon=") + EscapeDesktopString(IconPath);
  // The path is quoted first and string-escaped afterwards, because a reader undoes the two in the
  // opposite order: /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b" in the file. The %f is
  // appended after DesktopExecArgument so that its percent sign is not doubled.
  Lines << QStringLiteral("Exec=") + EscapeDesktopString(DesktopExecArgument(ExePath) + QStringLiteral(" %f"))
        << QStringLiteral("MimeType=") + FileTypeMimeType(FileTypeName) + QLatin1Char(';')
        << QStringLiteral("NoDisplay=true") << QStringLiteral("Terminal=false");
  return (Lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The shared MIME database is rebuilt by its own tool; without the tool the packages wait for the next run.
void RunUpdateMimeDatabase() {
  const QString Program = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (Program.isEmpty())
    return;
  QProcess Process;
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  Process.start(Program, {MimeFolder()});
  // Blocks the caller for at most two minutes (120000 ms) and ignores the exit status. A tool
  // still running after that is killed when Process is destroyed.
  if (Process.waitForStarted())
    Process.waitForFinished(120000);
}

} // namespace

// A lone dot fails because its body is empty, and .a.b fails on its second dot.
bool IsValidFileExtension(const QString &Extension) {
  return Extension.startsWith(QLatin1Char('.')) && IsValidExtensionBody(Extension.mid(1));
}

// FileTypeNameOfMimeType is the inverse of this mapping, and unregistering depends on it; change
// the two together.
QString FileTypeMimeType(const QString &FileTypeName) {
  if (const TStandardType *Standard = StandardTypeOfName(FileTypeName))
    return QString::fromUtf16(Standard->MimeType);
  return MimeTypePrefix() + FileTypeName;
}

QString FileTypeDesktopId(const QString &FileTypeName) {
  return FileTypePrefix() + FileTypeName + QStringLiteral(".desktop");
}

QString DesktopExecArgument(const QString &Path) {
  static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString Argument = Path;
  // A percent sign starts a field code in Exec, so it is doubled whether or not quotes follow; it
  // does not call for quotes itself.
  Argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
  bool NeedsQuotes = false;
  for (const QChar C : Argument)
    NeedsQuotes = NeedsQuotes || Reserved.contains(C);
  if (!NeedsQuotes)
    return Argument;
  QString Quoted = QStringLiteral("\"");
  for (const QChar C : Argument) {
    // These four keep a special meaning inside double quotes; for the other reserved characters
    // the quotes alone are enough.
    if (C == u'"' || C == u'`' || C == u'$' || C == u'\\')
      Quoted += QLatin1Char('\\');
    Quoted += C;
  }
  return Quoted + QLatin1Char('"');
}

// Each input character is handled once, so a backslash added here is not escaped a second time.
QString EscapeDesktopString(const QString &Value) {
  QString Result;
  Result.reserve(Value.size());
  for (const QChar C : Value) {
    switch (C.unicode()) {
    case u'\\':
      Result += QStringLiteral("\\\\");
      break;
    case u'\n':
      Result += QStringLiteral("\\n");
      break;
    case u'\r':
      Result += QStringLiteral("\\r");
      break;
    case u'\t':
      Result += QStringLiteral("\\t");
      break;
    default:
      Result += C;
    }
  }
  return Result;
}

// Removes the string escapes first and the quoting second. The file text "/opt/a\\$b" %f becomes
// "/opt/a\$b" %f after the first pass, and the second pass returns /opt/a$b and ignores the rest.
QString DesktopExecProgram(const QString &ExecValue) {
  QString Value;
  for (qsizetype Index = 0; Index < ExecValue.size(); ++Index) {
    const QChar C = ExecValue[Index];
    // A backslash at the very end has nothing to escape and is kept.
    if (C != u'\\' || Index + 1 == ExecValue.size()) {
      Value += C;
      continue;
    }
    const QChar Next = ExecValue[++Index];
    switch (Next.unicode()) {
    case u's':
      Value += QLatin1Char(' ');
      break;
    case u'n':
      Value += QLatin1Char('\n');
      break;
    case u't':
      Value += QLatin1Char('\t');
      break;
    case u'r':
      Value += QLatin1Char('\r');
      break;
    case u'\\':
      Value += QLatin1Char('\\');
      break;
    // An unknown escape keeps its backslash for the quoting pass below, so a quoted entry that
    // writes \$ with a single backslash still yields $.
    default:
      Value += C;
      Value += Next;
    }
  }

  qsizetype Index = 0;
  while (Index < Value.size() && (Value[Index] == u' ' || Value[Index] == u'\t'))
    ++Index;
  QString Program;
  // Inside quotes blanks belong to the program, and a backslash makes the next character literal,
  // so \" does not end it. Without a closing quote the rest of the value is taken.
  if (Index < Value.size() && Value[Index] == u'"') {
    for (++Index; Index < Value.size() && Value[Index] != u'"'; ++Index) {
      if (Value[Index] == u'\\' && Index + 1 < Value.size())
        ++Index;
      Program += Value[Index];
    }
  } else {
    for (; Index < Value.size() && Value[Index] != u' ' && Value[Index] != u'\t'; ++Index)
      Program += Value[Index];
  }
  return Program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

void RegisterFileType(const QString &Extension, const QString &FileTypeName, const QString &Description,
                      const QString &IconPath, const QString &ExePath) {
  const QString Body = WithoutDots(Extension);
  if (Body.isEmpty() || ExePath.isEmpty())
    return;
  if (!IsValidExtensionBody(Body))
    throw EArgumentException(QStringLiteral("Invalid file extension \"%1\"").arg(Extension));
  const QString TypeName = FileTypeName.isEmpty() ? Body + QStringLiteral("_auto_file") : FileTypeName;
  // A derived name can fail too: the extension +x is valid, but +x_auto_file does not start with a
  // letter or digit.
  if (!IsValidFileTypeName(TypeName))
    throw EArgumentException(QStringLiteral("Invalid file type name \"%1\"").arg(TypeName));
  const QString MimeType = FileTypeMimeType(TypeName);
  const QString Program = CleanAbsolutePath(ExePath);

  // The glob keeps the extension's own spelling, although the package's file name is in lower
  // case.
  WriteWholeFile(ExtensionPackagePath(Body), MimePackage(MimeType, [&Body](QXmlStreamWriter &Writer) {
                   Writer.writeEmptyElement(QStringLiteral("glob"));
                   Writer.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + Body);
                   Writer.writeAttribute(QStringLiteral("weight"), QStringLiteral("60"));
                 }));
  if (!StandardTypeOfName(TypeName))
    WriteWholeFile(FileTypePackagePath(TypeName),
                   MimePackage(MimeType, [&Description, &IconPath](QXmlStreamWriter &Writer) {
                     Writer.writeTextElement(QStringLiteral("comment"), XmlSafe(Description));
                     // An icon given as a path is left out here, since this element takes an icon
                     // name; the desktop entry carries either form.
                     if (!IconPath.isEmpty() && !IconPath.contains(QLatin1Char('/'))) {
                       Writer.writeEmptyElement(QStringLiteral("icon"));
                       Writer.writeAttribute(QStringLiteral("name"), XmlSafe(IconPath));
                     }
                   }));
  WriteWholeFile(ApplicationsFolder() + QLatin1Char('/') + FileTypeDesktopId(TypeName),
                 DesktopEntry(TypeName, Description, IconPath, Program));
  // The desktop entry is written before the list names it, so a failed write of the entry leaves
  // no new reference to it.
  UpdateMimeAppsList(MimeType, FileTypeDesktopId(TypeName), true);
  RunUpdateMimeDatabase();
}

void UnregisterFileType(const QString &Extension) {
  const QString Body = WithoutDots(Extension);
  if (!IsValidExtensionBody(Body))
    return;
  const QString Package = ExtensionPackagePath(Body);
  if (!QFileInfo::exists(Package))
    return;
  // Must be read before the deletion below, because the package is what links the extension to its
  // type.
  const QString MimeType = FirstMimeTypeOf(Package);
  DeleteFileIfPresent(Package);

  bool TypeStillUsed = false;
  const QDir Packages(PackagesFolder());
  const QStringList Names =
      Packages.entryList({ExtensionPackagePrefix() + QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
  // Runs after the deletion, so the removed package no longer counts. If db and db3 share a type,
  // removing db keeps the type's files and removing db3 afterwards deletes them.
  for (const QString &Name : Names)
    TypeStillUsed = TypeStillUsed || FirstMimeTypeOf(Packages.filePath(Name)) == MimeType;
  const QString TypeName = FileTypeNameOfMimeType(MimeType);
  // A foreign or unreadable MIME type gives an empty name, which is not valid, so only the
  // extension package is deleted then.
  if (!TypeStillUsed && IsValidFileTypeName(TypeName)) {
    DeleteFileIfPresent(FileTypePackagePath(TypeName));
    DeleteFileIfPresent(ApplicationsFolder() + QLatin1Char('/') + FileTypeDesktopId(TypeName));
    UpdateMimeAppsList(MimeType, FileTypeDesktopId(TypeName), false);
  }
  RunUpdateMimeDatabase();
}

void GetRegisteredExtensions(QStringList &List, const QString &ExePath, const QString &FileTypeName) {
  List.clear();
  if (ExePath.isEmpty())
    return;
  QString Packages;
  QString Applications;
  QStringList MimeApps;
  try {
    Packages = PackagesFolder();
    Applications = ApplicationsFolder();
    MimeApps = ReadLines(MimeAppsListPath());
  } catch (const ECustomException &) {
    return;
  }
  const QString Program = CleanAbsolutePath(ExePath);
  // Remembers the verdict for each MIME type, because reaching it reads a desktop entry from disk
  // and several globs can share a type.
  QHash<QString, bool> OpensWithProgram;
  auto IsOurs = [&](const QString &MimeType) {
    const auto Known = OpensWithProgram.constFind(MimeType);
    if (Known != OpensWithProgram.cend())
      return *Known;
    bool Ours = false;
    const QStringList Defaults =
        SectionValue(MimeApps, DefaultApplicationsSection(), MimeType).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Only the first default decides; later ones are fallbacks. An id with a slash is not
    // followed, as it could lead out of the applications folder.
    if (!Defaults.isEmpty() && !Defaults.first().contains(QLatin1Char('/'))) {
      const QStringList Entry = ReadLines(Applications + QLatin1Char('/') + Defaults.first().trimmed());
      const QString Target =
          DesktopExecProgram(SectionValue(Entry, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
      Ours = !Target.isEmpty() && CleanAbsolutePath(Target) == Program;
    }
    OpensWithProgram.insert(MimeType, Ours);
    return Ours;
  };

  const QDir Dir(Packages);
  const QStringList Names = Dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
  for (const QString &Name : Names) {
    for (const TGlob &Glob : ReadPackageGlobs(Dir.filePath(Name))) {
      if (!FileTypeName.isEmpty() && Glob.MimeType.compare(FileTypeMimeType(FileTypeName), Qt::CaseInsensitive) != 0)
        continue;
      // The duplicate test comes first because it needs no file access. An extension whose type
      // belongs to another program is not recorded, so a later package can still add it.
      if (List.contains(Glob.Extension, Qt::CaseInsensitive) || !IsOurs(Glob.MimeType))
        continue;
      List.append(Glob.Extension);
    }
  }
}
