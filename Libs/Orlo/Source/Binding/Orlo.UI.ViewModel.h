// The base of all view models and the owning list of view models with single selection.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include <QString>

#include <memory>

/// The state and commands of one window, tab or dialog, without any user-interface code. Views bind to its
/// published properties by name; its commands are `Q_INVOKABLE` methods. A class marks itself as the view
/// model of the main window with `Q_CLASSINFO("IsMainViewModel", "True")` and as the one whose view is the
/// start-up splash screen with `Q_CLASSINFO("IsSplashScreen", "True")`; descendants inherit the mark. Main
/// thread only.
class TViewModel : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected NOTIFY SelectedChanged)
public:
  Q_INVOKABLE explicit TViewModel(QObject *Parent = nullptr);
  ~TViewModel() override;

  /// The caption views show for this view model.
  const QString &Title() const { return FTitle; }
  /// Stores a text that differs (letter case counts) and notifies "Title".
  void SetTitle(const QString &Value);
  /// Whether this view model's view is the selected one.
  bool Selected() const { return FSelected; }
  /// Stores a value that differs and notifies "Selected".
  virtual void SetSelected(bool Value);

  /// Whether Class (a view-model class) is the view model of the splash screen; false when not marked.
  static bool IsSplashScreen(const QMetaObject *Class);
  /// Whether Class is the main window's view model; false when not marked.
  static bool IsMainViewModel(const QMetaObject *Class);

  /// The container (form or panel) in which the view of this view model was built; set by
  /// `TViewFactory::InitializeView`, not owned.
  QObject *FViewContainer = nullptr;

signals:
  void TitleChanged();
  void SelectedChanged();

private:
  QString FTitle;
  bool FSelected = false;
};

/// An owning list of view models with at most one selected: selecting a view model deselects the others and
/// makes it the list's `Selected`; deselecting it, or removing it, leaves none. The list announces `Selected`
/// through `INotifyPropertyChanged` with itself as sender, once per change, besides the list notifications of
/// `TOrloObjectList`. Main thread only.
class TViewModelList : public TOrloObjectList<TViewModel>, public INotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(TViewModel *Selected READ Selected WRITE SetSelected)
public:
  Q_INVOKABLE TViewModelList();
  ~TViewModelList() override;

  /// The selected view model, or null.
  TViewModel *Selected() const { return FSelected; }
  /// Makes Value (an item of the list, or null) the selected view model: every item's `Selected` becomes true
  /// for Value and false for the others, then "Selected" is announced. Nothing when Value is selected already.
  void SetSelected(TViewModel *Value);

  using TOrloObjectListBase::AddObserver;
  using TOrloObjectListBase::RemoveObserver;
  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;
  void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;

protected:
  void Notify(QObject *Item, TOrloCollectionNotification Action) override;
  void ItemPropertyChanged(QObject *Sender, const QString &PropertyName) override;

private:
  TViewModel *FirstSelected(const QObject *Except) const;

  std::unique_ptr<TNotifyPropertyChanged> FNotifier;
  TViewModel *FSelected = nullptr;
  const QObject *FDeparting = nullptr;
  bool FApplyingSelection = false;
};
