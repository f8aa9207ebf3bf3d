// The field-mapping dialog behind `IMapFields`: one row per destination field, its source chosen from a
// drop-down of the source's fields.
#pragma once

#include "Orlo.DataSetGrid.h"
#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.UI.MapFields.Intf.h"

#include "Orlo.System.Services.h"

#include <QStringList>

#include <memory>

class TDLMemDataSet;
class TOrloButton;
class TOrloLabel;

/// The mapping grid: column 0 ("Source Field") chooses from `PickListText` (20 rows shown), every other column
/// is read-only.
class TOrloMappingsGrid : public TDataSetGrid {
  Q_OBJECT
public:
  explicit TOrloMappingsGrid(QWidget *Parent = nullptr);
  ~TOrloMappingsGrid() override;

  /// The source field names, one per line (the first line empty: no source).
  const QString &PickListText() const { return FPickListText; }
  void SetPickListText(const QString &Value);

private:
  QString FPickListText;
};

/// The field-mapping form. The mapping rows live in a memory dataset with the fields "SourceField" and
/// "DestinationField" (wide strings of 200). On show: the rows of the visible data fields of the destination,
/// mapped automatically by name. "Auto" maps again, "Clear All" clears; OK builds the result lists. Main
/// thread.
class TfrmFieldMapping : public TViewForm {
  Q_OBJECT
public:
  explicit TfrmFieldMapping(QWidget *Parent = nullptr);
  ~TfrmFieldMapping() override;

  TDataSet *SourceDataSet() const { return FSourceDataSet; }
  void SetSourceDataSet(TDataSet *Value) { FSourceDataSet = Value; }
  TDataSet *DestDataSet() const { return FDestDataSet; }
  void SetDestDataSet(TDataSet *Value) { FDestDataSet = Value; }
  const QStringList &SourceFields() const { return FSourceFields; }
  const QStringList &DestFields() const { return FDestFields; }
  /// The text above the grid.
  void SetPrompt(const QString &Value);
  /// The mapping rows.
  TDLMemDataSet *FieldMappings() const { return FFieldMappings.get(); }
  TOrloMappingsGrid *Grid() const { return dbgFieldMappings; }

  /// Maps every row whose destination name is a field of the source (without regard to case) from the name
  /// as the row writes it, and clears the others.
  void btnAutoClick(QObject *Sender);
  /// Clears the source of every row.
  void btnClearClick(QObject *Sender);
  /// Rebuilds the result lists from the rows that have a source.
  void btnOKClick(QObject *Sender);

protected:
  void showEvent(QShowEvent *Event) override;

private:
  void InitializeComponents();
  void FormShow();
  void SetMappings(bool Auto);

  std::unique_ptr<TDLMemDataSet> FFieldMappings;
  TDataSource *dsFieldMappings = nullptr;
  TOrloMappingsGrid *dbgFieldMappings = nullptr;
  QWidget *FMainPanel = nullptr;
  QWidget *FBottomPanel = nullptr;
  TOrloButton *FCancelButton = nullptr;
  TOrloButton *FOKButton = nullptr;
  TOrloButton *FAutoButton = nullptr;
  TOrloButton *FClearButton = nullptr;
  TOrloLabel *FDescriptionLabel = nullptr;
  QStringList FSourceFields;
  QStringList FDestFields;
  TDataSet *FSourceDataSet = nullptr;
  TDataSet *FDestDataSet = nullptr;
  bool FShown = false;
};

/// The field-mapping service: a new form per question.
class TMapFieldsVcl : public IInterface, public IMapFields {
public:
  bool DataMapFields(TDataSet *SourceDataSet, TDataSet *DestDataSet, QStringList &SourceFields,
                     QStringList &DestFields, const QString &Prompt) override;
};

/// Makes a new `TMapFieldsVcl` per request.
class TMapFieldsVclFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};
