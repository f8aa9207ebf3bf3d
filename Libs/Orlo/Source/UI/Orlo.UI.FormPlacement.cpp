#include "Orlo.UI.FormPlacement.h"

#include "Orlo.UI.Application.h"
#include "Orlo.UI.Settings.Intf.h"

#include "Orlo.System.Logging.h"
#include "Orlo.System.Services.h"
#include "Platform.Classes.h"
#include "Platform.SysUtils.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QtEndian>

#include <cstring>

namespace {
int HexDigit(QChar C) {
  const char16_t U = C.unicode();
  if (U >= u'0' && U <= u'9')
    return U - u'0';
  if (U >= u'A' && U <= u'F')
    return U - u'A' + 10;
  if (U >= u'a' && U <= u'f')
    return U - u'a' + 10;
  return -1;
}

qsizetype IndexOfName(const TStringList &List, const QString &Name) {
  for (qsizetype Index = 0; Index < List.Count(); ++Index) {
    const QString &Line = List.Strings(Index);
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    if (Eq >= 0 && SameTextAscii(QStringView(Line).left(Eq), Name))
      return Index;
  }
  return -1;
}

QList<QRect> MonitorRects() {
  QList<QRect> Result;
  for (const QScreen *Screen : QGuiApplication::screens())
    Result.append(Screen->geometry());
  return Result;
}

std::shared_ptr<IPlacementSettings> PlacementSettings() { return FindService<IPlacementSettings>(); }
} // namespace

void TWindowPlacement::SetNormalRect(const QRect &R) {
  Left = R.left();
  Top = R.top();
  Right = R.left() + R.width();
  Bottom = R.top() + R.height();
}

QString BufferToHex(const void *Buffer, int Size) {
  if (Size <= 0)
    return QString();
  return QString::fromLatin1(QByteArray(static_cast<const char *>(Buffer), Size).toHex().toUpper());
}

void HexToBuffer(const QString &Text, void *Buffer, int Size) {
  if (Size < 0 || Text.size() != 2 * static_cast<qsizetype>(Size))
    throw Exception(QStringLiteral("Invalid buffer size"));
  QByteArray Bytes(Size, '\0');
  for (int Index = 0; Index < Size; ++Index) {
    const int High = HexDigit(Text[2 * Index]);
    const int Low = HexDigit(Text[2 * Index + 1]);
    if (High < 0 || Low < 0)
      throw Exception(QStringLiteral("Invalid buffer size"));
    Bytes[Index] = static_cast<char>(High * 16 + Low);
  }
  if (Size > 0)
    std::memcpy(Buffer, Bytes.constData(), static_cast<size_t>(Size));
}

QString PlacementToText(const TWindowPlacement &P) {
  const qint32 Fields[11] = {44, P.Flags, P.ShowCmd, P.MinX, P.MinY, P.MaxX, P.MaxY, P.Left, P.Top, P.Right, P.Bottom};
  unsigned char Bytes[44];
  for (int Index = 0; Index < 11; ++Index)
    qToLittleEndian<qint32>(Fields[Index], Bytes + 4 * Index);
  return BufferToHex(Bytes, 44);
}

TWindowPlacement PlacementFromText(const QString &Text) {
  unsigned char Bytes[44];
  HexToBuffer(Text, Bytes, 44);
  qint32 F[11];
  for (int Index = 0; Index < 11; ++Index)
    F[Index] = qFromLittleEndian<qint32>(Bytes + 4 * Index);
  TWindowPlacement P;
  P.Length = F[0];
  P.Flags = F[1];
  P.ShowCmd = F[2];
  P.MinX = F[3];
  P.MinY = F[4];
  P.MaxX = F[5];
  P.MaxY = F[6];
  P.Left = F[7];
  P.Top = F[8];
  P.Right = F[9];
  P.Bottom = F[10];
  return P;
}

int NearestMonitor(const QList<QRect> &Monitors, const QRect &R) {
  int Best = -1;
  long long BestArea = 0;
  for (int Index = 0; Index < Monitors.size(); ++Index) {
    const QRect Overlap = Monitors[Index].intersected(R);
    const long long Area = Overlap.isEmpty() ? 0 : static_cast<long long>(Overlap.width()) * Overlap.height();
    if (Area > BestArea) {
      Best = Index;
      BestArea = Area;
    }
  }
  if (Best >= 0)
    return Best;
  long long BestDistance = -1;
  for (int Index = 0; Index < Monitors.size(); ++Index) {
    const QRect &M = Monitors[Index];
    const long long Dx = std::max<long long>({0, M.left() - R.right(), R.left() - M.right()});
    const long long Dy = std::max<long long>({0, M.top() - R.bottom(), R.top() - M.bottom()});
    const long long Distance = Dx * Dx + Dy * Dy;
    if (BestDistance < 0 || Distance < BestDistance) {
      Best = Index;
      BestDistance = Distance;
    }
  }
  return Best;
}

