/*
 * Checks how view models get their views and how a list of them keeps one selection. A factory is
 * registered for one view model class; creating a view finds it by exact class, has it make a
 * container, stores that in FViewContainer and has it bind the two, passing along the first main
 * view model seen. The registry is global, so the fixture sets it up and tears it down around each
 * test. TViewModelList keeps its own Selected in step with the flags of its items, whichever side
 * is changed.
 */
#include "Orlo.UI.ViewModel.h"

#include "BindingTestSupport.h"

#include "Orlo.UI.ViewFactory.h"

#include "Orlo.System.Rtti.h"

#include "Platform.Interfaces.h"

#include <gtest/gtest.h>

#include <memory>

namespace ViewModelTest {

class TChildViewModel : public TViewModel {
  Q_OBJECT
public:
  // Q_INVOKABLE makes the constructor callable through the meta-object. CreateViewModelAndView
  // needs that, as it is given only a QMetaObject.
  Q_INVOKABLE explicit TChildViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

// Exists to show that a factory registered for the base class is not used for a descendant.
class TDerivedViewModel : public TChildViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDerivedViewModel(QObject *Parent = nullptr) : TChildViewModel(Parent) {}
};

// The class info belongs to the meta-object, so the mark can be read without creating an instance.
class TMainViewModel : public TViewModel {
  Q_OBJECT
  Q_CLASSINFO("IsMainViewModel", "True")
public:
  Q_INVOKABLE explicit TMainViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

class TSplashViewModel : public TViewModel {
  Q_OBJECT
  Q_CLASSINFO("IsSplashScreen", "True")
public:
  Q_INVOKABLE explicit TSplashViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

// Counts its living instances, which lets a test see that an object created and then rejected was
// also destroyed.
class TNotAViewModel : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TNotAViewModel(QObject *Parent = nullptr) : QObject(Parent) { ++Alive; }
  ~TNotAViewModel() override { --Alive; }
  static inline int Alive = 0;
};

/// Records what the registry hands to it; the containers it makes are owned by the test.
struct TCalls {
  // The two lists run in parallel: entries at the same index come from the same bind call.
  QList<TViewModel *> ViewModels;
  QList<TViewModel *> MainViewModels;
  std::vector<std::unique_ptr<QObject>> Containers;
};

// Every view model class gets its own instance and its own call record from this template, so the
// records for child and main view models do not mix.
template <typename VM> class TFactory : public TViewFactory {
public:
  // The static instance outlives the registry's use of its address, and the fixed address lets
  // tests compare the result of a lookup directly.
  static const TViewFactory *Class() {
    static const TFactory Instance;
    return &Instance;
  }
  static TCalls &Calls() {
    static TCalls Instance;
    return Instance;
  }
  const QMetaObject *ViewModelClass() const override { return &VM::staticMetaObject; }
  // The interface methods are const and the instance is shared, so what they record goes into the
  // static TCalls and not into members.
  QObject *CreateViewContainer(TViewModel *) const override {
    Calls().Containers.push_back(std::make_unique<QObject>());
    return Calls().Containers.back().get();
  }
  void BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel, QObject *) const override {
    Calls().ViewModels.append(ViewModel);
    Calls().MainViewModels.append(MainViewModel);
  }
};

class ViewFactoryTest : public ::testing::Test {
protected:
  // The call records are static and outlive a test, so they are cleared here, which also frees the
  // containers of the test before. The registry has to start empty too: the tests register the
  // same child factory again, which would otherwise raise "already registered".
  ViewFactoryTest() {
    InitializeViewFactories();
    TFactory<TChildViewModel>::Calls() = {};
    TFactory<TMainViewModel>::Calls() = {};
    RegisterClass<TChildViewModel>();
    RegisterClass<TNotAViewModel>();
  }
  ~ViewFactoryTest() override {
    FinalizeViewFactories();
    UnregisterClass(&TChildViewModel::staticMetaObject);
    UnregisterClass(&TNotAViewModel::staticMetaObject);
  }
};

} // namespace ViewModelTest

