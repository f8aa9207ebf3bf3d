/*
 * Keeps target properties, or entries of a stored name=value list, in step with the properties of
 * source objects. Add and Persist check names, start observing the source, hook its change event
 * and register a record. A change then arrives through ComponentChange or PropertyChanged, and
 * UpdateBindings runs UpdateTarget on the source's records, which may set off further, nested
 * updates. Records hold raw object pointers, so Add and Persist must register the objects for
 * destruction tracking; ObjectDestroyed then clears handed-out references before it drops the dead
 * object's bindings. The global engine must be initialized before PropertyBinding is called.
 */
#include "Orlo.Binding.Properties.h"

#include "Orlo.Binding.Exceptions.h"
#include "Orlo.Binding.Meta.h"

#include "Orlo.Binding.PersistedProperties.Intf.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.SmartReferences.h"
#include "Orlo.System.ValidObject.h"

#include "Platform.Events.h"
#include "Platform.SysUtils.h"

#include <QVariant>

#include <exception>
#include <memory>

namespace {

// Returned by reference so that InitializePropertyBinding can fill the pointer and
// FinalizePropertyBinding can empty it. The local static exists from the first call on, whatever
// order the program's units are initialized in.
std::unique_ptr<TPropertyBinding> &GlobalEngine() {
  static std::unique_ptr<TPropertyBinding> Engine;
  return Engine;
}

// Turns the optional lookup result into an exception, so callers can use the returned property
// without a check. Obj must not be null, since its meta-object is read at once.
QMetaProperty ResolveProperty(const QObject *Obj, const QString &Name) {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Obj->metaObject(), Name);
  if (!Prop)
    throw EBindingException(QStringLiteral("Property %1 does not exist in class %2").arg(Name, ClassName(Obj)));
  return *Prop;
}

/// The index of the entry named Key (case ignored) in a name=value list, or -1.
qsizetype IndexOfName(const QStringList &List, const QString &Key) {
  // The first match wins, so with duplicate names the later entries are neither read nor replaced.
  for (qsizetype Index = 0; Index < List.size(); ++Index) {
    const QString &Line = List.at(Index);
    // The name ends at the first equals sign: "Width=100" has the name "Width". A line without the
    // sign counts as a name in its entirety.
    const qsizetype Equals = Line.indexOf(u'=');
    const QStringView Name = Equals < 0 ? QStringView(Line) : QStringView(Line).left(Equals);
    if (Name.compare(Key, Qt::CaseInsensitive) == 0)
      return Index;
  }
  return -1;
}

// Index must be valid, as IndexOfName returns it when not -1. Everything after the first equals
// sign belongs to the value, so "Filter=a=b" gives "a=b"; a line without the sign gives an empty
// string.
QString ValueAt(const QStringList &List, qsizetype Index) {
  const QString &Line = List.at(Index);
  const qsizetype Equals = Line.indexOf(u'=');
  return Equals < 0 ? QString() : Line.mid(Equals + 1);
}

// Raises the nesting counter for one scope and lowers it on leaving, also when an exception passes
// through. Without that, a failed update would use up a level for good. Copying is disabled
// because a copy would lower the counter a second time.
class TDepthGuard {
public:
  explicit TDepthGuard(int &Depth) : FDepth(Depth) { ++FDepth; }
  ~TDepthGuard() { --FDepth; }
  TDepthGuard(const TDepthGuard &) = delete;
  TDepthGuard &operator=(const TDepthGuard &) = delete;

private:
  int &FDepth;
};

} // namespace

// TPropertyBindInfo

TPropertyBindInfo::TPropertyBindInfo(QObject *ASource, const QString &ASourcePropertyName, QObject *ATarget,
                                     const QString &ATargetPropertyName)
    : TBindInfo(ASource, ASourcePropertyName), FTarget(ATarget), FTargetPropertyName(ATargetPropertyName),
      FOriginalTargetClassName(ClassName(ATarget)) {}

// The object last handed over is left out on purpose of this test: its destruction empties the
// target's property but does not end the binding.
bool TPropertyBindInfo::References(const QObject *Obj) const { return Obj == Source() || Obj == FTarget; }

