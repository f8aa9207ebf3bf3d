/*
 * Checks the reading of INI files: real files are written to a temporary directory, opened and
 * queried for integers, booleans and strings. Whatever cannot be found or converted gives the
 * default passed by the caller, so the tables choose defaults that reveal which of the two came
 * back. A file that cannot be read is no error either: it acts as an empty one and reports that it
 * was not loaded.
 */
#include "Platform.IniFiles.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gathers the awkward cases in one file: a UTF-8 mark before the first section, both kinds of line
// end, blanks around names, comments containing "=", and a section that appears twice in different
// case.
constexpr char SampleIni[] = "\xEF\xBB\xBF[First]\r\n"
                               "A=5\r\n"
                               "; a comment = 1\r\n"
                               "# another = 1\r\n"
                               "\r\n"
                               "  [ Settings ]  \r\n"
                               "  Portable = 1 \r\n"
                               "Name = \"quoted value\"\r\n"
                               "Bare\r\n"
                               "[Log]\n"
                               "Enabled=yes\n"
                               "Cached=2\n"
                               "Neg=-3\n"
                               "Plus=+4\n"
                               "Big=99999999999\n"
                               "Inner=1 2\n"
                               "Hex=0x10\n"
                               "Empty=\n"
                               "[LOG]\n"
                               "cached=0\n"
                               "Extra=7\n";

} // namespace

TEST(IniFile, ReadsSectionsAndKeysIgnoringCase) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Path = Dir.filePath(QStringLiteral("app.ini"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, SampleIni));
  const TIniFile Ini(Path);
  EXPECT_TRUE(Ini.Loaded());

  struct Case {
    const char *Name;
    const char *Section;
    const char *Key;
    int Default;
    int Expected;
  };
  // Where a number is expected from the file, the default differs from it. "Cached" is 2 in the
  // first Log section and 0 in the repeated one, so 2 proves that the first wins, while "Extra"
  // shows that the repeated section still adds keys.
  const Case Cases[] = {
      {"FirstLineAfterBom", "First", "A", 0, 5},
      {"SectionAndKeyAnyCase", "settings", "PORTABLE", 0, 1},
      {"NotAnIntegerGivesDefault", "Log", "Enabled", 9, 9},
      {"FirstOccurrenceWins", "log", "cached", 0, 2},
      {"NegativeNumber", "Log", "Neg", 0, -3},
      {"PlusSign", "Log", "Plus", 0, 4},
      {"TooBigGivesDefault", "Log", "Big", 8, 8},
      {"BlankInsideGivesDefault", "Log", "Inner", 8, 8},
      {"HexIsNotDecimal", "Log", "Hex", 8, 8},
      {"EmptyValueGivesDefault", "Log", "Empty", 8, 8},
      {"RepeatedSectionContinues", "Log", "Extra", 0, 7},
      {"CommentIsNoKey", "First", "; a comment", 6, 6},
      {"MissingKey", "Log", "Nothing", 6, 6},
      {"MissingSection", "Nothing", "A", 6, 6},
      {"LineWithoutEquals", "Settings", "Bare", 6, 6},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Ini.ReadInteger(QString::fromLatin1(C.Section), QString::fromLatin1(C.Key), C.Default), C.Expected);
  }

  // The surrounding quotes are not part of the value.
  EXPECT_EQ(Ini.ReadString(QStringLiteral("SETTINGS"), QStringLiteral("name"), QString()),
            QStringLiteral("quoted value"));
  // A key with nothing after "=" exists, so ReadString gives the empty text and not "d".
  // ReadInteger found no number there and fell back to its default.
  EXPECT_TRUE(Ini.ValueExists(QStringLiteral("log"), QStringLiteral("EMPTY")));
  EXPECT_EQ(Ini.ReadString(QStringLiteral("Log"), QStringLiteral("Empty"), QStringLiteral("d")), QString());
  EXPECT_TRUE(Ini.SectionExists(QStringLiteral("first")));
  EXPECT_FALSE(Ini.SectionExists(QStringLiteral("Nothing")));
}

TEST(IniFile, BooleansAreIntegers) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Path = Dir.filePath(QStringLiteral("app.ini"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, "[S]\nOff=0\nOn=1\nTwo=2\nMinus=-1\nWord=yes\nTrue=true\n"));
  const TIniFile Ini(Path);

  struct Case {
    const char *Key;
    bool Default;
    bool Expected;
  };
  // Any non-zero integer is true, even -1. Words are not understood: "yes" appears with both
  // defaults and returns each of them, and "true" stays false.
  const Case Cases[] = {
      {"Off", true, false},  {"On", false, true},   {"Two", false, true},    {"Minus", false, true},
      {"Word", false, false}, {"Word", true, true}, {"True", false, false}, {"Missing", true, true},
  };
  for (const Case &C : Cases) {
    // The default is part of the label because the key alone would not tell the two "Word" rows
    // apart.
    SCOPED_TRACE(std::string(C.Key) + (C.Default ? " default on" : " default off"));
    EXPECT_EQ(Ini.ReadBool(QStringLiteral("s"), QString::fromLatin1(C.Key), C.Default), C.Expected);
  }
}

TEST(IniFile, MissingOrUnreadableFileGivesDefaults) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  // The three names are an empty one, a file that does not exist and a directory, which exists but
  // cannot be read as a file.
  const QString Names[] = {QString(), Dir.filePath(QStringLiteral("absent.ini")), Dir.path()};
  for (const QString &Name : Names) {
    SCOPED_TRACE(Name.toStdString());
    const TIniFile Ini(Name);
    EXPECT_FALSE(Ini.Loaded());
    EXPECT_EQ(Ini.ReadInteger(QStringLiteral("Log"), QStringLiteral("Enabled"), 3), 3);
    EXPECT_TRUE(Ini.ReadBool(QStringLiteral("Log"), QStringLiteral("Cached"), true));
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Log"), QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
  }
}
