// The tree list of every view.
#pragma once

#include <QTreeWidget>

/// A tree of items; `ItemIndex` is the focused item's index within its parent (-1 without one). Setting a
/// top-level index focuses that item; any other value removes the focus.
class TOrloTreeList : public QTreeWidget {
  Q_OBJECT
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
  explicit TOrloTreeList(QWidget *Parent = nullptr);
  ~TOrloTreeList() override;
  int ItemIndex() const;
  void SetItemIndex(int Value);
};
