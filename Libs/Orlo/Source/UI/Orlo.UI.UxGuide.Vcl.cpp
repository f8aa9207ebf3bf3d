/*
 * Turns a measured pair of base units into the pixel sizes and spacings of the windows. The metric
 * getters scale fixed dialog units by the stored pair, and CheckModified is the one place that
 * stores a new pair and announces it. It runs from the constructor, from the timer and, until a
 * main form has been seen, from each read of a base unit. One shared instance lives behind
 * Instance(), and the service factory hands out whatever is there at the time.
 */
#include "Orlo.UI.UxGuide.Vcl.h"

#include "Orlo.UI.Application.h"
#include "Orlo.UI.Scaling.h"

#include "Orlo.System.NotifyProperty.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
const QString Alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

std::shared_ptr<TUxGuide> &Instance() {
  static std::shared_ptr<TUxGuide> Value;
  return Value;
}

bool &FactoryRegistered() {
  static bool Value = false;
  return Value;
}
} // namespace

// A width of 312 gives (12 + 1) / 2 = 6.5, which goes to the even 6, while 364 gives 7.5 and goes
// to 8.
int HorzBaseUnitsFromAlphabetWidth(int Width) {
  // std::nearbyint rounds halves to even under the default rounding mode.
  return static_cast<int>(std::nearbyint((Width / 26.0 + 1.0) / 2.0));
}

TUxGuide::TUxGuide() : FNotifier(std::make_unique<TNotifyPropertyChanged>()), FTimer(new QTimer(this)) {
  FTimer->setInterval(100);
  connect(FTimer, &QTimer::timeout, this, [this] { CheckModified(); });
  FTimer->start();
  // The units start at 0, so this pass fills them before a metric is read. Nobody can have
  // subscribed yet, so its announcement goes unheard.
  CheckModified();
}

TUxGuide::~TUxGuide() = default;

// Four horizontal dialog units make one base unit: with a base unit of 8, Horz(50) is 50 × 8 / 4 =
// 100.
int TUxGuide::Horz(int Units) { return MulDiv(Units, GetHorzBaseUnits(), 4); }
// Eight vertical dialog units make one base unit: with a base unit of 16, Vert(7) is 7 × 16 / 8 =
// 14.
int TUxGuide::Vert(int Units) { return MulDiv(Units, GetVertBaseUnits(), 8); }

// The floor takes over below a base unit of 6, where Horz(50) is exactly 75; a base unit of 5
// would give 63.
int TUxGuide::GetCommandButtonWidth() { return std::max(Horz(50), 75); }
int TUxGuide::GetCommandButtonHeight() { return std::max(Vert(12), 24); }
int TUxGuide::GetCheckBoxHeight() { return Vert(10); }
int TUxGuide::GetComboBoxHeight() { return GetTextLabelHeight() + 8; }
int TUxGuide::GetOptionButtonHeight() { return Vert(10); }
int TUxGuide::GetTextBoxHeight() { return GetTextLabelHeight() + 8; }
int TUxGuide::GetTextLabelHeight() { return Vert(8); }
int TUxGuide::GetScreenTextHeight() { return Vert(8); }
int TUxGuide::GetProgressBarHeight() { return Vert(8); }
int TUxGuide::GetRadioButtonHeight() { return Vert(10); }
int TUxGuide::GetSliderHeight() { return Vert(15); }
int TUxGuide::GetSpacingDialogBoxMarginVert() { return Vert(7); }
int TUxGuide::GetSpacingDialogBoxMarginHorz() { return Horz(7); }
int TUxGuide::GetSpacingTextParagraphVert() { return Vert(7); }
int TUxGuide::GetSpacingTextLabelVert() { return Vert(3); }
int TUxGuide::GetSpacingTextLabelHorz() { return Horz(3); }
int TUxGuide::GetSpacingRelatedControlsHorz() { return Horz(2); }
int TUxGuide::GetSpacingRelatedControlsVert() { return Vert(2); }
int TUxGuide::GetSpacingUnrelatedControlsHorz() { return Horz(5); }
int TUxGuide::GetSpacingUnrelatedControlsVert() { return Vert(5); }
int TUxGuide::GetSpacingFirstControlInGroupBoxVert() { return Vert(11); }
int TUxGuide::GetSpacingBetweenControlsInGroupBoxVert() { return Vert(2); }
int TUxGuide::GetSpacingLastControlInGroupBoxVert() { return Vert(7); }
int TUxGuide::GetSpacingBetweenButtonsVert() { return Vert(4); }
int TUxGuide::GetSpacingBetweenButtonsHorz() { return Horz(4); }
int TUxGuide::GetSpacingFromLeftEdgeOfGroupBoxHorz() { return Horz(6); }
int TUxGuide::GetSpacingSmallestSpaceBetweenControlsHorz() { return Horz(2); }
int TUxGuide::GetSpacingSmallestSpaceBetweenControlsVert() { return Vert(2); }
int TUxGuide::GetSpacingTextLabelBesideControlVert() { return Vert(3); }
int TUxGuide::GetSpacingCheckBoxBesideButtonVert() { return Vert(2); }
int TUxGuide::GetDefaultMemoHeight() { return 10 * GetTextBoxHeight(); }
int TUxGuide::GetDefaultGridHeight() { return 10 * GetTextBoxHeight(); }
int TUxGuide::GetDefaultSplitterWidth() { return std::max(MulDiv(4, GetHorzBaseUnits(), 8), 5); }
int TUxGuide::GetDefaultSplitterHeight() { return GetDefaultSplitterWidth(); }
int TUxGuide::GetSpacingFirstControlInGroupBoxHorz() { return Horz(4); }

