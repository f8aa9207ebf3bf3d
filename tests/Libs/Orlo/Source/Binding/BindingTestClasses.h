// Small classes with published properties, events and methods for the binding tests.
#pragma once

#include "Orlo.Binding.ActionHandlers.h"
#include "Orlo.System.NotifyProperty.h"

#include "Platform.Classes.h"
#include "Platform.Events.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace BindingTest {

/// An interface handed between objects by reference.
class ITestService {
public:
  // No pure method is declared, so a test can make a bare instance with make_shared; identity is
  // all that matters here.
  virtual ~ITestService() = default;
};

/// A view-model-like source: every write of a different value counts in `Writes` and is announced.
class TModel : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)
  Q_PROPERTY(int Count READ Count WRITE SetCount)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(int Bumped READ Bumped WRITE SetBumped)
  Q_PROPERTY(TMode Mode READ Mode WRITE SetMode)
  Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
  Q_PROPERTY(TStringList *Lines READ Lines)
  Q_PROPERTY(QStringList LineList READ LineList WRITE SetLineList)
  Q_PROPERTY(TModel *Ref READ Ref WRITE SetRef)
  Q_PROPERTY(QObject *Any READ Any WRITE SetAny)
  Q_PROPERTY(std::shared_ptr<BindingTest::ITestService> Service READ Service WRITE SetService)
public:
  // The values count from 0, so mThird travels to an integer property as 2.
  enum TMode { mFirst, mSecond, mThird };
  Q_ENUM(TMode)
  enum TOption { opZero = 1, opOne = 2, opTwo = 4, opThree = 8 };
  // The members are single bits and opZero is 1, not 0. The mask of opZero and opThree is 1 + 8 =
  // 9, and the empty set is 0.
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)

  Q_INVOKABLE explicit TModel(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}

  QString Title() const { return FTitle; }
  void SetTitle(const QString &V) { Set(FTitle, V, QStringLiteral("Title")); }
  int Count() const { return FCount; }
  void SetCount(int V) { Set(FCount, V, QStringLiteral("Count")); }
  int Height() const { return FHeight; }
  void SetHeight(int V) { Set(FHeight, V, QStringLiteral("Height")); }
  /// A normalising setter: stores one more than it is given.
  int Bumped() const { return FBumped; }
  // The comparison in Set is made with V + 1. Writing 4 stores 5, and writing 4 again changes
  // nothing, but writing the value just read, 5, stores 6. A binding that echoed the stored value
  // back would therefore keep raising it.
  void SetBumped(int V) { Set(FBumped, V + 1, QStringLiteral("Bumped")); }
  TMode Mode() const { return FMode; }
  void SetMode(TMode V) { Set(FMode, V, QStringLiteral("Mode")); }
  TOptions Options() const { return FOptions; }
  void SetOptions(TOptions V) { Set(FOptions, V, QStringLiteral("Options")); }
  bool Flag() const { return FFlag; }
  void SetFlag(bool V) { Set(FFlag, V, QStringLiteral("Flag")); }
  // Hands out the object's own list, which is never null. Edits made through the pointer bypass
  // Set: they are neither counted nor announced, so a test calls NotifyPropertyChanged itself
  // afterwards.
  TStringList *Lines() const { return FLines.get(); }
  QStringList LineList() const { return FLineList; }
  void SetLineList(const QStringList &V) { Set(FLineList, V, QStringLiteral("LineList")); }
  TModel *Ref() const { return FRef; }
  // Compares addresses, not content: another model with equal fields still counts as a change. The
  // model is not owned and must outlive its use here.
  void SetRef(TModel *V) { Set(FRef, V, QStringLiteral("Ref")); }
  QObject *Any() const { return FAny; }
  void SetAny(QObject *V) { Set(FAny, V, QStringLiteral("Any")); }
  std::shared_ptr<ITestService> Service() const { return FService; }
  void SetService(const std::shared_ptr<ITestService> &V) { Set(FService, V, QStringLiteral("Service")); }

  /// Stores a title without announcing it.
  void SetTitleQuietly(const QString &V) { FTitle = V; }
  // Bypasses Set, so Writes, AfterWrite and the announcement are all left out. A later SetCount
  // with the same value then finds no difference and stays silent too.
  void SetCountQuietly(int V) { FCount = V; }

  // Keyed by the exact property name. A property that was never written has no entry, which
  // value() reports as 0.
  QHash<QString, int> Writes;
  /// Called after every write, with the property name.
  std::function<void(const QString &)> AfterWrite;

