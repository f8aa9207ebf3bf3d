/*
 * Lets the user pick one attached database through the object editor. The context filters the
 * names when it is built, then creates the view model for the edited class and fills its Alias
 * list. The edited object itself holds just the picked name and announces its changes.
 */
#include "Tessera.SelectAttachedDatabase.h"

#include "Orlo.Localization.h"
#include "Orlo.System.Rtti.h"

TSelectAttachedDatabase::TSelectAttachedDatabase(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

void TSelectAttachedDatabase::SetAlias(const QString &Value) {
  if (Value == FAlias)
    return;
  FAlias = Value;
  NotifyPropertyChanged(QStringLiteral("Alias"));
}

TSelectAttachedDatabaseViewModel::TSelectAttachedDatabaseViewModel() {
  ShowApplyButton = false;
  Title = Res(QStringLiteral("Select Attached Database"));
  auto *Alias = Add<TPickListProperty>(QStringLiteral("Alias"),
                                       AttributeText({{QStringLiteral("Label"), Res(QStringLiteral("Alias"))}}));
  Alias->EditorType = plDropDownList;
}

const QMetaObject *TSelectAttachedDatabaseViewModel::SourceClassType() {
  return &TSelectAttachedDatabase::staticMetaObject;
}
const QMetaObject *TSelectAttachedDatabaseViewModel::GetSourceClassType() const { return SourceClassType(); }

TPickListProperty *TSelectAttachedDatabaseViewModel::AliasProperty() const {
  // Null when there is no such property or it is not a pick list; CreateViewModel relies on the
  // constructor having added it.
  return qobject_cast<TPickListProperty *>(GetPropertyByName(QStringLiteral("Alias")));
}

// The other names keep their order and duplicates: "Main", "sales", "TEMP" leaves "sales".
TSelectAttachedDatabaseContext::TSelectAttachedDatabaseContext(const QStringList &Aliases) {
  for (const QString &Alias : Aliases)
    if (Alias.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0 &&
        Alias.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0)
      FAliases << Alias;
}

std::unique_ptr<TObjectViewModel> TSelectAttachedDatabaseContext::CreateViewModel(const QMetaObject *SourceClass) {
  // Compares the exact class, so a derived class gets null too.
  if (SourceClass != &TSelectAttachedDatabase::staticMetaObject)
    return nullptr;
  auto ViewModel = std::make_unique<TSelectAttachedDatabaseViewModel>();
  // Items and display values get the same list, so each name is shown as it is.
  ViewModel->AliasProperty()->SetItems(FAliases);
  ViewModel->AliasProperty()->SetDisplayValues(FAliases);
  return ViewModel;
}

void RegisterSelectAttachedDatabase() {
  RegisterClass<TSelectAttachedDatabase>();
  RegisterObjectViewModel<TSelectAttachedDatabaseViewModel>();
}
