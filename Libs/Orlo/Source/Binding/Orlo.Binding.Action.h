// The event binding engine: an event property of a source calls published methods of any number of targets.
#pragma once

#include "Orlo.Binding.Base.h"
#include "Orlo.Binding.Meta.h"

#include "Platform.Events.h"

#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

/// One bound target: the target object and its published (`Q_INVOKABLE`) method. Inherits the source fields
/// of `TSourceBindInfo` for the target and the method name.
class TActionTargetInfo : public TSourceBindInfo {
public:
  TActionTargetInfo(QObject *ATarget, const QString &ATargetMethodName, const QMetaMethod &AMethod);

  QObject *Target() const { return Source(); }
  const QString &TargetMethodName() const { return SourcePropertyName(); }
  const QMetaMethod &Method() const { return FMethod; }
  /// Calls the method on the target with the argument pointers Argv (Argv[0] receives no result).
  void Invoke(void **Argv) const;

private:
  QMetaMethod FMethod;
};

/// The fan-out of one event of one source: its handler (`EventHandler`) sits in the source's event property and
/// calls every bound target method in binding order with exactly the arguments it received, so that a value
/// passed by reference reaches each target as the previous one left it. A fan-out runs over a snapshot of the
/// targets: a target removed while it runs is not called, and none is skipped or called twice; when the source
/// info itself goes (its source destroyed, its last target removed) the fan-out ends. Main thread only.
class TActionSourceInfo : public TSourceBindInfo {
public:
  TActionSourceInfo(QObject *ASource, const QString &ASourceEventName);

  const QString &SourceEventName() const { return SourcePropertyName(); }
  /// This source info's handler as a value of the event's type, ready to be written into the event property.
  virtual QVariant EventHandlerValue() const = 0;

  /// Hooks the source's event (when it is unassigned) and appends a target entry for MethodName of Target.
  /// Raises `EBindingException` "Change event not found" when the source has no such event property,
  /// `EBindingException` "Source event handler already assigned" when another handler holds the event,
  /// `Exception` "Action binding already exists" when the same target method (ASCII case ignored) is bound
  /// already, and an assertion failure "Published method not found: <class>.<method>" when Target publishes no
  /// such method. After a failure the event holds what it held before.
  void AddHandler(QObject *Target, const QString &MethodName);
  /// Removes the target entries for which Match answers true; answers how many were removed.
  int DeleteTargets(const std::function<bool(const TActionTargetInfo &)> &Match);
  /// Sets the source's event to unassigned when it still holds this source info's handler. The source must be
  /// alive.
  void ReleaseEvent();
  /// The number of bound targets.
  int TargetCount() const { return static_cast<int>(FTargetInfos.size()); }
  /// The bound targets in binding order (a snapshot).
  std::vector<std::shared_ptr<TActionTargetInfo>> Targets() const { return FTargetInfos; }
  /// The bound targets in binding order.
  const std::vector<std::shared_ptr<TActionTargetInfo>> &TargetInfos() const { return FTargetInfos; }

protected:
  /// Calls every bound target with Argv (see the class comment).
  void FanOut(void **Argv);

private:
  std::vector<std::shared_ptr<TActionTargetInfo>> FTargetInfos;
};

template <typename TEvent> class TActionSourceInfoOf;

/// The source info of the event type TMethod<void(Args...)>: its `EventHandler` has exactly the event's
/// signature.
template <typename... Args> class TActionSourceInfoOf<TMethod<void(Args...)>> : public TActionSourceInfo {
public:
  using TEvent = TMethod<void(Args...)>;
  using TActionSourceInfo::TActionSourceInfo;

  /// The fan-out with the event's arguments.
  void EventHandler(Args... A) {
    void *Argv[] = {nullptr, const_cast<void *>(static_cast<const void *>(std::addressof(A)))...};
    FanOut(Argv);
  }
  /// The signature of the event type.
  static TEventSignature SignatureOf() { return TEventSignature::Of<Args...>(); }
  QVariant EventHandlerValue() const override {
    auto *Self = const_cast<TActionSourceInfoOf *>(this);
    return QVariant::fromValue(TEvent(Self, &TActionSourceInfoOf::EventHandler));
  }
};

/// One registered event kind: the event type, its name for messages, its signature, the name of its source
/// info class and the maker of source infos of that class.
class TEventHandler {
public:
  using TCreateSourceInfo = std::function<std::shared_ptr<TActionSourceInfo>(QObject *, const QString &)>;

  TEventHandler(QMetaType ATypeInfo, const QString &ATypeName, const QString &AClassName, TEventSignature ASignature,
                TCreateSourceInfo ACreate);

