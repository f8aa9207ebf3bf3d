// Small edited classes, a recording editor builder and a recording property editor for the editor-core tests.
#pragma once

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectEditor.h"
#include "Orlo.UI.ObjectViewModel.h"

#include "Platform.Classes.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace EditorModelTest {

/// Three published properties and nothing else.
class TPlain : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Count READ Count WRITE SetCount)
  Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
public:
  // Being invokable, the constructor can be called through the meta-object, without naming the
  // class in code.
  Q_INVOKABLE explicit TPlain(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  QString Name() const { return FName; }
  void SetName(const QString &V) {
    // Setting an equal value announces nothing, so an observer hears of real changes only. The
    // other setters keep the same rule.
    if (V != FName) {
      FName = V;
      NotifyPropertyChanged(QStringLiteral("Name"));
    }
  }
  int Count() const { return FCount; }
  void SetCount(int V) {
    if (V != FCount) {
      FCount = V;
      NotifyPropertyChanged(QStringLiteral("Count"));
    }
  }
  bool Flag() const { return FFlag; }
  void SetFlag(bool V) {
    if (V != FFlag) {
      FFlag = V;
      NotifyPropertyChanged(QStringLiteral("Flag"));
    }
  }

private:
  QString FName;
  int FCount = 0;
  bool FFlag = false;
};

/// A descendant of `TPlain` (view models registered for the base must not serve it).
class TPlainChild : public TPlain {
  Q_OBJECT
public:
  // Adds no property, only a meta-object of its own, by which a lookup can tell it from the base.
  Q_INVOKABLE explicit TPlainChild(QObject *Parent = nullptr) : TPlain(Parent) {}
};

/// One property of every kind discovery distinguishes.
class TKinds : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Text MEMBER FText)
  Q_PROPERTY(TIdentString Ident MEMBER FIdent)
  Q_PROPERTY(TFileName File MEMBER FFile)
  Q_PROPERTY(TDirectoryName Folder MEMBER FFolder)
  Q_PROPERTY(TLetter Letter MEMBER FLetter)
  Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(bool Flag MEMBER FFlag)
  Q_PROPERTY(int Number MEMBER FNumber)
public:
  // Values run 0, 1, 2 without a gap, unlike those of `TBadEnum`.
  enum TLetter { a, b, c };
  Q_ENUM(TLetter)
  enum TOption { opFirst = 1, opSecond = 2, opThird = 4 };
  // The options are single bits, so a set is their sum: opFirst with opThird is 1 + 4 = 5.
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)

  Q_INVOKABLE explicit TKinds(QObject *Parent = nullptr) : QObject(Parent) {}
  TOptions Options() const { return FOptions; }
  // Stores the value without comparing or announcing, as this class is a plain QObject.
  void SetOptions(TOptions V) { FOptions = V; }

private:
  QString FText;
  TIdentString FIdent;
  TFileName FFile;
  TDirectoryName FFolder;
  TLetter FLetter = a;
  TOptions FOptions;
  bool FFlag = false;
  int FNumber = 0;
};

/// An enumeration that does not start at 0.
class TBadEnum : public QObject {
  Q_OBJECT
  Q_PROPERTY(TFrom From MEMBER FFrom)
public:
  // No enumerator has the value 0, so a zero-initialised value would name none of them.
  enum TFrom { fOne = 1, fTwo = 2 };
  Q_ENUM(TFrom)
  Q_INVOKABLE explicit TBadEnum(QObject *Parent = nullptr) : QObject(Parent) {}

private:
  TFrom FFrom = fOne;
};

