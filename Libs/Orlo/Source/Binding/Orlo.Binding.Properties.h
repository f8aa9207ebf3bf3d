// The property binding engine: keeps a target property equal to a source property, by names.
#pragma once

#include "Orlo.Binding.Base.h"
#include "Orlo.Binding.Converters.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TPropertyBinding;

/// A binding that can bring its target up to date with its source.
class TBindInfo : public TSourceBindInfo {
public:
  using TSourceBindInfo::TSourceBindInfo;

  /// Copies the source's value to the target (when it differs). Raises what the converters raise, and
  /// `EBindingException` "Property %s does not exist in class %s" when the source or the target lacks its
  /// property.
  virtual void UpdateTarget() = 0;

  /// The change event of the source that was named when the binding was made (empty when none).
  const QString &ChangeEvent() const { return FChangeEvent; }
  void SetChangeEvent(const QString &Value) { FChangeEvent = Value; }

private:
  QString FChangeEvent;
};

/// A one-way binding from a source property to a target property. The property information is looked up by
/// name (ASCII case ignored) and kept for as long as the objects' classes are the same.
class TPropertyBindInfo : public TBindInfo {
public:
  TPropertyBindInfo(QObject *ASource, const QString &ASourcePropertyName, QObject *ATarget,
                    const QString &ATargetPropertyName);

  /// True for the source and for the target.
  bool References(const QObject *Obj) const override;
  /// When Obj is the object last handed to the target (and the target still holds it), the target's property
  /// is set to no object. Obj is not dereferenced.
  void ClearObjectReferences(const QObject *Obj) override;
  /// True when Obj is `LastValue`.
  bool RemembersObject(const QObject *Obj) const override { return Obj && Obj == FLastValue; }
  /// Chooses the converter for the pair of properties and lets it update the target; when the source property
  /// holds an object, remembers it (`LastValue`) and tracks it for destruction.
  void UpdateTarget() override;

  /// The target, after the validity diagnostic (which only logs).
  QObject *Target() const;
  const QString &TargetPropertyName() const { return FTargetPropertyName; }
  /// The object last handed to the target when the source property is of class type; null otherwise.
  QObject *LastValue() const { return FLastValue; }

private:
  const QMetaProperty &SourceProperty();
  const QMetaProperty &TargetProperty();

  QObject *FTarget = nullptr;
  QString FTargetPropertyName;
  QObject *FLastValue = nullptr;
  QString FOriginalTargetClassName;
  const QMetaObject *FSourceClass = nullptr;
  QMetaProperty FSourceProperty;
  const QMetaObject *FTargetClass = nullptr;
  QMetaProperty FTargetProperty;
  TPropertyConverterClass FConverter = nullptr;
  int FConverterGeneration = -1;
  bool FSourceIsObject = false;
  bool FDirectCopy = false;
};

/// A binding that keeps a source property in the engine's stored name=value list under a key.
class TPersistBindInfo : public TBindInfo {
public:
  TPersistBindInfo(QObject *ASource, const QString &ASourcePropertyName, const QString &AKey,
                   TPropertyBinding *AEngine);

  /// Writes the source's value as text (enumerations and sets by name, a null value as the empty text) into the
  /// entry `Key` of the engine's stored list; the empty text removes the entry.
  void UpdateTarget() override;

  const QString &Key() const { return FKey; }

private:
  QString FKey;
  TPropertyBinding *FEngine = nullptr;
};

/// The property binding engine. A binding is one-way, from a published property of a source to a published
/// property of a target, both found by name (ASCII case ignored); two-way wiring is two bindings, and the
/// converters write only a changed value, so the echo stops after one round. A source announces changes through
/// `INotifyPropertyChanged` (the engine registers itself as an observer) or through a `TNotifyEvent` change
/// event property into which the engine writes its `ComponentChange` handler.
///
/// Updates run over a snapshot of the source's bindings, the most recently added first; a binding removed
/// while the update runs (its target destroyed by an earlier update, say) is skipped. Updates started from
/// inside updates nest at most `MaxUpdateDepth` deep; a deeper update is dropped with a "***** " log line.
///
/// Bound objects are tracked for destruction: the bindings of a destroyed source or target vanish, and a
/// target that was handed a destroyed object gets no object. The destroy handler uses the address only.
///
/// One process-wide engine exists (`PropertyBinding`); tests may make their own. Main thread only.
class TPropertyBinding : public QObject {
  Q_OBJECT
public:
  /// Updates nested deeper than this are dropped.
  static constexpr int MaxUpdateDepth = 32;

