/*
 * Checks the two-way translation between SQL column types as text and field types, driven by a
 * table whose rows pair a declared type with a field type. Reading goes through SQLStrToDataType,
 * which splits the text into name, size and scale, finds a field type for the name and turns long
 * text into a memo type. Writing goes through DataTypeToSQLStr, which prefers certain names and
 * falls back to related rows. Tests that change rows work on their own table, because
 * DefaultTypeMappings hands out a const reference.
 */
#include "Orlo.DbCommon.TypeMapping.h"

#include <QSet>

#include <gtest/gtest.h>

#include <typeinfo>

// Comparing the size of a set with the row count proves that no declared type occurs twice. The 13
// groups of rows yield 12 field types, because ftLargeint heads two of them. Lookup by name
// ignores case, and lookup by field type returns the first matching row, so ftWideMemo gives CLOB
// and not MEMO.
TEST(DLTypeMappings, DefaultTableHas47Rows) {
  const TDLTypeMappings &Table = DefaultTypeMappings();
  ASSERT_EQ(Table.Count(), 47);
  QStringList Declared;
  Table.GetDeclaredTypes(Declared);
  EXPECT_EQ(QSet<QString>(Declared.begin(), Declared.end()).size(), 47);
  EXPECT_EQ(Declared.first(), QStringLiteral("INTEGER"));
  EXPECT_EQ(Declared.at(8), QStringLiteral("DOUBLE PRECISION"));
  EXPECT_EQ(Declared.last(), QStringLiteral("PHOTO"));
  EXPECT_EQ(Table.FindDeclaredType(QStringLiteral("blob_text"))->DataType(), ftWideString);
  EXPECT_EQ(Table.FindDataType(ftWideMemo)->DeclaredType(), QStringLiteral("CLOB"));
  const TDataTypes Types = Table.GetDataTypes();
  EXPECT_EQ(Types.Count(), 12);
  EXPECT_TRUE(Types.Contains(ftGuid) && Types.Contains(ftCurrency) && Types.Contains(ftGraphic));
  EXPECT_FALSE(Types.Contains(ftString) || Types.Contains(ftInteger));

  // GetDeclaredTypes appends to the list it is given and does not clear it, so one entry plus 47
  // rows makes 48.
  QStringList Appended{QStringLiteral("first")};
  Table.GetDeclaredTypes(Appended);
  EXPECT_EQ(Appended.size(), 48);
}

// Every default row, in table order: the first row of a field type is the declared type written for it.
TEST(DLTypeMappings, DefaultRowsInTableOrder) {
  // Row order is part of the contract, since FindDataType takes the first match. A new default row
  // has to be entered here at its exact place, and the counts of 47 adjusted.
  const struct {
    const char *Names;
    TFieldType Type;
  } Groups[] = {
      {"INTEGER,INT,SMALLINT,TINYINT,WORD", ftLargeint},
      {"DEC,DECIMAL,DOUBLE,DOUBLE PRECISION,FLOAT,NUMERIC,NUMBER,REAL", ftFloat},
      {"BIGINT,LARGEINT,INT64", ftLargeint},
      {"GUID,UNIQUEIDENTIFIER", ftGuid},
      {"CHAR,VARCHAR,VARCHAR2,TEXT,DATETEXT,NCHAR,NVARCHAR,NVARCHAR2,NTEXT,BLOB_TEXT", ftWideString},
      {"CLOB,MEMO", ftWideMemo},
      {"CURRENCY,MONEY,SMALLMONEY", ftCurrency},
      {"BLOB,RAW,BINARY,VARBINARY", ftBlob},
      {"DATE", ftDate},
      {"TIME", ftTime},
      {"DATETIME,TIMESTAMP", ftDateTime},
      {"BOOLEAN,BOOL", ftBoolean},
      {"GRAPHIC,IMAGE,PICTURE,PHOTO", ftGraphic},
  };
  QStringList Expected;
  QList<TFieldType> ExpectedTypes;
  for (const auto &Group : Groups) {
    // Splitting at commas alone keeps the blank inside DOUBLE PRECISION, which is a single row.
    for (const QString &Name : QString::fromLatin1(Group.Names).split(QLatin1Char(','))) {
      Expected.append(Name);
      ExpectedTypes.append(Group.Type);
    }
  }
  ASSERT_EQ(Expected.size(), 47);
  const TDLTypeMappings &Table = DefaultTypeMappings();
  ASSERT_EQ(Table.Count(), 47);
  for (int Index = 0; Index < Table.Count(); ++Index) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(Table.Items(Index)->DeclaredType(), Expected.at(Index));
    EXPECT_EQ(Table.Items(Index)->DataType(), ExpectedTypes.at(Index));
  }
}

