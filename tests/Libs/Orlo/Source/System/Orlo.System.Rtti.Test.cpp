/*
 * Checks the helpers that copy, clone and compare objects through their Qt properties, along with
 * the lookups and registries these rely on. Most tests build objects of the classes in
 * ReflectionTestClasses.h, run one helper and then look at the fields directly, so that an error
 * in one helper is not hidden by another. The class registry and the comparer registry are shared
 * between tests: the RttiHelpers fixture registers the classes its tests need, and a test that
 * changes a registry puts it back. A property that cannot be handled shows up as an exception that
 * names class and property, with the cause nested inside it.
 */
#include "Orlo.System.Rtti.h"

#include "ReflectionTestClasses.h"

#include "Orlo.System.Collections.h"
#include "Platform.Classes.h"
#include "Platform.SysUtils.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <limits>

using namespace ReflectionTest;

namespace {

/// The message of the exception nested in E, or "(none)".
QString NestedMessage(const Exception &E) {
  // std::rethrow_if_nested throws only if E carries a nested exception. Otherwise it returns, and
  // control reaches the last line.
  try {
    std::rethrow_if_nested(E);
  } catch (const Exception &Inner) {
    return Inner.Message();
  } catch (...) {
    return QStringLiteral("(not an Exception)");
  }
  return QStringLiteral("(none)");
}

// Finds the property by its exact name, unlike the helpers under test, which ignore case. An
// unknown name gives an invalid property.
QMetaProperty Property(const QObject &Obj, const char *Name) {
  return Obj.metaObject()->property(Obj.metaObject()->indexOfProperty(Name));
}

/// Compares identifier properties without regard to ASCII case, as the schema model's comparer does.
class TCaseInsensitiveIdentComparer : public TPropertyComparer {
public:
  // The type under which this comparer is registered and later found.
  QMetaType GetTypeInfo() const override { return QMetaType::fromType<TIdentString>(); }
  bool SameProperty(const QObject *Source, const QObject *Target, const QString &PropertyName) const override {
    // The property is looked up in the source's class and then read from both objects, so both
    // must have the same class. The lookup result is used unchecked: PropertyName must name a
    // published property.
    const QMetaProperty Prop = *FindPublishedProperty(Source->metaObject(), PropertyName);
    return Prop.read(Source).value<TIdentString>().Value.compare(Prop.read(Target).value<TIdentString>().Value,
                                                                 Qt::CaseInsensitive) == 0;
  }
};

class RttiHelpers : public ::testing::Test {
protected:
  // Held as a member so that the registration lasts as long as the fixture of each test.
  // TFileAssociation is listed because copying a list creates new items. TCaptionBase and
  // TCaptionDerived are left out on purpose: several tests need classes that are not registered.
  TScopedRegistration FRegistration{&TAllKinds::staticMetaObject, &TAllKindsDerived::staticMetaObject,
                                    &TFont::staticMetaObject, &TFileAssociation::staticMetaObject,
                                    &TFileAssociationList::staticMetaObject, &TSettingsLike::staticMetaObject};
};

} // namespace

