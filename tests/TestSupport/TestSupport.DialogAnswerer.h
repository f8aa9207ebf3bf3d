// Scripted answerers for the dialog services: tests of view models answer the message box, the option dialog,
// the field-mapping dialog and the file dialog from queues, without windows. Header-only: include it from a test
// program that links Orlo::Binding.
#pragma once

#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.UI.Dialogs.Intf.h"
#include "Orlo.UI.MapFields.Intf.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include "Orlo.System.Services.Testing.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace TestSupport {

/// One question a dialog service was asked.
struct TDialogQuestion {
  /// "MessageDlg", "ShowMemoMessage", "GetOption" or "DataMapFields".
  QString Service;
  /// The message, the memo text, the option prompt or the mapping prompt.
  QString Text;
  /// The caption (option dialog, memo window); empty for the message box.
  QString Caption;
  TMsgDlgType Kind = mtCustom;
  TMsgDlgButtons Buttons;
  TMsgDlgBtn DefaultButton = mbOK;
  QStringList Options;
};

/// Stands in for the message box, the option dialog and the field-mapping dialog while it lives (through
/// `TServiceOverride`; make it on the test's stack). Every question is recorded in `Questions`; answers come from the queue, in order, each
/// for the service it names. A question with no answer queued for it, or answered for another service, fails
/// the running test and gets the cancelling answer (2, CancelAction, false). `ShowMemoMessage` needs no answer.
class TDialogAnswerer : public IInterface, public IMessageDialog, public IOptionDialog, public IMapFields {
public:
  TDialogAnswerer() {
    // The registry must not own this object: it lives on the test's stack.
    const std::shared_ptr<IInterface> Self(static_cast<IInterface *>(this), [](IInterface *) {});
    for (const TGUID &IID : {IMessageDialog::IID, IOptionDialog::IID, IMapFields::IID})
      FOverrides.push_back(std::make_unique<TServiceOverride>(IID, Self));
  }
  /// Removes the overrides and checks that every queued answer was used.
  ~TDialogAnswerer() override {
    while (!FOverrides.empty())
      FOverrides.pop_back();
    EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " queued dialog answers were not asked for";
  }
  TDialogAnswerer(const TDialogAnswerer &) = delete;
  TDialogAnswerer &operator=(const TDialogAnswerer &) = delete;

  /// Queues the modal result of the next message box.
  void AnswerMessage(int ModalResult) { FAnswers.push_back({QStringLiteral("MessageDlg"), ModalResult, {}, {}}); }
  /// Queues the index the next option dialog answers.
  void AnswerOption(int Index) { FAnswers.push_back({QStringLiteral("GetOption"), Index, {}, {}}); }
  /// Queues a confirmed field mapping (Confirmed false: a cancelled one).
  void AnswerMapping(bool Confirmed, const QStringList &SourceFields = {}, const QStringList &DestFields = {}) {
    FAnswers.push_back({QStringLiteral("DataMapFields"), Confirmed ? 1 : 0, SourceFields, DestFields});
  }

  std::vector<TDialogQuestion> Questions;

  int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int, int, int, const QString &,
                   TMsgDlgBtn DefaultButton) override {
    TDialogQuestion Question{QStringLiteral("MessageDlg"), Msg, QString(), Kind, Buttons, DefaultButton, {}};
    Questions.push_back(Question);
    const TAnswer *Answer = Next(Question);
    return Answer ? Answer->Value : mrCancel;
  }
  void ShowMemoMessage(const QString &Caption, const QString &, const QString &Text) override {
    Questions.push_back({QStringLiteral("ShowMemoMessage"), Text, Caption, mtCustom, {}, mbOK, {}});
  }
  int GetOption(const QString &Caption, const QString &Prompt, const QStringList &Options, int,
                int CancelAction) override {
    TDialogQuestion Question{QStringLiteral("GetOption"), Prompt, Caption, mtCustom, {}, mbOK, Options};
    Questions.push_back(Question);
    const TAnswer *Answer = Next(Question);
    return Answer ? Answer->Value : CancelAction;
  }
  bool DataMapFields(TDataSet *, TDataSet *, QStringList &SourceFields, QStringList &DestFields,
                     const QString &Prompt) override {
    TDialogQuestion Question{QStringLiteral("DataMapFields"), Prompt, QString(), mtCustom, {}, mbOK, {}};
    Questions.push_back(Question);
    const TAnswer *Answer = Next(Question);
    if (!Answer || Answer->Value == 0) {
      SourceFields.clear();
      DestFields.clear();
      return false;
    }
    SourceFields = Answer->SourceFields;
    DestFields = Answer->DestFields;
    return true;
  }

