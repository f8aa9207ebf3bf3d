// The reference of the start-up benchmark: a main window with a menu bar, three toolbars, a tree and a table
// view, shown the way Qt shows any main window. With TM_REPORT_FIRST_PAINT set it prints the same line as
// the program at its first paint and ends.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

QElapsedTimer SinceMain;

class TFirstPaint : public QObject {
public:
  // Filtering on the application object shows this class the events of every widget, not just
  // those sent to the window itself.
  explicit TFirstPaint(QWidget *Window) : FWindow(Window) { qApp->installEventFilter(this); }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    // Comparing window() lets a paint of any child, such as a toolbar or the tree, count as the
    // window's first paint. FSeen keeps later paints from queueing a second report.
    if (!FSeen && Event->type() == QEvent::Paint && Watched->isWidgetType() &&
        static_cast<QWidget *>(Watched)->window() == FWindow) {
      FSeen = true;
      // A filter runs before the event is delivered. The zero timer moves the report to a later
      // event-loop pass, after this paint has been handled.
      QTimer::singleShot(0, [] {
        timespec Now = {};
        // The monotonic clock is shared by all processes on the system, so a launcher that read it
        // before starting this process can subtract its own reading.
        clock_gettime(CLOCK_MONOTONIC, &Now);
        std::printf("first paint: %.1f ms after main, monotonic %lld ns\n", double(SinceMain.nsecsElapsed()) / 1e6,
                    static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec);
        // _Exit runs no destructors and flushes no stdio buffers, so without this flush the line
        // could be lost when stdout is a pipe.
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

private:
  QWidget *FWindow;
  bool FSeen = false;
};

} // namespace

int main(int argc, char **argv) {
  // Started before QApplication is constructed, so that Qt's own initialisation is part of the
  // reported time.
  SinceMain.start();
  QApplication Application(argc, argv);
  QMainWindow Window;
  Window.setWindowTitle(QStringLiteral("Start-up reference"));
  for (const char *Menu : {"&File", "&Edit", "&View", "&Database", "&Tools", "&Help"}) {
    QMenu *Items = Window.menuBar()->addMenu(QString::fromLatin1(Menu));
    for (int Index = 1; Index <= 8; ++Index)
      Items->addAction(QStringLiteral("Item %1").arg(Index));
  }
  for (int Bar = 1; Bar <= 3; ++Bar) {
    QToolBar *Tools = Window.addToolBar(QStringLiteral("Toolbar %1").arg(Bar));
    for (int Index = 1; Index <= 8; ++Index)
      Tools->addAction(QStringLiteral("Tool %1").arg(Index));
  }
  auto *Split = new QSplitter(&Window);
  auto *Tree = new QTreeView(Split);
  auto *TreeModel = new QStandardItemModel(Tree);
  TreeModel->appendRow(new QStandardItem(QStringLiteral("main")));
  Tree->setModel(TreeModel);
  auto *Table = new QTableView(Split);
  auto *TableModel = new QStandardItemModel(20, 5, Table);
  Table->setModel(TableModel);
  Window.setCentralWidget(Split);
  Window.resize(1000, 700);
  // Must be installed before show(), or the first paint could pass unseen. The filter has no
  // parent and stays alive until the process ends.
  if (qEnvironmentVariableIsSet("TM_REPORT_FIRST_PAINT"))
    new TFirstPaint(&Window);
  Window.show();
  return QApplication::exec();
}
