/*
 * Checks the dialog that pairs source fields with destination fields. The fixture builds two small
 * datasets, and Map opens the dialog through its service, runs a given action on the form and
 * returns whether it was confirmed. The action works on the live form, with its grid, buttons and
 * mapping dataset. The field lists passed by reference are compared after the dialog has closed.
 */
#include "Orlo.UI.MapFields.Vcl.h"

#include "DialogsTestSupport.h"

#include "Orlo.Button.h"

#include "Orlo.MemDataSet.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace DialogsTest;

namespace {
// A spec with just a name describes a visible data field; the other two members are needed only
// for fields that the dialog should leave out.
struct TFieldSpec {
  const char *Name;
  bool Visible = true;
  TFieldKind Kind = fkData;
};

/// A dataset whose fields are made in code (it need not be open to be mapped).
std::unique_ptr<TDLMemDataSet> MakeFields(const std::vector<TFieldSpec> &Specs) {
  auto DataSet = std::make_unique<TDLMemDataSet>();
  for (const TFieldSpec &Spec : Specs) {
    auto Field = std::make_unique<TStringField>();
    Field->SetFieldName(QString::fromLatin1(Spec.Name));
    Field->SetVisible(Spec.Visible);
    Field->SetFieldKind(Spec.Kind);
    // The dataset takes over ownership of the field here, so every property has to be set before
    // this line.
    DataSet->Fields().Add(std::move(Field));
  }
  return DataSet;
}

/// The mapping rows as "destination=source".
QStringList Rows(TfrmFieldMapping *Form) {
  QStringList Result;
  TDLMemDataSet *Mappings = Form->FieldMappings();
  // Reading all rows moves the cursor of the form's own dataset. The bookmark puts it back, so
  // that looking at the rows does not disturb the open dialog.
  const TBookmark Position = Mappings->GetBookmark();
  Mappings->First();
  while (!Mappings->Eof()) {
    Result << Mappings->FieldByName(QStringLiteral("DestinationField"))->AsString() + QLatin1Char('=') +
                  Mappings->FieldByName(QStringLiteral("SourceField"))->AsString();
    Mappings->Next();
  }
  Mappings->GotoBookmark(Position);
  return Result;
}

class FieldMapping : public ::testing::Test {
protected:
  std::unique_ptr<TDLMemDataSet> Source = MakeFields({{"ID"}, {"Name"}, {"Extra"}});
  // Three of these six are offered as rows: id, NAME and Other. Hidden is invisible, Total is
  // calculated and Look is a lookup, so none of them can receive pasted data.
  std::unique_ptr<TDLMemDataSet> Dest = MakeFields(
      {{"id"}, {"Hidden", false}, {"NAME"}, {"Total", true, fkCalculated}, {"Other"}, {"Look", true, fkLookup}});
  // Both lists start with a stale entry, so a result that was merely appended or left untouched
  // shows up in the comparisons.
  QStringList SourceFields{QStringLiteral("stale")};
  QStringList DestFields{QStringLiteral("stale")};

  bool Map(const std::function<void(TfrmFieldMapping *)> &Answer) {
    // The action has to be registered before DataMapFields, which returns only when the form has
    // closed. Each Answer must therefore end by closing it.
    WhenModal([&](QWidget *Window) {
      auto *Form = qobject_cast<TfrmFieldMapping *>(Window);
      ASSERT_NE(Form, nullptr);
      Answer(Form);
    });
    return MapFields()->DataMapFields(Source.get(), Dest.get(), SourceFields, DestFields,
                                      QStringLiteral("Map the pasted columns:"));
  }
};
} // namespace

TEST_F(FieldMapping, OpensMappedByNameAndOKAnswersTheMappedFields) {
  QStringList Seen;
  QString Caption, Prompt, Header;
  const bool Confirmed = Map([&](TfrmFieldMapping *Form) {
    Seen = Rows(Form);
    Caption = Form->windowTitle();
    Prompt = Form->findChild<QWidget *>(QStringLiteral("DescriptionLabel"))->property("text").toString();
    // In the grid the source is column 0 and the destination column 1, the reverse of the
    // "destination=source" text that Rows builds.
    Header = Form->Grid()->model()->headerData(0, Qt::Horizontal).toString() + QLatin1Char('|') +
             Form->Grid()->model()->headerData(1, Qt::Horizontal).toString();
    EXPECT_EQ(Form->Grid()->model()->rowCount(), 3);
    EXPECT_EQ(Form->Grid()->DropDownRows(0), 20);
    EXPECT_TRUE(Form->Grid()->ColumnReadOnly(1));
    QTest::keyClick(Form, Qt::Key_Return);
  });
  EXPECT_TRUE(Confirmed);
  // ID and Name are matched without regard to case, and the row shows the destination's spelling
  // on both sides. Other has no namesake and opens unmapped.
  EXPECT_EQ(Seen, QStringList({"id=id", "NAME=NAME", "Other="}));
  EXPECT_EQ(Caption, QStringLiteral("Field Mapping"));
  EXPECT_EQ(Prompt, QStringLiteral("Map the pasted columns:"));
  EXPECT_EQ(Header, QStringLiteral("Source Field|Destination Field"));
  // Unmapped rows are left out of both lists, so entries with the same index form a pair. The
  // source names keep the spelling of the rows, "id" and not "ID".
  EXPECT_EQ(SourceFields, QStringList({"id", "NAME"}));
  EXPECT_EQ(DestFields, QStringList({"id", "NAME"}));
}

