/*
 * Checks how TSerializer turns objects into JSON text and fills objects from it. Each object is
 * stored as an envelope with its class name under Type and its properties under Value, and
 * sub-objects and list items repeat that envelope. The tests write known objects and compare the
 * text, read it back into fresh or already filled objects, and then feed in wrong types, broken
 * JSON and odd encodings. The fixture registers the test classes by name for the length of a test,
 * which reading list items depends on. Small helpers turn exceptions into text that can be
 * compared.
 */
#include "Orlo.System.JSON.Serialization.h"

#include "ReflectionTestClasses.h"

#include "Orlo.System.JSON.Serializer.h"
#include "Orlo.System.Rtti.h"
#include "Platform.Classes.h"
#include "Platform.Interfaces.h"
#include "Platform.JSON.h"
#include "Platform.SysUtils.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ReflectionTest;

namespace {

/// Keeps its state in its own JSON form.
class TSelfStored : public QObject, public IJSONObjectSerializer {
  Q_OBJECT
  Q_PROPERTY(int Ignored MEMBER FIgnored)

public:
  // Q_INVOKABLE lets Qt's meta-object system create the object from its class description alone.
  Q_INVOKABLE explicit TSelfStored(QObject *Parent = nullptr) : QObject(Parent) {}

  // Returns just the inner object; the serializer puts the Type and Value envelope around it.
  std::unique_ptr<TJSONObject> ToJSON() const override {
    auto Result = std::make_unique<TJSONObject>();
    Result->AddPair(QStringLiteral("Own"), FOwn);
    return Result;
  }
  // A missing member gives the marker "(none)" instead of keeping the old text, so a test can see
  // that this method ran.
  void FromJSON(const TJSONObject &JSON) override {
    const TJSONValue *Own = JSON.GetValue(u"Own");
    FOwn = Own ? Own->Value() : QStringLiteral("(none)");
  }

  // Not a Qt property, so property-based reading and writing could not reach it. Its value travels
  // through ToJSON and FromJSON.
  QString FOwn;
  int FIgnored = 5;
};

/// Accepts a stored value of any class name.
class TExtensionListExt : public TFileAssociationList {
  Q_OBJECT

public:
  Q_INVOKABLE TExtensionListExt() {}
};

// A new fixture object is made for each test, so the class registrations are set up afresh and
// dropped with it.
class JSONSerializer : public ::testing::Test {
protected:
  // List items are created from the class name in the JSON, and an unregistered name fails with
  // EClassNotFound. TCaptionBase is left out here, and one of the reader error cases relies on
  // that.
  TScopedRegistration FRegistration{&TAllKinds::staticMetaObject, &TFont::staticMetaObject,
                                    &TFileAssociation::staticMetaObject, &TFileAssociationList::staticMetaObject,
                                    &TSettingsLike::staticMetaObject, &TNode::staticMetaObject};
};

// Passes when Action raises E, or a class derived from E, with exactly this message. Any other
// standard exception is reported with its own text, so a wrong type is not mistaken for a wrong
// message.
template <typename E> void ExpectRaises(const std::function<void()> &Action, const QString &Message) {
  try {
    Action();
    ADD_FAILURE() << "no exception";
  } catch (const E &Error) {
    EXPECT_EQ(Error.Message(), Message);
  } catch (const std::exception &Other) {
    ADD_FAILURE() << "other exception: " << Other.what();
  }
}

/// Fills the object from Text and reports the message of any exception ("" when none).
QString ReadError(const QString &Text, QObject *Obj) {
  // The class name is put before the message, as in "EInvalidCast: Invalid class typecast", so one
  // string comparison checks both. Exceptions outside the Exception family pass through to the
  // test framework.
  try {
    TSerializer::JSONStringToObject(Text, Obj);
  } catch (const Exception &E) {
    return E.ClassName() + QStringLiteral(": ") + E.Message();
  }
  return QString();
}

} // namespace

TEST_F(JSONSerializer, WritesFileAssociationByteForByte) {
  const TFileAssociation Item(true, QStringLiteral(".db"));
  EXPECT_EQ(TSerializer::ObjectToJSONString(&Item),
            QStringLiteral(R"({"Type":"TFileAssociation","Value":{"Selected":true,"Extension":".db"}})"));
  // A null object is written as an empty object without an envelope. Null references inside
  // objects use the same form.
  EXPECT_EQ(TSerializer::ObjectToJSONString(nullptr), QStringLiteral("{}"));

  TFileAssociationList List;
  List.AddItems({{true, ".db"}, {false, ".sqlite"}});
  EXPECT_EQ(TSerializer::ObjectToJSONString(&List),
            QStringLiteral(R"({"Type":"TFileAssociationList","Value":{"Items":[)"
                           R"({"Type":"TFileAssociation","Value":{"Selected":true,"Extension":".db"}},)"
                           R"({"Type":"TFileAssociation","Value":{"Selected":false,"Extension":".sqlite"}}]}})"));
}