// A name without a row of its own is matched by the parts it contains: MEDIUMBLOB becomes ftBlob
// and CHARACTER becomes ftWideString. FLOATING POINT holds both FLOAT and INT (in POINT) and ends
// as ftLargeint, so INT wins. A name with no known part, or an empty one, becomes ftWideString.
// Text of size 8000 stays a string, while 9000 becomes ftWideMemo and loses its size.
TEST(DLTypeMappings, MapsDeclaredTypesToFieldTypes) {
  const struct {
    const char *Declared;
    TFieldType Type;
    int Size;
    int Scale;
  } Cases[] = {
      {"varchar(40)", ftWideString, 40, -1},
      {"NVARCHAR(9000)", ftWideMemo, 0, -1},
      {"VARCHAR(8000)", ftWideString, 8000, -1},
      {"UNSIGNED BIG INT", ftLargeint, 0, -1},
      {"DOUBLE", ftFloat, 0, -1},
      {"double precision", ftFloat, 0, -1},
      {"LONGDOUBLE", ftFloat, 0, -1},
      {"XYZ", ftWideString, 0, -1},
      {"", ftWideString, 0, -1},
      {"NUMERIC(10,2)", ftFloat, 10, 2},
      {" DECIMAL ( 10 , 2 ) ", ftFloat, 10, 2},
      {"TEXT", ftWideString, 0, -1},
      {"CHARACTER(20)", ftWideString, 20, -1},
      {"MEDIUMBLOB", ftBlob, 0, -1},
      {"clob", ftWideMemo, 0, -1},
      {"FLOAT8", ftFloat, 0, -1},
      {"FLOATING POINT", ftLargeint, 0, -1},
      {"guid", ftGuid, 0, -1},
      {"timestamp", ftDateTime, 0, -1},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Declared);
    TFieldType Type = ftUnknown;
    // Starting from 99 shows that both outputs are written even when the text has no size: 0 then
    // stands for no size and -1 for no scale.
    int Size = 99;
    int Scale = 99;
    DefaultTypeMappings().SQLStrToDataType(QString::fromLatin1(Case.Declared), Type, Size, Scale);
    EXPECT_EQ(Type, Case.Type);
    EXPECT_EQ(Size, Case.Size);
    EXPECT_EQ(Scale, Case.Scale);
  }
}

// The static overload needs no table and returns raw text. Outer blanks and those just inside the
// brackets are dropped, but blanks next to the comma stay: ( 10 , 2 ) gives "10 " and " 2".
// Turning these into numbers therefore has to tolerate blanks.
TEST(DLTypeMappings, SplitsDeclaredTypes) {
  const struct {
    const char *Declared;
    const char *Name;
    const char *Size;
    const char *Scale;
  } Cases[] = {
      {"VARCHAR(40)", "VARCHAR", "40", ""},
      {"DECIMAL(10, 2)", "DECIMAL", "10", " 2"},
      {"  NUMERIC ( 10 , 2 )  ", "NUMERIC", "10 ", " 2"},
      {"TEXT", "TEXT", "", ""},
      {"  ", "", "", ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Declared);
    QString Name, Size, Scale;
    TDLTypeMappings::SQLStrToDataType(QString::fromLatin1(Case.Declared), Name, Size, Scale);
    EXPECT_EQ(Name, QString::fromLatin1(Case.Name));
    EXPECT_EQ(Size, QString::fromLatin1(Case.Size));
    EXPECT_EQ(Scale, QString::fromLatin1(Case.Scale));
  }
}

TEST(DLTypeMappings, RejectsMalformedSizes) {
  // The three texts break the brackets in different ways: characters after the closing one, no
  // closing one, and the two in reverse order.
  for (const char *Declared : {"NUMERIC(10)x", "NUMERIC(10", "NUMERIC)10("}) {
    SCOPED_TRACE(Declared);
    TFieldType Type = ftUnknown;
    int Size = 0, Scale = 0;
    try {
      DefaultTypeMappings().SQLStrToDataType(QString::fromLatin1(Declared), Type, Size, Scale);
      ADD_FAILURE() << "no exception";
    } catch (const Exception &E) {
      // Comparing typeid demands exactly the base class Exception; a derived exception would be
      // caught here too, but fail this check.
      EXPECT_EQ(typeid(E), typeid(Exception));
      EXPECT_EQ(E.Message(), QStringLiteral("Error reading field size"));
    }
  }
  // The text overload hands the size text on as written.
  TFieldType Type = ftUnknown;
  QString SizeText, ScaleText;
  DefaultTypeMappings().SQLStrToDataType(QStringLiteral("NUMERIC(ten)"), Type, SizeText, ScaleText);
  EXPECT_EQ(Type, ftFloat);
  EXPECT_EQ(SizeText, QStringLiteral("ten"));
}

