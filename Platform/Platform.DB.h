// The data-access types the connection layer is written against: field types, parameters, field definitions.
#pragma once

#include "Platform.Events.h"
#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <initializer_list>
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

/// Attributes of a field definition; a set whose bit is the member's ordinal. `faRequired` is the definition's
/// required flag; `faHiddenCol` marks a column that carries bookkeeping (a row's key) rather than data to show.
/// The others are only stored.
enum TFieldAttribute {
  faHiddenCol = 0x01,
  faReadonly = 0x02,
  faRequired = 0x04,
  faLink = 0x08,
  faUnNamed = 0x10,
  faFixed = 0x20
};
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)
Q_FLAG_NS(TFieldAttributes)

/// The direction of a parameter.
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
Q_ENUM_NS(TParamType)

/// The states of a dataset, in the platform's order.
enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};
Q_ENUM_NS(TDataSetState)

/// Where a field's value comes from.
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
Q_ENUM_NS(TFieldKind)

/// Options of the filter text; a set whose bit is the member's ordinal.
enum TFilterOption { foCaseInsensitive = 0x01, foNoPartialCompare = 0x02 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_FLAG_NS(TFilterOptions)

/// Options of `Locate`; a set whose bit is the member's ordinal.
enum TLocateOption { loCaseInsensitive = 0x01, loPartialKey = 0x02 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_FLAG_NS(TLocateOptions)

/// How a blob stream is opened.
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
Q_ENUM_NS(TBlobStreamMode)

} // namespace PlatformDB

Q_DECLARE_OPERATORS_FOR_FLAGS(PlatformDB::TIndexOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(PlatformDB::TFieldAttributes)

using TFieldType = PlatformDB::TFieldType;
using enum PlatformDB::TFieldType;
using TIndexOption = PlatformDB::TIndexOption;
using TIndexOptions = PlatformDB::TIndexOptions;
using enum PlatformDB::TIndexOption;
using TFieldAttribute = PlatformDB::TFieldAttribute;
using TFieldAttributes = PlatformDB::TFieldAttributes;
using enum PlatformDB::TFieldAttribute;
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

/// The definition of one field: name, field type, size, precision and attributes (the required flag among
/// them). Owned by its `TFieldDefs`. Descendants add what their datasets need.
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
  /// True when the field must have a value: `faRequired` among the attributes.
  bool Required() const { return FAttributes.testFlag(faRequired); }
  void SetRequired(bool Value) { FAttributes.setFlag(faRequired, Value); }
  /// The attributes; empty by default.
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }
  /// The 1-based position given at creation.
  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }

private:
  TFieldDefs *FOwner = nullptr;
  QString FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  TFieldAttributes FAttributes;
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
class TField;
class TFields;
class TDataSource;
class TDataLink;


Q_DECLARE_OPERATORS_FOR_FLAGS(PlatformDB::TFilterOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(PlatformDB::TLocateOptions)

using TDataSetState = PlatformDB::TDataSetState;
using enum PlatformDB::TDataSetState;
using TFieldKind = PlatformDB::TFieldKind;
using enum PlatformDB::TFieldKind;
using TFilterOption = PlatformDB::TFilterOption;
using TFilterOptions = PlatformDB::TFilterOptions;
using enum PlatformDB::TFilterOption;
using TLocateOption = PlatformDB::TLocateOption;
using TLocateOptions = PlatformDB::TLocateOptions;
using enum PlatformDB::TLocateOption;
using TBlobStreamMode = PlatformDB::TBlobStreamMode;
using enum PlatformDB::TBlobStreamMode;

/// What `GetRecord` is asked to fetch.
enum TGetMode { gmCurrent, gmNext, gmPrior };
/// What `GetRecord` answers.
enum TGetResult { grOK, grBOF, grEOF, grError };
/// Where a record buffer stands: on a record, before the first, after the last, or a record being inserted.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
/// The events a dataset sends to its data sources and links.
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange
};
/// Options of `Resync`: find the current record exactly (raise when it is gone) and centre it in the buffers.
enum TResyncOption { rmExact = 0x01, rmCenter = 0x02 };
Q_DECLARE_FLAGS(TResyncMode, TResyncOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TResyncMode)

/// A bookmark: bytes whose meaning belongs to the dataset that made them; empty for "no bookmark".
using TBookmark = QByteArray;

/// The states in which field values may be written.
bool IsWriteState(TDataSetState State);
/// dsEdit, dsInsert and dsSetKey.
bool IsEditState(TDataSetState State);

/// A set of field types (the types a record container stores, for example).
class TFieldTypes {
public:
  constexpr TFieldTypes() = default;
  constexpr TFieldTypes(std::initializer_list<TFieldType> Types) {
    for (const TFieldType Type : Types)
      Include(Type);
  }
  constexpr TFieldTypes &Include(TFieldType Type) {
    if (static_cast<int>(Type) < 64)
      FBits |= quint64(1) << static_cast<int>(Type);
    return *this;
  }
  constexpr bool Contains(TFieldType Type) const {
    return static_cast<int>(Type) < 64 && ((FBits >> static_cast<int>(Type)) & 1u) != 0;
  }
  constexpr bool operator==(const TFieldTypes &Other) const = default;

private:
  quint64 FBits = 0;
};

