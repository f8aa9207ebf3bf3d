// The SQL highlighter fixed to the SQLite dialect: the one the program's
// editors use.
#pragma once

#include "Orlo.SynHighlighterSQL.h"

class TOrloSynSQLiteSyn : public TOrloSynSQLSyn {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TOrloSynSQLiteSyn(QObject *Owner = nullptr);
  ~TOrloSynSQLiteSyn() override;
};