TEST(RttiKinds, ClassifiesEveryPropertyKind) {
  struct Case {
    const char *Name;
    TTypeKind Kind;
  };
  // Several C++ types share a kind: bool counts as an enumeration, short and unsigned int as
  // integers, date and currency values as floats, and TIdentString as a string like QString.
  const Case Cases[] = {
      {"Int", TTypeKind::tkInteger},       {"Int64", TTypeKind::tkInt64},     {"UInt", TTypeKind::tkInteger},
      {"Short", TTypeKind::tkInteger},     {"Char", TTypeKind::tkChar},       {"WChar", TTypeKind::tkWChar},
      {"Bool", TTypeKind::tkEnumeration},  {"Enum", TTypeKind::tkEnumeration}, {"Float", TTypeKind::tkFloat},
      {"DateTime", TTypeKind::tkFloat},    {"Currency", TTypeKind::tkFloat},  {"Set", TTypeKind::tkSet},
      {"Text", TTypeKind::tkUString},      {"Ident", TTypeKind::tkUString},   {"Font", TTypeKind::tkClass},
      {"Lines", TTypeKind::tkClass},       {"Ref", TTypeKind::tkClass},       {"OnChange", TTypeKind::tkMethod},
  };
  const TAllKinds Obj;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(PropertyKind(Property(Obj, C.Name)), C.Kind);
  }
  const TUnsupported Other;
  EXPECT_EQ(PropertyKind(Property(Other, "Data")), TTypeKind::tkVariant);
  EXPECT_EQ(PropertyKind(Property(Other, "Names")), TTypeKind::tkDynArray);
  EXPECT_EQ(TypeKindName(TTypeKind::tkMethod), QStringLiteral("tkMethod"));
  EXPECT_EQ(TypeKindName(TTypeKind::tkMRecord), QStringLiteral("tkMRecord"));

  // Font, Lines and Ref are all of kind tkClass, so the kind alone does not tell an owned
  // sub-object from a mere reference. Copying depends on the difference: it fills an owned object
  // but only assigns a reference.
  EXPECT_TRUE(IsOwnedProperty(Property(Obj, "Font")));
  EXPECT_TRUE(IsOwnedProperty(Property(Obj, "Lines")));
  EXPECT_FALSE(IsOwnedProperty(Property(Obj, "Ref")));
  const TSettingsLike Settings;
  EXPECT_TRUE(IsOwnedProperty(Property(Settings, "FileAssociations"))) << "blanks in the class info list";
}

TEST(RttiProperties, PublishedInPlatformOrderAndFoundIgnoringCase) {
  QStringList Names;
  for (const QMetaProperty &Prop : GetPublishedProperties(&TAllKindsDerived::staticMetaObject))
    Names.append(QString::fromLatin1(Prop.name()));
  // QObject's objectName would be first in the meta-object's own order, so finding Int here shows
  // that it is left out.
  EXPECT_EQ(Names.first(), QStringLiteral("Int")) << "objectName is not published";
  EXPECT_EQ(Names.last(), QStringLiteral("Extra")) << "ancestors' properties come first";

  // Base and derived class both have a Caption, as QString and as int. The spelling in capitals
  // shows that case is ignored as well.
  TCaptionDerived Derived;
  EXPECT_EQ(GetPropertyTypeInfo(&Derived, QStringLiteral("CAPTION")), QMetaType::fromType<int>())
      << "the most-derived class is searched first";
  TCaptionBase Base;
  EXPECT_EQ(GetPropertyTypeInfo(&Base, QStringLiteral("caption")), QMetaType::fromType<QString>());
  // An unknown property and a null object both give an invalid type instead of an exception.
  EXPECT_FALSE(GetPropertyTypeInfo(&Base, QStringLiteral("Missing")).isValid());
  EXPECT_FALSE(GetPropertyTypeInfo(nullptr, QStringLiteral("Caption")).isValid());
}

TEST_F(RttiHelpers, CreatesOnlyRegisteredClassesByReferenceAndName) {
  const std::unique_ptr<QObject> Created = CreateClassInstance(&TAllKindsDerived::staticMetaObject);
  EXPECT_EQ(Created->metaObject(), &TAllKindsDerived::staticMetaObject);
  EXPECT_EQ(ClassName(Created.get()), QStringLiteral("TAllKindsDerived")) << "no namespace in class names";
  EXPECT_EQ(GetClass(u"tfileassociation"), &TFileAssociation::staticMetaObject) << "names ignore case";

  try {
    // The class exists but is not registered, and that is reported as a missing constructor.
    CreateClassInstance(&TCaptionBase::staticMetaObject);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Constructor not found for class TCaptionBase"));
  }
  try {
    // FindClass throws for an unknown name, while GetClass, used at the end of this test, returns
    // null.
    FindClass(u"TNowhere");
    FAIL() << "no exception";
  } catch (const EClassNotFound &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Class TNowhere not found"));
  }
  EXPECT_EQ(GetClass(u"TCaptionBase"), nullptr);
}