/// The C++ form of a field type's value buffer (see `TField`).
enum class TFieldBufferKind { None, Text, Int32, Int64, Boolean, Double, Currency, DateTime, Bytes };
/// The buffer form of FieldType; `None` for types without one (ftUnknown, ftDataSet, ftVariant, ...).
TFieldBufferKind FieldBufferKind(TFieldType FieldType);
/// The value in a buffer of FieldType's form; null for a null Buffer or a type without a buffer form.
QVariant FieldBufferToVariant(TFieldType FieldType, const void *Buffer);
/// Writes Value, converted by the variant rules (`Platform.Variants`), into a buffer of FieldType's form.
/// Raises `EVariantTypeCastError` when it does not convert (the buffer is then unchanged) or the type has no
/// buffer form. Value must not be null.
void VariantToFieldBuffer(TFieldType FieldType, const QVariant &Value, void *Buffer);

/// One record buffer of a dataset. The dataset owns its buffers; a descendant derives its own buffer class
/// and makes its buffers in `AllocRecordBuffer`. The platform never looks inside a buffer.
class TRecordBuffer {
public:
  TRecordBuffer() = default;
  virtual ~TRecordBuffer();
  TRecordBuffer(const TRecordBuffer &) = delete;
  TRecordBuffer &operator=(const TRecordBuffer &) = delete;
};

/// A field's change: (the field).
using TFieldNotifyEvent = TMethod<void(TField *Sender)>;

/// One field of a dataset: its name, field type, size, required flag and origin (the source column), its
/// display attributes and typed access to its value in the dataset's active record. Owned by the `TFields`
/// of its dataset. Main thread.
///
/// Values travel between a field and its dataset through `GetData`/`SetData` and the dataset's
/// `GetFieldData`/`SetFieldData`, in this buffer form per field type (the buffer is a pointer to an object of
/// the C++ type given):
/// - ftString, ftWideString, ftFixedChar, ftFixedWideChar, ftGuid: `QString` (a GUID as its registry form
///   "{...}");
/// - ftSmallint, ftInteger, ftWord, ftAutoInc, ftShortint, ftByte: `qint32`; ftLargeint, ftLongWord: `qint64`;
/// - ftBoolean: `quint16`, 0 for false, any other value for true;
/// - ftFloat, ftExtended, ftSingle, ftBCD, ftFMTBcd: `double`; ftCurrency: `TCurrency`;
/// - ftDate, ftTime, ftDateTime, ftTimeStamp: `TDateTime`;
/// - ftBlob, ftGraphic, ftMemo, ftWideMemo, ftFmtMemo and the other binary types: `QByteArray` (the stored
///   bytes; datasets may refuse this and offer only `CreateBlobStream`, which the blob fields use first).
/// A null Buffer asks only whether the field has a value (`GetFieldData`) or makes the field null
/// (`SetFieldData`).
class TField : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
  Q_PROPERTY(PlatformDB::TFieldType DataType READ DataType)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(bool Required READ Required WRITE SetRequired)
  Q_PROPERTY(QString Origin READ Origin WRITE SetOrigin)
  Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(PlatformDB::TFieldKind FieldKind READ FieldKind WRITE SetFieldKind)
  Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
  Q_PROPERTY(QString EditFormat READ EditFormat WRITE SetEditFormat)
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
  /// The caption views show; the field name while none was set.
  QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const QString &Value) { FDisplayLabel = Value; }
  /// The name used in messages: the display label.
  QString DisplayName() const { return DisplayLabel(); }
  /// Whether views show the field; true at creation.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  /// A read-only field refuses writes ("Field '<name>' cannot be modified").
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  /// fkData at creation.
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
  /// True for fkCalculated and fkLookup fields.
  bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkLookup; }
  /// The format of `DisplayText` (numeric fields: digits "0", optional digits "#", "." decimal point and ","
  /// grouping, shown with the default locale's separators; date-time fields: Qt's date-time format); empty
  /// for the default text.
  const QString &DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString &Value) { FDisplayFormat = Value; }
  /// The format of `Text` while editing; `DisplayFormat` when empty.
  const QString &EditFormat() const { return FEditFormat; }
  void SetEditFormat(const QString &Value) { FEditFormat = Value; }
  /// The field's position in its dataset's `Fields`, -1 without a dataset.
  int Index() const;

  /// Called after the field's value changed through the dataset.
  const TFieldNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TFieldNotifyEvent &Value) { FOnChange = Value; }

  // Typed access to the value in the dataset's active record. Reads of a null value give the empty text, 0,
  // false or day 0 (`AsVariant` gives null). A value that does not convert raises `EVariantTypeCastError`.
  // Writes need the dataset in an editing state ("Dataset not in edit or insert mode" otherwise), a field that
  // is not read-only, and convert to the field's type (`EVariantTypeCastError` when they cannot); nothing is
  // written when a write fails.
  QString AsString() const { return GetAsString(); }
  void SetAsString(const QString &Value) { SetAsStringValue(Value); }
  qint32 AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(qint32 Value) { SetAsVariant(QVariant(Value)); }
  qint64 AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(qint64 Value) { SetAsVariant(QVariant(Value)); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double Value) { SetAsVariant(QVariant(Value)); }
  TCurrency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(TCurrency Value) { SetAsVariant(QVariant::fromValue(Value)); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool Value) { SetAsVariant(QVariant(Value)); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime Value) { SetAsVariant(QVariant::fromValue(Value)); }
  QVariant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const QVariant &Value) { SetAsVariantValue(Value); }
  QString AsWideString() const { return GetAsWideString(); }
  void SetAsWideString(const QString &Value) { SetAsWideStringValue(Value); }
  /// The value (the same as `AsVariant`).
  QVariant Value() const { return GetAsVariant(); }
  void SetValue(const QVariant &Value) { SetAsVariantValue(Value); }
  /// True when the active record has no value for the field (also without an active record).
  bool IsNull() const { return GetIsNull(); }
  /// Makes the value null.
  virtual void Clear();
  /// The value of the active record before editing (the dataset's dsOldValue state), and as edited
  /// (dsNewValue) and as stored now (dsCurValue); what each gives is the dataset's.
  QVariant OldValue() const;
  QVariant NewValue() const;
  QVariant CurValue() const;

  /// The display text (`DisplayFormat`) and the edit text (`EditFormat`).
  QString DisplayText() const { return GetText(true); }
  QString Text() const { return GetText(false); }
  /// Writes the edit text (as `SetAsString`).
  void SetText(const QString &Value) { SetAsString(Value); }
  /// Whether the field can be written now: not read-only, not calculated, and the dataset can modify.
  virtual bool CanModify() const;

  /// Reads the field's value of the active record into Buffer (see the class comment); true when it has one.
  bool GetData(void *Buffer) const;
  /// Writes Buffer (null: makes the field null) after the state and read-only checks.
  void SetData(const void *Buffer);

  /// Raises `OnChange`. The dataset calls it for its field-change data event.
  virtual void Change();

