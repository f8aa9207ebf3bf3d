// The process-wide choice of how date-time and GUID values are stored in SQLite columns.
#pragma once

#include <QObject>
#include <QtGlobal>

// The enumerations live in a Qt namespace only so that Qt's reflection knows their value names ("ttText"):
// settings properties of these types are written and read by name. The names are used unqualified.
namespace OrloStorage {
Q_NAMESPACE

/// How a date-time stored as a number is read and written.
enum TNumTimeType : quint8 {
  ntJulianDay,
  ntUnixTimeSec,
  ntUnixTimeMilliSec,
  ntUnixTimeMicroSec,
  ntBorland,
  ntMicrosoftTicks
};
Q_ENUM_NS(TNumTimeType)

/// How a date-time is stored.
enum TTimeType : quint8 { ttTextISO8601, ttText, ttNumeric };
Q_ENUM_NS(TTimeType)

/// How a GUID is stored.
enum TGuidType : quint8 { gtBlob, gtText, gtTextWithBraces };
Q_ENUM_NS(TGuidType)
} // namespace OrloStorage

using OrloStorage::TGuidType;
using OrloStorage::TNumTimeType;
using OrloStorage::TTimeType;
using enum OrloStorage::TNumTimeType;
using enum OrloStorage::TTimeType;
using enum OrloStorage::TGuidType;

/// The storage choices: read by the dataset engine's conversions, set by the application from its settings.
struct TStorageOptions {
  TNumTimeType NumTimeType = ntJulianDay;
  TTimeType TimeType = ttText;
  TGuidType GuidType = gtBlob;

  friend bool operator==(const TStorageOptions &, const TStorageOptions &) = default;
};

/// The process-wide storage choices (`ntJulianDay`, `ttText`, `gtBlob` until changed). Written by the main thread
/// when settings change and read by the data layer on the same thread.
TStorageOptions &StorageOptions();
/// Sets the storage choices to their initial values (the unit's initialization, called by `RegisterOrloSystem`).
void InitializeStorageOptions();
