// The object tree of the main window: a tree view over its own item model, fed by a tree model
// (`ITreeViewAdapter`) and kept in step with its notifications, with expansion kept by node path, the focused
// node as the current item, the selected nodes as the selection, and dragging objects onto another database.
#pragma once

#include "Tessera.ActionHandlers.h"

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.UI.TreeViewAdapter.Intf.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QVarLengthArray>

#include <memory>
#include <vector>

class IAsync;

class TImageList;
class TNotifyPropertyChanged;


/// One node of the object tree: the model object it shows, its text and image, and its children. Nodes are view
/// objects and are rebuilt freely; the object is not owned.
struct TObjectTreeNode {
  QObject *Object = nullptr;
  TObjectTreeNode *Parent = nullptr;
  /// The position among the parent's children.
  int Row = 0;
  QString Text;
  /// The index in the tree's image list, -1 for none.
  int ImageIndex = -1;
  std::vector<std::unique_ptr<TObjectTreeNode>> Children;

  /// The depth below the invisible root: 0 for a top-level node, -1 for the root itself.
  int Level() const;
  /// The ancestor at Level (the node itself when it is at that level); nullptr for a shallower node.
  TObjectTreeNode *AncestorAt(int AtLevel);
  /// The top-level node above (or at) this one; nullptr for the root.
  TObjectTreeNode *TopLevel() { return AncestorAt(0); }
};

/// The item model of the object tree: one column, the nodes' texts as display and tool-tip texts and their images
/// as decoration. It keeps an index from object to node so that one object's node is found without a walk.
/// Changing a node that is in the tree tells the views of exactly that node. Main thread only.
class TObjectTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  explicit TObjectTreeModel(QObject *Parent = nullptr);
  ~TObjectTreeModel() override;

  QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &Child) const override;
  int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &Index) const override;

  /// The invisible root (owned).
  TObjectTreeNode *Root() const { return FRoot.get(); }
  /// The node of Index; the root for an invalid index.
  TObjectTreeNode *NodeOf(const QModelIndex &Index) const;
  /// The index of Node; invalid for the root.
  QModelIndex IndexOf(const TObjectTreeNode *Node) const;
  /// The first node, in depth-first order, whose object is Object; nullptr for none and for a null Object.
  TObjectTreeNode *FindNode(const QObject *Object) const;
  /// The number of nodes in the tree (the root not counted).
  int NodeCount() const { return FNodeCount; }

  /// A node that is not in the tree yet; fill it, then `AppendNode`.
  static std::unique_ptr<TObjectTreeNode> NewNode(QObject *Object);
  /// Appends Node (with its subtree) as the last child of Parent and answers it.
  TObjectTreeNode *AppendNode(TObjectTreeNode *Parent, std::unique_ptr<TObjectTreeNode> Node);
  /// Removes Node with its subtree (not the root).
  void DeleteNode(TObjectTreeNode *Node);
  /// Removes every node.
  void Clear();
  /// Makes Node show Object.
  void SetNodeObject(TObjectTreeNode *Node, QObject *Object);
  /// Sets the text and the image of Node; a node in the tree whose text or image changed is announced.
  void SetNodeLook(TObjectTreeNode *Node, const QString &Text, int ImageIndex);
  /// Appends an image to the list the decorations come from.
  void AppendIcon(const QIcon &Icon) { FIcons.append(Icon); }

private:
  bool InTree(const TObjectTreeNode *Node) const;
  void Register(TObjectTreeNode *Node);
  void Unregister(TObjectTreeNode *Node);
  void Forget(TObjectTreeNode *Node);

  std::unique_ptr<TObjectTreeNode> FRoot;
  QHash<const QObject *, QVarLengthArray<TObjectTreeNode *, 1>> FNodesByObject;
  QList<QIcon> FIcons;
  int FNodeCount = 0;
};

/// The object tree. It shows the tree model set as `TreeViewAdapter`, follows its notifications (a database
/// added, removed or changed, the whole list changed) and its text changes, rebuilds itself when one of its five
/// display options changes (they follow the tree model's options of the same names), keeps the expanded nodes
/// and the node stored as "SelectedNode" across rebuilds by node path, turns the focused node into
/// `CurrentItem` and the selected nodes into `Selection` (each announced once per burst, from the event loop),
/// and lets the user drag objects of one database onto another, which fires `OnCopyObjects`.
///
/// Node paths are the tree model's names of the nodes from the top-level node down, joined as a comma-separated
/// list in which an item holding a comma, a double quote or a character at or below the blank is enclosed in
/// double quotes with inner double quotes doubled. Main thread only.
class TTesseraObjectTree : public QTreeView, public INotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QObject *TreeViewAdapter READ TreeViewAdapter WRITE SetTreeViewAdapter)
  Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
  Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
  Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)
  Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
  Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
  Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)
  Q_PROPERTY(TOrloObjectListBase *Selection READ Selection)
  Q_PROPERTY(TCopyObjectsEvent OnCopyObjects READ OnCopyObjects WRITE SetOnCopyObjects)
