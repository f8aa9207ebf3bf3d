// The record data of the SQL datasets: each value with the storage class the engine reported for it.
#pragma once

#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.Database.h"

#include <QVarLengthArray>
#include <QVariant>

#include <optional>
#include <vector>

/// The engine's fundamental storage classes, as the SQLite C interface numbers them.
enum TSQLiteStorageClass : int {
  scInteger = 1,
  scFloat = 2,
  scText = 3,
  scBlob = 4,
  scNull = 5
};

/// The storage class a value of DataType gets when the dataset writes it: integer for Boolean and 64-bit
/// integers, float for floating and currency values, blob for blobs, graphics and GUIDs, text otherwise.
int DefaultStorageClass(TFieldType DataType);

/// One record of an SQL dataset. Besides each field's raw bytes it keeps the storage class the engine reported
/// (integer: an 8-byte Int64; float: an 8-byte double; text: UTF-16 code units; blob: the bytes; null: none) and
/// the database's text encoding, and it converts between the stored form and the field type shown:
///
/// | field type | integer | float | text | blob | null |
/// |---|---|---|---|---|---|
/// | text types | decimal text | the double's text (locale) | the text | the bytes as UTF-16 | empty |
/// | Boolean | not 0 | rounded, not 0 | a non-zero integer, or starts with "t"/"T" | the bytes as Int64, not 0 | false |
/// | float, currency | the integer | the double | the text as a number (locale; else 0) | 8 bytes as double, else 0 | 0 |
/// | date, time, date-time | `Int64ToDateTime` | `NumberToDateTime` | `TextToDateTime` | `TextToDateTime` of the bytes as text | 0 |
/// | 64-bit integer | the integer | rounded within +-2^63, else 0 | the text as integer, else 0 | the bytes as Int64 | 0 |
/// | GUID | null GUID | null GUID | the GUID of the text (36 characters get braces) | exactly 16 bytes | null GUID |
///
/// Dates use the process-wide `StorageOptions().NumTimeType`; a date conversion that fails gives day 0.
/// Dates and GUIDs are written in the form the storage options choose. Main thread.
class TDLSQLiteRecData : public TDLRecData {
public:
  TDLSQLiteRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass);
  ~TDLSQLiteRecData() override;

  int GetStorageClass(TField *Field) const;
  void SetStorageClass(TField *Field, int Value);
  /// `LoadValue` with the value's storage class.
  void LoadStoredValue(int Position, int StorageClass, const void *Buffer, qsizetype Size, bool HasData,
                       bool FullData) {
    SetClassAt(Position, StorageClass);
    LoadValue(Position, Buffer, Size, HasData, FullData);
  }
  /// `LoadAsciiText` with the text storage class.
  void LoadStoredAsciiText(int Position, const char *Text, qsizetype Length) {
    SetClassAt(Position, scText);
    LoadAsciiText(Position, Text, Length);
  }
  /// The database's text encoding; none until the connection sets it.
  std::optional<TSQLiteTextEncoding> Encoding() const { return FEncoding; }
  void SetEncoding(std::optional<TSQLiteTextEncoding> Value) { FEncoding = Value; }

  /// The value in its stored form: Int64, double, text, byte array, or null.
  QVariant GetActualValue(TField *Field) const;
  /// True when the field has data whose storage class does not fit its type (see the source for the table),
  /// so that a grid can mark the cell; date texts that do not read as a date are suspicious too.
  bool IsSuspicious(TField *Field) const;

  /// Also makes the row-number column an integer.
  void SetIndex(qint64 Value) override;
  /// Also takes the source's storage class (the field type's default for a value of plain record data).
  void CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField) override;
  /// The raw bytes as the database holds them: a text in the database's encoding when one is set.
  QByteArray GetNativeData(TField *Field) const override;
  /// Takes bytes in the database's form (a text in its encoding); bytes written over a null value, empty ones
  /// too, first give the field its type's default storage class.
  void SetNativeData(TField *Field, const QByteArray &Value) override;
  /// Also makes every storage class null.
  void Init() override;
  /// Also copies the storage classes and the encoding; Source must be SQLite record data (assertion error).
  void Assign(const TDLRecData &Source) override;
  /// Reads by field type and storage class (class comment).
  bool GetField(TField *Field, void *Buffer) const override;
  /// A null value makes the storage class null. Dates are stored by `StorageOptions().TimeType` (texts
  /// "yyyy-mm-dd", "hh:nn:ss.zzz", date-times with "T" or a blank; or numbers by `NumTimeType`: Unix milli- and
  /// microseconds rounded to the unit, so the sub-second part is kept), GUIDs by `GuidType`, Booleans as an
  /// 8-byte integer, currency as a double; other values as the base stores them, with the type's default class.
  void SetField(TField *Field, const void *Buffer) override;
  /// A memo held as integer or float gives its decimal text as UTF-16 bytes; otherwise the raw bytes.
  QByteArray GetBlobData(TField *Field) const override;
  /// Also gives the field its type's default storage class.
  void SetBlobData(TField *Field, const QByteArray &Value) override;
  /// Orders two values of SQLite record data as SQLite orders them, whatever the field type: NULL first, then
  /// numbers by value (an integer and a real compared exactly), then texts by their characters (the order of
  /// their UTF-8 bytes), then blobs by their bytes and then by length. Other record data are compared as the
  /// base compares them.
  int CompareTo(const TDLRecData *Dest, TField *Field) const override;

private:
  void SetClassAt(int Position, int Value);
  int ClassAt(int Position) const;

  QVarLengthArray<int, 16> FStorageClass;
  std::optional<TSQLiteTextEncoding> FEncoding;
};

/// `TDLRecDataClass` of the SQLite record data.
std::unique_ptr<TDLRecData> MakeSQLiteRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass);
