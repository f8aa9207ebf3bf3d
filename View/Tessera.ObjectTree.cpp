/*
 * Shows the objects that a tree adapter describes in a Qt tree view backed by its own node model.
 * Nodes are built from the adapter, owned by the model and indexed by object, so that a
 * notification about an object can find its node. Adapter notifications add, refresh or delete
 * nodes, or rebuild the whole tree with its expanded paths restored. User changes of focus and
 * selection pass through the view's overrides into the current item and the selection list, and
 * are announced later through an async queue. While nodes are being replaced a mute counter stops
 * those overrides from reacting, so the code sets focus and selection again afterwards. Dragging
 * never moves nodes; it hands the selected objects to a copy handler.
 */
#include "Tessera.ObjectTree.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ImageTools.h"
#include "Orlo.UI.Progress.h"
#include "Orlo.UI.Scaling.h"

#include "Platform.SysUtils.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QSet>

#include <algorithm>

namespace {

// Each name is a property of both the adapter and the tree. Attaching and detaching loop over this
// same array, so a binding that is added is also removed.
const char *const AdapterOptions[] = {"ShowObjectDetails", "GroupObjectsByType", "GroupObjectsByAttached",
                                      "ShowSystemTables", "ShowShadowTables"};

// Marks a drag as one of this tree. Its data is empty, because the dragged objects are read from
// the selection at the drop.
const QString DragFormat = QStringLiteral("application/x-tessera-object-tree");

// True for a comma, a double quote, or any character up to and including the space, which covers
// tabs and line breaks. An empty item needs no quotes.
bool NeedsQuotes(const QString &Item) {
  return std::any_of(Item.cbegin(), Item.cend(),
                     [](QChar C) { return C == u',' || C == u'"' || C.unicode() <= u' '; });
}

// Inner quotes are doubled before the item is wrapped, so a"b becomes "a""b". LoadExpanded relies
// on this: a doubled quote flips its quote state twice and leaves it unchanged.
QString QuoteItem(const QString &Item) {
  if (!NeedsQuotes(Item))
    return Item;
  QString Quoted = Item;
  Quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + Quoted + QLatin1Char('"');
}

// Extends a path by one name with the same quoting as JoinCommaText, so main and my table give
// main,"my table". An empty path stands for the hidden root and adds no leading comma.
QString AppendPath(const QString &Path, const QString &Name) {
  return Path.isEmpty() ? QuoteItem(Name) : Path + QLatin1Char(',') + QuoteItem(Name);
}

// Checked before trace texts are put together, because a node path asks the adapter for a name at
// each level.
bool Tracing() { return TLogging::LoggingEnabled() && TLogging::LoggingReady(); }

void Progress(const QString &Text) { GetProgress()->DoProgress(Text, 0, 0); }

// The key-value setting "SelectedNode"; empty while no settings object serves key-value settings.
QString StoredSelectedNode() {
  // A failure of type Exception is turned into an empty text, which LoadExpanded takes as no
  // stored node. Other exception types pass through.
  try {
    return KeyValueSettings()->GetValues(QStringLiteral("SelectedNode"));
  } catch (const Exception &) {
    return QString();
  }
}

} // namespace

// Gives one comma-separated line from which the items can be told apart again: a and b c become
// a,"b c".
QString JoinCommaText(const QStringList &Items) {
  QStringList Quoted;
  Quoted.reserve(Items.size());
  for (const QString &Item : Items)
    Quoted.append(QuoteItem(Item));
  return Quoted.join(QLatin1Char(','));
}

// --- TObjectTreeNode ---------------------------------------------------------------------------------------

int TObjectTreeNode::Level() const {
  // Starts at -1 because the hidden root is counted as well: the root itself has level -1, a
  // top-level node 0 and its child 1.
  int Result = -1;
  for (const TObjectTreeNode *Node = Parent; Node; Node = Node->Parent)
    ++Result;
  return Result;
}

// Returns the node itself when it already stands at the wanted level, and null when it stands
// above it. A node at level 3 asked for level 1 climbs twice, from 3 to 2 to 1.
TObjectTreeNode *TObjectTreeNode::AncestorAt(int AtLevel) {
  int Depth = Level();
  // Rules out the hidden root and negative levels, so the loop below never steps past the top.
  if (Depth < AtLevel || AtLevel < 0)
    return nullptr;
  TObjectTreeNode *Node = this;
  for (; Depth > AtLevel; --Depth)
    Node = Node->Parent;
  return Node;
}

// --- TObjectTreeModel --------------------------------------------------------------------------------------

TObjectTreeModel::TObjectTreeModel(QObject *Parent)
    : QAbstractItemModel(Parent), FRoot(std::make_unique<TObjectTreeNode>()) {}

TObjectTreeModel::~TObjectTreeModel() = default;

// The index carries the plain node pointer, so it is good only while the node lives. Insertions
// and removals must therefore be bracketed by the model's begin and end calls, which let views
// update the indexes they hold.
QModelIndex TObjectTreeModel::index(int Row, int Column, const QModelIndex &Parent) const {
  const TObjectTreeNode *ParentNode = NodeOf(Parent);
  if (Column != 0 || Row < 0 || Row >= static_cast<int>(ParentNode->Children.size()))
    return QModelIndex();
  return createIndex(Row, 0, ParentNode->Children[Row].get());
}

// The hidden root has no index of its own; to the view, a top-level node has the invalid index as
// parent.
QModelIndex TObjectTreeModel::parent(const QModelIndex &Child) const {
  const TObjectTreeNode *Node = NodeOf(Child);
  if (Node == FRoot.get() || Node->Parent == FRoot.get())
    return QModelIndex();
  return IndexOf(Node->Parent);
}

