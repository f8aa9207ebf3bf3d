// The Design tab's view model: one designer per kind of object, the one that fits the selection shown.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include "Tessera.TableDesignViewModel.h"
#include "Tessera.ViewDesignViewModel.h"
#include "Tessera.VirtualTableDesignViewModel.h"

#include <QPointer>

#include <memory>

/// The view model of the Design tab. It owns one designer view model per kind of object (table, view, virtual
/// table, in this order) for its whole life, shows the designer whose `SourceClass` is exactly the selection's
/// class and hides the others, and sums up their `Title` and `Modified`. Every setter assigns only a value that
/// differs and then announces the property's name. Main thread.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(TTesseraTableDesignViewModel *TableDesignViewModel READ TableDesignViewModel)
  Q_PROPERTY(TTesseraViewDesignViewModel *ViewDesignViewModel READ ViewDesignViewModel)
  Q_PROPERTY(TTesseraVirtualTableDesignViewModel *VirtualTableDesignViewModel READ VirtualTableDesignViewModel)
  Q_PROPERTY(const QMetaObject *SourceClass READ SourceClass WRITE SetSourceClass)
  Q_PROPERTY(QObject *SourceObject READ SourceObject WRITE SetSourceObject)
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
public:
  /// Creates the designers (table, virtual table, view), observes each, and sets the title.
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr);
  /// Stops observing and frees the designers (virtual table, table, view).
  ~TTesseraDesignViewModel() override;

  /// The table designer (owned).
  TTesseraTableDesignViewModel *TableDesignViewModel() const { return FTableDesignViewModel.get(); }
  /// The view designer (owned).
  TTesseraViewDesignViewModel *ViewDesignViewModel() const { return FViewDesignViewModel.get(); }
  /// The virtual-table designer (owned).
  TTesseraVirtualTableDesignViewModel *VirtualTableDesignViewModel() const {
    return FVirtualTableDesignViewModel.get();
  }

  /// The class of the selected object, or of the new object being designed; nullptr for none.
  const QMetaObject *SourceClass() const { return FSourceClass; }
  /// Assigns and announces "SourceClass"; then makes the designer of exactly that class visible first and
  /// every other designer hidden after it.
  void SetSourceClass(const QMetaObject *Value);
  /// The selected object, or nullptr.
  QObject *SourceObject() const { return FSourceObject.data(); }
  /// Assigns; sets `SourceClass` to Value's class (nullptr for nullptr); gives Value to every designer as its
  /// `CurrentObject` (table, view, virtual table); announces "SourceObject".
  void SetSourceObject(QObject *Value);
  /// A visible designer holds changes not yet applied.
  bool Modified() const { return FModified; }
  void SetModified(bool Value);

  /// Forwards to the first visible designer (table, view, virtual table); nothing when none is visible.
  Q_INVOKABLE void ResetTab();

private:
  /// Calls Call with every designer in the order table, view, virtual table, until Call answers true.
  template <typename F> void ForEachDesigner(F &&Call) const;
  void ChildChanged(QObject *Sender, const QString &PropertyName);
  void UpdateTitle();

  std::unique_ptr<TTesseraTableDesignViewModel> FTableDesignViewModel;
  std::unique_ptr<TTesseraViewDesignViewModel> FViewDesignViewModel;
  std::unique_ptr<TTesseraVirtualTableDesignViewModel> FVirtualTableDesignViewModel;
  const QMetaObject *FSourceClass = nullptr;
  QPointer<QObject> FSourceObject;
  bool FModified = false;
};

/// Initialization of this unit: registers `TTesseraDesignViewModel` for creation by name (the main view model
/// creates its tabs by class name). Called by the program's start-up after `RegisterTesseraCommon`.
void InitializeDesignViewModel();
/// Finalization: forgets the class.
void FinalizeDesignViewModel();
