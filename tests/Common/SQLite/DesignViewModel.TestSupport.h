// A database file with its schema model for the design view-model tests, the wait for the editors' queued
// script updates, and a field-mapping answerer that also records what it was shown.
#pragma once

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.UI.MapFields.Intf.h"

#include "Orlo.System.Services.Testing.h"

#include "Platform.DB.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QStringList &List, std::ostream *Out) {
  *Out << "{";
  for (const QString &Text : List)
    *Out << "\n  \"" << Text.toStdString() << '"';
  *Out << " }";
}

namespace DesignTest {

inline TSQLite3Driver &SharedDriver() {
  static auto *Driver = [] {
    auto *D = new TSQLite3Driver;
    D->SetManagesKeywords(false);
    D->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0"));
    return D;
  }();
  return *Driver;
}

/// Lets the event loop run what is queued (the editors' deferred updates run with delay 0), a fixed number of
/// rounds. True for use in ASSERT_TRUE.
inline bool Settle() {
  for (int Round = 0; Round < 20; ++Round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

/// A database file built from a script, with its schema model refreshed.
class TDesignDb {
public:
  explicit TDesignDb(const QString &Script) {
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SharedDriver());
    Db->SetFileName(Dir.filePath(QStringLiteral("design.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(Script);
    Model = std::make_unique<TDLSQLiteMetadata>();
    Model->SetDatabase(Db.get());
    Model->Refresh();
  }
  ~TDesignDb() {
    Model.reset();
    Db.reset();
  }
  TDesignDb(const TDesignDb &) = delete;
  TDesignDb &operator=(const TDesignDb &) = delete;

  TSQLiteViewInfo *View(const QString &Name) const {
    TBaseViewInfo *Info = nullptr;
    return Model->FindView(Name, Info) ? qobject_cast<TSQLiteViewInfo *>(Info) : nullptr;
  }
  TSQLiteVirtualTableInfo *VirtualTable(const QString &Name) const {
    for (TSQLiteVirtualTableInfo *Info : *Model->VirtualTables())
      if (Info->TableName() == Name)
        return Info;
    return nullptr;
  }
  QStringList Column(const QString &SQL) const {
    QStringList Result;
    Db->GetColumnValues(SQL, Result, 0);
    return Result;
  }
  /// Every schema object as "type|name|tbl_name|sql", ordered by name.
  QStringList Schema() const {
    return Column(QStringLiteral("select type || '|' || name || '|' || tbl_name || '|' || ifnull(sql, '') "
                                 "from sqlite_schema order by name"));
  }
  QString Value(const QString &SQL) const { return Db->GetStringValue(SQL); }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLSQLiteMetadata> Model;
};

/// Stands in for the field-mapping dialog while it lives. It records the fields and record counts of the two
/// datasets, the proposed pairs and the prompt, and answers with the proposal (`Answer` unset), with the pairs
/// of `Answer`, or declines (`Decline`).
class TMappingAnswerer : public IInterface, public IMapFields {
public:
  TMappingAnswerer()
      : FOverride(IMapFields::IID, std::shared_ptr<IInterface>(static_cast<IInterface *>(this), [](IInterface *) {})) {}

  bool DataMapFields(TDataSet *SourceDataSet, TDataSet *DestDataSet, QStringList &SourceFields, QStringList &DestFields,
                     const QString &Prompt) override {
    ++Asked;
    this->Prompt = Prompt;
    SourceDataSetFields = FieldNames(SourceDataSet);
    DestDataSetFields = FieldNames(DestDataSet);
    RecordsShown = SourceDataSet->RecordCount() + DestDataSet->RecordCount();
    ProposedSource = SourceFields;
    ProposedDest = DestFields;
    if (Decline) {
      SourceFields.clear();
      DestFields.clear();
      return false;
    }
    if (Answer) {
      SourceFields = Answer->first;
      DestFields = Answer->second;
    }
    return true;
  }

  bool Decline = false;
  std::optional<std::pair<QStringList, QStringList>> Answer;
  int Asked = 0;
  QString Prompt;
  QStringList SourceDataSetFields;
  QStringList DestDataSetFields;
  qint64 RecordsShown = -1;
  QStringList ProposedSource;
  QStringList ProposedDest;

private:
  static QStringList FieldNames(const TDataSet *DataSet) {
    QStringList Result;
    for (int Index = 0; Index < DataSet->FieldCount(); ++Index)
      if (DataSet->Fields()[Index]->Visible())
        Result.append(DataSet->Fields()[Index]->FieldName());
    return Result;
  }

  TServiceOverride FOverride;
};

} // namespace DesignTest
