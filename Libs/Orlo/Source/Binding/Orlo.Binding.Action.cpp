/*
 * Connects an event property of a source object to published methods of target objects. The engine
 * keeps one source info per source and event, whose handler is written into the property; when the
 * event fires, FanOut passes the same argument array to the targets in the order they were added.
 * Add checks the signature against the registered event kinds first, so a kind must be registered
 * before its events are bound. Add also tracks both objects, and the destroy listener then removes
 * their bindings. The global engine exists between InitializeActionBinding and
 * FinalizeActionBinding.
 */
#include "Orlo.Binding.Action.h"

#include "Orlo.Binding.Exceptions.h"

#include "Orlo.System.Rtti.h"
#include "Orlo.System.SmartReferences.h"
#include "Orlo.System.ValidObject.h"

#include "Platform.SysUtils.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of other units.
std::unique_ptr<TActionBinding> &GlobalEngine() {
  static std::unique_ptr<TActionBinding> Engine;
  return Engine;
}

/// True when Value holds an assigned method: a default value of an event type is unassigned.
bool IsAssignedEvent(const QVariant &Value) { return !(Value == QVariant(Value.metaType())); }

} // namespace

// TActionTargetInfo

TActionTargetInfo::TActionTargetInfo(QObject *ATarget, const QString &ATargetMethodName, const QMetaMethod &AMethod)
    : TSourceBindInfo(ATarget, ATargetMethodName), FMethod(AMethod) {}

// Argv follows Qt's metacall layout: slot 0 takes the return value, arguments start at slot 1.
// Nothing is checked here, so the signature must have been matched beforehand. For an event with a
// result, every target writes the same slot and the last one wins.
void TActionTargetInfo::Invoke(void **Argv) const {
  QMetaObject::metacall(Target(), QMetaObject::InvokeMetaMethod, FMethod.methodIndex(), Argv);
}

// TActionSourceInfo

TActionSourceInfo::TActionSourceInfo(QObject *ASource, const QString &ASourceEventName)
    : TSourceBindInfo(ASource, ASourceEventName) {}

// The checks come before the property write and the append, so a refused binding leaves both the
// event and the target list as they were.
void TActionSourceInfo::AddHandler(QObject *Target, const QString &MethodName) {
  const QVariant Handler = EventHandlerValue();
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source()->metaObject(), SourceEventName());
  if (!Prop)
    throw EBindingException(QStringLiteral("Change event not found"));
  const QVariant Current = ReadProperty(Source(), *Prop);
  const bool Assigned = IsAssignedEvent(Current);
  // This object's own handler is accepted, since a second target shares it; a handler set by other
  // code is refused, not overwritten.
  if (Assigned && !(Current == Handler))
    throw EBindingException(QStringLiteral("Source event handler already assigned"));
  const bool Duplicate = std::any_of(FTargetInfos.begin(), FTargetInfos.end(), [&](const auto &Info) {
    return Info->Target() == Target && SameTextAscii(Info->TargetMethodName(), MethodName);
  });
  if (Duplicate)
    throw Exception(QStringLiteral("Action binding already exists"));
  const std::optional<QMetaMethod> Method = FindPublishedMethod(Target->metaObject(), MethodName);
  if (!Method) {
    const QByteArray Text =
        (QStringLiteral("Published method not found: ") + ClassName(Target) + u'.' + MethodName).toUtf8();
    RaiseAssertionFailed(Text.constData(), __FILE__, __LINE__);
  }
  // Written for the first target only; later targets find the handler in place.
  if (!Assigned)
    WriteProperty(Source(), *Prop, Handler);
  FTargetInfos.push_back(std::make_shared<TActionTargetInfo>(Target, MethodName, *Method));
}

int TActionSourceInfo::DeleteTargets(const std::function<bool(const TActionTargetInfo &)> &Match) {
  int Removed = 0;
  for (auto Entry = FTargetInfos.begin(); Entry != FTargetInfos.end();) {
    // Marked before it is erased, because a running FanOut may still hold this entry in its
    // snapshot and skips it by that mark.
    if (Match(**Entry)) {
      (*Entry)->MarkRemoved();
      Entry = FTargetInfos.erase(Entry);
      ++Removed;
    } else {
      ++Entry;
    }
  }
  return Removed;
}

// Resets the event only while it still holds this object's handler, so one assigned later by other
// code survives.
void TActionSourceInfo::ReleaseEvent() {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source()->metaObject(), SourceEventName());
  if (!Prop)
    return;
  if (ReadProperty(Source(), *Prop) == EventHandlerValue())
    WriteProperty(Source(), *Prop, QVariant(Prop->metaType()));
}