void TPropertyBindInfo::ClearObjectReferences(const QObject *Obj) {
  if (!Obj || Obj != FLastValue)
    return;
  // Forgotten before the early returns and the write below, so the dead address is not kept even
  // when the write raises.
  FLastValue = nullptr;
  // The source or the target themselves being destroyed must not be written to.
  if (Obj == FTarget || Obj == Source())
    return;
  // The target may have been given another object since the last update; only a property still
  // holding the dead address is emptied.
  const QMetaProperty &Prop = TargetProperty();
  if (ReadProperty(FTarget, Prop).value<QObject *>() != Obj)
    return;
  // A QVariant built from a meta type alone holds that type's default value, here a null pointer
  // of exactly the property's type, which is what WriteProperty expects.
  WriteProperty(FTarget, Prop, QVariant(Prop.metaType()));
}

QObject *TPropertyBindInfo::Target() const {
  ReportInvalidObject(FTarget, FOriginalTargetClassName, QStringLiteral("TPropertyBindInfo.Target"));
  return FTarget;
}

const QMetaProperty &TPropertyBindInfo::SourceProperty() {
  // The cached class starts as null, so the first call resolves the name; later calls cost one
  // pointer comparison.
  if (Source()->metaObject() != FSourceClass) {
    FSourceProperty = ResolveProperty(Source(), SourcePropertyName());
    FSourceClass = Source()->metaObject();
    // The converter was chosen for the old property, so the choice is invalidated along with it.
    // -1 is also the field's initial value, standing for no choice made yet.
    FConverterGeneration = -1;
  }
  return FSourceProperty;
}

const QMetaProperty &TPropertyBindInfo::TargetProperty() {
  if (FTarget->metaObject() != FTargetClass) {
    FTargetProperty = ResolveProperty(FTarget, FTargetPropertyName);
    FTargetClass = FTarget->metaObject();
    FConverterGeneration = -1;
  }
  return FTargetProperty;
}

void TPropertyBindInfo::UpdateTarget() {
  // The target is used without the validity diagnostic of `Target()`: a bound target is tracked, and its
  // destruction removes this binding before it could be used.
  QObject *SourceObject = Source();
  // Both lookups must come before the generation test, because either may reset the generation and
  // so force a new converter choice.
  const QMetaProperty &SourceProp = SourceProperty();
  const QMetaProperty &TargetProp = TargetProperty();
  // Choosing a converter is repeated only when the set of converters has a new generation or a
  // property was resolved anew; otherwise the cached decisions stand.
  if (FConverterGeneration != PropertyConvertersGeneration()) {
    FConverter = FindPropertyConverter(SourceProp, TargetProp);
    FConverterGeneration = PropertyConvertersGeneration();
    FSourceIsObject = PropertyKind(SourceProp) == TTypeKind::tkClass;
    // What the base converter does for two properties of one plain type, decided once instead of per update.
    FDirectCopy = FConverter == TPropertyConverter::Class() && SourceProp.metaType() == TargetProp.metaType() &&
                  !TargetProp.isEnumType() && !TargetProp.isFlagType() && TargetProp.isWritable() &&
                  !TargetProp.metaType().flags().testFlag(QMetaType::PointerToQObject);
  }
  if (FDirectCopy) {
    const QVariant Value = ReadProperty(SourceObject, SourceProp);
    // Writing only a differing value ends the echo of two-way wiring: once A has put 5 into B, the
    // binding from B to A finds 5 on both sides and writes nothing.
    if (!SameVariantValue(Value, ReadProperty(FTarget, TargetProp)))
      WriteProperty(FTarget, TargetProp, Value);
  } else if (FConverter) {
    FConverter->UpdateProperty(SourceObject, SourceProp, FTarget, TargetProp);
  }
  // Writing the target may have destroyed the source or the target, and with them this binding.
  if (IsRemoved() || !FSourceIsObject)
    return;
  // The source is read again after the update, because setters run by the write may have changed
  // it. Remembering and tracking the object lets ClearObjectReferences empty the target once that
  // object is destroyed.
  FLastValue = ReadProperty(SourceObject, SourceProp).value<QObject *>();
  TrackObjectLifetime(FLastValue);
}