  QMetaType TypeInfo() const { return FTypeInfo; }
  const QString &TypeName() const { return FTypeName; }
  const QString &ActionSourceInfoClassName() const { return FClassName; }
  const TEventSignature &Signature() const { return FSignature; }
  std::shared_ptr<TActionSourceInfo> CreateSourceInfo(QObject *Source, const QString &EventName) const {
    return FCreate(Source, EventName);
  }

private:
  QMetaType FTypeInfo;
  QString FTypeName;
  QString FClassName;
  TEventSignature FSignature;
  TCreateSourceInfo FCreate;
};

/// The source infos of an engine; removing the references of an object also drops source infos left without
/// targets.
class TActionSourceInfoList : public TBindInfoList {
public:
  /// In every bucket, from the last source info to the first: deletes the target entries whose target is Obj;
  /// then, when the source is Obj or no target is left, gives the event back (unless the source is Obj, which
  /// is never touched: it may be being destroyed) and removes the source info.
  void RemoveReference(const QObject *Obj) override;
};

/// The event binding engine. An event is a published property of an event type (`TMethod<void(...)>`, such as
/// `TNotifyEvent`); the engine writes into it the handler of a source info that calls the bound published
/// methods of the targets in binding order. A target method binds only when its signature matches the event's:
/// no result, the same number of parameters, each of the same type and passed the same way (by value or by
/// reference). Event kinds are registered once at start-up (`RegisterEventHandler`). Bound objects are
/// tracked, and their bindings vanish when they are destroyed. One process-wide engine exists
/// (`ActionBinding`); tests may make their own. Main thread only.
class TActionBinding : public QObject {
  Q_OBJECT
public:
  explicit TActionBinding(QObject *Parent = nullptr);
  /// Stops listening for destroyed objects, gives back the events still held on live sources and forgets the
  /// kinds and the bindings.
  ~TActionBinding() override;

  /// Registers the event kind TEvent (a `TMethod<void(Args...)>`) with its name for messages and the name of
  /// its source info class. Of two kinds of one type, the first registered serves.
  template <typename TEvent> void RegisterEventHandler(const QString &TypeName, const QString &SourceInfoClassName);
  /// Appends a kind.
  void RegisterEventHandler(std::unique_ptr<TEventHandler> Handler);
  /// The first registered kind of the event type TypeInfo, or nullptr.
  const TEventHandler *FindEventHandler(QMetaType TypeInfo) const;

  /// Binds event SourceEventName of Source to the published method TargetMethodName of Target. Raises
  /// `Exception` "OnDestroy cannot be bound" for that event in any letter case; `EBindingException` "Method not
  /// found <class>.<event>" when Source publishes no such property, "Event handler not found for <type>" when
  /// no kind is registered for its type, and the texts of the signature check: "Method <m> not found in
  /// <class>", "Method types do not match for <m> and <type>", "Method return types do not match for …",
  /// "Number of parameters do not match for …", "Type of parameters do not match for …"; and what
  /// `TActionSourceInfo::AddHandler` raises. After a failure nothing is bound and the event is unchanged.
  /// Source and Target must not be null (assertion).
  void Add(QObject *Source, const QString &SourceEventName, QObject *Target, const QString &TargetMethodName);
  /// Removes the binding of that event to that target method (names compared ignoring ASCII case); when the
  /// event has no target left, sets it to unassigned. Nothing when there is no such binding.
  void Remove(QObject *Source, const QString &SourceEventName, QObject *Target, const QString &TargetMethodName);
  /// Removes every binding whose source or target is Obj. Obj is not dereferenced.
  void RemoveBindingsForObject(QObject *Obj);

  /// The source info of that event of Source, or nullptr.
  TActionSourceInfo *FindSourceInfo(const QObject *Source, const QString &SourceEventName) const;
  /// The number of source infos (bound events).
  int SourceInfoCount() const { return FActionSourceInfos.Count(); }

private:
  void CheckSignature(const TEventHandler &Kind, const QMetaObject *Class, const QString &MethodName) const;

  TActionSourceInfoList FActionSourceInfos;
  std::vector<std::unique_ptr<TEventHandler>> FEventHandlers;
};

template <typename TEvent>
void TActionBinding::RegisterEventHandler(const QString &TypeName, const QString &SourceInfoClassName) {
  RegisterEventHandler(std::make_unique<TEventHandler>(
      QMetaType::fromType<TEvent>(), TypeName, SourceInfoClassName, TActionSourceInfoOf<TEvent>::SignatureOf(),
      [](QObject *Source, const QString &EventName) -> std::shared_ptr<TActionSourceInfo> {
        return std::make_shared<TActionSourceInfoOf<TEvent>>(Source, EventName);
      }));
}

/// The process-wide engine (assertion when the binding library is not registered). Main thread.
TActionBinding &ActionBinding();
/// The unit's initialization: creates the process-wide engine (without kinds; see `RegisterActionHandlers`).
void InitializeActionBinding();
/// The unit's finalization: frees the process-wide engine.
void FinalizeActionBinding();
