// The editable, observable form of the type-mapping table that the settings keep and store.
#pragma once

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include "Platform.DB.h"

#include <QString>

/// One editable row. Its setters compare, assign only a different value and announce the property's name.
/// Registered for creation by name, so the settings file can store and restore it. Main thread.
class TDLTypeMappingExt : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString DeclaredType READ DeclaredType WRITE SetDeclaredType)
  Q_PROPERTY(PlatformDB::TFieldType DataType READ DataType WRITE SetDataType)
  Q_PROPERTY(QString DisplayType READ DisplayType WRITE SetDisplayType)
public:
  /// A row without declared type, `ftUnknown`.
  Q_INVOKABLE explicit TDLTypeMappingExt(QObject *Parent = nullptr);
  /// A row with the values given (nothing announced).
  TDLTypeMappingExt(const QString &DeclaredType, TFieldType DataType, QObject *Parent = nullptr);
  ~TDLTypeMappingExt() override;

  /// The declared type, as entered.
  const QString &DeclaredType() const { return FDeclaredType; }
  /// Announces "DeclaredType" when the value changes.
  void SetDeclaredType(const QString &Value);
  /// The field type.
  TFieldType DataType() const { return FDataType; }
  /// Announces "DataType" when the value changes.
  void SetDataType(TFieldType Value);
  /// The name of `DataType` without its "ft" prefix ("WideString").
  QString DisplayType() const;
  /// Looks Value up among the names of the 52 field types without their prefix (ASCII case ignored; the first
  /// match wins; an unknown name means `ftUnknown`). When that changes the type: sets `DataType` (announcing
  /// "DataType"), then announces "DisplayType"; otherwise announces nothing.
  void SetDisplayType(const QString &Value);

private:
  QString FDeclaredType;
  TFieldType FDataType = ftUnknown;
};

/// The editable list of rows (the settings' type mappings and the Options page's table). Item class
/// `TDLTypeMappingExt`; changes reach observers as the observable list announces them. Main thread.
class TDLTypeMappingsExt : public TOrloObjectList<TDLTypeMappingExt> {
  Q_OBJECT
public:
  /// An empty, owning list.
  Q_INVOKABLE TDLTypeMappingsExt();
  ~TDLTypeMappingsExt() override;

  /// Sorts the rows by declared type (ASCII case ignored, equal ones keeping their order) inside one update
  /// bracket.
  void Sort();
  /// A deep copy of Source (`CopyFrom`).
  void Assign(const TDLTypeMappingsExt &Source);
  /// Clears the list and appends a new row per row of Source, with its declared type and field type, in
  /// table order.
  void Assign(const TDLTypeMappings &Source);
  /// Clears Target and appends a row per item, in list order, with the item's declared type unchanged (not
  /// upper-cased) and its field type; no duplicate check is made.
  void AssignTo(TDLTypeMappings &Target) const;
};

/// Initialization of this unit: registers `TDLTypeMappingExt` and `TDLTypeMappingsExt` for creation by name.
/// Called by `RegisterOrloData`.
void InitializeTypeMappingExt();
/// Finalization: forgets the two classes. Called by `UnregisterOrloData`.
void FinalizeTypeMappingExt();
