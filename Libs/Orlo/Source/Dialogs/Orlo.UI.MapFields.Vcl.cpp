/*
 * Lets the user pair destination fields with source fields and returns the pairs as two parallel
 * lists. DataMapFields hands both datasets to the form before running it; on first show FormShow
 * fills an in-memory dataset with one record per eligible destination field and attaches the grid
 * to it. SetMappings fills or blanks the source side of the records, and btnOKClick turns them
 * into the lists. Those lists are rebuilt from the records, which hold the actual state.
 */
#include "Orlo.UI.MapFields.Vcl.h"

#include "Orlo.Button.h"
#include "Orlo.Labels.h"
#include "Orlo.Localization.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.MemDataSet.h"

#include "Platform.SysUtils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString SourceFieldName = QStringLiteral("SourceField");
const QString DestinationFieldName = QStringLiteral("DestinationField");
} // namespace

TOrloMappingsGrid::TOrloMappingsGrid(QWidget *Parent) : TDataSetGrid(Parent) {}

TOrloMappingsGrid::~TOrloMappingsGrid() = default;

// Value holds one choice per line. The split keeps empty parts, so a leading newline gives a blank
// first choice. Column 0 is the source field and gets the drop-down, while the destination names
// in column 1 fall in the read-only range.
void TOrloMappingsGrid::SetPickListText(const QString &Value) {
  FPickListText = Value;
  SetColumnPickList(0, Value.split(QLatin1Char('\n')), 20);
  for (int Column = 1; Column < 8; ++Column)
    SetColumnReadOnly(Column, true);
}

TfrmFieldMapping::TfrmFieldMapping(QWidget *Parent) : TViewForm(Parent) { InitializeComponents(); }

TfrmFieldMapping::~TfrmFieldMapping() {
  // The grid detaches before the dataset and its source go.
  dbgFieldMappings->SetDataSource(nullptr);
}

void TfrmFieldMapping::InitializeComponents() {
  setObjectName(QStringLiteral("frmFieldMapping"));
  setFont(UxGuide()->GetMainFont());
  FFieldMappings = std::make_unique<TDLMemDataSet>();
  FFieldMappings->SetFilterDateFormat(QStringLiteral("yyyy-mm-dd"));
  // The order of the definitions sets the grid columns: source first, as column 0, which
  // SetPickListText relies on.
  FFieldMappings->FieldDefs().Add(SourceFieldName, ftWideString, 200);
  FFieldMappings->FieldDefs().Add(DestinationFieldName, ftWideString, 200);
  dsFieldMappings = new TDataSource(this);
  dsFieldMappings->SetDataSet(FFieldMappings.get());

  auto *FormLayout = new QVBoxLayout(this);
  FormLayout->setContentsMargins(0, 0, 0, 0);
  FMainPanel = new QWidget(this);
  FMainPanel->setObjectName(QStringLiteral("MainPanel"));
  FormLayout->addWidget(FMainPanel);
  auto *MainLayout = new QVBoxLayout(FMainPanel);
  MainLayout->setSpacing(0);
  FDescriptionLabel = new TOrloLabel(Res(QStringLiteral("Please select the field mapping for the Paste operation:")),
                                     FMainPanel);
  FDescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
  FDescriptionLabel->setWordWrap(true);
  MainLayout->addWidget(FDescriptionLabel);
  dbgFieldMappings = new TOrloMappingsGrid(FMainPanel);
  dbgFieldMappings->setObjectName(QStringLiteral("dbgFieldMappings"));
  MainLayout->addWidget(dbgFieldMappings, 1);
  FBottomPanel = new QWidget(FMainPanel);
  FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  MainLayout->addWidget(FBottomPanel);
  auto *BottomLayout = new QHBoxLayout(FBottomPanel);
  BottomLayout->setSpacing(0);

  const auto MakeButton = [this](const char *Name, const QString &Caption) {
    auto *Button = new TOrloButton(FBottomPanel);
    Button->setObjectName(QString::fromLatin1(Name));
    Button->SetCaption(Caption);
    Button->SetAutoWidth(true);
    return Button;
  };
  FAutoButton = MakeButton("btnAuto", Res(QStringLiteral("Auto")));
  FAutoButton->SetOnClick(TNotifyEvent(this, &TfrmFieldMapping::btnAutoClick));
  FClearButton = MakeButton("btnClear", Res(QStringLiteral("Clear All")));
  FClearButton->SetOnClick(TNotifyEvent(this, &TfrmFieldMapping::btnClearClick));
  FOKButton = MakeButton("btnOK", Res(QStringLiteral("OK")));
  FOKButton->SetDefault(true);
  FOKButton->SetModalResult(mrOk);
  FOKButton->SetOnClick(TNotifyEvent(this, &TfrmFieldMapping::btnOKClick));
  FCancelButton = MakeButton("btnCancel", Res(QStringLiteral("Cancel")));
  FCancelButton->SetCancel(true);
  // Needs no click handler: DataMapFields empties the lists for a result other than mrOk.
  FCancelButton->SetModalResult(mrCancel);
  BottomLayout->addWidget(FAutoButton);
  BottomLayout->addWidget(FClearButton);
  // The stretch pushes OK and Cancel to the right edge. FormShow inserts spacing by position in
  // this row, so a change to the order here must be matched there.
  BottomLayout->addStretch(1);
  BottomLayout->addWidget(FOKButton);
  BottomLayout->addWidget(FCancelButton);
  setTabOrder(dbgFieldMappings, FAutoButton);
  setTabOrder(FAutoButton, FClearButton);
  setTabOrder(FClearButton, FOKButton);
  setTabOrder(FOKButton, FCancelButton);
}