protected:
  /// Field classes fix their type in their constructors.
  void SetDataType(TFieldType Value) { FDataType = Value; }

  virtual QString GetAsString() const;
  virtual void SetAsStringValue(const QString &Value);
  virtual QString GetAsWideString() const { return GetAsString(); }
  virtual void SetAsWideStringValue(const QString &Value) { SetAsStringValue(Value); }
  virtual qint32 GetAsInteger() const;
  virtual qint64 GetAsLargeInt() const;
  virtual double GetAsFloat() const;
  virtual TCurrency GetAsCurrency() const;
  virtual bool GetAsBoolean() const;
  virtual TDateTime GetAsDateTime() const;
  /// Reads the value through `GetData` in the buffer form of `DataType`; null when the field has none.
  virtual QVariant GetAsVariant() const;
  /// Converts Value to the buffer form of `DataType` (`EVariantTypeCastError` when it cannot) and writes it;
  /// a null value makes the field null.
  virtual void SetAsVariantValue(const QVariant &Value);
  virtual bool GetIsNull() const;
  /// The display or edit text: empty for null, else the value's text, formatted by `DisplayFormat` or
  /// `EditFormat` where the field class knows how.
  virtual QString GetText(bool DisplayText) const;
  /// Formats a non-null value with Format (not empty); the base gives the value's text.
  virtual QString FormatValue(const QVariant &Value, const QString &Format) const;

private:
  friend class TFields;
  friend class TDataSet;

  QVariant ValueInState(TDataSetState State) const;

  TDataSet *FDataSet = nullptr;
  QString FFieldName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  bool FRequired = false;
  QString FOrigin;
  QString FDisplayLabel;
  bool FVisible = true;
  bool FReadOnly = false;
  TFieldKind FFieldKind = fkData;
  QString FDisplayFormat;
  QString FEditFormat;
  TFieldNotifyEvent FOnChange;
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

protected:
  QString FormatValue(const QVariant &Value, const QString &Format) const override;

private:
  int FPrecision = 15;
};

/// A currency field (`ftCurrency`); its buffer holds a `TCurrency`.
class TCurrencyField : public TFloatField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TCurrencyField(QObject *Owner = nullptr);
  ~TCurrencyField() override;
};

/// A 32-bit integer field (`ftInteger`).
class TIntegerField : public TField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TIntegerField(QObject *Owner = nullptr);
  ~TIntegerField() override;

protected:
  QString FormatValue(const QVariant &Value, const QString &Format) const override;
};

/// A 64-bit integer field (`ftLargeint`).
class TLargeintField : public TField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TLargeintField(QObject *Owner = nullptr);
  ~TLargeintField() override;

protected:
  QString FormatValue(const QVariant &Value, const QString &Format) const override;
};

/// A Boolean field (`ftBoolean`); its text is "True" or "False".
class TBooleanField : public TField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TBooleanField(QObject *Owner = nullptr);
  ~TBooleanField() override;
};

/// A date-and-time field (`ftDateTime`); `DisplayFormat` is a Qt date-time format.
class TDateTimeField : public TField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDateTimeField(QObject *Owner = nullptr);
  ~TDateTimeField() override;

protected:
  QString FormatValue(const QVariant &Value, const QString &Format) const override;
};

/// A text field (`ftString`); the value is a QString (texts are UTF-16 throughout).
class TStringField : public TField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TStringField(QObject *Owner = nullptr);
  ~TStringField() override;
};

/// A text field of type `ftWideString`.
class TWideStringField : public TStringField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TWideStringField(QObject *Owner = nullptr);
  ~TWideStringField() override;
};

/// A GUID field (`ftGuid`, size 38): its text is the registry form; writing a text that is not a GUID raises
/// `EVariantTypeCastError`.
class TGuidField : public TStringField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TGuidField(QObject *Owner = nullptr);
  ~TGuidField() override;

protected:
  void SetAsVariantValue(const QVariant &Value) override;
};