TEST_F(JSONSerializer, WritesEveryKindInPropertyOrderAsPlainAscii) {
  TAllKinds Obj;
  Obj.Fill();
  // The event is assigned, yet the expected text has no OnChange member: the writer passes over
  // events, while the reader refuses a member of that name.
  Obj.FOnChange = TNotifyEvent(&Obj, &TAllKinds::Changed);
  Obj.Lines()->Add(QStringLiteral("tab\there \U0001F600 \x7F"));
  const QString Expected = QStringLiteral(
      R"({"Type":"TAllKinds","Value":{"Int":-42,"Int64":9007199254740993,"UInt":4000000000,"Short":-300,)"
      R"("Char":"x","WChar":"\u00E9","Bool":true,"Enum":"clGreen","Float":0.1,"DateTime":45000.25,)"
      R"("Currency":12345.6789,"Set":"opFirst,opThird",)"
      R"("Text":"a \"quoted\" C:\\path\/x\u00FC","Ident":"Customers",)"
      R"("Font":{"Type":"TFont","Value":{"Name":"Mono","Size":12,"Style":"fsBold,fsItalic"}},)"
      R"("Lines":{"Type":"TStringList","Value":{"Items":["one","two","tab\u0009here \uD83D\uDE00 )"
      "\x7F"
      R"("]}},"Ref":{},"ReadOnly":"fixed"}})");
  EXPECT_EQ(TSerializer::ObjectToJSONString(&Obj), Expected);
}

