// The status bar of every view: panels added in code.
#pragma once

#include <QStatusBar>

class QLabel;

/// A status bar of plain-text panels. `SimplePanel` reads true with exactly one panel; setting it true keeps
/// (or makes) exactly one. `SimpleText` is the first panel's text while `SimplePanel` reads true. The text colour
/// follows the look: white on a dark palette, black otherwise.
class TOrloStatusBar : public QStatusBar {
  Q_OBJECT
  Q_PROPERTY(bool SimplePanel READ SimplePanel WRITE SetSimplePanel)
  Q_PROPERTY(QString SimpleText READ SimpleText WRITE SetSimpleText)
public:
  explicit TOrloStatusBar(QWidget *Parent = nullptr);
  ~TOrloStatusBar() override;
  /// Appends a panel with Text and Width pixels (0: stretches) and answers its index.
  int AddPanel(const QString &Text, int Width = 0);
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  QString PanelText(int Index) const;
  void SetPanelText(int Index, const QString &Text);
  bool SimplePanel() const { return FPanels.size() == 1; }
  void SetSimplePanel(bool Value);
  QString SimpleText() const;
  void SetSimpleText(const QString &Value);

protected:
  void changeEvent(QEvent *Event) override;

private:
  void UpdateFontColor();

  QList<QLabel *> FPanels;
};