/// A binary field (`ftBlob`). Its value is read and written through the dataset's `CreateBlobStream`; the
/// variant is a QByteArray; the display text is "(BLOB)" (a null value shows as "(blob)").
class TBlobField : public TField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TBlobField(QObject *Owner = nullptr);
  ~TBlobField() override;

  /// The value's bytes (empty for null).
  QByteArray AsBytes() const;
  /// Writes the bytes through a write stream.
  void SetAsBytes(const QByteArray &Value);
  /// The value's size in bytes.
  qint64 BlobSize() const { return AsBytes().size(); }

protected:
  QString GetAsString() const override;
  void SetAsStringValue(const QString &Value) override;
  QVariant GetAsVariant() const override;
  void SetAsVariantValue(const QVariant &Value) override;
  QString GetText(bool DisplayText) const override;
  /// The text that the bytes stand for (blob: their UTF-8 reading).
  virtual QString BytesToText(const QByteArray &Bytes) const;
  /// The bytes that stand for a text (blob: its UTF-8 form).
  virtual QByteArray TextToBytes(const QString &Text) const;
};

/// A text held as bytes (`ftMemo`): UTF-8 bytes; the variant is the text; the display text is "(MEMO)"
/// ("(memo)" for null).
class TMemoField : public TBlobField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TMemoField(QObject *Owner = nullptr);
  ~TMemoField() override;

protected:
  QVariant GetAsVariant() const override;
  QString GetText(bool DisplayText) const override;
};

/// A text held as UTF-16 bytes (`ftWideMemo`, two bytes a code unit, an odd last byte dropped).
class TWideMemoField : public TMemoField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TWideMemoField(QObject *Owner = nullptr);
  ~TWideMemoField() override;

protected:
  QString BytesToText(const QByteArray &Bytes) const override;
  QByteArray TextToBytes(const QString &Text) const override;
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
/// A new field of Class made by its constructor taking the owner (given none); null when Class is null or has
/// no such constructor. The constructor is looked up once per class and thread.
TField *NewFieldOfClass(TFieldClass Class);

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
  /// Removes and frees the field at Index; raises `EListError` for an index out of range.
  void Delete(int Index);
  /// Moves the field at CurIndex to NewIndex, the others keeping their order; raises `EListError` when
  /// either index is out of range.
  void Move(int CurIndex, int NewIndex);
  /// The position of the first field named Name, or -1.
  int IndexOf(const QString &Name) const;
  /// The field named Name, or null.
  TField *FindField(const QString &Name) const;

private:
  TDataSet *FDataSet = nullptr;
  std::vector<std::unique_ptr<TField>> FItems;
};

/// A dataset's notification: (the dataset).
using TDataSetNotifyEvent = TMethod<void(TDataSet *DataSet)>;
/// The filter hook: (the dataset, set Accept to false to skip the record). Accept is true on entry.
using TFilterRecordEvent = TMethod<void(TDataSet *DataSet, bool &Accept)>;

/// The base of the datasets: field definitions and fields, and the record-buffer protocol by which a
/// descendant serves records: states, a window of record buffers, navigation, editing with its events,
/// bookmarks, filters, search and blob streams. Main thread.
///
/// A descendant implements the hooks (protected virtual operations below): it makes record buffers
/// (`AllocRecordBuffer`), fetches records into them (`GetRecord`), moves its cursor (`InternalFirst`,
/// `InternalLast`, `InternalGotoBookmark`, `InternalSetToRecord`), reads and writes field values of the
/// active buffer (`GetFieldData`, `SetFieldData`, raising `DataEvent(deFieldChange, Field)` after a write),
/// keeps bookmarks in its buffers (`Get/SetBookmarkFlag`, `Get/SetBookmarkData`), edits (`InternalInitRecord`,
/// `InternalEdit`, `InternalInsert`, `InternalPost`, `InternalCancel`, `InternalDelete`, `InternalAddRecord`),
/// opens and closes (`InternalOpen`, `InternalClose`, `IsCursorOpen`, `InternalInitFieldDefs`) and answers
/// `GetRecordCount`, `GetRecNo`, `SetRecNo`. The defaults answer as an empty dataset would.
///
/// Events run in this order: Open: BeforeOpen, (state dsBrowse), AfterOpen, AfterScroll (when not empty).
/// Close: BeforeClose, (dsInactive), AfterClose. Edit: BeforeEdit, (dsEdit), AfterEdit. Insert and Append:
/// BeforeInsert, (dsInsert), OnNewRecord, AfterInsert. Post: BeforePost, (dsBrowse), AfterPost. Cancel:
/// BeforeCancel, (dsBrowse), AfterCancel. Delete: BeforeDelete, BeforeScroll, (dsBrowse), AfterDelete,
/// AfterScroll. Moves: BeforeScroll, AfterScroll. Refresh: BeforeRefresh, AfterRefresh. An exception of a
/// Before event stops the operation with nothing changed.
///
/// A descendant must call `Close` in its own destructor: the base destructor cannot reach the hooks (it only
/// frees the record buffers).
class TDataSet : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(QString Filter READ Filter WRITE SetFilterText)
  Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
  Q_PROPERTY(PlatformDB::TFilterOptions FilterOptions READ FilterOptions WRITE SetFilterOptions)