TEST_F(RttiHelpers, RegistrationChecksConstructorAndName) {
  try {
    // Registration itself refuses a class that the registry could not construct, so the error
    // appears here and not at the first attempt to create an object.
    RegisterClass<TCaptionDerived>();
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Constructor not found for class TCaptionDerived"));
  }
  RegisterClass<TFont>(); // again: nothing happens
  EXPECT_EQ(GetClass(u"TFont"), &TFont::staticMetaObject);
  UnregisterClass(&TFont::staticMetaObject);
  EXPECT_EQ(GetClass(u"TFont"), nullptr);
  // Puts the class back, so that the registry is again as FRegistration set it up when the fixture
  // is destroyed.
  RegisterClass<TFont>();
}

TEST_F(RttiHelpers, CopyObjectCopiesEveryKind) {
  TAllKinds Source;
  Source.Fill();
  TFont Shared;
  Source.FRef = &Shared;
  // The handler is bound to Source. Its copy must compare equal, so it still calls Source and is
  // not redirected to Target.
  Source.FOnChange = TNotifyEvent(&Source, &TAllKinds::Changed);
  TAllKinds Target;
  // Remembered to show that copying fills the font Target already has and does not put another in
  // its place.
  TFont *const TargetFont = Target.Font();

  CopyObject(&Source, &Target);

  struct Case {
    const char *Name;
    std::function<bool()> Copied;
  };
  // Some values reveal a conversion through a narrower type: 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, and 4000000000 is above the largest 32-bit signed integer, 2147483647. The
  // checks are functions so that each one runs in the loop under its own trace name.
  const Case Cases[] = {
      {"Int", [&] { return Target.FInt == -42; }},
      {"Int64", [&] { return Target.FInt64 == Q_INT64_C(9007199254740993); }},
      {"UInt", [&] { return Target.FUInt == 4000000000u; }},
      {"Short", [&] { return Target.FShort == -300; }},
      {"Char", [&] { return Target.FChar == 'x'; }},
      {"WChar", [&] { return Target.FWChar == QChar(0x00E9); }},
      {"Bool", [&] { return Target.FBool; }},
      {"Enum", [&] { return Target.FEnum == TAllKinds::TColorKind::clGreen; }},
      {"Float", [&] { return Target.FFloat == 0.1; }},
      {"DateTime", [&] { return Target.FDateTime == TDateTime(45000.25); }},
      {"Currency", [&] { return Target.FCurrency == TCurrency::FromScaled(123456789); }},
      {"Set", [&] { return Target.FSet == TAllKinds::TOptions(TAllKinds::opFirst | TAllKinds::opThird); }},
      {"Text", [&] { return Target.FText == Source.FText; }},
      {"Ident", [&] { return Target.FIdent == TIdentString(QStringLiteral("Customers")); }},
      {"Font", [&] { return Target.Font() == TargetFont && Target.Font()->FName == QStringLiteral("Mono"); }},
      {"FontStyle", [&] { return Target.Font()->FStyle == Source.Font()->FStyle; }},
      {"Lines", [&] { return Target.Lines()->Lines() == Source.Lines()->Lines(); }},
      {"Ref", [&] { return Target.FRef == &Shared; }},
      {"OnChange", [&] { return Target.FOnChange == Source.FOnChange; }},
      {"ReadOnly", [&] { return Target.ReadOnly().isEmpty(); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_TRUE(C.Copied());
  }
  // The two objects have equal fonts and lines but separate instances, so a later change to one
  // leaves the other as it was.
  EXPECT_NE(Target.Font(), Source.Font()) << "owned sub-objects are not shared";
  EXPECT_NE(Target.Lines(), Source.Lines());
  EXPECT_TRUE(SameObject(&Source, &Target));
}

TEST_F(RttiHelpers, OwnedSubObjectsAreCopiedDeepWithoutSharing) {
  auto Source = std::make_unique<TSettingsLike>();
  Source->Fill();
  TSettingsLike Target;
  // The target begins with an item of its own. A count of 2 after the copy shows that the old
  // content is replaced; appending would give 3.
  Target.FileAssociations()->AddItems({{false, ".old"}});
  TFileAssociationList *const TargetList = Target.FileAssociations();

  CopyObject(Source.get(), &Target);

  // An assertion and not an expectation, since the checks after it go through the remembered
  // pointer and index into the list.
  ASSERT_EQ(Target.FileAssociations(), TargetList);
  ASSERT_EQ(TargetList->Count(), 2);
  EXPECT_NE(TargetList->Items(0), Source->FileAssociations()->Items(0)) << "items are cloned";
  // The copied items belong to the target list, which has to free them itself.
  EXPECT_TRUE(TargetList->OwnsObjects());
  EXPECT_TRUE(SameObject(Source.get(), &Target));
  // Freeing the source must leave the copy intact (ASan reports any sharing).
  Source.reset();
  EXPECT_EQ(TargetList->Items(0)->FExtension, QStringLiteral(".db"));
  EXPECT_EQ(Target.RecentFiles()->Strings(1), QStringLiteral("/home/u/\u00E4.db"));
  EXPECT_EQ(Target.EditorFont()->FName, QStringLiteral("Courier"));
}

TEST_F(RttiHelpers, RecordsWithEqualityAreCopiedAndComparedAsValues) {
  TWithRecords Source;
  // Path has a record type that can be compared, while the type of Opaque cannot. Properties are
  // copied in order, so Path has its new value by the time Opaque ends the copy.
  Source.FPath.Value = QStringLiteral("/data/a, b.db");
  TWithRecords Target;
  try {
    CopyObject(&Source, &Target);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(NestedMessage(E), QStringLiteral("Unsupported property type: Opaque"));
  }
  EXPECT_EQ(Target.FPath.Value, Source.FPath.Value) << "the comparable record is copied before the opaque one fails";
}

TEST_F(RttiHelpers, CopyObjectChecksClassesAndWrapsFailures) {
  TAllKinds Base;
  TAllKindsDerived Derived;
  Base.Fill();
  // The target's class must be the source's class or a descendant of it, since only then does it
  // have every property to be copied.
  CopyObject(&Base, &Derived);
  EXPECT_EQ(Derived.FInt, -42) << "copying to a descendant works";
  try {
    // The classes are checked before any property is touched, so this message names the two
    // classes and not a property.
    CopyObject(&Derived, &Base);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot copy TAllKindsDerived to TAllKinds"));
  }

  TUnsupported Source;
  // Plain and Data come before Names, whose list type is not supported. The copy stops there and
  // does not undo what it has done, so a caller must expect a partly changed target after an
  // exception.
  Source.FPlain = 7;
  Source.FData = 3.5;
  Source.FNames = {QStringLiteral("x")};
  TUnsupported Target;
  try {
    CopyObject(&Source, &Target);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Can not copy property TUnsupported.Names"));
    EXPECT_EQ(NestedMessage(E), QStringLiteral("Unsupported property type: Names"));
  }
  EXPECT_EQ(Target.FPlain, 7) << "properties before the failing one stay copied";
  EXPECT_EQ(Target.FData, QVariant(3.5));
  EXPECT_TRUE(Target.FNames.isEmpty());

  TAllKinds WithFont;
  TAllKinds WithoutFont;
  // An owned property is copied into the object the target already holds. With none there the copy
  // fails; it does not create one or take over the source's.
  WithoutFont.FFont.reset();
  try {
    CopyObject(&WithFont, &WithoutFont);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Can not copy property TAllKinds.Font"));
    EXPECT_EQ(NestedMessage(E), QStringLiteral("No object in owned property Font"));
  }
}

TEST_F(RttiHelpers, CloneObjectMakesAnIndependentEqualObject) {
  TSettingsLike Source;
  Source.Fill();
  // CloneObjectAs returns the clone under the source's static type, while CloneObject gives a
  // plain QObject pointer.
  std::unique_ptr<TSettingsLike> Clone = CloneObjectAs(&Source);
  ASSERT_NE(Clone, nullptr);
  EXPECT_EQ(Clone->metaObject(), &TSettingsLike::staticMetaObject);
  EXPECT_TRUE(SameObject(&Source, Clone.get()));
  EXPECT_NE(Clone->EditorFont(), Source.EditorFont());
  EXPECT_NE(Clone->FileAssociations()->Items(1), Source.FileAssociations()->Items(1));
  EXPECT_EQ(CloneObject(nullptr), nullptr);

  TFileAssociationList List;
  // The items of a list are not properties, so this shows that cloning carries them over
  // separately.
  List.AddItems({{true, ".db"}, {true, ".db3"}});
  const std::unique_ptr<QObject> ListClone = CloneObject(&List);
  EXPECT_TRUE(SameObject(&List, ListClone.get()));

  // A clone is created through the class registry, so cloning an unregistered class fails just as
  // CreateClassInstance does.
  TCaptionBase Unregistered;
  try {
    CloneObject(&Unregistered);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Constructor not found for class TCaptionBase"));
  }
}

TEST_F(RttiHelpers, SameObjectAndDifferentPropertiesSeeEveryKind) {
  struct Case {
    const char *Name;
    std::function<void(TAllKinds &)> Change;
  };
  // The other font has a name of its own because references are also compared by content; a
  // different address alone would not have to count as a difference.
  TFont OtherFont;
  OtherFont.FName = QStringLiteral("Other");
  TAllKinds Listener;
  // Each row changes the one property it is named after. A change inside an owned object, such as
  // one more line in Lines, is reported under the name of the owning property. The Ident row
  // changes only letter case, which the default comparer treats as a difference.
  const Case Cases[] = {
      {"Int", [](TAllKinds &O) { O.FInt = 1; }},
      {"Int64", [](TAllKinds &O) { O.FInt64 += 1; }},
      {"UInt", [](TAllKinds &O) { O.FUInt = 1; }},
      {"Short", [](TAllKinds &O) { O.FShort = 1; }},
      {"Char", [](TAllKinds &O) { O.FChar = 'y'; }},
      {"WChar", [](TAllKinds &O) { O.FWChar = QChar(u'E'); }},
      {"Bool", [](TAllKinds &O) { O.FBool = false; }},
      {"Enum", [](TAllKinds &O) { O.FEnum = TAllKinds::TColorKind::clBlue; }},
      {"Float", [](TAllKinds &O) { O.FFloat = 0.2; }},
      {"DateTime", [](TAllKinds &O) { O.FDateTime = TDateTime(1); }},
      {"Currency", [](TAllKinds &O) { O.FCurrency = TCurrency::FromScaled(1); }},
      {"Set", [](TAllKinds &O) { O.FSet = TAllKinds::opSecond; }},
      {"Text", [](TAllKinds &O) { O.FText = O.FText.toUpper(); }},
      {"Ident", [](TAllKinds &O) { O.FIdent = QStringLiteral("customers"); }},
      {"Font", [](TAllKinds &O) { O.Font()->FStyle = TFont::fsStrikeOut; }},
      {"Lines", [](TAllKinds &O) { O.Lines()->Add(QStringLiteral("three")); }},
      {"Ref", [&OtherFont](TAllKinds &O) { O.FRef = &OtherFont; }},
      {"OnChange", [&Listener](TAllKinds &O) { O.FOnChange = TNotifyEvent(&Listener, &TAllKinds::Changed); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // New objects in every round keep one row's change from showing up in the next.
    TAllKinds A;
    TAllKinds B;
    A.Fill();
    B.Fill();
    // The two must be equal before the change; otherwise the difference found below might not come
    // from this row.
    ASSERT_TRUE(SameObject(&A, &B));
    C.Change(B);
    EXPECT_FALSE(SameObject(&A, &B));
    QStringList Different;
    GetDifferentProperties(&A, &B, Different);
    // Comparing the whole list also shows that no other property is reported.
    EXPECT_EQ(Different, QStringList{QString::fromLatin1(C.Name)});
  }
}

TEST_F(RttiHelpers, SameObjectEdgeCases) {
  TAllKinds A;
  TAllKinds B;
  A.FReadOnly = QStringLiteral("one");
  B.FReadOnly = QStringLiteral("two");
  EXPECT_TRUE(SameObject(&A, &B)) << "read-only properties never differ";
  EXPECT_TRUE(SameObject(nullptr, nullptr));
  EXPECT_FALSE(SameObject(&A, nullptr));
  TAllKindsDerived Derived;
  // Different classes are never the same, even if one derives from the other and all shared
  // properties match.
  EXPECT_FALSE(SameObject(&A, &Derived));

  QStringList Different;
  GetDifferentProperties(&A, &Derived, Different);
  // When the classes differ, the single entry ClassType stands for the whole difference and no
  // properties are listed.
  EXPECT_EQ(Different, QStringList{QStringLiteral("ClassType")});
  Different.clear();
  // With one object missing the list stays empty although SameObject gives false, so an empty list
  // does not by itself mean that two objects are the same.
  GetDifferentProperties(&A, nullptr, Different);
  EXPECT_TRUE(Different.isEmpty());

  // Two rings of nodes that refer to each other: the comparison ends, and still sees a difference.
  TNode A1, A2, B1, B2;
  A1.FNext = &A2;
  A2.FNext = &A1;
  B1.FNext = &B2;
  B2.FNext = &B1;
  // The comparison goes from A1 and B1 to A2 and B2, whose references lead back to the first pair.
  // It has to recognise that pair and stop there. The rings count as the same although their nodes
  // lie at different addresses.
  EXPECT_TRUE(SameObject(&A1, &B1));
  // The difference sits one step away from the compared nodes, so it is found only by following
  // FNext.
  B2.FValue = 1;
  EXPECT_FALSE(SameObject(&A1, &B1));

  TUnsupported P;
  TUnsupported Q;
  try {
    // A property type that cannot be compared raises an exception; answering true or false would
    // hide that nothing was compared.
    SameObject(&P, &Q);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Can not compare property TUnsupported.Names"));
    EXPECT_EQ(NestedMessage(E), QStringLiteral("Unsupported property type"));
  }
}

TEST_F(RttiHelpers, SameObjectComparesListsAndStringLists) {
  TFileAssociationList A;
  TFileAssociationList B;
  A.AddItems({{true, ".db"}, {false, ".db3"}});
  B.AddItems({{false, ".db3"}, {true, ".db"}});
  EXPECT_FALSE(SameObject(&A, &B)) << "same items in another order";
  // Swapping the two items turns .db3, .db into .db, .db3, which is the order in A.
  B.Exchange(0, 1);
  EXPECT_TRUE(SameObject(&A, &B));
  B.AddItems({{true, ".sqlite"}});
  EXPECT_FALSE(SameObject(&A, &B));
  // A has two items and B three, so SameObject sees a difference that GetDifferentProperties has
  // no property name for.
  QStringList Different;
  GetDifferentProperties(&A, &B, Different);
  EXPECT_TRUE(Different.isEmpty()) << "list contents are not properties";

  TStringList L1;
  TStringList L2;
  L1.SetLines({QStringLiteral("a"), QStringLiteral("b")});
  L2.SetLines({QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_TRUE(SameObject(&L1, &L2));
  // Strings in a list are compared with letter case: "b" and "B" differ.
  L2.SetStrings(1, QStringLiteral("B"));
  EXPECT_FALSE(SameObject(&L1, &L2));
}

TEST_F(RttiHelpers, ComparerRegistryPicksTheComparerOfTheType) {
  // A type without a comparer of its own gets the default one.
  EXPECT_EQ(&TPropertyComparer::GetComparer(QMetaType::fromType<TIdentString>()), &TPropertyComparer::Default());
  TPropertyComparer::RegisterComparer<TCaseInsensitiveIdentComparer>();
  // The destructor removes the comparer however the test ends, also after a failed check that
  // returns early. Left registered, it would make later tests ignore case in identifiers.
  struct TUnregister {
    ~TUnregister() { TPropertyComparer::UnregisterComparer(QMetaType::fromType<TIdentString>()); }
  } Unregister;

  EXPECT_NE(&TPropertyComparer::GetComparer(QMetaType::fromType<TIdentString>()), &TPropertyComparer::Default());
  TAllKinds A;
  TAllKinds B;
  A.FIdent = QStringLiteral("Orders");
  B.FIdent = QStringLiteral("ORDERS");
  EXPECT_TRUE(SameObject(&A, &B));
  // Text is a QString, so the default comparer still handles it, and it is the only difference
  // reported.
  B.FText = QStringLiteral("x");
  QStringList Different;
  GetDifferentProperties(&A, &B, Different);
  EXPECT_EQ(Different, QStringList{QStringLiteral("Text")});

  try {
    // A second comparer for the same type is refused and does not replace the first.
    TPropertyComparer::RegisterComparer<TCaseInsensitiveIdentComparer>();
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Property comparer already registered"));
  }
}

TEST(RttiComparer, BaseComparerRulesPerProperty) {
  TAllKinds A;
  TAllKinds B;
  const TPropertyComparer &Comparer = TPropertyComparer::Default();
  // The property name is found in lower case too.
  EXPECT_TRUE(Comparer.SameProperty(&A, &B, QStringLiteral("int")));
  B.FInt = 3;
  EXPECT_FALSE(Comparer.SameProperty(&A, &B, QStringLiteral("Int")));
  // By the floating-point rules NaN is not equal to itself, so a plain comparison would make an
  // object with a NaN differ even from its own exact copy.
  A.FFloat = std::numeric_limits<double>::quiet_NaN();
  B.FFloat = A.FFloat;
  EXPECT_TRUE(Comparer.SameProperty(&A, &B, QStringLiteral("Float"))) << "NaN is the same as NaN";
  try {
    // An unknown name raises an exception, so a misspelt property cannot pass as equal.
    Comparer.SameProperty(&A, &B, QStringLiteral("Nothing"));
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Property Nothing does not exist"));
  }

  TUnsupported P;
  TUnsupported Q;
  // The integer 2 and the double 2.0 are the same here, although the variants hold different
  // types. The string "2" is not converted to a number and therefore differs.
  P.FData = QVariant(2);
  Q.FData = QVariant(2.0);
  EXPECT_TRUE(Comparer.SameProperty(&P, &Q, QStringLiteral("Data"))) << "variants: numbers by value";
  Q.FData = QVariant(QStringLiteral("2"));
  EXPECT_FALSE(Comparer.SameProperty(&P, &Q, QStringLiteral("Data")));
  // QVariant::isNull is true for both an empty variant and one holding nullptr, so telling them
  // apart takes a look at the held type as well.
  P.FData = QVariant();
  Q.FData = QVariant::fromValue(nullptr);
  EXPECT_FALSE(Comparer.SameProperty(&P, &Q, QStringLiteral("Data"))) << "empty is not null";
  P.FData = QVariant::fromValue(nullptr);
  EXPECT_TRUE(Comparer.SameProperty(&P, &Q, QStringLiteral("Data")));
}
