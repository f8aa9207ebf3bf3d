/*
 * Holds editable rows that pair a declared type with a field type, and converts them to and from
 * the plain type-mapping table. A row's setters compare before they assign, and its display name
 * is computed from the field type on each read, so there is no second copy to keep in step. The
 * list replaces its rows from a table, can be sorted, and is written back to a table. Both
 * conversions build new rows, so the list and the table share no row objects.
 */
#include "Orlo.DbCommon.TypeMappingExt.h"

#include "Orlo.System.Rtti.h"

#include "Platform.SysUtils.h"

TDLTypeMappingExt::TDLTypeMappingExt(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TDLTypeMappingExt::TDLTypeMappingExt(const QString &DeclaredType, TFieldType DataType, QObject *Parent)
    : TNotifyPropertyChanged(Parent), FDeclaredType(DeclaredType), FDataType(DataType) {}

TDLTypeMappingExt::~TDLTypeMappingExt() = default;

void TDLTypeMappingExt::SetDeclaredType(const QString &Value) {
  if (Value == FDeclaredType)
    return;
  FDeclaredType = Value;
  NotifyPropertyChanged(QStringLiteral("DeclaredType"));
}

void TDLTypeMappingExt::SetDataType(TFieldType Value) {
  if (Value == FDataType)
    return;
  FDataType = Value;
  NotifyPropertyChanged(QStringLiteral("DataType"));
}

QString TDLTypeMappingExt::DisplayType() const { return FieldTypeToDisplayName(FDataType); }

void TDLTypeMappingExt::SetDisplayType(const QString &Value) {
  TFieldType Type = ftUnknown;
  // There is no separate table for the way back: each ordinal is turned into its display name and
  // compared, so this lookup cannot drift from DisplayType.
  for (int Ordinal = 0; Ordinal < FieldTypeCount; ++Ordinal) {
    const QString Name = FieldTypeToDisplayName(static_cast<TFieldType>(Ordinal));
    if (SameTextAscii(Name, Value)) {
      Type = static_cast<TFieldType>(Ordinal);
      break;
    }
  }
  if (Type == FDataType)
    return;
  // The type is stored and announced as DataType first, so an observer of DisplayType already
  // reads the new name.
  SetDataType(Type);
  NotifyPropertyChanged(QStringLiteral("DisplayType"));
}

TDLTypeMappingsExt::TDLTypeMappingsExt() = default;

TDLTypeMappingsExt::~TDLTypeMappingsExt() = default;

void TDLTypeMappingsExt::Sort() {
  BeginUpdate();
  try {
    // The base class has to be named here, because this class's own Sort takes no comparison and
    // hides the inherited one.
    TOrloObjectList<TDLTypeMappingExt>::Sort([](const TDLTypeMappingExt *A, const TDLTypeMappingExt *B) {
      return CompareTextAscii(A->DeclaredType(), B->DeclaredType());
    });
  } catch (...) {
    // Without this call an exception from the sort would leave BeginUpdate unmatched.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TDLTypeMappingsExt::Assign(const TDLTypeMappingsExt &Source) { CopyFrom(Source); }

void TDLTypeMappingsExt::Assign(const TDLTypeMappings &Source) {
  Clear();
  for (int Index = 0; Index < Source.Count(); ++Index) {
    const TDLTypeMapping *Row = Source.Items(Index);
    Add(std::make_unique<TDLTypeMappingExt>(Row->DeclaredType(), Row->DataType()));
  }
}

void TDLTypeMappingsExt::AssignTo(TDLTypeMappings &Target) const {
  Target.Clear();
  for (const TDLTypeMappingExt *Item : *this)
    Target.Add(std::make_unique<TDLTypeMapping>(Item->DeclaredType(), Item->DataType()));
}

void InitializeTypeMappingExt() {
  RegisterClass<TDLTypeMappingExt>();
  RegisterClass<TDLTypeMappingsExt>();
}

void FinalizeTypeMappingExt() {
  UnregisterClass(&TDLTypeMappingsExt::staticMetaObject);
  UnregisterClass(&TDLTypeMappingExt::staticMetaObject);
}
