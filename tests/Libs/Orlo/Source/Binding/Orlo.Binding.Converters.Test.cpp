/*
 * Checks how values change type on their way between bound properties. FindPropertyConverter picks
 * a converter for a pair of properties, and TPropertyBinding transfers the value once on Add and
 * again when the source announces a change. The first tests look at the choice and at a direct
 * call of a converter; the others bind real objects and compare the result with the targets' write
 * counts. Lists and sub-objects can change without announcing it, so those tests call
 * NotifyPropertyChanged themselves after editing them.
 */
#include "Orlo.Binding.Converters.h"

#include "BindingTestClasses.h"
#include "BindingTestSupport.h"

#include "Orlo.Binding.Converters.EnumToOrdinal.h"
#include "Orlo.Binding.Converters.Interfaces.h"
#include "Orlo.Binding.Converters.Objects.h"
#include "Orlo.Binding.Converters.SetToInteger.h"
#include "Orlo.Binding.Converters.Strings.h"
#include "Orlo.Binding.Exceptions.h"
#include "Orlo.Binding.Properties.h"

#include "Orlo.System.Cloneable.h"
#include "Orlo.System.Rtti.h"

#include "Platform.Interfaces.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BindingTest;

namespace {

// The lookup result is dereferenced unchecked, so Name must be a published property of Class.
QMetaProperty Prop(const QMetaObject &Class, const char *Name) {
  return *FindPublishedProperty(&Class, QString::fromLatin1(Name));
}

/// A value object that copies its content through `ICopyProperties`, counting the copies.
class TPart : public QObject, public ICopyProperties {
  Q_OBJECT
public:
  void CopyProperties(QObject *Source) override {
    auto *Other = qobject_cast<TPart *>(Source);
    // The cast gives null for a source of another class as well as for a null source. Throwing
    // before the assignment leaves Value and Copies as they were.
    if (Other == nullptr)
      throw EInvalidCast();
    Value = Other->Value;
    // Counts completed copies, including those that bring an equal value, so a test can tell how
    // often the content was transferred.
    ++Copies;
  }
  QString Value;
  int Copies = 0;
};

/// Holds its own part, published without a WRITE accessor and declared owned.
class TPartHolder : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(TPart *Part READ Part)
  Q_PROPERTY(QObject *Loose READ Loose)
  Q_CLASSINFO("OwnedProperties", "Part")
public:
  TPart *Part() const { return FPart.get(); }
  // Returns the same object as Part, but this property is not listed in OwnedProperties. The pair
  // therefore differs only in the declaration, which is what decides between copying content and
  // passing a reference.
  QObject *Loose() const { return FPart.get(); }

private:
  std::unique_ptr<TPart> FPart = std::make_unique<TPart>();
};

class ConvertersTest : public ::testing::Test {
protected:
  // Each test gets a fresh engine. It outlives the objects bound in the test body, which are
  // destroyed first.
  std::unique_ptr<TPropertyBinding> Engine = std::make_unique<TPropertyBinding>();
};

} // namespace