void TActionSourceInfo::FanOut(void **Argv) {
  // Held for the whole fan-out: a target may remove the last binding of this event, which drops this object.
  const TSourceBindInfoPtr Self = shared_from_this();
  // Iterating over a copy lets targets change the list. With A, B and C bound, if A removes B and
  // adds D, this firing still reaches C, skips B, and D first runs at the next firing.
  const std::vector<std::shared_ptr<TActionTargetInfo>> Snapshot = FTargetInfos;
  for (const std::shared_ptr<TActionTargetInfo> &Info : Snapshot) {
    if (IsRemoved())
      return;
    if (!Info->IsRemoved())
      Info->Invoke(Argv);
  }
}

// TEventHandler

TEventHandler::TEventHandler(QMetaType ATypeInfo, const QString &ATypeName, const QString &AClassName,
                             TEventSignature ASignature, TCreateSourceInfo ACreate)
    : FTypeInfo(ATypeInfo), FTypeName(ATypeName), FClassName(AClassName), FSignature(std::move(ASignature)),
      FCreate(std::move(ACreate)) {}

// TActionSourceInfoList

void TActionSourceInfoList::RemoveReference(const QObject *Obj) {
  // The matches are collected as owning pointers first, so the loop can remove entries from the
  // list it was selected from.
  const std::vector<TSourceBindInfoPtr> Entries = Select([Obj](const TSourceBindInfo &Entry) {
    const auto &Info = static_cast<const TActionSourceInfo &>(Entry);
    if (Info.Source() == Obj)
      return true;
    const std::vector<std::shared_ptr<TActionTargetInfo>> &Targets = Info.TargetInfos();
    return std::any_of(Targets.begin(), Targets.end(), [Obj](const auto &Target) { return Target->Target() == Obj; });
  });
  for (const TSourceBindInfoPtr &Entry : Entries) {
    auto *Info = static_cast<TActionSourceInfo *>(Entry.get());
    // ReleaseEvent writes to a source's property, which can run other code that drops entries
    // still waiting here.
    if (Info->IsRemoved())
      continue;
    Info->DeleteTargets([Obj](const TActionTargetInfo &Target) { return Target.Target() == Obj; });
    // The entry stays while its source lives and another target remains. With A and B bound,
    // losing A keeps the event assigned; losing B as well releases it.
    if (Info->Source() != Obj && Info->TargetCount() > 0)
      continue;
    if (Info->Source() != Obj) {
      try {
        Info->ReleaseEvent();
      } catch (...) {
        // The source keeps a handler it refused to give back; the source info must go all the same.
      }
    }
    Remove(Info);
  }
}

// TActionBinding

TActionBinding::TActionBinding(QObject *Parent) : QObject(Parent) {
  AddDestroyListener(TNotifyEvent(this, &TActionBinding::RemoveBindingsForObject));
}

TActionBinding::~TActionBinding() {
  // The listener refers to this engine, so it is taken off before teardown begins.
  RemoveDestroyListener(TNotifyEvent(this, &TActionBinding::RemoveBindingsForObject));
  // Sources are tracked, so every remaining source info has a live source whose event would otherwise keep
  // pointing at a freed handler.
  for (const TSourceBindInfoPtr &Entry : FActionSourceInfos.AllItems()) {
    try {
      static_cast<TActionSourceInfo *>(Entry.get())->ReleaseEvent();
    } catch (...) {
      // A source that refuses the write keeps its event; the engine goes anyway.
    }
  }
  FActionSourceInfos.Clear();
}

void TActionBinding::RegisterEventHandler(std::unique_ptr<TEventHandler> Handler) {
  if (Handler)
    FEventHandlers.push_back(std::move(Handler));
}

// Matches the exact type; of two kinds registered for one type, the first is used.
const TEventHandler *TActionBinding::FindEventHandler(QMetaType TypeInfo) const {
  for (const std::unique_ptr<TEventHandler> &Handler : FEventHandlers) {
    if (Handler->TypeInfo() == TypeInfo)
      return Handler.get();
  }
  return nullptr;
}

