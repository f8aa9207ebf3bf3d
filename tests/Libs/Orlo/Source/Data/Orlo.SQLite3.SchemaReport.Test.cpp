// The schema report of a model over a real database file: the header from the connection and the file
// system, and the sections of tables, views and virtual tables, every line ending in CR LF.
#include "Orlo.SQLite3.SchemaReport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.UI.Progress.h"
#include "SchemaCache.TestSupport.h"
#include "SchemaModel.TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using SchemaCacheTest::TSchemaFixture;
using SchemaModelTest::Str;

// Keeps the message of each DoProgress call in call order and drops both numbers, so a test can
// check which message came first and which came last.
class TRecordingProgress : public IProgress {
public:
  void DoProgress(const QString &Message, qint32, qint32) override { Messages.append(Message); }
  QStringList Messages;
};

// Puts CR LF after each line, the last one included: Join({"a", "b"}) gives "a\r\nb\r\n". A match
// on joined text therefore also proves that its last line ends there.
QString Join(const QStringList &Lines) {
  QString Text;
  for (const QString &Line : Lines)
    Text += Line + QStringLiteral("\r\n");
  return Text;
}

// A test changes the schema through Db first and then calls Report(), which reads it into a new
// model. Model and Progress stay in the fixture, so they can be looked at after the report is
// made.
class SchemaReportTest : public TSchemaFixture {
protected:
  void SetUp() override {
    TSchemaFixture::SetUp();
    // The expected texts write names in brackets, such as [t], so the quote characters are set
    // before a report is made.
    SetIdentifierQuoteChars(QStringLiteral("[]"));
    Progress = std::make_shared<TRecordingProgress>();
    SetProgress(Progress);
  }
  void TearDown() override {
    // The model was given the raw pointer of Db, so it is destroyed here while Db still exists.
    Model.reset();
    SetProgress(nullptr);
  }
  QString Report() {
    Model = std::make_unique<TDLSQLiteMetadata>();
    Model->SetDatabase(Db.get());
    Model->Refresh();
    // Cleared after Refresh(), so that what remains recorded comes from GetSchemaReport alone.
    Progress->Messages.clear();
    return GetSchemaReport(Model.get());
  }

  std::shared_ptr<TRecordingProgress> Progress;
  std::unique_ptr<TDLSQLiteMetadata> Model;
};

} // namespace

