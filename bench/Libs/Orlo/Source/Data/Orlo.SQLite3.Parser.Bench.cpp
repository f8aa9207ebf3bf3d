// Parsing alone, and parsing and writing back, 100,000 generated statements of everyday shapes next to
// sqlite3_prepare_v2 + sqlite3_finalize of the same statements (libsqlite3 loaded at run time, a :memory:
// database holding the tables they name), in the same run; prints statements per second of each and the
// ratio of parsing and writing back to preparing.
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include <dlfcn.h>

namespace {

// The number of texts generated and also the factor behind the statements-per-second figures.
constexpr int StatementCount = 100000;
// Parse time over prepare time that is still fast enough.
constexpr double RatioLimit = 3.0;

// Deterministic, so every run measures the same statements.
class TRandom {
public:
  explicit TRandom(std::uint64_t Seed) : FState(Seed) {}
  // Advances a linear congruential generator whose unsigned arithmetic wraps at 64 bits. The low
  // bits of such a state repeat after short periods, so the shift keeps the upper 31 bits. The
  // result lies in 0 to Limit - 1, and Limit must be positive because it is the divisor.
  int Below(int Limit) {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((FState >> 33) % std::uint64_t(Limit));
  }
  // The array length is deduced, so a list can grow without a separate count to update. Decoding
  // as UTF-8 keeps names such as Zürich intact.
  template <std::size_t N> QString Pick(const char *const (&Items)[N]) { return QString::fromUtf8(Items[Below(int(N))]); }

private:
  std::uint64_t FState;
};

// Preparing resolves table and column names, so every table that a generated statement reads or
// changes must exist here. The archive tables, indexes and triggers need no entry, because the
// statements creating them are prepared but never stepped.
const char *const Schema = "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT, city TEXT,"
                           " created TEXT);"
                           "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id),"
                           " total REAL, status TEXT, placed TEXT);"
                           "CREATE TABLE items(id INTEGER PRIMARY KEY, order_id INTEGER, product TEXT, qty INTEGER,"
                           " price REAL);"
                           "CREATE TABLE audit(id INTEGER PRIMARY KEY, what TEXT, at TEXT);";

// Builds one statement from the next random draws. Number and City are drawn for every statement,
// even for shapes that do not use them, so adding or removing a draw changes all the statements
// that follow.
QString MakeStatement(TRandom &Random, int Index) {
  static const char *const CustomerColumns[] = {"name", "email", "city", "created"};
  static const char *const Cities[] = {"Lisboa", "O'Higgins", "Zürich", "Kraków", "New York"};
  static const char *const Statuses[] = {"open", "paid", "shipped", "cancelled"};
  const QString Number = QString::number(Random.Below(100000));
  // Doubles the quote so that the name can stand inside an SQL string literal: O'Higgins becomes
  // O''Higgins.
  const QString City = Random.Pick(Cities).replace(QLatin1Char('\''), QStringLiteral("''"));
  // The number of case labels sets the weight of a shape. Six of twenty values pick the join
  // query, so about 30,000 of the 100,000 statements are joins, while a shape with a single label
  // gets about 5,000.
  switch (Random.Below(20)) {
  case 0: case 1: case 2: case 3: case 4: case 5:
    return QStringLiteral("SELECT c.id, c.name, o.total, count(i.id) AS lines FROM customers AS c "
                          "JOIN orders o ON o.customer_id = c.id LEFT JOIN items i ON i.order_id = o.id "
                          "WHERE c.city = '%1' AND o.total > %2 AND o.status IN ('paid', 'shipped') "
                          "GROUP BY c.id, o.id HAVING count(i.id) > 1 ORDER BY o.total DESC, c.name LIMIT 50")
        .arg(City, Number);
  case 6: case 7:
    // The percent sign in 'a%' survives because no digit follows it, so QString does not read it
    // as a place marker.
    return QStringLiteral("SELECT * FROM customers WHERE %1 LIKE 'a%' OR id = %2 ORDER BY %1")
        .arg(Random.Pick(CustomerColumns), Number);
  case 8: case 9: case 10:
    // In %2.5 the marker is %2 and the rest stays as text, so 437 is written as 437.5. The
    // statement inserts two rows for the same customer.
    return QStringLiteral("INSERT INTO orders (customer_id, total, status, placed) VALUES (%1, %2.5, '%3', "
                          "datetime('now')), (%1, 0, 'open', NULL)")
        .arg(Number, QString::number(Random.Below(1000)), Random.Pick(Statuses));
  case 11: case 12:
    return QStringLiteral("UPDATE orders SET status = '%1', total = total * 1.1 WHERE id = %2 AND status <> '%1'")
        .arg(Random.Pick(Statuses), Number);
  case 13: case 14:
    return QStringLiteral("DELETE FROM items WHERE order_id IN (SELECT id FROM orders WHERE status = '%1') "
                          "AND qty < %2")
        .arg(Random.Pick(Statuses), QString::number(Random.Below(10)));
  case 15:
    return QStringLiteral("WITH recent AS (SELECT customer_id, sum(total) AS spent FROM orders WHERE placed > "
                          "date('now', '-30 days') GROUP BY customer_id) SELECT c.name, r.spent FROM recent r "
                          "JOIN customers c ON c.id = r.customer_id WHERE r.spent > %1 ORDER BY r.spent DESC")
        .arg(Number);
  case 16:
    // The statement's index makes the table name unique, for example archive_42. The index and
    // trigger shapes below do the same.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS archive_%1 (id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL "
                          "REFERENCES orders(id) ON DELETE CASCADE, note TEXT DEFAULT '' COLLATE NOCASE, "
                          "amount REAL CHECK (amount >= 0), UNIQUE (order_id, note))")
        .arg(Index);
  case 17:
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ix_orders_%1 ON orders (customer_id, placed DESC) WHERE "
                          "status <> 'cancelled'")
        .arg(Index);
  case 18:
    return QStringLiteral("INSERT INTO customers (name, email, city) VALUES ('Name %1', 'n%1@example.org', '%2')")
        .arg(Number, City);
  // Reached only for the value 19. The trigger body contains semicolons of its own, so the text up
  // to END has to be read as one statement.
  default:
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS orders_log_%1 AFTER UPDATE OF status ON orders "
                          "FOR EACH ROW WHEN new.status <> old.status BEGIN "
                          "INSERT INTO audit (what, at) VALUES ('order ' || new.id || ': ' || new.status, "
                          "datetime('now')); "
                          "UPDATE customers SET created = coalesce(created, datetime('now')) WHERE id = "
                          "new.customer_id; END")
        .arg(Index);
  }
}

