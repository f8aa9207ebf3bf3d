/*
 * Exercises the editable form of the type mappings: rows that announce property changes, and an
 * observable list of them. A row exposes its field type both as an enumeration and as a display
 * name, and the two change together. The list can be sorted, written to JSON and read back, and
 * copied to and from the plain mapping table. Copies replace what the target held, which the tests
 * prove with a GONE row that has to disappear.
 */
#include "Orlo.DbCommon.TypeMappingExt.h"

#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <gtest/gtest.h>

namespace {

// Runs Change and returns the property names announced meanwhile, in order. The observer writes to
// the local list by reference, so it has to be removed before the function returns; the same
// Observer object is passed to both calls for that purpose.
QStringList Announcements(TDLTypeMappingExt &Row, const std::function<void()> &Change) {
  QStringList Names;
  const TPropertyChangedEvent Observer(&Names, &Names,
                                       [&Names](QObject *, const QString &Name) { Names.append(Name); });
  Row.AddObserver(Observer);
  Change();
  Row.RemoveObserver(Observer);
  return Names;
}

QStringList DeclaredTypes(const TDLTypeMappingsExt &List) {
  QStringList Result;
  for (const TDLTypeMappingExt *Item : List)
    Result.append(Item->DeclaredType());
  return Result;
}

} // namespace

// The display name is the enumeration name without its ft prefix, and it is read without regard to
// case. A name that matches no field type sets ftUnknown and raises no error.
TEST(DLTypeMappingExt, DisplayTypeNamesTheFieldType) {
  TDLTypeMappingExt Row(QStringLiteral("TEXT"), ftWideString);
  EXPECT_EQ(Row.DisplayType(), QStringLiteral("WideString"));
  const struct {
    const char *Name;
    const char *DisplayType;
    TFieldType Type;
    // The steps share one row, so each starts from the type the previous one left. That is why
    // "nonsense" announces nothing: "Varchar" has already set ftUnknown. A real change announces
    // DataType first and DisplayType second.
    QStringList Announced;
  } Steps[] = {
      {"SameTypeOtherCase", "WIDESTRING", ftWideString, {}},
      {"OtherType", "largeint", ftLargeint, {QStringLiteral("DataType"), QStringLiteral("DisplayType")}},
      {"UnknownName", "Varchar", ftUnknown, {QStringLiteral("DataType"), QStringLiteral("DisplayType")}},
      {"UnknownAgain", "nonsense", ftUnknown, {}},
      {"LastType", "single", ftSingle, {QStringLiteral("DataType"), QStringLiteral("DisplayType")}},
  };
  for (const auto &Step : Steps) {
    SCOPED_TRACE(Step.Name);
    EXPECT_EQ(Announcements(Row, [&] { Row.SetDisplayType(QString::fromLatin1(Step.DisplayType)); }), Step.Announced);
    EXPECT_EQ(Row.DataType(), Step.Type);
  }
  EXPECT_EQ(Announcements(Row, [&] { Row.SetDeclaredType(QStringLiteral("TEXT")); }), QStringList());
  // Unlike the display name, the declared type is compared with case, so going from TEXT to text
  // is a change.
  EXPECT_EQ(Announcements(Row, [&] { Row.SetDeclaredType(QStringLiteral("text")); }),
            QStringList{QStringLiteral("DeclaredType")});
}

TEST(DLTypeMappingExt, DataTypeIsAPublishedEnumeration) {
  const QMetaObject &Class = TDLTypeMappingExt::staticMetaObject;
  const QMetaProperty Property = Class.property(Class.indexOfProperty("DataType"));
  ASSERT_TRUE(Property.isValid());
  EXPECT_TRUE(Property.isEnumType());
  EXPECT_EQ(PropertyKind(Property), TTypeKind::tkEnumeration);
  // Ties FieldTypeCount to the enumeration: adding a field type without adjusting the constant
  // fails here.
  EXPECT_EQ(QMetaEnum::fromType<PlatformDB::TFieldType>().keyCount(), FieldTypeCount);

  TDLTypeMappingsExt List;
  List.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("varchar"), ftWideString));
  List.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("MONEY"), ftCurrency));
  const QString Text = TSerializer::ObjectToJSONString(&List);
  // Field types are stored in JSON by name and not by number, so inserting a value into the
  // enumeration leaves stored texts readable, whereas renaming one does not.
  EXPECT_TRUE(Text.contains(QStringLiteral("\"DataType\":\"ftCurrency\""))) << Text.toStdString();

  TDLTypeMappingsExt Read;
  Read.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("GONE"), ftBlob));
  TSerializer::JSONStringToObject(Text, &Read);
  // SameObject compares contents; the lists hold separate rows.
  EXPECT_TRUE(SameObject(&List, &Read));
  EXPECT_EQ(DeclaredTypes(Read), (QStringList{QStringLiteral("varchar"), QStringLiteral("MONEY")}));
}

TEST(DLTypeMappingsExt, SortsByDeclaredTypeInOneUpdate) {
  TDLTypeMappingsExt List;
  for (const char *Declared : {"b", "A", "c", "a"})
    List.Add(std::make_unique<TDLTypeMappingExt>(QString::fromLatin1(Declared), ftBlob));
  QList<TOrloCollectionNotification> Seen;
  // The observer is attached after the rows were added, so Seen holds nothing but what Sort sends.
  List.AddObserver(TOrloCollectionNotifyEvent(
      &Seen, &Seen, [&Seen](QObject *, QObject *, TOrloCollectionNotification Action) { Seen.append(Action); }));
  List.Sort();
  EXPECT_EQ(DeclaredTypes(List),
            (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // Sorting four rows yields a single modification between one begin and one end, not a
  // notification for each row moved.
  EXPECT_EQ(Seen, (QList<TOrloCollectionNotification>{qnBeginUpdate, qnListModified, qnEndUpdate}));
}

TEST(DLTypeMappingsExt, CopiesToAndFromTheTable) {
  TDLTypeMappingsExt List;
  List.Assign(DefaultTypeMappings());
  ASSERT_EQ(List.Count(), 47);
  EXPECT_EQ(List.Items(0)->DeclaredType(), QStringLiteral("INTEGER"));
  EXPECT_EQ(List.Items(46)->DataType(), ftGraphic);

  List.Clear();
  List.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("num"), ftFloat));
  // The list accepts two names that differ only in case, which AddTypeMapping on a table would
  // reject. AssignTo carries both over with their case unchanged.
  List.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("NUM"), ftLargeint));
  TDLTypeMappings Table;
  Table.AddTypeMapping(QStringLiteral("GONE"), ftBlob);
  List.AssignTo(Table);
  ASSERT_EQ(Table.Count(), 2);
  EXPECT_EQ(Table.Items(0)->DeclaredType(), QStringLiteral("num"));
  EXPECT_EQ(Table.Items(1)->DataType(), ftLargeint);

  TDLTypeMappingsExt Copy;
  Copy.Assign(List);
  EXPECT_TRUE(SameObject(&Copy, &List));
  // Equal contents but different addresses: Assign creates new rows, so editing the copy leaves
  // the source alone.
  EXPECT_NE(Copy.Items(0), List.Items(0));

  // A table copies the editable list the same way when asked as a copier (an owned property being copied).
  TDLTypeMappings Copier;
  Copier.AddTypeMapping(QStringLiteral("GONE"), ftBlob);
  Copier.CopyProperties(&List);
  ASSERT_EQ(Copier.Count(), 2);
  EXPECT_EQ(Copier.Items(0)->DeclaredType(), QStringLiteral("num"));
  EXPECT_EQ(Copier.Items(1)->DataType(), ftLargeint);
}