// By Qt's convention only column 0 has children.
int TObjectTreeModel::rowCount(const QModelIndex &Parent) const {
  if (Parent.column() > 0)
    return 0;
  return static_cast<int>(NodeOf(Parent)->Children.size());
}

int TObjectTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TObjectTreeModel::data(const QModelIndex &Index, int Role) const {
  if (!Index.isValid())
    return QVariant();
  const TObjectTreeNode *Node = NodeOf(Index);
  switch (Role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return Node->Text;
  case Qt::DecorationRole:
    // An image index of -1 means no icon. The upper bound covers an index for which the model has
    // no icon.
    if (Node->ImageIndex >= 0 && Node->ImageIndex < FIcons.size())
      return FIcons.at(Node->ImageIndex);
    return QVariant();
  default:
    return QVariant();
  }
}

// The invalid index stands for the empty area of the view, which takes drop events too.
Qt::ItemFlags TObjectTreeModel::flags(const QModelIndex &Index) const {
  if (!Index.isValid())
    return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// An invalid index gives the hidden root, not null. Callers for which an invalid index means no
// node, such as FocusedNode and NodeAt, test the index first.
TObjectTreeNode *TObjectTreeModel::NodeOf(const QModelIndex &Index) const {
  return Index.isValid() ? static_cast<TObjectTreeNode *>(Index.internalPointer()) : FRoot.get();
}

// The inverse of NodeOf; null and the root both give the invalid index. It trusts the node's
// stored row, which is why DeleteNode renumbers the siblings that follow.
QModelIndex TObjectTreeModel::IndexOf(const TObjectTreeNode *Node) const {
  if (Node == nullptr || Node == FRoot.get())
    return QModelIndex();
  return createIndex(Node->Row, 0, const_cast<TObjectTreeNode *>(Node));
}

// Looks the object up in the hash instead of walking the tree. Nodes without an object are not
// indexed, so null finds nothing.
TObjectTreeNode *TObjectTreeModel::FindNode(const QObject *Object) const {
  if (Object == nullptr)
    return nullptr;
  const auto Found = FNodesByObject.constFind(Object);
  if (Found == FNodesByObject.cend() || Found->isEmpty())
    return nullptr;
  if (Found->size() == 1)
    return Found->first();
  // Several nodes show the object: the first in depth-first order has the smallest row path.
  const auto RowPath = [](const TObjectTreeNode *Node) {
    QVarLengthArray<int, 8> Rows;
    // The walk goes from the node upward, so each row is put in front and the finished path reads
    // from the top level down.
    for (; Node->Parent; Node = Node->Parent)
      Rows.insert(Rows.cbegin(), Node->Row);
    return Rows;
  };
  TObjectTreeNode *Best = Found->first();
  auto BestPath = RowPath(Best);
  for (TObjectTreeNode *Node : *Found) {
    const auto Path = RowPath(Node);
    // Comparing row paths gives the depth-first order without a walk: {0,5} comes before {1}, and
    // {0} before {0,2}, so a parent comes before its descendants.
    if (std::lexicographical_compare(Path.cbegin(), Path.cend(), BestPath.cbegin(), BestPath.cend())) {
      Best = Node;
      BestPath = Path;
    }
  }
  return Best;
}

std::unique_ptr<TObjectTreeNode> TObjectTreeModel::NewNode(QObject *Object) {
  auto Node = std::make_unique<TObjectTreeNode>();
  Node->Object = Object;
  return Node;
}

// Takes ownership of the node and puts it last under the parent. Under a detached parent it only
// links the node; registration and signals then wait until the top of that subtree is appended to
// the real tree.
TObjectTreeNode *TObjectTreeModel::AppendNode(TObjectTreeNode *Parent, std::unique_ptr<TObjectTreeNode> Node) {
  const int Row = static_cast<int>(Parent->Children.size());
  const bool Visible = InTree(Parent);
  if (Visible)
    beginInsertRows(IndexOf(Parent), Row, Row);
  Node->Parent = Parent;
  Node->Row = Row;
  TObjectTreeNode *Added = Node.get();
  Parent->Children.push_back(std::move(Node));
  if (Visible) {
    // The whole subtree is indexed before the views hear of the new row, so a listener that calls
    // FindNode during the insertion signal gets an answer.
    Register(Added);
    endInsertRows();
  }
  return Added;
}

// For nodes in the tree only, since it signals unconditionally. The node is unregistered first,
// because erasing it frees the node and its descendants while the hash still holds plain pointers
// to them.
void TObjectTreeModel::DeleteNode(TObjectTreeNode *Node) {
  TObjectTreeNode *Parent = Node->Parent;
  const int Row = Node->Row;
  beginRemoveRows(IndexOf(Parent), Row, Row);
  Unregister(Node);
  Parent->Children.erase(Parent->Children.begin() + Row);
  // Later siblings move up by one: after row 1 of four is deleted, the nodes with rows 2 and 3
  // become 1 and 2. IndexOf would otherwise hand out wrong rows.
  for (int Index = Row; Index < static_cast<int>(Parent->Children.size()); ++Index)
    Parent->Children[Index]->Row = Index;
  endRemoveRows();
}

// The hash is emptied together with the nodes because it holds plain pointers to them. The reset
// makes the view forget expansion, current index and selection, so a caller that wants them back
// saves them first.
void TObjectTreeModel::Clear() {
  beginResetModel();
  FRoot->Children.clear();
  FNodesByObject.clear();
  FNodeCount = 0;
  endResetModel();
}

void TObjectTreeModel::SetNodeObject(TObjectTreeNode *Node, QObject *Object) {
  if (Node->Object == Object)
    return;
  const bool Visible = InTree(Node);
  // The old entry has to go before the object changes, since Forget looks the node up under its
  // present object.
  if (Visible)
    Forget(Node);
  Node->Object = Object;
  if (Visible && Object)
    FNodesByObject[Object].append(Node);
}

// An unchanged look returns early, which spares the view a repaint when a refresh finds nothing
// new.
void TObjectTreeModel::SetNodeLook(TObjectTreeNode *Node, const QString &Text, int ImageIndex) {
  if (Node->Text == Text && Node->ImageIndex == ImageIndex)
    return;
  Node->Text = Text;
  Node->ImageIndex = ImageIndex;
  // Nodes still being built have no valid place in the model, so nothing is signalled for them.
  if (InTree(Node)) {
    const QModelIndex Index = IndexOf(Node);
    emit dataChanged(Index, Index, {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole});
  }
}

// Follows the parent pointers to the top. A subtree under construction ends at its own top node
// instead of the model's root.
bool TObjectTreeModel::InTree(const TObjectTreeNode *Node) const {
  while (Node->Parent)
    Node = Node->Parent;
  return Node == FRoot.get();
}

// Counts and indexes the node with its whole subtree. It must run once per attached subtree, or
// the node count and the hash lists would hold duplicates.
void TObjectTreeModel::Register(TObjectTreeNode *Node) {
  ++FNodeCount;
  if (Node->Object)
    FNodesByObject[Node->Object].append(Node);
  for (const auto &Child : Node->Children)
    Register(Child.get());
}

// Undoes Register for the whole subtree and must run while the nodes still exist.
void TObjectTreeModel::Unregister(TObjectTreeNode *Node) {
  --FNodeCount;
  Forget(Node);
  for (const auto &Child : Node->Children)
    Unregister(Child.get());
}

// Removes this one node from its object's list, so other nodes that show the same object can still
// be found.
void TObjectTreeModel::Forget(TObjectTreeNode *Node) {
  if (!Node->Object)
    return;
  const auto Found = FNodesByObject.find(Node->Object);
  if (Found == FNodesByObject.end())
    return;
  Found->removeOne(Node);
  // An empty list is dropped with its key, so no address of an object without nodes stays behind
  // in the hash.
  if (Found->isEmpty())
    FNodesByObject.erase(Found);
}

// --- TTesseraObjectTree ------------------------------------------------------------------------------------

/// Marks focus and selection changes as the tree's own while nodes are replaced.
class TTesseraObjectTree::TFocusMute {
public:
  // A counter rather than a flag, because mutes nest: when an inner one ends, the outer one still
  // holds.
  explicit TFocusMute(TTesseraObjectTree *Tree) : FTree(Tree) { ++FTree->FFocusMuted; }
  ~TFocusMute() { --FTree->FFocusMuted; }
  // A copy would count down a second time and end the mute too early.
  TFocusMute(const TFocusMute &) = delete;
  TFocusMute &operator=(const TFocusMute &) = delete;

private:
  TTesseraObjectTree *FTree;
};

/// Holds the control's painting back while bulk changes run; the outermost bracket lets it paint again.
class TTesseraObjectTree::TUpdateBracket {
public:
  // Brackets nest as well. A list change opens one in TreeViewAdapterNotify, a second in
  // RefreshTree and a third in LoadExpanded; painting comes back only when the count drops from 1
  // to 0.
  explicit TUpdateBracket(TTesseraObjectTree *Tree) : FTree(Tree) {
    if (FTree->FUpdateLock++ == 0)
      FTree->setUpdatesEnabled(false);
  }
  ~TUpdateBracket() {
    if (--FTree->FUpdateLock == 0)
      FTree->setUpdatesEnabled(true);
  }
  TUpdateBracket(const TUpdateBracket &) = delete;
  TUpdateBracket &operator=(const TUpdateBracket &) = delete;

private:
  TTesseraObjectTree *FTree;
};

TTesseraObjectTree::TTesseraObjectTree(QWidget *Parent)
    : QTreeView(Parent), FModel(new TObjectTreeModel(this)), FSelection(std::make_unique<TOrloObjectListBase>(false)),
      FNotifier(std::make_unique<TNotifyPropertyChanged>()), FAsync(CreateAsync()) {
  const int IconSize = GetSmallIconSize();
  FTreeImages = std::make_unique<TImageList>(IconSize, IconSize);
  setModel(FModel);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  // Lets the view take one row's height for all rows, which keeps large trees fast. It requires
  // that every node is drawn equally high.
  setUniformRowHeights(true);
  setAnimated(false);
  setExpandsOnDoubleClick(true);
  setIconSize(QSize(IconSize, IconSize));
  // Qt's own item dragging is off because mouseMoveEvent starts the drag itself; drops stay
  // enabled for the handlers below.
  setDragEnabled(false);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  // A negative delay keeps nodes from opening while a drag hovers over them.
  setAutoExpandDelay(-1);
  // Both signals serve the trace log only; the tree keeps no expansion state beside the view's.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex &Index) { ExpandingOrCollapsing(Index, true); });
  connect(this, &QTreeView::collapsed, this,
          [this](const QModelIndex &Index) { ExpandingOrCollapsing(Index, false); });
}

TTesseraObjectTree::~TTesseraObjectTree() {
  // Goes first, since the announcements queued through it call methods of this tree. The adapter
  // is detached next, so that it holds no observer of a destroyed tree.
  FAsync.reset();
  DetachAdapter();
}

TOrloObjectListBase *TTesseraObjectTree::Selection() const { return FSelection.get(); }

// --- the tree model ----------------------------------------------------------------------------------------

void TTesseraObjectTree::SetTreeViewAdapter(QObject *Value) {
  // Nothing happens when the same adapter is set again. The second test matters for null: if the
  // guarded object pointer is already cleared but the interface pointer is still set, the call
  // goes on and DetachAdapter resets it.
  if (Value == FAdapterObject.data() && (Value == nullptr) == (FTreeViewAdapter == nullptr))
    return;
  DetachAdapter();
  AttachAdapter(Value);
}

// Like SetTreeViewAdapter, but the tree also keeps the adapter alive. If the adapter is already
// attached, only the share is added, without detaching and binding again.
void TTesseraObjectTree::SetTreeViewAdapterShare(const std::shared_ptr<QObject> &Value) {
  if (Value.get() != FAdapterObject.data()) {
    DetachAdapter();
    AttachAdapter(Value.get());
  }
  // An object that is not a tree adapter was not attached, and so is not kept alive either.
  FAdapterShare = FTreeViewAdapter ? Value : nullptr;
}

void TTesseraObjectTree::DetachAdapter() {
  // The adapter is called only while it still exists; for one already destroyed, just the pointers
  // are cleared.
  if (FAdapterObject && FTreeViewAdapter) {
    FTreeViewAdapter->RemoveObserver(TOrloCollectionNotifyEvent(this, &TTesseraObjectTree::TreeViewAdapterNotify));
    FTreeViewAdapter->SetOnTextChange(TTextChangeEvent());
    for (const char *Name : AdapterOptions)
      PropertyBinding().Remove(FAdapterObject.data(), QLatin1String(Name), this, QLatin1String(Name));
  }
  QObject::disconnect(FAdapterDestroyed);
  FTreeViewAdapter = nullptr;
  FAdapterObject = nullptr;
  // Released last because it may be the final owner. If the adapter dies here, the pointers to it
  // are cleared and the destroyed connection is cut.
  FAdapterShare.reset();
}

// Null or an object that is not a tree adapter leaves the tree detached, without an error.
void TTesseraObjectTree::AttachAdapter(QObject *Value) {
  auto *Adapter = dynamic_cast<ITreeViewAdapter *>(Value);
  if (!Adapter)
    return;
  // The pointers are stored before the options are bound, because an option that changes reaches
  // RefreshTree through SetOption, and RefreshTree returns at once without them.
  FAdapterObject = Value;
  FTreeViewAdapter = Adapter;
  // A tree model freed while shown leaves the nodes as they are and is asked nothing more.
  FAdapterDestroyed = connect(Value, &QObject::destroyed, this, [this] { FTreeViewAdapter = nullptr; });
  Adapter->AddObserver(TOrloCollectionNotifyEvent(this, &TTesseraObjectTree::TreeViewAdapterNotify));
  Adapter->SetOnTextChange(TTextChangeEvent(this, &TTesseraObjectTree::NodeTextChanged));
  for (const char *Name : AdapterOptions)
    PropertyBinding().Add(Value, QLatin1String(Name), this, QLatin1String(Name));
}

// Shared by the option setters. An equal value stops here, so a binding that repeats a value does
// not rebuild the tree. The field is written before the rebuild so that code running during it
// sees the new value.
void TTesseraObjectTree::SetOption(bool &Field, bool Value) {
  if (Field == Value)
    return;
  Field = Value;
  RefreshTree();
}

// --- nodes ---------------------------------------------------------------------------------------------------

int TTesseraObjectTree::ImageIndexOf(const QString &IconName) {
  if (IconName.isEmpty())
    return -1;
  // The key joins the name and the image width, so table at width 16 is kept as table_16. A
  // position in the name list is also the position in the image list and in the model's icons, so
  // the three must grow together.
  const QString Key = IconName + QLatin1Char('_') + QString::number(FTreeImages->Width());
  const int Known = FTreeImageNames.indexOf(Key);
  if (Known >= 0)
    return Known;
  // The name is added before the picture is loaded, so a failed load is remembered too: it takes
  // an empty image's place in the list and is not tried again.
  FTreeImageNames.append(Key);
  try {
    TImageTools().AddImageToImageList(*FTreeImages, IconName, itNormal);
  } catch (const Exception &E) {
    // A picture the program does not carry leaves its nodes without an image rather than the tree unbuilt.
    TLogging::Log(QStringLiteral("TTesseraMainViewPanel: ") + E.Message());
    FTreeImages->Add(QImage());
  }
  const QImage &Image = FTreeImages->Image(FTreeImages->Count() - 1);
  // An empty icon is appended for an empty image as well; skipping it would shift the icons of
  // later names.
  FModel->AppendIcon(Image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(Image)));
  return static_cast<int>(FTreeImageNames.size()) - 1;
}

