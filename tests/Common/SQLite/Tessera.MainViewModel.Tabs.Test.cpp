// The main view model with the real Design tab and the real settings object: the tabs it makes by class name.
#include "Tessera.DesignViewModel.h"

#include "Orlo.System.Rtti.h"
#include "Tessera.FileAssociations.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.Settings.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MainViewModelTabs, TheSixthTabIsTheRealDesignTab) {
  QTemporaryDir Data;
  // Set before any initializer runs, so that whatever is looked up under the user's data directory
  // lands in the temporary one.
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", Data.path().toUtf8());
  InitializeFileAssociations();
  InitializeMetadataList();
  InitializeMainViewModel();
  InitializeDesignViewModel();
  InitializeTesseraSettings();
  {
    // The inner scope destroys the view model before the finalizers below run.
    TTesseraMainViewModel ViewModel;
    ASSERT_EQ(ViewModel.ViewModels()->Count(), 9);
    QStringList Classes;
    for (const TViewModel *Tab : *ViewModel.ViewModels())
      Classes << ClassName(Tab);
    // Index 5 counts from zero, hence the sixth tab. The cast on the next line checks the actual
    // type, which a matching class name alone would not prove.
    EXPECT_EQ(Classes.indexOf(QStringLiteral("TTesseraDesignViewModel")), 5);
    EXPECT_NE(qobject_cast<TTesseraDesignViewModel *>(ViewModel.ViewModels()->Items(5)), nullptr);
    EXPECT_EQ(Classes.last(), QStringLiteral("TTesseraScriptingViewModel"));
  }
  FinalizeTesseraSettings();
  FinalizeDesignViewModel();
  FinalizeMainViewModel();
  FinalizeFileAssociations();
}
