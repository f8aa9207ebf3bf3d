/*
 * Checks how texts are translated: small language files written to temporary folders, or text
 * passed in directly, fill a TLocalizer, and the tests compare what comes back. Lookup shows what
 * is stored for one language and answers nullopt when there is nothing, while Localize follows
 * FCurrentLanguage, applies the fallbacks for missing texts and fills in arguments. Most tests
 * build their own localizer. The Res test works on the shared one, so it has to put the language
 * back to English at its end.
 */
#include "Orlo.Localization.h"

#include "BindingTestSupport.h"

#include "Orlo.System.StartupFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using BindingTest::RaisedMessage;
using BindingTest::TLogCapture;

namespace {

// Joins the pieces as raw bytes with CRLF line ends, so a text outside ASCII must already be UTF-8
// encoded by the caller. The pair {"Open", "Openen"} becomes "TextID=Open\r\nText=Openen\r\n".
// Pairs are written in the given order and repeated identifiers are kept, which the duplicate test
// depends on.
QByteArray LanguageFile(const char *Language, const QList<QPair<const char *, const char *>> &Texts) {
  QByteArray Bytes = QByteArrayLiteral("; a comment\r\nLanguage=") + Language + "\r\n\r\n";
  for (const auto &Text : Texts)
    Bytes += QByteArrayLiteral("TextID=") + Text.first + "\r\nText=" + Text.second + "\r\n";
  return Bytes;
}

} // namespace

