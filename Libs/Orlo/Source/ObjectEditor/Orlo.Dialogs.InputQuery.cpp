/*
 * Asks for one text by running the general object editor over a temporary object with a single
 * string property. The context tells the editor how to show that property and which default to
 * apply, and the caller's string is overwritten only when the editor reports success. The service
 * for view models and the simpler box function both end in the same free function, so a change
 * there reaches every way of asking.
 */
#include "Orlo.Dialogs.InputQuery.h"

#include "Orlo.InputQuery.Intf.h"
#include "Orlo.System.Services.h"

#include "Platform.SysUtils.h"

namespace {
QString BoolText(bool Value) { return Value ? QStringLiteral("True") : QStringLiteral("False"); }

// The input window as the service view models ask through.
class TInputQueryService : public IInterface, public IInputQuery {
public:
  bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value, const QString &DefaultValue,
                  bool AcceptSameValue, bool ShowGutter, bool Multiline) override {
    // The leading :: selects the free function; without it the call would find this method and
    // recurse.
    return ::InputQuery(Caption, Prompt, Value, DefaultValue, AcceptSameValue, ShowGutter, Multiline);
  }
};

class TInputQueryServiceFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override { return std::make_shared<TInputQueryService>(); }
  TServiceClass ClassType() const override {
    return TServiceClass::Of<TInputQueryService, IInputQuery>(QStringLiteral("TInputQueryService"));
  }
};
} // namespace

TInputQuery::TInputQuery(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

void TInputQuery::SetValue(const QString &V) {
  if (V == FValue)
    return;
  FValue = V;
  NotifyPropertyChanged(QStringLiteral("Value"));
}

TInputQueryViewModel::TInputQueryViewModel() = default;
const QMetaObject *TInputQueryViewModel::SourceClassType() { return &TInputQuery::staticMetaObject; }
const QMetaObject *TInputQueryViewModel::GetSourceClassType() const { return SourceClassType(); }

TInputQueryContext::TInputQueryContext(const QString &DefaultValue, const QString &Caption, const QString &Prompt,
                                       bool AcceptSameValue, bool ShowGutter, bool Multiline)
    : FDefaultValue(DefaultValue), FCaption(Caption), FPrompt(Prompt), FShowGutter(ShowGutter), FMultiline(Multiline) {
  // Set in the body because the flag belongs to the base context, out of reach of the initializer
  // list.
  SetAcceptSameValue(AcceptSameValue);
}

std::unique_ptr<TObjectViewModel> TInputQueryContext::CreateViewModel(const QMetaObject *SourceClass) {
  // Compares by identity, so even a class derived from `TInputQuery` gets no view model here.
  if (SourceClass != &TInputQuery::staticMetaObject)
    return nullptr;
  auto ViewModel = std::make_unique<TInputQueryViewModel>();
  ViewModel->ShowApplyButton = false;
  ViewModel->Title = FCaption;
  // With Multiline true the attributes read "Syntax=Text,AlignToClient=True", so the same flag
  // drives both the alignment and the Multiline value below.
  TProperty *P = ViewModel->Add<TStringProperty>(QStringLiteral("Value"),
                                                 QStringLiteral("Syntax=Text,AlignToClient=") + BoolText(FMultiline));
  P->SetValue(QStringLiteral("Label"), FPrompt);
  P->SetValue(QStringLiteral("ShowGutter"), BoolText(FShowGutter));
  P->SetValue(QStringLiteral("Multiline"), BoolText(FMultiline));
  return ViewModel;
}

void TInputQueryContext::SetDefault(QObject *Source) {
  if (auto *Query = qobject_cast<TInputQuery *>(Source))
    Query->SetValue(FDefaultValue);
}

bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value, const QString &DefaultValue,
                bool AcceptSameValue, bool ShowGutter, bool Multiline) {
  TInputQuery Query;
  // The caller's text is loaded first as the starting value; DefaultValue reaches the object only
  // through `SetDefault`.
  Query.SetValue(Value);
  const TObjectEditorContextPtr Context =
      std::make_shared<TInputQueryContext>(DefaultValue, Caption, Prompt, AcceptSameValue, ShowGutter, Multiline);
  const bool Result = TObjectEditor::EditObject(&Query, Context);
  if (Result)
    Value = Query.Value();
  return Result;
}

QString InputBox(const QString &Caption, const QString &Prompt, const QString &Default, bool ShowGutter,
                 bool Multiline) {
  QString Result = Default;
  // Result serves as both value and default. The context keeps its own copy of the default, and a
  // cancelled query leaves Result untouched, so Default comes back.
  InputQuery(Caption, Prompt, Result, Result, false, ShowGutter, Multiline);
  return Result;
}

void RegisterInputQuery() {
  RegisterClass<TInputQuery>();
  RegisterObjectViewModel<TInputQueryViewModel>();
  // The registry keeps factories until it is finalized: one is enough however often this runs.
  if (!FindService(IInputQuery::IID))
    RegisterServiceFactory<TInputQueryServiceFactory>();
}

// Withdraws only the view model. The class and the service factory stay registered, so a later
// registration finds the service and adds no second factory.
void UnregisterInputQuery() { UnregisterObjectViewModel(ObjectViewModelClassOf<TInputQueryViewModel>()); }
