/*
 * Moves object-typed properties between two bound objects in two ways: one converter writes the
 * source's pointer into the target property, the other leaves the target's pointer alone and
 * copies content into the object behind it. Both accept only pairs where source and target are of
 * class kind, and the owned variant also asks IsOwnedProperty about the target. Each update checks
 * the pair, reads both pointers and returns early when they are equal. The classes hold no data,
 * so one static instance of each serves all callers.
 */
#include "Orlo.Binding.Converters.Objects.h"

#include "Orlo.Binding.Meta.h"

#include "Orlo.System.Cloneable.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.ValidObject.h"

#include "Platform.Classes.h"
#include "Platform.SysUtils.h"

#include <QObject>
#include <QVariant>

namespace {

// The converters' constructors are protected, so these empty subclasses exist to give each Class()
// something it can instantiate.
class TObjectConverter final : public TPropertyConverterObject {};
class TOwnedObjectConverter final : public TPropertyConverterOwnedObject {};

} // namespace

const TPropertyConverter *TPropertyConverterObject::Class() {
  static const TObjectConverter Instance;
  return &Instance;
}

bool TPropertyConverterObject::Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const {
  return PropertyKind(SourceProperty) == TTypeKind::tkClass && PropertyKind(TargetProperty) == TTypeKind::tkClass;
}

void TPropertyConverterObject::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                                              const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  QObject *SourceObject = ReadProperty(Source, SourceProperty).value<QObject *>();
  QObject *TargetObject = ReadProperty(Target, TargetProperty).value<QObject *>();
  ReportInvalidObject(SourceObject, ClassName(Source),
                      ClassName(Source) + u'.' + QString::fromLatin1(SourceProperty.name()));
  if (SourceObject == TargetObject)
    return;
  // The identity check comes first, so a string list already shared by both sides returns before
  // this assertion. A null source passes it, because qobject_cast of null gives null.
  ORLO_ASSERT(qobject_cast<TStringList *>(SourceObject) == nullptr);
  // A null QObject* does not convert to a pointer of a derived class: no object is written as the target
  // type's own null.
  WriteProperty(Target, TargetProperty,
                SourceObject ? QVariant::fromValue(SourceObject) : QVariant(TargetProperty.metaType()));
}

const TPropertyConverter *TPropertyConverterOwnedObject::Class() {
  static const TOwnedObjectConverter Instance;
  return &Instance;
}

bool TPropertyConverterOwnedObject::Handles(const QMetaProperty &SourceProperty,
                                            const QMetaProperty &TargetProperty) const {
  return PropertyKind(SourceProperty) == TTypeKind::tkClass && PropertyKind(TargetProperty) == TTypeKind::tkClass &&
         IsOwnedProperty(TargetProperty);
}

void TPropertyConverterOwnedObject::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty,
                                                   QObject *Target, const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  QObject *SourceObject = ReadProperty(Source, SourceProperty).value<QObject *>();
  QObject *TargetObject = ReadProperty(Target, TargetProperty).value<QObject *>();
  // A missing source leaves the target's content as it is; it is not cleared.
  if (SourceObject == nullptr || TargetObject == nullptr || SourceObject == TargetObject)
    return;
  // The target is asked for the interface, not the source: the receiving object decides how it
  // takes over the content, and CopyObject is the fallback.
  if (auto *Copier = dynamic_cast<ICopyProperties *>(TargetObject)) {
    Copier->CopyProperties(SourceObject);
    return;
  }
  CopyObject(SourceObject, TargetObject);
}