// Holds every statement twice, as UTF-16 for the parser and as UTF-8 for the engine. Converting in
// advance keeps that cost out of the timed passes, and equal positions in both lists hold the same
// statement.
struct TStatements {
  std::vector<QString> Texts;
  std::vector<QByteArray> Utf8;
  TStatements() {
    TRandom Random(20261217);
    Texts.reserve(StatementCount);
    Utf8.reserve(StatementCount);
    for (int Index = 0; Index < StatementCount; ++Index) {
      Texts.push_back(MakeStatement(Random, Index));
      Utf8.push_back(Texts.back().toUtf8());
    }
  }
};

// The first call generates all the texts, so it has to come before the timing starts.
const TStatements &Statements() {
  static const TStatements Instance;
  return Instance;
}

// Function pointers into the library, with void pointers in place of its handle types, so no
// sqlite3 header is needed. The signatures must match the C functions exactly, because the casts
// from dlsym are not checked by the compiler.
struct TSqlite3 {
  using TOpen = int (*)(const char *, void **);
  using TExec = int (*)(void *, const char *, void *, void *, char **);
  using TPrepare = int (*)(void *, const char *, int, void **, const char **);
  using TFinalize = int (*)(void *);
  using TClose = int (*)(void *);
  using TErrMsg = const char *(*)(void *);
  TOpen Open = nullptr;
  TExec Exec = nullptr;
  TPrepare Prepare = nullptr;
  TFinalize Finalize = nullptr;
  TClose Close = nullptr;
  TErrMsg ErrMsg = nullptr;
  bool Loaded = false;

  TSqlite3() {
    // The library is never closed, so the pointers stay valid until the process ends. If it cannot
    // be opened, they stay null and Loaded stays false.
    void *Library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr)
      return;
    Open = reinterpret_cast<TOpen>(dlsym(Library, "sqlite3_open"));
    Exec = reinterpret_cast<TExec>(dlsym(Library, "sqlite3_exec"));
    Prepare = reinterpret_cast<TPrepare>(dlsym(Library, "sqlite3_prepare_v2"));
    Finalize = reinterpret_cast<TFinalize>(dlsym(Library, "sqlite3_finalize"));
    Close = reinterpret_cast<TClose>(dlsym(Library, "sqlite3_close"));
    ErrMsg = reinterpret_cast<TErrMsg>(dlsym(Library, "sqlite3_errmsg"));
    // True only if all six functions were found; callers test this one flag before using any of
    // the pointers.
    Loaded = Open && Exec && Prepare && Finalize && Close && ErrMsg;
  }
};

const TSqlite3 &Sqlite3() {
  static const TSqlite3 Instance;
  return Instance;
}

// CPU time, because other work on a shared machine inflates real time.
double ThreadSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return double(Now.tv_sec) + double(Now.tv_nsec) / 1e9;
}

