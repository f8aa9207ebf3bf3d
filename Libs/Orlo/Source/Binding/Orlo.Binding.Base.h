// The bookkeeping of the binding engines: one entry per binding, kept in 256 buckets by source address.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QObject;

/// One binding as seen from its source: the source object (not owned, never dereferenced here) and the name of
/// the source's property or event. Entries are shared: a running update holds its own references (a
/// snapshot), so an entry taken out of its list while the update runs stays in memory and reports
/// `IsRemoved`, and the update skips it. Main thread only.
class TSourceBindInfo : public std::enable_shared_from_this<TSourceBindInfo> {
public:
  TSourceBindInfo(QObject *ASource, const QString &ASourcePropertyName);
  virtual ~TSourceBindInfo();
  TSourceBindInfo(const TSourceBindInfo &) = delete;
  TSourceBindInfo &operator=(const TSourceBindInfo &) = delete;

  /// True when Obj is the source. Compares addresses only, so Obj may be an object being destroyed.
  virtual bool References(const QObject *Obj) const;
  /// Forgets what the entry remembers of Obj (nothing in this class). Obj is not dereferenced.
  virtual void ClearObjectReferences(const QObject *Obj);
  /// True when `ClearObjectReferences`(Obj) has something to forget (false in this class).
  virtual bool RemembersObject(const QObject *Obj) const;

  /// The source object.
  QObject *Source() const { return FSource; }
  /// The source property (or event) name as given when the binding was made.
  const QString &SourcePropertyName() const { return FSourcePropertyName; }
  /// The bucket of the source (`BucketOf`).
  int Hash() const { return BucketOf(FSource); }
  /// The bucket of an object: its address shifted right by 4 bits, and 255.
  static int BucketOf(const QObject *Obj);

  /// True once the entry has been removed from its list (it must then not be used any more).
  bool IsRemoved() const { return FRemoved; }
  /// Marks the entry removed; called by the lists when they drop it.
  void MarkRemoved() { FRemoved = true; }

private:
  QObject *FSource = nullptr;
  QString FSourcePropertyName;
  bool FRemoved = false;
};

using TSourceBindInfoPtr = std::shared_ptr<TSourceBindInfo>;

/// The entries of an engine in 256 buckets chosen by the source's address, so that the bindings of one
/// source are found by scanning one bucket. Within a bucket entries keep the order in which they were added.
/// The list owns its entries; an entry removed from it is marked removed. Main thread only.
class TSourceBindInfoHashList {
public:
  static constexpr int BucketCount = 256;

  TSourceBindInfoHashList();
  /// Marks every entry removed.
  virtual ~TSourceBindInfoHashList();
  TSourceBindInfoHashList(const TSourceBindInfoHashList &) = delete;
  TSourceBindInfoHashList &operator=(const TSourceBindInfoHashList &) = delete;

  /// Appends Item to its source's bucket. A null Item is ignored.
  void Add(TSourceBindInfoPtr Item);
  /// Takes Item out of its bucket without marking it removed and answers it; empty when it is not there.
  TSourceBindInfoPtr Extract(const TSourceBindInfo *Item);
  /// Takes Item out of its bucket and marks it removed; nothing when it is not there.
  void Remove(const TSourceBindInfo *Item);
  /// Removes every entry.
  void Clear();
  /// The number of entries.
  int Count() const;
  /// Every entry, bucket by bucket, each bucket in the order of adding (a snapshot).
  std::vector<TSourceBindInfoPtr> AllItems() const;

protected:
  /// The entries of one bucket.
  const std::vector<TSourceBindInfoPtr> &Bucket(int Index) const { return FLists.at(Index); }
  /// The sources of the entries of one bucket, parallel to `Bucket` (scanned without touching the entries).
  const std::vector<const QObject *> &BucketSources(int Index) const { return FSources.at(Index); }

private:
  std::array<std::vector<TSourceBindInfoPtr>, BucketCount> FLists;
  std::array<std::vector<const QObject *>, BucketCount> FSources;
};

/// The entry list with the look-ups and clean-ups the engines share. Main thread only.
class TBindInfoList : public TSourceBindInfoHashList {
public:
  /// Removes every entry whose `References`(Obj) is true. Obj is not dereferenced.
  virtual void RemoveReference(const QObject *Obj);
  /// Calls `ClearObjectReferences`(Obj) of every entry (over a snapshot: the entries may change the list).
  virtual void ClearObjectReferences(const QObject *Obj);

  /// A snapshot of the entries of Source whose source property name equals SourcePropertyName (ASCII case
  /// ignored; an empty name selects every entry of Source), the most recently added first.
  std::vector<TSourceBindInfoPtr> Filter(const QObject *Source, const QString &SourcePropertyName) const;
  /// `Filter` into Result (emptied first), so that a caller can keep one buffer per nesting level.
  void FilterInto(const QObject *Source, const QString &SourcePropertyName,
                  std::vector<TSourceBindInfoPtr> &Result) const;
  /// The most recently added entry of Source whose source property name equals SourcePropertyName (ASCII case
  /// ignored; an empty name matches only an empty name), or empty.
  TSourceBindInfoPtr FindFirst(const QObject *Source, const QString &SourcePropertyName) const;
  /// The entries for which Match answers true, bucket by bucket from the last, each bucket from its most
  /// recently added entry (a snapshot).
  std::vector<TSourceBindInfoPtr> Select(const std::function<bool(const TSourceBindInfo &)> &Match) const;
  /// True when Source has at least one entry.
  bool HasSource(const QObject *Source) const;
};