using namespace ViewModelTest;
using BindingTest::RaisedMessage;

TEST_F(ViewFactoryTest, AFactoryServesExactlyItsClassOnce) {
  TViewFactory::RegisterViewFactoryClass(TFactory<TChildViewModel>::Class());
  EXPECT_EQ(RaisedMessage([] { TViewFactory::RegisterViewFactoryClass(TFactory<TChildViewModel>::Class()); }),
            QStringLiteral("View factory already registered for TChildViewModel"));
  EXPECT_EQ(TViewFactory::GetViewFactoryClass(&TChildViewModel::staticMetaObject), TFactory<TChildViewModel>::Class());
  EXPECT_EQ(TViewFactory::GetViewFactoryClass(&TDerivedViewModel::staticMetaObject), nullptr);

  TDerivedViewModel Derived;
  QObject Container;
  EXPECT_EQ(RaisedMessage([&] { TViewFactory::InitializeView(&Derived, &Container); }),
            QStringLiteral("View factory class not found for TDerivedViewModel"));
  // The container is stored before the factory is looked up, so it stays set although the call
  // raises.
  EXPECT_EQ(Derived.FViewContainer, &Container);
  EXPECT_EQ(RaisedMessage([&] { TViewFactory::CreateView(&Derived); }),
            QStringLiteral("View factory class not found for TDerivedViewModel"));
}

TEST_F(ViewFactoryTest, TheFirstMainViewModelWins) {
  TViewFactory::RegisterViewFactoryClass(TFactory<TMainViewModel>::Class());
  TViewFactory::RegisterViewFactoryClass(TFactory<TChildViewModel>::Class());
  TChildViewModel Child;
  TViewFactory::CreateView(&Child);
  // A child view may be created before any main view model exists; its binding then receives null.
  EXPECT_EQ(TFactory<TChildViewModel>::Calls().MainViewModels.last(), nullptr);

  // Held by pointer so that it can be destroyed in the middle of the test.
  auto First = std::make_unique<TMainViewModel>();
  TMainViewModel Second;
  TViewFactory::CreateView(First.get());
  TViewFactory::CreateView(&Second);
  TViewFactory::CreateView(&Child);
  const TCalls &Main = TFactory<TMainViewModel>::Calls();
  // Binding Second also receives First as the main view model, hence the same pointer twice. The
  // child view created afterwards gets First as well.
  EXPECT_EQ(Main.MainViewModels, QList<TViewModel *>({First.get(), First.get()}));
  EXPECT_EQ(TFactory<TChildViewModel>::Calls().MainViewModels.last(), First.get());
  EXPECT_EQ(First->FViewContainer, Main.Containers.front().get());

  // A destroyed main view model is never handed out.
  First.reset();
  EXPECT_EQ(TViewFactory::MainViewModel(), nullptr);
}

TEST_F(ViewFactoryTest, CreateViewModelAndViewFreesWhatIsNotAViewModel) {
  TViewFactory::RegisterViewFactoryClass(TFactory<TChildViewModel>::Class());
  std::unique_ptr<TViewModel> ViewModel;
  QObject *View = nullptr;
  CreateViewModelAndView(&TChildViewModel::staticMetaObject, ViewModel, View);
  ASSERT_NE(ViewModel, nullptr);
  EXPECT_EQ(ViewModel->metaObject(), &TChildViewModel::staticMetaObject);
  EXPECT_EQ(View, ViewModel->FViewContainer);

  std::unique_ptr<TViewModel> Other;
  // The object is built before the cast to TViewModel fails. The count of 0 shows that it was
  // freed, and Other must remain null.
  EXPECT_THROW(CreateViewModelAndView(&TNotAViewModel::staticMetaObject, Other, View), EInvalidCast);
  EXPECT_EQ(TNotAViewModel::Alive, 0);
  EXPECT_EQ(Other, nullptr);
}