// Needs an attached adapter. It also works on a node that is not in the tree yet, because
// SetNodeLook then only stores the values.
void TTesseraObjectTree::UpdateNode(TObjectTreeNode *Node) {
  const QString Text = FTreeViewAdapter->GetText(Node->Object);
  FModel->SetNodeLook(Node, Text, ImageIndexOf(FTreeViewAdapter->GetIconName(Node->Object)));
}

// Reads the object's whole subtree from the adapter by recursion, not just the level that is
// visible. The result is detached, so no signals are sent until AppendNode takes it in.
std::unique_ptr<TObjectTreeNode> TTesseraObjectTree::BuildNode(QObject *Object) {
  std::unique_ptr<TObjectTreeNode> Node = TObjectTreeModel::NewNode(Object);
  UpdateNode(Node.get());
  const int Count = FTreeViewAdapter->GetItemCount(Object);
  Node->Children.reserve(Count);
  for (int Index = 0; Index < Count; ++Index) {
    std::unique_ptr<TObjectTreeNode> Child = BuildNode(FTreeViewAdapter->GetItem(Object, Index));
    // Parent and row are filled in by hand because AppendNode is not used for inner nodes. The
    // parent pointer stays right when the owning pointer is moved later, since the node itself
    // does not move.
    Child->Parent = Node.get();
    Child->Row = Index;
    Node->Children.push_back(std::move(Child));
  }
  return Node;
}

