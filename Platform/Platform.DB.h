// The data-access types the connection layer is written against: field types, parameters, field definitions.
#pragma once

#include "Platform.Events.h"
#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

/// Holds the enumerations of the data-access model so that they are known to Qt's meta-object system (names
/// for JSON and reflection). The types and their values are also brought into the global namespace below, so
/// code writes `TFieldType` and `ftWideString` without the namespace. In a `Q_PROPERTY` write the qualified
/// name (`PlatformDB::TFieldType`) so that the property is recognised as an enumeration.
namespace PlatformDB {
Q_NAMESPACE

/// The field types, in the platform's order (52 values); the ordinal is part of the contract.
enum TFieldType : unsigned char {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle
};
Q_ENUM_NS(TFieldType)

/// Options of an index definition; a set whose bit is the member's ordinal.
enum TIndexOption {
  ixPrimary = 0x01,
  ixUnique = 0x02,
  ixDescending = 0x04,
  ixCaseInsensitive = 0x08,
  ixExpression = 0x10,
  ixNonMaintained = 0x20
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_FLAG_NS(TIndexOptions)

/// The direction of a parameter.
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
Q_ENUM_NS(TParamType)

} // namespace PlatformDB

Q_DECLARE_OPERATORS_FOR_FLAGS(PlatformDB::TIndexOptions)

using TFieldType = PlatformDB::TFieldType;
using enum PlatformDB::TFieldType;
using TIndexOption = PlatformDB::TIndexOption;
using TIndexOptions = PlatformDB::TIndexOptions;
using enum PlatformDB::TIndexOption;
using TParamType = PlatformDB::TParamType;
using enum PlatformDB::TParamType;

/// The number of `TFieldType` values.
inline constexpr int FieldTypeCount = 52;

/// The name of a field type as declared ("ftWideString"). An out-of-range value gives an empty text.
QString FieldTypeToName(TFieldType FieldType);
/// The name of a field type without its "ft" prefix ("WideString"). An out-of-range value gives an empty text.
QString FieldTypeToDisplayName(TFieldType FieldType);

/// The errors of the data-access classes (a missing parameter, field or index name).
class EDatabaseError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

class TParams;

/// One parameter of a statement: a name, a field type, a direction and a value. Owned by its `TParams`.
/// Setting a value through one of the typed setters also sets the field type;
/// `SetValue` sets the field type only while it is `ftUnknown`. Main thread.
class TParam {
public:
  explicit TParam(TParams *Collection = nullptr, const QString &Name = QString(),
                  TFieldType DataType = ftUnknown, TParamType ParamType = ptUnknown);
  virtual ~TParam();
  TParam(const TParam &) = delete;
  TParam &operator=(const TParam &) = delete;

  /// The collection that owns this parameter, or null.
  TParams *Collection() const { return FCollection; }

  /// The name as the statement writes it, prefix included (":id", "?2"); empty for a positional parameter.
  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }
  /// The field type that decides how the value is bound.
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  /// The direction.
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  /// The declared size; 0 unless set.
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  /// True once a value was assigned (also a null one).
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }

  /// The value; an invalid or null QVariant is the null value.
  const QVariant &Value() const { return FValue; }
  /// Stores Value and marks the parameter bound. While the field type is `ftUnknown` it is taken from the
  /// variant's type (Boolean, integer, 64-bit integer, floating point, currency, date-time, text, bytes);
  /// other types leave it.
  void SetValue(const QVariant &Value);
  /// True when the value is null or was never assigned.
  bool IsNull() const;
  /// Makes the value null (the field type stays).
  void Clear();

  /// Typed reads (a null value reads as 0, false or empty) and writes (which set the matching field type).
  QString AsString() const;
  void SetAsString(const QString &Value);
  QString AsWideString() const;
  void SetAsWideString(const QString &Value);
  int AsInteger() const;
  void SetAsInteger(int Value);
  qint64 AsLargeInt() const;
  void SetAsLargeInt(qint64 Value);
  double AsFloat() const;
  void SetAsFloat(double Value);
  /// The value as currency (a number read as currency; 0 for null). Raises `EConvertError` "Invalid currency
  /// value" for a number outside the currency range.
  TCurrency AsCurrency() const;
  void SetAsCurrency(TCurrency Value);
  bool AsBoolean() const;
  void SetAsBoolean(bool Value);
  /// The value as a date-time (a number read as a day number; 0 for null).
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  void SetAsDate(TDateTime Value);
  void SetAsTime(TDateTime Value);
  QByteArray AsBytes() const;
  /// Stores the bytes as an `ftBlob` value.
  void SetAsBlob(const QByteArray &Value);

  /// Copies name, field type, direction, size, bound flag and value of Source.
  void Assign(const TParam &Source);