public:
  explicit TDataSet(QObject *Owner = nullptr);
  ~TDataSet() override;

  // Fields.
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
  /// The fields named in a ";"-separated list, in its order; raises "Field '<name>' not found" for a name
  /// that is no field. Blanks around names are ignored; empty names are skipped.
  QList<TField *> GetFieldList(const QString &FieldNames) const;
  /// True when the fields were made from the definitions at open (and are destroyed at close).
  bool DefaultFields() const { return FDefaultFields; }

  // State.
  /// True in every state but dsInactive.
  bool Active() const { return FState != dsInactive; }
  /// Opens (BeforeOpen, `InternalOpen`, the first records, AfterOpen) or closes (BeforeClose, `InternalClose`,
  /// AfterClose). A failing open leaves the dataset closed with its default fields gone and passes the error on.
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  /// The current state; temporary states (dsCalcFields, dsFilter, dsOldValue, ...) last only for one call.
  TDataSetState State() const { return FState; }
  /// True after a move ran into the first record's start or on an empty dataset.
  bool Bof() const { return FBOF; }
  /// True after a move ran past the last record or on an empty dataset.
  bool Eof() const { return FEOF; }
  /// True when the dataset is inactive or holds no record.
  bool IsEmpty() const { return !Active() || (FActiveBufferCount == 0 && FState != dsInsert); }
  /// True when a field was written since the last Edit or Insert.
  bool Modified() const { return FModified; }
  /// Whether records can be written; see `GetCanModify`.
  bool CanModify() const { return GetCanModify(); }

  // Navigation. Each checks browse mode first and runs BeforeScroll and AfterScroll around the move.
  /// Moves to the first record; `Bof` is true afterwards.
  void First();
  /// Moves to the last record; `Eof` is true afterwards.
  void Last();
  /// `MoveBy(1)`: at the last record it sets `Eof` and stays.
  void Next() { MoveBy(1); }
  /// `MoveBy(-1)`: at the first record it sets `Bof` and stays.
  void Prior() { MoveBy(-1); }
  /// Moves Distance records forwards (positive) or backwards and answers how many were moved.
  qint64 MoveBy(qint64 Distance);
  /// The number of records (-1 when the dataset cannot tell); see `GetRecordCount`.
  qint64 RecordCount() const { return GetRecordCount(); }
  /// The 1-based number of the active record (-1 when the dataset cannot tell).
  qint64 RecNo() const { return GetRecNo(); }
  void SetRecNo(qint64 Value) { SetRecNoValue(Value); }

  // Buffers.
  /// The active buffer: the one field reads and writes go to in dsBrowse, dsEdit and dsInsert; null when
  /// there is none.
  TRecordBuffer *ActiveBuffer() const;
  /// The number of record buffers the links asked for (at least 1).
  int BufferCount() const { return FBufferCount; }
  /// The number of buffers that hold records now.
  int ActiveBufferCount() const { return FActiveBufferCount; }
  /// The position of the active buffer among them.
  int ActiveRecord() const { return FActiveRecord; }
  /// The buffer at Index (0 to `BufferCount`), or null.
  TRecordBuffer *Buffer(int Index) const;
  /// The buffer whose calculated fields are being computed (during `OnCalcFields`), or null.
  TRecordBuffer *CalcBuffer() const { return FCalcBuffer; }
  /// The size of the descendant's bookmarks, as it set it at open; 0 while unknown.
  int BookmarkSize() const { return FBookmarkSize; }

  // Editing. Each raises "Dataset not open" when inactive; a raising Before event or hook leaves the state and
  // the records as they were.
  /// Puts the active record into dsEdit (nothing while editing already; an empty dataset inserts instead).
  /// Raises "Cannot modify a read-only dataset" when `CanModify` is false.
  void Edit();
  /// Starts a new record before the active one (dsInsert); `OnNewRecord` may fill it.
  void Insert();
  /// Starts a new record after the last one (dsInsert).
  void Append();
  /// Writes the edited or inserted record (`InternalPost`) and returns to dsBrowse on it. Raises "Dataset not
  /// in edit or insert mode" in other states.
  void Post();
  /// Drops the edit or insert and returns to dsBrowse; nothing in other states.
  void Cancel();
  /// Removes the active record (an insert is cancelled instead). Raises "Cannot perform this operation on an
  /// empty dataset" without records.
  void Delete();
  /// Re-reads the records from the data source, keeping the position where the descendant can.
  void Refresh();
  /// Ends a pending edit or insert before a move: sends `deCheckBrowseMode`, then in dsEdit or dsInsert posts
  /// when a field was written and cancels otherwise (dsSetKey posts). Raises "Dataset not open" when inactive
  /// and whatever `Post` raises (the dataset then stays in its editing state).
  void CheckBrowseMode();
  /// Raises "Dataset not open" when inactive.
  void CheckActive() const;
  /// Raises "Cannot perform this operation on an open dataset" when active.
  void CheckInactive() const;
  /// Raises "Cannot modify a read-only dataset" when `CanModify` is false.
  void CheckCanModify() const;
  /// Sends `deUpdateRecord` so that the links write pending control values into the fields.
  void UpdateRecord();
  /// Inserts or appends a record with the given values (one per field in order; extra fields stay null)
  /// and posts it.
  void InsertRecord(const QVariantList &Values) { AddRecordValues(Values, false); }
  void AppendRecord(const QVariantList &Values) { AddRecordValues(Values, true); }

  // Controls.
  /// Stops the data events to the data sources until the matching `EnableControls`; nests.
  void DisableControls();
  /// Ends one `DisableControls`; the last one sends the state change and one `deDataSetChange` (or
  /// `deLayoutChange` when the layout changed meanwhile).
  void EnableControls();
  /// True while `DisableControls` is in effect.
  bool ControlsDisabled() const { return FDisableCount != 0; }

  // Cursor.
  /// Re-reads the buffers around the current record (rmCenter: centred; rmExact: raises "Record not found"
  /// when the record is gone, otherwise the nearest record is taken).
  void Resync(TResyncMode Mode);
  /// Moves the descendant's cursor to the active buffer's record.
  void UpdateCursorPos();
  /// Forgets where the descendant's cursor stands (it is moved again before the next fetch).
  void CursorPosChanged() { FCurrentRecord = -1; }

  // Bookmarks.
  /// The active record's bookmark; empty when none is available.
  virtual TBookmark GetBookmark();
  /// True when a bookmark can be taken: browsing or editing, not empty, on a record.
  bool BookmarkAvailable() const;
  /// Checks browse mode, BeforeScroll, moves to the bookmark's record (`InternalGotoBookmark`, which raises
  /// when it is not found), re-reads the buffers centred on it, AfterScroll. An empty bookmark does nothing.
  void GotoBookmark(const TBookmark &Bookmark);
  /// True when Bookmark still names a record; false here.
  virtual bool BookmarkValid(const TBookmark &Bookmark);
  /// Three-way comparison of two bookmarks; 0 here.
  virtual int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2);

  // Filter.
  /// The filter text; only stored here (descendants evaluate it). Setting it checks browse mode first.
  const QString &Filter() const { return FFilterText; }
  virtual void SetFilterText(const QString &Value);
  /// Whether the filter applies; changing it on an open dataset checks browse mode and moves to the first
  /// record.
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool Value);
  /// Options of the filter text (`foCaseInsensitive`); only stored here.
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions Value);
  /// The record filter that `RunFilterRecord` asks while `Filtered`; setting it on a filtered open dataset moves
  /// to the first record.
  const TFilterRecordEvent &OnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent &Value);

  // Search.
  /// Moves to the first record whose KeyFields (";"-separated) equal KeyValues (one value, or a QVariantList
  /// with one value per field) and answers true; false, with the position kept, when there is none. Texts
  /// compare without case with loCaseInsensitive and by prefix with loPartialKey. The base walks the
  /// records from the first with controls disabled; descendants search their own way.
  virtual bool Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options);
  /// The ResultFields (";"-separated: one value, or a QVariantList) of the first record whose KeyFields equal
  /// KeyValues; null when there is none. The position is kept.
  virtual QVariant Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields);

  /// A stream over Field's value in the active record (bmRead: its bytes; bmWrite: starts empty;
  /// bmReadWrite: its bytes, writable); the value is written back when the stream is closed or destroyed. Null
  /// here: descendants that hold blobs override it.
  virtual std::unique_ptr<QIODevice> CreateBlobStream(TField *Field, TBlobStreamMode Mode);

  /// The events, raised with this dataset in the order the class comment gives. `OnCalcFields` runs in
  /// dsCalcFields for every fetched record when set (or when the dataset has calculated fields).
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit,
      AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll,
      AfterScroll, BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;

  /// The master's data source of a detail dataset; null here.
  virtual TDataSource *GetDataSource() const;
  /// True when Source is one of the data sources attached to this dataset.
  bool IsLinkedTo(const TDataSource *Source) const { return FDataSources.contains(Source); }

  // Field values (called by the fields). See `TField` for the buffer forms.
  /// Reads Field's value of the record that the state selects into Buffer; true when it has one. False here.
  virtual bool GetFieldData(TField *Field, void *Buffer);
  /// Writes Buffer (null: null) into Field of the record that the state selects, then raises
  /// `DataEvent(deFieldChange, Field)`. Nothing is stored here.
  virtual void SetFieldData(TField *Field, const void *Buffer);

  /// Sends Event to the data sources (and through them to their links), unless controls are disabled. A
  /// field change (Info: the field) marks the record modified, recalculates the calculated fields and
  /// raises the field's `OnChange`.
  void DataEvent(TDataEvent Event, TField *Field = nullptr, qint64 Info = 0);

  /// Runs Call with the state set to State and puts the previous state back (also when Call raises). Used to
  /// read old, new or current values and to filter into a temporary buffer.
  template <typename Callable> auto WithTempState(TDataSetState State, Callable &&Call) {
    const TDataSetState Saved = FState;
    FState = State;
    struct TRestore {
      TDataSet *Owner;
      TDataSetState State;
      ~TRestore() { Owner->FState = State; }
    } Restore{this, Saved};
    return Call();
  }

