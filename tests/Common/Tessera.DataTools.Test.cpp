/*
 * Checks the plain-text table that DataSetToStrings builds from a dataset, and the small string
 * grid TDataSetData with its DashLine helper. The fixture opens an in-memory dataset, each test
 * appends its own records, and Table() returns the finished lines: a header, a line of dashes,
 * then one line per record. The expected texts fix column widths, alignment, placeholder words and
 * the size limit down to the trailing blank.
 */
#include "Tessera.DataTools.h"

#include "Orlo.MemDataSet.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"
#include "Platform.SysUtils.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// A memory table of an integer, a text, a number and a picture column.
class DataToolsTest : public ::testing::Test {
protected:
  // The field definitions have to be in place before Open, which creates the dataset's fields from
  // them.
  void SetUp() override {
    DataSet.FieldDefs().Add(QStringLiteral("Id"), ftInteger, 0);
    DataSet.FieldDefs().Add(QStringLiteral("Name"), ftWideString, 40);
    DataSet.FieldDefs().Add(QStringLiteral("Amount"), ftFloat, 0);
    DataSet.FieldDefs().Add(QStringLiteral("Picture"), ftGraphic, 0);
    DataSet.Open();
  }

  // The default limit is 1 << 20 = 1048576, far above what these tests produce, so the notice
  // about the limit appears only where a test passes a small value.
  QStringList Table(qint64 MaxSize = 1 << 20, const TDataToolsProgressEvent &OnProgress = {}) {
    TStringList Lines;
    DataSetToStrings(&DataSet, &Lines, MaxSize, OnProgress);
    return Lines.Lines();
  }

  TDLMemDataSet DataSet;
};

} // namespace

TEST_F(DataToolsTest, AnEmptyDatasetGivesHeaderAndDashesAndAClosedOneNothing) {
  // Without records the labels alone give the widths 2, 4, 6 and 7. Each column is followed by one
  // blank, the last one included.
  EXPECT_EQ(Table(), (QStringList{QStringLiteral("Id Name Amount Picture "), QStringLiteral("-- ---- ------ ------- ")}));
  DataSet.Close();
  TStringList Lines;
  // An old line shows that the target list is emptied even when there is nothing to write.
  Lines.Add(QStringLiteral("old"));
  DataSetToStrings(&DataSet, &Lines, 1000);
  EXPECT_EQ(Lines.Count(), 0);
  // A null dataset is accepted and treated like a closed one.
  DataSetToStrings(nullptr, &Lines, 1000);
  EXPECT_EQ(Lines.Count(), 0);
}

// Labels longer than the values set the width; numbers go right, texts left; the special values show as words.
TEST_F(DataToolsTest, ColumnsArePaddedAlignedAndShowSpecialValues) {
  DataSet.AppendRecord({7, QStringLiteral("first line\r\nsecond"), 12.5, QByteArray("\x89PNG", 4)});
  DataSet.AppendRecord({1234567, QStringLiteral("x"), QVariant(), QVariant()});
  DataSet.AppendRecord({3, QStringLiteral("a\nb"), 1, QVariant()});
  DataSet.FieldByName(QStringLiteral("Amount"))->SetDisplayLabel(QStringLiteral("Total amount"));
  // Id is 7 wide because of 1234567, and Name is 20 wide: "first line" has 10 characters and "
  // (more...)" another 10. Text is cut at the first line break, whether \r\n or \n. Total amount
  // takes its 12 from the new label, not from the field name.
  EXPECT_EQ(Table(), (QStringList{
                         QStringLiteral("     Id Name                 Total amount Picture "),
                         QStringLiteral("------- -------------------- ------------ ------- "),
                         QStringLiteral("      7 first line (more...)         12.5 (blob)  "),
                         QStringLiteral("1234567 x                          (null) (null)  "),
                         QStringLiteral("      3 a (more...)                   1.0 (null)  "),
                     }));
}

// Hidden fields take no column; a filtered dataset gives one line per passing record and no blank lines.
TEST_F(DataToolsTest, HiddenFieldsAndFilteredRecordsLeaveNoGaps) {
  for (int Id = 1; Id <= 6; ++Id)
    DataSet.AppendRecord({Id, QStringLiteral("n%1").arg(Id), QVariant(), QVariant()});
  DataSet.FieldByName(QStringLiteral("Amount"))->SetVisible(false);
  DataSet.FieldByName(QStringLiteral("Picture"))->SetVisible(false);
  // Only records 5 and 6 of the six pass.
  DataSet.SetFilterText(QStringLiteral("Id > 4"));
  DataSet.SetFiltered(true);
  EXPECT_EQ(Table(), (QStringList{QStringLiteral("Id Name "), QStringLiteral("-- ---- "), QStringLiteral(" 5 n5   "),
                                  QStringLiteral(" 6 n6   ")}));
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Id"))->AsInteger(), 5) << "the dataset ends on its first record";
  EXPECT_FALSE(DataSet.ControlsDisabled());
}

// The scan stops after the record that passes the budget; the notice names the budget.
TEST_F(DataToolsTest, ABudgetStopsTheScanWithANotice) {
  for (int Id = 1; Id <= 5; ++Id)
    DataSet.AppendRecord({Id, QStringLiteral("abcd"), QVariant(), QVariant()});
  // Each record adds 1 + 4 + 6 + 6 characters: 17, 34, then above 30 after the second.
  QStringList Messages;
  const QStringList Lines = Table(30, [&Messages](const QString &Message) { Messages << Message; });
  EXPECT_EQ(Lines, (QStringList{QStringLiteral("Id Name Amount Picture "), QStringLiteral("-- ---- ------ ------- "),
                                QStringLiteral(" 1 abcd (null) (null)  "), QStringLiteral(" 2 abcd (null) (null)  "),
                                QString(), QString(),
                                QStringLiteral("Could not load all records: memory limit of 30 bytes reached.")}));
  // The closing message counts the 2 records written, not the 5 in the dataset.
  EXPECT_EQ(Messages, (QStringList{QStringLiteral("Generating 0 records..."), QStringLiteral("Generated 2 records...")}));
}

// The first index is the column and the second the row. Writing to row 2 of an empty grid makes 3
// rows, and cells not written read as empty text.
TEST(DataSetData, ChecksItsBoundsAndGrowsOnWrite) {
  TDataSetData Data(2);
  Data.SetValues(1, 2, QStringLiteral("x"));
  EXPECT_EQ(Data.RowCount(), 3);
  EXPECT_EQ(Data.GetValues(0, 2), QString());
  EXPECT_EQ(Data.GetValues(1, 2), QStringLiteral("x"));
  // Reading never grows the grid: row 3 is just past the last row, and column 2 just past the two
  // columns given to the constructor.
  EXPECT_THROW(Data.GetValues(0, 3), EAssertionFailed);
  EXPECT_THROW(Data.GetValues(2, 0), EAssertionFailed);
  // Growing on write applies upwards only; a negative column or row is refused.
  EXPECT_THROW(Data.SetValues(-1, 0, QString()), EAssertionFailed);
  EXPECT_THROW(Data.SetValues(0, -1, QString()), EAssertionFailed);
  EXPECT_EQ(DashLine(3), QStringLiteral("---"));
  EXPECT_EQ(DashLine(0), QString());
}
