#include "Platform.SysUtils.h"

#include <QFileInfo>

Exception::Exception(const QString &Msg) : FMessage(Msg), FWhat(Msg.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &Msg) {
  FMessage = Msg;
  FWhat = Msg.toUtf8();
}

QString Exception::ClassName() const { return QStringLiteral("Exception"); }

const char *Exception::what() const noexcept { return FWhat.constData(); }

QString EAssertionFailed::ClassName() const { return QStringLiteral("EAssertionFailed"); }
QString EConvertError::ClassName() const { return QStringLiteral("EConvertError"); }
QString EArgumentOutOfRangeException::ClassName() const { return QStringLiteral("EArgumentOutOfRangeException"); }
QString EArgumentException::ClassName() const { return QStringLiteral("EArgumentException"); }
QString EListError::ClassName() const { return QStringLiteral("EListError"); }
QString EInOutError::ClassName() const { return QStringLiteral("EInOutError"); }
QString ENotSupportedException::ClassName() const { return QStringLiteral("ENotSupportedException"); }

void RaiseAssertionFailed(const char *Condition, const char *File, int Line) {
  const QString Unit = QFileInfo(QString::fromUtf8(File)).fileName();
  throw EAssertionFailed(QStringLiteral("Assertion failure: %1 (%2, line %3)")
                             .arg(QString::fromUtf8(Condition), Unit)
                             .arg(Line));
}