public:
  explicit TTesseraObjectTree(QWidget *Parent = nullptr);
  /// Detaches from the tree model (observer, text handler, option bindings) and lets go of its share.
  ~TTesseraObjectTree() override;

  /// The tree model shown (an object that implements `ITreeViewAdapter`), or nullptr. Setting another one
  /// detaches the old one, then attaches the new one: observer, text handler, and the five options bound from
  /// the model to this tree (each copied at once). An object that is not a tree model counts as none. The
  /// tree does not rebuild by itself on a new model; the options that change do, as does `RefreshTree`.
  QObject *TreeViewAdapter() const { return FAdapterObject.data(); }
  void SetTreeViewAdapter(QObject *Value);
  /// As `SetTreeViewAdapter`, keeping a share of the model for as long as the tree shows it.
  void SetTreeViewAdapterShare(const std::shared_ptr<QObject> &Value);

  /// The display options mirrored from the tree model; writing a different value stores it and rebuilds.
  bool ShowObjectDetails() const { return FShowObjectDetails; }
  void SetShowObjectDetails(bool Value) { SetOption(FShowObjectDetails, Value); }
  bool ShowSystemTables() const { return FShowSystemTables; }
  void SetShowSystemTables(bool Value) { SetOption(FShowSystemTables, Value); }
  bool ShowShadowTables() const { return FShowShadowTables; }
  void SetShowShadowTables(bool Value) { SetOption(FShowShadowTables, Value); }
  bool GroupObjectsByType() const { return FGroupObjectsByType; }
  void SetGroupObjectsByType(bool Value) { SetOption(FGroupObjectsByType, Value); }
  bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
  void SetGroupObjectsByAttached(bool Value) { SetOption(FGroupObjectsByAttached, Value); }

  /// The object of the focused node (not owned), or nullptr. Writing focuses the first node of that object
  /// (none when there is none, which clears the selection), rebuilds `Selection` and announces "Selection"
  /// and "CurrentItem" from the event loop (once per burst).
  QObject *CurrentItem() const { return FCurrentItem; }
  void SetCurrentItem(QObject *Value);
  /// The objects of the selected nodes in the control's selection order (the list owns none of them).
  TOrloObjectListBase *Selection() const;
  /// Fired by a drop of objects of one database on a node of another one.
  const TCopyObjectsEvent &OnCopyObjects() const { return FOnCopyObjects; }
  void SetOnCopyObjects(const TCopyObjectsEvent &Value) { FOnCopyObjects = Value; }
  /// The menu shown on a right click, or nullptr (not owned).
  void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }

  /// Rebuilds every node from the tree model, keeping the expanded nodes expanded by path; the node whose path
  /// is the key-value setting "SelectedNode" becomes the focused node. Nothing without a tree model. An
  /// exception of the tree model still restores the expansion and closes the update bracket, then passes on.
  Q_INVOKABLE void RefreshTree();
  /// The observer of the tree model: a database added (a new top-level node), removed or extracted (its node
  /// goes), modified (its subtree is refreshed in place) or the whole list changed (`RefreshTree`); update
  /// brackets are ignored. The focus is found again afterwards (the current item goes only when it was removed).
  void TreeViewAdapterNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  /// The paths of the expanded nodes, each node before its children.
  QStringList SaveExpanded() const;
  /// Expands exactly the nodes whose paths are in Paths (a path that names no node is ignored) and focuses the
  /// node whose path is the key-value setting "SelectedNode", when there is one.
  void LoadExpanded(const QStringList &Paths);
  /// The path of Node; empty for the root and for nullptr.
  QString NodePath(const TObjectTreeNode *Node) const;
  /// The path of the focused node; empty when none is focused.
  QString FocusedNodePath() const;

  /// The item model (owned).
  TObjectTreeModel *TreeModel() const { return FModel; }
  /// The focused node, or nullptr.
  TObjectTreeNode *FocusedNode() const;
  /// The node at Pos of the viewport, or nullptr.
  TObjectTreeNode *NodeAt(const QPoint &Pos) const;
  /// The image names loaded so far; a name's position is its image index.
  const QStringList &TreeImageNames() const { return FTreeImageNames; }

  /// The level of the nodes that can be dragged: 1, plus 1 with `GroupObjectsByType`, plus 1 with
  /// `GroupObjectsByAttached`.
  int DragLevel() const;
  /// Whether a move with Buttons to Pos starts a drag: the left button held, both coordinates away from the
  /// last left press, no drag running, and the focused node at the drag level.
  bool CanStartDrag(Qt::MouseButtons Buttons, const QPoint &Pos) const;
  /// Whether a drag from Source may be dropped at Pos: only from this tree with the focused node at the drag
  /// level; over a node only when it belongs to another database than the focused node; over empty space yes.
  bool AcceptsDrop(const QObject *Source, const QPoint &Pos) const;
  /// The drop of a drag from Source at Pos: unless the node there is the focused node's parent, collects for
  /// every selected node at or below the drag level its object node's object, once each and never one of the
  /// database dropped on, and fires `OnCopyObjects` (this tree, the objects, the focused node's database, the
  /// database dropped on) when that database differs from the focused node's and something is left to copy.
  void DropObjects(const QObject *Source, const QPoint &Pos);

  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;
  void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;

