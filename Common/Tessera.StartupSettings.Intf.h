// The settings the program's start reads: single instance, the SQL files and the script to reopen.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <memory>

class TStringList;

/// The settings object as the start-up and shut-down of the main view model see it. Setters announce the
/// property's published name when the value changes. Main thread.
class ITesseraStartupSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{17D3A984-AAD1-4060-BF5E-6CFC7C501BBD}");

  virtual ~ITesseraStartupSettings() = default;

  /// A second start hands its command line to the running instance.
  virtual bool SingleInstance() const = 0;
  virtual void SetSingleInstance(bool Value) = 0;
  /// Copies Value's lines in unless they are the same.
  virtual void SetSQLFiles(const TStringList *Value) = 0;
  /// Files of the SQL tabs open at exit (owned).
  virtual TStringList *SQLFiles() const = 0;
  /// Language of the Scripting tab at exit.
  virtual QString ScriptLanguage() const = 0;
  virtual void SetScriptLanguage(const QString &Value) = 0;
  /// File of the Scripting tab at exit.
  virtual QString ScriptFile() const = 0;
  virtual void SetScriptFile(const QString &Value) = 0;
};

/// The settings object as `ITesseraStartupSettings`, through `GetService`: raises `Exception` "Service factory
/// not found for {17D3A984-AAD1-4060-BF5E-6CFC7C501BBD}" when nothing serves it, and `EIntfCastError`
/// "Interface not supported" when the service object does not implement it.
std::shared_ptr<ITesseraStartupSettings> TesseraStartupSettings();