private:
  void SetTyped(TFieldType Type, const QVariant &Value);

  TParams *FCollection = nullptr;
  QString FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  int FSize = 0;
  bool FBound = false;
  QVariant FValue;
};

/// An ordered, owning collection of parameters. Names compare without regard to ASCII case. Main thread.
class TParams {
public:
  /// An empty collection.
  TParams();
  virtual ~TParams();
  TParams(const TParams &) = delete;
  TParams &operator=(const TParams &) = delete;

  /// The number of parameters.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// True when there is no parameter.
  bool IsEmpty() const { return FItems.empty(); }
  /// The parameter at Index; raises `EListError` for an index out of range.
  TParam *Items(int Index) const;
  TParam *operator[](int Index) const { return Items(Index); }

  /// Appends a parameter without name, type or value and returns it (owned by the collection).
  TParam *Add();
  /// Appends a parameter with the given name, field type and direction and returns it.
  TParam *CreateParam(TFieldType FieldType, const QString &ParamName, TParamType ParamType);
  /// Removes and frees the parameter at Index; raises `EListError` for an index out of range.
  void Delete(int Index);
  /// Removes and frees every parameter.
  void Clear();

  /// The first parameter named Value, or null.
  TParam *FindParam(const QString &Value) const;
  /// The first parameter named Value; raises `EDatabaseError` "Parameter '<name>' not found" when absent.
  TParam *ParamByName(const QString &Value) const;

  /// Replaces this collection with copies of Source's parameters.
  void Assign(const TParams &Source);
  /// For each parameter of Value, copies it onto the parameter of the same name here, when there is one.
  void AssignValues(const TParams &Value);

private:
  std::vector<std::unique_ptr<TParam>> FItems;
};

class TFieldDefs;

/// The definition of one field: name, field type, size, precision and the required flag. Owned by its
/// `TFieldDefs`. Descendants add what their datasets need.
class TFieldDef {
public:
  /// A definition with no name, `ftUnknown`, size 0; `FieldNo` is the next position of Owner.
  explicit TFieldDef(TFieldDefs *Owner = nullptr);
  /// A definition with the given values.
  TFieldDef(TFieldDefs *Owner, const QString &Name, TFieldType DataType, int Size, bool Required, int FieldNo);
  virtual ~TFieldDef();
  TFieldDef(const TFieldDef &) = delete;
  TFieldDef &operator=(const TFieldDef &) = delete;

  /// The collection that owns this definition, or null.
  TFieldDefs *Collection() const { return FOwner; }
  /// The field name.
  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }
  /// The field type.
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  /// The size (characters of a text, bytes of a binary field); 0 when none.
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  /// The precision of a number; 0 when none.
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  /// True when the field must have a value.
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  /// The 1-based position given at creation.
  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }

private:
  TFieldDefs *FOwner = nullptr;
  QString FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  bool FRequired = false;
  int FFieldNo = 0;
};

/// An ordered, owning collection of field definitions. Descendants choose the class of the definitions by
/// overriding the two `NewFieldDef` hooks. Names compare without regard to ASCII case. Main thread.
class TFieldDefs {
public:
  /// An empty collection.
  TFieldDefs();
  virtual ~TFieldDefs();
  TFieldDefs(const TFieldDefs &) = delete;
  TFieldDefs &operator=(const TFieldDefs &) = delete;

  /// The number of definitions.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The definition at Index; raises `EListError` for an index out of range.
  TFieldDef *Items(int Index) const;
  TFieldDef *operator[](int Index) const { return Items(Index); }

