// Small helpers of the control wrappers: the dark look, vertical centring, accelerator marks, margins.
#pragma once

#include "Orlo.UI.ColorTools.h"

#include <QColor>
#include <QString>

class QWidget;

/// True when the application palette's window colour is dark (the dark look).
bool IsDarkLook();
/// Moves Control so that it is centred vertically on Reference; nothing when Reference is null.
void CenterVertically(QWidget *Control, const QWidget *Reference);
/// The caption as shown: each "&" dropped and the next character taken literally ("&&" gives "&"); a final "&"
/// becomes "_".
QString RemoveAcceleratorMarks(const QString &Caption);

/// The name of the dynamic property that marks a control laid out with margins around its content.
inline constexpr const char *AlignWithMarginsProperty = "AlignWithMargins";
/// Marks Control as laid out with margins (also when all four are 0) and sets its four margins.
void SetControlMargins(QWidget *Control, int Left, int Top, int Right, int Bottom);
