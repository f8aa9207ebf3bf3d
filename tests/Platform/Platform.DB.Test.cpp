/*
 * Exercises the database layer without a database: field types and their names, parameters, field
 * and index definitions, connection events and the fields of a dataset. Collections are filled in
 * memory and then read back by index and by name, with names matched regardless of case. Failed
 * lookups by name are checked through the exact message of the exception, so those texts are part
 * of the contract. The connection test relies on a subclass whose hooks write to a log, which
 * turns the order of calls into something that can be compared. The field class table is shared
 * between callers, so the test that changes it also resets it.
 */
#include "Platform.DB.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

#include <memory>

TEST(FieldType, HasThePlatformsFiftyTwoValuesInOrder) {
  // The key count comes from Qt's meta-object, so an enumerator added or removed without a
  // matching change to FieldTypeCount fails here.
  const QMetaEnum Enum = QMetaEnum::fromType<PlatformDB::TFieldType>();
  EXPECT_EQ(Enum.keyCount(), FieldTypeCount);
  const struct {
    TFieldType Type;
    int Ordinal;
    const char *Name;
    const char *DisplayName;
  } Cases[] = {
      {ftUnknown, 0, "ftUnknown", "Unknown"},          {ftString, 1, "ftString", "String"},
      {ftGraphic, 17, "ftGraphic", "Graphic"},         {ftWideString, 24, "ftWideString", "WideString"},
      {ftLargeint, 25, "ftLargeint", "Largeint"},      {ftGuid, 35, "ftGuid", "Guid"},
      {ftWideMemo, 39, "ftWideMemo", "WideMemo"},      {ftSingle, 51, "ftSingle", "Single"},
  };
  // These rows pin the number as well as both names. A value inserted in the middle of the
  // enumeration would shift the later rows, for instance ftSingle from 51 to 52.
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(static_cast<int>(Case.Type), Case.Ordinal);
    EXPECT_EQ(FieldTypeToName(Case.Type), QString::fromLatin1(Case.Name));
    EXPECT_EQ(FieldTypeToDisplayName(Case.Type), QString::fromLatin1(Case.DisplayName));
  }
  // 52 is one past ftSingle, the last ordinal, and yields empty text instead of an exception.
  EXPECT_TRUE(FieldTypeToDisplayName(static_cast<TFieldType>(52)).isEmpty());

  // The whole list in order: the display type searches it by ordinal.
  const QString AllNames = QStringLiteral(
      "Unknown String Smallint Integer Word Boolean Float Currency BCD Date Time DateTime Bytes VarBytes AutoInc "
      "Blob Memo Graphic FmtMemo ParadoxOle DBaseOle TypedBinary Cursor FixedChar WideString Largeint ADT Array "
      "Reference DataSet OraBlob OraClob Variant Interface IDispatch Guid TimeStamp FMTBcd FixedWideChar WideMemo "
      "OraTimeStamp OraInterval LongWord Shortint Byte Extended Connection Params Stream TimeStampOffset Object "
      "Single");
  QStringList Names;
  // Joining the names in ordinal order also covers the values that the short table skips, such as
  // 2 to 16.
  for (int Ordinal = 0; Ordinal < FieldTypeCount; ++Ordinal)
    Names.append(FieldTypeToDisplayName(static_cast<TFieldType>(Ordinal)));
  EXPECT_EQ(Names.join(QLatin1Char(' ')), AllNames);
}

TEST(Params, FindsParametersByNameWithoutCase) {
  TParams Params;
  Params.CreateParam(ftInteger, QStringLiteral(":Id"), ptInput);
  TParam *Name = Params.CreateParam(ftUnknown, QStringLiteral("@name"), ptInput);
  // A parameter added without a name still counts and takes the next index, here 2.
  Params.Add();
  EXPECT_EQ(Params.Count(), 3);
  // The prefix is part of the name: "@NAME" finds "@name", while plain "name" finds nothing and
  // gives a null pointer.
  EXPECT_EQ(Params.FindParam(QStringLiteral("@NAME")), Name);
  EXPECT_EQ(Params.FindParam(QStringLiteral("name")), nullptr);
  EXPECT_EQ(Params.ParamByName(QStringLiteral(":id")), Params.Items(0));
  // FindParam reports a missing name with null, ParamByName with an exception. The failure line is
  // reached when nothing was thrown, and the handler can then compare the message, which
  // EXPECT_THROW could not do.
  try {
    Params.ParamByName(QStringLiteral(":missing"));
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Parameter ':missing' not found"));
  }
  // With three parameters the valid indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_THROW(Params.Items(3), EListError);
  Params.Delete(2);
  EXPECT_EQ(Params.Count(), 2);
}

