// Edited classes and fakes for the text, path and field-list editor tests.
#pragma once

#include "Orlo.Graphics.Font.h"
#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectViewModel.h"
#include "Orlo.UI.OpenDialog.Intf.h"
#include "Orlo.UI.Settings.Intf.h"

#include "Platform.Classes.h"
#include "Platform.Interfaces.h"

#include <QFont>
#include <QStringList>

namespace TextEditorTest {

/// Texts of every kind the text editors handle, each announced when it changes.
class TTexts : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Script READ Script WRITE SetScript)
  Q_PROPERTY(TStringList *Lines READ Lines WRITE SetLines)
  Q_PROPERTY(TStringList *Columns READ ColumnList WRITE SetColumnList)
  Q_PROPERTY(TOrloSyntaxHighlighterList *Highlighters READ Highlighters WRITE SetHighlighters)
public:
  Q_INVOKABLE explicit TTexts(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  QString Script() const { return FScript; }
  void SetScript(const QString &V) { Set(FScript, V, "Script"); }
  TStringList *Lines() const { return FLines.get(); }
  /// Copies the lines (the list stays this object's own).
  void SetLines(TStringList *V) {
    const QStringList New = V ? V->Lines() : QStringList();
    if (New == FLines->Lines())
      return;
    FLines->SetLines(New);
    NotifyPropertyChanged(QStringLiteral("Lines"));
  }
  TStringList *ColumnList() const { return FColumns.get(); }
  /// Copies the names.
  void SetColumnList(TStringList *V) { SetColumns(V ? V->Lines() : QStringList()); }
  QStringList Columns() const { return FColumns->Lines(); }
  void SetColumns(const QStringList &V) {
    if (V == FColumns->Lines())
      return;
    FColumns->SetLines(V);
    NotifyPropertyChanged(QStringLiteral("Columns"));
  }
  TOrloSyntaxHighlighterList *Highlighters() const { return FHighlighters; }
  void SetHighlighters(TOrloSyntaxHighlighterList *V) { FHighlighters = V; }

private:
  template <typename T> void Set(T &Field, const T &V, const char *Name) {
    if (V == Field)
      return;
    Field = V;
    NotifyPropertyChanged(QString::fromLatin1(Name));
  }
  QString FScript;
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  std::unique_ptr<TStringList> FColumns = std::make_unique<TStringList>();
  TOrloSyntaxHighlighterList *FHighlighters = nullptr;
};

/// A file name and a plain list of names. Edited without a buffer: the buffer copy (`CopyObject`) cannot copy
/// either kind of value yet.
class TPaths : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(TFileName File READ File WRITE SetFile)
  Q_PROPERTY(QStringList Keys MEMBER FKeys)
public:
  Q_INVOKABLE explicit TPaths(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TFileName File() const { return FFile; }
  void SetFile(const TFileName &V) {
    if (V == FFile)
      return;
    FFile = V;
    NotifyPropertyChanged(QStringLiteral("File"));
  }

  QStringList FKeys;

private:
  TFileName FFile;
};

/// The editor settings of the user-interface settings object, each announced when it changes; the font is an
/// owned stored font, as the settings object keeps it.
class TFakeEditorSettings : public TNotifyPropertyChanged, public IInterface {
  Q_OBJECT
  Q_PROPERTY(TFont *EditorFont READ EditorFont WRITE SetEditorFont)
  Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
  Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
public:
  TFakeEditorSettings() {
    FEditorFont->SetName(QStringLiteral("Monospace"));
    FEditorFont->SetSize(10);
    connect(FEditorFont.get(), &TFont::Changed, this, [this] { NotifyPropertyChanged(QStringLiteral("EditorFont")); });
  }
  TFont *EditorFont() const { return FEditorFont.get(); }
  /// Copies the font.
  void SetEditorFont(TFont *V) { FEditorFont->Assign(*V); }
  int TabWidth() const { return FTabWidth; }
  void SetTabWidth(int V) {
    FTabWidth = V;
    NotifyPropertyChanged(QStringLiteral("TabWidth"));
  }
  bool SmartTabs() const { return FSmartTabs; }
  void SetSmartTabs(bool V) {
    FSmartTabs = V;
    NotifyPropertyChanged(QStringLiteral("SmartTabs"));
  }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V) {
    FWordWrap = V;
    NotifyPropertyChanged(QStringLiteral("WordWrap"));
  }

private:
  std::unique_ptr<TFont> FEditorFont = std::make_unique<TFont>();
  int FTabWidth = 4;
  bool FSmartTabs = false;
  bool FWordWrap = true;
};

/// An open dialog that records its settings and answers with a prepared file name (or cancels).
class TFakeOpenDialog : public IInterface, public IOpenDialog {
public:
  QString GetDefaultExt() override { return FDefaultExt; }
  QString GetFileName() override { return FFileName; }
  QString GetFilter() override { return FFilter; }
  QString GetInitialDir() override { return FInitialDir; }
  TOpenOptions GetOptions() override { return FOptions; }
  QString GetTitle() override { return FTitle; }
  void SetDefaultExt(const QString &V) override { Calls << QStringLiteral("DefaultExt=") + V, FDefaultExt = V; }
  void SetFileName(const QString &V) override { Calls << QStringLiteral("FileName=") + V, FFileName = V; }
  void SetFilter(const QString &V) override { Calls << QStringLiteral("Filter=") + V, FFilter = V; }
  void SetInitialDir(const QString &V) override { Calls << QStringLiteral("InitialDir=") + V, FInitialDir = V; }
  void SetOptions(TOpenOptions V) override { Calls << QStringLiteral("Options"), FOptions = V; }
  void SetTitle(const QString &V) override { Calls << QStringLiteral("Title=") + V, FTitle = V; }
  bool GetIsSaveDialog() override { return false; }
  void SetIsSaveDialog(bool) override {}
  TOpenOptionsEx GetOptionsEx() override { return FOptionsEx; }
  void SetOptionsEx(TOpenOptionsEx V) override { Calls << QStringLiteral("OptionsEx"), FOptionsEx = V; }
  bool Execute() override {
    Calls << QStringLiteral("Execute");
    if (Answer.isNull())
      return false;
    FFileName = Answer;
    return true;
  }

  /// The file the user "chooses"; a null text cancels.
  QString Answer;
  QStringList Calls;

private:
  QString FDefaultExt, FFileName, FFilter, FInitialDir, FTitle;
  TOpenOptions FOptions;
  TOpenOptionsEx FOptionsEx;
};

} // namespace TextEditorTest
