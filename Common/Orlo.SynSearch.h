// The object behind find and replace in editors: a stand-in the main view model owns until the search itself comes.
#pragma once

#include <QObject>

/// The object behind find and replace in editors, owned by the main view model for the whole run. Holds nothing yet. Main
/// thread.
class TSynSearch : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TSynSearch(QObject *Parent = nullptr);
  ~TSynSearch() override;
};