TEST(Params, ValuesSetTheFieldType) {
  TParams Params;
  const struct {
    const char *Name;
    QVariant Value;
    TFieldType Type;
  } Cases[] = {
      {"Text", QStringLiteral("abc"), ftWideString},  {"Integer", 5, ftInteger},
      {"Int64", qint64(1) << 40, ftLargeint},         {"Double", 1.5, ftFloat},
      {"Boolean", true, ftBoolean},                   {"Bytes", QByteArray("\x01\x02"), ftBlob},
      {"DateTime", QVariant::fromValue(TDateTime(45000.5)), ftDateTime},
      {"Null", QVariant(), ftUnknown},
  };
  // Each row gets a fresh parameter with no declared type, so the type seen afterwards comes from
  // the value: the int 5 gives ftInteger, the qint64 value gives ftLargeint.
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TParam *Param = Params.Add();
    Param->SetValue(Case.Value);
    EXPECT_EQ(Param->DataType(), Case.Type);
    // Setting a null value still counts as binding the parameter. Bound and IsNull are therefore
    // independent, as the last row shows.
    EXPECT_TRUE(Param->Bound());
    EXPECT_EQ(Param->IsNull(), !Case.Value.isValid());
  }
  // A declared type is kept.
  TParam *Typed = Params.CreateParam(ftString, QStringLiteral("t"), ptInput);
  // The integer does not turn the parameter into ftInteger. It is kept under ftString and reads
  // back as the text "7".
  Typed->SetValue(7);
  EXPECT_EQ(Typed->DataType(), ftString);
  EXPECT_EQ(Typed->AsString(), QStringLiteral("7"));

  // One parameter goes through all the typed setters. Unlike SetValue, each of them replaces the
  // type left by the one before: ftLargeint, ftCurrency, ftDate, then ftBlob.
  TParam *Param = Params.Add();
  Param->SetAsLargeInt(qint64(1) << 40);
  EXPECT_EQ(Param->DataType(), ftLargeint);
  EXPECT_EQ(Param->AsLargeInt(), qint64(1) << 40);
  // The scaled form counts ten-thousandths, so 12345 stands for 1.2345.
  Param->SetAsCurrency(TCurrency::FromScaled(12345));
  EXPECT_EQ(Param->DataType(), ftCurrency);
  EXPECT_DOUBLE_EQ(Param->AsFloat(), 1.2345);
  Param->SetAsDate(TDateTime(45000));
  EXPECT_EQ(Param->DataType(), ftDate);
  EXPECT_EQ(Param->AsDateTime(), TDateTime(45000));
  Param->SetAsBlob(QByteArray("xy"));
  EXPECT_EQ(Param->DataType(), ftBlob);
  EXPECT_EQ(Param->AsBytes(), QByteArray("xy"));
  // Clearing drops the value but keeps the type, and a null parameter reads as 0 when an integer
  // is asked for.
  Param->Clear();
  EXPECT_TRUE(Param->IsNull());
  EXPECT_EQ(Param->DataType(), ftBlob);
  EXPECT_EQ(Param->AsInteger(), 0);
}