TEST(Localizer, MainMenuInEveryLanguageSituation) {
  struct Case {
    const char *Name;
    QString Current;
    bool GermanFile;
    bool EnglishFile;
    QString Expected;
  };
  // A text known in neither language comes out in capitals between ### marks. One found only in
  // the English file comes out in capitals without marks. The exact name "English" needs no file,
  // because the identifier itself is the answer, but "english" in lower case does not get that
  // treatment and ends up marked.
  const Case Cases[] = {
      {"Translated", QStringLiteral("German"), true, true, QStringLiteral("Hauptmenü")},
      {"EnglishFileOnly", QStringLiteral("German"), false, true, QStringLiteral("MAIN MENU")},
      {"Nowhere", QStringLiteral("German"), false, false, QStringLiteral("###MAIN MENU###")},
      {"LowerCaseEnglish", QStringLiteral("english"), false, false, QStringLiteral("###MAIN MENU###")},
      {"English", QStringLiteral("English"), false, false, QStringLiteral("Main Menu")},
      {"EnglishWithFile", QStringLiteral("English"), true, true, QStringLiteral("Main menu")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new folder for each case keeps the files of an earlier case from supplying a text that
    // this case expects to be absent.
    QTemporaryDir Folder;
    if (C.GermanFile)
      TestSupport::WriteFile(Folder.filePath(QStringLiteral("german.lng")),
                             LanguageFile("German", {{"Main Menu", "Hauptmen\xc3\xbc"}}));
    if (C.EnglishFile)
      TestSupport::WriteFile(Folder.filePath(QStringLiteral("english.lng")),
                             LanguageFile("English", {{"Main Menu", "Main menu"}}));
    TLocalizer Localizer;
    Localizer.LoadLanguages({Folder.path()});
    Localizer.FCurrentLanguage = C.Current;
    EXPECT_EQ(Localizer.Localize(QStringLiteral("Main Menu")), C.Expected);
  }
}

TEST(Localizer, ReadsValuesAsTheFileFormatSays) {
  TLocalizer Localizer;
  // Only the first Language line counts. Identifiers and plain texts lose their outer blanks,
  // while quotes protect the blank in " gardé". The bare "Text" line uses up the identifier
  // NoEquals, so the last Text line has nothing to attach to.
  Localizer.LoadLanguageText(QStringLiteral("Language=French\n"
                                            "Language=Spanish\n"
                                            "TextID=  Quoted  \n"
                                            "Text=\" gardé\"\n"
                                            "TextID=Plain\n"
                                            "Text=   perdu   \n"
                                            "TextID=Indented\n"
                                            "  Text=ignoré\n"
                                            "Text=\"\"\n"
                                            "TextID=NoEquals\n"
                                            "Text\n"
                                            "text=lower case is no text line\n"
                                            "Text=without identifier\n"));
  // The language is given as "french" and the identifier below as "PLAIN": neither part of the key
  // depends on case.
  EXPECT_EQ(Localizer.Lookup(QStringLiteral("Quoted"), QStringLiteral("french")), QStringLiteral(" gardé"));
  EXPECT_EQ(Localizer.Lookup(QStringLiteral("PLAIN"), QStringLiteral("French")), QStringLiteral("perdu"));
  // The indented line is ignored, so the next Text line answers "Indented" with an empty (unstored) text.
  EXPECT_EQ(Localizer.Lookup(QStringLiteral("Indented"), QStringLiteral("French")), std::nullopt);
  EXPECT_EQ(Localizer.Lookup(QStringLiteral("NoEquals"), QStringLiteral("French")), std::nullopt);
  EXPECT_EQ(Localizer.Lookup(QStringLiteral("Quoted"), QStringLiteral("Spanish")), std::nullopt);
  // English is listed although the text contains no entry for it; Spanish is absent because its
  // Language line was ignored.
  EXPECT_EQ(Localizer.Languages(), QStringList({QStringLiteral("English"), QStringLiteral("French")}));
}

TEST(Localizer, DuplicatesRaiseAndLoadingGoesOnWithTheNextFile) {
  TLocalizer Localizer;
  Localizer.RegisterText(QStringLiteral("German"), QStringLiteral("Main Menu"), QStringLiteral("Hauptmenü"));
  // The key is compared without regard to case, so "main menu"/"GERMAN" collides with the entry
  // above. The message repeats the spelling of the rejected call, and the first text stays in
  // place.
  EXPECT_EQ(RaisedMessage([&] {
              Localizer.RegisterText(QStringLiteral("GERMAN"), QStringLiteral("main menu"), QStringLiteral("Menü"));
            }),
            QStringLiteral("Text already exists in dictionary: main menu GERMAN"));
  EXPECT_EQ(Localizer.Lookup(QStringLiteral("Main Menu"), QStringLiteral("German")), QStringLiteral("Hauptmenü"));

  QTemporaryDir Folder;
  // The second "Open" ends the reading of this file: "Openen" was stored before it and stays,
  // while "Close" comes after it and is never reached.
  TestSupport::WriteFile(Folder.filePath(QStringLiteral("a.lng")),
                         LanguageFile("Dutch", {{"Open", "Openen"}, {"Open", "Open maken"}, {"Close", "Sluiten"}}));
  TestSupport::WriteFile(Folder.filePath(QStringLiteral("b.lng")), LanguageFile("Italian", {{"Open", "Apri"}}));
  // The content is valid, but the name does not end in .lng, so the folder scan passes it by and
  // Polish is missing from the languages below.
  TestSupport::WriteFile(Folder.filePath(QStringLiteral("c.txt")), LanguageFile("Polish", {{"Open", "Otwórz"}}));
  TLocalizer Loaded;
  // The capture has to exist before loading starts, because LoadLanguages reports the duplicate in
  // the log instead of letting the exception out.
  const TLogCapture Log;
  Loaded.LoadLanguages({Folder.path()});
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("Text already exists in dictionary: Open Dutch")))
      << qPrintable(Log.Text());
  EXPECT_EQ(Loaded.Lookup(QStringLiteral("Open"), QStringLiteral("Dutch")), QStringLiteral("Openen"));
  EXPECT_EQ(Loaded.Lookup(QStringLiteral("Close"), QStringLiteral("Dutch")), std::nullopt);
  EXPECT_EQ(Loaded.Lookup(QStringLiteral("Open"), QStringLiteral("Italian")), QStringLiteral("Apri"));
  EXPECT_EQ(Loaded.Languages(),
            QStringList({QStringLiteral("Dutch"), QStringLiteral("English"), QStringLiteral("Italian")}));
}

