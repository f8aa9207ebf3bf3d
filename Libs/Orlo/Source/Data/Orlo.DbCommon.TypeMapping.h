// The table between declared SQL types and field types, in both directions.
#pragma once

#include "Orlo.System.Cloneable.h"
#include "Platform.DB.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <bitset>
#include <memory>
#include <vector>

/// One row of the type-mapping table: a declared type and its field type.
class TDLTypeMapping {
public:
  /// An empty row (`ftUnknown`).
  TDLTypeMapping() = default;
  /// A row with the values given, the declared type as given.
  TDLTypeMapping(const QString &DeclaredType, TFieldType DataType) : FDeclaredType(DeclaredType), FDataType(DataType) {}

  /// The declared type; upper case when the row was added through `AddTypeMapping`.
  const QString &DeclaredType() const { return FDeclaredType; }
  void SetDeclaredType(const QString &Value) { FDeclaredType = Value; }
  /// The field type.
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }

private:
  QString FDeclaredType;
  TFieldType FDataType = ftUnknown;
};

/// A set of field types (empty at creation). Type must be a valid `TFieldType`.
class TDataTypes {
public:
  /// True when Type is in the set.
  bool Contains(TFieldType Type) const { return FBits.test(static_cast<size_t>(Type)); }
  /// Adds Type.
  void Include(TFieldType Type) { FBits.set(static_cast<size_t>(Type)); }
  /// Removes Type.
  void Exclude(TFieldType Type) { FBits.reset(static_cast<size_t>(Type)); }
  /// True when no type is in the set.
  bool IsEmpty() const { return FBits.none(); }
  /// The number of types in the set.
  int Count() const { return static_cast<int>(FBits.count()); }
  friend bool operator==(const TDataTypes &L, const TDataTypes &R) { return L.FBits == R.FBits; }

private:
  std::bitset<FieldTypeCount> FBits;
};

/// The ordered, owning table of type mappings (a connection owns one; the process-wide `DefaultTypeMappings`
/// is copied by every new connection). "The first row" always means the first in table order. Declared types
/// compare without regard to ASCII case. Main thread.
class TDLTypeMappings : public QObject, public ICopyProperties {
  Q_OBJECT
public:
  /// An empty table.
  explicit TDLTypeMappings(QObject *Parent = nullptr);
  ~TDLTypeMappings() override;
  /// `Assign` of Source, so that copying an object that owns a table copies its rows; from the editable list
  /// (`TDLTypeMappingsExt`, as the settings keep it) its `AssignTo`. Raises `EInvalidCast` for any other Source.
  void CopyProperties(QObject *Source) override;

  /// The number of rows.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The row at Index; raises `EListError` for an index out of range.
  TDLTypeMapping *Items(int Index) const;
  /// Appends Row (the table takes it) without any check and answers its index.
  int Add(std::unique_ptr<TDLTypeMapping> Row);
  /// Removes and frees the row at Index; raises `EListError` for an index out of range.
  void Delete(int Index);
  /// Removes and frees Row and answers its former index, or -1 when it is not in the table.
  int Remove(const TDLTypeMapping *Row);
  /// Removes and frees every row.
  void Clear();
  /// The index of Row, or -1.
  int IndexOf(const TDLTypeMapping *Row) const;

  /// The first row whose declared type equals DeclaredType (ASCII case ignored), or null.
  TDLTypeMapping *FindDeclaredType(const QString &DeclaredType) const;
  /// The first row with DataType, or null.
  TDLTypeMapping *FindDataType(TFieldType DataType) const;
  /// Appends a row with DeclaredType upper-cased. A declared type already present (ASCII case ignored) is an
  /// internal consistency failure (`EAssertionFailed`); nothing is added then.
  void AddTypeMapping(const QString &DeclaredType, TFieldType DataType);
  /// Replaces the rows with copies of Source's, in order, declared types unchanged.
  void Assign(const TDLTypeMappings &Source);

  /// The canonical declared type of a field type, needing no table: "CHAR" for the text types, "INTEGER" for
  /// the integer types, "BOOLEAN", "FLOAT", "CURRENCY", "DATE", "TIME", "DATETIME", "BLOB", "GRAPHIC", "GUID",
  /// and "CHAR" for any other type.
  static QString DefaultDataTypeToSQLStr(TFieldType DataType);
  /// The declared type for DataType: the canonical one when the table has a row with it; otherwise the first
  /// row with DataType; failing that the first `ftString` row for `ftMemo`, `ftWideString` and `ftWideMemo`,
  /// or the first `ftLargeint` row for the integer types; "UNKNOWN" when no row fits.
  QString DataTypeToSQLStr(TFieldType DataType) const;
  /// The same name, followed by "(Size)" when Size is above 0 and Scale is 0 or below, or "(Size,Scale)" when
  /// both are above 0.
  QString DataTypeToSQLStr(TFieldType DataType, int Size, int Scale) const;

  /// Splits a declared type into its type name (trimmed), size and scale texts: "DECIMAL(10, 2)" gives
  /// "DECIMAL", "10" and " 2"; a type without "(" has empty size and scale. Raises `Exception` "Error reading
  /// field size" when the type has "(" but its first ")" is not its last character.
  static void SQLStrToDataType(const QString &DeclaredType, QString &DataType, QString &Size, QString &Scale);
  /// The field type of a declared type, with its size and scale texts. The type name (upper case) is looked
  /// up; when absent, a fallback row is looked up by the first rule that matches the name: "INT" → the row
  /// "INT"; "CHAR", "TEXT" or "CLOB" → "TEXT"; "BLOB" → "BLOB"; "REAL", "FLOA" or "DOUB" → "FLOAT"; anything
  /// else → "TEXT". When neither row exists, DataType keeps the value it had on entry. Then `ftWideString` and
  /// `ftString` with a size above 8000 become `ftWideMemo` and `ftMemo` (size cleared), and `ftString` and
  /// `ftMemo` become `ftWideString` and `ftWideMemo`. Raises as the text overload.
  void SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, QString &Size, QString &Scale) const;
  /// The previous overload with the texts converted: a size or scale that is not a whole number from 0 to
  /// 2147483647 (optionally written with "+", blanks around it allowed) counts as none: size 0, scale -1. So
  /// every size the engine accepts ("1e3", "-5", "2147483648") reads. Raises only as the text overload.
  void SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, int &Size, int &Scale) const;

  /// Appends the declared type of every row, in table order (Values is not cleared).
  void GetDeclaredTypes(QStringList &Values) const;
  /// The field types present in the table.
  TDataTypes GetDataTypes() const;
  /// True when a row has DataType; otherwise, for `ftMemo` when a row has `ftString` and for `ftWideMemo`
  /// when a row has `ftWideString`.
  bool SupportsDataType(TFieldType DataType) const;

private:
  std::vector<std::unique_ptr<TDLTypeMapping>> FItems;
};

/// Appends the 47 default rows (INTEGER ... PHOTO) to Mappings with `AddTypeMapping`; raises as that does
/// when a row is present already.
void LoadDefaultTypeMappings(TDLTypeMappings &Mappings);

/// The process-wide default table with the 47 default rows, copied by every new connection. Made by
/// `InitializeTypeMappings`; an assertion fails before that. Main thread.
TDLTypeMappings &DefaultTypeMappings();
/// Makes and fills `DefaultTypeMappings`. Called by `RegisterOrloData`.
void InitializeTypeMappings();
/// Frees `DefaultTypeMappings`. Called by `UnregisterOrloData`.
void FinalizeTypeMappings();
