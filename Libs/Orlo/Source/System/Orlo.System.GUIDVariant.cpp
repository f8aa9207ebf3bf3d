/*
 * Lets a QVariant carry a GUID and converts it to and from text in two ways. The registered
 * converters serve Qt's own QVariant conversions, while the cast functions call TGUID's parsing
 * and formatting directly and so handle GUIDs and strings even when nothing is registered. Every
 * cast or comparison first checks the variant's exact type.
 */
#include "Orlo.System.GUIDVariant.h"

#include "Platform.SysUtils.h"
#include "Platform.Variants.h"

#include <QString>

namespace {

QString TypeName(const QVariant &V) {
  return V.metaType().isValid() ? QString::fromLatin1(V.metaType().name()) : QStringLiteral("Empty");
}

// Returning false makes the QVariant conversion fail, and To is then left unwritten.
bool ConvertTextToGUID(const void *From, void *To) {
  const std::optional<TGUID> Value = TGUID::TryParse(*static_cast<const QString *>(From));
  if (!Value)
    return false;
  *static_cast<TGUID *>(To) = *Value;
  return true;
}

bool ConvertGUIDToText(const void *From, void *To) {
  *static_cast<QString *>(To) = static_cast<const TGUID *>(From)->ToString();
  return true;
}

} // namespace

void InitializeGUIDVariant() {
  const QMetaType GUIDType = QMetaType::fromType<TGUID>();
  const QMetaType TextType = QMetaType::fromType<QString>();
  // Qt refuses a second converter for the same pair of types with a warning, so the check makes
  // repeated initialisation harmless.
  if (!QMetaType::hasRegisteredConverterFunction(TextType, GUIDType))
    QMetaType::registerConverterFunction(ConvertTextToGUID, TextType, GUIDType);
  if (!QMetaType::hasRegisteredConverterFunction(GUIDType, TextType))
    QMetaType::registerConverterFunction(ConvertGUIDToText, GUIDType, TextType);
}

void FinalizeGUIDVariant() {
  const QMetaType GUIDType = QMetaType::fromType<TGUID>();
  const QMetaType TextType = QMetaType::fromType<QString>();
  QMetaType::unregisterConverterFunction(TextType, GUIDType);
  QMetaType::unregisterConverterFunction(GUIDType, TextType);
}

QMetaType VarGUID() { return QMetaType::fromType<TGUID>(); }

QVariant VarGUIDCreate(const TGUID &Value) { return QVariant::fromValue(Value); }

bool VarIsGUID(const QVariant &V) { return V.metaType() == VarGUID(); }

QVariant VarAsGUID(const QVariant &Source) {
  if (VarIsGUID(Source))
    return Source;
  QString Text;
  // Null variants skip convert: an empty variant cannot be converted and would raise the type-cast
  // error, whereas its toString gives empty text, which the parser rejects as an invalid GUID.
  if (Source.metaType() == QMetaType::fromType<QString>() || Source.isNull()) {
    Text = Source.toString();
  } else {
    // convert changes the variant in place, so it works on a copy and Source keeps its type for
    // the error message.
    QVariant Converted = Source;
    if (!Converted.convert(QMetaType::fromType<QString>()))
      throw EVariantTypeCastError(TypeName(Source), QStringLiteral("GUID"));
    Text = Converted.toString();
  }
  return VarGUIDCreate(TGUID::Parse(Text));
}

TGUID VarToGUID(const QVariant &Source) { return VarAsGUID(Source).value<TGUID>(); }

QVariant VarGUIDCastTo(const QVariant &Source, QMetaType Target) {
  if (!VarIsGUID(Source))
    throw EVariantTypeCastError(TypeName(Source), QString::fromLatin1(Target.name()));
  if (Target == QMetaType::fromType<QString>())
    return Source.value<TGUID>().ToString();
  if (Target == VarGUID())
    return Source;
  // Source is known to be a GUID here, so the name is fixed; an invalid Target has no type name
  // and is reported as "Empty".
  throw EVariantTypeCastError(QStringLiteral("GUID"),
                              Target.isValid() ? QString::fromLatin1(Target.name()) : QStringLiteral("Empty"));
}

int VarGUIDCompare(const QVariant &Left, const QVariant &Right) {
  if (!VarIsGUID(Left) || !VarIsGUID(Right))
    throw EVariantInvalidOpError();
  const std::strong_ordering Order = Left.value<TGUID>() <=> Right.value<TGUID>();
  if (Order < 0)
    return -1;
  return Order > 0 ? 1 : 0;
}
