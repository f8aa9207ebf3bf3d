/*
 * Checks the text form in which a TClipObjects, a database alias with a list of items, is written
 * and read back. The writer is compared byte for byte, then writer and reader are run against each
 * other, and finally the reader is given text it must refuse. A refusal is a null result, not an
 * exception.
 */
#include "Orlo.ClipObjects.h"

#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TClipObjects> Make(const QString &Alias, const QStringList &Items) {
  auto Objects = std::make_unique<TClipObjects>();
  Objects->SetDatabaseAlias(Alias);
  Objects->Items()->SetLines(Items);
  return Objects;
}

TEST(ClipObjects, WritesTheTextualComponentForm) {
  // Quotes, control characters and characters outside ASCII leave the quoted run and become # with
  // their decimal code: the apostrophe is #39, "Ä" is #196 and the tab is #9.
  const auto Objects = Make("Main db", {"t1", "it's", QString::fromUtf8("Äx\t")});
  EXPECT_EQ(ClipObjectsToText(*Objects), QByteArray("object TClipObjects\r\n"
                                                    "  DatabaseAlias = 'Main db'\r\n"
                                                    "  Items.Strings = (\r\n"
                                                    "    't1'\r\n"
                                                    "    'it'#39's'\r\n"
                                                    "    #196'x'#9)\r\n"
                                                    "end\r\n"));
  // An empty alias and an empty list are not written at all.
  EXPECT_EQ(ClipObjectsToText(TClipObjects()), QByteArray("object TClipObjects\r\nend\r\n"));
}

TEST(ClipObjects, SplitsStringsLongerThan64CharactersOverLines) {
  // An item of exactly 64 characters stays on one line. This one has 67, so it starts on a line of
  // its own and is split into 64 and 3 characters joined by " +".
  const QString Long = QString(64, 'a') + QString(3, 'b');
  const auto Objects = Make("", {QString(64, 'c'), Long});
  EXPECT_EQ(ClipObjectsToText(*Objects), QByteArray("object TClipObjects\r\n"
                                                    "  Items.Strings = (\r\n"
                                                    "    '" + QByteArray(64, 'c') + "'\r\n"
                                                    "    \r\n"
                                                    "      '" + QByteArray(64, 'a') + "' +\r\n"
                                                    "      'bbb')\r\n"
                                                    "end\r\n"));
}

TEST(ClipObjects, RoundTripKeepsAliasAndItems) {
  // Covers duplicate and empty items, long text outside ASCII, an apostrophe after two full runs
  // of 64 characters (129 = 2 * 64 + 1), and the lowest and highest UTF-16 code units.
  const QStringList Cases[] = {
      {"t"},
      {"a", "a", ""},
      {QString(200, QChar(0x4E2D)), QString::fromUtf8("x'y\"z"), QString(129, 'q') + "'"},
      {QString(QChar(0)), QString(QChar(127)), QString(QChar(0xFFFF))},
  };
  for (const QStringList &Items : Cases) {
    const auto Objects = Make(QString(70, '\''), Items);
    const auto Back = ClipObjectsFromText(ClipObjectsToText(*Objects));
    // Ends the test on a refusal, since Back is dereferenced below.
    ASSERT_TRUE(Back) << ClipObjectsToText(*Objects).constData();
    EXPECT_EQ(Back->DatabaseAlias(), Objects->DatabaseAlias());
    EXPECT_EQ(Back->Items()->Lines(), Items);
  }
}

TEST(ClipObjects, RefusesAnythingButItsOwnForm) {
  // Each text breaks one rule, such as a foreign class, a named object, an unknown or repeated
  // property, an unclosed list or string, a code above 65535, a "+" with nothing after it, text
  // after the end, or a missing end.
  const QByteArray Refused[] = {
      "object TForm1\r\nend\r\n",
      "object X: TClipObjects\r\nend\r\n",
      "object TClipObjects\r\n  Name = 'x'\r\nend\r\n",
      "object TClipObjects\r\n  Items.Strings = (\r\n    't1'\r\nend\r\n",
      "object TClipObjects\r\n  Items.Strings = (\r\n    't1)\r\nend\r\n",
      "object TClipObjects\r\n  Items.Strings = (\r\n    #65536)\r\nend\r\n",
      "object TClipObjects\r\n  Items.Strings = (\r\n    'a' +)\r\nend\r\n",
      "object TClipObjects\r\n  DatabaseAlias = 'a'\r\n  DatabaseAlias = 'b'\r\nend\r\n",
      "object TClipObjects\r\nend\r\nobject TClipObjects\r\nend\r\n",
      "object TClipObjects\r\n  DatabaseAlias = '\x01'\r\nend\r\n",
      "object TClipObjects",
      "",
  };
  for (const QByteArray &Text : Refused)
    EXPECT_FALSE(ClipObjectsFromText(Text)) << Text.constData();
}

TEST(ClipObjects, RefusesOversizedContent) {
  QStringList Many;
  for (int I = 0; I < MaxClipObjectsItems; ++I)
    Many << "a";
  QByteArray Text = ClipObjectsToText(*Make("", Many));
  // Makes sure that the list at its item limit is also within the text limit, so the refusal of
  // one more item below points to the count.
  ASSERT_LE(Text.size(), MaxClipObjectsText);
  ASSERT_TRUE(ClipObjectsFromText(Text));
  EXPECT_EQ(ClipObjectsFromText(Text)->Items()->Count(), MaxClipObjectsItems);
  Many << "a";
  EXPECT_FALSE(ClipObjectsFromText(ClipObjectsToText(*Make("", Many))));

  // The alias alone has as many characters as the whole text may have, so the quotes and keywords
  // around it push the text over the limit with only one item.
  const QByteArray Huge = ClipObjectsToText(*Make(QString(MaxClipObjectsText, 'x'), {"t"}));
  EXPECT_FALSE(ClipObjectsFromText(Huge));
}

} // namespace

namespace {

TEST(ClipObjects, IsCreatableByName) { EXPECT_EQ(FindClass(u"TClipObjects"), &TClipObjects::staticMetaObject); }

} // namespace
