#include "Orlo.SQLite3.Keywords.h"

const QString &TSQLiteKeywordList::Strings(qsizetype Index) const {
  ORLO_ASSERT(Index >= 0 && Index < FWords.size());
  return FWords.at(Index);
}

qsizetype TSQLiteKeywordList::LowerBound(const QString &Word) const {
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

qsizetype TSQLiteKeywordList::IndexOf(const QString &Word) const {
  if (Word.isEmpty())
    return -1;
  const qsizetype Position = LowerBound(Word);
  if (Position < FWords.size() && CompareTextAscii(FWords.at(Position), Word) == 0)
    return Position;
  return -1;
}

qsizetype TSQLiteKeywordList::Add(const QString &Word) {
  const qsizetype Position = LowerBound(Word);
  if (Position < FWords.size() && CompareTextAscii(FWords.at(Position), Word) == 0)
    return Position;
  FWords.insert(Position, Word);
  return Position;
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
    for (const QString &Word : DefaultSQLiteKeywords())
      Result->Add(Word);
    return Result;
  }();
  return *List;
}

void LoadDefaultKeywords() {
  TSQLiteKeywordList &List = SQLiteKeywords();
  List.Clear();
  for (const QString &Word : DefaultSQLiteKeywords())
    List.Add(Word);
}