  explicit TPropertyBinding(QObject *Parent = nullptr);
  /// Stops listening for destroyed objects, gives back the change events and observer registrations it still
  /// holds on live sources, and forgets every binding.
  ~TPropertyBinding() override;

  /// Binds SourcePropertyName of Source to TargetPropertyName of Target and copies the source's value to the
  /// target before returning. ChangeEvent, when not empty, names a `TNotifyEvent` property of Source that
  /// announces changes of the property (the engine writes its handler into it). Raises `EBindingException`:
  /// "Property %s does not exist in class %s" for a missing property; "<class>.<event> is not published",
  /// "<class>.<event> is not TNotifyEvent" and "Change event handler already assigned" (another handler holds
  /// the event) for the change event. When the first update raises, its exception passes on and no binding is
  /// left (nor a change event hooked by this call). Source and Target must not be null (assertion).
  void Add(QObject *Source, const QString &SourcePropertyName, QObject *Target, const QString &TargetPropertyName,
           const QString &ChangeEvent = QString());
  /// Keeps SourcePropertyName of Source in the stored list under Key (see `StoredProperties`) and applies the
  /// stored value once: an entry named Key (case ignored) is converted to the property's type and written; a
  /// value that does not convert is skipped with a "***** " log line and the property keeps its value. At the
  /// first call for which the settings serve `IPersistedProperties`, the stored list is read from them. Raises
  /// as `Add` for a missing property or change event.
  void Persist(QObject *Source, const QString &SourcePropertyName, const QString &Key,
               const QString &ChangeEvent = QString());
  /// Undoes an `Add`: stops observing Source (which silences every binding of Source until the next `Add`),
  /// gives back ChangeEvent (when named) and removes the bindings of Source to TargetPropertyName of Target
  /// made for SourcePropertyName (names compared ignoring ASCII case). Raises `EBindingException` "Change
  /// event handler unassigned" or "Change event handler assigned to a different object" when the change event
  /// is not held by this engine, and the published-event errors of `Add`.
  void Remove(QObject *Source, const QString &SourcePropertyName, QObject *Target, const QString &TargetPropertyName,
              const QString &ChangeEvent = QString());
  /// Removes every binding whose source is Obj and every property binding whose target is Obj. Obj is not
  /// dereferenced.
  void RemoveBindingsForObject(QObject *Obj);
  /// The handler written into change events: updates every binding of Sender.
  Q_INVOKABLE void ComponentChange(QObject *Sender);

  /// The stored name=value list of persisted properties. Every change is copied to the settings'
  /// `IPersistedProperties` when that service exists.
  const QStringList &StoredProperties() const { return FPersistedProperties; }
  /// The number of bindings (property and persist).
  int BindingCount() const { return FBindInfos.Count(); }
  /// A snapshot of the bindings of Source (every name), the most recently added first.
  std::vector<TSourceBindInfoPtr> BindingsOf(const QObject *Source) const { return FBindInfos.Filter(Source, {}); }

private:
  friend class TPersistBindInfo;

  void PropertyChanged(QObject *Sender, const QString &PropertyName);
  void ObjectDestroyed(QObject *Obj);
  void UpdateBindings(QObject *Sender, const QString &PropertyName);
  void Observe(QObject *Source);
  void StopObserving(QObject *Source);
  bool HookChangeEvent(QObject *Source, const QString &ChangeEvent);
  void UnhookChangeEvent(QObject *Source, const QString &ChangeEvent);
  void ReleaseChangeEvent(QObject *Source, const QString &ChangeEvent);
  void RollBackAdd(const TSourceBindInfoPtr &Info, QObject *Source, const QString &ChangeEvent, bool Hooked,
                   bool WasObserved);
  void ApplyStoredValue(QObject *Source, const QString &SourcePropertyName, const QString &Key);
  void SetStoredValue(const QString &Key, const QString &Value);
  void StoredPropertiesChanged();

  TBindInfoList FBindInfos;
  // One snapshot buffer per nesting level, reused so that an update allocates nothing once warmed up.
  std::array<std::vector<TSourceBindInfoPtr>, MaxUpdateDepth> FSnapshots;
  QStringList FPersistedProperties;
  bool FPersistedPropertiesLoaded = false;
  int FUpdateDepth = 0;
};

/// The process-wide engine (assertion when the binding library is not registered). Main thread.
TPropertyBinding &PropertyBinding();
/// The unit's initialization: creates the process-wide engine.
void InitializePropertyBinding();
/// The unit's finalization: frees the process-wide engine and all its bindings.
void FinalizePropertyBinding();