TEST(PropertyConverters, AreAskedFromTheLastRegisteredToTheFirst) {
  const QMetaObject &M = TModel::staticMetaObject;
  const QMetaObject &C = TControl::staticMetaObject;
  struct Case {
    const char *Name;
    QMetaProperty Source;
    QMetaProperty Target;
    TPropertyConverterClass Expected;
  };
  // The target decides between copying and referencing: "Ref" to "Part" takes the owned converter,
  // while "Part" to "Any" takes the plain object one. The last two rows fall through to the base
  // converter, since no special one claims an integer going to text or an enumeration going to its
  // own type.
  const Case Cases[] = {
      {"EnumToInteger", Prop(M, "Mode"), Prop(M, "Count"), TPropertyConverterEnumToOrdinal::Class()},
      {"BooleanToInteger", Prop(M, "Flag"), Prop(M, "Count"), TPropertyConverterEnumToOrdinal::Class()},
      {"IntegerToEnum", Prop(M, "Count"), Prop(M, "Mode"), TPropertyConverterOrdinalToEnum::Class()},
      {"SetToInteger", Prop(M, "Options"), Prop(M, "Count"), TPropertyConverterSetToInteger::Class()},
      {"IntegerToSet", Prop(M, "Count"), Prop(M, "Options"), TPropertyConverterIntegerToSet::Class()},
      {"Objects", Prop(M, "Ref"), Prop(M, "Any"), TPropertyConverterObject::Class()},
      {"OwnedObject", Prop(TPartHolder::staticMetaObject, "Part"), Prop(TPartHolder::staticMetaObject, "Part"),
       TPropertyConverterOwnedObject::Class()},
      {"ObjectToOwnedObject", Prop(M, "Ref"), Prop(TPartHolder::staticMetaObject, "Part"),
       TPropertyConverterOwnedObject::Class()},
      {"OwnedObjectToReference", Prop(TPartHolder::staticMetaObject, "Part"), Prop(M, "Any"),
       TPropertyConverterObject::Class()},
      {"StringListObjects", Prop(M, "Lines"), Prop(C, "Items"), TPropertyConverterStrings::Class()},
      {"StringListValueToObject", Prop(M, "LineList"), Prop(C, "Items"), TPropertyConverterStrings::Class()},
      {"ListToText", Prop(M, "Lines"), Prop(M, "Title"), TPropertyConverterStringsToString::Class()},
      {"TextToList", Prop(M, "Title"), Prop(M, "LineList"), TPropertyConverterStringToStrings::Class()},
      {"Interfaces", Prop(M, "Service"), Prop(M, "Service"), TPropertyConverterInterface::Class()},
      {"IntegerToText", Prop(M, "Count"), Prop(M, "Title"), TPropertyConverter::Class()},
      {"EnumToEnum", Prop(M, "Mode"), Prop(M, "Mode"), TPropertyConverter::Class()},
  };
  for (const Case &Row : Cases) {
    SCOPED_TRACE(Row.Name);
    // Compares the converter class itself, so the row also fails if a more general converter
    // registered later claims the pair first.
    EXPECT_EQ(FindPropertyConverter(Row.Source, Row.Target), Row.Expected);
  }
}

TEST(PropertyConverters, RaiseForAPairTheyDoNotHandle) {
  TModel Model;
  // Calls the converter directly, past the lookup that would not have chosen it for a text source.
  // It must refuse the pair itself instead of writing some number.
  EXPECT_EQ(RaisedMessage<EBindingException>([&] {
              TPropertyConverterEnumToOrdinal::Class()->UpdateProperty(&Model, Prop(TModel::staticMetaObject, "Title"),
                                                                       &Model, Prop(TModel::staticMetaObject, "Count"));
            }),
            QStringLiteral("Unhandled conversion from QString to int"));
}

TEST_F(ConvertersTest, AnOrdinalIsWrittenOnce) {
  TModel Source;
  Source.SetMode(TModel::mThird);
  TModel Target;
  Engine->Add(&Source, QStringLiteral("Mode"), &Target, QStringLiteral("Count"));
  // Add transfers the value at once: mThird is the third member counted from 0, hence 2.
  EXPECT_EQ(Target.Count(), 2);
  Source.NotifyPropertyChanged(QStringLiteral("Mode"));
  // The repeated announcement brings the same 2, so the count stays at the one change made by Add.
  EXPECT_EQ(Target.Writes.value(QStringLiteral("Count")), 1);

  TModel Back;
  // Continues the chain from the integer that the first binding wrote, so the way back starts from
  // 2 and must end at mThird.
  Engine->Add(&Target, QStringLiteral("Count"), &Back, QStringLiteral("Mode"));
  EXPECT_EQ(Back.Mode(), TModel::mThird);
}

TEST_F(ConvertersTest, ASetGivesItsBitMask) {
  TModel Source;
  Source.SetOptions(TModel::TOptions(TModel::opZero | TModel::opThree));
  TModel Target;
  Engine->Add(&Source, QStringLiteral("Options"), &Target, QStringLiteral("Count"));
  // opZero is 1 and opThree is 8, so the mask is 9; the way back has to split 9 into the same two
  // members.
  EXPECT_EQ(Target.Count(), 9);
  TModel Back;
  Engine->Add(&Target, QStringLiteral("Count"), &Back, QStringLiteral("Options"));
  EXPECT_EQ(Back.Options(), Source.Options());
}