// Well-formed brackets with an unusable number raise no exception, unlike broken brackets: the
// size becomes 0 and the scale -1, each judged separately, so decimal(10, -2) keeps its 10. A plus
// sign is accepted, even with a blank after it. The upper limit is that of a 32-bit int:
// 2147483647 is read and, being long, makes text a memo, whereas 2147483648 counts as no size and
// leaves it ftWideString.
TEST(DLTypeMappings, SizesThatAreNoWholeNumberInRangeCountAsNone) {
  // Every declared type here is accepted by the engine in a CREATE TABLE.
  const struct {
    const char *Declared;
    TFieldType Type;
    int Size, Scale;
  } Cases[] = {
      {"varchar(1e3)", ftWideString, 0, -1},       {"decimal(10, 2)", ftFloat, 10, 2},
      {"numeric(+3)", ftFloat, 3, -1},             {"char( 10 )", ftWideString, 10, -1},
      {"varchar(-5)", ftWideString, 0, -1},        {"text(2147483648)", ftWideString, 0, -1},
      {"text(2147483647)", ftWideMemo, 0, -1},     {"decimal(10, -2)", ftFloat, 10, -1},
      {"numeric(0x10, 1.5)", ftFloat, 0, -1},      {"NUMERIC(ten)", ftFloat, 0, -1},
      {"varchar(+ 7)", ftWideString, 7, -1},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Declared);
    TFieldType Type = ftUnknown;
    // -9 differs from both "none" values, 0 and -1, so an output left untouched would show up.
    int Size = -9, Scale = -9;
    DefaultTypeMappings().SQLStrToDataType(QString::fromLatin1(Case.Declared), Type, Size, Scale);
    EXPECT_EQ(Type, Case.Type);
    EXPECT_EQ(Size, Case.Size);
    EXPECT_EQ(Scale, Case.Scale);
  }
}

// The field type is input as well as output: with no rows to consult, the caller's value survives,
// except that ftString and ftMemo are replaced by their wide counterparts.
TEST(DLTypeMappings, UnmappedTypeKeepsTheFieldTypeGivenButNeverAnsiText) {
  TDLTypeMappings Empty;
  const struct {
    const char *Name;
    TFieldType Before;
    TFieldType After;
  } Cases[] = {{"Boolean", ftBoolean, ftBoolean}, {"String", ftString, ftWideString}, {"Memo", ftMemo, ftWideMemo}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TFieldType Type = Case.Before;
    QString Size, Scale;
    Empty.SQLStrToDataType(QStringLiteral("ANYTHING"), Type, Size, Scale);
    EXPECT_EQ(Type, Case.After);
  }
  // A row that itself names ftString is widened as well, and the length rule still applies:
  // text(9000) ends as ftWideMemo with an empty size text.
  TDLTypeMappings Ansi;
  Ansi.AddTypeMapping(QStringLiteral("TEXT"), ftString);
  TFieldType Type = ftUnknown;
  QString Size, Scale;
  Ansi.SQLStrToDataType(QStringLiteral("text(9000)"), Type, Size, Scale);
  EXPECT_EQ(Type, ftWideMemo);
  EXPECT_TRUE(Size.isEmpty());
}

