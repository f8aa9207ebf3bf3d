#include "Tessera.DataTools.Vcl.h"

#include "Orlo.MemDataSet.h"

#include "Platform.DB.h"
#include "Platform.SysUtils.h"

#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

// The whole table replaces the text at once, the caret goes to the start and the cursor is restored.
TEST(DataToolsVcl, ReplacesTheTextAndPutsTheCaretAtTheStart) {
  TDLMemDataSet DataSet;
  DataSet.FieldDefs().Add(QStringLiteral("Id"), ftInteger, 0);
  DataSet.Open();
  DataSet.AppendRecord({42});
  QTextEdit Edit;
  Edit.setPlainText(QStringLiteral("old text\nmore"));
  Edit.moveCursor(QTextCursor::End);
  DataSetToRichEdit(&DataSet, &Edit, 1000);
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("Id \n-- \n42 \n"));
  EXPECT_EQ(Edit.textCursor().position(), 0);
  EXPECT_FALSE(Edit.textCursor().hasSelection());
  EXPECT_TRUE(Edit.updatesEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A failure while reading leaves the text box as it was and still restores the cursor.
TEST(DataToolsVcl, AFailureKeepsTheTextAndRestoresTheCursor) {
  TDLMemDataSet DataSet;
  DataSet.FieldDefs().Add(QStringLiteral("Id"), ftInteger, 0);
  DataSet.Open();
  DataSet.AppendRecord({1});
  bool Failing = false;
  DataSet.SetOnFilterRecord(TFilterRecordEvent(&DataSet, &Failing, [&Failing](TDataSet *, bool &Accept) {
    if (Failing)
      throw Exception(QStringLiteral("unreadable"));
    Accept = true;
  }));
  DataSet.SetFiltered(true);
  Failing = true;
  QTextEdit Edit;
  Edit.setPlainText(QStringLiteral("kept"));
  EXPECT_THROW(DataSetToRichEdit(&DataSet, &Edit, 1000), Exception);
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("kept"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(DataSet.ControlsDisabled());
}