protected:
  /// Makes the collection of field definitions; descendants return their own collection class.
  virtual std::unique_ptr<TFieldDefs> CreateFieldDefs();

  // The record-buffer protocol.
  /// A new record buffer; null here.
  virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer();
  /// Frees a buffer (resets the pointer here).
  virtual void FreeRecordBuffer(std::unique_ptr<TRecordBuffer> &Buffer);
  /// Fetches the record GetMode names relative to the cursor into Buffer and moves the cursor there.
  /// gmCurrent re-reads the cursor's record. With DoCheck, a failure raises instead of answering grError.
  /// grError here.
  virtual TGetResult GetRecord(TRecordBuffer *Buffer, TGetMode GetMode, bool DoCheck);
  /// Opens the data source: field definitions, fields (`CreateFields` when `DefaultFields`), cursor.
  virtual void InternalOpen();
  virtual void InternalClose();
  /// True while the data source is open; false here.
  virtual bool IsCursorOpen() const;
  /// Describes the data source in `FieldDefs`.
  virtual void InternalInitFieldDefs();
  /// Handles the exception being handled now where none may pass (destructors, closing); the base drops it.
  /// The engine passes it to the application's handler.
  virtual void InternalHandleException();
  virtual void InternalFirst();
  virtual void InternalLast();
  /// Moves the cursor to the bookmark's record; raises when there is none.
  virtual void InternalGotoBookmark(const TBookmark &Bookmark);
  /// Moves the cursor to the record in Buffer.
  virtual void InternalSetToRecord(TRecordBuffer *Buffer);
  /// Clears Buffer for a new record.
  virtual void InternalInitRecord(TRecordBuffer *Buffer);
  virtual void InternalEdit();
  virtual void InternalInsert();
  /// Writes the active buffer into the data source (dsEdit: the cursor's record; dsInsert: a new record
  /// before the cursor's, or at the end when the buffer's flag is bfEOF).
  virtual void InternalPost();
  virtual void InternalCancel();
  /// Removes the cursor's record.
  virtual void InternalDelete();
  /// Writes Buffer as a new record (appended or inserted) at once.
  virtual void InternalAddRecord(TRecordBuffer *Buffer, bool Append);
  virtual void InternalRefresh();
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer *Buffer) const;
  virtual void SetBookmarkFlag(TRecordBuffer *Buffer, TBookmarkFlag Value);
  virtual void GetBookmarkData(TRecordBuffer *Buffer, TBookmark &Data) const;
  virtual void SetBookmarkData(TRecordBuffer *Buffer, const TBookmark &Data);
  /// -1 here: unknown.
  virtual qint64 GetRecordCount() const;
  /// -1 here: unknown.
  virtual qint64 GetRecNo() const;
  /// Moves to the 1-based record number; nothing here.
  virtual void SetRecNoValue(qint64 Value);
  /// True here.
  virtual bool GetCanModify() const;
  /// The class of field made for a definition; the platform's table (`DefaultFieldClass`) here.
  virtual TFieldClass GetFieldClass(TFieldType FieldType) const;
  /// Clears the calculated fields of Buffer before `OnCalcFields`; nothing here.
  virtual void ClearCalcFields(TRecordBuffer *Buffer);
  /// Raises `OnCalcFields`.
  virtual void CalculateFields(TRecordBuffer *Buffer);

  // Event steps (descendants extend them, calling the inherited step).
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnNewRecord();

  /// Makes a field per definition (classes by `GetFieldClass`; a type without a class raises "Field '<name>'
  /// is of an unknown type").
  void CreateFields();
  /// Frees the fields made by `CreateFields`.
  void DestroyFields();
  /// Computes the calculated fields of Buffer (state dsCalcFields) when the dataset has calculated fields or
  /// an `OnCalcFields` handler. Descendants call it after fetching a record.
  void GetCalcFields(TRecordBuffer *Buffer);
  /// Sets the state and tells the data sources.
  void SetState(TDataSetState Value);
  /// Records the size of the descendant's bookmarks (its `InternalOpen` sets it).
  void SetBookmarkSize(int Value) { FBookmarkSize = Value; }
  /// Marks the record modified.
  void SetModified(bool Value) { FModified = Value; }
  /// True when OnFilterRecord accepts the record being filtered (true when no handler or not `Filtered`).
  bool RunFilterRecord();
  /// The buffer count the links need; resizes the buffer window.
  void UpdateBufferCount();

