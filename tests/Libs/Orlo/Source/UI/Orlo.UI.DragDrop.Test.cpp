/*
 * Checks that TDragDrop takes over the file drops of a target widget and passes local paths to its
 * event, its own list and an optional string list. Synthetic drag events are sent straight to the
 * widget, so no window system or mouse is involved. A log records what the event delivers, while
 * the test widget counts the drops that reach its own handler: none while it is hooked, one for
 * each drop after it is released.
 */
#include "Orlo.UI.DragDrop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
/// A widget that counts the drops it gets itself.
class TDropWidget : public QWidget {
public:
  int Drops = 0;

protected:
  void dragEnterEvent(QDragEnterEvent *Event) override { Event->acceptProposedAction(); }
  void dropEvent(QDropEvent *Event) override {
    ++Drops;
    Event->acceptProposedAction();
  }
};

// Parallel lists: the same index in Calls, Senders and Points describes one drop.
struct TDropLog {
  void Drop(QObject *Sender, QPoint &Pos, const QStringList &Files) {
    Calls << Files;
    Senders << Sender;
    Points << Pos;
  }
  QList<QStringList> Calls;
  QList<QObject *> Senders;
  QList<QPoint> Points;
};

// The caller owns the data and must keep it until the events are handled, because Qt's drag events
// hold only a pointer to it.
std::unique_ptr<QMimeData> Urls(const QList<QUrl> &List) {
  auto Data = std::make_unique<QMimeData>();
  Data->setUrls(List);
  return Data;
}

/// Drags Data onto Target and drops it at (5, 6); answers whether the drag was accepted.
bool DragAndDrop(QWidget *Target, const QMimeData *Data) {
  QDragEnterEvent Enter(QPoint(5, 6), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Target, &Enter);
  QDropEvent Drop(QPointF(5, 6), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
  // The drop is sent even when the drag was refused, which lets a test check that a refused drop
  // stays without effect as well.
  QCoreApplication::sendEvent(Target, &Drop);
  return Enter.isAccepted();
}
} // namespace

TEST(DragDrop, DroppedLocalFilesReachOnDropOnceInOrder) {
  TDropWidget Target;
  TDropLog Log;
  QStringList Copy;
  TDragDrop Drop;
  Drop.SetOnDrop(TDropEvent(&Log, &TDropLog::Drop));
  Drop.SetTargetStrings(&Copy);
  // Accepting before a target is set changes nothing until the target comes.
  Drop.SetAcceptDrag(true);
  EXPECT_FALSE(Target.acceptDrops());
  Drop.SetDropTarget(&Target);
  EXPECT_TRUE(Target.acceptDrops());

  // This path has 5 + 300 + 3 = 308 characters and must arrive uncut.
  const QString Long = QStringLiteral("/tmp/") + QString(300, QLatin1Char('d')) + QStringLiteral(".db");
  const QStringList Files{QStringLiteral("/tmp/b.db"), QStringLiteral("/tmp/a b.sql"), Long};
  const auto Data = Urls({QUrl::fromLocalFile(Files[0]), QUrl::fromLocalFile(Files[1]), QUrl::fromLocalFile(Files[2])});
  EXPECT_TRUE(DragAndDrop(&Target, Data.get()));
  ASSERT_EQ(Log.Calls.size(), 1);
  EXPECT_EQ(Log.Calls[0], Files);
  EXPECT_EQ(Log.Calls[0][2].size(), Long.size());
  EXPECT_EQ(Log.Senders[0], &Drop);
  EXPECT_EQ(Log.Points[0], QPoint(5, 6));
  EXPECT_EQ(Drop.Files(), Files);
  EXPECT_EQ(Copy, Files);
  EXPECT_EQ(Target.Drops, 0);
}

TEST(DragDrop, OtherUrlsAreIgnored) {
  TDropWidget Target;
  TDropLog Log;
  TDragDrop Drop;
  Drop.SetOnDrop(TDropEvent(&Log, &TDropLog::Drop));
  Drop.SetDropTarget(&Target);
  Drop.SetAcceptDrag(true);

  // QUrl::isLocalFile looks only at the scheme and would accept the second address, so the host
  // name has to be considered to refuse it.
  const auto Remote = Urls({QUrl(QStringLiteral("http://example.com/x.db")),
                            QUrl(QStringLiteral("file://otherhost/share/y.db"))});
  EXPECT_FALSE(DragAndDrop(&Target, Remote.get()));
  EXPECT_TRUE(Log.Calls.isEmpty());
  EXPECT_EQ(Target.Drops, 0);

  // One local file is enough for the drag to be accepted; the remote address is then left out of
  // the delivered list.
  const auto Mixed = Urls({QUrl(QStringLiteral("http://example.com/x.db")), QUrl::fromLocalFile(QStringLiteral("/tmp/z.db"))});
  EXPECT_TRUE(DragAndDrop(&Target, Mixed.get()));
  ASSERT_EQ(Log.Calls.size(), 1);
  EXPECT_EQ(Log.Calls[0], QStringList{QStringLiteral("/tmp/z.db")});
}

TEST(DragDrop, RefusingOrMovingTheTargetUnhooksIt) {
  auto First = std::make_unique<TDropWidget>();
  TDropWidget Second;
  TDragDrop Drop;
  Drop.SetDropTarget(First.get());
  Drop.SetAcceptDrag(true);
  const auto Data = Urls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.db"))});

  Drop.SetDropTarget(&Second);
  EXPECT_FALSE(First->acceptDrops());
  EXPECT_TRUE(Second.acceptDrops());
  // The old target, taking drops of its own again, sees them: the hook is gone.
  First->setAcceptDrops(true);
  DragAndDrop(First.get(), Data.get());
  EXPECT_EQ(First->Drops, 1);
  DragAndDrop(&Second, Data.get());
  EXPECT_EQ(Second.Drops, 0);

  Drop.SetAcceptDrag(false);
  EXPECT_FALSE(Second.acceptDrops());
  Second.setAcceptDrops(true);
  DragAndDrop(&Second, Data.get());
  EXPECT_EQ(Second.Drops, 1);

  // A destroyed target is forgotten.
  Drop.SetDropTarget(First.get());
  // Drop must not keep a dangling pointer here: its target reads as null once the widget is
  // destroyed.
  First.reset();
  EXPECT_EQ(Drop.DropTarget(), nullptr);
}
