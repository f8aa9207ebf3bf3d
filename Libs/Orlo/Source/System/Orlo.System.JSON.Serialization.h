// The JSON object serializer: objects written as {"Type": class name, "Value": {...}} and read back in place.
#pragma once

#include "Platform.JSON.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QObject;

/// Writes objects as JSON by their published properties and reads them back into existing objects.
///
/// The envelope of an object is {"Type": its simple class name, "Value": its value object}, or {} for no
/// object. The value object is the object's own `IJSONObjectSerializer::ToJSON` when it implements that;
/// otherwise "Items" first for lists (object lists: the envelopes of the items; `TStringList`: the lines as
/// strings), then one member per published property in property order, named as the property:
/// - integers: numbers; Booleans: true or false; other enumerations: the value's name; sets: the member names
///   in declaration order joined by "," (no blanks, no brackets; "" for the empty set);
/// - texts, characters and identifiers: strings; floating point: numbers (a date-time as its day number, a
///   currency with up to four decimals; NaN and infinities as null);
/// - object references, owned or not: the envelope of the object ({} when the reference is empty);
/// - events: no member; any other kind raises "TSerializer: Unsupported property type: <class>.<property>
///   :<kind>" (kind as `TypeKindName`).
/// Read-only properties are written too. The text form is compact, plain ASCII JSON (see
/// `TJSONValue::ToJSON`).
///
/// Reading fills an existing object in place: every published property that has a member of exactly its name
/// (the first such member) is assigned; other properties keep their values, unknown members are ignored.
/// Object-valued properties are filled in place (the reference is never replaced), and an empty value object
/// {} leaves them unchanged. Object lists are cleared and refilled with items created by their "Type" name
/// (`FindClass`: only classes registered for creation) that must belong to the list's item class. Read-only
/// properties of other kinds are not assigned. Main thread only.
class TSerializer {
public:
  TSerializer() = delete;

  /// The envelope of Obj, owned by the caller; {} for a null Obj. Raises the unsupported-type error above, and
  /// "TSerializer: Circular object reference: <class>" when an object refers back to one being written.
  static std::unique_ptr<TJSONObject> ObjectToJSON(const QObject *Obj);
  /// The envelope of Obj as compact JSON text (no line break at the end). Raises as `ObjectToJSON`.
  static QString ObjectToJSONString(const QObject *Obj);

  /// Fills Obj from the envelope JSON. A null or empty ({}) JSON changes nothing. Raises:
  /// - "Field [Type] not found in JSONToObject" when "Type" is missing;
  /// - "Class type mismatch in JSONToObject" when "Type" differs from Obj's simple class name other than in
  ///   ASCII letter case (objects of the classes TDLTypeMappingsExt, TDLTypeMappingExt and TExtensionListExt
  ///   accept any "Type");
  /// - "Field [Value] not found in JSONToObject" when "Value" is missing;
  /// - `EInvalidCast` "Invalid class typecast" when "Value", "Items", a list item or an object property's member
  ///   is not a JSON object or array as required, when a member has the wrong JSON kind for its property (a
  ///   non-number for a number, a non-Boolean for a Boolean), or when a list item's class is not the list's
  ///   item class;
  /// - `EConvertError` for a number its property cannot hold ("'<text>' is not a valid integer value", or the
  ///   currency range); `EPropertyConvertError` "Invalid property element: <name>" for an unknown enumeration or
  ///   set member name; `EClassNotFound` "Class <name> not found" for a list item of an unregistered class;
  ///   the unsupported-type error above (kind tkMethod for events) for a member whose property cannot be read;
  /// - "JSONToObject: no object to fill" when Obj, or the sub-object of an object property, is null while
  ///   the JSON holds a value for it.
  /// Nothing is caught: after a failure Obj keeps what was read before it.
  static void JSONToObject(const TJSONObject *JSON, QObject *Obj);
  /// Fills Obj from JSON text. Empty text, and text that is not valid JSON, change nothing and raise nothing.
  /// A leading byte-order mark (U+FEFF) is skipped. Valid JSON that is not an object raises `EInvalidCast`;
  /// otherwise raises as `JSONToObject`.
  static void JSONStringToObject(const QString &Text, QObject *Obj);
  /// A new object of the class named by JSON's "Type" (a class registered for creation), filled from JSON,
  /// owned by the caller; nullptr for a null JSON. Raises "Field [Type] not found in JSONToObject" when "Type"
  /// is missing (also for {}), `EClassNotFound` for an unregistered name, "Constructor not found for class
  /// <name>", and what `JSONToObject` raises (the new object is then freed).
  static std::unique_ptr<QObject> CreateObjectFromJSON(const TJSONObject *JSON);

  /// `JSONStringToObject` that reports instead of staying silent or raising: true when Text was empty or was
  /// read completely; false with ErrorText set when it is not valid JSON (Obj unchanged; the text names the
  /// problem and its line and column) or when filling failed (the exception's message; Obj keeps what was read
  /// before the failure). For the settings loader, which keeps a file it could not read.
  static bool TryJSONStringToObject(const QString &Text, QObject *Obj, QString &ErrorText);
  /// `TryJSONStringToObject` on the text of a file's bytes: a byte-order mark (UTF-8, UTF-16 or UTF-32, either
  /// byte order) decides the encoding, otherwise the bytes must be UTF-8; bytes that do not decode give false
  /// with "Invalid text encoding" and leave Obj unchanged.
  static bool TryJSONBytesToObject(const QByteArray &Bytes, QObject *Obj, QString &ErrorText);
};
