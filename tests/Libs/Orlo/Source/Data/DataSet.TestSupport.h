// Fixtures for the engine's dataset tests: a small memory dataset and a recorder for errors that go to the
// application's exception handler.
#pragma once

#include "Orlo.MemDataSet.h"
#include "Orlo.System.AppException.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace DataSetTest {

struct TColumn {
  const char *Name;
  TFieldType Type;
  int Size = 0;
};

/// A memory dataset with the columns given, opened, holding the rows given (values in column order).
inline std::unique_ptr<TDLMemDataSet> MakeDataSet(const std::vector<TColumn> &Columns,
                                                  const std::vector<QVariantList> &Rows = {}) {
  auto DataSet = std::make_unique<TDLMemDataSet>();
  for (const TColumn &Column : Columns)
    DataSet->FieldDefs().Add(QString::fromLatin1(Column.Name), Column.Type, Column.Size);
  DataSet->Open();
  for (const QVariantList &Row : Rows)
    DataSet->AppendRecord(Row);
  DataSet->First();
  return DataSet;
}

/// The usual table: Id (64-bit), Name (wide string of 10), Flag (Boolean), Key (GUID).
inline std::unique_ptr<TDLMemDataSet> MakePeople(const std::vector<QVariantList> &Rows = {}) {
  return MakeDataSet({{"Id", ftLargeint}, {"Name", ftWideString, 10}, {"Flag", ftBoolean}, {"Key", ftGuid}}, Rows);
}

/// The values of one field for every record, from the first; the position is left at the end.
inline QVariantList Column(TDataSet &DataSet, const QString &Name) {
  QVariantList Result;
  DataSet.First();
  while (!DataSet.Eof()) {
    Result.append(DataSet.FieldByName(Name)->AsVariant());
    DataSet.Next();
  }
  return Result;
}

/// Installs a test handler in place of the application's exception handler and records the messages.
class TReportedErrors {
public:
  TReportedErrors() {
    FOld = SetApplicationExceptionHook([this](const std::exception_ptr &Error) { Messages << ExceptionMessage(Error); });
  }
  ~TReportedErrors() { SetApplicationExceptionHook(FOld); }
  TReportedErrors(const TReportedErrors &) = delete;
  TReportedErrors &operator=(const TReportedErrors &) = delete;

  QStringList Messages;

private:
  TApplicationExceptionHook FOld;
};

} // namespace DataSetTest
