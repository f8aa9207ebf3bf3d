/*
 * Rebuilds a dataset's field list from its field definitions and then opens it.
 * CreateDataSetFields drives the work: BuildFields chooses the column names, turns each into a
 * field through MakeField or CreateRecordNumberField and adds it to the closed dataset. If the
 * open that follows throws, the built fields are dropped and the dataset opens without them,
 * unless its statement has already run. The definitions must be refreshed before names are matched
 * against them.
 */
#include "Tessera.DataSetFields.h"

#include "Orlo.Data.BufferedData.h"
#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.DataSet.h"

#include <memory>

namespace {

bool IsRecordNumberName(const QString &Name, Qt::CaseSensitivity Sensitivity) {
  return Name.compare(RecordNumberFieldName, Sensitivity) == 0;
}

// A stored layout is usable only when every name in it is still a column (or exactly the record number).
bool LayoutFits(const QStringList &Layout, TFieldDefs &Defs) {
  // One unknown name rejects the whole layout. An empty list would pass, so BuildFields tests for
  // that itself.
  for (const QString &Name : Layout)
    if (!IsRecordNumberName(Name, Qt::CaseSensitive) && !FindFieldDefByName(Name, Defs))
      return false;
  return true;
}

bool ListContains(const QStringList &List, const QString &Name) {
  for (const QString &Item : List)
    if (Item.compare(Name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// A field of a type whose registered class is the plain field: the type is fixed here.
class TTypedField : public TField {
public:
  explicit TTypedField(TFieldType Type) { SetDataType(Type); }
};

std::unique_ptr<TField> MakeField(const TFieldDef &Def) {
  TFieldClass Class = nullptr;
  if (TDLBufferedData::SupportedTypes().Contains(Def.DataType()))
    Class = DefaultFieldClass(Def.DataType());
  // A type outside the supported set, or one without a default class, is held as wide text.
  if (!Class)
    Class = &TWideStringField::staticMetaObject;
  std::unique_ptr<TField> Field(NewFieldOfClass(Class));
  if (!Field)
    return std::make_unique<TWideStringField>();
  // Only an exact TField is replaced here; a derived class that reports another data type is kept
  // as it is.
  if (Field->DataType() != Def.DataType() && Field->metaObject() == &TField::staticMetaObject)
    return std::make_unique<TTypedField>(Def.DataType());
  return Field;
}

void BuildFields(TDLSQLDataSet *DataSet, const QStringList *StoredLayout, const QString &KeyFieldNames,
                 bool ShowRecordNumbers) {
  DataSet->Close();
  // The loop below only adds, so fields of an earlier build would otherwise appear twice.
  DataSet->Fields().Clear();
  DataSet->UpdateFieldDefs();
  TFieldDefs &Defs = DataSet->FieldDefs();
  const bool UseLayout = StoredLayout && !StoredLayout->isEmpty() && LayoutFits(*StoredLayout, Defs);
  QStringList Names;
  if (UseLayout) {
    Names = *StoredLayout;
  } else {
    if (ShowRecordNumbers)
      Names.append(RecordNumberFieldName);
    for (int Index = 0; Index < Defs.Count(); ++Index)
      Names.append(Defs[Index]->Name());
  }
  // With the names "A" and "B" and the keys "id;b", only "id" is appended, because the comparison
  // ignores case.
  if (!KeyFieldNames.isEmpty()) {
    QStringList Keys;
    SplitIdentifierList(KeyFieldNames, Keys, u';');
    for (const QString &Key : std::as_const(Keys))
      if (!Key.isEmpty() && !ListContains(Names, Key))
        Names.append(Key);
  }
  for (const QString &Name : std::as_const(Names)) {
    // The record number is calculated and has no definition, so it must branch off before the
    // lookup.
    if (IsRecordNumberName(Name, Qt::CaseInsensitive)) {
      CreateRecordNumberField(DataSet);
      continue;
    }
    const TFieldDef *Def = Defs.Find(Name);
    std::unique_ptr<TField> Field = MakeField(*Def);
    Field->SetSize(Def->Size());
    int Scale = -1;
    QString Format;
    if (const auto *SQLiteDef = dynamic_cast<const TSQLiteFieldDef *>(Def)) {
      Scale = SQLiteDef->Scale();
      // A scale of 2 gives "0.00"; with 0 or -1 the format stays empty.
      if (Scale > 0)
        Format = QStringLiteral("0.") + QString(Scale, u'0');
    }
    // Currency fields pass the first cast too, so they are excluded by name and keep their own
    // display format.
    if (qobject_cast<TFloatField *>(Field.get()) && !qobject_cast<TCurrencyField *>(Field.get()))
      Field->SetDisplayFormat(Format);
    if (auto *Float = qobject_cast<TDLFloatField *>(Field.get()))
      Float->SetScale(Scale);
    if (auto *Currency = qobject_cast<TDLCurrencyField *>(Field.get()))
      Currency->SetScale(Scale);
    Field->SetFieldName(Def->Name());
    // Key columns added above exist for finding records again but stay out of sight.
    Field->SetVisible(!UseLayout || ListContains(*StoredLayout, Def->Name()));
    DataSet->Fields().Add(std::move(Field));
  }
  DataSet->UpdateFieldDefs();
}

} // namespace

TFieldDef *FindFieldDefByName(const QString &Name, TFieldDefs &FieldDefs) {
  const int Index = FieldDefs.IndexOf(Name);
  return Index < 0 ? nullptr : FieldDefs[Index];
}

TLargeintField *CreateRecordNumberField(TDLSQLDataSet *DataSet) {
  auto Field = std::make_unique<TLargeintField>();
  Field->SetFieldKind(fkCalculated);
  Field->SetFieldName(RecordNumberFieldName);
  Field->SetReadOnly(true);
  Field->SetDisplayLabel(QStringLiteral("RecNo"));
  // The dataset's field list takes ownership; the returned pointer is only for further setup.
  return static_cast<TLargeintField *>(DataSet->Fields().Add(std::move(Field)));
}

void CreateDataSetFields(TDLSQLDataSet *DataSet, const QStringList *StoredLayout, const QString &KeyFieldNames,
                         bool ShowRecordNumbers) {
  const TDataSetControlsDisabled Controls(DataSet);
  BuildFields(DataSet, StoredLayout, KeyFieldNames, ShowRecordNumbers);
  // Only the open has a fallback: an exception from BuildFields goes straight to the caller.
  try {
    DataSet->Open();
  } catch (const std::exception &) {
    // A statement that writes and already ran is not run a second time for the fallback.
    if (DataSet->RanOnce())
      throw;
    // The dataset's own fields are the fallback; their open failing is the caller's to report.
    DataSet->Close();
    DataSet->Fields().Clear();
    DataSet->Open();
  }
  DataSet->First();
}