void TfrmFieldMapping::SetPrompt(const QString &Value) { FDescriptionLabel->SetCaption(Value); }

void TfrmFieldMapping::showEvent(QShowEvent *Event) {
  // FormShow must run once: a second run would add the spacings and the records again. When the
  // window is hidden and shown again, the user's mappings stay.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
  TViewForm::showEvent(Event);
}

void TfrmFieldMapping::FormShow() {
  SetCaption(Res(QStringLiteral("Field Mapping")));
  // Both datasets have to be set before the form is shown.
  ORLO_ASSERT(FSourceDataSet != nullptr && FDestDataSet != nullptr);

  const auto Guide = UxGuide();
  const int MarginHorz = Guide->GetSpacingDialogBoxMarginHorz();
  const int MarginVert = Guide->GetSpacingDialogBoxMarginVert();
  const int Unrelated = Guide->GetSpacingUnrelatedControlsVert();
  const int ButtonSpacing = Guide->GetSpacingBetweenButtonsHorz();
  const int ButtonHeight = Guide->GetCommandButtonHeight();
  auto *MainLayout = static_cast<QVBoxLayout *>(FMainPanel->layout());
  MainLayout->setContentsMargins(MarginHorz, MarginVert, MarginHorz, 0);
  // Position 1 lies between the description and the grid.
  MainLayout->insertSpacing(1, Guide->GetSpacingTextLabelVert());
  const int BottomHeight = MarginVert + ButtonHeight + Unrelated;
  FBottomPanel->setFixedHeight(BottomHeight);
  auto *BottomLayout = static_cast<QHBoxLayout *>(FBottomPanel->layout());
  BottomLayout->setContentsMargins(0, Unrelated, 0, MarginVert);
  // The row starts as Auto, Clear, stretch, OK, Cancel. The first gap goes between Auto and Clear;
  // that makes six items, so the second goes in at 5, between OK and Cancel.
  BottomLayout->insertSpacing(1, ButtonSpacing);
  BottomLayout->insertSpacing(BottomLayout->count() - 1, ButtonSpacing);
  int ButtonsWidth = 0;
  for (TOrloButton *Button : {FAutoButton, FClearButton, FOKButton, FCancelButton}) {
    Button->setFixedHeight(ButtonHeight);
    Button->AdjustWidth();
    Button->setFixedWidth(Button->width());
    ButtonsWidth += Button->width();
  }
  const int FrameWidth = frameGeometry().width() - width();
  // Two of the three spacings are the gaps inserted above, and the third keeps Clear and OK apart
  // when the stretch has shrunk to nothing. Buttons of 75, spacing 6 and margin 11 give 300 + 18 +
  // 22 = 340 plus the frame.
  setMinimumWidth(ButtonsWidth + 3 * ButtonSpacing + 2 * MarginHorz + std::max(0, FrameWidth));
  setMinimumHeight(BottomHeight + Guide->GetSpacingTextLabelVert() + MarginVert + Guide->GetTextLabelHeight() +
                   8 * ButtonHeight);

  // The pick list: no source first, then every source field by its name without identifier quotes.
  QStringList Names;
  for (int Index = 0; Index < FSourceDataSet->FieldCount(); ++Index)
    Names.append(FSourceDataSet->Fields()[Index]->FieldName());
  // Quotes and case are ignored only for comparing; the list keeps the names as the dataset gives
  // them. Names that compare equal stay in field order.
  std::stable_sort(Names.begin(), Names.end(), [](const QString &A, const QString &B) {
    return UnquoteIdentifier(A).compare(UnquoteIdentifier(B), Qt::CaseInsensitive) < 0;
  });
  // The blank choice lets the user remove the mapping of a single row.
  Names.prepend(QString());
  dbgFieldMappings->SetPickListText(Names.join(QLatin1Char('\n')));

  FFieldMappings->Open();
  FFieldMappings->FieldByName(SourceFieldName)->SetDisplayLabel(Res(QStringLiteral("Source Field")));
  FFieldMappings->FieldByName(DestinationFieldName)->SetDisplayLabel(Res(QStringLiteral("Destination Field")));
  // Keeps attached controls from following each appended record.
  FFieldMappings->DisableControls();
  for (int Index = 0; Index < FDestDataSet->FieldCount(); ++Index) {
    const TField *Field = FDestDataSet->Fields()[Index];
    // Hidden fields and fields that are not plain data, such as calculated ones, are not offered
    // as destinations.
    if (!Field->Visible() || Field->FieldKind() != fkData)
      continue;
    FFieldMappings->Append();
    FFieldMappings->FieldByName(DestinationFieldName)->SetAsString(Field->FieldName());
    FFieldMappings->FieldByName(SourceFieldName)->SetAsString(QString());
    FFieldMappings->Post();
  }
  FFieldMappings->EnableControls();
  dbgFieldMappings->SetDataSource(dsFieldMappings);
  // The form opens with matching names already paired. The call also fills the result lists.
  SetMappings(true);
  FFieldMappings->First();
  if (dbgFieldMappings->model()->rowCount() > 0)
    dbgFieldMappings->setCurrentIndex(dbgFieldMappings->model()->index(0, 0));
  dbgFieldMappings->setFocus();
}

