/*
 * Covers the attribute texts that describe properties, the descriptors that hold them, and the
 * view models that collect descriptors for a class. A text is a list of comma-separated Key=Value
 * items; a descriptor splits it into lines and looks values up by key, and the text builders do
 * the reverse. View models get descriptors either by explicit adding or by discovery from the
 * published properties. The registry of view model classes outlives a single test, so the test
 * that fills it empties it again.
 */
#include "EditorModelTestClasses.h"

#include "Orlo.UI.ObjectEditor.h"
#include "Orlo.UI.ObjectViewModel.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

using namespace EditorModelTest;

namespace {

// An unknown name gives index -1 and so an invalid QMetaProperty, not an error here.
QMetaProperty PropertyOf(const QMetaObject *Class, const char *Name) {
  return Class->property(Class->indexOfProperty(Name));
}

} // namespace

// Reading attribute texts: splitting, quoting, keys without regard to letter case, first line wins.
TEST(AttributeTextTest, ReadsValuesOfParsedTexts) {
  struct TCase {
    QString Text;
    QString Key;
    QString Expected;
  };
  // Only the first "=" separates key and value, so "Label=A=B" gives "A=B". A comma outside quotes
  // ends the item: "Label=one, two" leaves "one", and " two" becomes a line without a key. Inside
  // quotes a doubled quote stands for one. Spaces are not trimmed: in "Page=A, Label=X" the second
  // key is " Label", so looking up "Label" finds nothing.
  const TCase Cases[] = {
      {QStringLiteral("Label=A=B"), QStringLiteral("Label"), QStringLiteral("A=B")},
      {QStringLiteral("\"Label=one, two\",Page=P"), QStringLiteral("Label"), QStringLiteral("one, two")},
      {QStringLiteral("\"Label=one, two\",Page=P"), QStringLiteral("Page"), QStringLiteral("P")},
      {QStringLiteral("Label=one, two"), QStringLiteral("Label"), QStringLiteral("one")},
      {QStringLiteral("\"Label=say \"\"hi\"\"\""), QStringLiteral("Label"), QStringLiteral("say \"hi\"")},
      {QStringLiteral("Page=Advanced,page=Other"), QStringLiteral("PAGE"), QStringLiteral("Advanced")},
      {QStringLiteral("Page=A, Label=X"), QStringLiteral("Label"), QString()},
      {QStringLiteral("Label="), QStringLiteral("Label"), QString()},
      {QStringLiteral("Multiline=True"), QStringLiteral("MultiLine"), QStringLiteral("True")},
      {QString(), QStringLiteral("Label"), QString()},
  };
  for (const TCase &C : Cases) {
    TProperty P;
    P.SetProperties(C.Text);
    // QString treats null and empty as equal, so a missing key and an empty value such as "Label="
    // look the same here.
    EXPECT_EQ(P.GetValue(C.Key), C.Expected) << C.Text.toStdString() << " / " << C.Key.toStdString();
  }
}

