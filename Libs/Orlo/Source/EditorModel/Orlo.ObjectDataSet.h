// Datasets over lists of objects: one record per object, one field per published property.
#pragma once

#include "Orlo.DataSet.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.System.Collections.h"
#include "Orlo.UI.ObjectEditor.h"

#include <QPointer>

#include <memory>
#include <vector>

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

  /// Writes Obj's published values into the fields of the record being edited or inserted (the record's
  /// own fields without a property of that name keep their values); asserts that the dataset is editing or
  /// inserting and Obj is not null.
  void ObjectToActiveRecord(const QObject *Obj);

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
/// It follows the list and its objects: while open it observes the property changes of every item that
/// implements `INotifyPropertyChanged` and re-reads that item's record when it changes while browsing. A change
/// of the list made elsewhere (add, insert, delete, exchange, clear) refreshes a browsing dataset keeping the
/// record number; a removal or extraction, which the list announces before the item leaves, refreshes it once
/// the event loop is idle. The list's update brackets disable its controls meanwhile. When the list is destroyed
/// the dataset closes and forgets it. Items freed by their list are never touched afterwards. Main thread.
class TDLObjectDataSet : public TBaseObjectDataSet {
  Q_OBJECT
public:
  explicit TDLObjectDataSet(QObject *Owner = nullptr);
  /// Stops observing the list and its items.
  ~TDLObjectDataSet() override;

  QObject *GetCurrent() override;
  const QMetaObject *GetItemClass() const override;
  void SetItemClass(const QMetaObject *Value) override;
  void AddObject(std::unique_ptr<QObject> Obj) override;
  void InsertObject(int Index, std::unique_ptr<QObject> Obj) override;
  void DeleteObject(int Index) override;
  QObject *GetObject(int Index) const override;
  int GetObjectCount() const override;
  /// Takes List (not owned) and observes it; the same list changes nothing. Raises "Cannot perform this
  /// operation on an open dataset" while open.
  void SetItems(TOrloObjectListBase *List) override;
  TOrloObjectListBase *GetItems() const override;
  /// Swaps the objects of two record numbers (1-based) and refreshes the data keeping the record number.
  void Exchange(qint64 RecNo1, qint64 RecNo2) override;

  /// The number of items observed now (for checks).
  int ObservedItemCount() const { return static_cast<int>(FObserved.size()); }

protected:
  /// Opens (the item class's errors first), raises "Unassigned Items property of TDLObjectDataSet" without a list,
  /// then observes the items.
  void InternalOpen() override;
  /// Stops observing the items, then closes.
  void InternalClose() override;

private:
  /// The list, raising "Unassigned Items property of TDLObjectDataSet" when there is none.
  TOrloObjectListBase &List() const;
  void ListChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void ItemChanged(QObject *Sender, const QString &PropertyName);
  void ListDestroyed(QObject *Sender);
  void ObserveItem(QObject *Item);
  void ForgetItem(QObject *Item);
  void ForgetItems();
  /// Refreshes a browsing dataset once the event loop is idle (several requests make one refresh).
  void ScheduleRefresh();

  TOrloObjectListBase *FItems = nullptr;
  const QMetaObject *FItemClass = nullptr;
  /// True while the dataset itself adds, inserts, deletes or exchanges list items.
  bool FLocked = false;
  /// True while the list's update bracket holds the controls disabled.
  bool FUpdateDisabled = false;
  bool FRefreshQueued = false;
  /// The observed items; a pointer turns null when its item is freed.
  std::vector<QPointer<QObject>> FObserved;
};
