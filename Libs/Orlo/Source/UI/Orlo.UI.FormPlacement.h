// Remembered window placement: a 44-byte record stored as 88 hexadecimal digits under the form's name.
#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

/// The stored placement record (little-endian on disk, 44 bytes): length, flags, show command (0 hidden,
/// 1 normal, 2 minimized, 3 maximized), minimized and maximized positions, restored rectangle (right and bottom
/// exclusive, as left + width and top + height).
struct TWindowPlacement {
  qint32 Length = 44;
  qint32 Flags = 0;
  qint32 ShowCmd = 1;
  qint32 MinX = -1, MinY = -1;
  qint32 MaxX = -1, MaxY = -1;
  qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;

  QRect NormalRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  void SetNormalRect(const QRect &R);
};

/// 2 × Size upper-case hexadecimal digits of Buffer; empty when Size <= 0.
QString BufferToHex(const void *Buffer, int Size);
/// Fills Size bytes of Buffer from Text (digits 0-9, A-F, a-f, high nibble first). Raises `Exception`
/// "Invalid buffer size" when Text is not exactly 2 × Size valid digits; Buffer is then unchanged.
void HexToBuffer(const QString &Text, void *Buffer, int Size);
/// The 88-digit text of P (length forced to 44).
QString PlacementToText(const TWindowPlacement &P);
/// The record of an 88-digit text; raises "Invalid buffer size" as `HexToBuffer`.
TWindowPlacement PlacementFromText(const QString &Text);

/// The index of the monitor nearest to R: the largest overlap, else the smallest distance; ties go to the
/// earlier monitor. -1 when Monitors is empty.
int NearestMonitor(const QList<QRect> &Monitors, const QRect &R);

/// What applying a placement does to a window, decided without the window.
struct TPlacementPlan {
  /// Bounds given before maximizing (the reference monitor's bounds when it is not at the origin).
  std::optional<QRect> PreBounds;
  bool Maximized = false;
  /// The restored rectangle, moved and centred onto the reference monitor.
  QRect Normal;
};

/// Decides a placement: minimized becomes normal; the reference monitor is the one nearest MainFormBounds (when
/// given) else the one nearest the stored rectangle; a normal rectangle moves with the monitor offset and is
/// centred when it does not lie wholly on the monitor (full bounds, not work areas).
TPlacementPlan PlanPlacement(const TWindowPlacement &P, const QList<QRect> &Monitors,
                             const std::optional<QRect> &MainFormBounds);

/// The placement of W as the window system keeps it (restored rectangle from `normalGeometry()`).
TWindowPlacement ReadWindowPlacement(const QWidget *W);

/// A form that remembers its placement under its name while `PersistPlacement` is on: naming it restores the
/// placement hidden, showing it restores it with its show state, closing it stores it. A stored text that does
/// not decode is logged and dropped; the form keeps its default place. Main thread.
class TOrloForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(bool PersistPlacement READ PersistPlacement WRITE SetPersistPlacement)
  Q_PROPERTY(QString Name READ Name WRITE SetName)
public:
  explicit TOrloForm(QWidget *Parent = nullptr, Qt::WindowFlags Flags = Qt::WindowFlags());
  ~TOrloForm() override;

  bool PersistPlacement() const { return FPersistPlacement; }
  void SetPersistPlacement(bool Value) { FPersistPlacement = Value; }
  /// The form's name (its object name).
  QString Name() const { return objectName(); }
  /// Renames the form, then (with `PersistPlacement`) restores the stored placement without showing.
  void SetName(const QString &Value);
  /// Stores the placement (while persisting) before the dialog closes with Result.
  void done(int Result) override;

protected:
  void SavePlacement();
  void LoadPlacement(bool Showing);
  /// Applies a placement text; raises "Invalid buffer size" for a malformed one (nothing applied).
  void ApplyPlacement(const QString &Text, bool Showing);

  void showEvent(QShowEvent *Event) override;
  void closeEvent(QCloseEvent *Event) override;

private:
  bool FPersistPlacement = false;
  bool FSaved = false;
};