private:
  friend class TDataSource;
  friend class TDataLink;

  void OpenCursor();
  void CloseCursor();
  void AllocateBuffers(int Count);
  void FreeBuffers();
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetCurrentRecord(int Index);
  void MoveBuffer(int CurIndex, int NewIndex);
  void InitRecord(TRecordBuffer *Buffer);
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecordValues(const QVariantList &Values, bool Append);
  bool RecordMatches(const QList<TField *> &Fields, const QVariantList &Values, TLocateOptions Options) const;
  void AddDataSource(TDataSource *Source);
  void RemoveDataSource(TDataSource *Source);
  void NotifyDataSources(TDataEvent Event, TField *Field, qint64 Info);

  std::unique_ptr<TFieldDefs> FFieldDefs;
  TFields FFields{this};
  TDataSetState FState = dsInactive;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FDefaultFields = false;
  // The window: FBuffers holds FBufferCount + 1 buffers (the last is scratch for fetches and inserts).
  std::vector<std::unique_ptr<TRecordBuffer>> FBuffers;
  int FBufferCount = 0;
  int FActiveBufferCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  TRecordBuffer *FCalcBuffer = nullptr;
  int FBookmarkSize = 0;
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  QList<TDataSource *> FDataSources;
  QString FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions;
  TFilterRecordEvent FOnFilterRecord;
};

/// Disables the controls of a dataset for the life of the guard and enables them again however the scope ends.
class TDataSetControlsDisabled {
public:
  explicit TDataSetControlsDisabled(TDataSet *DataSet) : FDataSet(DataSet) { FDataSet->DisableControls(); }
  ~TDataSetControlsDisabled() { FDataSet->EnableControls(); }
  TDataSetControlsDisabled(const TDataSetControlsDisabled &) = delete;
  TDataSetControlsDisabled &operator=(const TDataSetControlsDisabled &) = delete;

private:
  TDataSet *FDataSet;
};

