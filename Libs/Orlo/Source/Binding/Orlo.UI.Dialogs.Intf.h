// The option dialog service: one question, any number of answer buttons.
#pragma once

#include "Platform.Interfaces.h"

#include <QString>
#include <QStringList>

#include <memory>

/// Asks one question with a button per option. Main thread; modal.
class IOptionDialog {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{8FC01EC9-D644-45AF-8DAD-968E0E7DF81E}");
  virtual ~IOptionDialog() = default;
  /// The index of the option chosen; CancelAction when the dialog is closed by its close box or its cancel
  /// button (the option CancelAction, when it names one). Enter chooses DefaultAction.
  virtual int GetOption(const QString &Caption, const QString &Prompt, const QStringList &Options, int DefaultAction,
                        int CancelAction) = 0;
};

/// The registered option dialog service; raises "Service factory not found for ..." without one. Main thread.
std::shared_ptr<IOptionDialog> OptionDialog();
