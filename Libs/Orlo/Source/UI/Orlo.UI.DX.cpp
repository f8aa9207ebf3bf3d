/*
 * Turns described actions, menu entries and toolbar entries into live Qt menus, toolbars and
 * window shortcuts. SetupBarManager rebuilds the TBarAction objects under the owner's
 * "MainActions" child first, because the TBarItem entries built next find them by name. State
 * flows from a description through property bindings to its action and on to the entries by Sync;
 * a click flows back through the action to the description's handler. Keys go through one
 * TShortcutDispatcher per window instead. Recent-file menus are filled by TRecentFileList and
 * report clicks through TRecentFilesManager.
 */
#include "Orlo.UI.DX.h"

#include "Orlo.UI.ImageTools.h"
#include "Orlo.UI.Scaling.h"
#include "Orlo.UI.Settings.Intf.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Localization.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.Menus.h"
#include "Platform.SysUtils.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {
const QString BarMainMenu = QStringLiteral("bar_MainMenu");

// Gives the Qt key of a key code, or 0 for a code without an entry here; ShortCutToKeySequence
// turns that 0 into an empty sequence.
int QtKeyOfVirtualKey(int Vk) {
  // Digits and capital letters have the same codes in Qt and pass through unchanged.
  if ((Vk >= '0' && Vk <= '9') || (Vk >= 'A' && Vk <= 'Z'))
    return Vk;
  // Function keys are consecutive on both sides: 0x74 lies 4 above 0x70 and gives Qt::Key_F5.
  if (Vk >= 0x70 && Vk <= 0x87)
    return Qt::Key_F1 + (Vk - 0x70);
  // Keypad digits give the plain digit key without the keypad modifier, so 0x65 becomes Qt::Key_5.
  if (Vk >= 0x60 && Vk <= 0x69)
    return Qt::Key_0 + (Vk - 0x60);
  switch (Vk) {
  case 0x08:
    return Qt::Key_Backspace;
  case 0x09:
    return Qt::Key_Tab;
  case 0x0D:
    return Qt::Key_Return;
  case 0x1B:
    return Qt::Key_Escape;
  case 0x20:
    return Qt::Key_Space;
  case 0x21:
    return Qt::Key_PageUp;
  case 0x22:
    return Qt::Key_PageDown;
  case 0x23:
    return Qt::Key_End;
  case 0x24:
    return Qt::Key_Home;
  case 0x25:
    return Qt::Key_Left;
  case 0x26:
    return Qt::Key_Up;
  case 0x27:
    return Qt::Key_Right;
  case 0x28:
    return Qt::Key_Down;
  case 0x2D:
    return Qt::Key_Insert;
  case 0x2E:
    return Qt::Key_Delete;
  // the keypad's operators: only the keypad key fires them
  case 0x6A:
    return static_cast<int>(Qt::Key_Asterisk) | static_cast<int>(Qt::KeypadModifier);
  case 0x6B:
    return static_cast<int>(Qt::Key_Plus) | static_cast<int>(Qt::KeypadModifier);
  case 0x6D:
    return static_cast<int>(Qt::Key_Minus) | static_cast<int>(Qt::KeypadModifier);
  case 0x6F:
    return static_cast<int>(Qt::Key_Slash) | static_cast<int>(Qt::KeypadModifier);
  case 0xBF:
    return Qt::Key_Slash;
  case 0xBB:
    return Qt::Key_Equal;
  case 0xBD:
    return Qt::Key_Minus;
  default:
    return 0;
  }
}

QWidget *OwnerWindow(QWidget *Owner) { return Owner->window(); }

// The holder is a plain QObject whose children are the owner's actions. Only direct children are
// searched, so the list of a nested widget is not mistaken for the owner's.
QObject *FindOrCreateActionList(QWidget *Owner) {
  if (QObject *Found = Owner->findChild<QObject *>(QStringLiteral("MainActions"), Qt::FindDirectChildrenOnly))
    return Found;
  auto *List = new QObject(Owner);
  List->setObjectName(QStringLiteral("MainActions"));
  return List;
}

TBarAction *FindActionIn(QObject *List, const QString &Name) {
  for (QObject *Child : List->children())
    if (auto *Action = qobject_cast<TBarAction *>(Child); Action && SameTextAscii(Action->objectName(), Name))
      return Action;
  return nullptr;
}

