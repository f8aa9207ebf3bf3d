// libFuzzer entry: every input is read as UTF-8 and, when its length is even, as UTF-16, and goes through the
// scanner, the script splitter (list and streaming forms) and the parser with its writer. A written tree that
// does not parse again, or a split whose two forms disagree, aborts so that the fuzzer reports the input.
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.BaseParser.Scanner.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.ParserTools.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Orlo.System.Registration.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Longer inputs only slow the run down without reaching new code.
constexpr size_t MaxInputBytes = 16 * 1024;

[[noreturn]] void Fail(const char *What, const QString &Text) {
  std::fprintf(stderr, "SQLParserFuzz: %s\n--- text ---\n%s\n--- end ---\n", What, Text.toUtf8().constData());
  std::abort();
}

void ScanAll(const QString &Text) {
  TSQLiteBaseParserScanner Scanner;
  Scanner.SetSource(Text);
  qsizetype Previous = -1;
  // Every token but the end of input covers at least one character, so the count is bounded by the length.
  for (qsizetype Count = 0;; ++Count) {
    const TCocoToken Token = Scanner.Get();
    if (Token.Kind == 0)
      break;
    if (Token.Len <= 0 || Token.Pos <= Previous || Token.Pos + Token.Len > Text.size() || Count > Text.size())
      Fail("scanner token out of order or out of the text", Text);
    Previous = Token.Pos;
  }
}

void SplitBothWays(const QString &Text) {
  QStringList List;
  SplitSQLScript(Text, List);
  qsizetype Index = 0;
  ForEachSQLStatement(Text, [&](QStringView Statement) {
    if (Index >= List.size() || List[Index] != Statement)
      Fail("ForEachSQLStatement differs from SplitSQLScript", Text);
    ++Index;
    return true;
  });
  if (Index != List.size())
    Fail("ForEachSQLStatement gave fewer statements than SplitSQLScript", Text);
}

// The text written from a successful parse must parse again, as written.
void ParseWrittenText(const QString &Original, const QString &Written) {
  TSQLiteParser Again;
  Again.SetNormalizeOnFailure(false);
  Again.SetSQL(Written);
  if (!Again.Successful()) {
    std::fprintf(stderr, "--- written ---\n%s\n--- error ---\n%s\n", Written.toUtf8().constData(),
                 Again.ErrorMessage().toUtf8().constData());
    Fail("the written tree does not parse again", Original);
  }
}

void ParseAndWrite(const QString &Text) {
  const std::shared_ptr<ISQLiteParser> Parser = TSQLiteParser::GetParser(Text);
  if (Parser->Successful() && !Parser->SQLList().IsEmpty())
    ParseWrittenText(Text, Parser->SQLList().Text());

  QString ErrorMessage;
  if (const std::unique_ptr<TSQLStmt> Statement = TryParseSQLStmt(Text, ErrorMessage))
    ParseWrittenText(Text, Statement->Text());
}

void RunAll(const QString &Text) {
  ScanAll(Text);
  SplitBothWays(Text);
  ParseAndWrite(Text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  RegisterOrloSystem();
  RegisterOrloBinding();
  RegisterOrloData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size > MaxInputBytes)
    return -1;
  RunAll(QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size)));
  if (Size % 2 == 0)
    RunAll(QString(reinterpret_cast<const QChar *>(Data), qsizetype(Size / 2)));
  return 0;
}
