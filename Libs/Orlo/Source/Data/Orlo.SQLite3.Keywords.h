// The process-wide list of SQL keywords: the loaded library's words, or the built-in ones.
#pragma once

#include "Platform.SysUtils.h" // CompareTextAscii: the order of the list

#include <QString>
#include <QStringList>
#include <QStringView>

#include <shared_mutex>

/// A sorted list of words without duplicates. Words compare with `CompareTextAscii` (ASCII letter case ignored,
/// so a Turkish locale cannot break `insert` = `INSERT`); the spelling first added is kept. `Count`,
/// `Contains`, `IndexOf`, `Add`, `Assign` and `Clear` may be called from any thread; `Strings` and `Words` hand
/// out references and belong to the thread that changes the list.
class TSQLiteKeywordList {
public:
  /// The number of words.
  qsizetype Count() const;
  /// The word at Index in sorted order; Index must lie in 0 .. Count - 1 (assertion).
  const QString &Strings(qsizetype Index) const;
  /// All words in sorted order.
  const QStringList &Words() const { return FWords; }
  /// True when Word is in the list (ASCII case ignored). An empty Word is never found.
  bool Contains(QStringView Word) const { return IndexOf(Word) >= 0; }
  /// The position of Word in sorted order (ASCII case ignored), or -1.
  qsizetype IndexOf(QStringView Word) const;
  /// Inserts Word in sorted order and returns its position; a word already present (ASCII case ignored) is
  /// not added again and its present position is returned.
  qsizetype Add(const QString &Word);
  /// Replaces the words with Words in one step (readers on other threads see the old or the new list, never
  /// a part); duplicates (ASCII case ignored) keep their first spelling.
  void Assign(const QStringList &Words);
  /// Removes every word.
  void Clear();

private:
  /// The first position whose word is not below Word.
  qsizetype LowerBound(QStringView Word) const;
  qsizetype InsertSorted(const QString &Word);

  QStringList FWords;
  mutable std::shared_mutex FLock;
};

/// The process-wide keyword list, read by the SQL language layer and the editors (for instance to decide
/// whether an identifier needs quoting). Filled with the 147 built-in words on first use, so it is never
/// empty; a library load replaces them with the library's own words (`TSQLite3Driver::AfterLoadLibrary`) and
/// the unload of that library brings the built-in words back. It is changed on the main thread only; its
/// look-ups (`Contains`, `IndexOf`, `Count`) may come from any thread. Never destroyed, so a driver held in a
/// static object may still restore the built-in words at exit.
TSQLiteKeywordList &SQLiteKeywords();

/// Clears `SQLiteKeywords` and fills it with the 147 built-in words (upper case, sorted), in one step. Main
/// thread.
void LoadDefaultKeywords();

/// True when Word (ASCII case ignored) is a keyword of the loaded engine: a word of `SQLiteKeywords`, which
/// holds the library's own words when it has a keyword interface, else the built-in ones. Such a word is
/// never written as a bare name. Any thread.
bool IsSQLiteKeyword(QStringView Word);

/// The 147 built-in words, in the order they are written down (unsorted).
const QStringList &DefaultSQLiteKeywords();
