// The progress bar of every view.
#pragma once

#include <QProgressBar>

/// A progress bar with the published names `Position`, `Min` and `Max`.
class TOrloProgressBar : public QProgressBar {
  Q_OBJECT
  Q_PROPERTY(int Position READ value WRITE setValue)
  Q_PROPERTY(int Min READ minimum WRITE setMinimum)
  Q_PROPERTY(int Max READ maximum WRITE setMaximum)
public:
  explicit TOrloProgressBar(QWidget *Parent = nullptr);
  ~TOrloProgressBar() override;
};
