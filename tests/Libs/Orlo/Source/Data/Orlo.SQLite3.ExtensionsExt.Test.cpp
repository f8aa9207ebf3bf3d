/*
 * Checks the list variant that accepts duplicates: Assign makes independent copies without the
 * module handle, and the JSON form can be read back even under another type name.
 */
#include "Orlo.SQLite3.ExtensionsExt.h"

#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ExtensionListExt, AssignCopiesEveryExtensionInOrder) {
  TExtensionList Source;
  Source.Add(std::make_unique<TSQLiteExtension>(QStringLiteral("/lib/b.so"), QStringLiteral("b_init"), true));
  Source.Add(std::make_unique<TSQLiteExtension>(QStringLiteral("/lib/a.so"), QString(), false));
  Source.Items(0)->ExtensionHandle = &Source;

  TExtensionListExt List;
  // Assign has to drop this entry, otherwise the count below would be 3.
  List.Add(std::make_unique<TSQLiteExtension>(QStringLiteral("/lib/old.so"), QString(), true));
  List.Assign(Source);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(0)->FileName(), QStringLiteral("/lib/b.so"));
  EXPECT_EQ(List.Items(0)->EntryPoint(), QStringLiteral("b_init"));
  EXPECT_TRUE(List.Items(0)->Auto());
  EXPECT_EQ(List.Items(0)->ExtensionHandle, nullptr);
  EXPECT_EQ(List.Items(1)->FileName(), QStringLiteral("/lib/a.so"));
  EXPECT_FALSE(List.Items(1)->Auto());
  // Different addresses show that the entries were copied, so each list can own its own.
  EXPECT_NE(List.Items(0), Source.Items(0));

  // An empty source empties the target.
  List.Assign(TExtensionList());
  EXPECT_EQ(List.Count(), 0);
}

TEST(ExtensionListExt, KeepsDuplicatesAndReadsUnderAnyType) {
  TExtensionListExt List;
  List.Add(std::make_unique<TSQLiteExtension>(QStringLiteral("/lib/a.so"), QString(), true));
  List.Add(std::make_unique<TSQLiteExtension>(QStringLiteral("/lib/a.so"), QString(), true));
  QString Text = TSerializer::ObjectToJSONString(&List);
  EXPECT_TRUE(Text.startsWith(QStringLiteral("{\"Type\":\"TExtensionListExt\",")));

  // Only the type name in the text changes. The reader goes by the class of the object it fills,
  // so both entries arrive, equal to the originals.
  Text.replace(QStringLiteral("TExtensionListExt"), QStringLiteral("TSomeOtherList"));
  TExtensionListExt Read;
  TSerializer::JSONStringToObject(Text, &Read);
  EXPECT_EQ(Read.Count(), 2);
  EXPECT_TRUE(SameObject(&List, &Read));
  EXPECT_NE(GetClass(u"TExtensionListExt"), nullptr);
}