void TActionBinding::CheckSignature(const TEventHandler &Kind, const QMetaObject *Class,
                                    const QString &MethodName) const {
  const std::optional<QMetaMethod> Method = FindPublishedMethod(Class, MethodName);
  if (!Method)
    throw EBindingException(QStringLiteral("Method ") + MethodName + QStringLiteral(" not found in ") +
                            ClassName(Class));
  const QString Suffix = MethodName + QStringLiteral(" and ") + Kind.TypeName();
  const TEventSignature &Signature = Kind.Signature();
  const bool EventIsFunction = Signature.ReturnTypeName != "void";
  const bool MethodIsFunction = Method->returnMetaType().id() != QMetaType::Void;
  if (EventIsFunction != MethodIsFunction)
    throw EBindingException(QStringLiteral("Method types do not match for ") + Suffix);
  // Return types are compared by name, so an alias spelled differently does not match.
  if (EventIsFunction && Signature.ReturnTypeName != QByteArray(Method->typeName()))
    throw EBindingException(QStringLiteral("Method return types do not match for ") + Suffix);
  // Equal counts are settled first, which makes the loop's index valid for both sides.
  if (Method->parameterCount() != Signature.Parameters.size())
    throw EBindingException(QStringLiteral("Number of parameters do not match for ") + Suffix);
  for (int Index = 0; Index < Method->parameterCount(); ++Index) {
    if (!Signature.SameParameter(*Method, Index))
      throw EBindingException(QStringLiteral("Type of parameters do not match for ") + Suffix);
  }
}

void TActionBinding::Add(QObject *Source, const QString &SourceEventName, QObject *Target,
                         const QString &TargetMethodName) {
  if (SameTextAscii(SourceEventName, u"OnDestroy"))
    throw Exception(QStringLiteral("OnDestroy cannot be bound"));
  ORLO_ASSERT(Source != nullptr && Target != nullptr);
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source->metaObject(), SourceEventName);
  if (!Prop)
    throw EBindingException(QStringLiteral("Method not found ") + ClassName(Source) + u'.' + SourceEventName);
  const TEventHandler *Kind = FindEventHandler(Prop->metaType());
  if (!Kind)
    throw EBindingException(QStringLiteral("Event handler not found for ") +
                            QString::fromLatin1(Prop->metaType().name()));
  CheckSignature(*Kind, Target->metaObject(), TargetMethodName);
  TSourceBindInfoPtr Info = FActionSourceInfos.FindFirst(Source, SourceEventName);
  const bool Created = !Info;
  if (Created) {
    Info = Kind->CreateSourceInfo(Source, SourceEventName);
    FActionSourceInfos.Add(Info);
  }
  try {
    static_cast<TActionSourceInfo *>(Info.get())->AddHandler(Target, TargetMethodName);
  } catch (...) {
    // Only a source info created by this call is rolled back; an existing one keeps its other
    // targets.
    if (Created)
      FActionSourceInfos.Remove(Info.get());
    throw;
  }
  // Tracked only once the binding stands; either object's destruction must end it.
  TrackObjectLifetime(Source);
  TrackObjectLifetime(Target);
}

void TActionBinding::Remove(QObject *Source, const QString &SourceEventName, QObject *Target,
                            const QString &TargetMethodName) {
  const TSourceBindInfoPtr Entry = FActionSourceInfos.FindFirst(Source, SourceEventName);
  if (!Entry)
    return;
  auto *Info = static_cast<TActionSourceInfo *>(Entry.get());
  Info->DeleteTargets([&](const TActionTargetInfo &Candidate) {
    return Candidate.Target() == Target && SameTextAscii(Candidate.TargetMethodName(), TargetMethodName);
  });
  // The event stays assigned while other targets remain.
  if (Info->TargetCount() > 0)
    return;
  Info->ReleaseEvent();
  FActionSourceInfos.Remove(Info);
}

void TActionBinding::RemoveBindingsForObject(QObject *Obj) { FActionSourceInfos.RemoveReference(Obj); }

// The pointer is borrowed and holds only while the entry stays in the list; null when there is
// none.
TActionSourceInfo *TActionBinding::FindSourceInfo(const QObject *Source, const QString &SourceEventName) const {
  return static_cast<TActionSourceInfo *>(FActionSourceInfos.FindFirst(Source, SourceEventName).get());
}

TActionBinding &ActionBinding() {
  ORLO_ASSERT(GlobalEngine() != nullptr);
  return *GlobalEngine();
}

// A repeated call builds the new engine before destroying the old one, which releases its events.
void InitializeActionBinding() { GlobalEngine() = std::make_unique<TActionBinding>(); }

void FinalizeActionBinding() { GlobalEngine().reset(); }
