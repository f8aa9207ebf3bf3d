// The process-wide list of SQL keywords: the loaded library's words, or the built-in ones.
#pragma once

#include "Platform.SysUtils.h" // CompareTextAscii: the order of the list

#include <QString>
#include <QStringList>

/// A sorted list of words without duplicates. Words compare with `CompareTextAscii` (ASCII letter case ignored,
/// so a Turkish locale cannot break `insert` = `INSERT`); the spelling first added is kept. Not thread-safe.
class TSQLiteKeywordList {
public:
  /// The number of words.
  qsizetype Count() const { return FWords.size(); }
  /// The word at Index in sorted order; Index must lie in 0 .. Count - 1 (assertion).
  const QString &Strings(qsizetype Index) const;
  /// All words in sorted order.
  const QStringList &Words() const { return FWords; }
  /// True when Word is in the list (ASCII case ignored). An empty Word is never found.
  bool Contains(const QString &Word) const { return IndexOf(Word) >= 0; }
  /// The position of Word in sorted order (ASCII case ignored), or -1.
  qsizetype IndexOf(const QString &Word) const;
  /// Inserts Word in sorted order and returns its position; a word already present (ASCII case ignored) is
  /// not added again and its present position is returned.
  qsizetype Add(const QString &Word);
  /// Removes every word.
  void Clear() { FWords.clear(); }

private:
  /// The first position whose word is not below Word.
  qsizetype LowerBound(const QString &Word) const;

  QStringList FWords;
};

/// The process-wide keyword list, read by the SQL language layer and the editors (for instance to decide
/// whether an identifier needs quoting). Filled with the 147 built-in words on first use, so it is never
/// empty; a library load replaces them with the library's own words (`TSQLite3Driver::AfterLoadLibrary`) and
/// the unload of that library brings the built-in words back. Main thread only.
TSQLiteKeywordList &SQLiteKeywords();

/// Clears `SQLiteKeywords` and fills it with the 147 built-in words (upper case, sorted). Main thread.
void LoadDefaultKeywords();

/// The 147 built-in words, in the order of the built-in list (not sorted).
const QStringList &DefaultSQLiteKeywords();
