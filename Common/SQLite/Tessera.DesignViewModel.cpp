/*
 * Keeps three designers in step with one selection and sums up their state. A new source object
 * first sets the class, which decides the visible designer, and is then handed to all three.
 * Changes flow back through one observer, which recomputes the title and the modified flag from
 * the designers instead of tracking who changed. The shared visiting order decides which designer
 * wins when several qualify.
 */
#include "Tessera.DesignViewModel.h"

#include "Orlo.Localization.h"
#include "Orlo.System.Rtti.h"

// The designers have unrelated pointer types here, so Call must be generic. Its last answer is
// ignored because no designer follows.
template <typename F> void TTesseraDesignViewModel::ForEachDesigner(F &&Call) const {
  if (Call(FTableDesignViewModel.get()))
    return;
  if (Call(FViewDesignViewModel.get()))
    return;
  Call(FVirtualTableDesignViewModel.get());
}

TTesseraDesignViewModel::TTesseraDesignViewModel(QObject *Parent)
    : TViewModel(Parent) {
  // Creation order: table designer, virtual-table designer, view designer.
  FTableDesignViewModel = std::make_unique<TTesseraTableDesignViewModel>();
  FVirtualTableDesignViewModel = std::make_unique<TTesseraVirtualTableDesignViewModel>();
  FViewDesignViewModel = std::make_unique<TTesseraViewDesignViewModel>();
  FTableDesignViewModel->AddObserver(TPropertyChangedEvent(this, &TTesseraDesignViewModel::ChildChanged));
  FVirtualTableDesignViewModel->AddObserver(TPropertyChangedEvent(this, &TTesseraDesignViewModel::ChildChanged));
  FViewDesignViewModel->AddObserver(TPropertyChangedEvent(this, &TTesseraDesignViewModel::ChildChanged));
  UpdateTitle();
}

TTesseraDesignViewModel::~TTesseraDesignViewModel() {
  // Observers go before any designer is freed: a notification during the teardown would make
  // ChildChanged visit designers that are already gone.
  const TPropertyChangedEvent Observer(this, &TTesseraDesignViewModel::ChildChanged);
  FTableDesignViewModel->RemoveObserver(Observer);
  FVirtualTableDesignViewModel->RemoveObserver(Observer);
  FViewDesignViewModel->RemoveObserver(Observer);
  // Freeing order: virtual-table designer, table designer, view designer.
  FVirtualTableDesignViewModel.reset();
  FTableDesignViewModel.reset();
  FViewDesignViewModel.reset();
}

void TTesseraDesignViewModel::SetSourceObject(QObject *Value) {
  if (FSourceObject.data() == Value)
    return;
  FSourceObject = Value;
  // Moving between two objects of the same class returns early in there, so visibility stays as it
  // is and only the objects below change.
  SetSourceClass(Value ? Value->metaObject() : nullptr);
  ForEachDesigner([Value](auto *Designer) {
    Designer->SetCurrentObject(Value);
    return false;
  });
  NotifyPropertyChanged(QStringLiteral("SourceObject"));
}

void TTesseraDesignViewModel::SetSourceClass(const QMetaObject *Value) {
  if (FSourceClass == Value)
    return;
  FSourceClass = Value;
  NotifyPropertyChanged(QStringLiteral("SourceClass"));
  // The matching designer shows before the others hide, so the tab never shows no designer in between.
  ForEachDesigner([Value](auto *Designer) {
    // Class descriptions are compared by address, so an object of a derived class matches no
    // designer of its base class.
    if (Value == nullptr || Designer->SourceClass() != Value)
      return false;
    Designer->SetVisible(true);
    return true;
  });
  // Visits all three, so the one just shown is set visible again. With a null class all are
  // hidden.
  ForEachDesigner([Value](auto *Designer) {
    Designer->SetVisible(Value != nullptr && Designer->SourceClass() == Value);
    return false;
  });
}

void TTesseraDesignViewModel::SetModified(bool Value) {
  if (AssignField(FModified, Value))
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TTesseraDesignViewModel::ResetTab() {
  ForEachDesigner([](auto *Designer) {
    if (!Designer->Visible())
      return false;
    Designer->ResetTab();
    return true;
  });
}

void TTesseraDesignViewModel::ChildChanged(QObject *Sender, const QString &PropertyName) {
  Q_UNUSED(Sender);
  Q_UNUSED(PropertyName);
  UpdateTitle();
  bool AnyModified = false;
  ForEachDesigner([&AnyModified](auto *Designer) {
    // Hidden designers do not count: a modified table designer that is not visible leaves the
    // result false.
    AnyModified = AnyModified || (Designer->Modified() && Designer->Visible());
    return false;
  });
  SetModified(AnyModified);
}

void TTesseraDesignViewModel::UpdateTitle() {
  QString Title = Res(QStringLiteral("Design"));
  ForEachDesigner([&Title](auto *Designer) {
    // The choice goes by source, not visibility: the first designer with one gives the title, and
    // "Design" stays when none has.
    if (Designer->Source() == nullptr)
      return false;
    Title = Designer->Title();
    return true;
  });
  SetTitle(Title);
}

void InitializeDesignViewModel() { RegisterClass<TTesseraDesignViewModel>(); }

void FinalizeDesignViewModel() { UnregisterClass(&TTesseraDesignViewModel::staticMetaObject); }
