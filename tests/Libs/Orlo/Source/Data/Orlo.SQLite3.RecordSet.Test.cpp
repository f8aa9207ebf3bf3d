// Tests of the record set: columns, rows, lookups by name and the misuse
// checks.
#include "Orlo.SQLite3.RecordSet.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs Body and returns the message of the assertion it raises. Other exceptions pass through; the
// marker for no exception does not begin with "Assertion failure", so it fails the prefix check
// too.
QString AssertionMessage(const std::function<void()> &Body) {
  try {
    Body();
  } catch (const EAssertionFailed &E) {
    return E.Message();
  }
  return QStringLiteral("<nothing raised>");
}

} // namespace

TEST(RecordSet, NewSetIsEmpty) {
  auto Set = NewRecordSet();
  EXPECT_TRUE(Set->GetNames().isEmpty());
  EXPECT_EQ(Set->GetRecordCount(), 0);
}

// Appending fills the row with one empty string per column, and writing to the second row leaves
// the first unchanged.
TEST(RecordSet, AppendedRowsHoldEmptyValuesAndNamesIgnoreCase) {
  auto Set = NewRecordSet();
  Set->AddField(QStringLiteral("Name"));
  Set->AddField(QStringLiteral("Value"));
  Set->Append();
  EXPECT_EQ(Set->GetValue(0, 0), QString());
  EXPECT_EQ(Set->GetValue(0, 1), QString());
  Set->SetValueByName(0, QStringLiteral("VALUE"), QStringLiteral("x"));
  EXPECT_EQ(Set->GetValue(0, 1), QStringLiteral("x"));
  EXPECT_EQ(Set->GetValueByName(0, QStringLiteral("value")),
            QStringLiteral("x"));
  Set->Append();
  Set->SetValue(1, 0, QStringLiteral("second"));
  EXPECT_EQ(Set->GetRecordCount(), 2);
  EXPECT_EQ(Set->GetRecs()[1],
            QStringList({QStringLiteral("second"), QString()}));
  EXPECT_EQ(Set->GetValue(0, 0), QString());
}

// Names differing in case may coexist, but both spellings then reach column 0; column 1 can be
// reached by index alone.
TEST(RecordSet, FirstMatchingNameWins) {
  TRecordSet Set;
  Set.AddField(QStringLiteral("a"));
  Set.AddField(QStringLiteral("A"));
  Set.Append();
  Set.SetValueByName(0, QStringLiteral("A"), QStringLiteral("1"));
  EXPECT_EQ(Set.Values(0, 0), QStringLiteral("1"));
  EXPECT_EQ(Set.Values(0, 1), QString());
  EXPECT_EQ(Set.ValuesByName(0, QStringLiteral("a")), QStringLiteral("1"));
}

TEST(RecordSet, AddFieldAfterRowsFailsUntilCleared) {
  auto Set = NewRecordSet();
  Set->AddField(QStringLiteral("a"));
  Set->Append();
  EXPECT_EQ(
      AssertionMessage([&] { Set->AddField(QStringLiteral("b")); }),
      QStringLiteral(
          "TRecordSet: Adding column is not allowed if result set not empty."));
  // The rejected call must not leave a half-added column behind.
  EXPECT_EQ(Set->GetNames(), QStringList{QStringLiteral("a")});
  // Clear drops the columns along with the rows, so the set has to be defined anew.
  Set->Clear();
  EXPECT_EQ(Set->GetRecordCount(), 0);
  EXPECT_TRUE(Set->GetNames().isEmpty());
  Set->AddField(QStringLiteral("b"));
  EXPECT_EQ(Set->GetNames(), QStringList{QStringLiteral("b")});
}

// With two columns and one row, the valid indexes are fields 0 and 1 and row 0. The cases step
// just outside at both ends, for reading and writing.
TEST(RecordSet, OutOfRangeAndUnknownNamesFail) {
  TRecordSet Set;
  Set.AddField(QStringLiteral("a"));
  Set.AddField(QStringLiteral("b"));
  Set.Append();
  const struct {
    const char *Case;
    std::function<void()> Body;
  } Cases[] = {
      {"field equal to column count", [&] { Set.GetValue(0, 2); }},
      {"negative field", [&] { Set.GetValue(0, -1); }},
      {"row equal to record count", [&] { Set.GetValue(1, 0); }},
      {"negative row", [&] { Set.SetValue(-1, 0, QStringLiteral("x")); }},
      {"set past last field", [&] { Set.SetValue(0, 2, QStringLiteral("x")); }},
      {"unknown name", [&] { Set.GetValueByName(0, QStringLiteral("c")); }},
      {"unknown name on set",
       [&] {
         Set.SetValueByName(0, QStringLiteral("c"), QStringLiteral("x"));
       }},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Case);
    EXPECT_TRUE(AssertionMessage(C.Body).startsWith(
        QStringLiteral("Assertion failure")));
  }
  // The rejected writes must not have touched the existing row.
  EXPECT_EQ(Set.GetRecs()[0], QStringList({QString(), QString()}));
}