TEST(Localizer, DecodesMarkedUtf8AndLegacyFiles) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
  };
  const QString Text = QStringLiteral("Language=German\r\nTextID=Menu\r\nText=Menü\r\n");
  // FF FE marks little-endian UTF-16. utf16() returns code units in the byte order of the machine,
  // so mark and content agree on a little-endian one. Each unit takes two bytes, hence the doubled
  // size.
  QByteArray Utf16 = QByteArray("\xff\xfe", 2);
  Utf16.append(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
  // The letter ü is the byte pair C3 BC in UTF-8 but the single byte FC in Latin-1 and
  // Windows-1252. FC is not valid UTF-8, so the two files without a mark can be told apart by
  // their content.
  const Case Cases[] = {
      {"Utf8", Text.toUtf8()},
      {"Utf8WithMark", QByteArray("\xef\xbb\xbf") + Text.toUtf8()},
      {"Utf16WithMark", Utf16},
      {"Windows1252", Text.toLatin1()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Folder;
    const QString FileName = Folder.filePath(QStringLiteral("german.lng"));
    TestSupport::WriteFile(FileName, C.Bytes);
    TLocalizer Localizer;
    Localizer.LoadLanguageFile(FileName);
    EXPECT_EQ(Localizer.Lookup(QStringLiteral("Menu"), QStringLiteral("German")), QStringLiteral("Menü"));
  }
}

TEST(Localizer, FormatsTranslationsWithCheckedArguments) {
  TLocalizer Localizer;
  // The translation may reorder arguments by index: %1:s takes "t1" first and %0:d takes 12 after
  // it, which gives "t1: 12 Zeilen".
  Localizer.RegisterText(QStringLiteral("German"), QStringLiteral("%d rows in %s"),
                         QStringLiteral("%1:s: %0:d Zeilen"));
  // These two translations do not fit their identifiers: one asks for a second number that the
  // call does not pass, the other wants a number where the call passes a string. Both must end in
  // EConvertError, as it is the translation that is used as the format.
  Localizer.RegisterText(QStringLiteral("German"), QStringLiteral("%d rows"), QStringLiteral("%d Zeilen, %d mehr"));
  Localizer.RegisterText(QStringLiteral("German"), QStringLiteral("Name %s"), QStringLiteral("Name %d"));
  Localizer.FCurrentLanguage = QStringLiteral("German");
  EXPECT_EQ(Localizer.Localize(QStringLiteral("%d rows in %s"), {12, QStringLiteral("t1")}),
            QStringLiteral("t1: 12 Zeilen"));
  EXPECT_EQ(RaisedMessage<EConvertError>([&] { Localizer.Localize(QStringLiteral("%d rows"), {12}); }),
            QStringLiteral("No argument for format '%d'"));
  EXPECT_EQ(RaisedMessage<EConvertError>([&] { Localizer.Localize(QStringLiteral("Name %s"), {QStringLiteral("x")}); }),
            QStringLiteral("Format 'Name %d' invalid or incompatible with argument"));
}

TEST(Localizer, SearchesTheProgramFoldersNeverTheCurrentOne) {
  const QStringList Folders = TLocalizer::LanguageFolders();
  ASSERT_EQ(Folders.size(), 2);
  EXPECT_EQ(Folders.at(0), QDir::cleanPath(ExecutableFolder()));
  EXPECT_TRUE(Folders.at(1).endsWith(QStringLiteral("/share/OrloBindingTests/languages"))) << qPrintable(Folders.at(1));
  // The second condition covers a run started from the program's own folder, where the current
  // folder is rightly in the list.
  EXPECT_FALSE(Folders.contains(QDir::currentPath()) && QDir::currentPath() != QDir::cleanPath(ExecutableFolder()));
}

TEST(Res, PassesLiteralsThroughTheLocalizer) {
  ASSERT_NE(Localizer(), nullptr);
  // The shared localizer is expected to be set to English at this point, so the identifier comes
  // back unchanged.
  EXPECT_EQ(Res(QStringLiteral("All files")), QStringLiteral("All files"));
  Localizer()->RegisterText(QStringLiteral("Klingon"), QStringLiteral("Res test %d"),
                            QStringLiteral("Res tlhIngan %d"));
  Localizer()->FCurrentLanguage = QStringLiteral("Klingon");
  EXPECT_EQ(Res(QStringLiteral("Res test %d"), {5}), QStringLiteral("Res tlhIngan 5"));
  EXPECT_EQ(Res(QStringLiteral("Other")), QStringLiteral("###OTHER###"));
  // Res reads the shared localizer, so leaving Klingon set would give later callers in this
  // process marked texts such as "###OTHER###".
  Localizer()->FCurrentLanguage = QStringLiteral("English");
}