// TPersistBindInfo

TPersistBindInfo::TPersistBindInfo(QObject *ASource, const QString &ASourcePropertyName, const QString &AKey,
                                   TPropertyBinding *AEngine)
    : TBindInfo(ASource, ASourcePropertyName), FKey(AKey), FEngine(AEngine) {}

// GetPropValue first turns enumerations and sets into member names, so the list stores names that
// SetPropValue can convert back when the value is applied.
void TPersistBindInfo::UpdateTarget() {
  const QMetaProperty Prop = ResolveProperty(Source(), SourcePropertyName());
  FEngine->SetStoredValue(FKey, PropertyValueText(GetPropValue(Source(), Prop)));
}

// TPropertyBinding

TPropertyBinding::TPropertyBinding(QObject *Parent) : QObject(Parent) {
  // The destructor has to pass the same object and method pair to take this listener out again.
  AddDestroyListener(TNotifyEvent(this, &TPropertyBinding::ObjectDestroyed));
}

TPropertyBinding::~TPropertyBinding() {
  // Done first, so that no destruction notice reaches the engine while its list is being taken
  // apart.
  RemoveDestroyListener(TNotifyEvent(this, &TPropertyBinding::ObjectDestroyed));
  // Every remaining binding has a live source: destroyed sources took their bindings with them.
  for (const TSourceBindInfoPtr &Entry : FBindInfos.AllItems()) {
    // The cast relies on Add and Persist putting only TBindInfo descendants into the list.
    const auto *Info = static_cast<const TBindInfo *>(Entry.get());
    // Caught per binding, so that one failing source does not keep the others from being released;
    // an exception must not leave a destructor either.
    try {
      ReleaseChangeEvent(Info->Source(), Info->ChangeEvent());
      StopObserving(Info->Source());
    } catch (...) {
      // A source that refuses to give its event back keeps it; the engine goes anyway.
    }
  }
  FBindInfos.Clear();
}

void TPropertyBinding::Add(QObject *Source, const QString &SourcePropertyName, QObject *Target,
                           const QString &TargetPropertyName, const QString &ChangeEvent) {
  ReportInvalidObject(Source, QStringLiteral("TObject"), QStringLiteral("TPropertyBinding.Add"));
  ReportInvalidObject(Target, QStringLiteral("TObject"), QStringLiteral("TPropertyBinding.Add"));
  ORLO_ASSERT(Source != nullptr && Target != nullptr);
  // Both names are resolved before anything is registered, so a missing property raises with
  // nothing to undo. The results are dropped; the binding looks its properties up itself.
  ResolveProperty(Source, SourcePropertyName);
  ResolveProperty(Target, TargetPropertyName);
  // Must be asked before the new binding is listed, since afterwards the answer would always be
  // true. It tells the failure paths whether earlier bindings still depend on the observation.
  const bool WasObserved = FBindInfos.HasSource(Source);
  Observe(Source);
  bool Hooked = false;
  try {
    Hooked = HookChangeEvent(Source, ChangeEvent);
  } catch (...) {
    if (!WasObserved)
      StopObserving(Source);
    throw;
  }
  const auto Info = std::make_shared<TPropertyBindInfo>(Source, SourcePropertyName, Target, TargetPropertyName);
  Info->SetChangeEvent(ChangeEvent);
  FBindInfos.Add(Info);
  // Tracking starts before the first update, because writing the target can already destroy either
  // object.
  TrackObjectLifetime(Source);
  TrackObjectLifetime(Target);
  try {
    Info->UpdateTarget();
  } catch (...) {
    RollBackAdd(Info, Source, ChangeEvent, Hooked, WasObserved);
    throw;
  }
}

