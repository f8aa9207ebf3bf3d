/*
 * Tells the kind of a file from its extension, ignoring letter case, and for databases looks
 * further when the extension does not settle it. The kind tests share one extension reader. The
 * database test tries the fixed extensions, then those associated with the program, and last the
 * SQLite version found for the file.
 */
#include "Tessera.FileKinds.h"

#include "Tessera.Tools.h"

#include "Orlo.SQLite3.Database.h"
#include "Orlo.System.StartupFile.h"

#include <QStringList>

namespace {
bool HasExtension(const QString &FileName, QLatin1String Extension) {
  return FileKindExtension(FileName).compare(Extension, Qt::CaseInsensitive) == 0;
}
} // namespace

QString FileKindExtension(const QString &FileName) {
  const qsizetype Dot = FileName.lastIndexOf(QLatin1Char('.'));
  // A dot before the last slash belongs to a folder: in "/data.d/file" the dot is at 5 and the
  // slash at 7, so there is no extension. "a/b.tar.gz" gives ".gz", and "/home/.db" gives ".db".
  if (Dot < 0 || Dot < FileName.lastIndexOf(QLatin1Char('/')))
    return QString();
  return FileName.mid(Dot);
}

bool IsSQLFile(const QString &FileName) { return HasExtension(FileName, QLatin1String(".sql")); }
bool IsPasFile(const QString &FileName) { return HasExtension(FileName, QLatin1String(".pas")); }
bool IsLuaFile(const QString &FileName) { return HasExtension(FileName, QLatin1String(".lua")); }
bool IsCSVFile(const QString &FileName) { return HasExtension(FileName, QLatin1String(".csv")); }
bool IsTSVFile(const QString &FileName) { return HasExtension(FileName, QLatin1String(".tsv")); }

bool IsDatabaseFile(const QString &FileName) {
  for (QLatin1String Known : {QLatin1String(".db3"), QLatin1String(".db"), QLatin1String(".sqlite")})
    if (HasExtension(FileName, Known))
      return true;
  const QString Extension = FileKindExtension(FileName);
  if (!Extension.isEmpty()) {
    QStringList Associated;
    GetAssociatedExtensions(Associated, ExecutableFileName());
    if (Associated.contains(Extension, Qt::CaseInsensitive))
      return true;
  }
  // This lets a version 3 database with an unfamiliar extension, or none, still count as a
  // database.
  return TDLSQLiteDatabase::GetSQLiteFileVersion(FileName) == 3;
}