private:
  // The setters above share this path: compare, store, count, call the hook, announce. The order
  // matters to listeners, which may read the property or write it again from inside the last two
  // steps.
  template <typename T> void Set(T &Field, const T &Value, const QString &Name) {
    // Equal values end here. This is what stops two models bound to each other from passing the
    // same value back and forth without end.
    if (Field == Value)
      return;
    // Stored before anyone is told, so a listener that reads the property back gets the new value,
    // and a nested write of that value stops at the comparison.
    Field = Value;
    ++Writes[Name];
    // The hook is optional, and calling an empty std::function would throw. It runs before the
    // announcement, so it sees this write ahead of those that bindings make in response.
    if (AfterWrite)
      AfterWrite(Name);
    NotifyPropertyChanged(Name);
  }

  QString FTitle;
  int FCount = 0;
  int FHeight = 0;
  int FBumped = 0;
  TMode FMode = mFirst;
  TOptions FOptions;
  bool FFlag = false;
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  QStringList FLineList;
  TModel *FRef = nullptr;
  QObject *FAny = nullptr;
  std::shared_ptr<ITestService> FService;
};

using TIntEvent = TMethod<void(QObject *Sender, int Value)>;

/// A control-like object that announces nothing by itself: its changes are told through its events.
class TControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Value READ Value WRITE SetValue)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(TStringList *Items READ Items)
  Q_PROPERTY(int Fixed READ Fixed)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
  Q_PROPERTY(TNotifyEvent OnResize READ OnResize WRITE SetOnResize)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
  Q_PROPERTY(TNotifyEvent OnDestroy READ OnDestroy WRITE SetOnDestroy)
  Q_PROPERTY(TCloseQueryEvent OnCloseQuery READ OnCloseQuery WRITE SetOnCloseQuery)
  Q_PROPERTY(TCloseEvent OnClose READ OnClose WRITE SetOnClose)
  Q_PROPERTY(TApplyChangesEvent OnApply READ OnApply WRITE SetOnApply)
  Q_PROPERTY(TIntEvent OnNumber READ OnNumber WRITE SetOnNumber)
public:
  Q_INVOKABLE explicit TControl(QObject *Parent = nullptr) : QObject(Parent) {}

  QString Caption() const { return FCaption; }
  // Unlike SetValue and SetText, this setter ignores an equal value, so the count tells changes of
  // the caption rather than calls. Nothing is announced.
  void SetCaption(const QString &V) {
    if (FCaption == V)
      return;
    FCaption = V;
    ++Writes[QStringLiteral("Caption")];
    if (AfterWrite)
      AfterWrite(QStringLiteral("Caption"));
  }
  int Value() const { return FValue; }
  // Counts the call even when the value is the same, so a test can see a redundant write.
  // AfterWrite is not called from here.
  void SetValue(int V) {
    FValue = V;
    ++Writes[QStringLiteral("Value")];
  }
  QString Text() const { return FText; }
  // Has no equality check either: a count of 0 after binding proves that the engine did not call
  // the setter at all.
  void SetText(const QString &V) {
    FText = V;
    ++Writes[QStringLiteral("Text")];
  }
  TStringList *Items() const { return FItems.get(); }
  int Fixed() const { return 1; }

  TNotifyEvent OnChange() const { return FOnChange; }
  // The event holds one handler and assigning replaces it. Several targets can share the event
  // only if the one assigned handler passes the call on to them.
  void SetOnChange(const TNotifyEvent &V) { FOnChange = V; }
  TNotifyEvent OnResize() const { return FOnResize; }
  void SetOnResize(const TNotifyEvent &V) { FOnResize = V; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent &V) { FOnClick = V; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(const TNotifyEvent &V) { FOnDestroy = V; }
  TCloseQueryEvent OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(const TCloseQueryEvent &V) { FOnCloseQuery = V; }
  TCloseEvent OnClose() const { return FOnClose; }
  void SetOnClose(const TCloseEvent &V) { FOnClose = V; }
  TApplyChangesEvent OnApply() const { return FOnApply; }
  void SetOnApply(const TApplyChangesEvent &V) { FOnApply = V; }
  TIntEvent OnNumber() const { return FOnNumber; }
  void SetOnNumber(const TIntEvent &V) { FOnNumber = V; }

  /// The user changes the value: the control stores it and fires OnChange.
  void UserSetsValue(int V) {
    // Sets the field directly, so Writes counts the values that came through the property and not
    // those of the user. It must precede the event, whose handler may read Value.
    FValue = V;
    FOnChange(this);
  }
  void Click() { FOnClick(this); }
  bool CloseQuery() {
    // Starts as true and is passed by reference, so a handler that leaves it alone permits
    // closing. With several targets the last one to assign it decides.
    bool CanClose = true;
    FOnCloseQuery(this, CanClose);
    return CanClose;
  }

  QHash<QString, int> Writes;
  std::function<void(const QString &)> AfterWrite;

private:
  QString FCaption;
  int FValue = 0;
  QString FText;
  std::unique_ptr<TStringList> FItems = std::make_unique<TStringList>();
  TNotifyEvent FOnChange;
  TNotifyEvent FOnResize;
  TNotifyEvent FOnClick;
  TNotifyEvent FOnDestroy;
  TCloseQueryEvent FOnCloseQuery;
  TCloseEvent FOnClose;
  TApplyChangesEvent FOnApply;
  TIntEvent FOnNumber;
};