/// The link between a dataset and the objects that show or follow it: holds the dataset (not owned) and
/// passes its data events to its data links. Main thread.
class TDataSource : public QObject {
  Q_OBJECT
  Q_PROPERTY(TDataSet *DataSet READ DataSet WRITE SetDataSet)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
public:
  explicit TDataSource(QObject *Owner = nullptr);
  ~TDataSource() override;

  TDataSet *DataSet() const { return FDataSet; }
  /// Attaches to Value (null detaches); the links see the new dataset's state.
  void SetDataSet(TDataSet *Value);
  /// A disabled source shows its links an inactive dataset.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  /// Whether `Edit` puts the dataset into dsEdit; true at creation.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  /// The dataset's state as the links see it (dsInactive while disabled or without a dataset).
  TDataSetState State() const { return FState; }
  /// Puts the dataset into dsEdit when `AutoEdit` and it is browsing.
  void Edit();
  /// True when Link is attached.
  bool IsLinkedTo(const TDataLink *Link) const { return FDataLinks.contains(Link); }

  /// Raised after the state the links see changed.
  TNotifyEvent OnStateChange;
  /// Raised when the record or a field (the second argument; null for the whole record) changed, and when
  /// the source becomes active.
  TMethod<void(QObject *Sender, TField *Field)> OnDataChange;
  /// Raised by `UpdateRecord` (deUpdateRecord) so that pending control values are written.
  TNotifyEvent OnUpdateData;

private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent Event, TField *Field, qint64 Info);
  void UpdateState();
  void SetState(TDataSetState Value);
  void NotifyDataLinks(TDataEvent Event, TField *Field, qint64 Info);
  void AddDataLink(TDataLink *Link);
  void RemoveDataLink(TDataLink *Link);

  TDataSet *FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  QList<TDataLink *> FDataLinks;
};

/// One follower of a data source: told when the dataset becomes active or inactive, starts or ends editing,
/// moves or changes. Descendants override the notification hooks. A link asks the dataset for a window of
/// `BufferCount` record buffers; `ActiveRecord` is the active record's place in the link's window. Not a
/// QObject; the owner keeps it alive while it is attached (the destructor detaches it).
class TDataLink {
public:
  TDataLink();
  virtual ~TDataLink();
  TDataLink(const TDataLink &) = delete;
  TDataLink &operator=(const TDataLink &) = delete;

  TDataSource *DataSource() const { return FDataSource; }
  /// Attaches to Value (null detaches) and takes its state.
  void SetDataSource(TDataSource *Value);
  /// The attached source's dataset, or null.
  TDataSet *DataSet() const;
  /// True while the source shows an active dataset.
  bool Active() const { return FActive; }
  /// True while the dataset is in an editing state and the link is not read-only.
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  /// The number of records the link shows at a time; 1 at creation.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  /// The place of the dataset's active record in the link's window (0-based).
  int ActiveRecord() const;
  /// Moves the dataset's active record within the window (Value: 0-based place in the link's window).
  void SetActiveRecord(int Value);
  /// The number of records in the link's window.
  int RecordCount() const;
  /// Asks the source to put the dataset into dsEdit; answers `Editing`.
  bool Edit();
  /// Calls `UpdateData` unless a write is running already.
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  /// The whole dataset changed; calls `RecordChanged(nullptr)` here.
  virtual void DataSetChanged();
  /// The window moved by Distance records (positive: towards the end); calls `DataSetChanged` here.
  virtual void DataSetScrolled(int Distance);
  virtual void EditingChanged() {}
  virtual void LayoutChanged();
  /// Field changed in the active record (null: the record as a whole).
  virtual void RecordChanged(TField *Field);
  /// Write pending values into the fields.
  virtual void UpdateData() {}
  virtual void FocusControl(TField *Field);

private:
  friend class TDataSource;
  friend class TDataSet;

  void DataEvent(TDataEvent Event, TField *Field, qint64 Info);
  void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);
  void UpdateRange();

  TDataSource *FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  int FBufferCount = 1;
  int FFirstRecord = 0;
};

/// A link whose owner is a detail dataset of the source's dataset.
class TDetailDataLink : public TDataLink {
public:
  /// The detail dataset; null here.
  virtual TDataSet *GetDetailDataSet() const;
};

/// The link of a detail dataset to its master: the master fields (";"-separated names) are looked up
/// whenever the master becomes active or its layout changes; `OnMasterChange` runs when the master moves
/// or one of those fields changes, `OnMasterDisable` when the master becomes inactive.
class TMasterDataLink : public TDetailDataLink {
public:
  /// A link for the detail DataSet (not owned).
  explicit TMasterDataLink(TDataSet *DataSet);
  ~TMasterDataLink() override;

  TDataSet *GetDetailDataSet() const override { return FDetail; }
  const QString &FieldNames() const { return FFieldNames; }
  /// Sets the master field names and looks them up again (raising "Field '<name>' not found" when the
  /// master is active and lacks one).
  void SetFieldNames(const QString &Value);
  /// The master fields found at the last look-up.
  const QList<TField *> &Fields() const { return FFields; }

  TMethod<void(TMasterDataLink *Link)> OnMasterChange;
  TMethod<void(TMasterDataLink *Link)> OnMasterDisable;

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField *Field) override;

private:
  TDataSet *FDetail = nullptr;
  QString FFieldNames;
  QList<TField *> FFields;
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