// Undoes just what this Add did: a handler or observation that earlier bindings of the same source
// use stays in place. The shared pointer keeps the record readable even after the list has dropped
// it.
void TPropertyBinding::RollBackAdd(const TSourceBindInfoPtr &Info, QObject *Source, const QString &ChangeEvent,
                                   bool Hooked, bool WasObserved) {
  // A binding dropped already went with a destroyed source or target; Source must not be touched then.
  if (Info->IsRemoved())
    return;
  FBindInfos.Remove(Info.get());
  try {
    // Hooked is false when the handler was already there, and releasing it then would silence the
    // earlier bindings.
    if (Hooked)
      ReleaseChangeEvent(Source, ChangeEvent);
    if (!WasObserved && !FBindInfos.HasSource(Source))
      StopObserving(Source);
  } catch (...) {
    // The first failure is the one to report.
  }
}

void TPropertyBinding::Persist(QObject *Source, const QString &SourcePropertyName, const QString &Key,
                               const QString &ChangeEvent) {
  ReportInvalidObject(Source, QStringLiteral("TObject"), QStringLiteral("TPropertyBinding.Persist"));
  ORLO_ASSERT(Source != nullptr);
  ResolveProperty(Source, SourcePropertyName);
  // The flag is set only once the settings service was found, so a later call tries again if it
  // was absent.
  if (!FPersistedPropertiesLoaded) {
    if (const std::shared_ptr<IPersistedProperties> Settings = PersistedProperties()) {
      FPersistedProperties = Settings->GetStoredProperties();
      FPersistedPropertiesLoaded = true;
    }
  }
  const bool WasObserved = FBindInfos.HasSource(Source);
  Observe(Source);
  try {
    HookChangeEvent(Source, ChangeEvent);
  } catch (...) {
    if (!WasObserved)
      StopObserving(Source);
    throw;
  }
  // Unlike Add, no UpdateTarget follows: the stored value goes into the property first, and the
  // property reaches the list only when a change is announced.
  const auto Info = std::make_shared<TPersistBindInfo>(Source, SourcePropertyName, Key, this);
  Info->SetChangeEvent(ChangeEvent);
  FBindInfos.Add(Info);
  // Tracked so that the binding goes with its source (an untracked source would leave it dangling).
  TrackObjectLifetime(Source);
  ApplyStoredValue(Source, SourcePropertyName, Key);
}

void TPropertyBinding::ApplyStoredValue(QObject *Source, const QString &SourcePropertyName, const QString &Key) {
  const qsizetype Index = IndexOfName(FPersistedProperties, Key);
  if (Index < 0)
    return;
  // Copied out of the list before the write, since the source may announce the change and
  // SetStoredValue may then alter the list.
  const QString Text = ValueAt(FPersistedProperties, Index);
  try {
    SetPropValue(Source, ResolveProperty(Source, SourcePropertyName), QVariant(Text));
  } catch (const Exception &Error) {
    // The stored list is user-editable: a value that does not fit keeps the property's default.
    TLogging::Log(QStringLiteral("***** Stored property %1 not applied to %2.%3: %4")
                      .arg(Key, ClassName(Source), SourcePropertyName, Error.Message()));
  }
}

void TPropertyBinding::Remove(QObject *Source, const QString &SourcePropertyName, QObject *Target,
                              const QString &TargetPropertyName, const QString &ChangeEvent) {
  ReportInvalidObject(Source, QStringLiteral("TObject"), QStringLiteral("TPropertyBinding.Remove"));
  ReportInvalidObject(Target, QStringLiteral("TObject"), QStringLiteral("TPropertyBinding.Remove"));
  if (!Source)
    return;
  StopObserving(Source);
  UnhookChangeEvent(Source, ChangeEvent);
  // An empty property name selects the source's bindings for every name. The loop runs over a
  // separate result, so entries can be removed from the list meanwhile.
  for (const TSourceBindInfoPtr &Entry : FBindInfos.Filter(Source, QString())) {
    // Persist bindings of the same source fail this cast and are kept.
    const auto *Info = dynamic_cast<const TPropertyBindInfo *>(Entry.get());
    if (!Info || Info->Target() != Target)
      continue;
    if (SameTextAscii(Info->SourcePropertyName(), SourcePropertyName) &&
        SameTextAscii(Info->TargetPropertyName(), TargetPropertyName))
      FBindInfos.Remove(Info);
  }
}

void TPropertyBinding::RemoveBindingsForObject(QObject *Obj) { FBindInfos.RemoveReference(Obj); }