TEST(Params, AssignValuesCopiesMatchingNamesOnly) {
  TParams Target;
  Target.CreateParam(ftUnknown, QStringLiteral("a"), ptInput);
  Target.CreateParam(ftUnknown, QStringLiteral("b"), ptInput);
  TParams Source;
  // "B" differs from the target's "b" in case alone and must match it, while "c" has no
  // counterpart in the target.
  Source.CreateParam(ftUnknown, QStringLiteral("B"), ptInput)->SetAsInteger(2);
  Source.CreateParam(ftUnknown, QStringLiteral("c"), ptInput)->SetAsInteger(3);
  Target.AssignValues(Source);
  // The unmatched "c" is not added, and "a", which the source lacks, stays null.
  EXPECT_EQ(Target.Count(), 2);
  EXPECT_TRUE(Target.Items(0)->IsNull());
  EXPECT_EQ(Target.Items(1)->AsInteger(), 2);

  TParams Copy;
  // The parameter added first must disappear: a count of 2 after Assign, not 3, proves that the
  // old content is replaced.
  Copy.Add();
  Copy.Assign(Source);
  ASSERT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy.Items(1)->Name(), QStringLiteral("c"));
  EXPECT_EQ(Copy.Items(1)->DataType(), ftInteger);
  // The copied items belong to the receiving collection, not to the one they came from.
  EXPECT_EQ(Copy.Items(1)->Collection(), &Copy);
}

namespace {

// Inheriting the constructors lets both factory methods below build this class with the arguments
// they would give a plain TFieldDef.
class TTaggedFieldDef : public TFieldDef {
public:
  using TFieldDef::TFieldDef;
  // Tells which factory made the definition: 0 for the blank one, 1 for the one that receives a
  // name and type.
  int Tag = 0;
};

// Both overloads are overridden because the collection uses one for blank definitions and the
// other for described ones. Leaving one out would let plain TFieldDef objects into the collection.
class TTaggedFieldDefs : public TFieldDefs {
protected:
  std::unique_ptr<TFieldDef> NewFieldDef() override { return std::make_unique<TTaggedFieldDef>(this); }
  std::unique_ptr<TFieldDef> NewFieldDef(const QString &Name, TFieldType DataType, int Size, bool Required,
                                         int FieldNo) override {
    auto Def = std::make_unique<TTaggedFieldDef>(this, Name, DataType, Size, Required, FieldNo);
    Def->Tag = 1;
    return Def;
  }
};

} // namespace

TEST(FieldDefs, MakesDefinitionsOfTheCollectionsClass) {
  TTaggedFieldDefs Defs;
  Defs.Add(QStringLiteral("Id"), ftLargeint, 0, true);
  TFieldDef *Blank = Defs.AddFieldDef();
  ASSERT_EQ(Defs.Count(), 2);
  // The cast succeeds just when the collection called the overridden factory instead of making its
  // own TFieldDef.
  auto *First = dynamic_cast<TTaggedFieldDef *>(Defs.Items(0));
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Tag, 1);
  // Field numbers start at 1 while indexes start at 0, so the definition at index 0 has number 1
  // and the blank one after it has number 2.
  EXPECT_EQ(First->FieldNo(), 1);
  EXPECT_TRUE(First->Required());
  // The required flag is the attribute of that name.
  EXPECT_EQ(First->Attributes(), TFieldAttributes(faRequired));
  // SetAttributes replaces the whole set and so drops faRequired, whereas SetRequired below adds
  // its single flag and leaves faHiddenCol in place.
  First->SetAttributes(faHiddenCol);
  EXPECT_FALSE(First->Required());
  First->SetRequired(true);
  EXPECT_EQ(First->Attributes(), faHiddenCol | faRequired);
  EXPECT_EQ(Blank->Attributes(), TFieldAttributes());
  EXPECT_EQ(dynamic_cast<TTaggedFieldDef *>(Blank)->Tag, 0);
  EXPECT_EQ(Blank->FieldNo(), 2);
  EXPECT_EQ(Defs.IndexOf(QStringLiteral("ID")), 0);
  EXPECT_EQ(Defs.Find(QStringLiteral("id")), First);
  try {
    Defs.Find(QStringLiteral("nope"));
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Field 'nope' not found"));
  }
  // An empty name is refused here, although AddFieldDef above makes a definition without being
  // given one.
  try {
    Defs.Add(QString(), ftString);
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Field name missing"));
  }
  Defs.Clear();
  EXPECT_EQ(Defs.Count(), 0);
}

