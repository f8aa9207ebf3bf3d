/*
 * Turns changes of an edited object into queued rebuilds of its change script. AssignDest observes
 * the destination, DestPropertyChanged picks out its "GeneratedSQL" notices, and the queued
 * RunUpdate calls the derived editor's UpdateChangeScript. Source and destination are not owned,
 * so ObjectDestroyed forgets either one when it goes.
 */
#include "Orlo.SQLite3.Editor.Base.h"

#include "Orlo.System.Async.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.System.SmartReferences.h"
#include "Orlo.System.ValidObject.h"

#include "Platform.SysUtils.h"

#include <QStringList>

TSQLiteBaseEditor::TSQLiteBaseEditor(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TSQLiteBaseEditor::~TSQLiteBaseEditor() = default;

void TSQLiteBaseEditor::SetModified(bool Value) {
  if (AssignField(FModified, Value))
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

TSQLiteObjectEditor::TSQLiteObjectEditor(QObject *Parent) : TSQLiteBaseEditor(Parent), FAsync(CreateAsync()) {
  AddDestroyListener(TNotifyEvent(this, &TSQLiteObjectEditor::ObjectDestroyed));
}

TSQLiteObjectEditor::~TSQLiteObjectEditor() {
  RemoveDestroyListener(TNotifyEvent(this, &TSQLiteObjectEditor::ObjectDestroyed));
  DetachDestination();
  FAsync.reset();
}

void TSQLiteObjectEditor::AssignSource(QObject *Value, const QString &PropertyName) {
  if (FSource.data() == Value)
    return;
  FSource = Value;
  // No update is queued here: a new source enters the script with the next AssignDest or
  // "GeneratedSQL" change.
  NotifyPropertyChanged(PropertyName);
}

void TSQLiteObjectEditor::AssignDest(QObject *Value, const QString &ClassName, const QString &Location,
                                     const QString &PropertyName) {
  if (FDest.data() != Value) {
    if (FDest && IsValidObject(FDest.data(), ClassName, Location))
      DetachDestination();
    FDest = Value;
    // A null Value fails the cast, so clearing the destination observes nothing.
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Value))
      Observable->AddObserver(TPropertyChangedEvent(this, &TSQLiteObjectEditor::DestPropertyChanged));
    NotifyPropertyChanged(PropertyName);
  }
  // Outside the comparison, so assigning the same destination again still refreshes the script,
  // for instance after a new source.
  QueueUpdate();
}

void TSQLiteObjectEditor::DetachDestination() {
  // FDest stays set; the callers replace it or are being destroyed. An empty FDest gives null here
  // and ends the call.
  auto *Observable = dynamic_cast<INotifyPropertyChanged *>(FDest.data());
  if (!Observable)
    return;
  try {
    Observable->RemoveObserver(TPropertyChangedEvent(this, &TSQLiteObjectEditor::DestPropertyChanged));
  } catch (const Exception &) {
    // A destination on its way out may refuse; the editor lets go of it either way.
  }
}

void TSQLiteObjectEditor::QueueUpdate() {
  // Several changes before the queued run share that one run.
  if (FAsync)
    FAsync->DoLater(this, &TSQLiteObjectEditor::RunUpdate, toIfNotQueued);
}

void TSQLiteObjectEditor::RunUpdate() { UpdateChangeScript(); }

void TSQLiteObjectEditor::DestPropertyChanged(QObject *Sender, const QString &PropertyName) {
  Q_UNUSED(Sender);
  if (SameTextAscii(PropertyName, u"GeneratedSQL"))
    QueueUpdate();
}

void TSQLiteObjectEditor::ObjectDestroyed(QObject *Sender) {
  if (Sender == nullptr)
    return;
  // Two separate checks, since one object may be both source and destination.
  if (Sender == FSource.data())
    FSource = nullptr;
  // The destination reports from the end of its destructor: its observer list is gone with it already, so it
  // is only forgotten here.
  if (Sender == FDest.data())
    FDest = nullptr;
}