// A null parent stands for the hidden root.
void TTesseraObjectTree::AddItem(TObjectTreeNode *ParentNode, QObject *Object) {
  TObjectTreeNode *Parent = ParentNode ? ParentNode : FModel->Root();
  std::shared_ptr<ILogItem> Trace;
  if (Tracing())
    Trace = TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.TreeViewAdapterNotify.AddItem ") +
                                NodePath(ParentNode));
  // The subtree is built before it enters the model, so the views hear of it once.
  TObjectTreeNode *Node = FModel->AppendNode(Parent, BuildNode(Object));
  // Top-level nodes open as soon as they are added. During a rebuild LoadExpanded runs afterwards
  // and closes those that were not open before.
  if (Parent == FModel->Root())
    expand(FModel->IndexOf(Node));
}

// An object without a node is ignored. Of several nodes showing the object, the first in
// depth-first order is deleted.
void TTesseraObjectTree::DeleteItem(QObject *Item) {
  TObjectTreeNode *Node = FModel->FindNode(Item);
  if (!Node)
    return;
  std::shared_ptr<ILogItem> Trace;
  if (Tracing())
    Trace = TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.TreeViewAdapterNotify.DeleteItem ") +
                                NodePath(Node));
  FModel->DeleteNode(Node);
}

// Updates a subtree in place instead of replacing it, so surviving rows keep their expansion.
// Children are matched by position, not by object: with 5 old and 3 new children, rows 0 to 2 are
// refreshed and rows 4 and 3 deleted; with 2 old and 4 new, rows 0 and 1 are refreshed and two are
// added.
void TTesseraObjectTree::RefreshItem(TObjectTreeNode *Node, QObject *Object) {
  std::shared_ptr<ILogItem> Trace;
  if (Tracing())
    Trace = TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.TreeViewAdapterNotify.RefreshItem ") +
                                NodePath(Node));
  // The object is replaced first, because UpdateNode reads text and icon through the node's
  // object.
  FModel->SetNodeObject(Node, Object);
  UpdateNode(Node);
  const int Count = FTreeViewAdapter->GetItemCount(Object);
  const int Known = static_cast<int>(Node->Children.size());
  for (int Index = 0; Index < std::min(Count, Known); ++Index)
    RefreshItem(Node->Children[Index].get(), FTreeViewAdapter->GetItem(Object, Index));
  // Runs from the end, so a deletion does not shift the rows still to be deleted.
  for (int Index = Known - 1; Index >= Count; --Index)
    FModel->DeleteNode(Node->Children[Index].get());
  for (int Index = Known; Index < Count; ++Index)
    AddItem(Node, FTreeViewAdapter->GetItem(Object, Index));
  if (Node->Parent == FModel->Root())
    expand(FModel->IndexOf(Node));
}