TEST(IndexDefs, HoldNamedIndexesWithOptions) {
  TIndexDefs Defs;
  // An index may have an empty name, unlike a field definition passed to Add.
  Defs.Add(QString(), QStringLiteral("id"), ixPrimary | ixUnique);
  Defs.Add(QStringLiteral("ByName"), QStringLiteral("last;first"), ixCaseInsensitive);
  ASSERT_EQ(Defs.Count(), 2);
  EXPECT_TRUE(Defs.Items(0)->Options().testFlag(ixPrimary));
  EXPECT_TRUE(Defs.Items(0)->Options().testFlag(ixUnique));
  EXPECT_EQ(Defs.Find(QStringLiteral("byname"))->Fields(), QStringLiteral("last;first"));
  // Pins the bit position of the flag: 1 << 5 is 32.
  EXPECT_EQ(static_cast<int>(ixNonMaintained), 1 << 5);
  try {
    Defs.Find(QStringLiteral("other"));
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Index 'other' not found"));
  }
}

namespace {

// Stands in for a driver: the two hooks just note their call and flip a flag. Log has to be set
// before the first Open, since the hooks use the pointer without a check.
class TRecordingConnection : public TCustomConnection {
public:
  QStringList *Log = nullptr;
  bool Active = false;

  bool GetConnected() const override { return Active; }

protected:
  void DoConnect() override {
    // The flag changes inside the hook, so GetConnected reports the new state as soon as the hook
    // returns and a second Open can see that there is nothing to do.
    Log->append(QStringLiteral("DoConnect"));
    Active = true;
  }
  void DoDisconnect() override {
    Log->append(QStringLiteral("DoDisconnect"));
    Active = false;
  }
};

// The handler keeps a reference to the list and the bare text pointer, so both must outlive the
// event. The string literals passed in the test do.
TNotifyEvent Logger(QStringList &Log, const char *Text) {
  return TNotifyEvent(&Log, Text, [&Log, Text](QObject *) { Log.append(QString::fromLatin1(Text)); });
}

} // namespace

TEST(CustomConnection, RunsTheConnectAndDisconnectSequences) {
  QStringList Log;
  TRecordingConnection Connection;
  Connection.Log = &Log;
  Connection.SetBeforeConnect(Logger(Log, "BeforeConnect"));
  Connection.SetAfterConnect(Logger(Log, "AfterConnect"));
  Connection.SetBeforeDisconnect(Logger(Log, "BeforeDisconnect"));
  Connection.SetAfterDisconnect(Logger(Log, "AfterDisconnect"));
  QObject Client;
  // The flag tells a client which way the change goes: true is logged as "Client+", false as
  // "Client-".
  Connection.RegisterClient(&Client, TConnectChangeEvent(&Log, &Client, [&Log](QObject *, bool Connecting) {
                              Log.append(Connecting ? QStringLiteral("Client+") : QStringLiteral("Client-"));
                            }));
  Connection.Open();
  // Opening an open connection must add nothing, so the log still holds one sequence of four
  // entries.
  Connection.Open();
  EXPECT_EQ(Log, (QStringList{QStringLiteral("BeforeConnect"), QStringLiteral("DoConnect"), QStringLiteral("Client+"),
                              QStringLiteral("AfterConnect")}));
  Log.clear();
  // Setting the property by name has to run the same sequence as a direct call. Clients hear of a
  // disconnect before DoDisconnect, while the connection is still active, but of a connect after
  // DoConnect.
  EXPECT_TRUE(Connection.setProperty("Connected", false));
  EXPECT_EQ(Log, (QStringList{QStringLiteral("BeforeDisconnect"), QStringLiteral("Client-"),
                              QStringLiteral("DoDisconnect"), QStringLiteral("AfterDisconnect")}));
  EXPECT_FALSE(Connection.property("Connected").toBool());

  Log.clear();
  // After this call the client must stay silent on the next Open and no longer be counted.
  Connection.UnRegisterClient(&Client);
  Connection.Open();
  EXPECT_FALSE(Log.contains(QStringLiteral("Client+")));
  EXPECT_EQ(Connection.ClientCount(), 0);
  EXPECT_EQ(Connection.GetDataSetCount(), 0);
  EXPECT_TRUE(Connection.LoginPrompt());
}