  /// Appends a definition made by the full `NewFieldDef` hook with FieldNo = Count + 1. An empty Name raises
  /// `EDatabaseError` "Field name missing".
  void Add(const QString &Name, TFieldType DataType, int Size = 0, bool Required = false);
  /// Appends a blank definition made by the plain `NewFieldDef` hook and returns it.
  TFieldDef *AddFieldDef();
  /// Removes and frees the definition at Index; raises `EListError` for an index out of range.
  void Delete(int Index);
  /// Removes and frees every definition.
  void Clear();
  /// The position of the first definition named Name, or -1.
  int IndexOf(const QString &Name) const;
  /// The first definition named Name; raises `EDatabaseError` "Field '<name>' not found" when absent.
  TFieldDef *Find(const QString &Name) const;

protected:
  /// Makes a blank definition of the collection's class.
  virtual std::unique_ptr<TFieldDef> NewFieldDef();
  /// Makes a definition of the collection's class with the given values.
  virtual std::unique_ptr<TFieldDef> NewFieldDef(const QString &Name, TFieldType DataType, int Size, bool Required,
                                                 int FieldNo);

private:
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};

class TIndexDefs;

/// The definition of one index: name, ";"-separated fields, options, and the fields compared without case or
/// in descending order. Owned by its `TIndexDefs`.
class TIndexDef {
public:
  /// A blank definition.
  explicit TIndexDef(TIndexDefs *Owner = nullptr);
  /// A definition with the values given.
  TIndexDef(TIndexDefs *Owner, const QString &Name, const QString &Fields, TIndexOptions Options);
  virtual ~TIndexDef();
  TIndexDef(const TIndexDef &) = delete;
  TIndexDef &operator=(const TIndexDef &) = delete;

  /// The collection that owns this definition, or null.
  TIndexDefs *Collection() const { return FOwner; }
  /// The index name; empty for a primary key without a name.
  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }
  /// The indexed fields, separated by ";".
  const QString &Fields() const { return FFields; }
  void SetFields(const QString &Value) { FFields = Value; }
  /// The options (`ixPrimary`, `ixUnique`, ...).
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions Value) { FOptions = Value; }
  /// The fields, separated by ";", that the index compares without regard to case.
  const QString &CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const QString &Value) { FCaseInsFields = Value; }
  /// The fields, separated by ";", that the index sorts in descending order.
  const QString &DescFields() const { return FDescFields; }
  void SetDescFields(const QString &Value) { FDescFields = Value; }

private:
  TIndexDefs *FOwner = nullptr;
  QString FName;
  QString FFields;
  TIndexOptions FOptions;
  QString FCaseInsFields;
  QString FDescFields;
};

/// An ordered, owning collection of index definitions. Names compare without regard to ASCII case.
class TIndexDefs {
public:
  /// An empty collection.
  TIndexDefs();
  virtual ~TIndexDefs();
  TIndexDefs(const TIndexDefs &) = delete;
  TIndexDefs &operator=(const TIndexDefs &) = delete;

  /// The number of definitions.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The definition at Index; raises `EListError` for an index out of range.
  TIndexDef *Items(int Index) const;
  TIndexDef *operator[](int Index) const { return Items(Index); }

  /// Appends a definition with the given values (the name may be empty: a primary key without a name).
  void Add(const QString &Name, const QString &Fields, TIndexOptions Options);
  /// Appends a blank definition and returns it.
  TIndexDef *AddIndexDef();
  /// Removes and frees the definition at Index; raises `EListError` for an index out of range.
  void Delete(int Index);
  /// Removes and frees every definition.
  void Clear();
  /// The position of the first definition named Name, or -1.
  int IndexOf(const QString &Name) const;
  /// The first definition named Name; raises `EDatabaseError` "Index '<name>' not found" when absent.
  TIndexDef *Find(const QString &Name) const;

private:
  std::vector<std::unique_ptr<TIndexDef>> FItems;
};

class TDataSet;
class TFields;

/// One field of a dataset: its name, field type, size, required flag and origin (the source column). Owned by
/// the `TFields` of its dataset. The dataset engine derives the fields it stores values in. Main thread.
class TField : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
  Q_PROPERTY(PlatformDB::TFieldType DataType READ DataType)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(bool Required READ Required WRITE SetRequired)
  Q_PROPERTY(QString Origin READ Origin WRITE SetOrigin)