// One iteration parses every statement, then parses and writes back every statement, then prepares and
// finalizes every statement.
void ParseAndWriteVsSqlite3Prepare(benchmark::State &State) {
  // Fetched before the loop so that generating the statements is not part of any measured time.
  const TStatements &All = Statements();
  const TSqlite3 &Lib = Sqlite3();
  if (!Lib.Loaded) {
    State.SkipWithError("libsqlite3.so.0 is not available");
    return;
  }
  void *Db = nullptr;
  // The schema runs only if the open succeeded. The handle is closed on failure too, since
  // sqlite3_open usually provides one even when it reports an error.
  if (Lib.Open(":memory:", &Db) != 0 || Lib.Exec(Db, Schema, nullptr, nullptr, nullptr) != 0) {
    State.SkipWithError("the benchmark schema could not be created");
    Lib.Close(Db);
    return;
  }
  TSQLiteParser Parser;
  Parser.SetNormalizeOnFailure(false);
  double ParseOnlySeconds = 0;
  double ParseSeconds = 0;
  double PrepareSeconds = 0;
  qsizetype WrittenCharacters = 0;
  int ParseFailures = 0;
  int PrepareFailures = 0;
  for (auto _ : State) {
    // The clock is read once between passes, and each reading ends one pass and starts the next.
    // The three times therefore add up to the whole iteration without gaps.
    const double ParseOnlyStart = ThreadSeconds();
    for (const QString &Text : All.Texts) {
      Parser.SetSQL(Text);
      // Failures are counted rather than ending the pass. A statement that cannot be parsed counts
      // twice per iteration, once in this pass and once in the next.
      if (!Parser.Successful())
        ++ParseFailures;
    }
    const double ParseStart = ThreadSeconds();
    for (const QString &Text : All.Texts) {
      Parser.SetSQL(Text);
      if (!Parser.Successful())
        ++ParseFailures;
      // Asking for the text is what makes the parsed tree be written back. Adding up the sizes
      // gives the result a use, so the work cannot be dropped as unneeded.
      WrittenCharacters += Parser.SQLList().Text().size();
    }
    const double PrepareStart = ThreadSeconds();
    for (const QByteArray &Text : All.Utf8) {
      void *Statement = nullptr;
      if (Lib.Prepare(Db, Text.constData(), int(Text.size()), &Statement, nullptr) != 0) {
        // Only the first failure is printed, because one wrong shape could otherwise produce
        // thousands of messages.
        if (PrepareFailures == 0)
          std::fprintf(stderr, "sqlite3_prepare_v2: %s\n  in %s\n", Lib.ErrMsg(Db), Text.constData());
        ++PrepareFailures;
      }
      // Also reached after a failed prepare, when Statement is still null; sqlite3_finalize does
      // nothing for a null statement.
      Lib.Finalize(Statement);
    }
    const double End = ThreadSeconds();
    ParseOnlySeconds += ParseStart - ParseOnlyStart;
    ParseSeconds += PrepareStart - ParseStart;
    PrepareSeconds += End - PrepareStart;
  }
  Lib.Close(Db);
  benchmark::DoNotOptimize(WrittenCharacters);
  // One failure is enough to discard the result: a statement given up early costs less time and
  // would distort the comparison.
  if (ParseFailures != 0 || PrepareFailures != 0) {
    State.SkipWithError("some generated statements did not parse or prepare");
    return;
  }
  // From here on this local hides the function of the same name. It is the number of statements
  // handled in each of the three passes over all iterations.
  const double Statements = double(StatementCount) * double(State.iterations());
  // Compares parsing plus writing back, not parsing alone, with preparing. For example, 3 s
  // against 1.5 s gives 2.00, which is within the limit of 3.
  const double Ratio = ParseSeconds / PrepareSeconds;
  State.counters["parse_only_stmt_per_s"] = Statements / ParseOnlySeconds;
  State.counters["parse_stmt_per_s"] = Statements / ParseSeconds;
  State.counters["prepare_stmt_per_s"] = Statements / PrepareSeconds;
  State.counters["ratio"] = Ratio;
  std::printf("parse: %.0f statements/s; parse + write back: %.0f statements/s; sqlite3_prepare_v2 + finalize: "
              "%.0f statements/s; parse + write back takes %.2f x the CPU time of prepare (limit %.2f): %s\n",
              Statements / ParseOnlySeconds, Statements / ParseSeconds, Statements / PrepareSeconds, Ratio, RatioLimit,
              Ratio <= RatioLimit ? "ok" : "TOO SLOW");
  std::fflush(stdout);
}

// A single iteration already covers 100,000 statements per pass. The time that the library reports
// spans all three passes together; the counters hold the separate rates.
BENCHMARK(ParseAndWriteVsSqlite3Prepare)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