/// An icon with normal, disabled and active pixmaps at the small size and normal and disabled ones at the large.
QIcon BuildItemIcon(const QString &ImageName) {
  auto *Tools = dynamic_cast<TImageTools *>(ImageTools());
  ORLO_ASSERT(Tools);
  // Images are named by size: with a small size of 16, the image Open is looked up as Open_16.
  const QString Small = ImageName + QLatin1Char('_') + QString::number(GetSmallIconSize());
  const QString Large = ImageName + QLatin1Char('_') + QString::number(GetLargeIconSize());
  QImage Normal;
  // The normal image comes first because a missing disabled or hot variant is derived from it.
  Tools->LoadBitmapFromRCData(Normal, Small);
  QImage Disabled;
  if (!Tools->LoadBitmapFromRCData(Disabled, Small, itDisabled))
    Tools->MakeDisabled(Normal, Disabled);
  QImage Hot;
  if (!Tools->LoadBitmapFromRCData(Hot, Small, itHot))
    Tools->MakeHot(Normal, Hot);
  QImage LargeNormal;
  Tools->LoadBitmapFromRCData(LargeNormal, Large);
  QImage LargeDisabled;
  if (!Tools->LoadBitmapFromRCData(LargeDisabled, Large, itDisabled))
    Tools->MakeDisabled(LargeNormal, LargeDisabled);
  QIcon Icon;
  Icon.addPixmap(QPixmap::fromImage(Normal), QIcon::Normal);
  Icon.addPixmap(QPixmap::fromImage(Disabled), QIcon::Disabled);
  Icon.addPixmap(QPixmap::fromImage(Hot), QIcon::Active);
  // A pixmap of another size for the same mode joins the first one; QIcon then chooses by the size
  // it is asked for.
  Icon.addPixmap(QPixmap::fromImage(LargeNormal), QIcon::Normal);
  Icon.addPixmap(QPixmap::fromImage(LargeDisabled), QIcon::Disabled);
  return Icon;
}

// Rendering the images of every command took most of the start-up, while a menu's images are seen only once it
// opens: the icon of an item is made when it is first asked for (painted, measured or tested for content).
class TItemIconEngine : public QIconEngine {
public:
  explicit TItemIconEngine(const QString &ImageName) : FState(std::make_shared<TState>()) { FState->ImageName = ImageName; }

  void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override {
    Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
  }
  QSize actualSize(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().actualSize(Size, Mode, State);
  }
  QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().pixmap(Size, Mode, State);
  }
  QPixmap scaledPixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override {
    return Icon().pixmap(Size, Scale, Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
    return Icon().availableSizes(Mode, State);
  }
  // Every item's image exists (a missing one is an error when its icon is made), so an icon not made yet is not
  // null: asking does not make it.
  bool isNull() override { return FState->Icon ? FState->Icon->isNull() : false; }
  QString key() const override { return QStringLiteral("TItemIconEngine"); }
  // QIcon clones its engine when a shared copy is changed. Clones share the state, so an image
  // built through one of them serves the others too.
  QIconEngine *clone() const override { return new TItemIconEngine(FState); }

private:
  struct TState {
    QString ImageName;
    std::optional<QIcon> Icon;
  };
  explicit TItemIconEngine(std::shared_ptr<TState> State) : FState(std::move(State)) {}

  const QIcon &Icon() {
    if (!FState->Icon) {
      // Called from painting and layout code, which an exception must not pass through.
      try {
        FState->Icon = BuildItemIcon(FState->ImageName);
      } catch (...) {
        TLogging::Log(QStringLiteral("Image of a command not made: ") + ExceptionMessage(std::current_exception()));
        // An empty icon is stored after a failure, so the build is not tried and logged again at
        // each repaint, and isNull answers true from then on.
        FState->Icon = QIcon();
      }
    }
    return *FState->Icon;
  }

  std::shared_ptr<TState> FState;
};

QIcon LoadItemIcon(const QString &ImageName) { return QIcon(new TItemIconEngine(ImageName)); }

// An entry's own image name wins; otherwise the name is taken from the description of its action,
// matched by name. Empty when neither has one.
QString ItemImageName(TOrloActionList *Actions, const TOrloMenuItem *D, const TBarAction *Action) {
  if (!D->ImageName().isEmpty() || !Action)
    return D->ImageName();
  for (int Index = 0; Index < Actions->Count(); ++Index)
    if (SameTextAscii(Actions->Items(Index)->Name(), Action->objectName()))
      return Actions->Items(Index)->ImageName();
  return QString();
}

