/*
 * Keeps a sorted word list without duplicates and uses it to answer whether an identifier is an
 * SQL keyword. Lookups and insertions share the binary search in LowerBound. Count, IndexOf, Add,
 * Assign and Clear take FLock, while LowerBound and InsertSorted leave locking to their callers.
 * The process-wide list is filled with the built-in words on first use, and LoadDefaultKeywords
 * puts them back.
 */
#include "Orlo.SQLite3.Keywords.h"

#include <mutex>

qsizetype TSQLiteKeywordList::Count() const {
  std::shared_lock Guard(FLock);
  return FWords.size();
}

const QString &TSQLiteKeywordList::Strings(qsizetype Index) const {
  ORLO_ASSERT(Index >= 0 && Index < FWords.size());
  return FWords.at(Index);
}

// With ADD, ALL, AND and the word "all", Middle is first 1, which is not below, so High becomes 1;
// then ADD is below, Low becomes 1 and 1 is returned. The result equals the size when every word
// is below Word, so callers test it before using it as an index.
qsizetype TSQLiteKeywordList::LowerBound(QStringView Word) const {
  qsizetype Low = 0;
  qsizetype High = FWords.size();
  while (Low < High) {
    const qsizetype Middle = Low + (High - Low) / 2;
    if (CompareTextAscii(FWords.at(Middle), Word) < 0)
      Low = Middle + 1;
    else
      High = Middle;
  }
  return Low;
}

qsizetype TSQLiteKeywordList::IndexOf(QStringView Word) const {
  if (Word.isEmpty())
    return -1;
  std::shared_lock Guard(FLock);
  const qsizetype Position = LowerBound(Word);
  if (Position < FWords.size() && CompareTextAscii(FWords.at(Position), Word) == 0)
    return Position;
  return -1;
}

// Takes no lock: Add already holds the exclusive one, and Assign works on a local list.
qsizetype TSQLiteKeywordList::InsertSorted(const QString &Word) {
  const qsizetype Position = LowerBound(Word);
  if (Position < FWords.size() && CompareTextAscii(FWords.at(Position), Word) == 0)
    return Position;
  FWords.insert(Position, Word);
  return Position;
}

qsizetype TSQLiteKeywordList::Add(const QString &Word) {
  std::unique_lock Guard(FLock);
  return InsertSorted(Word);
}

void TSQLiteKeywordList::Assign(const QStringList &Words) {
  // The new list is built aside and swapped in, so readers wait for the swap alone and cannot see
  // a half-filled list.
  TSQLiteKeywordList Sorted;
  for (const QString &Word : Words)
    Sorted.InsertSorted(Word);
  std::unique_lock Guard(FLock);
  FWords.swap(Sorted.FWords);
}

void TSQLiteKeywordList::Clear() {
  std::unique_lock Guard(FLock);
  FWords.clear();
}

// The lists below are never destroyed: a driver held in a static object reloads the built-in words from its
// destructor at exit, which may run after the destructors of function-local statics made later than it.

const QStringList &DefaultSQLiteKeywords() {
  static const QStringList *Words = new QStringList(QStringLiteral(
      "ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYZE AND AS ASC ATTACH AUTOINCREMENT BEFORE BEGIN BETWEEN BY "
      "CASCADE CASE CAST CHECK COLLATE COLUMN COMMIT CONFLICT CONSTRAINT CREATE CROSS CURRENT CURRENT_DATE "
      "CURRENT_TIME CURRENT_TIMESTAMP DATABASE DEFAULT DEFERRABLE DEFERRED DELETE DESC DETACH DISTINCT DO DROP "
      "EACH ELSE END ESCAPE EXCEPT EXCLUDE EXCLUSIVE EXISTS EXPLAIN FAIL FILTER FIRST FOLLOWING FOR FOREIGN FROM "
      "FULL GENERATED GLOB GROUP GROUPS HAVING IF IGNORE IMMEDIATE IN INDEX INDEXED INITIALLY INNER INSERT "
      "INSTEAD INTERSECT INTO IS ISNULL JOIN KEY LAST LEFT LIKE LIMIT MATCH NATURAL NO NOT NOTHING NOTNULL NULL "
      "NULLS OF OFFSET ON OR ORDER OTHERS OUTER OVER PARTITION PLAN PRAGMA PRECEDING PRIMARY QUERY RAISE RANGE "
      "RECURSIVE REFERENCES REGEXP REINDEX RELEASE RENAME REPLACE RESTRICT RIGHT ROLLBACK ROW ROWS SAVEPOINT "
      "SELECT SET TABLE TEMP TEMPORARY THEN TIES TO TRANSACTION TRIGGER UNBOUNDED UNION UNIQUE UPDATE USING "
      "VACUUM VALUES VIEW VIRTUAL WHEN WHERE WINDOW WITH WITHOUT ROWID STORED")
                                                        .split(QLatin1Char(' ')));
  return *Words;
}

TSQLiteKeywordList &SQLiteKeywords() {
  static TSQLiteKeywordList *List = [] {
    auto *Result = new TSQLiteKeywordList;
    Result->Assign(DefaultSQLiteKeywords());
    return Result;
  }();
  return *List;
}

void LoadDefaultKeywords() { SQLiteKeywords().Assign(DefaultSQLiteKeywords()); }

bool IsSQLiteKeyword(QStringView Word) {
  // Keywords are made of ASCII letters and underscores; anything else is answered without the list.
  if (Word.isEmpty())
    return false;
  // "ORDER2" is answered with false at the digit, before the shared list is touched.
  for (const QChar C : Word) {
    const char16_t U = C.unicode();
    if (!((U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') || U == u'_'))
      return false;
  }
  return SQLiteKeywords().Contains(Word);
}
