// Filtering 100000 records with one filter expression: the tree parsed once and evaluated per record, next to
// parsing the text again for every record (how a filter costs when each record starts from the text).
#include "Orlo.Data.Expr.h"

#include <QString>
#include <QVariant>

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 100000;
const char *const FilterText = "Amount > 10 AND Amount < 20 OR Name LIKE 'ab%' AND NOT Flag";

// A filter over a record of three values that the benchmark changes per record.
struct TFilter {
  TDLExpr Expr;
  int Amount = 0;
  QString Name;
  bool Flag = false;

  TFilter() {
    Expr.SetOnGetIdentifier(TGetIdentifierEvent(this, "ident", [this](const QString &Ident, QVariant &Value) {
      if (Ident == QLatin1String("Amount"))
        Value = Amount;
      else if (Ident == QLatin1String("Name"))
        Value = Name;
      else
        Value = Flag;
    }));
  }
  void Next(int Record) {
    Amount = Record % 30;
    Name = (Record % 3) ? QStringLiteral("abc") : QStringLiteral("xyz");
    Flag = Record % 2;
  }
};

void BM_FilterParsedOnce(benchmark::State &State) {
  TFilter Filter;
  Filter.Expr.SetExpression(QString::fromLatin1(FilterText));
  for (auto _ : State) {
    int Passed = 0;
    for (int Record = 0; Record < RecordCount; ++Record) {
      Filter.Next(Record);
      Passed += Filter.Expr.Evaluate().toBool() ? 1 : 0;
    }
    benchmark::DoNotOptimize(Passed);
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}
BENCHMARK(BM_FilterParsedOnce)->Unit(benchmark::kMillisecond);

void BM_FilterParsedPerRecordReference(benchmark::State &State) {
  TFilter Filter;
  const QString Text = QString::fromLatin1(FilterText);
  for (auto _ : State) {
    int Passed = 0;
    for (int Record = 0; Record < RecordCount; ++Record) {
      Filter.Next(Record);
      Filter.Expr.SetExpression(Text);
      Passed += Filter.Expr.Evaluate().toBool() ? 1 : 0;
    }
    benchmark::DoNotOptimize(Passed);
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}
BENCHMARK(BM_FilterParsedPerRecordReference)->Unit(benchmark::kMillisecond);

} // namespace