void BuildActions(TOrloActionList *Actions, QWidget *Owner) {
  QObject *List = FindOrCreateActionList(Owner);
  // Actions of an earlier build are deleted before new ones are made; otherwise FindActionIn could
  // return an old action of the same name.
  const QList<TBarAction *> Old = List->findChildren<TBarAction *>(QString(), Qt::FindDirectChildrenOnly);
  qDeleteAll(Old);
  // The dispatcher belongs to the top-level window, so owners inside the same window share one and
  // their keys are resolved together.
  TShortcutDispatcher *Dispatcher = TShortcutDispatcher::Of(OwnerWindow(Owner));
  for (int Index = 0; Index < Actions->Count(); ++Index) {
    TOrloAction *A = Actions->Items(Index);
    auto *Action = new TBarAction(List);
    Action->setObjectName(A->Name());
    if (!A->ImageName().isEmpty())
      Action->setIcon(LoadItemIcon(A->ImageName()));
    // A command's error is reported here: it must not unwind through Qt's activation code, which leaves its
    // guards behind.
    QObject::connect(Action, &QAction::triggered, A, [A] {
      try {
        A->OnExecute()(A);
      } catch (...) {
        HandleApplicationException();
      }
    });
    PropertyBinding().Add(A, QStringLiteral("Caption"), Action, QStringLiteral("Caption"));
    PropertyBinding().Add(A, QStringLiteral("Hint"), Action, QStringLiteral("Hint"));
    PropertyBinding().Add(A, QStringLiteral("DisabledReason"), Action, QStringLiteral("DisabledReason"));
    PropertyBinding().Add(A, QStringLiteral("Enabled"), Action, QStringLiteral("Enabled"));
    PropertyBinding().Add(A, QStringLiteral("Visible"), Action, QStringLiteral("Visible"));
    PropertyBinding().Add(A, QStringLiteral("Shortcut"), Action, QStringLiteral("ShortCut"));
    Owner->addAction(Action);
    // Registered after the bindings are set up; a shortcut that arrives later still reaches the
    // dispatcher through the action's changed signal.
    Dispatcher->Register(Action);
  }
}

/// The sub-menu named Name below the menus of Root (recursively), or null.
QMenu *FindSubMenu(QWidget *Root, const QString &Name) {
  // Searches depth first through the actions of each menu, so a sub-menu is found only once its
  // menu action has been added to its parent.
  for (QAction *Action : Root->actions())
    if (QMenu *Menu = Action->menu()) {
      if (SameTextAscii(Menu->objectName(), Name))
        return Menu;
      if (QMenu *Found = FindSubMenu(Menu, Name))
        return Found;
    }
  return nullptr;
}

// Adds the described entries below Root in list order. A parent must come before its children,
// because the container is looked up among the menus added so far. Object names are Prefix, "_"
// and the entry's name, which keeps several menus built from equal descriptions apart.
void BuildMenuItems(TOrloActionList *Actions, QObject *List, TOrloMenu *Menu, QWidget *Root, QWidget *Owner,
                    const QString &Prefix) {
  // A separator makes no entry of its own: it marks the next entry as the start of a group.
  // Several in a row therefore give one line, and one at the end gives none.
  bool PendingGroup = false;
  for (int Index = 0; Index < Menu->Count(); ++Index) {
    const TOrloMenuItem *D = Menu->Items(Index);
    if (!D->IsSeparator()) {
      ORLO_ASSERT(!D->Name().isEmpty());
      // An entry that others name as their parent becomes a sub-menu even when it is not flagged
      // as one.
      const bool IsSub = D->IsSubItem() || Menu->ChildCount(D->Name()) > 0;
      QWidget *Container = Root;
      if (!D->ParentName().isEmpty()) {
        Container = FindSubMenu(Root, Prefix + QLatin1Char('_') + D->ParentName());
        // An entry whose parent menu does not exist is left out without an error, whereas an
        // unknown action name below throws.
        if (!Container) {
          PendingGroup = D->IsSeparator();
          continue;
        }
      }
      const QString ItemName = Prefix + QLatin1Char('_') + D->Name();
      TBarAction *Action = D->ActionName().isEmpty() ? nullptr : FindActionIn(List, D->ActionName());
      if (!D->ActionName().isEmpty() && !Action)
        throw EAssertionFailed(QStringLiteral("Action not found: ") + D->ActionName());
      QAction *Entry = nullptr;
      if (IsSub) {
        auto *SubMenu = new QMenu(Container);
        SubMenu->setObjectName(ItemName);
        // Entries that cannot run tell why on hover.
        SubMenu->setToolTipsVisible(true);
        SubMenu->setTitle(D->Caption());
        Entry = SubMenu->menuAction();
        Entry->setObjectName(ItemName);
        if (!D->Caption().isEmpty() || !Action)
          PropertyBinding().Add(const_cast<TOrloMenuItem *>(D), QStringLiteral("Caption"), SubMenu,
                                QStringLiteral("title"));
      } else {
        auto *Item = new TBarItem(Container);
        Item->setObjectName(ItemName);
        Item->SetBeginGroup(PendingGroup);
        // The second argument fixes the caption: when the description has its own text, Sync
        // leaves it alone. Otherwise the entry follows the action's text, including the key shown
        // after the tab.
        Item->SetAction(Action, !D->Caption().isEmpty(), false);
        if (!D->Caption().isEmpty())
          Item->SetCaption(D->Caption());
        // Without an action there is nothing for Sync to copy, so the caption is bound to the
        // description directly.
        if (!Action)
          PropertyBinding().Add(const_cast<TOrloMenuItem *>(D), QStringLiteral("Caption"), Item,
                                QStringLiteral("Caption"));
        Entry = Item;
      }
      Entry->setProperty("BeginGroup", PendingGroup);
      // No line is drawn above the first entry of a container, nor in the menu bar, which is not a
      // QMenu.
      if (PendingGroup && !Container->actions().isEmpty()) {
        if (auto *AsMenu = qobject_cast<QMenu *>(Container))
          AsMenu->addSeparator();
      }
      const QString ImageName = ItemImageName(Actions, D, Action);
      if (!ImageName.isEmpty())
        Entry->setIcon(LoadItemIcon(ImageName));
      // Adding comes after the separator, which would otherwise land below the entry. It also
      // makes a sub-menu visible to FindSubMenu for the children that follow.
      Container->addAction(Entry);
    }
    PendingGroup = D->IsSeparator();
  }
  Q_UNUSED(Owner);
}

