// The settings' remembered databases, column layouts and automatic extensions.
#pragma once

#include "Platform.Types.h"

#include <memory>

class TOrloObjectListBase;

/// The settings object as the database commands and the Data tab see its three remembered lists. The lists
/// are owned by the settings object; setters replace the items by copies of the given list's. Every change of
/// a list or of its items is announced as "DbCache", "AutoExtensions" or "ColumnsCache". Main thread.
class ITesseraDbCacheSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{C486D268-AA75-439B-94D6-74246D607EEE}");

  virtual ~ITesseraDbCacheSettings() = default;

  virtual void SetDbCache(const TOrloObjectListBase *Value) = 0;
  /// The databases to reopen.
  virtual TOrloObjectListBase *DbCache() const = 0;
  virtual void SetAutoExtensions(const TOrloObjectListBase *Value) = 0;
  /// The SQLite extensions loaded automatically into every connection.
  virtual TOrloObjectListBase *AutoExtensions() const = 0;
  /// The chosen columns per table.
  virtual TOrloObjectListBase *ColumnsCache() const = 0;
  virtual void SetColumnsCache(const TOrloObjectListBase *Value) = 0;
};

/// The settings object as `ITesseraDbCacheSettings`, through `GetService`: raises `Exception` "Service factory
/// not found for {C486D268-AA75-439B-94D6-74246D607EEE}" when nothing serves it, and `EIntfCastError`
/// "Interface not supported" when the service object does not implement it.
std::shared_ptr<ITesseraDbCacheSettings> TesseraDbCacheSettings();
