// Datasets over lists of objects: one record per object, one field per published property.
#pragma once

#include "Orlo.DataSet.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.System.Collections.h"
#include "Orlo.UI.ObjectEditor.h"

#include <memory>

/// The records of an object dataset: memory records without blob and graphic fields.
class TDLObjectDataSetData : public TDLMemDataSetData {
public:
  using TDLMemDataSetData::TDLMemDataSetData;
  static TFieldTypes SupportedTypes();
};

/// A list of objects shown as a dataset: the "RecNo" column (when `ShowRecNo`) and one field per published
/// property of the item class. Edits and inserts are written into the objects, deletes remove them from the
/// list. The list is reached only through the abstract operations. Main thread.
class TBaseObjectDataSet : public TDLDataSet {
  Q_OBJECT
public:
  explicit TBaseObjectDataSet(QObject *Owner = nullptr);
  ~TBaseObjectDataSet() override;

  /// The size of string fields; 0 makes them wide memos. Set only while closed.
  int MaxStringSize() const { return FMaxStringSize; }
  void SetMaxStringSize(int Value);
  bool ShowRecNo() const { return FShowRecNo; }
  void SetShowRecNo(bool Value) { FShowRecNo = Value; }

  virtual QObject *GetCurrent() = 0;
  virtual const QMetaObject *GetItemClass() const = 0;
  virtual void SetItemClass(const QMetaObject *Value) = 0;
  virtual void AddObject(std::unique_ptr<QObject> Obj) = 0;
  virtual void InsertObject(int Index, std::unique_ptr<QObject> Obj) = 0;
  virtual void DeleteObject(int Index) = 0;
  virtual QObject *GetObject(int Index) const = 0;
  virtual int GetObjectCount() const = 0;
  virtual void SetItems(TOrloObjectListBase *List) = 0;
  virtual TOrloObjectListBase *GetItems() const = 0;
  /// Swaps two objects by record numbers (1-based).
  virtual void Exchange(qint64 RecNo1, qint64 RecNo2) = 0;

  /// A new object of the item class filled from the active record, owned by the caller.
  std::unique_ptr<QObject> ActiveRecordToObject();
  /// Rewrites the record of Obj from it, moves there and sends a record-change event; the record number is
  /// kept otherwise.
  void RefreshObject(QObject *Obj);
  /// Refreshes the dataset and renumbers the "RecNo" column, keeping the record number.
  void RefreshData();
  /// Captions and visibility of the fields from the item class's view model for Context.
  void ApplyEditorColumnAttributes(const TObjectEditorContextPtr &Context);

  /// The first list position holding Obj, -1 when none.
  int IndexOfObject(const QObject *Obj) const;

protected:
  void InternalInsert() override;
  void InternalDelete() override;
  void InternalPost() override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalRefresh() override;
  bool FilterChangeReopens() const override;
  std::unique_ptr<TDLDataSetData> CreateRecs() override;

  /// Writes Obj's published values into the fields of Rec.
  void ObjectToRecord(const QObject *Obj, TDLRecData *Rec);
  /// Writes the fields of Rec into Obj's writable published properties.
  void RecordToObject(TDLRecData *Rec, QObject *Obj);
  /// Numbers the records 1, 2, 3 in the "RecNo" column (with `ShowRecNo`).
  void NumberRecords();

private:
  int FMaxStringSize = 0;
  bool FShowRecNo = true;
};

/// The object dataset over an observable object list that owns its objects and that the dataset does not own.
class TDLObjectDataSet : public TBaseObjectDataSet {
  Q_OBJECT
public:
  explicit TDLObjectDataSet(QObject *Owner = nullptr);
  ~TDLObjectDataSet() override;

  QObject *GetCurrent() override;
  const QMetaObject *GetItemClass() const override;
  void SetItemClass(const QMetaObject *Value) override;
  void AddObject(std::unique_ptr<QObject> Obj) override;
  void InsertObject(int Index, std::unique_ptr<QObject> Obj) override;
  void DeleteObject(int Index) override;
  QObject *GetObject(int Index) const override;
  int GetObjectCount() const override;
  void SetItems(TOrloObjectListBase *List) override;
  TOrloObjectListBase *GetItems() const override;
  void Exchange(qint64 RecNo1, qint64 RecNo2) override;

private:
  /// The list, raising "Unassigned Items property of TDLObjectDataSet" when there is none.
  TOrloObjectListBase &List() const;
  TOrloObjectListBase *FItems = nullptr;
  const QMetaObject *FItemClass = nullptr;
};