/// Lays the toolbars out in rows, in their order: each at its preferred width, the next row begun where the next
/// bar does not fit, so that no bar is cut while the window is wider than the widest bar. A bar that may grow
/// (horizontal policy Expanding) takes what is left of its row. Hidden bars take no room.
class TToolbarFlowLayout : public QLayout {
public:
  explicit TToolbarFlowLayout(QWidget *Parent) : QLayout(Parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
  }
  ~TToolbarFlowLayout() override {
    // A layout owns its items. The call is qualified because virtual dispatch no longer reaches
    // derived classes in a destructor.
    while (QLayoutItem *Item = TToolbarFlowLayout::takeAt(0))
      delete Item;
  }
  TToolbarFlowLayout(const TToolbarFlowLayout &) = delete;
  TToolbarFlowLayout &operator=(const TToolbarFlowLayout &) = delete;

  void addItem(QLayoutItem *Item) override { FItems.append(Item); }
  int count() const override { return static_cast<int>(FItems.size()); }
  // QLayout's users walk the items until they get null, so an index out of range must give null
  // here and in takeAt.
  QLayoutItem *itemAt(int Index) const override { return FItems.value(Index); }
  QLayoutItem *takeAt(int Index) override {
    return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // Measures with the same code that places the bars, so the height reported and the rows laid out
  // cannot disagree.
  int heightForWidth(int Width) const override { return Arrange(QRect(0, 0, Width, 0), false); }
  void setGeometry(const QRect &Rect) override {
    QLayout::setGeometry(Rect);
    Arrange(Rect, true);
  }
  QSize sizeHint() const override {
    // The preferred size is one row holding all the visible bars; wrapping starts only when less
    // width is given.
    QSize Size;
    for (QLayoutItem *Item : FItems)
      if (!Item->isEmpty())
        Size = QSize(Size.width() + Item->sizeHint().width(), std::max(Size.height(), Item->sizeHint().height()));
    return Size;
  }
  QSize minimumSize() const override {
    int Width = 0;
    for (QLayoutItem *Item : FItems)
      if (!Item->isEmpty())
        Width = std::max(Width, Item->sizeHint().width());
    // At the width of the widest bar the others wrap below it, so the minimum height is that of
    // this wrapped arrangement.
    return QSize(Width, heightForWidth(Width));
  }

private:
  /// Places the items in Rect's width (when Place) and answers the height they take.
  int Arrange(const QRect &Rect, bool Place) const {
    const int Right = Rect.x() + Rect.width();
    int Top = Rect.y();
    QList<QLayoutItem *> Row;
    int RowWidth = 0;
    int RowHeight = 0;
    // Closes the current row: hands out its spare width when placing, then moves Top down and
    // resets the row. With an empty row the height is 0 and nothing moves.
    const auto FinishRow = [&] {
      if (Place && !Row.isEmpty()) {
        int Growing = 0;
        for (QLayoutItem *Item : Row)
          Growing += Item->widget() && Item->widget()->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
        int Extra = std::max(0, Rect.width() - RowWidth);
        int Left = Rect.x();
        for (QLayoutItem *Item : Row) {
          int Width = Item->sizeHint().width();
          if (Growing > 0 && Item->widget() &&
              Item->widget()->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding) {
            // Dividing by the number of growing bars still to come loses no pixel: 81 spare pixels
            // for two bars give 81 / 2 = 40 and then 41 / 1 = 41.
            const int Share = Extra / Growing--;
            Width += Share;
            Extra -= Share;
          }
          // Every bar gets the full row height, so lower bars fill the row as well.
          Item->setGeometry(QRect(Left, Top, Width, RowHeight));
          Left += Width;
        }
      }
      Top += RowHeight;
      Row.clear();
      RowWidth = 0;
      RowHeight = 0;
    };
    for (QLayoutItem *Item : FItems) {
      if (Item->isEmpty())
        continue;
      const QSize Hint = Item->sizeHint();
      // A row breaks only when it already holds a bar, so one wider than the dock still gets a
      // row. In a width of 300, bars of 120, 100 and 150 give 220 in the first row and the third
      // bar in a second.
      if (!Row.isEmpty() && Rect.x() + RowWidth + Hint.width() > Right)
        FinishRow();
      Row.append(Item);
      RowWidth += Hint.width();
      RowHeight = std::max(RowHeight, Hint.height());
    }
    // The last row is still open when the loop ends; without this call it would be neither placed
    // nor counted in the height.
    FinishRow();
    return Top - Rect.y();
  }

  QList<QLayoutItem *> FItems;
};

QWidget *ToolbarDock(QWidget *Owner) {
  if (auto *Found = Owner->findChild<QWidget *>(QStringLiteral("ToolbarDock"), Qt::FindDirectChildrenOnly))
    return Found;
  auto *Dock = new QWidget(Owner);
  Dock->setObjectName(QStringLiteral("ToolbarDock"));
  new TToolbarFlowLayout(Dock);
  QSizePolicy Policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The dock's height depends on its width: it needs more room when a narrower window makes the
  // bars wrap.
  Policy.setHeightForWidth(true);
  Dock->setSizePolicy(Policy);
  // In a box layout the dock goes before the existing content. With another layout, or none, it
  // remains a plain child of the owner.
  if (auto *Box = qobject_cast<QBoxLayout *>(Owner->layout()))
    Box->insertWidget(0, Dock);
  return Dock;
}

QToolBar *AddToolbar(QWidget *Owner, const QString &Name, const QString &Caption, bool LargeIcons) {
  auto *Bar = new QToolBar(Caption, Owner);
  Bar->setObjectName(Name);
  Bar->setMovable(false);
  Bar->setFloatable(false);
  const int IconSize = LargeIcons ? GetLargeIconSize() : GetSmallIconSize();
  Bar->setIconSize(QSize(IconSize, IconSize));
  // A main window has its own toolbar area; other owners get the flow-layout dock.
  if (auto *Main = qobject_cast<QMainWindow *>(Owner)) {
    Main->addToolBar(Qt::TopToolBarArea, Bar);
  } else {
    ToolbarDock(Owner)->layout()->addWidget(Bar);
  }
  return Bar;
}

void BuildToolbars(TOrloActionList *Actions, QObject *List, TOrloMenu *Toolbars, QWidget *Owner) {
  QObject *Settings = nullptr;
  bool LargeIcons = false;
  if (const auto UISettings = FindService<IUISettings>()) {
    // The binding below needs the settings as a QObject, which the interface does not provide by
    // itself. Without the service, or when it is no QObject, the bars are not bound and keep their
    // own visibility.
    Settings = dynamic_cast<QObject *>(UISettings.get());
    LargeIcons = UISettings->LargeToolbarIcons();
  }
  for (int Index = 0; Index < Toolbars->Count(); ++Index) {
    const TOrloMenuItem *D = Toolbars->Items(Index);
    ORLO_ASSERT(!D->Name().isEmpty());
    // An entry without a parent describes a bar, and one with a parent describes a button on it. A
    // bar must be listed before its buttons, or the lookup below throws.
    if (D->ParentName().isEmpty()) {
      QToolBar *Bar = AddToolbar(Owner, QStringLiteral("bar_") + D->Name(), D->Caption(), LargeIcons);
      if (Settings)
        PropertyBinding().Add(Settings, QStringLiteral("ShowToolbar"), Bar, QStringLiteral("visible"));
      continue;
    }
    // The search is recursive because a bar may sit inside the dock instead of directly under the
    // owner.
    auto *Bar = Owner->findChild<QToolBar *>(QStringLiteral("bar_") + D->ParentName());
    if (!Bar)
      throw EAssertionFailed(QStringLiteral("Bar not found: ") + D->ParentName());
    TBarAction *Action = D->ActionName().isEmpty() ? nullptr : FindActionIn(List, D->ActionName());
    if (!D->ActionName().isEmpty() && !Action)
      throw EAssertionFailed(QStringLiteral("Action not found: ") + D->ActionName());
    auto *Item = new TBarItem(Bar);
    Item->setObjectName(QStringLiteral("tbitem_") + D->Name());
    // The caption is not fixed and the item is image-only, so its tooltip falls back to the
    // caption that the button itself does not show.
    Item->SetAction(Action, false, true);
    if (!Action)
      PropertyBinding().Add(const_cast<TOrloMenuItem *>(D), QStringLiteral("Caption"), Item,
                            QStringLiteral("Caption"));
    const QString ImageName = ItemImageName(Actions, D, Action);
    if (!ImageName.isEmpty())
      Item->setIcon(LoadItemIcon(ImageName));
    Bar->addAction(Item);
    // The tool button exists only after addAction, since the bar creates it for the action at that
    // moment.
    if (auto *Button = qobject_cast<QToolButton *>(Bar->widgetForAction(Item))) {
      Button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      Button->setObjectName(QStringLiteral("tbitem_") + D->Name() + QStringLiteral("_button"));
    }
  }
}

// Counts the popup builds of the whole process, to give each build its own name prefix.
int &PopupCounter() {
  static int Value = 0;
  return Value;
}
} // namespace