TEST_F(JSONSerializer, EveryObjectKindRoundTrips) {
  struct Case {
    const char *Name;
    std::function<std::unique_ptr<QObject>()> Make;
  };
  // Each entry builds a fresh object on demand, so no case sees changes made by another. Cases
  // that skip Fill check that default values survive as well.
  const Case Cases[] = {
      {"AllKinds",
       [] {
         auto Obj = std::make_unique<TAllKinds>();
         Obj->Fill();
         return Obj;
       }},
      {"Defaults", [] { return std::make_unique<TAllKinds>(); }},
      {"Extremes",
       [] {
         auto Obj = std::make_unique<TAllKinds>();
         // The lowest 64-bit value has no positive counterpart, so a reader that parses the digits
         // first and negates afterwards would overflow.
         Obj->FInt64 = std::numeric_limits<qint64>::min();
         Obj->FUInt = std::numeric_limits<uint>::max();
         Obj->FFloat = -1.2345678901234567e-300;
         Obj->FCurrency = TCurrency::FromScaled(-5);
         // The text mixes a NUL, a control character, the highest 16-bit code and the characters
         // that need a backslash. QStringLiteral stores the length, so the leading NUL does not
         // end the string.
         Obj->FText = QStringLiteral("\u0000\u001F\uFFFF/\\\"");
         Obj->FSet = TAllKinds::TOptions();
         return Obj;
       }},
      {"NaN",
       [] {
         auto Obj = std::make_unique<TAllKinds>();
         // NaN is unequal to itself under ==, so this case passes only if SameObject counts two
         // NaNs as the same value.
         Obj->FFloat = std::numeric_limits<double>::quiet_NaN();
         return Obj;
       }},
      {"Settings",
       [] {
         auto Obj = std::make_unique<TSettingsLike>();
         Obj->Fill();
         return Obj;
       }},
      {"List",
       [] {
         auto Obj = std::make_unique<TFileAssociationList>();
         Obj->AddItems({{true, ".db"}, {false, "/x"}, {true, ".s\u00E9"}});
         return Obj;
       }},
      {"EmptyList", [] { return std::make_unique<TFileAssociationList>(); }},
      {"StringList",
       [] {
         auto Obj = std::make_unique<TStringList>();
         // An empty line and a line holding its own line break must each stay one item, which
         // joining the lines into a single text would not preserve.
         Obj->SetLines({QStringLiteral(""), QStringLiteral("line\r\nbreak")});
         return Obj;
       }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<QObject> Original = C.Make();
    const QString Text = TSerializer::ObjectToJSONString(Original.get());
    for (const QChar Ch : Text)
      ASSERT_LT(Ch.unicode(), 128) << "plain ASCII";
    // The first way back: the caller supplies an empty object of the same class and the text is
    // read into it.
    const std::unique_ptr<QObject> Read = CreateClassInstance(Original->metaObject());
    TSerializer::JSONStringToObject(Text, Read.get());
    EXPECT_TRUE(SameObject(Original.get(), Read.get())) << Text.toStdString();

    // The second way back starts from the JSON tree and gets no target object, so the class has to
    // come from the Type member.
    const std::unique_ptr<TJSONObject> JSON = TSerializer::ObjectToJSON(Original.get());
    const std::unique_ptr<QObject> Created = TSerializer::CreateObjectFromJSON(JSON.get());
    EXPECT_TRUE(SameObject(Original.get(), Created.get()));
  }
}

TEST_F(JSONSerializer, ReadsInPlaceAndKeepsWhatIsMissing) {
  TSettingsLike Obj;
  Obj.Fill();
  TFont *const Font = Obj.EditorFont();
  // The lower-case "type" does not count as Type. The error comes before any property is assigned,
  // so Width keeps the 800 set by Fill.
  EXPECT_EQ(ReadError(QStringLiteral(R"({"type":"TSettingsLike","Value":{"Width":5}})"), &Obj),
            QStringLiteral("Exception: Field [Type] not found in JSONToObject"))
      << "member names keep their case";
  EXPECT_EQ(Obj.FWidth, 800);

  // The class name matches in any case, but member names do not: "width":7 is skipped like
  // Unknown. Of the two Width members the first wins, giving 5 and not 6.
  TSerializer::JSONStringToObject(
      QStringLiteral(R"({"Type":"TSETTINGSLIKE","Value":{"Unknown":1,"Width":5,"Width":6,"width":7,)"
                     R"("EditorFont":{"Type":"TFont","Value":{"Size":20}},"RecentFiles":{}}})"),
      &Obj);
  EXPECT_EQ(Obj.FWidth, 5) << "the first member of a name, names with case";
  EXPECT_EQ(Obj.EditorFont(), Font) << "sub-objects are filled in place";
  EXPECT_EQ(Font->FSize, 20);
  EXPECT_EQ(Font->FName, QStringLiteral("Courier")) << "absent members keep their values";
  EXPECT_EQ(Obj.RecentFiles()->Count(), 2) << "{} leaves a sub-object unchanged";
  EXPECT_EQ(Obj.FileAssociations()->Count(), 2);
  EXPECT_EQ(Obj.FLanguage, QStringLiteral("English"));

  // An empty object at the top needs no Type and leaves the target as it was.
  TSerializer::JSONStringToObject(QStringLiteral("{}"), &Obj);
  EXPECT_EQ(Obj.FWidth, 5);

  TAllKinds Kinds;
  // The reader is lenient where the target is text or a name: 12.50 keeps its last zero, true
  // becomes the word, set members may have brackets and blanks, and enum names match in any case.
  // An empty string gives the zero character, and 1e3 is taken as an integer because its value is
  // whole.
  TSerializer::JSONStringToObject(
      QStringLiteral(R"({"Type":"TAllKinds","Value":{"Text":12.50,"Ident":true,"ReadOnly":"changed",)"
                     R"("Set":"[ opSecond , opThird ]","Enum":"CLBLUE","Char":"","Int":1e3}})"),
      &Kinds);
  EXPECT_EQ(Kinds.FText, QStringLiteral("12.50")) << "a number's literal text";
  EXPECT_EQ(Kinds.FIdent, TIdentString(QStringLiteral("true")));
  EXPECT_TRUE(Kinds.ReadOnly().isEmpty()) << "read-only properties are not assigned";
  EXPECT_EQ(Kinds.FSet, TAllKinds::TOptions(TAllKinds::opSecond | TAllKinds::opThird));
  EXPECT_EQ(Kinds.FEnum, TAllKinds::TColorKind::clBlue);
  EXPECT_EQ(Kinds.FChar, '\0');
  EXPECT_EQ(Kinds.FInt, 1000);
}

TEST_F(JSONSerializer, ReadsListsByClearingAndRefilling) {
  TFileAssociationList List;
  List.AddItems({{true, ".old"}});
  // The old item must be gone and not merged with the new ones. The first stored item has its
  // class name in lower case and lacks Selected, and both are accepted.
  TSerializer::JSONStringToObject(
      QStringLiteral(R"({"Type":"TFileAssociationList","Value":{"Items":[)"
                     R"({"Type":"tfileassociation","Value":{"Extension":".a"}},)"
                     R"({"Type":"TFileAssociation","Value":{"Selected":true,"Extension":".b"}}]}})"),
      &List);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(0)->FExtension, QStringLiteral(".a"));
  EXPECT_TRUE(List.Items(1)->FSelected);

  TSerializer::JSONStringToObject(QStringLiteral(R"({"Type":"TFileAssociationList","Value":{"Items":[]}})"), &List);
  EXPECT_EQ(List.Count(), 0);
  // Puts an item back first, since otherwise the next read would have nothing to clear and would
  // prove nothing.
  List.AddItems({{true, ".db"}});
  TSerializer::JSONStringToObject(QStringLiteral(R"({"Type":"TFileAssociationList","Value":{}})"), &List);
  EXPECT_EQ(List.Count(), 0) << "no Items also empties the list";

  // The stored name TExtensionList differs from this class's own name and would be a class
  // mismatch elsewhere.
  TExtensionListExt Exempt;
  TSerializer::JSONStringToObject(
      QStringLiteral(R"({"Type":"TExtensionList","Value":{"Items":[{"Type":"TFileAssociation","Value":{}}]}})"),
      &Exempt);
  EXPECT_EQ(Exempt.Count(), 1) << "this class accepts any stored class name";
}

