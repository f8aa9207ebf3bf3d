// An edited class for the editor tests on widgets.
#pragma once

#include "Orlo.System.NotifyProperty.h"

#include "Platform.Classes.h"

#include <memory>

namespace ObjectEditorVclTest {

/// Two texts, each announced when it changes.
class TPair : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString First READ First WRITE SetFirst)
  Q_PROPERTY(QString Second READ Second WRITE SetSecond)
public:
  Q_INVOKABLE explicit TPair(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  QString First() const { return FFirst; }
  void SetFirst(const QString &V) {
    if (V != FFirst) {
      FFirst = V;
      NotifyPropertyChanged(QStringLiteral("First"));
    }
  }
  QString Second() const { return FSecond; }
  void SetSecond(const QString &V) {
    if (V != FSecond) {
      FSecond = V;
      NotifyPropertyChanged(QStringLiteral("Second"));
    }
  }

private:
  QString FFirst;
  QString FSecond;
};

/// A name, a set of three options and multi-line notes: rows of 1, 3 and 10 text boxes.
class TSizes : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER FName)
  Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(TStringList *Notes READ Notes WRITE SetNotes)
public:
  enum TOption { opA = 1, opB = 2, opC = 4 };
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)
  Q_INVOKABLE explicit TSizes(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TOptions Options() const { return FOptions; }
  void SetOptions(TOptions V) { FOptions = V; }
  TStringList *Notes() const { return FNotes.get(); }
  void SetNotes(TStringList *V) { FNotes->SetLines(V ? V->Lines() : QStringList()); }

  QString FName;

private:
  TOptions FOptions;
  std::unique_ptr<TStringList> FNotes = std::make_unique<TStringList>();
};

} // namespace ObjectEditorVclTest