// Changes the text and keeps the image. Names further down the tree are not read again.
void TTesseraObjectTree::NodeTextChanged(QObject *, QObject *Item) {
  TObjectTreeNode *Node = FModel->FindNode(Item);
  if (!Node || !FTreeViewAdapter)
    return;
  FModel->SetNodeLook(Node, FTreeViewAdapter->GetText(Item), Node->ImageIndex);
}

// --- rebuilding and notifications ----------------------------------------------------------------------------

void TTesseraObjectTree::RefreshTree() {
  // Without a living adapter the present nodes stay as they are.
  if (!FAdapterObject || !FTreeViewAdapter)
    return;
  std::shared_ptr<ILogItem> Trace = TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.RefreshTree"));
  Progress(QStringLiteral("Rebuilding tree..."));
  {
    TUpdateBracket Bracket(this);
    // Taken before Clear, because the model reset makes the view forget which nodes were open.
    const QStringList Expanded = SaveExpanded();
    TLogging::Log(QStringLiteral("TTesseraMainViewPanel.RefreshTree ") + JoinCommaText(Expanded));
    try {
      // The mute covers only clearing and adding. LoadExpanded runs after it has ended, so when it
      // focuses the stored node, currentChanged takes that over as the current item unless a
      // caller holds a mute of its own.
      TFocusMute Mute(this);
      FModel->Clear();
      QObject *Root = FTreeViewAdapter->GetRoot();
      const int Count = FTreeViewAdapter->GetItemCount(Root);
      for (int Index = 0; Index < Count; ++Index)
        AddItem(nullptr, FTreeViewAdapter->GetItem(Root, Index));
    } catch (...) {
      // After a failed build, the nodes that did get in still receive their old expansion before
      // the exception goes on.
      LoadExpanded(Expanded);
      throw;
    }
    LoadExpanded(Expanded);
  }
  // Brings the selection list in line with the new nodes, since its old entries came from nodes
  // that were cleared.
  RefreshSelection();
  Progress(QStringLiteral("Finished rebuilding tree."));
}

