/*
 * Translates between the current tree item and a plain integer index.
 */
#include "Orlo.TreeList.h"

TOrloTreeList::TOrloTreeList(QWidget *Parent) : QTreeWidget(Parent) {}

TOrloTreeList::~TOrloTreeList() = default;

int TOrloTreeList::ItemIndex() const {
  const QTreeWidgetItem *Item = currentItem();
  if (!Item)
    return -1;
  // Siblings are counted, not rows: the third child of any parent reads 2, while SetItemIndex(2)
  // picks the third top-level item.
  return Item->parent() ? Item->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(Item))
                        : indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(Item));
}

void TOrloTreeList::SetItemIndex(int Value) {
  if (Value >= 0 && Value < topLevelItemCount())
    setCurrentItem(topLevelItem(Value));
  else
    setCurrentItem(nullptr);
}