// Rewrites the source side of all records: with Auto a destination gets the source field of the
// same name if there is one, without it a blank. Earlier choices made by hand are overwritten
// either way.
void TfrmFieldMapping::SetMappings(bool Auto) {
  TField *Source = FFieldMappings->FieldByName(SourceFieldName);
  TField *Destination = FFieldMappings->FieldByName(DestinationFieldName);
  // The walk below moves the dataset, so the current row is remembered by its destination name. An
  // empty dataset gives an empty name, and then no row is looked up.
  const QString Current = FFieldMappings->IsEmpty() ? QString() : Destination->AsString();
  FFieldMappings->DisableControls();
  FFieldMappings->First();
  while (!FFieldMappings->Eof()) {
    const QString Name = Destination->AsString();
    FFieldMappings->Edit();
    // If the source has "City" but no "Zip", the row for City gets "City" and the row for Zip
    // becomes blank.
    Source->SetAsString(Auto && FSourceDataSet->FindField(Name) ? Name : QString());
    FFieldMappings->Post();
    FFieldMappings->Next();
  }
  if (!Current.isEmpty())
    FFieldMappings->Locate(DestinationFieldName, Current, {});
  FFieldMappings->EnableControls();
  // Brings the result lists in line with the records just written; the sender is not used.
  btnOKClick(nullptr);
}

void TfrmFieldMapping::btnAutoClick(QObject *) { SetMappings(true); }

void TfrmFieldMapping::btnClearClick(QObject *) { SetMappings(false); }

void TfrmFieldMapping::btnOKClick(QObject *) {
  // A choice still being edited is posted first, so that it counts in the lists.
  if (FFieldMappings->State() == dsEdit || FFieldMappings->State() == dsInsert)
    FFieldMappings->Post();
  // Cleared before the check for records, so an empty dataset leaves empty lists and no earlier
  // pairs.
  FSourceFields.clear();
  FDestFields.clear();
  if (FFieldMappings->IsEmpty())
    return;
  TField *Source = FFieldMappings->FieldByName(SourceFieldName);
  TField *Destination = FFieldMappings->FieldByName(DestinationFieldName);
  // The walk ends past the last record; the bookmark takes the user back to the row they were on,
  // before the controls are enabled again.
  const TBookmark Position = FFieldMappings->GetBookmark();
  FFieldMappings->DisableControls();
  FFieldMappings->First();
  while (!FFieldMappings->Eof()) {
    // Rows without a source are left out of both lists, so equal positions still belong together.
    // The rows Town to City, blank to Zip and Name to Name give Town, Name and City, Name.
    if (!Source->AsString().isEmpty()) {
      FSourceFields.append(Source->AsString());
      FDestFields.append(Destination->AsString());
    }
    FFieldMappings->Next();
  }
  FFieldMappings->GotoBookmark(Position);
  FFieldMappings->EnableControls();
}

// The lists are pure output: what they held before is replaced or cleared. True means that OK was
// pressed, not that there are pairs; after Clear All and OK the result is true with two empty
// lists.
bool TMapFieldsVcl::DataMapFields(TDataSet *SourceDataSet, TDataSet *DestDataSet, QStringList &SourceFields,
                                  QStringList &DestFields, const QString &Prompt) {
  ORLO_ASSERT(SourceDataSet != nullptr && DestDataSet != nullptr);
  TfrmFieldMapping Form;
  Form.SetSourceDataSet(SourceDataSet);
  Form.SetDestDataSet(DestDataSet);
  Form.SetPrompt(Prompt);
  const bool Confirmed = Form.exec() == mrOk;
  if (Confirmed) {
    SourceFields = Form.SourceFields();
    DestFields = Form.DestFields();
  } else {
    SourceFields.clear();
    DestFields.clear();
  }
  return Confirmed;
}

std::shared_ptr<IInterface> TMapFieldsVclFactory::CreateService() const { return std::make_shared<TMapFieldsVcl>(); }

TServiceClass TMapFieldsVclFactory::ClassType() const {
  return TServiceClass::Of<TMapFieldsVcl, IMapFields>(QStringLiteral("TMapFieldsVcl"));
}