// The low byte holds the key and the bits above it the modifiers: 0x4053 is 0x4000 (Ctrl) plus
// 0x53 (S) and gives Ctrl+S. An unknown key gives an empty sequence even when modifier bits are
// set.
QKeySequence ShortCutToKeySequence(TShortCut ShortCut) {
  const int Key = QtKeyOfVirtualKey(ShortCut & 0xFF);
  if (ShortCut == 0 || Key == 0)
    return QKeySequence();
  int Modifiers = 0;
  if (ShortCut & 0x2000)
    Modifiers |= Qt::SHIFT;
  if (ShortCut & 0x4000)
    Modifiers |= Qt::CTRL;
  if (ShortCut & 0x8000)
    Modifiers |= Qt::ALT;
  return QKeySequence(Key | Modifiers);
}

TBarAction::TBarAction(QObject *Parent) : QAction(Parent) {}

TBarAction::~TBarAction() = default;

void TBarAction::SetCaption(const QString &Value) {
  FCaption = Value;
  UpdateText();
  // The hint depends on the caption too, which is shown when there is neither a reason nor a hint.
  UpdateHint();
}

void TBarAction::SetHint(const QString &Value) {
  FHint = Value;
  UpdateHint();
}

void TBarAction::SetDisabledReason(const QString &Value) {
  FDisabledReason = Value;
  UpdateHint();
}

