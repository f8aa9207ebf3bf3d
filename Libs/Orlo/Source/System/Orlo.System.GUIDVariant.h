// The GUID variant: a QVariant holding a `TGUID`, with its conversions to and from text and its ordering.
#pragma once

#include "Platform.Types.h"

#include <QMetaType>
#include <QVariant>

/// Registers the conversions of GUID variants with Qt's meta-type system, so that `QVariant::toString` of a GUID
/// variant answers its registry form and a text variant converts to a GUID (`QVariant::convert` fails for text
/// that is not a GUID). Called once by `RegisterOrloSystem`, on the main thread.
void InitializeGUIDVariant();
/// Removes the conversions again (`UnregisterOrloSystem`).
void FinalizeGUIDVariant();

/// The variant type of GUID variants.
QMetaType VarGUID();
/// A GUID variant holding Value.
QVariant VarGUIDCreate(const TGUID &Value);
/// True when V is a GUID variant.
bool VarIsGUID(const QVariant &V);

/// The cast of any variant to a GUID variant: a GUID variant is copied; any other variant is taken as text
/// (converted to text first when it is not text) and parsed in registry form ("{" 8-4-4-4-12 hexadecimal
/// digits "}", either case). Raises `EConvertError` "'<text>' is not a valid GUID value" for text that is not a
/// GUID (a null variant is the empty text), and `EVariantTypeCastError` when the variant has no text form.
QVariant VarAsGUID(const QVariant &Source);
/// The GUID of `VarAsGUID`(Source).
TGUID VarToGUID(const QVariant &Source);
/// The cast of a GUID variant to Target: for `QMetaType::QString` (the platform's string and OLE string), the
/// registry form with upper-case digits; a GUID target copies. Raises `EVariantTypeCastError` for any other
/// target, and for a Source that is not a GUID variant.
QVariant VarGUIDCastTo(const QVariant &Source, QMetaType Target);
/// Compares two GUID variants by the 16 bytes of their GUIDs in memory order, as unsigned bytes: -1, 0 or 1.
/// Raises `EVariantInvalidOpError` "Invalid variant operation" when either is not a GUID variant.
int VarGUIDCompare(const QVariant &Left, const QVariant &Right);
