// The object behind the search in grid data: a stand-in the main view model owns until the search itself comes.
#pragma once

#include <QObject>

/// The object behind the search in grid data, owned by the main view model for the whole run. Holds nothing yet. Main
/// thread.
class TDataSearch : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDataSearch(QObject *Parent = nullptr);
  ~TDataSearch() override;
};
