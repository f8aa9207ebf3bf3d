// The one-text question as a service: view models ask for a text through it, the object-editor library
// answers with its input window and tests answer with a script.
#pragma once

#include "Platform.Interfaces.h"

#include <QString>

/// Asks the user for one text. Main thread; modal.
class IInputQuery {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{9B3E51A7-0C6D-4F2E-8A14-5E7C2D9B6F31}");
  virtual ~IInputQuery() = default;
  /// Shows Prompt under the window caption Caption with Value in the editor (DefaultValue is what the reset
  /// button brings back). True when the user confirmed, Value then holding the entered text; false on cancel,
  /// Value unchanged. AcceptSameValue: confirming an unchanged text counts as confirming; ShowGutter: line
  /// numbers in the editor; Multiline: an editor of several lines.
  virtual bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value, const QString &DefaultValue,
                          bool AcceptSameValue, bool ShowGutter, bool Multiline) = 0;
};
