// The component in which copied schema objects travel on the clipboard, and its textual stream form.
#pragma once

#include "Platform.Classes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

/// The alias of the database the objects come from and their names (duplicates allowed, in selection order).
/// Registered for creation by name.
class TClipObjects : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DatabaseAlias READ DatabaseAlias WRITE SetDatabaseAlias)
  Q_PROPERTY(TStringList *Items READ Items)
public:
  Q_INVOKABLE explicit TClipObjects(QObject *AOwner = nullptr);
  ~TClipObjects() override;

  const QString &DatabaseAlias() const { return FDatabaseAlias; }
  void SetDatabaseAlias(const QString &Value) { FDatabaseAlias = Value; }
  /// The object names; owned.
  TStringList *Items() const { return FItems.get(); }

private:
  std::unique_ptr<TStringList> FItems;
  QString FDatabaseAlias;
};

/// The clipboard format (a MIME type) under which copied objects travel, as the text `ClipObjectsToText` writes.
inline constexpr char ClipObjectsMimeType[] = "application/x-tessera-objects";

/// The largest clipboard content `ClipObjectsFromText` reads, and the most items it accepts.
inline constexpr qsizetype MaxClipObjectsText = 1024 * 1024;
inline constexpr qsizetype MaxClipObjectsItems = 100000;

/// The textual component form of Objects: "object TClipObjects", the alias and the items when not empty, "end",
/// each line ending with CR LF; strings as quoted runs of printable ASCII and "#" codes, longer than 64
/// characters split over lines joined with " +". ASCII only, no byte-order mark.
QByteArray ClipObjectsToText(const TClipObjects &Objects);

/// Reads the form `ClipObjectsToText` writes. Clipboard content comes from any program: anything but exactly
/// that form of a `TClipObjects` (another class, other properties, a malformed literal, a code above 65535,
/// more than `MaxClipObjectsText` bytes or `MaxClipObjectsItems` items) answers null.
std::unique_ptr<TClipObjects> ClipObjectsFromText(const QByteArray &Text);

/// Makes `TClipObjects` creatable by name.
void InitializeClipObjects();