void TTesseraObjectTree::TreeViewAdapterNotify(QObject *, QObject *Item, TOrloCollectionNotification Action) {
  // Other notifications leave before any progress text or trace is produced.
  if (Action != qnAdded && Action != qnRemoved && Action != qnExtracted && Action != qnModified &&
      Action != qnListModified)
    return;
  if (!FTreeViewAdapter)
    return;
  std::shared_ptr<ILogItem> Trace =
      TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.TreeViewAdapterNotify"));
  Progress(QStringLiteral("Updating tree..."));
  // A guarded pointer, so a current object freed during the update becomes null instead of
  // dangling.
  QPointer<QObject> Remembered = FCurrentItem;
  // Null is set first because SetCurrentItem returns early for an unchanged value. The same object
  // may sit in a new node by now, and only the detour makes the tree look for it again.
  const auto FindFocusAgain = [this, &Remembered] {
    SetCurrentItem(nullptr);
    SetCurrentItem(Remembered.data());
    // The selection may have named objects whose nodes are gone (and that are about to be freed) even when
    // the current item stayed.
    RefreshSelection();
  };
  {
    TUpdateBracket Bracket(this);
    try {
      // A changed list is rebuilt as a whole, and RefreshTree does its own muting; the other
      // actions touch one item.
      if (Action == qnListModified)
        RefreshTree();
      else
        ApplyNotification(Item, Action, Remembered);
    } catch (...) {
      FindFocusAgain();
      throw;
    }
    FindFocusAgain();
  }
  Progress(QStringLiteral("Finished updating tree."));
}

void TTesseraObjectTree::ApplyNotification(QObject *Item, TOrloCollectionNotification Action,
                                           QPointer<QObject> &Remembered) {
  // Held for the whole change, so focus moves that the view makes while rows vanish are not taken
  // for the user's.
  TFocusMute Mute(this);
  switch (Action) {
  case qnAdded:
    AddItem(nullptr, Item);
    break;
  case qnRemoved:
  case qnExtracted:
    // The removed object may still be alive, so the guarded pointer would not be null by itself.
    // Clearing it here keeps the caller from focusing the object again.
    if (Item == Remembered.data())
      Remembered = nullptr;
    DeleteItem(Item);
    break;
  case qnModified: {
    TObjectTreeNode *Last = nullptr;
    // Searches the top level only, and the last match wins. An item that is not at the top level
    // refreshes no nodes.
    for (const auto &Node : FModel->Root()->Children)
      if (Node->Object == Item)
        Last = Node.get();
    if (Last)
      RefreshItem(Last, Item);
    // Rows were matched by position, so a selected row may now show another object. The caller
    // sets the focus again and rebuilds the selection list.
    clearSelection();
    break;
  }
  default:
    break;
  }
}

// Joins the adapter's names, not the displayed texts, from the top level down. The hidden root, a
// null node and a tree without an adapter give an empty text.
QString TTesseraObjectTree::NodePath(const TObjectTreeNode *Node) const {
  if (!Node || !Node->Parent || !FTreeViewAdapter)
    return QString();
  QStringList Names;
  for (; Node->Parent; Node = Node->Parent)
    Names.prepend(FTreeViewAdapter->GetName(Node->Object));
  return JoinCommaText(Names);
}

QString TTesseraObjectTree::FocusedNodePath() const { return NodePath(FocusedNode()); }

QStringList TTesseraObjectTree::SaveExpanded() const {
  QStringList Paths;
  if (FTreeViewAdapter)
    SaveExpanded(FModel->Root(), QString(), Paths);
  return Paths;
}

// Goes into closed nodes too, so a node that is open below a closed parent is remembered. The
// paths must be built in the same way as in LoadExpanded, which compares them as text.
void TTesseraObjectTree::SaveExpanded(const TObjectTreeNode *Node, const QString &Path, QStringList &Paths) const {
  std::shared_ptr<ILogItem> Trace;
  if (Tracing())
    Trace = TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.SaveExpanded ") + Path);
  if (Node->Parent && isExpanded(FModel->IndexOf(Node)))
    Paths.append(Path);
  for (const auto &Child : Node->Children) {
    // A node without children is never expanded; its path (a column's name is dear to build) is not needed.
    if (Child->Children.empty() && !Trace)
      continue;
    SaveExpanded(Child.get(), AppendPath(Path, FTreeViewAdapter->GetName(Child->Object)), Paths);
  }
}

// Sets the expansion of the whole tree, closing what is not listed, and focuses the stored node.
// It first gathers the paths leading to its targets, so names are asked of the adapter only along
// those.
void TTesseraObjectTree::LoadExpanded(const QStringList &Paths) {
  if (!FTreeViewAdapter)
    return;
  TUpdateBracket Bracket(this);
  TExpansionTargets Targets;
  Targets.Paths = QSet<QString>(Paths.cbegin(), Paths.cend());
  Targets.SelectedNode = StoredSelectedNode();
  QStringList All = Paths;
  if (!Targets.SelectedNode.isEmpty())
    All.append(Targets.SelectedNode);
  for (const QString &Target : All) {
    // Every path above a target: the text before each comma outside quotes.
    bool Quoted = false;
    // For main,"a,b",c the comma inside the quotes is passed over, so the paths recorded above the
    // target are main and main,"a,b".
    for (qsizetype Index = 0; Index < Target.size(); ++Index) {
      if (Target.at(Index) == u'"')
        Quoted = !Quoted;
      else if (Target.at(Index) == u',' && !Quoted)
        Targets.Above.insert(Target.left(Index));
    }
  }
  // With no targets at all the walk only closes nodes and, unless tracing, asks for no names.
  LoadExpanded(FModel->Root(), QString(), Targets, !All.isEmpty());
}

