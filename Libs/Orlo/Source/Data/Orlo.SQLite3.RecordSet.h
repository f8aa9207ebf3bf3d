// A small table of strings: named columns and rows of text values, filled from
// a query result.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

/// A reference-counted table of text values: named columns in order and rows of
/// one string per column. Misuse (a column added after rows, an index out of
/// range, an unknown name) raises `EAssertionFailed` and leaves the set
/// unchanged. Not thread-safe; one thread at a time.
class IRecordSet {
public:
  virtual ~IRecordSet() = default;
  /// The column names themselves (not a copy), in column order.
  virtual QStringList &GetNames() = 0;
  /// The rows themselves (not a copy); row i holds one string per column.
  virtual std::vector<QStringList> &GetRecs() = 0;
  /// The number of rows.
  virtual int GetRecordCount() const = 0;
  /// Removes every column and every row.
  virtual void Clear() = 0;
  /// Appends a column. Raises `EAssertionFailed` "TRecordSet: Adding column is
  /// not allowed if result set not empty." while there are rows.
  virtual void AddField(const QString &Name) = 0;
  /// Appends a row with one empty value per column.
  virtual void Append() = 0;
  /// The value in row RecNo of the first column named FieldName (case ignored);
  /// raises `EAssertionFailed` for an unknown name or a row out of range.
  virtual QString GetValueByName(int RecNo, const QString &FieldName) const = 0;
  /// Sets the value as `GetValueByName` finds it; raises as `GetValueByName`.
  virtual void SetValueByName(int RecNo, const QString &FieldName,
                              const QString &Value) = 0;
  /// The value at row RecNo, column FieldNo (both 0-based); raises
  /// `EAssertionFailed` out of range.
  virtual QString GetValue(int RecNo, int FieldNo) const = 0;
  /// Sets the value at row RecNo, column FieldNo; raises `EAssertionFailed` out
  /// of range.
  virtual void SetValue(int RecNo, int FieldNo, const QString &Value) = 0;
};

/// The record set of `NewRecordSet`.
class TRecordSet : public IRecordSet {
public:
  TRecordSet() = default;
  ~TRecordSet() override = default;

  QStringList &GetNames() override { return FNames; }
  std::vector<QStringList> &GetRecs() override { return FRecs; }
  int GetRecordCount() const override { return static_cast<int>(FRecs.size()); }
  void Clear() override;
  void AddField(const QString &Name) override;
  void Append() override;
  QString GetValueByName(int RecNo, const QString &FieldName) const override;
  void SetValueByName(int RecNo, const QString &FieldName,
                      const QString &Value) override;
  QString GetValue(int RecNo, int FieldNo) const override;
  void SetValue(int RecNo, int FieldNo, const QString &Value) override;

  /// Same as `GetValue`.
  QString Values(int RecNo, int FieldNo) const {
    return GetValue(RecNo, FieldNo);
  }
  /// Same as `GetValueByName`.
  QString ValuesByName(int RecNo, const QString &FieldName) const {
    return GetValueByName(RecNo, FieldName);
  }
  /// Same as `GetRecordCount`.
  int RecordCount() const { return GetRecordCount(); }

private:
  int FieldIndex(const QString &FieldName) const;
  void CheckIndex(int RecNo, int FieldNo) const;

  QStringList FNames;
  std::vector<QStringList> FRecs;
  [[maybe_unused]] int FCurrentRec = -1;
};

/// A new, empty record set; it lives as long as a reference to it does.
std::shared_ptr<IRecordSet> NewRecordSet();