private:
  struct TAnswer {
    QString Service;
    int Value = 0;
    QStringList SourceFields;
    QStringList DestFields;
  };

  const TAnswer *Next(const TDialogQuestion &Question) {
    if (FAnswers.empty() || FAnswers.front().Service != Question.Service) {
      ADD_FAILURE() << "unexpected " << Question.Service.toStdString() << ": " << Question.Text.toStdString();
      return nullptr;
    }
    FLast = FAnswers.front();
    FAnswers.pop_front();
    return &FLast;
  }

  std::deque<TAnswer> FAnswers;
  TAnswer FLast;
  std::vector<std::unique_ptr<TServiceOverride>> FOverrides;
};

/// Stands in for the file dialog while it lives (through `TServiceOverride`; make it on the test's stack). Each
/// `Execute` answers the next name of `Files` (an empty name cancels) and counts in `Shown`; the settings the
/// caller made are kept for the test to read. A dialog shown with nothing queued fails the running test and is
/// cancelled; names still queued when it goes fail the test too.
class TQueuedOpenDialog : public IInterface, public IOpenDialog {
public:
  TQueuedOpenDialog()
      : FOverride(IID, std::shared_ptr<IInterface>(static_cast<IInterface *>(this), [](IInterface *) {})) {}
  ~TQueuedOpenDialog() override { EXPECT_TRUE(Files.empty()) << Files.size() << " file answers unused"; }
  TQueuedOpenDialog(const TQueuedOpenDialog &) = delete;
  TQueuedOpenDialog &operator=(const TQueuedOpenDialog &) = delete;

  QString GetDefaultExt() override { return DefaultExt; }
  QString GetFileName() override { return FileName; }
  QString GetFilter() override { return Filter; }
  QString GetInitialDir() override { return InitialDir; }
  TOpenOptions GetOptions() override { return Options; }
  QString GetTitle() override { return QString(); }
  void SetDefaultExt(const QString &Value) override { DefaultExt = Value; }
  void SetFileName(const QString &Value) override { FileName = Value; }
  void SetFilter(const QString &Value) override { Filter = Value; }
  void SetInitialDir(const QString &Value) override { InitialDir = Value; }
  void SetOptions(TOpenOptions Value) override { Options = Value; }
  void SetTitle(const QString &) override {}
  bool GetIsSaveDialog() override { return IsSave; }
  void SetIsSaveDialog(bool Value) override { IsSave = Value; }
  TOpenOptionsEx GetOptionsEx() override { return {}; }
  void SetOptionsEx(TOpenOptionsEx) override {}
  bool Execute() override {
    ++Shown;
    EXPECT_FALSE(Files.empty()) << "unexpected file dialog";
    if (Files.empty())
      return false;
    FileName = Files.front();
    Files.pop_front();
    return !FileName.isEmpty();
  }

  /// The answers of the next dialogs, in order; an empty name cancels.
  std::deque<QString> Files;
  QString DefaultExt, FileName, Filter, InitialDir;
  TOpenOptions Options;
  bool IsSave = false;
  /// How many times the dialog was shown.
  int Shown = 0;

private:
  TServiceOverride FOverride;
};

} // namespace TestSupport