void TTesseraObjectTree::LoadExpanded(TObjectTreeNode *Node, const QString &Path, const TExpansionTargets &Targets,
                                      bool OnTargetPath) {
  std::shared_ptr<ILogItem> Trace;
  if (Tracing())
    Trace = TLogging::BeginProc(QStringLiteral("TTesseraMainViewPanel.LoadExpanded ") + Path);
  if (Node->Parent) {
    const QModelIndex Index = FModel->IndexOf(Node);
    // The path is trusted only on the way to a target; elsewhere it may be empty, and the node is
    // closed. Comparing with the present state avoids needless expand and collapse signals.
    const bool Expand = OnTargetPath && Targets.Paths.contains(Path);
    if (isExpanded(Index) != Expand)
      setExpanded(Index, Expand);
    // The nodes above were handled first, and scrollTo opens any of them that was closed, so the
    // stored node becomes visible even if its parents were not in the saved list.
    if (OnTargetPath && !Targets.SelectedNode.isEmpty() && Path == Targets.SelectedNode) {
      setCurrentIndex(Index);
      scrollTo(Index);
    }
  }
  // Below a node that no target passes through, only expanded nodes need to close, which needs no paths.
  const bool ChildrenOnTargetPath = OnTargetPath && (Node->Parent == nullptr || Targets.Above.contains(Path));
  for (const auto &Child : Node->Children) {
    // The empty path passed down here is never compared, since the last argument says that no
    // target lies below. Leaves are skipped because they have nothing to close.
    if (!ChildrenOnTargetPath && !Trace) {
      if (!Child->Children.empty())
        LoadExpanded(Child.get(), QString(), Targets, false);
      continue;
    }
    LoadExpanded(Child.get(), AppendPath(Path, FTreeViewAdapter->GetName(Child->Object)), Targets,
                 ChildrenOnTargetPath);
  }
}

// Writes one trace entry and changes nothing. The returned trace object is not kept, so the entry
// ends at once.
void TTesseraObjectTree::ExpandingOrCollapsing(const QModelIndex &Index, bool Expanding) {
  if (!Tracing())
    return;
  const QString Name = Expanding ? QStringLiteral("TTesseraMainViewPanel.TreeViewExpanding ")
                                 : QStringLiteral("TTesseraMainViewPanel.TreeViewCollapsing ");
  TLogging::BeginProc(Name + NodePath(FModel->NodeOf(Index)));
}

// --- focus and selection ---------------------------------------------------------------------------------------

TObjectTreeNode *TTesseraObjectTree::FocusedNode() const {
  const QModelIndex Index = currentIndex();
  return Index.isValid() ? FModel->NodeOf(Index) : nullptr;
}

TObjectTreeNode *TTesseraObjectTree::NodeAt(const QPoint &Pos) const {
  const QModelIndex Index = indexAt(Pos);
  return Index.isValid() ? FModel->NodeOf(Index) : nullptr;
}

// Focuses the object's node and announces the change. Null, or an object without a node, leaves
// the tree with no focus and no selection. The value is stored before the view is touched, and the
// mute keeps currentChanged from calling back in here.
void TTesseraObjectTree::SetCurrentItem(QObject *Value) {
  if (Value == FCurrentItem.data())
    return;
  FCurrentItem = Value;
  TObjectTreeNode *Node = FModel->FindNode(Value);
  const QModelIndex Index = FModel->IndexOf(Node);
  {
    TFocusMute Mute(this);
    // Setting a current index in the usual way also selects its row. When the focus is taken away,
    // NoUpdate leaves the selection alone, and the branch below clears it.
    if (Node && Index != currentIndex())
      setCurrentIndex(Index);
    else if (!Node && currentIndex().isValid())
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (currentIndex().isValid())
      scrollTo(currentIndex());
    else
      clearSelection();
  }
  RefreshSelection();
  // Announced later rather than in place, so listeners read the current item after the running
  // update has finished.
  FAsync->DoLater(this, &TTesseraObjectTree::AnnounceCurrentItem, toIfNotQueued);
}

// Refills the same list object instead of making a new one, so holders of Selection() keep a valid
// pointer. Rows without an object are left out.
void TTesseraObjectTree::RebuildSelection() {
  FSelection->BeginUpdate();
  FSelection->Clear();
  for (const QModelIndex &Index : selectionModel()->selectedRows())
    if (QObject *Object = FModel->NodeOf(Index)->Object)
      FSelection->Add(Object);
  FSelection->EndUpdate();
}

// The list is up to date on return; only its announcement waits in the queue.
void TTesseraObjectTree::RefreshSelection() {
  RebuildSelection();
  FAsync->DoLater(this, &TTesseraObjectTree::AnnounceSelection, toIfNotQueued);
}

void TTesseraObjectTree::AnnounceSelection() { NotifyPropertyChanged(this, QStringLiteral("Selection")); }

void TTesseraObjectTree::AnnounceCurrentItem() { NotifyPropertyChanged(this, QStringLiteral("CurrentItem")); }

// The base class runs in either case, because the view needs it for its own display. Only an
// unmuted change, such as a click or a key, becomes the new current item.
void TTesseraObjectTree::currentChanged(const QModelIndex &Current, const QModelIndex &Previous) {
  QTreeView::currentChanged(Current, Previous);
  if (FFocusMuted > 0)
    return;
  SetCurrentItem(Current.isValid() ? FModel->NodeOf(Current)->Object : nullptr);
}

// Muted changes are not collected here, so code that mutes has to call RefreshSelection itself
// when it is done.
void TTesseraObjectTree::selectionChanged(const QItemSelection &Selected, const QItemSelection &Deselected) {
  QTreeView::selectionChanged(Selected, Deselected);
  if (FFocusMuted > 0)
    return;
  RefreshSelection();
}

// --- dragging objects onto another database ------------------------------------------------------------------

int TTesseraObjectTree::DragLevel() const {
  // The level at which draggable objects stand, below the top level 0. Each grouping puts one more
  // level in between: 1 without groupings, 1 + 1 + 1 = 3 with both.
  return 1 + (FGroupObjectsByType ? 1 : 0) + (FGroupObjectsByAttached ? 1 : 0);
}

