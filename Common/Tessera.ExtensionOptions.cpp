/*
 * Holds the choice of an extension library and works out which init routine to use in it. Setting
 * a file name starts a guess that tests candidate names against the library and stores the first
 * hit as the entry point. The view model describes the three properties to the object editor, and
 * the context reports an empty file name as an error.
 */
#include "Tessera.ExtensionOptions.h"

#include "Tessera.Tools.h"

#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"

#include <QFileInfo>

TExtensionOptions::TExtensionOptions(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

void TExtensionOptions::SetFileName(const TFileName &Value) {
  if (Value.Value == FFileName)
    return;
  FFileName = Value.Value;
  NotifyPropertyChanged(QStringLiteral("FileName"));
  // The guess replaces the entry point even when nothing matches, which leaves it empty. Code that
  // restores both values must therefore set the file name first and the entry point second.
  SetEntryPoint(GuessEntryPoint(FFileName));
}

void TExtensionOptions::SetEntryPoint(const QString &Value) {
  if (Value == FEntryPoint)
    return;
  FEntryPoint = Value;
  NotifyPropertyChanged(QStringLiteral("EntryPoint"));
}

void TExtensionOptions::SetAuto(bool Value) {
  if (Value == FAuto)
    return;
  FAuto = Value;
  NotifyPropertyChanged(QStringLiteral("Auto"));
}

// For example, "/usr/lib/libspell-fix2.so.1" is cut to "libspell-fix2", loses its prefix to become
// "spell-fix2", and keeps only the letters "spellfix", which gives "sqlite3_spellfix_init".
QString TExtensionOptions::DerivedEntryPoint(const QString &FileName) {
  QString Base = QFileInfo(FileName).fileName();
  const qsizetype Dot = Base.indexOf(QLatin1Char('.'));
  if (Dot >= 0)
    Base.truncate(Dot);
  if (Base.startsWith(QLatin1String("lib")))
    Base.remove(0, 3);
  Base = Base.toLower();
  QString Letters;
  for (QChar C : Base)
    if (C >= QLatin1Char('a') && C <= QLatin1Char('z'))
      Letters += C;
  return QStringLiteral("sqlite3_%1_init").arg(Letters);
}

QString TExtensionOptions::DefaultEntryPoint(const QString &FileName) {
  if (FileName.isEmpty())
    return QString();
  // Unlike GuessEntryPoint, this leaves out the fixed ICU and SpatiaLite names. A library
  // "myicu.so" that exports only "sqlite3_icu_init" gets an empty result here, because
  // "sqlite3_myicu_init" is tested, while the guess finds the routine.
  const QString Common = QStringLiteral("sqlite3_extension_init");
  if (LibraryHasEntryPoint(FileName, Common))
    return Common;
  const QString Derived = DerivedEntryPoint(FileName);
  return LibraryHasEntryPoint(FileName, Derived) ? Derived : QString();
}

QString TExtensionOptions::GuessEntryPoint(const QString &FileName) {
  if (FileName.isEmpty())
    return QString();
  for (const char *Known : {"sqlite3_extension_init", "sqlite3_icu_init", "sqlite3_modspatialite_init"})
    if (LibraryHasEntryPoint(FileName, QString::fromLatin1(Known)))
      return QString::fromLatin1(Known);
  const QString Derived = DerivedEntryPoint(FileName);
  return LibraryHasEntryPoint(FileName, Derived) ? Derived : QString();
}

TExtensionOptionsViewModel::TExtensionOptionsViewModel() {
  ShowApplyButton = false;
  Title = Res(QStringLiteral("Select extension options"));
  auto *File = Add<TFileNameProperty>(QStringLiteral("FileName"),
                                      AttributeText({{QStringLiteral("Label"), Res(QStringLiteral("File Name"))}}));
  File->Options = TOpenOptions{ofFileMustExist};
  File->DefaultExt = QStringLiteral(".so");
  // The pattern "*.so.*" admits versioned names such as "libfoo.so.1", which "*.so" alone would
  // hide.
  File->Filter = Res(QStringLiteral("Shared libraries")) + QStringLiteral(" (*.so)|*.so;*.so.*|") +
                 Res(QStringLiteral("All files")) + QStringLiteral(" (*.*)|*.*");
  // The settings are optional here: without the service the initial folder is simply not set, and
  // the editor can still be built.
  if (const auto Settings = FindService<IKeyValueSettings>())
    File->InitialDir = Settings->GetValues(QStringLiteral("LastExtensionDirectory"));
  // The names passed to Add are those of the properties declared by TExtensionOptions, so renaming
  // one there means changing it here too.
  Add<TProperty>(QStringLiteral("EntryPoint"), AttributeText({{QStringLiteral("Label"), Res(QStringLiteral("Entry Point"))}}));
  Add<TProperty>(QStringLiteral("Auto"), AttributeText({{QStringLiteral("Label"), Res(QStringLiteral("Auto"))}}));
}

const QMetaObject *TExtensionOptionsViewModel::SourceClassType() { return &TExtensionOptions::staticMetaObject; }
const QMetaObject *TExtensionOptionsViewModel::GetSourceClassType() const { return SourceClassType(); }

void TExtensionOptionsContext::Validate(QObject *Source, QStringList &Errors) {
  // The base rules run first, so their errors precede the one added below. A null source or one of
  // another class gets no further check.
  TObjectEditorContext::Validate(Source, Errors);
  auto *Options = qobject_cast<TExtensionOptions *>(Source);
  if (!Options)
    return;
  if (Options->FileName().Value.isEmpty())
    Errors << Res(QStringLiteral("File name is required"));
}

int TExtensionOptionsContext::GetValidatorRows() const { return 0; }

void RegisterExtensionOptions() {
  RegisterClass<TExtensionOptions>();
  RegisterObjectViewModel<TExtensionOptionsViewModel>();
}