/// Event targets: every call is appended to `Calls` as "<name>:<method>".
class THandler : public QObject {
  Q_OBJECT
public:
  // The list is borrowed, not owned: it must outlive the handler's calls, and several handlers may
  // share it to show their relative order. It may be null.
  explicit THandler(const QString &AName, QStringList *ACalls, QObject *Parent = nullptr)
      : QObject(Parent), Name(AName), Calls(ACalls) {}

  Q_INVOKABLE void Clicked(QObject *Sender) {
    // Recorded before OnCall, which may remove bindings or destroy the sender; the entry is there
    // whatever the callback does.
    Record(QStringLiteral("Clicked"));
    if (OnCall)
      OnCall(Sender);
  }
  Q_INVOKABLE void Clicked2(QObject *) { Record(QStringLiteral("Clicked2")); }
  Q_INVOKABLE void Refuse(QObject *, bool &CanClose) {
    Record(QStringLiteral("Refuse"));
    CanClose = false;
  }
  Q_INVOKABLE void Allow(QObject *, bool &CanClose) {
    Record(QStringLiteral("Allow"));
    CanClose = true;
  }
  Q_INVOKABLE void Leave(QObject *, bool &AnotherName) {
    // Writes down the value it was given and does not change it, which shows what the previous
    // target left behind, as in "B:Leave:False" after a refusal.
    Record(QStringLiteral("Leave:") + (AnotherName ? QStringLiteral("True") : QStringLiteral("False")));
  }
  // Differs from Refuse and Allow only in taking the bool by value, so it could not pass an answer
  // back to the caller.
  Q_INVOKABLE void ByValue(QObject *, bool) { Record(QStringLiteral("ByValue")); }
  Q_INVOKABLE int Function(QObject *) { return 0; }
  Q_INVOKABLE void TooMany(QObject *, int) {}
  Q_INVOKABLE void WrongType(int) {}
  Q_INVOKABLE void Closing(QObject *, TCloseAction &Action) {
    Record(QStringLiteral("Closing"));
    Action = caFree;
  }
  // Both objects are dereferenced for their names, so neither may be null. Source "original" and
  // target "copy" give "Apply:original>copy" after the handler's name.
  Q_INVOKABLE void Apply(QObject *, QObject *Source, QObject *Target) {
    Record(QStringLiteral("Apply:") + Source->objectName() + u'>' + Target->objectName());
  }
  Q_INVOKABLE void Number(QObject *, int) {}
  // Without Q_INVOKABLE the method is not in the meta-object, so a lookup by name cannot find it
  // although it is public and its parameter fits.
  void NotPublished(QObject *) {}

  QString Name;
  QStringList *Calls = nullptr;
  std::function<void(QObject *)> OnCall;

private:
  void Record(const QString &Method) {
    // With no list the call goes unrecorded and the handler otherwise works as usual.
    if (Calls)
      Calls->append(Name + u':' + Method);
  }
};

} // namespace BindingTest