// A reason, when present, hides the ordinary hint. The enabled state is not consulted: the text
// alone decides.
QString TBarAction::MenuHint() const { return FDisabledReason.isEmpty() ? FHint : FDisabledReason; }

QString TBarAction::ShownHint() const {
  const QString Shown = MenuHint();
  return Shown.isEmpty() ? FCaption : Shown;
}

void TBarAction::UpdateHint() {
  setToolTip(ShownHint());
  setStatusTip(ShownHint());
}

void TBarAction::SetShortCut(TShortCut Value) {
  // Stored before the text is updated: a changed text makes QAction emit changed, and the
  // dispatcher reads the action's key again in response.
  FShortCut = Value;
  UpdateText();
}

void TBarAction::UpdateText() {
  const QKeySequence Key = KeySequence();
  // A menu shows the part after the tab in its shortcut column. The key is only displayed here and
  // not set as the action's own shortcut, since the dispatcher is what reacts to it.
  setText(Key.isEmpty() ? FCaption : FCaption + QLatin1Char('\t') + Key.toString(QKeySequence::NativeText));
}

TBarItem::TBarItem(QObject *Parent) : QAction(Parent) {}

TBarItem::~TBarItem() = default;

// Attaches the item to Action and copies its state at once. A null Action leaves the item with the
// text and state it has.
void TBarItem::SetAction(TBarAction *Action, bool FixedCaption, bool ImageOnly) {
  if (FAction)
    disconnect(FAction, nullptr, this, nullptr);
  FAction = Action;
  FFixedCaption = FixedCaption;
  FImageOnly = ImageOnly;
  if (!Action)
    return;
  connect(Action, &QAction::changed, this, &TBarItem::Sync);
  // The click goes through the action, so its handler and error reporting apply to every entry.
  // Action is the context object, which ends the connection when it is deleted.
  connect(this, &QAction::triggered, Action, [Action] { Action->trigger(); });
  Sync();
}

// Runs at attachment and again at each change of the action, so what is set here overrides values
// set on the item directly, except a fixed caption and an existing icon.
void TBarItem::Sync() {
  if (!FAction)
    return;
  if (!FFixedCaption)
    setText(FAction->text());
  // A menu shows an entry's own tooltip only (QMenu reads the text set here, not the caption it falls back
  // to), so a menu entry carries one only when it says more than its caption.
  setToolTip(FImageOnly ? FAction->ShownHint() : FAction->MenuHint());
  setStatusTip(FAction->ShownHint());
  setEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
  // The action's icon only fills a gap; one that the item already has is kept.
  if (icon().isNull() && !FAction->icon().isNull())
    setIcon(FAction->icon());
}

