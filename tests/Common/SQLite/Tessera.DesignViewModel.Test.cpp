// The Design tab's view model: the designer of the selection's class shows before the others hide, the tab's
// Modified counts only the visible designer, and the reset goes to the visible designer.
#include "Tessera.DesignViewModel.h"

#include "DesignViewModel.TestSupport.h"

#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

namespace {

using DesignTest::Settle;
using DesignTest::TDesignDb;

// Listens to the designers in two ways. Event() feeds Log with one entry for each change of
// "Visible", in the order the changes arrive, and Reset() counts the reset notifications it is
// wired to. Because the log keeps order, a test can tell "shown, then hidden" from the reverse.
class TVisibility : public QObject {
public:
  TPropertyChangedEvent Event() { return TPropertyChangedEvent(this, &TVisibility::Heard); }
  QStringList Log;
  int Resets = 0;
  void Reset(QObject *) { ++Resets; }

private:
  // The new state is read back from the sender through its "Visible" property, so an entry such as
  // "view+" is the sender's object name plus its state at the moment of the notification. Changes
  // of other properties are ignored.
  void Heard(QObject *Sender, const QString &Name) {
    if (Name == QLatin1String("Visible"))
      Log.append(Sender->objectName() + (Sender->property("Visible").toBool() ? QStringLiteral("+")
                                                                                : QStringLiteral("-")));
  }
};

TEST(DesignViewModel, ShowsTheDesignerOfTheSelection) {
  TDesignDb Design(QStringLiteral("create table t(a); create view v as select a from t;"
                                  "create virtual table docs using fts5(body);"));
  TSQLiteViewInfo *View = Design.View(QStringLiteral("v"));
  TSQLiteVirtualTableInfo *Docs = Design.VirtualTable(QStringLiteral("docs"));
  TTesseraDesignViewModel Tab;
  TTesseraViewDesignViewModel *ViewDesigner = Tab.ViewDesignViewModel();
  TTesseraVirtualTableDesignViewModel *TableDesigner = Tab.VirtualTableDesignViewModel();
  // The object names become the labels in the log, so they have to be set before the first
  // notification.
  ViewDesigner->setObjectName(QStringLiteral("view"));
  TableDesigner->setObjectName(QStringLiteral("vtab"));
  TVisibility Heard;
  ViewDesigner->AddObserver(Heard.Event());
  TableDesigner->AddObserver(Heard.Event());
  EXPECT_EQ(Tab.Title(), QStringLiteral("Design"));
  EXPECT_FALSE(ViewDesigner->Visible());
  EXPECT_FALSE(TableDesigner->Visible());

  // Only the matching designer gets the view as its Source, while the other still learns of it as
  // CurrentObject. The log holds "view+" alone: the virtual table designer was already hidden, so
  // no "vtab-" is reported.
  Tab.SetSourceObject(View);
  EXPECT_EQ(Tab.SourceClass(), &TSQLiteViewInfo::staticMetaObject);
  EXPECT_EQ(ViewDesigner->Source(), View);
  EXPECT_EQ(TableDesigner->Source(), nullptr);
  EXPECT_EQ(TableDesigner->CurrentObject(), View);
  EXPECT_EQ(Heard.Log, QStringList{QStringLiteral("view+")});

  Heard.Log.clear();
  Tab.SetSourceObject(Docs);
  EXPECT_EQ(Heard.Log, QStringList({QStringLiteral("vtab+"), QStringLiteral("view-")}))
      << "the matching designer shows before the other hides";
  EXPECT_EQ(ViewDesigner->Source(), nullptr);
  EXPECT_EQ(TableDesigner->Source(), Docs);
  EXPECT_EQ(Tab.Title(), QStringLiteral("Design"));

  // Modified counts while its designer is visible.
  auto Target = CloneObjectAs(Docs);
  // The edit is made on a clone, so Docs keeps its single fts5 argument "body" while the target
  // now has two lines. Settle() comes before Modified is checked, since the state is expected only
  // once pending work has run.
  TableDesigner->SetTarget(Target.get());
  Target->SetModuleArguments(QStringLiteral("body\nmore"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(TableDesigner->Modified());
  EXPECT_TRUE(Tab.Modified());

  // Reset goes to the visible designer only.
  TVisibility Resets;
  // Two separate counters, one for each designer, show which of them a reset reached.
  ViewDesigner->SetOnResetTab(TNotifyEvent(&Resets, &TVisibility::Reset));
  TableDesigner->SetOnResetTab(TNotifyEvent(&Heard, &TVisibility::Reset));
  Tab.ResetTab();
  EXPECT_EQ(Heard.Resets, 1);
  EXPECT_EQ(Resets.Resets, 0);

  // A new view: no object, the view class; the edited virtual table is hidden and no longer counts.
  Tab.SetSourceObject(nullptr);
  // Clearing the object clears the class too. Setting the class alone afterwards is enough to show
  // the view designer, with no source object behind it.
  EXPECT_EQ(Tab.SourceClass(), nullptr);
  EXPECT_FALSE(ViewDesigner->Visible());
  EXPECT_FALSE(TableDesigner->Visible());
  EXPECT_FALSE(Tab.Modified());
  Tab.SetSourceClass(&TSQLiteViewInfo::staticMetaObject);
  EXPECT_TRUE(ViewDesigner->Visible());
  EXPECT_FALSE(TableDesigner->Visible());
  Tab.ResetTab();
  EXPECT_EQ(Resets.Resets, 1);

  // Nothing of a designer's kind (the model itself): every designer hidden, reset goes nowhere.
  Tab.SetSourceObject(Design.Model.get());
  EXPECT_FALSE(ViewDesigner->Visible());
  EXPECT_FALSE(TableDesigner->Visible());
  Tab.ResetTab();
  // The total stays at the two earlier resets, one for each designer (1 + 1).
  EXPECT_EQ(Resets.Resets + Heard.Resets, 2);
  EXPECT_EQ(Tab.Title(), QStringLiteral("Design"));

  // Heard is declared after Tab and so is destroyed first; its observers are taken off while it
  // still exists.
  ViewDesigner->RemoveObserver(Heard.Event());
  TableDesigner->RemoveObserver(Heard.Event());
}

TEST(DesignViewModel, TheTableDesignerComesFirst) {
  TDesignDb Design(QStringLiteral("create table t(a); create view v as select a from t;"));
  TBaseTableInfo *Found = nullptr;
  ASSERT_TRUE(Design.Model->FindTable(QStringLiteral("t"), Found));
  auto *Table = qobject_cast<TSQLiteTableInfo *>(Found);
  ASSERT_NE(Table, nullptr);
  TTesseraDesignViewModel Tab;
  TTesseraTableDesignViewModel *TableDesigner = Tab.TableDesignViewModel();
  TableDesigner->setObjectName(QStringLiteral("table"));
  Tab.ViewDesignViewModel()->setObjectName(QStringLiteral("view"));
  // Starting on the view gives the switch a designer to hide. The observers are added only
  // afterwards, so this first showing stays out of the log.
  Tab.SetSourceObject(Design.View(QStringLiteral("v")));
  TVisibility Heard;
  TableDesigner->AddObserver(Heard.Event());
  Tab.ViewDesignViewModel()->AddObserver(Heard.Event());

  Tab.SetSourceObject(Table);
  EXPECT_EQ(Heard.Log, QStringList({QStringLiteral("table+"), QStringLiteral("view-")}));
  EXPECT_EQ(TableDesigner->Source(), Table);
  EXPECT_EQ(Tab.ViewDesignViewModel()->Source(), nullptr);
  // Here the tab takes its title from the table designer, unlike the fixed "Design" seen with
  // views and virtual tables.
  EXPECT_EQ(Tab.Title(), TableDesigner->Title());

  TableDesigner->RemoveObserver(Heard.Event());
  Tab.ViewDesignViewModel()->RemoveObserver(Heard.Event());
}

} // namespace
