/*
 * Checks that remembered databases survive a round trip through JSON, list assignment and cloning,
 * and that their classes can be looked up by name. The tests with data share one helper that
 * builds an entry holding one attached database and one extension, so their expected texts and
 * counts depend on its values. Every test calls InitializeDbCache before it uses the classes. The
 * copy tests change the source afterwards and then look at the copy, which would reveal an item
 * shared by both.
 */
#include "Tessera.DbCache.h"

#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

#include <memory>

using Tessera::DbCache::TDbItem;
using Tessera::DbCache::TDbItemList;

namespace {

// The caller owns the result. The attached item's key and the read-only switch are left unset on
// purpose: the JSON text expects "" and false for them, and CloneIsDeep relies on that empty key.
std::unique_ptr<TDbCacheItem> Remembered() {
  auto Item = std::make_unique<TDbCacheItem>();
  Item->SetFileName(QStringLiteral("/data/shop.db"));
  Item->SetAliasName(QStringLiteral("shop"));
  Item->SetEncryptionKey(QStringLiteral("x'0A0B'"));
  Item->SetLayout(QStringLiteral("layout"));
  auto Attached = std::make_unique<TDbItem>();
  Attached->SetFileName(QStringLiteral("/data/aux.db"));
  Attached->SetAliasName(QStringLiteral("aux"));
  Item->DbItems()->Add(std::move(Attached));
  Item->Extensions()->Add(
      std::make_unique<TSQLiteExtension>(QStringLiteral("/lib/ext.so"), QStringLiteral("ext_init"), false));
  return Item;
}

} // namespace

TEST(DbCache, SettingsFileFormKeepsMemberOrderAndPlainClassNames) {
  InitializeDbCache();
  TDbCache Cache;
  Cache.Add(Remembered());
  const QString Text = TSerializer::ObjectToJSONString(&Cache);
  // The whole text is compared, so reordering, renaming or adding a stored member fails here.
  // Slashes are expected in escaped form, so /data/shop.db is written as \/data\/shop.db.
  EXPECT_EQ(Text, QStringLiteral(
                      "{\"Type\":\"TDbCache\",\"Value\":{\"Items\":[{\"Type\":\"TDbCacheItem\",\"Value\":{"
                      "\"FileName\":\"\\/data\\/shop.db\",\"AliasName\":\"shop\",\"EncryptionKey\":\"x'0A0B'\","
                      "\"OpenReadOnly\":false,"
                      "\"DbItems\":{\"Type\":\"TDbItemList\",\"Value\":{\"Items\":[{\"Type\":\"TDbItem\",\"Value\":{"
                      "\"FileName\":\"\\/data\\/aux.db\",\"AliasName\":\"aux\",\"EncryptionKey\":\"\"}}]}},"
                      "\"Extensions\":{\"Type\":\"TExtensionList\",\"Value\":{\"Items\":[{\"Type\":"
                      "\"TSQLiteExtension\",\"Value\":{\"FileName\":\"\\/lib\\/ext.so\",\"EntryPoint\":\"ext_init\","
                      "\"Auto\":false}}]}},\"Layout\":\"layout\"}}]}}"));

  TDbCache Read;
  TSerializer::JSONStringToObject(Text, &Read);
  ASSERT_EQ(Read.Count(), 1);
  EXPECT_TRUE(SameObject(&Cache, &Read));
  EXPECT_EQ(Read.Items(0)->DbItems()->Items(0)->AliasName(), QStringLiteral("aux"));
}

TEST(DbCache, AssigningListsCopiesTheirItems) {
  InitializeDbCache();
  std::unique_ptr<TDbCacheItem> Source = Remembered();
  TDbCacheItem Target;
  Target.SetDbItems(Source->DbItems());
  Target.SetExtensions(Source->Extensions());
  // Had SetDbItems taken over the source's item instead of copying it, Target would now show
  // "changed" rather than "aux".
  Source->DbItems()->Items(0)->SetAliasName(QStringLiteral("changed"));
  Source->Extensions()->Clear();
  ASSERT_EQ(Target.DbItems()->Count(), 1);
  EXPECT_EQ(Target.DbItems()->Items(0)->AliasName(), QStringLiteral("aux"));
  EXPECT_NE(Target.DbItems()->Items(0), Source->DbItems()->Items(0));
  ASSERT_EQ(Target.Extensions()->Count(), 1);
  EXPECT_EQ(Target.Extensions()->Items(0)->EntryPoint(), QStringLiteral("ext_init"));

  // Assigning null empties the list; the one item copied above must not remain.
  Target.SetDbItems(nullptr);
  Target.SetExtensions(nullptr);
  EXPECT_EQ(Target.DbItems()->Count(), 0);
  EXPECT_EQ(Target.Extensions()->Count(), 0);
}

TEST(DbCache, CloneIsDeep) {
  InitializeDbCache();
  std::unique_ptr<TDbCacheItem> Source = Remembered();
  std::unique_ptr<TDbCacheItem> Clone = CloneObjectAs(Source.get());
  EXPECT_TRUE(SameObject(Source.get(), Clone.get()));
  Source->DbItems()->Items(0)->SetEncryptionKey(QStringLiteral("x'FF'"));
  EXPECT_EQ(Clone->DbItems()->Items(0)->EncryptionKey(), QString());
}

TEST(DbCache, ItemClassesAreCreatedByName) {
  InitializeDbCache();
  for (const char *Name : {"TDbItem", "TDbCacheItem", "TDbItemList", "TDbCache"}) {
    SCOPED_TRACE(Name);
    EXPECT_NE(GetClass(QString::fromLatin1(Name)), nullptr);
  }
  EXPECT_EQ(GetClass(u"TDbItem"), &TDbItem::staticMetaObject);
}
