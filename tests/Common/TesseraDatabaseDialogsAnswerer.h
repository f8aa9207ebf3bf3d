// A scripted stand-in for the database dialogs service: view-model tests queue the answers (a text, a key, an
// alias, an attached database, extension options) and read back what each dialog was asked. Header-only; include
// it from a test program that links Tessera::Common.
#pragma once

#include "Tessera.DatabaseDialogs.Intf.h"
#include "Tessera.ExtensionOptions.h"

#include "Orlo.System.Services.Testing.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace TestSupport {

/// One question asked of the database dialogs.
struct TDatabaseDialogQuestion {
  /// "InputGenericText", "InputPassword", "InputAliasPassword", "PickAlias", "SelectAttachedDatabase" or
  /// "EditExtensionOptions".
  QString Dialog;
  QString Caption;
  /// The prompts in row order (alias prompt, key prompt, confirmation prompt; the text prompt).
  QStringList Prompts;
  /// The pick list, the aliases in use or offered.
  QStringList Items;
  /// The value the dialog opened with (text, proposed alias); never a key.
  QString Value;
  bool Confirm = false;
};

/// Serves `ITesseraDatabaseDialogs` while it lives (make it on the test's stack). Every question is recorded in
/// `Questions`; answers come from the queue in order, each for the dialog it names. A question without an answer
/// queued for it fails the running test and is cancelled.
class TDatabaseDialogsAnswerer : public IInterface, public ITesseraDatabaseDialogs {
public:
  TDatabaseDialogsAnswerer() {
    // The registry must not own this object: it lives on the test's stack.
    const std::shared_ptr<IInterface> Self(static_cast<IInterface *>(this), [](IInterface *) {});
    FOverride = std::make_unique<TServiceOverride>(ITesseraDatabaseDialogs::IID, Self);
  }
  ~TDatabaseDialogsAnswerer() override {
    FOverride.reset();
    EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " queued dialog answers were not asked for";
  }
  TDatabaseDialogsAnswerer(const TDatabaseDialogsAnswerer &) = delete;
  TDatabaseDialogsAnswerer &operator=(const TDatabaseDialogsAnswerer &) = delete;

  /// Queues a cancel of the next question of Dialog.
  void Cancel(const QString &Dialog) { FAnswers.push_back({Dialog, false, {}, {}, {}, false}); }
  /// Queues the text the next text question answers.
  void AnswerText(const QString &Text) { FAnswers.push_back({QStringLiteral("InputGenericText"), true, Text, {}, {}, false}); }
  /// Queues the key the next key question answers.
  void AnswerPassword(const QString &Password) {
    FAnswers.push_back({QStringLiteral("InputPassword"), true, {}, Password, {}, false});
  }
  /// Queues the database and key the next alias-and-key question answers.
  void AnswerAliasPassword(const QString &Alias, const QString &Password) {
    FAnswers.push_back({QStringLiteral("InputAliasPassword"), true, Alias, Password, {}, false});
  }
  /// Queues the alias the next "Select Alias" answers.
  void AnswerAlias(const QString &Alias) { FAnswers.push_back({QStringLiteral("PickAlias"), true, Alias, {}, {}, false}); }
  /// Queues the database the next "Select Attached Database" answers.
  void AnswerAttachedDatabase(const QString &Alias) {
    FAnswers.push_back({QStringLiteral("SelectAttachedDatabase"), true, Alias, {}, {}, false});
  }
  /// Queues the options the next "Select extension options" answers.
  void AnswerExtension(const QString &FileName, const QString &EntryPoint, bool Auto) {
    FAnswers.push_back({QStringLiteral("EditExtensionOptions"), true, FileName, {}, EntryPoint, Auto});
  }

  std::vector<TDatabaseDialogQuestion> Questions;

  bool InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *Values,
                        QString &Value) override {
    const TAnswer *Answer =
        Ask({QStringLiteral("InputGenericText"), Caption, {Prompt}, Values ? *Values : QStringList(), Value, false});
    if (Answer)
      Value = Answer->Text;
    return Answer;
  }
  bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt, QString &Password,
                     bool Confirm) override {
    const TAnswer *Answer =
        Ask({QStringLiteral("InputPassword"), Caption, {Prompt, ConfirmPrompt}, {}, QString(), Confirm});
    if (Answer)
      Password = Answer->Password;
    return Answer;
  }
  bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &PasswordPrompt,
                          const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias, QString &Password,
                          bool Confirm) override {
    const TAnswer *Answer = Ask({QStringLiteral("InputAliasPassword"), Caption,
                                 {AliasPrompt, PasswordPrompt, ConfirmPrompt}, Aliases, QString(), Confirm});
    if (!Answer)
      return false;
    Alias = Answer->Text;
    Password = Answer->Password;
    return true;
  }
  bool PickAlias(const QStringList &AliasesInUse, const QString &DefaultAlias, QString &Alias) override {
    const TAnswer *Answer = Ask({QStringLiteral("PickAlias"), QString(), {}, AliasesInUse, DefaultAlias, false});
    if (Answer)
      Alias = Answer->Text;
    return Answer;
  }
  bool SelectAttachedDatabase(const QStringList &Aliases, QString &Alias) override {
    const TAnswer *Answer = Ask({QStringLiteral("SelectAttachedDatabase"), QString(), {}, Aliases, QString(), false});
    if (Answer)
      Alias = Answer->Text;
    return Answer;
  }
  bool EditExtensionOptions(TExtensionOptions &Options) override {
    const TAnswer *Answer = Ask({QStringLiteral("EditExtensionOptions"), QString(), {}, {}, Options.FileName().Value, false});
    if (!Answer)
      return false;
    Options.SetFileName(TFileName(Answer->Text));
    Options.SetEntryPoint(Answer->EntryPoint);
    Options.SetAuto(Answer->Auto);
    return true;
  }

private:
  struct TAnswer {
    QString Dialog;
    bool Accepted = false;
    QString Text;
    QString Password;
    QString EntryPoint;
    bool Auto = false;
  };

  /// Records Question and answers the queued answer for it, or null (cancel).
  const TAnswer *Ask(const TDatabaseDialogQuestion &Question) {
    Questions.push_back(Question);
    if (FAnswers.empty() || FAnswers.front().Dialog != Question.Dialog) {
      ADD_FAILURE() << "unexpected " << Question.Dialog.toStdString() << ": " << Question.Caption.toStdString();
      return nullptr;
    }
    FLast = FAnswers.front();
    FAnswers.pop_front();
    return FLast.Accepted ? &FLast : nullptr;
  }

  std::unique_ptr<TServiceOverride> FOverride;
  std::deque<TAnswer> FAnswers;
  TAnswer FLast;
};

} // namespace TestSupport