// Until a form has been seen, reading a unit can itself store a new pair and run the observers
// before it returns. Afterwards the stored value is returned as it is, and the timer keeps it
// current.
int TUxGuide::GetHorzBaseUnits() {
  if (!FMainFormCreated)
    CheckModified();
  return FHorzBaseUnits;
}

int TUxGuide::GetVertBaseUnits() {
  if (!FMainFormCreated)
    CheckModified();
  return FVertBaseUnits;
}

QFont TUxGuide::GetMainFont() {
  if (FMainForm)
    return FMainForm->font();
  if (QWidget *Main = ApplicationMainForm())
    return Main->font();
  return QApplication::font();
}

QWidget *TUxGuide::GetMainForm() { return FMainForm.data(); }

// Only the pointer changes here; the form's font is measured at the next CheckModified.
void TUxGuide::SetMainForm(QWidget *Value) { FMainForm = Value; }

int TUxGuide::MeasureHorzBaseUnits() {
  if (!FMainForm)
    return ScaleByDpi(8);
  return HorzBaseUnitsFromAlphabetWidth(QFontMetrics(FMainForm->font()).horizontalAdvance(Alphabet));
}

int TUxGuide::MeasureVertBaseUnits() {
  if (!FMainForm)
    return ScaleByDpi(16);
  return QFontMetrics(FMainForm->font()).height();
}

void TUxGuide::CheckModified() {
  // The flag is not cleared again. Once the form is destroyed, the getters go on returning stored
  // values, and the next timer pass measures the scaled 8 × 16 defaults.
  if (FMainForm)
    FMainFormCreated = true;
  const int NewHorz = MeasureHorzBaseUnits();
  const int NewVert = MeasureVertBaseUnits();
  if (NewHorz == FHorzBaseUnits && NewVert == FVertBaseUnits)
    return;
  // Both units are stored before the announcement, so an observer reads a matching pair, and a
  // CheckModified nested inside it finds no difference and stops there.
  FHorzBaseUnits = NewHorz;
  FVertBaseUnits = NewVert;
  FNotifier->NotifyPropertyChanged(this, QStringLiteral("BaseUnits"));
}

void TUxGuide::NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) {
  FNotifier->NotifyPropertyChanged(Sender, PropertyName);
}

void TUxGuide::AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  FNotifier->AddObserver(PropertyChangedEvent);
}

void TUxGuide::RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  FNotifier->RemoveObserver(PropertyChangedEvent);
}

std::shared_ptr<IInterface> TUxGuideServiceFactory::CreateService() const { return Instance(); }

TServiceClass TUxGuideServiceFactory::ClassType() const {
  return TServiceClass::Of<TUxGuide, IUxGuide, INotifyPropertyChanged>();
}

void InitializeUxGuide() {
  Instance() = std::make_shared<TUxGuide>();
  // The factory reads Instance() on each call, so the one registered first also serves an instance
  // created later, even after FinalizeUxGuide.
  if (FactoryRegistered())
    return;
  FactoryRegistered() = true;
  RegisterServiceFactory<TUxGuideServiceFactory>();
}

// This releases one reference only; a caller still holding the shared pointer keeps the object and
// its timer alive.
void FinalizeUxGuide() { Instance().reset(); }