// The pointer must have left the pressed position both across and down: from (10, 20), a move to
// (15, 20) starts nothing, but (15, 21) does. The focused node must stand at the drag level, and
// no drag may be running.
bool TTesseraObjectTree::CanStartDrag(Qt::MouseButtons Buttons, const QPoint &Pos) const {
  const TObjectTreeNode *Focused = FocusedNode();
  return (Buttons & Qt::LeftButton) && Pos.x() != FTreeX && Pos.y() != FTreeY && !FDragging && Focused &&
         Focused->Level() == DragLevel();
}

// Only a drag from this tree is accepted, and only outside the top-level node it came from. The
// empty area is accepted as well, although DropObjects copies nothing there.
bool TTesseraObjectTree::AcceptsDrop(const QObject *Source, const QPoint &Pos) const {
  TObjectTreeNode *Focused = FocusedNode();
  if (Source != this || !Focused || Focused->Level() != DragLevel())
    return false;
  TObjectTreeNode *Over = NodeAt(Pos);
  return !Over || Over->TopLevel() != Focused->TopLevel();
}

void TTesseraObjectTree::DropObjects(const QObject *Source, const QPoint &Pos) {
  TObjectTreeNode *Over = NodeAt(Pos);
  TObjectTreeNode *Focused = FocusedNode();
  if (Source != this || !Over || !Focused)
    return;
  // A drop on any node inside a top-level node counts as a drop on that top-level node.
  TObjectTreeNode *Target = Over->TopLevel();
  if (Target == Focused->Parent)
    return;
  TObjectTreeNode *SourceNode = Focused->TopLevel();
  if (Target == SourceNode)
    return;
  const int Level = DragLevel();
  TObjectArray Objects;
  for (const QModelIndex &Index : selectionModel()->selectedRows()) {
    // Lifts a selected node to the drag level: at level 1, a selected node of level 2 stands for
    // its parent, while a selected top-level node gives null and is skipped.
    TObjectTreeNode *ObjectNode = FModel->NodeOf(Index)->AncestorAt(Level);
    // A table and one of its columns both selected name the table once; objects of the database dropped on
    // are not copied onto themselves.
    if (!ObjectNode || ObjectNode->TopLevel() == Target || Objects.contains(ObjectNode->Object))
      continue;
    Objects.append(ObjectNode->Object);
  }
  // With nothing left to copy, or without a handler, the drop ends quietly.
  if (Objects.isEmpty() || !FOnCopyObjects)
    return;
  FOnCopyObjects(this, Objects, SourceNode->Object, Target->Object);
}

// exec returns only when the drag is over and handles events meanwhile, so mouse moves can arrive
// during it; the flag stops them from starting a second drag.
void TTesseraObjectTree::StartObjectDrag() {
  FDragging = true;
  auto *Drag = new QDrag(this);
  auto *Data = new QMimeData;
  Data->setData(DragFormat, QByteArray());
  Drag->setMimeData(Data);
  Drag->exec(Qt::CopyAction);
  FDragging = false;
}

void TTesseraObjectTree::mousePressEvent(QMouseEvent *Event) {
  // Remembers where the left button went down, as CanStartDrag measures movement from this point.
  if (Event->button() == Qt::LeftButton) {
    FTreeX = Event->position().toPoint().x();
    FTreeY = Event->position().toPoint().y();
  }
  QTreeView::mousePressEvent(Event);
}

// Once a drag has started, the base class does not see the move, so it does not also change the
// selection.
void TTesseraObjectTree::mouseMoveEvent(QMouseEvent *Event) {
  if (CanStartDrag(Event->buttons(), Event->position().toPoint())) {
    StartObjectDrag();
    return;
  }
  QTreeView::mouseMoveEvent(Event);
}

// Looks only at the source and the format; dragMoveEvent then judges the position under the
// pointer.
void TTesseraObjectTree::dragEnterEvent(QDragEnterEvent *Event) {
  if (Event->source() == this && Event->mimeData()->hasFormat(DragFormat))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TTesseraObjectTree::dragMoveEvent(QDragMoveEvent *Event) {
  if (AcceptsDrop(Event->source(), Event->position().toPoint()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TTesseraObjectTree::dropEvent(QDropEvent *Event) {
  // The tree never moves or copies nodes by itself: a drop only asks for the objects to be copied.
  Event->acceptProposedAction();
  if (Event->source() != this)
    return;
  // The destructor scrolls back to the focused node however the function is left, also when the
  // copy handler throws.
  struct TScrollBack {
    TTesseraObjectTree *Tree;
    ~TScrollBack() {
      if (Tree->currentIndex().isValid())
        Tree->scrollTo(Tree->currentIndex());
    }
  } ScrollBack{this};
  DropObjects(Event->source(), Event->position().toPoint());
}

// Opens the menu without waiting for it to close; without a menu the event has no effect.
void TTesseraObjectTree::contextMenuEvent(QContextMenuEvent *Event) {
  if (FPopupMenu)
    FPopupMenu->popup(Event->globalPos());
}

// --- announcements -----------------------------------------------------------------------------------------

void TTesseraObjectTree::NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) {
  // Passes the announcement on at once. The delay for focus and selection changes is made earlier,
  // where the Announce methods are queued.
  FNotifier->NotifyPropertyChanged(Sender, PropertyName);
}

void TTesseraObjectTree::AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  FNotifier->AddObserver(PropertyChangedEvent);
}

void TTesseraObjectTree::RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  FNotifier->RemoveObserver(PropertyChangedEvent);
}