public:
  /// A field of type `ftUnknown` without a name or dataset.
  Q_INVOKABLE explicit TField(QObject *Owner = nullptr);
  ~TField() override;

  /// The dataset whose field list holds this field, or null.
  TDataSet *DataSet() const { return FDataSet; }
  const QString &FieldName() const { return FFieldName; }
  void SetFieldName(const QString &Value) { FFieldName = Value; }
  TFieldType DataType() const { return FDataType; }
  /// Characters of a text field, bytes of a binary one; 0 when not given.
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  /// The column the field shows, as "table.column" or a column name; empty when the same as `FieldName`.
  const QString &Origin() const { return FOrigin; }
  void SetOrigin(const QString &Value) { FOrigin = Value; }

protected:
  /// Field classes fix their type in their constructors.
  void SetDataType(TFieldType Value) { FDataType = Value; }

private:
  friend class TFields;

  TDataSet *FDataSet = nullptr;
  QString FFieldName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  bool FRequired = false;
  QString FOrigin;
};

/// A field holding a floating-point number, with the number of significant digits it shows.
class TFloatField : public TField {
  Q_OBJECT
  Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
public:
  /// A field of type `ftFloat` with precision 15.
  Q_INVOKABLE explicit TFloatField(QObject *Owner = nullptr);
  ~TFloatField() override;

  int Precision() const { return FPrecision; }
  /// Values below 2 or above 15 become 15.
  void SetPrecision(int Value);

private:
  int FPrecision = 15;
};

/// The class of field made for a field type: a meta-object of `TField` or a descendant with a
/// `Q_INVOKABLE` constructor taking the owner; null when no field can be made for the type.
using TFieldClass = const QMetaObject *;

/// The process-wide table of field classes per field type. At start every floating-point type (`ftFloat`,
/// `ftCurrency`, `ftExtended`, `ftSingle`) has `TFloatField`, `ftUnknown` none and every other type `TField`;
/// the dataset engine installs its own classes. Out-of-range types give null. Main thread.
TFieldClass DefaultFieldClass(TFieldType FieldType);
/// Installs Class for FieldType (null removes the entry). Raises `EArgumentException` when Class is not null
/// and does not derive from `TField`; an out-of-range type is ignored.
void SetDefaultFieldClass(TFieldType FieldType, TFieldClass Class);
/// Puts back the table's starting state.
void ResetDefaultFieldClasses();

/// The ordered, owning list of a dataset's fields. Names compare without regard to ASCII case.
class TFields {
public:
  /// An empty list for DataSet (not owned).
  explicit TFields(TDataSet *DataSet);
  ~TFields();
  TFields(const TFields &) = delete;
  TFields &operator=(const TFields &) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  /// The field at Index; raises `EListError` for an index out of range.
  TField *Fields(int Index) const;
  TField *operator[](int Index) const { return Fields(Index); }
  /// Takes Field (a null field is ignored) and appends it; the field's dataset becomes this list's. Raises
  /// `EDatabaseError` "Field name missing" for an empty name and "Duplicate field name '<name>'" when the
  /// name is taken; the field is freed then.
  TField *Add(std::unique_ptr<TField> Field);
  /// Removes and frees every field.
  void Clear();
  /// The position of the first field named Name, or -1.
  int IndexOf(const QString &Name) const;
  /// The field named Name, or null.
  TField *FindField(const QString &Name) const;

private:
  TDataSet *FDataSet = nullptr;
  std::vector<std::unique_ptr<TField>> FItems;
};

/// The base of the datasets: the field definitions read from the data source and the fields made from them.
/// This layer keeps only the definitions and fields; the dataset engine adds records, navigation and editing.
/// Main thread.
class TDataSet : public QObject {
  Q_OBJECT
public:
  explicit TDataSet(QObject *Owner = nullptr);
  ~TDataSet() override;

  /// The field definitions, made on first use by `CreateFieldDefs`.
  TFieldDefs &FieldDefs();
  /// The fields.
  TFields &Fields() { return FFields; }
  const TFields &Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  /// The field named Name (ASCII case ignored), or null.
  TField *FindField(const QString &Name) const { return FFields.FindField(Name); }
  /// The field named Name; raises `EDatabaseError` "Field '<name>' not found" when absent.
  TField *FieldByName(const QString &Name) const;

protected:
  /// Makes the collection of field definitions; descendants return their own collection class.
  virtual std::unique_ptr<TFieldDefs> CreateFieldDefs();

private:
  std::unique_ptr<TFieldDefs> FFieldDefs;
  TFields FFields{this};
};

