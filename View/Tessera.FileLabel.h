// Shortening a file path to the width of the header label that shows it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QFontMetrics;
class QWidget;

/// The width in pixels of a text as it will be drawn.
using TTextWidthFunc = std::function<int(const QString &Text)>;

/// Appends to Parts the pieces of Text between delimiters, in order: each delimiter ends a piece (an empty one
/// when two touch or the text starts with one) and what follows the last delimiter is the last piece, also
/// when empty. A text without delimiter gives one piece, an empty text one empty piece.
void SplitPath(const QString &Text, const QString &Delimiter, QStringList &Parts);

/// Path shortened to MaxWidth by replacing folders in the middle with "..." and the delimiter, keeping the head
/// (a drive such as "C:", or the leading delimiter of an absolute path), as many of the innermost folders as
/// fit, and always the file name. A path that fits comes back unchanged; a file name that does not fit beside
/// the ellipsis comes back alone, even when it is wider than MaxWidth.
QString ShortenPath(const QString &Path, const QString &Delimiter, const TTextWidthFunc &TextWidth, int MaxWidth);
/// `ShortenPath` measuring with Metrics.
QString ShortenPath(const QString &Path, const QString &Delimiter, const QFontMetrics &Metrics, int MaxWidth);

/// Path shortened for a label of Window drawn in Font, with "/" as the delimiter. Window gives the device the
/// widths are measured for (a null window measures for the screen).
QString ShortenFileName(const QString &Path, int MaxWidth, const QWidget *Window, const QFont &Font);
