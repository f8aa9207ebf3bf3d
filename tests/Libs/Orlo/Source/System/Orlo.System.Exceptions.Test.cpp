/*
 * Checks the exception class that carries a fatal flag and named text parameters. Parameters are
 * set by name, read back singly or appended to a list as Name=Value lines, and must survive being
 * thrown and caught through the base class.
 */
#include "Orlo.System.Exceptions.h"

#include <gtest/gtest.h>

TEST(CustomException, NewExceptionIsNotFatalAndHasNoParameters) {
  const ECustomException E(QStringLiteral("boom"));
  EXPECT_FALSE(E.IsFatal());
  EXPECT_EQ(E.Message(), QStringLiteral("boom"));
  EXPECT_TRUE(E.Names().isEmpty());
  // An unknown name gives an empty string, not an error.
  EXPECT_EQ(E.GetParam(QStringLiteral("Missing")), QString());
  QStringList Fields;
  E.AddDataFields(Fields);
  EXPECT_TRUE(Fields.isEmpty());
}

TEST(CustomException, ParameterNamesIgnoreCaseAndKeepFirstSpelling) {
  ECustomException E(QStringLiteral("x"));
  E.SetParam(QStringLiteral("ErrorCode"), QStringLiteral("26"));
  E.SetParam(QStringLiteral("File"), QStringLiteral("/tmp/a=b.db"));
  // Writes to the existing entry: the value becomes 1, while the spelling ErrorCode and its first
  // place in the list stay.
  E.SetParam(QStringLiteral("errorcode"), QStringLiteral("1"));
  EXPECT_EQ(E.Names(), QStringList({QStringLiteral("ErrorCode"), QStringLiteral("File")}));
  EXPECT_EQ(E.GetParam(QStringLiteral("ERRORCODE")), QStringLiteral("1"));
  QStringList Fields{QStringLiteral("first")};
  E.AddDataFields(Fields);
  // The list is extended, not cleared. An equals sign inside a value is not escaped, so a reader
  // must split at the first one.
  EXPECT_EQ(Fields, QStringList({QStringLiteral("first"), QStringLiteral("ErrorCode=1"),
                                 QStringLiteral("File=/tmp/a=b.db")}));
}

TEST(CustomException, CaughtAsGeneralExceptionKeepsItsData) {
  try {
    ECustomException E(QStringLiteral("fatal"));
    E.SetIsFatal(true);
    E.SetParam(QStringLiteral("SQL"), QStringLiteral("select 1"));
    // Throwing copies the object, so the flag and the parameters have to be copied with it.
    throw E;
  } catch (const Exception &Caught) {
    const auto *Custom = dynamic_cast<const ECustomException *>(&Caught);
    ASSERT_NE(Custom, nullptr);
    EXPECT_TRUE(Custom->IsFatal());
    EXPECT_EQ(Custom->GetParam(QStringLiteral("sql")), QStringLiteral("select 1"));
    EXPECT_EQ(Caught.ClassName(), QStringLiteral("ECustomException"));
  }
}
