// The interface through which a tree control reads a user-interface-neutral tree model.
#pragma once

#include "Orlo.System.Collections.Common.h"

#include "Platform.Events.h"
#include "Platform.Types.h"

#include <QString>

class QObject;
class TOrloObjectListBase;

/// The text of one object of a tree changed (Sender: the tree model; Item: the object).
using TTextChangeEvent = TMethod<void(QObject *Sender, QObject *Item)>;

/// A tree of objects as a control reads it: the root, the children of an object and the text, name and icon
/// name of each. A consumer sets `OnTextChange`, adds its observer, then reads the tree from `GetRoot` down;
/// before it lets go of the model it removes its observer and clears `OnTextChange`. The interface does not
/// govern the model's lifetime. Main thread only.
class ITreeViewAdapter {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{BF55511F-FF60-4DC9-984D-7A6D7C99296C}");

  /// The root object (not shown as a node); nullptr when there is none.
  virtual QObject *GetRoot() const = 0;
  /// Replaces the root.
  virtual void SetRoot(QObject *Value) = 0;
  /// The display text of Item.
  virtual QString GetText(QObject *Item) const = 0;
  /// A stable name of Item (node paths are built from it); never carries a volatile part such as a count.
  virtual QString GetName(QObject *Item) const = 0;
  /// The image name of Item, empty for no image.
  virtual QString GetIconName(QObject *Item) const = 0;
  /// The child of Parent at the zero-based Index; nullptr past the last child.
  virtual QObject *GetItem(QObject *Parent, int Index) const = 0;
  /// The number of children of Parent.
  virtual int GetItemCount(QObject *Parent) const = 0;
  /// The selected objects (the list does not own them).
  virtual TOrloObjectListBase *GetSelection() const = 0;
  /// Appends Event to the observers of the tree's structure; the same event may be added more than once and
  /// is then called once per entry.
  virtual void AddObserver(const TOrloCollectionNotifyEvent &Event) = 0;
  /// Removes the first entry equal to Event; nothing when there is none.
  virtual void RemoveObserver(const TOrloCollectionNotifyEvent &Event) = 0;
  /// The handler of single text changes.
  virtual TTextChangeEvent GetOnTextChange() const = 0;
  /// Replaces that handler; an unassigned event removes it.
  virtual void SetOnTextChange(const TTextChangeEvent &Event) = 0;

protected:
  ~ITreeViewAdapter() = default;
};
