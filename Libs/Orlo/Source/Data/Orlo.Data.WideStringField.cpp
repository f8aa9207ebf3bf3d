#include "Orlo.Data.WideStringField.h"

#include "Orlo.DataSet.Data.h"
#include "Orlo.DataSet.h"

#include "Platform.Variants.h"

namespace {

// The engine's record data behind Field, or null when the field's dataset is not an engine dataset or has no
// active record.
TDLRecData *EngineRecData(const TField *Field) {
  auto *DataSet = qobject_cast<TDLDataSet *>(Field->DataSet());
  return DataSet ? DataSet->ActiveRecData() : nullptr;
}

// Reads the stored text; false for null.
bool ReadText(const TField *Field, TDLRecData *RecData, QString &Text) {
  TField *Target = const_cast<TField *>(Field);
  if (!RecData->GetHasData(Target))
    return false;
  // Through the record data's typed read, which turns a value stored in another form (an SQLite integer in a
  // text column) into its text.
  RecData->GetField(Target, &Text);
  return true;
}

void MarkEmptyTextNotNull(TField *Field, const QString &Value) {
  if (!Value.isEmpty())
    return;
  if (TDLRecData *RecData = EngineRecData(Field))
    RecData->SetHasData(Field, true);
}

} // namespace

TDLStringField::TDLStringField(QObject *Owner) : TStringField(Owner) {}
TDLStringField::~TDLStringField() = default;

QString TDLStringField::GetAsString() const {
  TDLRecData *RecData = EngineRecData(this);
  if (!RecData)
    return TStringField::GetAsString();
  QString Text;
  return ReadText(this, RecData, Text) ? Text : QString();
}

QVariant TDLStringField::GetAsVariant() const {
  TDLRecData *RecData = EngineRecData(this);
  if (!RecData)
    return TStringField::GetAsVariant();
  QString Text;
  return ReadText(this, RecData, Text) ? QVariant(Text) : QVariant();
}

void TDLStringField::SetAsStringValue(const QString &Value) {
  TStringField::SetAsStringValue(Value);
  MarkEmptyTextNotNull(this, Value);
}

TDLWideStringField::TDLWideStringField(QObject *Owner) : TWideStringField(Owner) {}
TDLWideStringField::~TDLWideStringField() = default;

QString TDLWideStringField::GetAsString() const {
  TDLRecData *RecData = EngineRecData(this);
  if (!RecData)
    return TWideStringField::GetAsString();
  QString Text;
  return ReadText(this, RecData, Text) ? Text : QString();
}

QVariant TDLWideStringField::GetAsVariant() const {
  TDLRecData *RecData = EngineRecData(this);
  if (!RecData)
    return TWideStringField::GetAsVariant();
  QString Text;
  return ReadText(this, RecData, Text) ? QVariant(Text) : QVariant();
}

// The declared size is only a hint (SQLite keeps texts of any length in any column): the text is written whole.
void TDLWideStringField::SetAsStringValue(const QString &Value) {
  TWideStringField::SetAsStringValue(Value);
  MarkEmptyTextNotNull(this, Value);
}

void TDLWideStringField::SetAsVariantValue(const QVariant &Value) {
  TWideStringField::SetAsVariantValue(Value);
  if (VarIsStr(Value))
    MarkEmptyTextNotNull(this, Value.toString());
}

void InitializeWideStringField() {
  SetDefaultFieldClass(ftString, &TDLStringField::staticMetaObject);
  SetDefaultFieldClass(ftWideString, &TDLWideStringField::staticMetaObject);
}
