/*
 * Asks for one alias through the object editor and checks it against those in use. The context
 * creates the view model for the edited object, puts the proposed alias into that object and
 * validates what it holds. RegisterPickAlias registers both the edited class and its view model.
 */
#include "Tessera.PickAlias.h"

#include "Orlo.Localization.h"
#include "Orlo.System.Rtti.h"

TPickAlias::TPickAlias(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

void TPickAlias::SetAlias(const QString &Value) {
  if (Value == FAlias)
    return;
  FAlias = Value;
  NotifyPropertyChanged(QStringLiteral("Alias"));
}

TPickAliasViewModel::TPickAliasViewModel() {
  ShowApplyButton = false;
  Title = Res(QStringLiteral("Select Alias"));
  Add<TStringProperty>(QStringLiteral("Alias"), AttributeText({{QStringLiteral("Label"), Res(QStringLiteral("Alias"))}}));
}

const QMetaObject *TPickAliasViewModel::SourceClassType() { return &TPickAlias::staticMetaObject; }
const QMetaObject *TPickAliasViewModel::GetSourceClassType() const { return SourceClassType(); }

TPickAliasContext::TPickAliasContext(const QStringList &AAliases, const QString &ADefaultAlias)
    : Aliases(AAliases), DefaultAlias(ADefaultAlias) {}

std::unique_ptr<TObjectViewModel> TPickAliasContext::CreateViewModel(const QMetaObject *SourceClass) {
  // The match is exact: a class derived from TPickAlias gets no view model here.
  if (SourceClass != &TPickAlias::staticMetaObject)
    return nullptr;
  return std::make_unique<TPickAliasViewModel>();
}

void TPickAliasContext::Validate(QObject *Source, QStringList &Errors) {
  TObjectEditorContext::Validate(Source, Errors);
  auto *Pick = qobject_cast<TPickAlias *>(Source);
  if (!Pick)
    return;
  const QString &Alias = Pick->Alias();
  // With Aliases main and Work and the default Work, "MAIN" is refused and "WORK" passes. The
  // blank test runs only when this condition is false, so at most one of the two errors is added.
  if (Aliases.contains(Alias, Qt::CaseInsensitive) && Alias.compare(DefaultAlias, Qt::CaseInsensitive) != 0)
    Errors << Res(QStringLiteral("Alias already exists"));
  else if (Alias.trimmed().isEmpty())
    Errors << Res(QStringLiteral("Alias is blank"));
}

void TPickAliasContext::SetDefault(QObject *Source) {
  if (auto *Pick = qobject_cast<TPickAlias *>(Source))
    Pick->SetAlias(DefaultAlias);
}

int TPickAliasContext::GetValidatorRows() const { return 1; }

void RegisterPickAlias() {
  RegisterClass<TPickAlias>();
  RegisterObjectViewModel<TPickAliasViewModel>();
}