/// An object that owns a string list and can be reset to its defaults.
class TOwner : public TNotifyPropertyChanged, public IResetable {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Lines")
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(TStringList *Lines READ Lines)
public:
  Q_INVOKABLE explicit TOwner(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  QString Caption() const { return FCaption; }
  void SetCaption(const QString &V) {
    if (V != FCaption) {
      FCaption = V;
      NotifyPropertyChanged(QStringLiteral("Caption"));
    }
  }
  // The list stays owned by this object and there is no setter, so callers change its contents and
  // must not delete it.
  TStringList *Lines() const { return FLines.get(); }
  // The caption goes through its setter and is announced if it was not empty already. The list is
  // emptied in place, so pointers obtained from `Lines` stay valid.
  void Reset() override {
    SetCaption(QString());
    FLines->Clear();
  }

private:
  QString FCaption;
  // Created together with the object, so `Lines` never returns null.
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

/// The view model of `TPlain`.
class TPlainViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  // The title tells which of the two view models was created; `TRecordingBuilder` logs it as
  // "Caption first".
  Q_INVOKABLE TPlainViewModel() { Title = QStringLiteral("first"); }
  // The static form answers without an instance; the virtual one below gives the same answer for
  // an existing object.
  static const QMetaObject *SourceClassType() { return &TPlain::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

/// A second view model of `TPlain`, registered after the first.
class TPlainViewModel2 : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TPlainViewModel2() { Title = QStringLiteral("second"); }
  // Names the same class as `TPlainViewModel` does, so both compete for `TPlain` and the title
  // "second" shows when this one was taken.
  static const QMetaObject *SourceClassType() { return &TPlain::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

/// Connects a row to one property of the buffer: records the sources it was bound to.
class TRecordingPropertyHelper : public TPropertyEditorHelper {
  Q_OBJECT
public:
  explicit TRecordingPropertyHelper(QObject *Owner) : TPropertyEditorHelper(Owner) {}
  // One entry for each binding to a source, in call order and with repeats. The objects are not
  // owned and may be gone by the time a test reads the list.
  std::vector<QObject *> Bound;

protected:
  // Binding to a null source leaves no entry, so the list cannot be used to count unbinding.
  void BindSource() override {
    if (Source())
      Bound.push_back(Source());
  }
};

/// A property editor that handles every property and adds a recording helper.
class TAnyEditor : public TPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &, TProperty *) const override { return true; }
  void AddPropertyEditor(const QMetaObject *, const QString &PropertyName, TProperty *, QObject *Container,
                         TObjectEditorHelper *Helper) const override;
  bool RequiresSeparators() const override { return false; }
};

/// A property editor chosen only when a descriptor forces it; asks for separators.
class TForcedEditor : public TAnyEditor {
  Q_OBJECT
public:
  // Refuses every property, so a search that asks the editors never settles on it. The row itself
  // is still made by the inherited `AddPropertyEditor`.
  bool HandlesProperty(const QMetaProperty &, TProperty *) const override { return false; }
  bool RequiresSeparators() const override { return true; }
};

/// An object editor helper that counts `UpdateButtons`.
class TRecordingHelper : public TObjectEditorHelper {
  Q_OBJECT
public:
  explicit TRecordingHelper(QObject *Owner) : TObjectEditorHelper(Owner) {}
  // Keeps the names in call order with repeats, so a test can check both how often and for which
  // property the buttons were refreshed.
  void UpdateButtons(QObject *, const QString &PropertyName) override { Updates << PropertyName; }
  void MapListBoxToPageControl() override {}
  QStringList Updates;
};

/// A builder that records its steps as lines and makes plain QObjects as controls.
class TRecordingBuilder : public TObjectEditor {
public:
  QStringList Log;
  // The answer `ShowFormContainer` gives; left at false, the form counts as not accepted.
  bool Accept = false;
  // Rows in the order they were made. Each is a child of its group panel, so these pointers dangle
  // once the panel is destroyed.
  std::vector<QObject *> Rows;

  void AddPageList(QObject *, TObjectEditorHelper *) override { Log << QStringLiteral("PageList"); }
  void ClearContainer(QObject *) override { Log << QStringLiteral("Clear"); }
  QObject *AddPropertyPanel(QObject *GroupPanel, TProperty *Property, TPropertyEditorClass EditorClass,
                            TObjectEditorHelper *) override {
    // Logs the editor class beside the property name, so a test can see which editor was chosen
    // for the row.
    Log << QStringLiteral("Row %1 %2").arg(Property->Name(), ClassName(EditorClass->metaObject()));
    auto *Row = new QObject(GroupPanel);
    Row->setObjectName(Property->Name());
    Rows.push_back(Row);
    return Row;
  }
  void AddPageControl(QObject *Container, TObjectEditorHelper *Helper, bool ShowTabs,
                      const TObjectEditorContextPtr &) override {
    // Tabs count only with two pages or more: a single page logs "tabs=0" even when `ShowTabs` is
    // true.
    Log << QStringLiteral("PageControl tabs=%1").arg(ShowTabs && Helper->Pages().size() >= 2);
    // Every page gets a container, with or without tabs, stored under the page's own index so that
    // groups can be put on the right page.
    for (qsizetype I = 0; I < Helper->Pages().size(); ++I) {
      auto *Page = new QObject(Container);
      // The object name is what `AddGroup` later logs as the page part of its line.
      Page->setObjectName(Helper->Pages()[I]);
      Helper->PageContainers()[I] = Page;
    }
  }
  QObject *AddLabel(TProperty *Property, QObject *Row, TObjectEditorHelper *) override {
    Log << QStringLiteral("Label %1").arg(Property->GetValue(QStringLiteral("Label")));
    return new QObject(Row);
  }
  void AlignLabelList(const std::vector<QObject *> &Labels) override {
    Log << QStringLiteral("Align %1").arg(Labels.size());
  }
  void SetCaption(QObject *, TObjectViewModel *ViewModel) override {
    Log << QStringLiteral("Caption %1").arg(ViewModel->Title);
  }
  void FinishContainer(QObject *, TObjectViewModel *) override { Log << QStringLiteral("Finish"); }
  void AddButtons(QObject *, TObjectEditorHelper *, bool Ok, bool Cancel, bool Apply, bool Reset) override {
    // Four digits in the order Ok, Cancel, Apply, Reset: a form with only the first two logs
    // "Buttons 1100".
    Log << QStringLiteral("Buttons %1%2%3%4").arg(int(Ok)).arg(int(Cancel)).arg(int(Apply)).arg(int(Reset));
  }
  QObject *AddGroup(QObject *PageContainer, const QString &GroupName, bool AlignToClient,
                    TObjectEditorHelper *) override {
    // A group Main on page General that is not aligned to the client logs "Group General/Main 0".
    Log << QStringLiteral("Group %1/%2 %3").arg(PageContainer->objectName(), GroupName).arg(int(AlignToClient));
    return new QObject(PageContainer);
  }
  TObjectEditorHelper *CreateHelper(QObject *Container) override { return new TRecordingHelper(Container); }
  void EndGroup(QObject *, const std::vector<QObject *> &GroupRows) override {
    Log << QStringLiteral("EndGroup %1").arg(GroupRows.size());
  }
  void AddSeparator(QObject *, TObjectEditorHelper *) override { Log << QStringLiteral("Separator"); }
  // Ownership passes to the caller; the object name lets `OnShow` tell which form it was given.
  std::unique_ptr<QObject> CreateFormContainer(const QString &Name) override {
    Log << QStringLiteral("Form %1").arg(Name);
    auto Form = std::make_unique<QObject>();
    Form->setObjectName(Name);
    return Form;
  }
  // Stands in for a modal form: whatever the user would do happens inside `OnShow`, before this
  // returns. `Accept` is read afterwards, so the callback may still set it.
  bool ShowFormContainer(QObject *Container) override {
    Log << QStringLiteral("Show");
    // Calling an empty std::function would throw, so a test that only needs the result can leave
    // it unset.
    if (OnShow)
      OnShow(Container);
    return Accept;
  }
  std::function<void(QObject *)> OnShow;

  /// The log lines that start with Prefix.
  QStringList Lines(const QString &Prefix) const {
    // Matches case-sensitively at the start of the line and keeps log order. "Group" does not pick
    // up "EndGroup 2", while "Page" picks up both "PageList" and "PageControl".
    QStringList Result;
    for (const QString &L : Log)
      if (L.startsWith(Prefix))
        Result << L;
    return Result;
  }
};

} // namespace EditorModelTest
