/*
 * Turns the registered file types into a list of selectable items and writes the user's choices
 * back. Refresh records the registered extensions and builds the items from them; Apply compares
 * the items with that record, registers or unregisters the differences and refreshes again. The
 * record is the baseline, so a registration changed elsewhere is not noticed until the next
 * refresh.
 */
#include "Tessera.FileAssociations.h"

#include "Orlo.System.RegFileType.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.StartupFile.h"

#include <algorithm>

TFileAssociation::TFileAssociation(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TFileAssociation::~TFileAssociation() = default;

void TFileAssociation::SetSelected(bool Value) {
  if (Value == FSelected)
    return;
  FSelected = Value;
  NotifyPropertyChanged(QStringLiteral("Selected"));
}

void TFileAssociation::SetExtension(const QString &Value) {
  if (Value == FExtension)
    return;
  FExtension = Value;
  NotifyPropertyChanged(QStringLiteral("Extension"));
}

TFileAssociationList::TFileAssociationList() { Refresh(); }

TFileAssociationList::~TFileAssociationList() = default;

void TFileAssociationList::Refresh() {
  GetRegisteredExtensions(FFileExtensions, ExecutableFileName());
  // A copy, because the offered extensions added below must not enter FFileExtensions: Apply would
  // take them for registered and skip them.
  QStringList Names = FFileExtensions;
  // Comparing without case keeps a registered ".DB" in its own spelling and adds no second ".db"
  // beside it.
  for (const QString &Offered : {QStringLiteral(".db"), QStringLiteral(".db3"), QStringLiteral(".sqlite")})
    if (!Names.contains(Offered, Qt::CaseInsensitive))
      Names.append(Offered);
  std::stable_sort(Names.begin(), Names.end(),
                   [](const QString &A, const QString &B) { return QString::compare(A, B, Qt::CaseInsensitive) < 0; });

  Clear();
  for (const QString &Name : Names) {
    auto Item = std::make_unique<TFileAssociation>();
    Item->SetExtension(Name);
    // Set explicitly because a new item starts out selected. With only ".sqlite" registered, ".db"
    // and ".db3" are listed but unselected.
    Item->SetSelected(FFileExtensions.contains(Name, Qt::CaseInsensitive));
    Add(std::move(Item));
  }
}

void TFileAssociationList::Apply() {
  const QString Program = ExecutableFileName();
  for (const TFileAssociation *Item : *this) {
    const bool Registered = FFileExtensions.contains(Item->Extension(), Qt::CaseInsensitive);
    if (Item->Selected() && !Registered)
      RegisterFileType(Item->Extension(), QString::fromUtf16(FileAssociationTypeName),
                       QString::fromUtf16(FileAssociationDescription), QString::fromUtf16(FileAssociationIconName),
                       Program);
    else if (!Item->Selected() && Registered)
      UnregisterFileType(Item->Extension());
  }
  // This rebuilds the list, so item pointers taken before Apply must not be used afterwards.
  Refresh();
}

void InitializeFileAssociations() { RegisterClass<TFileAssociation>(); }

void FinalizeFileAssociations() { UnregisterClass(&TFileAssociation::staticMetaObject); }