// A change event carries no property name, so the empty name makes UpdateBindings take every
// binding of the sender.
void TPropertyBinding::ComponentChange(QObject *Sender) { UpdateBindings(Sender, QString()); }

void TPropertyBinding::PropertyChanged(QObject *Sender, const QString &PropertyName) {
  UpdateBindings(Sender, PropertyName);
}

void TPropertyBinding::UpdateBindings(QObject *Sender, const QString &PropertyName) {
  // Depths 0 to 31 may run; an update that starts with 32 already active is dropped, which also
  // keeps the buffer index below in range.
  if (FUpdateDepth >= MaxUpdateDepth) {
    // Two setters that keep correcting each other would otherwise recurse until the stack runs out.
    TLogging::Log(QStringLiteral("***** Property binding: updates nested more than %1 deep; update of %2.%3 dropped")
                      .arg(MaxUpdateDepth)
                      .arg(ClassName(Sender), PropertyName));
    return;
  }
  // Picked before the guard raises the depth: an outermost update uses buffer 0, and one started
  // by its writes uses buffer 1, so the list being walked is not overwritten.
  std::vector<TSourceBindInfoPtr> &Snapshot = FSnapshots.at(FUpdateDepth);
  const TDepthGuard Guard(FUpdateDepth);
  FBindInfos.FilterInto(Sender, PropertyName, Snapshot);
  try {
    for (const TSourceBindInfoPtr &Entry : Snapshot) {
      // An earlier entry's write may have removed this binding. The snapshot still owns the
      // record, so asking it is possible, but its object pointers may be dead.
      if (!Entry->IsRemoved())
        static_cast<TBindInfo *>(Entry.get())->UpdateTarget();
    }
  } catch (...) {
    // Emptied here too, or the buffer would keep removed bindings alive after a failure.
    Snapshot.clear();
    throw;
  }
  // Bindings removed meanwhile are freed now, not at the next update of this level.
  Snapshot.clear();
}

void TPropertyBinding::ObjectDestroyed(QObject *Obj) {
  for (const TSourceBindInfoPtr &Entry :
       FBindInfos.Select([Obj](const TSourceBindInfo &Info) { return Info.RemembersObject(Obj); })) {
    // Clearing an earlier entry writes a property, and the setter may have removed this binding in
    // the meantime.
    if (Entry->IsRemoved())
      continue;
    try {
      Entry->ClearObjectReferences(Obj);
    } catch (const std::exception &Error) {
      // The bindings of the dying object must go whatever a target does when it is cleared.
      TLogging::Log(QStringLiteral("***** Property binding: clearing a destroyed object from %1.%2 failed: %3")
                        .arg(ClassName(static_cast<TPropertyBindInfo *>(Entry.get())->Target()),
                             static_cast<TPropertyBindInfo *>(Entry.get())->TargetPropertyName(),
                             QString::fromUtf8(Error.what())));
    }
  }
  // Comes last: the bindings that merely remembered the object are settled above, and now those
  // having it as source or target go.
  RemoveBindingsForObject(Obj);
}

// A source without the interface is passed over silently; its changes then reach the engine only
// through a change event.
void TPropertyBinding::Observe(QObject *Source) {
  if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Source))
    Observable->AddObserver(TPropertyChangedEvent(this, &TPropertyBinding::PropertyChanged));
}

void TPropertyBinding::StopObserving(QObject *Source) {
  if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Source))
    Observable->RemoveObserver(TPropertyChangedEvent(this, &TPropertyBinding::PropertyChanged));
}

namespace {

QMetaProperty ChangeEventProperty(const QObject *Source, const QString &ChangeEvent) {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source->metaObject(), ChangeEvent);
  if (!Prop)
    throw EBindingException(ClassName(Source) + u'.' + ChangeEvent + QStringLiteral(" is not published"));
  // The type must match exactly, so the callers can read and write the property as a TNotifyEvent
  // without conversion.
  if (Prop->metaType() != QMetaType::fromType<TNotifyEvent>())
    throw EBindingException(ClassName(Source) + u'.' + ChangeEvent + QStringLiteral(" is not TNotifyEvent"));
  return *Prop;
}

} // namespace

