// The settings of the main window and its object tree.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <memory>

class TStringList;

/// The settings object as the main window, its object tree and the look and feel see it. Setters announce the
/// property's published name when the value changes (lists: when the lines differ, then copied in). Main
/// thread.
class ITesseraUISettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{71552478-CD31-4497-BDF7-A3CABB18F61B}");

  virtual ~ITesseraUISettings() = default;

  /// Object-tree nodes expanded at exit (owned).
  virtual TStringList *ExpandedNodes() const = 0;
  virtual void SetExpandedNodes(const TStringList *Value) = 0;
  /// Name of the skin; "Native" is the platform's look. Any name is kept.
  virtual QString LookAndFeel() const = 0;
  virtual void SetLookAndFeel(const QString &Value) = 0;
  virtual bool ShowObjectDetails() const = 0;
  virtual void SetShowObjectDetails(bool Value) = 0;
  virtual bool ShowRecordCounts() const = 0;
  virtual void SetShowRecordCounts(bool Value) = 0;
  virtual bool GroupObjectsByType() const = 0;
  virtual void SetGroupObjectsByType(bool Value) = 0;
  virtual bool ShowSystemTables() const = 0;
  virtual void SetShowSystemTables(bool Value) = 0;
  virtual bool ShowShadowTables() const = 0;
  virtual void SetShowShadowTables(bool Value) = 0;
  virtual bool ShowConstraintNames() const = 0;
  virtual void SetShowConstraintNames(bool Value) = 0;
  /// Remembered choices of the data transfer wizard (owned).
  virtual TStringList *DataTransferWizardState() const = 0;
  virtual void SetDataTransferWizardState(const TStringList *Value) = 0;
  /// Names of the toolbars the user hid (owned).
  virtual TStringList *HiddenToolbars() const = 0;
  virtual void SetHiddenToolbars(const TStringList *Value) = 0;
};

/// The settings object as `ITesseraUISettings`, through `GetService`: raises `Exception` "Service factory not
/// found for {71552478-CD31-4497-BDF7-A3CABB18F61B}" when nothing serves it, and `EIntfCastError` "Interface not
/// supported" when the service object does not implement it.
std::shared_ptr<ITesseraUISettings> TesseraUISettings();