TEST_F(ConvertersTest, StringListsAndTextsMeetWithOneInnerBreak) {
  TModel Source;
  Source.Lines()->SetLines({QStringLiteral("a"), QStringLiteral("b")});
  TControl Target;
  Target.SetText(QStringLiteral("a\nb"));
  // SetText has just counted the preparation itself; clearing leaves only writes made by the
  // binding.
  Target.Writes.clear();
  Engine->Add(&Source, QStringLiteral("Lines"), &Target, QStringLiteral("Text"));
  // The list joins to "a\nb", which the target already holds. TControl counts equal writes too, so
  // 0 means that the converter compared first and did not call the setter.
  EXPECT_EQ(Target.Writes.value(QStringLiteral("Text")), 0);
  Source.Lines()->Add(QStringLiteral("c"));
  // Adding to the list announces nothing, so without this line the target would keep the old text.
  Source.NotifyPropertyChanged(QStringLiteral("Lines"));
  EXPECT_EQ(Target.Text(), QStringLiteral("a\nb\nc"));

  TModel ListValue;
  ListValue.SetLineList({QStringLiteral("x"), QStringLiteral("y")});
  TModel Text;
  Engine->Add(&ListValue, QStringLiteral("LineList"), &Text, QStringLiteral("Title"));
  EXPECT_EQ(Text.Title(), QStringLiteral("x\ny"));
}

