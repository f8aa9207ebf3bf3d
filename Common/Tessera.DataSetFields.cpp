#include "Tessera.DataSetFields.h"

#include "Orlo.Data.BufferedData.h"
#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Database.h"

#include "Platform.DB.h"

namespace {

// Enables the controls again however the build ends.
class TControlsDisabled {
public:
  explicit TControlsDisabled(TDataSet *DataSet) : FDataSet(DataSet) { FDataSet->DisableControls(); }
  ~TControlsDisabled() { FDataSet->EnableControls(); }
  TControlsDisabled(const TControlsDisabled &) = delete;
  TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
  TDataSet *FDataSet;
};

bool IsRecordNumberName(const QString &Name) { return Name.compare(RecordNumberFieldName, Qt::CaseInsensitive) == 0; }

// A layout is usable only when each of its names is the record-number name, written exactly, or a column.
bool IsLayoutUsable(const QStringList &Layout, const TFieldDefs &Defs) {
  for (const QString &Name : Layout)
    if (Name != RecordNumberFieldName && !FindFieldDefByName(Name, Defs))
      return false;
  return true;
}

bool IsFloatType(TFieldType DataType) { return DataType == ftFloat || DataType == ftExtended || DataType == ftSingle; }

void AddColumnField(TDLSQLDataSet *DataSet, const QString &Name, bool UsesLayout, const QStringList &Layout) {
  TFieldDefs &Defs = DataSet->FieldDefs();
  TFieldDef *Def = FindFieldDefByName(Name, Defs);
  if (!Def)
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Name));
  const TFieldType DataType =
      TDLBufferedData::SupportedTypes().Contains(Def->DataType()) ? Def->DataType() : ftWideString;
  std::unique_ptr<TField> Made = DataSet->NewFieldForDef(*Def, DataType);
  int Scale = -1;
  QString Format;
  if (const auto *SQLiteDef = dynamic_cast<const TSQLiteFieldDef *>(Def)) {
    Scale = SQLiteDef->Scale();
    if (Scale > 0)
      Format = QStringLiteral("0.") + QString(Scale, u'0');
  }
  if (auto *Float = dynamic_cast<TDLFloatField *>(Made.get()))
    Float->SetScale(Scale);
  else if (auto *Currency = dynamic_cast<TDLCurrencyField *>(Made.get()))
    Currency->SetScale(Scale);
  if (IsFloatType(DataType))
    Made->SetDisplayFormat(Format);
  Made->SetFieldName(Def->Name());
  Made->SetVisible(!UsesLayout || Layout.contains(Name, Qt::CaseInsensitive));
  DataSet->Fields().Add(std::move(Made));
}

void BuildFields(TDLSQLDataSet *DataSet, const QStringList *StoredLayout, const QString &KeyFieldNames,
                 bool ShowRecordNumbers) {
  DataSet->Close();
  DataSet->Fields().Clear();
  DataSet->UpdateFieldDefs();
  const TFieldDefs &Defs = DataSet->FieldDefs();

  const bool UsesLayout = StoredLayout && !StoredLayout->isEmpty() && IsLayoutUsable(*StoredLayout, Defs);
  QStringList Names;
  if (UsesLayout) {
    Names = *StoredLayout;
  } else {
    if (ShowRecordNumbers)
      Names << QString(RecordNumberFieldName);
    for (int Index = 0; Index < Defs.Count(); ++Index)
      Names << Defs[Index]->Name();
  }
  if (!KeyFieldNames.isEmpty()) {
    QStringList Keys;
    SplitIdentifierList(KeyFieldNames, Keys, u';');
    for (const QString &Key : std::as_const(Keys))
      if (!Names.contains(Key, Qt::CaseInsensitive))
        Names << Key;
  }

  const QStringList Layout = UsesLayout ? *StoredLayout : QStringList();
  for (const QString &Name : std::as_const(Names)) {
    if (IsRecordNumberName(Name))
      CreateRecordNumberField(DataSet);
    else
      AddColumnField(DataSet, Name, UsesLayout, Layout);
  }
}

} // namespace

TFieldDef *FindFieldDefByName(const QString &Name, const TFieldDefs &FieldDefs) {
  const int Index = FieldDefs.IndexOf(Name);
  return Index >= 0 ? FieldDefs[Index] : nullptr;
}

TField *CreateRecordNumberField(TDataSet *DataSet) {
  auto Field = std::make_unique<TLargeintField>();
  Field->SetFieldKind(fkCalculated);
  Field->SetFieldName(QString(RecordNumberFieldName));
  Field->SetReadOnly(true);
  Field->SetDisplayLabel(QStringLiteral("RecNo"));
  return DataSet->Fields().Add(std::move(Field));
}

void CreateDataSetFields(TDLSQLDataSet *DataSet, const QStringList *StoredLayout, const QString &KeyFieldNames,
                         bool ShowRecordNumbers) {
  const TControlsDisabled Disabled(DataSet);
  BuildFields(DataSet, StoredLayout, KeyFieldNames, ShowRecordNumbers);
  try {
    DataSet->Open();
  } catch (const std::exception &) {
    DataSet->Close();
    DataSet->Fields().Clear();
    DataSet->Open();
  }
  DataSet->First();
}