TEST(AttributeTextTest, QuotedItemStaysOneLineAndUnquotedSplits) {
  TProperty P;
  P.SetProperties(QStringLiteral("\"Label=a,b\""));
  // The quotes enclose the whole item, key included, and are removed by the parser.
  EXPECT_EQ(P.Properties(), QStringList{QStringLiteral("Label=a,b")});
  P.SetProperties(QStringLiteral("Label=a,b"));
  EXPECT_EQ(P.Properties(), (QStringList{QStringLiteral("Label=a"), QStringLiteral("b")}));
  // The empty item between two commas is kept as an empty line, giving three lines and not two.
  P.SetProperties(QStringLiteral("a,,b"));
  EXPECT_EQ(P.Properties(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(AttributeTextTest, BooleanValuesAreOneWordIgnoringCase) {
  struct TCase {
    QString Value;
    bool IsTrue;
    bool IsFalse;
  };
  // Neither test is the opposite of the other: "1", "Yes", "No", " True" and an empty value are
  // neither true nor false. A caller therefore has to pick the test that matches its default.
  const TCase Cases[] = {{QStringLiteral("TRUE"), true, false},   {QStringLiteral("true"), true, false},
                         {QStringLiteral("1"), false, false},     {QStringLiteral(" True"), false, false},
                         {QStringLiteral("Yes"), false, false},   {QStringLiteral("fAlSe"), false, true},
                         {QStringLiteral("No"), false, false},    {QString(), false, false}};
  for (const TCase &C : Cases) {
    TProperty P;
    P.SetProperties(QStringLiteral("ReadOnly=") + C.Value);
    EXPECT_EQ(AttributeIsTrue(P.GetValue(QStringLiteral("ReadOnly"))), C.IsTrue) << C.Value.toStdString();
    EXPECT_EQ(AttributeIsFalse(P.GetValue(QStringLiteral("readonly"))), C.IsFalse) << C.Value.toStdString();
  }
  // A line without a key does not count as the key's value.
  TProperty P;
  // The key before "=" is empty, so the line must not be taken for any named key.
  P.SetProperties(QStringLiteral("=1"));
  EXPECT_TRUE(P.GetValue(QStringLiteral("ReadOnly")).isEmpty());
}

// The builder of attribute texts quotes only what needs it, so translated captions survive the parser.
TEST(AttributeTextTest, BuiltItemsReadBackWhole) {
  EXPECT_EQ(AttributeItem(QStringLiteral("Label"), QStringLiteral("Name")), QStringLiteral("Label=Name"));
  // A space alone does not call for quotes: "File name" is written as it stands.
  EXPECT_EQ(AttributeText({{QStringLiteral("Page"), QStringLiteral("General")},
                           {QStringLiteral("Label"), QStringLiteral("File name")},
                           {QStringLiteral("ReadOnly"), QStringLiteral("True")}}),
            QStringLiteral("Page=General,Label=File name,ReadOnly=True"));
  // Each caption would be at risk without proper quoting: "a, b" would come back as "a", and a
  // leading comma would leave an empty value. "x=y" survives since the parser splits at the first
  // "=" only.
  for (const QString &Caption : {QStringLiteral("a, b"), QStringLiteral("\"quoted\", x"), QStringLiteral(",lead"),
                                 QStringLiteral("x=y"), QStringLiteral("say \"hi\"")}) {
    TProperty P;
    P.SetProperties(AttributeText({{QStringLiteral("Page"), Caption}, {QStringLiteral("Label"), Caption}}));
    EXPECT_EQ(P.GetValue(QStringLiteral("Page")), Caption) << Caption.toStdString();
    EXPECT_EQ(P.GetValue(QStringLiteral("Label")), Caption) << Caption.toStdString();
    // Two items in, two lines out: no caption has spilled into a line of its own.
    EXPECT_EQ(P.Properties().size(), 2);
  }
}

TEST(PropertyTest, SetValueReplacesAppendsAndDeletes) {
  TProperty P;
  P.SetProperties(QStringLiteral("label=Old,Page=P"));
  // The key is matched without regard to case and the line keeps its place and spelling, so
  // "label=Old" becomes "label=New".
  P.SetValue(QStringLiteral("Label"), QStringLiteral("New"));
  EXPECT_EQ(P.Properties(), (QStringList{QStringLiteral("label=New"), QStringLiteral("Page=P")}));
  P.SetValue(QStringLiteral("Group"), QStringLiteral("G"));
  EXPECT_EQ(P.Properties().last(), QStringLiteral("Group=G"));
  // An empty value removes the whole line instead of leaving "Label=" behind.
  P.SetValue(QStringLiteral("Label"), QString());
  EXPECT_EQ(P.Properties(), (QStringList{QStringLiteral("Page=P"), QStringLiteral("Group=G")}));
  // Deleting a key that is not there changes nothing and adds no empty line.
  P.SetValue(QStringLiteral("Missing"), QString());
  EXPECT_EQ(P.Properties().size(), 2);
}

TEST(PropertyTest, EditorClassAcceptsOnlyPropertyEditors) {
  TProperty P;
  P.SetEditorClass(&TAnyEditor::staticMetaObject);
  // Caught by hand because the message is checked too, which EXPECT_THROW cannot do.
  try {
    P.SetEditorClass(&TPlain::staticMetaObject);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Invalid Value parameter in TAttribute.SetEditorClass"));
  }
  // The refused call has left the earlier editor class in place. Null is accepted and clears it.
  EXPECT_EQ(P.EditorClass(), &TAnyEditor::staticMetaObject);
  P.SetEditorClass(nullptr);
  EXPECT_EQ(P.EditorClass(), nullptr);
}

TEST(PropertyTest, StringMultiLineAndListDisplayValues) {
  TStringProperty S;
  S.SetProperties(QStringLiteral("multiline=TRUE"));
  EXPECT_TRUE(S.MultiLine());
  // Each SetProperties replaces the previous text, and "1" does not count as true.
  S.SetProperties(QStringLiteral("MultiLine=1"));
  EXPECT_FALSE(S.MultiLine());

  TPickListProperty L;
  L.Initialize(PropertyOf(&TKinds::staticMetaObject, "Letter"));
  EXPECT_EQ(L.Items(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(L.ItemValues(), (QList<qint64>{0, 1, 2}));
  EXPECT_EQ(L.GetDisplayValue(1), QStringLiteral("b"));
  // Fewer display values than items are allowed: item 0 shows "Alpha", while item 1 has none and
  // falls back to its own name "b".
  L.SetDisplayValues({QStringLiteral("Alpha")});
  EXPECT_EQ(L.GetDisplayValue(0), QStringLiteral("Alpha"));
  EXPECT_EQ(L.GetDisplayValue(1), QStringLiteral("b"));
}

TEST(PropertyTest, ListsOfEnumerationsMustStartAtZero) {
  TPickListProperty L;
  // In an accepted list the values run 0, 1, 2 like the positions of the items; an enumeration
  // that breaks this is refused on Initialize.
  EXPECT_THROW(L.Initialize(PropertyOf(&TBadEnum::staticMetaObject, "From")), EAssertionFailed);
}

// Discovery: the registered descriptor classes are asked from the last to the first.
TEST(ViewModelTest, DiscoveryPicksDescriptorsByPropertyType) {
  TObjectViewModel VM;
  VM.AddPublishedProperties(&TKinds::staticMetaObject);
  struct TCase {
    const char *Name;
    const QMetaObject *Class;
  };
  // Listed in the order in which the class publishes its properties, since the loop compares by
  // position. Types without a descriptor class of their own, here Flag and Number, get plain
  // TProperty.
  const TCase Cases[] = {{"Text", &TStringProperty::staticMetaObject},
                         {"Ident", &TStringProperty::staticMetaObject},
                         {"File", &TFileNameProperty::staticMetaObject},
                         {"Folder", &TDirectoryNameProperty::staticMetaObject},
                         {"Letter", &TPickListProperty::staticMetaObject},
                         {"Options", &TCheckListProperty::staticMetaObject},
                         {"Flag", &TProperty::staticMetaObject},
                         {"Number", &TProperty::staticMetaObject}};
  // Stops the test on a wrong count, as the loop indexes Cases by the number of properties found.
  ASSERT_EQ(VM.Properties().Count(), static_cast<int>(std::size(Cases)));
  for (int I = 0; I < VM.Properties().Count(); ++I) {
    TProperty *P = VM.Properties().Items(I);
    EXPECT_EQ(P->Name(), QString::fromLatin1(Cases[I].Name));
    EXPECT_EQ(P->metaObject(), Cases[I].Class) << Cases[I].Name;
    // Discovery labels a property with its own name, unlike Add, which leaves the label out.
    EXPECT_EQ(P->GetValue(QStringLiteral("Label")), P->Name());
    EXPECT_EQ(P->Owner(), &VM);
  }
  // The loop above has checked the class of this descriptor, which the unchecked cast relies on.
  auto *Set = static_cast<TCheckListProperty *>(VM.GetPropertyByName(QStringLiteral("options")));
  EXPECT_EQ(Set->Items(), (QStringList{QStringLiteral("opFirst"), QStringLiteral("opSecond"), QStringLiteral("opThird")}));
  // The values of a set's items are the positions 0, 1, 2 and not the masks 1, 2, 4.
  EXPECT_EQ(Set->ItemValues(), (QList<qint64>{0, 1, 2}));

  // Discovery adds only what is missing.
  VM.AddPublishedProperties(&TKinds::staticMetaObject);
  // The second pass finds every name already present, so the count stays at eight.
  EXPECT_EQ(VM.Properties().Count(), static_cast<int>(std::size(Cases)));
}

TEST(ViewModelTest, AddSetsOwnerCallsInitAndGivesNoLabelUnlessAsked) {
  TObjectViewModel VM;
  QStringList Inits;
  // Assigned before the first Add, which calls it. By then the descriptor already has its name and
  // owner, so a handler may use both.
  VM.OnAttributeInit = [&](QObject *Sender, TProperty *P) {
    EXPECT_EQ(Sender, &VM);
    EXPECT_EQ(P->Owner(), &VM);
    Inits << P->Name();
  };
  TProperty *P = VM.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Page=General"));
  EXPECT_EQ(P->metaObject(), &TStringProperty::staticMetaObject);
  EXPECT_TRUE(P->GetValue(QStringLiteral("Label")).isEmpty());
  VM.Add<TProperty>(QStringLiteral("Count"), QStringLiteral("Label=Count"));
  // One call for each Add, in the order of adding.
  EXPECT_EQ(Inits, (QStringList{QStringLiteral("Name"), QStringLiteral("Count")}));
  EXPECT_EQ(VM.GetPropertyByName(QStringLiteral("COUNT"))->Name(), QStringLiteral("Count"));
  EXPECT_EQ(VM.GetPropertyByName(QStringLiteral("Missing")), nullptr);
  VM.Clear();
  EXPECT_EQ(VM.Properties().Count(), 0);
}

TEST(ViewModelTest, RegistryFindsFirstRegisteredForExactClass) {
  // Both view models are registered for TPlain, so the lookup has to choose between them.
  RegisterObjectViewModel<TPlainViewModel>();
  RegisterObjectViewModel<TPlainViewModel2>();
  EXPECT_EQ(FindViewModelClass(&TPlain::staticMetaObject), ObjectViewModelClassOf<TPlainViewModel>());
  // The lookup takes no account of inheritance: a descendant needs a registration of its own.
  EXPECT_EQ(FindViewModelClass(&TPlainChild::staticMetaObject), nullptr);
  // No context is given, so the view model comes from the registry; the title shows that it is the
  // one registered first.
  std::unique_ptr<TObjectViewModel> VM = TObjectEditor::CreateViewModel(&TPlain::staticMetaObject, nullptr);
  EXPECT_EQ(VM->Title, QStringLiteral("first"));
  // Both have to go. With only the first removed, the second would be found for TPlain and could
  // affect later tests in the same process.
  UnregisterObjectViewModel(ObjectViewModelClassOf<TPlainViewModel>());
  UnregisterObjectViewModel(ObjectViewModelClassOf<TPlainViewModel2>());
  EXPECT_EQ(FindViewModelClass(&TPlain::staticMetaObject), nullptr);
}
