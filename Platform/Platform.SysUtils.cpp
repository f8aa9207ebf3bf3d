/*
 * Implements the exception base with its descendants' names, the assertion failure and the
 * ASCII-only text helpers. An exception keeps its message twice, as a QString and as UTF-8 bytes
 * for what(). Comparison and lowering both fold through AsciiLowerChar, so they agree on which
 * texts are equal.
 */
#include "Platform.SysUtils.h"

#include <QFileInfo>

#include <algorithm>

Exception::Exception(const QString &Msg) : FMessage(Msg), FWhat(Msg.toUtf8()) {}

Exception::~Exception() = default;

// Both copies must change together, or Message() and what() would disagree.
void Exception::SetMessage(const QString &Msg) {
  FMessage = Msg;
  FWhat = Msg.toUtf8();
}

QString Exception::ClassName() const { return QStringLiteral("Exception"); }

// Only hands out a pointer, so it cannot fail; the pointer holds until SetMessage or destruction.
const char *Exception::what() const noexcept { return FWhat.constData(); }

QString EAssertionFailed::ClassName() const { return QStringLiteral("EAssertionFailed"); }
QString EConvertError::ClassName() const { return QStringLiteral("EConvertError"); }
QString EArgumentOutOfRangeException::ClassName() const { return QStringLiteral("EArgumentOutOfRangeException"); }
QString EArgumentException::ClassName() const { return QStringLiteral("EArgumentException"); }
QString EListError::ClassName() const { return QStringLiteral("EListError"); }
QString ERangeError::ClassName() const { return QStringLiteral("ERangeError"); }
QString EInOutError::ClassName() const { return QStringLiteral("EInOutError"); }
QString ENotSupportedException::ClassName() const { return QStringLiteral("ENotSupportedException"); }
QString EOutOfResources::ClassName() const { return QStringLiteral("EOutOfResources"); }

void RaiseAssertionFailed(const char *Condition, const char *File, int Line) {
  // Drops the folders that __FILE__ may carry.
  const QString Unit = QFileInfo(QString::fromUtf8(File)).fileName();
  throw EAssertionFailed(QStringLiteral("Assertion failure: %1 (%2, line %3)")
                             .arg(QString::fromUtf8(Condition), Unit)
                             .arg(Line));
}

// The first differing folded unit decides; otherwise the shorter text sorts first, so "ab" against
// "ABC" gives -1. Folding downwards places "_" (95) before the letters (from 97).
int CompareTextAscii(QStringView A, QStringView B) {
  const qsizetype Common = std::min(A.size(), B.size());
  for (qsizetype Index = 0; Index < Common; ++Index) {
    const char16_t CA = AsciiLowerChar(A[Index].unicode());
    const char16_t CB = AsciiLowerChar(B[Index].unicode());
    if (CA != CB)
      return CA < CB ? -1 : 1;
  }
  if (A.size() == B.size())
    return 0;
  return A.size() < B.size() ? -1 : 1;
}

// Folding keeps lengths, so unequal sizes settle the answer without a scan.
bool SameTextAscii(QStringView A, QStringView B) { return A.size() == B.size() && CompareTextAscii(A, B) == 0; }

QString AsciiLowerCase(QStringView Text) {
  QString Result = Text.toString();
  for (QChar &C : Result)
    C = QChar(AsciiLowerChar(C.unicode()));
  return Result;
}

QString AsciiLowerCase(const QString &Text) {
  const auto IsCapital = [](QChar C) { return C.unicode() >= u'A' && C.unicode() <= u'Z'; };
  if (std::none_of(Text.cbegin(), Text.cend(), IsCapital))
    return Text;
  return AsciiLowerCase(QStringView(Text));
}

QString IncludeTrailingPathDelimiter(const QString &Path) {
  // "/tmp" becomes "/tmp/", while "/" stays as it is.
  if (Path.isEmpty() || Path.endsWith(QLatin1Char('/')))
    return Path;
  return Path + QLatin1Char('/');
}
