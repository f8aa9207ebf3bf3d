// The field-mapping service: which source field goes into which destination field when rows are pasted.
#pragma once

#include "Platform.Interfaces.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDataSet;

/// Asks the user to map the fields of one dataset onto another. Main thread; modal.
class IMapFields {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{93EE93E7-4874-41FA-9D6C-2FC0BF14BE38}");
  virtual ~IMapFields() = default;
  /// True when the user confirmed: SourceFields[i] then names the source field whose values go into the
  /// destination field DestFields[i], in the order of the destination's fields; destination fields without a
  /// source are in neither list. False when cancelled; both lists are then empty. Both datasets must be given
  /// (`EAssertionFailed` otherwise).
  virtual bool DataMapFields(TDataSet *SourceDataSet, TDataSet *DestDataSet, QStringList &SourceFields,
                             QStringList &DestFields, const QString &Prompt) = 0;
};

/// The registered field-mapping service; raises "Service factory not found for ..." without one. Main thread.
std::shared_ptr<IMapFields> MapFields();
