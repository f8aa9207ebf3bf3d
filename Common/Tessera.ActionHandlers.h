// The application's own event kinds: copying schema objects between databases, and a file handed to a command.
#pragma once

#include "Platform.Events.h"

#include <QList>
#include <QString>

class QObject;

/// A list of objects handed to a command (not owned).
using TObjectArray = QList<QObject *>;

/// A request to copy the schema objects Selection of the database Source into the database Target.
using TCopyObjectsEvent = TMethod<void(QObject *Sender, const TObjectArray &Selection, QObject *Source, QObject *Target)>;
/// A file handed to a command (a dropped file, a recent file chosen from a menu).
using TFileEvent = TMethod<void(QObject *Sender, const QString &FileName)>;
