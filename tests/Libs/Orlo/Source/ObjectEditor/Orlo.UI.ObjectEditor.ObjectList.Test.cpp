/*
 * Checks the list editor of an object editor by driving its real widgets: grid, buttons, keys,
 * clipboard and modal forms. TListContext supplies the view models, TListEditor builds an editor
 * into a panel that only the pick list test shows, and the fixture owns the table of columns.
 * Control enters through a click, key or model write, and the result is read back from the objects
 * and the grid. Modal forms and questions block the call that opens them, so the answer is set up
 * before that call.
 */
#include "ObjectListTestClasses.h"

#include "Orlo.Button.h"
#include "Orlo.ObjectDataSet.h"
#include "Orlo.UI.ObjectEditor.ObjectList.h"

#include "DialogsTestSupport.h"
#include "TestSupport.DialogAnswerer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace ObjectListTest;

namespace {

/// Column lists with copy and paste, reordering and a pick list whose items come from the row; index-field lists
/// with copy and paste. Unbuffered unless Buffered is set.
class TListContext : public TObjectEditorContext {
public:
  // Reaches only the Columns descriptor, not those of a single column, and is read when the view
  // model is created, so set it before the context goes to a TListEditor.
  bool ReadOnly = false;
  bool Buffered = false;
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *Class) override {
    auto VM = std::make_unique<TObjectViewModel>();
    if (Class == &TTable::staticMetaObject) {
      VM->Add<TProperty>(QStringLiteral("Columns"),
                         QStringLiteral("Label=Columns,Sortable=True,AllowCopyPaste=True,AlignToClient=True") +
                             (ReadOnly ? QStringLiteral(",ReadOnly=True") : QString()));
    } else if (Class == &TIndex::staticMetaObject) {
      VM->Add<TProperty>(QStringLiteral("Fields"), QStringLiteral("Label=Fields,AllowCopyPaste=True"));
    } else if (Class == &TColumn::staticMetaObject) {
      VM->Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Label=Name,ColumnTitle=Column name"));
      VM->Add<TProperty>(QStringLiteral("NotNull"), QStringLiteral("Label=Not null,Caption=Not null"));
      auto *Affinity = VM->Add<TPickListProperty>(QStringLiteral("Affinity"), QStringLiteral("Label=Affinity"));
      Affinity->EditorType = plDropDownList;
      // Source is the row being edited. A column called name gives NAME_T and TEXT; a source that
      // is no TColumn gives ?_T and TEXT instead of a null dereference.
      Affinity->OnGetItems = [](QObject *, QObject *Source, QStringList &Items) {
        const auto *Column = qobject_cast<TColumn *>(Source);
        Items << (Column ? Column->Name().toUpper() : QStringLiteral("?")) + QStringLiteral("_T") << QStringLiteral("TEXT");
      };
      // Leaves before the buttons are switched off below, so the form of a single column keeps its
      // OK button even when the list is unbuffered. The tests that click btnOK depend on this.
      return VM;
    } else {
      return nullptr;
    }
    // Without these three buttons there is no later step to confirm, so edits go straight to the
    // source.
    if (!Buffered)
      VM->ShowOkButton = VM->ShowCancelButton = VM->ShowApplyButton = false;
    return VM;
  }
};

/// An editor of one object with a list property, built into a plain widget.
struct TListEditor {
  // The order matters: MakeObjectView creates the widgets and hands back Helper, SetSource gives
  // it the object, and the list helper and grid are looked up last. Either is null if the view has
  // no such child.
  explicit TListEditor(QObject *Source, std::shared_ptr<TListContext> AContext = std::make_shared<TListContext>())
      : Context(std::move(AContext)) {
    Panel.resize(700, 400);
    TObjectEditor::MakeObjectView(Source->metaObject(), &Panel, Context, Helper);
    Helper->SetSource(Source);
    List = Panel.findChild<TListPropertyHelper *>();
    Grid = Panel.findChild<TOrloListGrid *>();
  }
  TOrloButton *Button(const char *Name) { return Panel.findChild<TOrloButton *>(QString::fromLatin1(Name)); }
  int Column(const char *FieldName) {
    for (int Index = 0; Index < Grid->model()->columnCount(); ++Index)
      if (Grid->DataModel()->ColumnField(Index)->FieldName() == QLatin1String(FieldName))
        return Index;
    return -1;
  }
  QString Cell(int Row, const char *FieldName) { return Grid->model()->index(Row, Column(FieldName)).data().toString(); }

