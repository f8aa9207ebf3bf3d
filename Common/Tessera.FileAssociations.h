// The database file extensions offered in the file-association dialog, with their selection and its apply.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include <QString>
#include <QStringList>

/// The file type name under which the program registers database extensions.
inline constexpr char16_t FileAssociationTypeName[] = u"sqlitedb";
/// The description of that file type.
inline constexpr char16_t FileAssociationDescription[] = u"SQLite Database";
/// The icon of that file type: the name under which an installation puts the program's icon into the icon theme.
inline constexpr char16_t FileAssociationIconName[] = u"tessera-meridian";

/// One extension of the dialog. Its setters compare, assign only a different value and announce the
/// property's name. Registered for creation by name. Main thread.
class TFileAssociation : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
  Q_PROPERTY(QString Extension READ Extension WRITE SetExtension)
public:
  /// Selected, no extension.
  Q_INVOKABLE explicit TFileAssociation(QObject *Parent = nullptr);
  ~TFileAssociation() override;

  /// Whether the extension is to open with the program.
  bool Selected() const { return FSelected; }
  /// Announces "Selected" when the value changes.
  void SetSelected(bool Value);
  /// The extension with its leading dot (".db").
  const QString &Extension() const { return FExtension; }
  /// Announces "Extension" when the value changes.
  void SetExtension(const QString &Value);

private:
  bool FSelected = true;
  QString FExtension;
};

/// The extensions the dialog shows: ".db", ".db3", ".sqlite" and every other extension that opens with the
/// running program (`ExecutableFileName`), sorted without regard to case; an item is selected when its
/// extension is registered for the program. Owns its items. Main thread.
class TFileAssociationList : public TOrloObjectList<TFileAssociation> {
  Q_OBJECT
public:
  /// An owning list filled by `Refresh`.
  Q_INVOKABLE TFileAssociationList();
  ~TFileAssociationList() override;

  /// Rebuilds the items from the user's registrations (`GetRegisteredExtensions`), with the list's
  /// notifications of clearing and adding.
  void Refresh();
  /// Registers each selected item whose extension is not registered yet (as "sqlitedb", "SQLite Database",
  /// the program's icon name and executable) and unregisters each unselected item whose extension is; other
  /// items are not touched. Then `Refresh`. Raises what `RegisterFileType` and `UnregisterFileType` raise,
  /// after the items before the failing one have been applied (the list is then not refreshed).
  void Apply();

  /// The extensions registered for the program at the last `Refresh`.
  const QStringList &FileExtensions() const { return FFileExtensions; }

private:
  QStringList FFileExtensions;
};

/// The unit's initialization: registers `TFileAssociation` for creation by name. Called by
/// `RegisterTesseraCommon`.
void InitializeFileAssociations();
/// The unit's finalization: forgets the class. Called by `UnregisterTesseraCommon`.
void FinalizeFileAssociations();
