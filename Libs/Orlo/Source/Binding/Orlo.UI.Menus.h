// The menu model: flat lists of menu items that refer to actions and to their parent item by name.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include <QString>

/// One item of a menu or toolbar declaration: a command item bound to an action by name, a separator, or a
/// sub-menu. An empty `ParentName` makes it top level (a menu of the menu bar, or a toolbar). Every write of a
/// different value announces the property's name; writing `DefaultCaption` also writes `Caption`. Main thread
/// only.
class TOrloMenuItem : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(QString ParentName READ ParentName WRITE SetParentName)
  Q_PROPERTY(QString ActionName READ ActionName WRITE SetActionName)
  Q_PROPERTY(QString DefaultCaption READ DefaultCaption WRITE SetDefaultCaption)
  Q_PROPERTY(QString ImageName READ ImageName WRITE SetImageName)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool IsSeparator READ IsSeparator WRITE SetIsSeparator)
  Q_PROPERTY(bool IsSubItem READ IsSubItem WRITE SetIsSubItem)
public:
  Q_INVOKABLE explicit TOrloMenuItem(QObject *Parent = nullptr);
  ~TOrloMenuItem() override;

  const QString &Name() const { return FName; }
  void SetName(const QString &Value);
  const QString &ParentName() const { return FParentName; }
  void SetParentName(const QString &Value);
  const QString &ActionName() const { return FActionName; }
  void SetActionName(const QString &Value);
  const QString &DefaultCaption() const { return FDefaultCaption; }
  /// Stores a different value, announces "DefaultCaption", then writes `Caption` with the same text.
  void SetDefaultCaption(const QString &Value);
  const QString &ImageName() const { return FImageName; }
  void SetImageName(const QString &Value);
  const QString &Caption() const { return FCaption; }
  void SetCaption(const QString &Value);
  bool IsSeparator() const { return FIsSeparator; }
  void SetIsSeparator(bool Value);
  bool IsSubItem() const { return FIsSubItem; }
  void SetIsSubItem(bool Value);

private:
  QString FName;
  QString FParentName;
  QString FDefaultCaption;
  QString FActionName;
  QString FCaption;
  bool FIsSeparator = false;
  QString FImageName;
  bool FIsSubItem = false;
};

/// A menu or toolbar declaration: an owning flat list whose order is the display order; the tree is given by
/// `ParentName`. A parent must be added before its children: the adding operations fail with an assertion
/// ("Assertion failure") before adding anything when a non-empty ParentName names no item of the menu.
class TOrloMenu : public TOrloObjectList<TOrloMenuItem> {
  Q_OBJECT
public:
  Q_INVOKABLE TOrloMenu();
  ~TOrloMenu() override;

  using TOrloObjectList<TOrloMenuItem>::Add;
  /// Appends a command item, setting `Name`, `ActionName`, `ParentName`, `DefaultCaption` (and so `Caption`),
  /// `ImageName`, `IsSeparator` (false) and `IsSubItem` (false) in this order; answers it.
  TOrloMenuItem *Add(const QString &Name, const QString &ParentName, const QString &ActionName,
                     const QString &DefaultCaption, const QString &ImageName = QString());
  /// Appends a separator (no name, no caption) under ParentName; answers it.
  TOrloMenuItem *AddSeparator(const QString &ParentName);
  /// Appends a sub-menu item without action under ParentName; answers it.
  TOrloMenuItem *AddSubItem(const QString &Name, const QString &ParentName, const QString &DefaultCaption,
                            const QString &ImageName = QString());
  /// The number of items whose `ParentName` equals Name (ASCII case ignored); an empty Name counts the
  /// top-level items.
  int ChildCount(const QString &Name) const;
  /// The first item whose `Name` equals Name (ASCII case ignored), or null.
  TOrloMenuItem *GetItemByName(const QString &Name) const;

private:
  TOrloMenuItem *Append(const QString &Name, const QString &ParentName, const QString &ActionName,
                        const QString &DefaultCaption, const QString &ImageName, bool IsSeparator, bool IsSubItem);
};