TPlacementPlan PlanPlacement(const TWindowPlacement &P, const QList<QRect> &Monitors,
                             const std::optional<QRect> &MainFormBounds) {
  TPlacementPlan Plan;
  QRect Normal = P.NormalRect();
  const int PlacementIndex = NearestMonitor(Monitors, Normal);
  const int ReferenceIndex = MainFormBounds ? NearestMonitor(Monitors, *MainFormBounds) : PlacementIndex;
  if (P.ShowCmd == 3) {
    if (ReferenceIndex >= 0 && (Monitors[ReferenceIndex].left() != 0 || Monitors[ReferenceIndex].top() != 0))
      Plan.PreBounds = Monitors[ReferenceIndex];
    Plan.Maximized = true;
    Plan.Normal = Normal;
    return Plan;
  }
  if (ReferenceIndex >= 0) {
    const QRect &Reference = Monitors[ReferenceIndex];
    if (PlacementIndex >= 0 && ReferenceIndex != PlacementIndex)
      Normal.translate(Reference.left() - Monitors[PlacementIndex].left(),
                       Reference.top() - Monitors[PlacementIndex].top());
    if (Reference.intersected(Normal) != Normal) {
      const int W = Normal.width();
      const int H = Normal.height();
      Normal = QRect(Reference.left() + (Reference.width() - W) / 2, Reference.top() + (Reference.height() - H) / 2,
                     W, H);
    }
  }
  Plan.Normal = Normal;
  return Plan;
}

TWindowPlacement ReadWindowPlacement(const QWidget *W) {
  TWindowPlacement P;
  P.ShowCmd = W->isMaximized() ? 3 : (W->isMinimized() ? 2 : 1);
  QRect Normal = W->normalGeometry();
  if (!Normal.isValid())
    Normal = W->geometry();
  P.SetNormalRect(Normal);
  return P;
}

TOrloForm::TOrloForm(QWidget *Parent, Qt::WindowFlags Flags) : QDialog(Parent, Flags) {}

TOrloForm::~TOrloForm() = default;

void TOrloForm::SetName(const QString &Value) {
  setObjectName(Value);
  if (FPersistPlacement)
    LoadPlacement(false);
}

void TOrloForm::SavePlacement() {
  const auto Settings = PlacementSettings();
  if (!Settings || objectName().isEmpty())
    return;
  TStringList *List = Settings->GetPlacements();
  const QString Line = objectName() + QLatin1Char('=') + PlacementToText(ReadWindowPlacement(this));
  const qsizetype Index = IndexOfName(*List, objectName());
  if (Index >= 0)
    List->SetStrings(Index, Line);
  else
    List->Add(Line);
}

void TOrloForm::LoadPlacement(bool Showing) {
  const auto Settings = PlacementSettings();
  if (!Settings)
    return;
  TStringList *List = Settings->GetPlacements();
  const qsizetype Index = IndexOfName(*List, objectName());
  const QString Value = Index >= 0 ? List->Strings(Index).section(QLatin1Char('='), 1) : QString();
  if (Value.isEmpty()) {
    if (!Showing && parentWidget())
      move(parentWidget()->window()->geometry().center() - rect().center());
    return;
  }
  try {
    ApplyPlacement(Value, Showing);
  } catch (const Exception &E) {
    // A hand-edited settings file must not keep the window from opening: forget the entry, keep the default.
    TLogging::Log(QStringLiteral("Placement of %1 dropped: %2").arg(objectName(), E.Message()));
    List->Delete(Index);
  }
}

void TOrloForm::ApplyPlacement(const QString &Text, bool Showing) {
  TWindowPlacement P = PlacementFromText(Text);
  if (P.ShowCmd == 2)
    P.ShowCmd = 1;
  std::optional<QRect> MainBounds;
  if (QWidget *Main = ApplicationMainForm(); Main && Main != this)
    MainBounds = Main->geometry();
  const TPlacementPlan Plan = PlanPlacement(P, MonitorRects(), MainBounds);
  if (Plan.PreBounds)
    setGeometry(*Plan.PreBounds);
  else
    setGeometry(Plan.Normal);
  if (!Showing)
    return;
  if (Plan.Maximized)
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  else
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void TOrloForm::showEvent(QShowEvent *Event) {
  QDialog::showEvent(Event);
  FSaved = false;
  if (FPersistPlacement && !Event->spontaneous())
    LoadPlacement(true);
}

void TOrloForm::closeEvent(QCloseEvent *Event) {
  if (FPersistPlacement && !FSaved) {
    SavePlacement();
    FSaved = true;
  }
  QDialog::closeEvent(Event);
}

void TOrloForm::done(int Result) {
  if (FPersistPlacement && !FSaved && isVisible()) {
    SavePlacement();
    FSaved = true;
  }
  QDialog::done(Result);
}