// Returns true only if this call wrote the handler, which RollBackAdd needs to know.
bool TPropertyBinding::HookChangeEvent(QObject *Source, const QString &ChangeEvent) {
  if (ChangeEvent.isEmpty())
    return false;
  const QMetaProperty Prop = ChangeEventProperty(Source, ChangeEvent);
  const TNotifyEvent Own(this, &TPropertyBinding::ComponentChange);
  const TNotifyEvent Current = ReadProperty(Source, Prop).value<TNotifyEvent>();
  // Tested before the check for a foreign handler, so that several bindings can share one change
  // event of a source.
  if (Current == Own)
    return false;
  if (Current.IsAssigned())
    throw EBindingException(QStringLiteral("Change event handler already assigned"));
  WriteProperty(Source, Prop, QVariant::fromValue(Own));
  return true;
}

// The strict counterpart of ReleaseChangeEvent: it raises unless this engine's handler is in the
// event, so another owner's handler is not cleared.
void TPropertyBinding::UnhookChangeEvent(QObject *Source, const QString &ChangeEvent) {
  if (!Source || ChangeEvent.isEmpty())
    return;
  const QMetaProperty Prop = ChangeEventProperty(Source, ChangeEvent);
  const TNotifyEvent Current = ReadProperty(Source, Prop).value<TNotifyEvent>();
  if (!Current.IsAssigned())
    throw EBindingException(QStringLiteral("Change event handler unassigned"));
  if (Current != TNotifyEvent(this, &TPropertyBinding::ComponentChange))
    throw EBindingException(QStringLiteral("Change event handler assigned to a different object"));
  WriteProperty(Source, Prop, QVariant::fromValue(TNotifyEvent()));
}

// Used for cleanup, where a missing property, another type or a foreign handler is no error: the
// event is simply left as it is.
void TPropertyBinding::ReleaseChangeEvent(QObject *Source, const QString &ChangeEvent) {
  if (!Source || ChangeEvent.isEmpty())
    return;
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source->metaObject(), ChangeEvent);
  if (!Prop || Prop->metaType() != QMetaType::fromType<TNotifyEvent>())
    return;
  if (ReadProperty(Source, *Prop).value<TNotifyEvent>() == TNotifyEvent(this, &TPropertyBinding::ComponentChange))
    WriteProperty(Source, *Prop, QVariant::fromValue(TNotifyEvent()));
}

void TPropertyBinding::SetStoredValue(const QString &Key, const QString &Value) {
  const qsizetype Index = IndexOfName(FPersistedProperties, Key);
  const QString Line = Key + u'=' + Value;
  // An empty value is stored as no entry at all; if there was none, nothing changed and the
  // settings are not notified.
  if (Value.isEmpty()) {
    if (Index < 0)
      return;
    FPersistedProperties.removeAt(Index);
  } else if (Index < 0) {
    FPersistedProperties.append(Line);
  } else {
    // An identical line ends here, so applying a stored value that comes back unchanged causes no
    // write to the settings. The comparison is exact: key "Width" replaces the line "width=5" with
    // "Width=5".
    if (FPersistedProperties.at(Index) == Line)
      return;
    FPersistedProperties[Index] = Line;
  }
  StoredPropertiesChanged();
}

void TPropertyBinding::StoredPropertiesChanged() {
  // The service is looked up for each change; without it the change stays in the engine's own
  // list.
  if (const std::shared_ptr<IPersistedProperties> Settings = PersistedProperties())
    Settings->SetStoredProperties(FPersistedProperties);
}

TPropertyBinding &PropertyBinding() {
  ORLO_ASSERT(GlobalEngine() != nullptr);
  return *GlobalEngine();
}

// A second call builds the new engine first and then destroys the previous one with its bindings.
void InitializePropertyBinding() { GlobalEngine() = std::make_unique<TPropertyBinding>(); }

// Runs the engine's destructor, which hands change events back to live sources; PropertyBinding
// asserts from then on.
void FinalizePropertyBinding() { GlobalEngine().reset(); }