/// A connection's change of state as its clients see it: (the connection, true when connecting).
using TConnectChangeEvent = TMethod<void(QObject *Sender, bool Connecting)>;

/// The base of connection components: the connected state with its Before/After connect and disconnect events
/// and the list of clients told about connect and disconnect. Descendants implement `DoConnect`,
/// `DoDisconnect` and `GetConnected`. Main thread.
class TCustomConnection : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Connected READ GetConnected WRITE SetConnected)
  Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
  Q_PROPERTY(TNotifyEvent AfterConnect READ AfterConnect WRITE SetAfterConnect)
  Q_PROPERTY(TNotifyEvent AfterDisconnect READ AfterDisconnect WRITE SetAfterDisconnect)
  Q_PROPERTY(TNotifyEvent BeforeConnect READ BeforeConnect WRITE SetBeforeConnect)
  Q_PROPERTY(TNotifyEvent BeforeDisconnect READ BeforeDisconnect WRITE SetBeforeDisconnect)
public:
  /// A disconnected connection without clients or events.
  explicit TCustomConnection(QObject *Owner = nullptr);
  ~TCustomConnection() override;

  /// The connected state, as the descendant reports it; false here.
  virtual bool GetConnected() const;
  /// Nothing when Value is the current state. Connecting: BeforeConnect, `DoConnect`, the clients' events
  /// (true), AfterConnect. Disconnecting: BeforeDisconnect, the clients' events (false), `DoDisconnect`,
  /// AfterDisconnect. An exception of a step ends the sequence and passes to the caller.
  virtual void SetConnected(bool Value);
  /// `SetConnected(true)`.
  void Open();
  /// `SetConnected(false)`.
  void Close();

  /// Kept for the published interface; no connection of this program prompts. True at creation.
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }

  /// The four events, fired by `SetConnected` with this connection as sender.
  const TNotifyEvent &AfterConnect() const { return FAfterConnect; }
  void SetAfterConnect(const TNotifyEvent &Value) { FAfterConnect = Value; }
  const TNotifyEvent &AfterDisconnect() const { return FAfterDisconnect; }
  void SetAfterDisconnect(const TNotifyEvent &Value) { FAfterDisconnect = Value; }
  const TNotifyEvent &BeforeConnect() const { return FBeforeConnect; }
  void SetBeforeConnect(const TNotifyEvent &Value) { FBeforeConnect = Value; }
  const TNotifyEvent &BeforeDisconnect() const { return FBeforeDisconnect; }
  void SetBeforeDisconnect(const TNotifyEvent &Value) { FBeforeDisconnect = Value; }

  /// Adds Client (not owned) with the event to call on connect and disconnect; a client already registered
  /// only gets its event replaced. A null Client is ignored.
  virtual void RegisterClient(QObject *Client, const TConnectChangeEvent &Event = TConnectChangeEvent());
  /// Removes Client; an unknown client is ignored.
  virtual void UnRegisterClient(QObject *Client);
  /// The number of registered clients.
  int ClientCount() const { return static_cast<int>(FClients.size()); }
  /// The registered client at Index (raises `EListError` out of range).
  QObject *Client(int Index) const;
  /// The number of registered clients that are datasets (objects of a class that inherits "TDataSet").
  virtual int GetDataSetCount() const;
  /// The dataset client at Index among the dataset clients (raises `EListError` out of range).
  virtual QObject *GetDataSet(int Index) const;

protected:
  /// Connects; nothing here.
  virtual void DoConnect();
  /// Disconnects; nothing here.
  virtual void DoDisconnect();
  /// Calls the event of every client, in registration order, with (this, Connecting).
  virtual void SendConnectEvent(bool Connecting);

private:
  struct TClient {
    QObject *Client;
    TConnectChangeEvent Event;
  };

  bool FLoginPrompt = true;
  TNotifyEvent FAfterConnect;
  TNotifyEvent FAfterDisconnect;
  TNotifyEvent FBeforeConnect;
  TNotifyEvent FBeforeDisconnect;
  QList<TClient> FClients;
};