TEST(DataSetFields, HoldUniquelyNamedFieldsOfTheirDataSet) {
  TDataSet DataSet;
  // The fields are handed over as unique pointers, so Add takes ownership and the raw pointer it
  // returns is for looking at the field, not for deleting it.
  auto Make = [](const QString &Name) {
    auto Field = std::make_unique<TField>();
    Field->SetFieldName(Name);
    return Field;
  };
  TField *Id = DataSet.Fields().Add(Make(QStringLiteral("Id")));
  ASSERT_NE(Id, nullptr);
  EXPECT_EQ(Id->DataSet(), &DataSet);
  EXPECT_EQ(DataSet.FindField(QStringLiteral("ID")), Id);
  EXPECT_EQ(DataSet.FindField(QStringLiteral("nope")), nullptr);
  // A null field is ignored and answered with null, with no exception.
  EXPECT_EQ(DataSet.Fields().Add(nullptr), nullptr);
  struct TCase {
    QString Name, Message;
  } Cases[] = {{QStringLiteral("id"), QStringLiteral("Duplicate field name 'id'")},
               {QString(), QStringLiteral("Field name missing")}};
  for (const TCase &Case : Cases) {
    try {
      DataSet.Fields().Add(Make(Case.Name));
      ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError &E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
  // Neither refused field may stay behind, so "Id" is still alone.
  EXPECT_EQ(DataSet.FieldCount(), 1);
  // Moving keeps the other fields in order.
  DataSet.Fields().Add(Make(QStringLiteral("A")));
  DataSet.Fields().Add(Make(QStringLiteral("B")));
  // The order goes from Id, A, B to B, Id, A, and the move back restores it. Index follows the
  // position, hence 1 for Id in between.
  DataSet.Fields().Move(2, 0);
  EXPECT_EQ(DataSet.Fields()[0]->FieldName(), QStringLiteral("B"));
  EXPECT_EQ(Id->Index(), 1);
  DataSet.Fields().Move(0, 2);
  EXPECT_EQ(DataSet.Fields()[2]->FieldName(), QStringLiteral("B"));
  // The target must be an existing position, 0 to 2 here. The refused move may not lose the field,
  // so three remain.
  EXPECT_THROW(DataSet.Fields().Move(0, 3), EListError);
  EXPECT_EQ(DataSet.FieldCount(), 3);
  DataSet.Fields().Delete(2);
  DataSet.Fields().Delete(1);
  try {
    DataSet.FieldByName(QStringLiteral("nope"));
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Field 'nope' not found"));
  }
  // The definitions are made once, by the dataset's own hook.
  TFieldDefs &Defs = DataSet.FieldDefs();
  EXPECT_EQ(&DataSet.FieldDefs(), &Defs);
}

TEST(DataSetFields, FieldClassTable) {
  EXPECT_EQ(DefaultFieldClass(ftUnknown), nullptr);
  EXPECT_EQ(DefaultFieldClass(ftCurrency), &TFloatField::staticMetaObject);
  EXPECT_EQ(DefaultFieldClass(ftWideMemo), &TField::staticMetaObject);
  EXPECT_EQ(DefaultFieldClass(static_cast<TFieldType>(FieldTypeCount)), nullptr);
  // The change affects later lookups everywhere, so without the reset below it would leak into
  // other tests.
  SetDefaultFieldClass(ftWideMemo, &TFloatField::staticMetaObject);
  EXPECT_EQ(DefaultFieldClass(ftWideMemo), &TFloatField::staticMetaObject);
  // A class that does not descend from TField is refused.
  EXPECT_THROW(SetDefaultFieldClass(ftWideMemo, &QObject::staticMetaObject), EArgumentException);
  ResetDefaultFieldClasses();
  EXPECT_EQ(DefaultFieldClass(ftWideMemo), &TField::staticMetaObject);

  // A field class is made through its invokable constructor.
  QObject *Made = DefaultFieldClass(ftFloat)->newInstance(Q_ARG(QObject *, nullptr));
  // The object was made with a null parent, so Qt will not delete it and this pointer has to.
  std::unique_ptr<QObject> Owner(Made);
  auto *Float = qobject_cast<TFloatField *>(Made);
  ASSERT_NE(Float, nullptr);
  EXPECT_EQ(Float->DataType(), ftFloat);
  EXPECT_EQ(Float->Precision(), 15);
  // A precision of 1 is not accepted and leaves the 15 in place, while 7 is taken.
  Float->SetPrecision(1);
  EXPECT_EQ(Float->Precision(), 15);
  Float->SetPrecision(7);
  EXPECT_EQ(Float->Precision(), 7);
}