protected:
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  void contextMenuEvent(QContextMenuEvent *Event) override;
  void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
  void selectionChanged(const QItemSelection &Selected, const QItemSelection &Deselected) override;
  /// Runs the drag of the focused node's objects (a blocking drag-and-drop loop of the window system).
  virtual void StartObjectDrag();

private:
  class TUpdateBracket;
  class TFocusMute;

  void DetachAdapter();
  void AttachAdapter(QObject *Value);
  void SetOption(bool &Field, bool Value);
  void NodeTextChanged(QObject *Sender, QObject *Item);
  void UpdateNode(TObjectTreeNode *Node);
  int ImageIndexOf(const QString &IconName);
  std::unique_ptr<TObjectTreeNode> BuildNode(QObject *Object);
  void AddItem(TObjectTreeNode *ParentNode, QObject *Object);
  void DeleteItem(QObject *Item);
  void RefreshItem(TObjectTreeNode *Node, QObject *Object);
  void ApplyNotification(QObject *Item, TOrloCollectionNotification Action, QPointer<QObject> &Remembered);
  void SaveExpanded(const TObjectTreeNode *Node, const QString &Path, QStringList &Paths) const;
  struct TExpansionTargets {
    QSet<QString> Paths;
    QString SelectedNode;
    /// The paths of the nodes above a target.
    QSet<QString> Above;
  };
  void LoadExpanded(TObjectTreeNode *Node, const QString &Path, const TExpansionTargets &Targets, bool OnTargetPath);
  void RebuildSelection();
  void RefreshSelection();
  void AnnounceSelection();
  void AnnounceCurrentItem();
  void ExpandingOrCollapsing(const QModelIndex &Index, bool Expanding);

  TObjectTreeModel *FModel = nullptr;
  ITreeViewAdapter *FTreeViewAdapter = nullptr;
  QPointer<QObject> FAdapterObject;
  std::shared_ptr<QObject> FAdapterShare;
  QMetaObject::Connection FAdapterDestroyed;
  QStringList FTreeImageNames;
  std::unique_ptr<TImageList> FTreeImages;
  QPointer<QObject> FCurrentItem;
  std::unique_ptr<TOrloObjectListBase> FSelection;
  int FTreeX = 0;
  int FTreeY = 0;
  bool FShowObjectDetails = false;
  bool FShowSystemTables = false;
  bool FShowShadowTables = false;
  bool FGroupObjectsByType = false;
  bool FGroupObjectsByAttached = false;
  QPointer<QMenu> FPopupMenu;
  TCopyObjectsEvent FOnCopyObjects;
  std::unique_ptr<TNotifyPropertyChanged> FNotifier;
  std::shared_ptr<IAsync> FAsync;
  int FUpdateLock = 0;
  // Focus changes the model makes while nodes are added or removed are not the user's.
  int FFocusMuted = 0;
  bool FDragging = false;
};

/// Items joined by commas; an item holding a comma, a double quote or a character at or below the blank is
/// enclosed in double quotes with inner double quotes doubled.
QString JoinCommaText(const QStringList &Items);