TEST_F(FieldMapping, ChoicesInTheGridReachTheResult) {
  const bool Confirmed = Map([&](TfrmFieldMapping *Form) {
    QAbstractItemModel *Model = Form->Grid()->model();
    // Row 2 (Other) takes Extra; row 0 (id) is set to the empty entry and drops out.
    EXPECT_TRUE(Model->setData(Model->index(2, 0), QStringLiteral("Extra")));
    EXPECT_TRUE(Model->setData(Model->index(0, 0), QString()));
    EXPECT_EQ(Model->index(2, 0).data().toString(), QStringLiteral("Extra"));
    Form->findChild<TOrloButton *>(QStringLiteral("btnOK"))->click();
  });
  EXPECT_TRUE(Confirmed);
  // The answer follows the order of the rows, not of the edits: NAME comes from row 1 and Extra
  // goes to Other from row 2.
  EXPECT_EQ(SourceFields, QStringList({"NAME", "Extra"}));
  EXPECT_EQ(DestFields, QStringList({"NAME", "Other"}));
}

// Confirming an empty mapping still answers true. The caller can thus tell it from a cancel, which
// also empties the lists but answers false.
TEST_F(FieldMapping, ClearAllThenOKAnswersTwoEmptyLists) {
  QStringList AfterAuto;
  const bool Confirmed = Map([&](TfrmFieldMapping *Form) {
    Form->findChild<TOrloButton *>(QStringLiteral("btnClear"))->click();
    EXPECT_EQ(Rows(Form), QStringList({"id=", "NAME=", "Other="}));
    // Automatic mapping after a clear must restore the same rows the dialog opened with.
    Form->findChild<TOrloButton *>(QStringLiteral("btnAuto"))->click();
    AfterAuto = Rows(Form);
    Form->findChild<TOrloButton *>(QStringLiteral("btnClear"))->click();
    Form->findChild<TOrloButton *>(QStringLiteral("btnOK"))->click();
  });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(AfterAuto, QStringList({"id=id", "NAME=NAME", "Other="}));
  EXPECT_TRUE(SourceFields.isEmpty());
  EXPECT_TRUE(DestFields.isEmpty());
}

TEST_F(FieldMapping, CancelEscAndTheCloseBoxAnswerFalseWithEmptyLists) {
  for (const char *How : {"Cancel", "Esc", "CloseBox"}) {
    SCOPED_TRACE(How);
    // The stale entries are put back on each pass, because the lists emptied by the previous pass
    // would otherwise satisfy the checks by themselves.
    SourceFields = DestFields = QStringList{QStringLiteral("stale")};
    const bool Confirmed = Map([&](TfrmFieldMapping *Form) {
      if (qstrcmp(How, "Cancel") == 0)
        Form->findChild<TOrloButton *>(QStringLiteral("btnCancel"))->click();
      else if (qstrcmp(How, "Esc") == 0)
        QTest::keyClick(Form, Qt::Key_Escape);
      else
        Form->close();
    });
    EXPECT_FALSE(Confirmed);
    EXPECT_TRUE(SourceFields.isEmpty());
    EXPECT_TRUE(DestFields.isEmpty());
  }
}

TEST_F(FieldMapping, PickListSortsByNameWithoutQuotes) {
  // The replacement must happen before Map, which passes the current Source to the dialog.
  Source = MakeFields({{"[Zeta]"}, {"beta"}, {"Alpha"}, {"\"Gamma\""}});
  QString PickList;
  Map([&](TfrmFieldMapping *Form) {
    PickList = Form->Grid()->PickListText();
    Form->close();
  });
  // The leading line break is the empty entry that unmaps a field. Sorting ignores case and quote
  // characters, giving Alpha, beta, Gamma, Zeta, but the entries keep their quotes. Sorted as
  // plain text, "Gamma" would come first, since a quote mark precedes the letters.
  EXPECT_EQ(PickList, QStringLiteral("\nAlpha\nbeta\n\"Gamma\"\n[Zeta]"));
}

TEST_F(FieldMapping, MissingDataSetIsAnInternalError) {
  // No action is registered here, because the call has to throw before it opens a window.
  EXPECT_THROW(MapFields()->DataMapFields(nullptr, Dest.get(), SourceFields, DestFields, QString()),
               EAssertionFailed);
}