// The name written is not simply the first row of the field type: ftFloat gives FLOAT although DEC
// comes first, and ftWideMemo gives CHAR although CLOB has that very type. A scale is written only
// together with a size, and a scale of 0 is left out, hence CHAR(40).
TEST(DLTypeMappings, WritesDeclaredTypesOfFieldTypes) {
  TDLTypeMappings Table;
  Table.Assign(DefaultTypeMappings());
  const struct {
    const char *Name;
    TFieldType Type;
    int Size;
    int Scale;
    const char *Expected;
  } Cases[] = {
      {"WideMemo", ftWideMemo, 0, 0, "CHAR"},   {"WideStringSized", ftWideString, 40, 0, "CHAR(40)"},
      {"FloatScaled", ftFloat, 10, 2, "FLOAT(10,2)"}, {"ScaleWithoutSize", ftFloat, 0, 2, "FLOAT"},
      {"AutoInc", ftAutoInc, 0, 0, "INTEGER"},  {"Guid", ftGuid, 0, 0, "GUID"},
      {"Bytes", ftBytes, 0, 0, "CHAR"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Table.DataTypeToSQLStr(Case.Type, Case.Size, Case.Scale), QString::fromLatin1(Case.Expected));
  }

  // Removing rows step by step exposes the fallbacks for ftWideMemo. Without CHAR the first
  // ftWideMemo row, CLOB, is used. Without CLOB and MEMO the result is UNKNOWN, even though
  // VARCHAR and other ftWideString rows remain. An ftString row is accepted after that, and its
  // name is written in the case it was stored in.
  Table.Remove(Table.FindDeclaredType(QStringLiteral("CHAR")));
  EXPECT_EQ(Table.DataTypeToSQLStr(ftWideMemo), QStringLiteral("CLOB"));
  Table.Remove(Table.FindDeclaredType(QStringLiteral("CLOB")));
  Table.Remove(Table.FindDeclaredType(QStringLiteral("MEMO")));
  EXPECT_EQ(Table.DataTypeToSQLStr(ftWideMemo), QStringLiteral("UNKNOWN"));
  Table.Add(std::make_unique<TDLTypeMapping>(QStringLiteral("str"), ftString));
  EXPECT_EQ(Table.DataTypeToSQLStr(ftWideMemo), QStringLiteral("str"));

  // A smaller integer type falls back to the ftLargeint row, but ftBlob has no such relative here
  // and gives UNKNOWN.
  TDLTypeMappings Integers;
  Integers.AddTypeMapping(QStringLiteral("bigint"), ftLargeint);
  EXPECT_EQ(Integers.DataTypeToSQLStr(ftSmallint), QStringLiteral("BIGINT"));
  EXPECT_EQ(Integers.DataTypeToSQLStr(ftBlob), QStringLiteral("UNKNOWN"));
  EXPECT_EQ(TDLTypeMappings::DefaultDataTypeToSQLStr(ftTime), QStringLiteral("TIME"));
}

// AddTypeMapping converts the name to upper case and refuses one that is already present, whatever
// its case or field type; the failed call leaves the count unchanged. Add stores a finished row as
// it is, so "lower" keeps its case.
TEST(DLTypeMappings, AddsUpperCaseRowsOnce) {
  TDLTypeMappings Table;
  Table.AddTypeMapping(QStringLiteral("varchar"), ftWideString);
  EXPECT_EQ(Table.Items(0)->DeclaredType(), QStringLiteral("VARCHAR"));
  EXPECT_THROW(Table.AddTypeMapping(QStringLiteral("VarChar"), ftString), EAssertionFailed);
  EXPECT_EQ(Table.Count(), 1);
  EXPECT_THROW(Table.Items(1), EListError);

  Table.Add(std::make_unique<TDLTypeMapping>(QStringLiteral("lower"), ftBlob));
  TDLTypeMappings Copy;
  // This row must be gone afterwards, since Assign replaces the contents instead of adding to
  // them.
  Copy.AddTypeMapping(QStringLiteral("GONE"), ftBlob);
  Copy.Assign(Table);
  ASSERT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy.Items(1)->DeclaredType(), QStringLiteral("lower"));
  EXPECT_EQ(Copy.FindDeclaredType(QStringLiteral("gone")), nullptr);
}

// A memo type also counts as supported when a row exists for its text type: ftWideString serves
// ftWideMemo, and ftString serves ftMemo. The wide and ANSI pairs don't stand in for each other.
// ftBytes is unsupported by the default table even though DataTypeToSQLStr writes CHAR for it.
TEST(DLTypeMappings, SupportsMemoTypesThroughTheirTextTypes) {
  EXPECT_TRUE(DefaultTypeMappings().SupportsDataType(ftWideMemo));
  EXPECT_FALSE(DefaultTypeMappings().SupportsDataType(ftMemo));
  EXPECT_FALSE(DefaultTypeMappings().SupportsDataType(ftBytes));
  TDLTypeMappings Text;
  Text.AddTypeMapping(QStringLiteral("TEXT"), ftWideString);
  EXPECT_TRUE(Text.SupportsDataType(ftWideMemo));
  EXPECT_FALSE(Text.SupportsDataType(ftMemo));
  Text.AddTypeMapping(QStringLiteral("ANSI"), ftString);
  EXPECT_TRUE(Text.SupportsDataType(ftMemo));
}