TEST_F(JSONSerializer, ReaderErrorsUseTheirTexts) {
  struct Case {
    const char *Name;
    QString Text;
    QString Error;
  };
  // Leaves one object open, so each text built on it ends with one extra closing brace.
  const QString Head = QStringLiteral(R"({"Type":"TAllKinds","Value":)");
  // Leaves four objects open: the settings, their Value, the list and its Value. Each text built
  // on it therefore ends with four closing braces.
  const QString ListHead = QStringLiteral(R"({"Type":"TSettingsLike","Value":{"FileAssociations":)"
                                          R"({"Type":"TFileAssociationList","Value":{"Items":)");
  // A missing Value and a null Value are different errors. JSON types are not converted for
  // numbers and booleans, so "1" is no integer and 1 is no boolean. A number of the right type
  // must also fit: 40000 exceeds the 32767 of a short, and 1.5 is not whole. Errors inside
  // sub-objects and list items come out unchanged.
  const Case Cases[] = {
      {"NoType", QStringLiteral(R"({"Value":{}})"), QStringLiteral("Exception: Field [Type] not found in JSONToObject")},
      {"OtherClass", QStringLiteral(R"({"Type":"TFont","Value":{}})"),
       QStringLiteral("Exception: Class type mismatch in JSONToObject")},
      {"NoValue", QStringLiteral(R"({"Type":"TAllKinds"})"),
       QStringLiteral("Exception: Field [Value] not found in JSONToObject")},
      {"NullValue", Head + QStringLiteral("null}"), QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"StringForInteger", Head + QStringLiteral(R"({"Int":"1"}})"),
       QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"NumberForBoolean", Head + QStringLiteral(R"({"Bool":1}})"),
       QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"StringForFloat", Head + QStringLiteral(R"({"Float":"0.5"}})"),
       QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"TextForObject", Head + QStringLiteral(R"({"Font":"Mono"}})"),
       QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"Fraction", Head + QStringLiteral(R"({"Int":1.5}})"),
       QStringLiteral("EConvertError: '1.5' is not a valid integer value")},
      {"OutOfRange", Head + QStringLiteral(R"({"Short":40000}})"),
       QStringLiteral("EConvertError: '40000' is not a valid integer value")},
      {"NegativeUnsigned", Head + QStringLiteral(R"({"UInt":-1}})"),
       QStringLiteral("EConvertError: '-1' is not a valid integer value")},
      {"UnknownEnum", Head + QStringLiteral(R"({"Enum":"clPurple"}})"),
       QStringLiteral("EPropertyConvertError: Invalid property element: clPurple")},
      {"UnknownSetMember", Head + QStringLiteral(R"({"Set":"opFirst,opFourth"}})"),
       QStringLiteral("EPropertyConvertError: Invalid property element: opFourth")},
      {"Event", Head + QStringLiteral(R"({"OnChange":null}})"),
       QStringLiteral("Exception: TSerializer: Unsupported property type: TAllKinds.OnChange :tkMethod")},
      {"NestedWrongClass", Head + QStringLiteral(R"({"Font":{"Type":"TNode","Value":{}}}})"),
       QStringLiteral("Exception: Class type mismatch in JSONToObject")},
      {"ItemsNotArray", ListHead + QStringLiteral("{}}}}}"), QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"ItemNotObject", ListHead + QStringLiteral("[1]}}}}"), QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"ItemWithoutType", ListHead + QStringLiteral("[{}]}}}}"),
       QStringLiteral("Exception: Field [Type] not found in JSONToObject")},
      {"ItemUnregistered", ListHead + QStringLiteral(R"([{"Type":"TCaptionBase","Value":{}}]}}}})"),
       QStringLiteral("EClassNotFound: Class TCaptionBase not found")},
      {"ItemOfAnotherClass", ListHead + QStringLiteral(R"([{"Type":"TNode","Value":{}}]}}}})"),
       QStringLiteral("EInvalidCast: Invalid class typecast")},
      {"ArrayAtTop", QStringLiteral("[1,2]"), QStringLiteral("EInvalidCast: Invalid class typecast")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TAllKinds Kinds;
    TSettingsLike Settings;
    // The target has to match the Type at the start of the text, or the class mismatch would hide
    // the error under test. Both objects are new for each case, as a failed read may leave some
    // properties changed.
    QObject *Target = C.Text.startsWith(ListHead) ? static_cast<QObject *>(&Settings) : &Kinds;
    EXPECT_EQ(ReadError(C.Text, Target), C.Error);
  }

  TAllKinds NoFont;
  // Sub-objects are filled in place and not created, so without a font there is nothing to read
  // into.
  NoFont.FFont.reset();
  EXPECT_EQ(ReadError(Head + QStringLiteral(R"({"Font":{"Type":"TFont","Value":{}}}})"), &NoFont),
            QStringLiteral("Exception: JSONToObject: no object to fill"));
  EXPECT_EQ(ReadError(Head + QStringLiteral(R"({"Font":{}}})"), &NoFont), QString()) << "{} needs no object";
}

TEST_F(JSONSerializer, InvalidJsonChangesNothingAndRaisesNothing) {
  // The third text has a valid Width and Language but lacks its closing braces. Neither value may
  // arrive, so the text has to parse as a whole before the first property is assigned. A leading
  // zero as in 01 and text after the end are invalid too.
  const QString Texts[] = {
      QString(),
      QStringLiteral("{"),
      QStringLiteral(R"({"Type":"TSettingsLike","Value":{"Width":1,"Language":"x")"),
      QStringLiteral("Width=1"),
      QStringLiteral(R"({"Type":"TSettingsLike","Value":{"Width":1}} trailing)"),
      QStringLiteral(R"({"Type":"TSettingsLike","Value":{"Width":01}})"),
  };
  for (const QString &Text : Texts) {
    SCOPED_TRACE(Text.toStdString());
    TSettingsLike Obj;
    Obj.Fill();
    EXPECT_NO_THROW(TSerializer::JSONStringToObject(Text, &Obj));
    // Built by the same Fill, so any property changed by the failed read shows up as a difference.
    TSettingsLike Expected;
    Expected.Fill();
    EXPECT_TRUE(SameObject(&Obj, &Expected));
  }
}

TEST_F(JSONSerializer, ErrorReportingVariantTellsWhatWentWrong) {
  TSettingsLike Obj;
  QString Error;
  // On the second line come two blanks, the six characters of "Type" in quotes, a colon and a
  // blank, which puts x in column 11. Columns count from 1.
  EXPECT_FALSE(TSerializer::TryJSONStringToObject(QStringLiteral("{\n  \"Type\": x}"), &Obj, Error));
  EXPECT_EQ(Error, QStringLiteral("Invalid JSON: unexpected character at line 2, column 11"));

  // Properties are read in the order of the class, not of the text. Language stands last in the
  // text yet is read before the failing font, and Width stands first but is not reached.
  EXPECT_FALSE(TSerializer::TryJSONStringToObject(
      QStringLiteral(R"({"Type":"TSettingsLike","Value":{"Width":3,"EditorFont":{"Type":"TFont","Value":{"Style":"x"}},"Language":"de"}})"),
      &Obj, Error));
  EXPECT_EQ(Error, QStringLiteral("Invalid property element: x"));
  EXPECT_EQ(Obj.FLanguage, QStringLiteral("de")) << "properties before the failing one stay read";
  EXPECT_EQ(Obj.FWidth, 0) << "properties after it are not read";

  // Empty text counts as success and clears the message left by the failed call before it.
  EXPECT_TRUE(TSerializer::TryJSONStringToObject(QString(), &Obj, Error));
  EXPECT_TRUE(Error.isEmpty());
  EXPECT_TRUE(TSerializer::TryJSONStringToObject(
      QStringLiteral(R"({"Type":"TSettingsLike","Value":{"Width":4}})"), &Obj, Error));
  EXPECT_EQ(Obj.FWidth, 4);
}

TEST_F(JSONSerializer, HonoursAByteOrderMarkOnRead) {
  const QString Text = QStringLiteral(R"({"Type":"TSettingsLike","Value":{"Language":"\u00C4","Width":9}})");
  struct Case {
    const char *Name;
    QByteArray Bytes;
  };
  // The bytes without a mark are taken as UTF-8; the other three rows must be recognised by their
  // leading mark.
  const Case Cases[] = {
      {"Utf8", Text.toUtf8()},
      {"Utf8Bom", QByteArray("\xEF\xBB\xBF") + Text.toUtf8()},
      {"Utf16LeBom", QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(Text)},
      {"Utf16BeBom", QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom).encode(Text)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TSettingsLike Obj;
    QString Error;
    EXPECT_TRUE(TSerializer::TryJSONBytesToObject(C.Bytes, &Obj, Error)) << Error.toStdString();
    EXPECT_EQ(Obj.FLanguage, QStringLiteral("\u00C4"));
    EXPECT_EQ(Obj.FWidth, 9);
  }

  TSettingsLike Obj;
  TSerializer::JSONStringToObject(QChar(0xFEFF) + Text, &Obj);
  EXPECT_EQ(Obj.FWidth, 9) << "a mark left in decoded text";

  QString Error;
  // The byte 0xFF cannot occur in UTF-8, so the failure is reported as an encoding error before
  // JSON parsing has a say.
  EXPECT_FALSE(TSerializer::TryJSONBytesToObject(QByteArray("{\"Type\":\"\xFF\"}"), &Obj, Error));
  EXPECT_EQ(Error, QStringLiteral("Invalid text encoding"));
}

TEST_F(JSONSerializer, WriterRefusesWhatItCannotStore) {
  TUnsupported Obj;
  // The writer goes through all properties and stops at the variant. The reader looks at what the
  // text contains, so the next call names Names to reach the array.
  ExpectRaises<Exception>([&] { TSerializer::ObjectToJSONString(&Obj); },
                          QStringLiteral("TSerializer: Unsupported property type: TUnsupported.Data :tkVariant"));
  ExpectRaises<Exception>([&] { TSerializer::JSONStringToObject(QStringLiteral(R"({"Type":"TUnsupported","Value":{"Names":[]}})"), &Obj); },
                          QStringLiteral("TSerializer: Unsupported property type: TUnsupported.Names :tkDynArray"));

  TNode A;
  TNode B;
  // A refers to B and B back to A, so writing without a check would not end. The error names the
  // class met again.
  A.FNext = &B;
  B.FNext = &A;
  ExpectRaises<Exception>([&] { TSerializer::ObjectToJSONString(&A); },
                          QStringLiteral("TSerializer: Circular object reference: TNode"));
  // Without the back reference the chain ends in an empty object. TNode has a property called
  // Value, so that name appears both in the envelope and inside it.
  B.FNext = nullptr;
  EXPECT_EQ(TSerializer::ObjectToJSONString(&A),
            QStringLiteral(R"({"Type":"TNode","Value":{"Value":0,"Next":{"Type":"TNode","Value":{"Value":0,"Next":{}}}}})"));
}

TEST_F(JSONSerializer, ClassesMayStoreThemselves) {
  TSelfStored Obj;
  Obj.FOwn = QStringLiteral("mine");
  EXPECT_EQ(TSerializer::ObjectToJSONString(&Obj), QStringLiteral(R"({"Type":"TSelfStored","Value":{"Own":"mine"}})"));
  TSelfStored Read;
  // The stored object has no Own, so FromJSON sets the marker. Ignored matches a property of the
  // class but is not assigned, because the class takes over the whole reading.
  TSerializer::JSONStringToObject(QStringLiteral(R"({"Type":"TSelfStored","Value":{"Ignored":1}})"), &Read);
  EXPECT_EQ(Read.FOwn, QStringLiteral("(none)"));
  EXPECT_EQ(Read.FIgnored, 5) << "published properties are left to the class";
}

#include "Orlo.System.JSON.Serialization.Test.moc"