TShortcutDispatcher *TShortcutDispatcher::Of(QWidget *Window) {
  if (auto *Found = Window->findChild<TShortcutDispatcher *>(QStringLiteral("ShortcutDispatcher"),
                                                             Qt::FindDirectChildrenOnly))
    return Found;
  return new TShortcutDispatcher(Window);
}

TShortcutDispatcher::TShortcutDispatcher(QWidget *Window) : QObject(Window), FWindow(Window) {
  // Of finds the dispatcher by this name; under another name each call would create a further one
  // for the window.
  setObjectName(QStringLiteral("ShortcutDispatcher"));
}

TShortcutDispatcher::~TShortcutDispatcher() = default;

void TShortcutDispatcher::Register(TBarAction *Action, QWidget *Scope) {
  FEntries.append({Action, Scope});
  connect(Action, &QAction::changed, this, &TShortcutDispatcher::Rebuild);
  // Queued, so that the rebuild runs after the action's destruction has finished and not in the
  // middle of it.
  connect(Action, &QObject::destroyed, this, &TShortcutDispatcher::Rebuild, Qt::QueuedConnection);
  Rebuild();
}

// No rebuild is needed: the scope plays no part in which keys are wanted and is read only when a
// key is dispatched. A null Scope makes the action apply to the whole window.
void TShortcutDispatcher::SetScope(TBarAction *Action, QWidget *Scope) {
  for (TEntry &Entry : FEntries)
    if (Entry.Action == Action)
      Entry.Scope = Scope;
}

// Several actions may share a key. One whose scope contains the focus wins, wherever it stands in
// the list; otherwise the first unscoped one runs. Returns false when no enabled and visible
// action matches.
bool TShortcutDispatcher::Dispatch(const QKeySequence &Key) {
  QWidget *Focus = QApplication::focusWidget();
  TBarAction *Unscoped = nullptr;
  for (const TEntry &Entry : FEntries) {
    if (!Entry.Action || Entry.Action->KeySequence() != Key || !Entry.Action->isEnabled() ||
        !Entry.Action->isVisible())
      continue;
    if (Entry.Scope) {
      if (Focus && (Focus == Entry.Scope || Entry.Scope->isAncestorOf(Focus))) {
        Entry.Action->trigger();
        return true;
      }
    } else if (!Unscoped) {
      Unscoped = Entry.Action;
    }
  }
  if (!Unscoped)
    return false;
  Unscoped->trigger();
  return true;
}

void TShortcutDispatcher::Rebuild() {
  // Entries of deleted actions are dropped first, because the loop below dereferences each
  // remaining one.
  FEntries.removeIf([](const TEntry &Entry) { return Entry.Action.isNull(); });
  QHash<QString, QKeySequence> Wanted;
  // Disabled and hidden actions keep their keys registered; Dispatch checks their state when the
  // key is pressed.
  for (const TEntry &Entry : FEntries)
    if (const QKeySequence Key = Entry.Action->KeySequence(); !Key.isEmpty())
      Wanted.insert(Key.toString(QKeySequence::PortableText), Key);
  // Only shortcuts no longer wanted are deleted. The others stay, so the frequent changed signals
  // that leave the keys alone cost no re-creation.
  for (auto It = FShortcuts.begin(); It != FShortcuts.end();)
    if (!Wanted.contains(It.key())) {
      delete It.value();
      It = FShortcuts.erase(It);
    } else {
      ++It;
    }
  for (auto It = Wanted.cbegin(); It != Wanted.cend(); ++It) {
    if (FShortcuts.contains(It.key()))
      continue;
    // One QShortcut serves all actions with the same key. Qt treats two for one key in a window as
    // ambiguous and would not emit activated for either.
    auto *Shortcut = new QShortcut(It.value(), FWindow);
    Shortcut->setContext(Qt::WindowShortcut);
    const QKeySequence Key = It.value();
    connect(Shortcut, &QShortcut::activated, this, [this, Key] { Dispatch(Key); });
    FShortcuts.insert(It.key(), Shortcut);
  }
}

void SetupBarManager(TOrloActionList *Actions, TOrloMenu *MainMenu, TOrloMenu *Toolbars, QWidget *Owner) {
  ORLO_ASSERT(Actions && MainMenu && Toolbars && Owner);
  BuildActions(Actions, Owner);
  QObject *List = FindOrCreateActionList(Owner);
  // A menu bar from an earlier call is reused, so the owner never gets a second one by this path.
  auto *Bar = Owner->findChild<QMenuBar *>(BarMainMenu, Qt::FindDirectChildrenOnly);
  if (!Bar) {
    Bar = new QMenuBar(Owner);
    Bar->setObjectName(BarMainMenu);
    Bar->setWindowTitle(Res(QStringLiteral("Main Menu")));
    if (auto *Main = qobject_cast<QMainWindow *>(Owner))
      Main->setMenuBar(Bar);
    else if (Owner->layout())
      Owner->layout()->setMenuBar(Bar);
  }
  BuildMenuItems(Actions, List, MainMenu, Bar, Owner, BarMainMenu);
  BuildToolbars(Actions, List, Toolbars, Owner);
}