// The file name, the file size and the number of tables are read back at run time because they
// depend on the database; the rest of the header is literal text.
TEST_F(SchemaReportTest, HeaderAndTableSectionByteForByte) {
  Db->SetAliasName(QStringLiteral("shop"));
  Db->Execute(QStringLiteral("create table t(id INTEGER PRIMARY KEY, name TEXT(20) NOT NULL)"));
  const QString Text = Report();
  const QString Separator(60, QLatin1Char('-'));
  const QString Header = Join({QStringLiteral("Database: [shop]"), QStringLiteral("    Connection: read-write"),
                               QStringLiteral("    File name: ") + Db->FileName(),
                               QStringLiteral("    File size: %1 bytes").arg(QFileInfo(Db->FileName()).size()),
                               QStringLiteral("    Page size: 4096"), QStringLiteral("    Encoding: UTF-8"),
                               QStringLiteral("    Auto vacuum: 0"),
                               QStringLiteral("    Tables: %1").arg(Model->Tables()->Count()),
                               QStringLiteral("    Views: 0"), QStringLiteral("    Virtual Tables: 0"), Separator});
  EXPECT_TRUE(Text.startsWith(Header)) << Str(Text);
  // The primary key of id appears only under the table constraints, while NOT NULL stands below
  // its own column. The blank after "Table constraints:", "Primary Key:" and "On Conflict:" is
  // part of the expected text.
  const QString Section = Join({
      QStringLiteral("Table [t]"),
      QStringLiteral("    Fields: 2"),
      QStringLiteral("        [id]: INTEGER"),
      QStringLiteral("        [name]: TEXT(20)"),
      QStringLiteral("            NOT NULL"),
      QStringLiteral("    Indexes: 0"),
      QStringLiteral("    Triggers: 0"),
      QStringLiteral("    Table constraints: "),
      QStringLiteral("        Primary Key: "),
      QStringLiteral("            Fields: [id]"),
      QStringLiteral("            On Conflict: "),
      QStringLiteral("        Foreign Keys: 0"),
      QStringLiteral("        Unique constraints: 0"),
      QStringLiteral("        Check constraints: 0"),
      QStringLiteral("Table [t] end"),
      Separator,
  });
  EXPECT_TRUE(Text.contains(Section)) << Str(Text);
  EXPECT_TRUE(Text.endsWith(QStringLiteral("\r\n")));
  // Looks for an LF with some other character than CR before it. An LF at the very start has no
  // character before it and would not match, but the header check above covers that place.
  EXPECT_FALSE(Text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  // Stops the test here on an empty list, on which front() and back() must not be called.
  ASSERT_FALSE(Progress->Messages.isEmpty());
  EXPECT_EQ(Progress->Messages.front(), QStringLiteral("Refreshing schema"));
  EXPECT_EQ(Progress->Messages.back(), QStringLiteral("Finished refreshing schema"));
}

TEST_F(SchemaReportTest, ConstraintsKeysViewsAndVirtualTables) {
  // Comes first because the last statement below creates a table in aux.
  Attach(QStringLiteral("aux"));
  Db->Execute(QStringLiteral(
      "create table parent(id integer primary key);"
      "create table c(p references parent(id) on delete cascade deferrable initially deferred,"
      "  q text unique not null default 'it''s' collate nocase, check (q <> ''),"
      "  constraint u unique (p, q) on conflict ignore);"
      "create index ci on c(q collate binary, p);"
      "create view v as select p from c;"
      "create virtual table docs using fts5(body);"
      "create table aux.t(a);"));
  const QString Text = Report();
  // The default is reported as a quoted copy of its SQL text: 'it''s' has four quotes, each is
  // doubled, and one more pair goes around the whole, which gives '''it''''s'''.
  EXPECT_TRUE(Text.contains(Join({QStringLiteral("        [q]: text"), QStringLiteral("            UNIQUE"),
                                  QStringLiteral("            NOT NULL"),
                                  QStringLiteral("            DEFAULT '''it''''s'''"),
                                  QStringLiteral("            COLLATE 'nocase'")})))
      << Str(Text);
  EXPECT_TRUE(Text.contains(Join({QStringLiteral("        [ci]"), QStringLiteral("            [q]  COLLATE binary"),
                                  QStringLiteral("            [p] ")})))
      << Str(Text);
  // A constraint without a name is shown as []. The CR LF at both ends pins the whole line, not
  // just a part of it.
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\n          [] ([p]) REFERENCES [parent]([id]) ON DELETE CASCADE "
                                           "DEFERRABLE DEFERRED\r\n")))
      << Str(Text);
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\n            [u] Fields: [p];[q] ON CONFLICT ignore\r\n"))) << Str(Text);
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\n            [] Expression: '"))) << Str(Text);
  // Column p of c was declared without a type, so the view's field ends after the colon and a
  // blank.
  EXPECT_TRUE(Text.contains(Join({QStringLiteral("View  [v]"), QStringLiteral("    Fields: 1"),
                                  QStringLiteral("        [p]: "), QStringLiteral("    Triggers: 0"),
                                  QStringLiteral("View  [v] end")})))
      << Str(Text);
  EXPECT_TRUE(Text.contains(Join({QStringLiteral("Virtual Table [docs]"), QStringLiteral("    Module Name: [fts5]"),
                                  QStringLiteral("    Fields: 1"), QStringLiteral("        [body]: "),
                                  QStringLiteral("Virtual Table [docs] end")})))
      << Str(Text);
  // A table of the attached database carries the database name before its own.
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\nTable [aux].[t]\r\n"))) << Str(Text);
}

TEST_F(SchemaReportTest, WithoutAFileOrAConnection) {
  Db->SetConnected(false);
  Db->SetFileName(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  EXPECT_TRUE(Report().contains(QStringLiteral("\r\n    File size: 0 bytes\r\n")));

  Model->SetDatabase(nullptr);
  // Drops what the Report() call above recorded, because the whole list is compared below.
  Progress->Messages.clear();
  EXPECT_EQ(GetSchemaReport(Model.get()), QString());
  EXPECT_EQ(Progress->Messages,
            (QStringList{QStringLiteral("Refreshing schema"), QStringLiteral("Finished refreshing schema")}));
  EXPECT_EQ(GetSchemaReport(nullptr), QString());
}

// SQLite itself makes indexes named sqlite_autoindex_... for the text primary key and for the
// unique column. The report must count and list only kv.
TEST_F(SchemaReportTest, TheEnginesOwnIndexesAreNotListed) {
  Db->Execute(QStringLiteral("create table k(code text primary key, v unique); create index kv on k(v);"));
  const QString Text = Report();
  EXPECT_FALSE(Text.contains(QStringLiteral("autoindex"))) << Str(Text);
  EXPECT_TRUE(Text.contains(QStringLiteral("\r\n    Indexes: 1\r\n        [kv]"))) << Str(Text);
}