TEST(ViewModel, MarksAndTitleNotifications) {
  EXPECT_TRUE(TViewModel::IsMainViewModel(&TMainViewModel::staticMetaObject));
  EXPECT_FALSE(TViewModel::IsMainViewModel(&TChildViewModel::staticMetaObject));
  EXPECT_TRUE(TViewModel::IsSplashScreen(&TSplashViewModel::staticMetaObject));
  EXPECT_FALSE(TViewModel::IsSplashScreen(&TViewModel::staticMetaObject));

  TViewModel Model;
  QStringList Names;
  QObject Observer;
  Model.AddObserver(
      TPropertyChangedEvent(&Observer, &Observer, [&](QObject *, const QString &Name) { Names << Name; }));
  // Of the three writes the second is equal and silent. "TITLE" differs from "Title" in case only
  // and still counts as a change, so two announcements remain.
  Model.SetTitle(QStringLiteral("Title"));
  Model.SetTitle(QStringLiteral("Title"));
  Model.SetTitle(QStringLiteral("TITLE"));
  EXPECT_EQ(Names, QStringList({QStringLiteral("Title"), QStringLiteral("Title")}));
}

namespace {

// A two-item list with a recorder. The observer is added last, so filling the list is not
// recorded. A and B are handed to the list and are not deleted here.
struct TListFixture {
  TListFixture() {
    A = new TViewModel;
    B = new TViewModel;
    List.Add(A);
    List.Add(B);
    List.AddObserver(TPropertyChangedEvent(&Observer, &Observer, [this](QObject *Sender, const QString &Name) {
      // Observers of the list are told that the list changed, not which item caused it.
      EXPECT_EQ(Sender, &List);
      Names << Name;
    }));
  }
  TViewModelList List;
  TViewModel *A = nullptr;
  TViewModel *B = nullptr;
  QObject Observer;
  QStringList Names;
};

} // namespace

TEST(ViewModelList, SelectingBDeselectsAAndNotifiesOnce) {
  TListFixture F;
  F.A->SetSelected(true);
  EXPECT_EQ(F.List.Selected(), F.A);
  F.Names.clear();
  F.B->SetSelected(true);
  EXPECT_FALSE(F.A->Selected());
  EXPECT_EQ(F.List.Selected(), F.B);
  // Two flags change, A to false and B to true, but the list must announce its new selection once
  // only.
  EXPECT_EQ(F.Names, QStringList({QStringLiteral("Selected")}));

  F.Names.clear();
  // The other direction: writing to the list has to update the flags of both items.
  F.List.SetSelected(F.A);
  EXPECT_TRUE(F.A->Selected());
  EXPECT_FALSE(F.B->Selected());
  EXPECT_EQ(F.Names, QStringList({QStringLiteral("Selected")}));
}

TEST(ViewModelList, SelectionFollowsDeselectionRemovalAndNull) {
  TListFixture F;
  F.B->SetSelected(true);
  F.B->SetSelected(false);
  EXPECT_EQ(F.List.Selected(), nullptr);

  F.B->SetSelected(true);
  // Null is a valid value and clears the flag of the item selected before.
  F.List.SetSelected(nullptr);
  EXPECT_FALSE(F.A->Selected());
  EXPECT_FALSE(F.B->Selected());

  auto *C = new TViewModel;
  F.List.Add(C);
  EXPECT_EQ(F.List.Selected(), nullptr);
  C->SetSelected(true);
  EXPECT_EQ(F.List.Selected(), C);
  // Removing the selected item must also drop it from Selected, or the list would keep pointing to
  // an item it no longer holds.
  F.List.Remove(C);
  EXPECT_EQ(F.List.Selected(), nullptr);
  F.A->SetSelected(true);
  // Index 0 is A, the first item added, so removal by index follows the same rule as removal by
  // pointer.
  F.List.Delete(0);
  EXPECT_EQ(F.List.Selected(), nullptr);
}

#include "Orlo.UI.ViewModel.Test.moc"
