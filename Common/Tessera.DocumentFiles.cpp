#include "Tessera.DocumentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteDocumentFile(const QString &FileName, const QString &Text) {
  if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
    return false;
  QSaveFile File(FileName);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  const QByteArray Bytes = Text.toUtf8();
  if (File.write(Bytes) != Bytes.size()) {
    File.cancelWriting();
    return false;
  }
  return File.commit();
}

bool ReadDocumentFile(const QString &FileName, QString &Text) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    return false;
  Text = QString::fromUtf8(File.readAll());
  return true;
}