TEST_F(ConvertersTest, TextToStringListIgnoresOneTrailingBreak) {
  struct Case {
    const char *Name;
    QStringList Before;
    QString Text;
    QStringList After;
    int Writes;
  };
  // "a\nb" splits into the two lines already present, so nothing is written. "a\nz" differs in the
  // second line and replaces the whole list in one write.
  const Case Cases[] = {
      {"Same",
       {QStringLiteral("a"), QStringLiteral("b")},
       QStringLiteral("a\nb"),
       {QStringLiteral("a"), QStringLiteral("b")},
       0},
      {"Different", {QStringLiteral("a")}, QStringLiteral("a\nz"), {QStringLiteral("a"), QStringLiteral("z")}, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TModel Source;
    Source.SetTitle(C.Text);
    TModel Target;
    Target.SetLineList(C.Before);
    // Filling the target through its setter counted as a write, which would otherwise be added to
    // the expected number.
    Target.Writes.clear();
    Engine->Add(&Source, QStringLiteral("Title"), &Target, QStringLiteral("LineList"));
    EXPECT_EQ(Target.LineList(), C.After);
    EXPECT_EQ(Target.Writes.value(QStringLiteral("LineList")), C.Writes);
  }
  // A carriage return with its line feed counts as one break and goes as a whole.
  EXPECT_EQ(RemoveTrailingLineBreak(QStringLiteral("a\r\n")), QStringLiteral("a"));
  // Only one break is removed, so a blank line that was really there survives.
  EXPECT_EQ(RemoveTrailingLineBreak(QStringLiteral("a\n\n")), QStringLiteral("a\n"));
}

TEST_F(ConvertersTest, AListDifferingOnlyByTrailingBlankLinesIsNotRewritten) {
  TModel Source;
  // The text ends in blank lines, which are ignored in the comparison with the target's single
  // "a". The target keeps its one line instead of receiving three.
  Source.Lines()->SetLines({QStringLiteral("a"), QString(), QString()});
  TControl Target;
  Target.Items()->SetLines({QStringLiteral("a")});
  Engine->Add(&Source, QStringLiteral("Lines"), &Target, QStringLiteral("Items"));
  EXPECT_EQ(Target.Items()->Lines(), QStringList({QStringLiteral("a")}));
  // A difference in real content is still carried over, so the rule above does not block ordinary
  // updates.
  Source.Lines()->SetLines({QStringLiteral("b")});
  Source.NotifyPropertyChanged(QStringLiteral("Lines"));
  EXPECT_EQ(Target.Items()->Lines(), QStringList({QStringLiteral("b")}));
}

TEST_F(ConvertersTest, AnIntegerReachesATextAsDecimal) {
  TModel Source;
  Source.SetCount(-1234);
  TControl Target;
  Engine->Add(&Source, QStringLiteral("Count"), &Target, QStringLiteral("Caption"));
  EXPECT_EQ(Target.Caption(), QStringLiteral("-1234"));
  Source.NotifyPropertyChanged(QStringLiteral("Count"));
  // The second announcement gives the same text "-1234", so the caption has changed just once.
  EXPECT_EQ(Target.Writes.value(QStringLiteral("Caption")), 1);

  TModel Back;
  // The control announces nothing, so this does not disturb the first binding. The surrounding
  // spaces must be ignored when the text is read as a number.
  Target.SetCaption(QStringLiteral(" 77 "));
  Engine->Add(&Target, QStringLiteral("Caption"), &Back, QStringLiteral("Count"));
  EXPECT_EQ(Back.Count(), 77);
}

TEST_F(ConvertersTest, EnumerationsMeetByNameThroughTheBaseConverter) {
  TModel Source;
  Source.SetMode(TModel::mSecond);
  TControl Target;
  Engine->Add(&Source, QStringLiteral("Mode"), &Target, QStringLiteral("Caption"));
  // The base converter writes the member's name, not its number, when an enumeration meets a text.
  EXPECT_EQ(Target.Caption(), QStringLiteral("mSecond"));
  TModel Back;
  // The name is matched without regard to letter case on the way back.
  Target.SetCaption(QStringLiteral("MTHIRD"));
  Engine->Add(&Target, QStringLiteral("Caption"), &Back, QStringLiteral("Mode"));
  EXPECT_EQ(Back.Mode(), TModel::mThird);
}

TEST_F(ConvertersTest, ObjectsAreHandedOverByReference) {
  TModel Source;
  TModel Target;
  TModel First;
  TModel EqualContent;
  Source.SetRef(&First);
  // The target starts with a different model whose content equals that of First. Comparing by
  // content would leave it in place; the reference has to be replaced all the same.
  Target.SetRef(&EqualContent);
  Engine->Add(&Source, QStringLiteral("Ref"), &Target, QStringLiteral("Ref"));
  EXPECT_EQ(Target.Ref(), &First);
  // No object reaches a property of a derived class as that class's empty reference.
  Source.SetRef(nullptr);
  // SetRef announces the change itself, so no further call is needed for the null to arrive.
  EXPECT_EQ(Target.Ref(), nullptr);
  Source.SetRef(&First);
  EXPECT_EQ(Target.Ref(), &First);

  TModel Lists;
  TModel Sink;
  // Puts a string list into a property typed as a plain object. The object converter refuses to
  // pass a list by reference, and the assertion is raised while Add makes the first transfer,
  // before the sink is written.
  Lists.SetAny(Lists.Lines());
  EXPECT_THROW(Engine->Add(&Lists, QStringLiteral("Any"), &Sink, QStringLiteral("Any")), EAssertionFailed);
  EXPECT_EQ(Sink.Any(), nullptr);
}

TEST_F(ConvertersTest, AnInterfaceHandedOverTwiceIsWrittenOnce) {
  TModel Source;
  TModel Target;
  Source.SetService(std::make_shared<ITestService>());
  Engine->Add(&Source, QStringLiteral("Service"), &Target, QStringLiteral("Service"));
  EXPECT_EQ(Target.Service(), Source.Service());
  Source.NotifyPropertyChanged(QStringLiteral("Service"));
  // Both properties hold the same shared object after Add, so announcing it again changes nothing.
  EXPECT_EQ(Target.Writes.value(QStringLiteral("Service")), 1);
}

TEST_F(ConvertersTest, AnOwnedSubObjectReceivesACopyOfTheContent) {
  TPartHolder Source;
  Source.Part()->Value = QStringLiteral("first");
  TPartHolder Target;
  // Remembered to show that the target keeps its own part. If the pointer were handed over
  // instead, both holders would claim the same object.
  TPart *Own = Target.Part();
  Engine->Add(&Source, QStringLiteral("Part"), &Target, QStringLiteral("Part"));
  EXPECT_EQ(Target.Part(), Own);
  EXPECT_EQ(Own->Value, QStringLiteral("first"));

  Source.Part()->Value = QStringLiteral("second");
  Source.NotifyPropertyChanged(QStringLiteral("Part"));
  EXPECT_EQ(Target.Part(), Own);
  EXPECT_EQ(Own->Value, QStringLiteral("second"));
  // One copy was made by Add and one by the announcement; a repeated transfer within either step
  // would raise the number.
  EXPECT_EQ(Own->Copies, 2);

  // A source object the target cannot copy from fails with the copier's error and leaves no binding.
  TModel Other;
  // The list is not a TPart, so the cast in CopyProperties gives null and it throws. The error
  // passes through Add unchanged and is not wrapped in an EBindingException.
  EXPECT_THROW(Engine->Add(&Other, QStringLiteral("Lines"), &Target, QStringLiteral("Part")), EInvalidCast);
  // The failure happens during the first transfer, so Add has to take back what it had already
  // noted for this source.
  EXPECT_EQ(Engine->BindingsOf(&Other).size(), 0U);
  EXPECT_EQ(Own->Value, QStringLiteral("second"));

  // A property not declared owned keeps being a reference, which a READ-only target cannot take.
  TModel Referrer;
  // Any non-null model would do as the value; referring to itself saves a second object.
  Referrer.SetRef(&Referrer);
  EXPECT_THROW(Engine->Add(&Referrer, QStringLiteral("Ref"), &Target, QStringLiteral("Loose")), EBindingException);
}

#include "Orlo.Binding.Converters.Test.moc"
