// A small read-only INI-file reader with case-insensitive section and key names.
#pragma once

#include <QHash>
#include <QString>

/// Reads an INI file once, at construction, and answers look-ups from memory. Section and key names compare
/// without regard to ASCII case; the first occurrence of a key in a section wins (a repeated section header
/// continues the same section). Tolerated: a UTF-8 byte-order mark, CR LF or LF line ends, blanks around
/// names, "=" and values, lines starting with ";" or "#" (comments), and one pair of matching double or single
/// quotes around a value (removed). Lines that are neither a "[section]" header nor "key=value" are ignored.
/// A missing, unreadable or non-regular file reads as empty, so every look-up gives its default. Never throws
/// on file problems; the object is immutable after construction and may be read from any thread.
class TIniFile {
public:
  /// Loads FileName. An empty name gives an empty file.
  explicit TIniFile(const QString &FileName);

  /// The file name given at construction.
  const QString &FileName() const { return FFileName; }

  /// True when the file was read (it exists, is a regular file and could be opened).
  bool Loaded() const { return FLoaded; }

  /// True when Section exists (it may have no keys).
  bool SectionExists(const QString &Section) const;
  /// True when Key exists in Section.
  bool ValueExists(const QString &Section, const QString &Key) const;

  /// The value of Key in Section, or Default when the section or key is missing.
  QString ReadString(const QString &Section, const QString &Key, const QString &Default) const;
  /// The value of Key read as a decimal integer (optional sign, blanks around it allowed), or Default when the
  /// key is missing, the value is not an integer or it does not fit in an int.
  int ReadInteger(const QString &Section, const QString &Key, int Default) const;
  /// `ReadInteger(Section, Key, Default ? 1 : 0) != 0`: any non-zero integer is on, a value that is not an
  /// integer gives Default.
  bool ReadBool(const QString &Section, const QString &Key, bool Default) const;

private:
  void Parse(const QString &Text);

  QString FFileName;
  bool FLoaded = false;
  /// Lower-cased (ASCII) section name -> lower-cased key -> value.
  QHash<QString, QHash<QString, QString>> FSections;
};