  std::shared_ptr<TListContext> Context;
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
  TListPropertyHelper *List = nullptr;
  TOrloListGrid *Grid = nullptr;
};

class ObjectListEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const QMetaObject *Class : {&TColumn::staticMetaObject, &TDefaultColumn::staticMetaObject,
                                     &TColumnList::staticMetaObject, &TTable::staticMetaObject,
                                     &TIndexField::staticMetaObject, &TIndexFieldList::staticMetaObject,
                                     &TIndex::staticMetaObject})
      RegisterClass(Class);
    // The clipboard outlives a test, so rows copied by an earlier one could otherwise enable
    // btnPaste.
    QGuiApplication::clipboard()->clear();
  }
  void Fill(const QStringList &Names) {
    for (const QString &Name : Names)
      Table.Columns()->Add(new TColumn(Name, Name == QLatin1String("id")));
  }

  TTable Table;
};

} // namespace

TEST_F(ObjectListEditorTest, ShowsOneRowPerObjectWithTitledColumns) {
  Fill({QStringLiteral("id"), QStringLiteral("name")});
  TListEditor Editor(&Table);
  ASSERT_NE(Editor.Grid, nullptr);
  ASSERT_NE(Editor.List, nullptr);
  EXPECT_EQ(Editor.Grid->model()->rowCount(), 2);
  EXPECT_EQ(Editor.Grid->model()->headerData(Editor.Column("Name"), Qt::Horizontal).toString(),
            QStringLiteral("Column name"));
  EXPECT_EQ(Editor.Column("RecNo"), -1); // no descriptor: hidden
  EXPECT_EQ(Editor.Cell(1, "Name"), QStringLiteral("name"));
  EXPECT_EQ(Editor.Grid->model()->index(0, Editor.Column("NotNull")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  // The format name carries the item class and its field names, RecNo included although the grid
  // hides it, so lists of different classes do not share a format.
  EXPECT_EQ(Editor.List->ClipboardFormat(),
            QStringLiteral("application/x-orlo-ORLO_TColumn_4_RecNo_Name_NotNull_Affinity"));
  // The panel is not on screen, so isVisible would be false for every child; isVisibleTo asks
  // whether the button would show along with the panel.
  EXPECT_TRUE(Editor.Button("btnMoveUp")->isVisibleTo(&Editor.Panel));
  EXPECT_TRUE(Editor.Button("btnCopy")->isVisibleTo(&Editor.Panel));

  // Changes made elsewhere reach the grid.
  Table.Columns()->Items(0)->SetName(QStringLiteral("renamed"));
  Table.Columns()->Add(new TColumn(QStringLiteral("added"), false));
  QApplication::processEvents();
  EXPECT_EQ(Editor.Cell(0, "Name"), QStringLiteral("renamed"));
  EXPECT_EQ(Editor.Grid->model()->rowCount(), 3);
}

TEST_F(ObjectListEditorTest, AddThenCancelKeepsTheListAndAddThenOkAppends) {
  Fill({QStringLiteral("id"), QStringLiteral("name")});
  TListEditor Editor(&Table);
  // Arms the handler before the click, because the click does not return until the form closes.
  // The handler therefore has to close the form itself.
  DialogsTest::WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("TColumn_Editor"));
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  Editor.Button("btnAdd")->click();
  EXPECT_EQ(Table.Names(), (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
  EXPECT_EQ(Editor.Grid->model()->rowCount(), 2);

  DialogsTest::WhenModal([](QWidget *Form) {
    Form->findChild<QLineEdit *>(QStringLiteral("Edit_Name"))->setText(QStringLiteral("created"));
    Form->findChild<TOrloButton *>(QStringLiteral("btnOK"))->click();
  });
  Editor.Button("btnAdd")->click();
  EXPECT_EQ(Table.Names(), (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created")}));
  EXPECT_EQ(Editor.Cell(2, "Name"), QStringLiteral("created"));

  // Insert puts the new object before the current one.
  Editor.Grid->ObjectDataSet()->SetRecNo(2);
  // Record numbers start at 1, so record 2 is name at index 1. The new object takes index 1, and
  // name and created move down by one.
  DialogsTest::WhenModal([](QWidget *Form) {
    Form->findChild<QLineEdit *>(QStringLiteral("Edit_Name"))->setText(QStringLiteral("inserted"));
    Form->findChild<TOrloButton *>(QStringLiteral("btnOK"))->click();
  });
  Editor.Button("btnInsert")->click();
  EXPECT_EQ(Table.Names(), (QStringList{QStringLiteral("id"), QStringLiteral("inserted"), QStringLiteral("name"),
                                        QStringLiteral("created")}));
}

// Moves b and c of a, b, c, d, e as one block: up gives b, c, a, d, e with rows 0 and 1 selected,
// and down restores the order. The selection has to follow the objects, or a second click would
// move other rows.
TEST_F(ObjectListEditorTest, MovedRowsStaySelected) {
  Fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
  TListEditor Editor(&Table);
  Editor.Grid->SelectRows({1, 2});
  Editor.List->EnableButtons();
  EXPECT_TRUE(Editor.Button("btnMoveUp")->isEnabled());
  Editor.Button("btnMoveUp")->click();
  EXPECT_EQ(Table.Names(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                                        QStringLiteral("d"), QStringLiteral("e")}));
  QApplication::processEvents();
  EXPECT_EQ(Editor.Grid->SelectedRowIndexes(), (QList<int>{0, 1}));
  EXPECT_EQ(Editor.Cell(0, "Name"), QStringLiteral("b"));
  // The first row cannot go further up.
  EXPECT_FALSE(Editor.Button("btnMoveUp")->isEnabled());
  // Calls the handler directly, past the disabled button, to show that it also refuses to move row
  // 0 by itself.
  Editor.List->MoveUpClick();
  EXPECT_EQ(Table.Names().first(), QStringLiteral("b"));
  Editor.Button("btnMoveDown")->click();
  EXPECT_EQ(Table.Names(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                        QStringLiteral("d"), QStringLiteral("e")}));
  QApplication::processEvents();
  EXPECT_EQ(Editor.Grid->SelectedRowIndexes(), (QList<int>{1, 2}));
  EXPECT_EQ(Editor.Grid->ObjectDataSet()->RecNo(), 3);
}

// Read-only here concerns the list, not the objects in it: the button panel goes, yet Enter opens
// the form of the current column and its new name is written back.
TEST_F(ObjectListEditorTest, ReadOnlyShowsNoButtonsButEnterStillModifies) {
  Fill({QStringLiteral("id")});
  auto Context = std::make_shared<TListContext>();
  Context->ReadOnly = true;
  TListEditor Editor(&Table, Context);
  EXPECT_TRUE(Editor.Panel.findChild<QWidget *>(QStringLiteral("ButtonPanel_Columns"))->isHidden());
  DialogsTest::WhenModal([](QWidget *Form) {
    Form->findChild<QLineEdit *>(QStringLiteral("Edit_Name"))->setText(QStringLiteral("key"));
    Form->findChild<TOrloButton *>(QStringLiteral("btnOK"))->click();
  });
  QTest::keyClick(Editor.Grid, Qt::Key_Return);
  EXPECT_EQ(Table.Names(), QStringList{QStringLiteral("key")});
  EXPECT_EQ(Editor.Cell(0, "Name"), QStringLiteral("key"));
}

TEST_F(ObjectListEditorTest, KeysAddOnTheLastRowAndDeleteAfterAsking) {
  Fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  TListEditor Editor(&Table);
  TestSupport::TDialogAnswerer Answers;
  // Down moves on inside the list; on the last row it opens the editor of a new item.
  Editor.Grid->setCurrentIndex(Editor.Grid->model()->index(1, 0));
  QTest::keyClick(Editor.Grid, Qt::Key_Down);
  EXPECT_EQ(Editor.Grid->ObjectDataSet()->RecNo(), 3);
  // The count stays at 3 whether the form was cancelled or never opened, so the flag is what
  // proves that it opened.
  bool Shown = false;
  DialogsTest::WhenModal([&Shown](QWidget *Form) {
    Shown = true;
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  QTest::keyClick(Editor.Grid, Qt::Key_Down);
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Table.Columns()->Count(), 3);

  // The answer is queued before the key press, since the question is asked and answered inside it.
  Answers.AnswerMessage(mrNo);
  Editor.Grid->SelectRows({0, 2});
  QTest::keyClick(Editor.Grid, Qt::Key_Delete);
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(Answers.Questions[0].Text, QStringLiteral("Delete the 2 selected records?"));
  EXPECT_EQ(Table.Columns()->Count(), 3);
  Answers.AnswerMessage(mrYes);
  // The refused deletion left rows 0 and 2 selected, so this removes the same two and only b
  // remains.
  QTest::keyClick(Editor.Grid, Qt::Key_Delete);
  EXPECT_EQ(Table.Names(), QStringList{QStringLiteral("b")});
  Answers.AnswerMessage(mrYes);
  Editor.Button("btnDelete")->click();
  EXPECT_EQ(Answers.Questions.back().Text, QStringLiteral("Delete record?"));
  EXPECT_EQ(Table.Columns()->Count(), 0);
  Editor.List->EnableButtons();
  EXPECT_FALSE(Editor.Button("btnDelete")->isEnabled());
  EXPECT_FALSE(Editor.Button("btnModify")->isEnabled());
}

TEST_F(ObjectListEditorTest, CheckBoxWritesAtOnceAndARefusedValueIsCancelled) {
  Fill({QStringLiteral("id"), QStringLiteral("name")});
  TListEditor Editor(&Table);
  TestSupport::TDialogAnswerer Answers;
  QAbstractItemModel *Model = Editor.Grid->model();
  const int NotNull = Editor.Column("NotNull");
  EXPECT_TRUE(Model->flags(Model->index(1, NotNull)).testFlag(Qt::ItemIsUserCheckable));
  EXPECT_TRUE(Model->setData(Model->index(1, NotNull), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(Table.Columns()->Items(1)->NotNull());

  Answers.AnswerMessage(mrOk);
  EXPECT_FALSE(Model->setData(Model->index(0, NotNull), Qt::Unchecked, Qt::CheckStateRole));
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(Answers.Questions[0].Text, QStringLiteral("The key column cannot allow nulls"));
  EXPECT_EQ(Answers.Questions[0].Kind, mtError);
  TBaseObjectDataSet *DataSet = Editor.Grid->ObjectDataSet();
  // The failed edit is cancelled, not left pending; a data set still in edit state would hold on
  // to the refused value.
  EXPECT_EQ(DataSet->State(), dsBrowse);
  EXPECT_TRUE(Table.Columns()->Items(0)->NotNull());
  DataSet->SetRecNo(1);
  EXPECT_TRUE(DataSet->FieldByName(QStringLiteral("NotNull"))->AsBoolean());
  QApplication::processEvents();
  EXPECT_EQ(Model->index(0, NotNull).data(Qt::CheckStateRole).toInt(), Qt::Checked);

  // A text cell goes the same way.
  EXPECT_TRUE(Model->setData(Model->index(1, Editor.Column("Name")), QStringLiteral("title"), Qt::EditRole));
  EXPECT_EQ(Table.Columns()->Items(1)->Name(), QStringLiteral("title"));
}

TEST_F(ObjectListEditorTest, PickListOffersValuesComputedFromTheRow) {
  Fill({QStringLiteral("id"), QStringLiteral("name")});
  TListEditor Editor(&Table);
  TestSupport::TDialogAnswerer Answers;
  Editor.Panel.show();
  QApplication::processEvents(); // the rows the binding scheduled are read before a cell is edited
  const QModelIndex Cell = Editor.Grid->model()->index(1, Editor.Column("Affinity"));
  Editor.Grid->setCurrentIndex(Cell);
  Editor.Grid->edit(Cell);
  auto *Combo = Editor.Grid->findChild<QComboBox *>(QStringLiteral("PickList"));
  ASSERT_NE(Combo, nullptr);
  EXPECT_FALSE(Combo->isEditable());
  QStringList Items;
  for (int Index = 0; Index < Combo->count(); ++Index)
    Items << Combo->itemText(Index);
  // The first item comes from the name of row 1, which shows that the supplier got the edited row;
  // row 0 would give ID_T.
  EXPECT_EQ(Items, (QStringList{QStringLiteral("NAME_T"), QStringLiteral("TEXT")}));
  Combo->setCurrentIndex(1);
  // Commits the choice as the view would when the cell editor closes. Calling the delegate
  // directly avoids depending on focus.
  Editor.Grid->itemDelegate()->setModelData(Combo, Editor.Grid->model(), Cell);
  EXPECT_EQ(Table.Columns()->Items(1)->Affinity(), QStringLiteral("TEXT"));
}

TEST_F(ObjectListEditorTest, RowsGoThroughTheClipboardOnlyBetweenListsOfOneKind) {
  Fill({QStringLiteral("id"), QStringLiteral("name")});
  TTable Other;
  TIndex Index;
  TListEditor From(&Table);
  TListEditor To(&Other);
  TListEditor Fields(&Index);
  From.Grid->SelectRows({1});
  From.Button("btnCopy")->click();
  // The text form holds the visible columns parted by tabs: name, False and an empty affinity,
  // hence the tab at the end. RecNo is left out.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("name\tFalse\t"));
  To.List->EnableButtons();
  Fields.List->EnableButtons();
  EXPECT_TRUE(To.Button("btnPaste")->isEnabled());
  EXPECT_FALSE(Fields.Button("btnPaste")->isEnabled());
  // Pasting does not use up the clipboard and does not reject a name already in the list, so two
  // clicks add two columns called name.
  To.Button("btnPaste")->click();
  To.Button("btnPaste")->click();
  EXPECT_EQ(Other.Names(), (QStringList{QStringLiteral("name"), QStringLiteral("name")}));
  EXPECT_NE(Other.Columns()->Items(0), Table.Columns()->Items(1));
  EXPECT_EQ(To.Grid->model()->rowCount(), 2);
  // Skips the disabled button: even when called directly, the paste finds no data under this
  // list's format and adds 0 rows.
  EXPECT_EQ(Fields.Grid->PasteData(Fields.List->ClipboardFormat()), 0);

  // Data offered under the list's type by anyone else is checked: a descendant is taken, another class refused.
  const auto Offer = [&](const QString &Type) {
    // The first object is acceptable in every case and only the class of the second varies, so a
    // refusal also shows what becomes of the good object ahead of it.
    const QString Json = QStringLiteral("{\"ItemClass\":\"TColumn\",\"Objects\":[{\"Type\":\"TColumn\",\"Value\":"
                                        "{\"Name\":\"ok\"}},{\"Type\":\"%1\",\"Value\":{\"Name\":\"x\"}}]}")
                             .arg(Type);
    auto *Data = new QMimeData;
    Data->setData(To.List->ClipboardFormat(), Json.toUtf8());
    QGuiApplication::clipboard()->setMimeData(Data);
  };
  Offer(QStringLiteral("TDefaultColumn"));
  To.Button("btnPaste")->click();
  EXPECT_EQ(Other.Names(), (QStringList{QStringLiteral("name"), QStringLiteral("name"), QStringLiteral("ok"),
                                        QStringLiteral("x")}));
  TestSupport::TDialogAnswerer Answers;
  // TIndexField is registered but is no column; TNoSuchClass is not registered at all. Both get
  // the same message.
  for (const QString &Type : {QStringLiteral("TIndexField"), QStringLiteral("TNoSuchClass")}) {
    SCOPED_TRACE(Type.toStdString());
    Offer(Type);
    Answers.AnswerMessage(mrOk);
    To.Button("btnPaste")->click();
    EXPECT_EQ(Answers.Questions.back().Text,
              QStringLiteral("Cannot paste objects of class %1 into a list of TColumn objects").arg(Type));
    // Four columns were there before. The valid object named ok is not added either, so a paste is
    // taken whole or not at all.
    EXPECT_EQ(Other.Columns()->Count(), 4);
  }
}

TEST_F(ObjectListEditorTest, BufferedEditorAppliesTheEditedList) {
  Fill({QStringLiteral("id"), QStringLiteral("name")});
  auto Context = std::make_shared<TListContext>();
  Context->Buffered = true;
  TListEditor Editor(&Table, Context);
  ASSERT_TRUE(Editor.Helper->Buffered());
  TestSupport::TDialogAnswerer Answers;
  Answers.AnswerMessage(mrYes);
  // Nothing was selected, so the current record goes, which is the first one, id. It leaves the
  // buffer's list only, and the table keeps its 2 columns until Apply.
  Editor.Button("btnDelete")->click();
  EXPECT_EQ(Table.Columns()->Count(), 2);
  EXPECT_TRUE(Editor.Panel.findChild<TOrloButton *>(QStringLiteral("btnApply"))->isEnabled());
  Editor.Helper->Apply();
  EXPECT_EQ(Table.Names(), QStringList{QStringLiteral("name")});
}

TEST_F(ObjectListEditorTest, TheEditedObjectMayGoFirst) {
  auto Source = std::make_unique<TTable>();
  Source->Columns()->Add(new TColumn(QStringLiteral("a"), false));
  TListEditor Editor(Source.get());
  EXPECT_EQ(Editor.Grid->model()->rowCount(), 1);
  // From here the grid must not read the freed table. The events run next let the editor finish
  // closing its data set, which leaves it inactive with 0 rows.
  Source.reset();
  QApplication::processEvents();
  EXPECT_FALSE(Editor.Grid->ObjectDataSet()->Active());
  EXPECT_EQ(Editor.Grid->model()->rowCount(), 0);
}
