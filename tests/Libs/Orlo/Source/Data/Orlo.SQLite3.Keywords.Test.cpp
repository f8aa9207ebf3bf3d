/*
 * Checks the SQLite keyword list as a built-in set, as a list filled by hand and as the shared
 * list that follows the loaded engine. Loading an engine can replace the shared words and
 * unloading brings the built-in ones back, so tests that rely on the starting state load the
 * defaults first. IsPlainIdentifier answers from the same shared list, and its results change
 * along with it.
 */
#include "Orlo.SQLite3.Keywords.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace SQLiteTestLibraries;

TEST(SQLiteKeywords, BuiltInWordsAreSortedAndUnique) {
  EXPECT_EQ(DefaultSQLiteKeywords().size(), 147);
  EXPECT_EQ(QSet<QString>(DefaultSQLiteKeywords().begin(), DefaultSQLiteKeywords().end()).size(), 147);
  LoadDefaultKeywords();
  const TSQLiteKeywordList &List = SQLiteKeywords();
  ASSERT_EQ(List.Count(), 147);
  EXPECT_EQ(List.Strings(0), QStringLiteral("ABORT"));
  EXPECT_EQ(List.Strings(146), QStringLiteral("WITHOUT"));
  // The strict comparison also rules out words that differ only in case, which the set above would
  // count as two.
  for (qsizetype Index = 1; Index < List.Count(); ++Index)
    EXPECT_LT(CompareTextAscii(List.Strings(Index - 1), List.Strings(Index)), 0) << List.Strings(Index).toStdString();
  EXPECT_TRUE(List.Contains(QStringLiteral("select")));
  EXPECT_TRUE(List.Contains(QStringLiteral("RowId")));
  EXPECT_TRUE(List.Contains(QStringLiteral("STORED")));
  EXPECT_FALSE(List.Contains(QStringLiteral("RETURNING")));
  EXPECT_FALSE(List.Contains(QString()));
}

TEST(SQLiteKeywords, ListKeepsOrderAndIgnoresDuplicates) {
  TSQLiteKeywordList List;
  // Position is what Add returns: the place of the new word, or of the equal word already there.
  // "MATCH" gets 1 because "match" was moved there when "ABORT" went in before it.
  const struct {
    const char *Word;
    qsizetype Position;
  } Cases[] = {{"match", 0},        {"ABORT", 0},   {"Zebra", 2},   {"MATCH", 1},
               {"current_date", 1}, {"CURRENT", 1}, {"CURRENTA", 3}, {"CURRENT_B", 2}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Word);
    EXPECT_EQ(List.Add(QString::fromLatin1(Case.Word)), Case.Position);
  }
  // The order is that of CompareTextAscii, which folds to lower case: "_" sorts before the letters.
  EXPECT_EQ(List.Words(), (QStringList{QStringLiteral("ABORT"), QStringLiteral("CURRENT"),
                                       QStringLiteral("CURRENT_B"), QStringLiteral("current_date"),
                                       QStringLiteral("CURRENTA"), QStringLiteral("match"), QStringLiteral("Zebra")}));
  EXPECT_EQ(List.IndexOf(QStringLiteral("MATCH")), 5);
  EXPECT_EQ(List.IndexOf(QStringLiteral("current_b")), 2);
  EXPECT_EQ(List.IndexOf(QStringLiteral("currenta")), 4);
  // The beginning of a word is not a match.
  EXPECT_EQ(List.IndexOf(QStringLiteral("matc")), -1);
}

TEST(SQLiteKeywords, LoadedLibraryWordsReplaceTheBuiltInOnes) {
  LoadDefaultKeywords();
  {
    TSQLite3Driver Driver;
    ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
    const TSQLiteKeywordList &List = SQLiteKeywords();
    EXPECT_EQ(List.Count(), Driver.sqlite3_keyword_count());
    EXPECT_TRUE(List.Contains(QStringLiteral("returning")));
    // ROWID is one of the built-in words but not one of this engine's, and RETURNING is the
    // reverse, so the pair shows which set is active.
    EXPECT_FALSE(List.Contains(QStringLiteral("ROWID")));
    for (qsizetype Index = 1; Index < List.Count(); ++Index)
      EXPECT_LT(CompareTextAscii(List.Strings(Index - 1), List.Strings(Index)), 0);
    // Whether a name may stand bare follows the loaded engine's words.
    EXPECT_FALSE(IsPlainIdentifier(QStringLiteral("Returning")));
    EXPECT_TRUE(IsPlainIdentifier(QStringLiteral("rowid")));

    Driver.sqlite3drv_unload_library();
    EXPECT_EQ(SQLiteKeywords().Count(), 147);
    EXPECT_TRUE(SQLiteKeywords().Contains(QStringLiteral("ROWID")));
    EXPECT_TRUE(IsPlainIdentifier(QStringLiteral("Returning")));
    EXPECT_FALSE(IsPlainIdentifier(QStringLiteral("rowid")));
  }
  // With this engine loaded the list still holds the built-in words, ROWID among them.
  if (HasSQLCipher()) {
    TSQLite3Driver Driver;
    ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLCipher()));
    EXPECT_EQ(SQLiteKeywords().Count(), 147);
    EXPECT_TRUE(SQLiteKeywords().Contains(QStringLiteral("ROWID")));
  }
}