void BuildPopupMenu(TOrloActionList *Actions, TOrloMenu *Menu, QMenu *Popup, QWidget *Owner) {
  ORLO_ASSERT(Actions && Menu && Popup && Owner);
  QObject *List = FindOrCreateActionList(Owner);
  // A popup named Edit gives the prefix Edit_3 on the third build in the process. Filling it again
  // thus cannot attach new entries to sub-menus of an earlier build.
  const QString Prefix = Popup->objectName() + QLatin1Char('_') + QString::number(++PopupCounter());
  Popup->setToolTipsVisible(true);
  BuildMenuItems(Actions, List, Menu, Popup, Owner, Prefix);
}

// Equips each menu below Container whose name ends in NameSuffix with its own recent-file list.
// The ending is compared because built menus carry a prefix: the suffix Recent matches
// bar_MainMenu_Recent.
void AddRecentFilesList(QObject *Container, const QString &NameSuffix, TFileNameProc Handler, QObject *Source,
                        const QString &SourcePropertyName) {
  ORLO_ASSERT(Container);
  for (QMenu *Menu : Container->findChildren<QMenu *>()) {
    const QString Name = Menu->objectName();
    // The length is tested first, since QStringView::right must not be asked for more characters
    // than the name has.
    if (Name.size() < NameSuffix.size() || !SameTextAscii(QStringView(Name).right(NameSuffix.size()), NameSuffix))
      continue;
    auto *List = new TRecentFileList(Menu);
    TRecentFilesManager::Instance().Register(List, Handler);
    PropertyBinding().Add(Source, SourcePropertyName, List, QStringLiteral("Items"));
  }
}

QStringList GetLookAndFeelNames() {
  return {QStringLiteral("Flat"), QStringLiteral("Standard"), QStringLiteral("Ultra Flat"), QStringLiteral("Office"),
          QStringLiteral("Native")};
}

TBarAction *FindBarAction(QWidget *Owner, const QString &Name) {
  // Looks the list up without creating it, so a query leaves an owner without actions unchanged
  // and gives null.
  QObject *List = Owner->findChild<QObject *>(QStringLiteral("MainActions"), Qt::FindDirectChildrenOnly);
  return List ? FindActionIn(List, Name) : nullptr;
}

TRecentFileList::TRecentFileList(QMenu *Menu) : QObject(Menu), FMenu(Menu) {}

TRecentFileList::~TRecentFileList() = default;

void TRecentFileList::SetItems(const QStringList &Value) {
  FItems = Value;
  // Deleting a QAction also removes it from the menu, so the old entries vanish before the new
  // ones are appended.
  qDeleteAll(FEntries);
  FEntries.clear();
  // FItems keeps the whole list; only the first MaxItemCount names become entries.
  for (const QString &FileName : FItems.mid(0, MaxItemCount)) {
    auto *Entry = new QAction(FileName, this);
    // File names are data: an "&" in one is shown, not taken for a mnemonic.
    Entry->setText(QString(FileName).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The unescaped name is captured: R&D.txt is put in the menu as R&&D.txt, but the handler
    // receives R&D.txt.
    connect(Entry, &QAction::triggered, this,
            [this, FileName] { TRecentFilesManager::Instance().RecentFileClick(this, FileName); });
    FMenu->addAction(Entry);
    FEntries.append(Entry);
  }
}

TRecentFilesManager &TRecentFilesManager::Instance() {
  static TRecentFilesManager Manager;
  return Manager;
}

void TRecentFilesManager::Register(TRecentFileList *List, TFileNameProc Handler) {
  // Connected once per list, however often its handler is replaced. Removing the entry on
  // destruction keeps a later list at the same address from inheriting the handler; the pointer
  // serves only as a key there.
  if (!FHandlers.contains(List))
    connect(List, &QObject::destroyed, this, [this, List] { FHandlers.remove(List); });
  FHandlers.insert(List, std::move(Handler));
}

void TRecentFilesManager::RecentFileClick(TRecentFileList *List, const QString &FileName) {
  if (FileName.isEmpty())
    return;
  const auto Found = FHandlers.constFind(List);
  // A click on a list without a handler, or with an empty one, does nothing; calling an empty
  // std::function would throw.
  if (Found != FHandlers.cend() && *Found)
    (*Found)(FileName);
}
