// Property editors for text, paths and field lists: the multi-line memo (plain or with syntax highlighting), the
// file-name editor, the field-list editor, and the highlighter-list row.
#pragma once

#include "Orlo.UI.ObjectEditor.Vcl.h"

#include "Platform.Events.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class IInterface;
class IOpenDialog;
class QLineEdit;
class QPushButton;
class TOrloEdit;

/// The dialogs the field-list editor opens, provided by the editors' and tools' own code at start-up. An empty
/// hook means the dialog is not there: without `SelectFields` the button does nothing for a list with item
/// supplier; without `InputGenericText` the input query asks instead.
struct TFieldListDialogs {
  /// The modal field selection over Names (shown as DisplayNames); on OK replaces Selected and answers true.
  std::function<bool(const QStringList &Names, const QStringList &DisplayNames, QStringList &Selected,
                     const QString &Caption)>
      SelectFields;
  /// The modal text input: a combo box of Values when there are any, else an edit; Value gives the initial text
  /// and receives the answer on OK (true).
  std::function<bool(const QString &Caption, const QString &Prompt, const QStringList &Values, QString &Value)>
      InputGenericText;
};
/// The one set of field-list dialog hooks. Main thread.
TFieldListDialogs &FieldListDialogs();

/// The modal folder dialog with Title, starting in Folder: true when a folder was chosen (then in Folder, its
/// full path, however long); false when cancelled, Folder then empty.
bool BrowseForFolder(const QString &Title, QString &Folder);

/// Connects a memo (a `TOrloSynMemo` or a `TOrloMemo`) to a text or string-list property of the buffer. While
/// bound, the memo also follows the editor settings ("EditorFont", "TabWidth", "SmartTabs", "WordWrap" of the
/// user-interface settings object) and re-themes its highlighter when the stored highlighters change.
class TMemoEditorHelper : public TControlEditorHelper {
  Q_OBJECT
public:
  explicit TMemoEditorHelper(QObject *Owner);
  ~TMemoEditorHelper() override;
  /// Shows the property's text or lines (when they differ from the memo's).
  void Refresh() override;
  /// Writes the memo's text or lines into the property.
  void ControlChanged();
  /// Applies the current editor theme again to the syntax memo's highlighter, when there is one.
  Q_INVOKABLE void HighlightersChange(QObject *Sender);

  QPointer<QWidget> Memo;

protected:
  /// Asserts that there is a memo when a source is bound.
  void BindSource() override;
  void UnbindSource() override;

private:
  bool SourceIsList() const;
  QString MemoText() const;
  /// The memo's lines: its `Lines` when it publishes them, else its text split at line feeds.
  QStringList MemoLines() const;
  void SetMemoLines(const QStringList &Lines);

  std::shared_ptr<IInterface> FSettings;
  QPointer<QObject> FHighlighterList;
  bool FRefreshing = false;
};

/// Long texts ("MultiLine=True" on a string descriptor, never an identifier) and string lists (`TStringList`
/// properties): a memo in a sunken frame filling the row, ten text boxes high. "Syntax" chooses a syntax memo
/// ("SQL": with the SQLite highlighter), "ShowGutter=False" hides its gutter (else line numbers with room for
/// 10 digits); without "Syntax" a plain memo. "ReadOnly=True" makes either read-only.
class TVclMemoPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
  int GetHeightUnits(TProperty *Property) const override;
};

/// The browse part of a file-name row: its edit and its open dialog (from the `IOpenDialog` service).
class TFileNameHelper : public QObject {
  Q_OBJECT
public:
  explicit TFileNameHelper(QObject *Owner);
  ~TFileNameHelper() override;
  /// Runs the dialog from the edit's text; a confirmed file name replaces the edit's text (and so the buffer's
  /// value). Nothing without an edit or a dialog, or when the dialog is cancelled.
  void BrowseClick();

  QPointer<QLineEdit> Edit;
  std::shared_ptr<IOpenDialog> OpenDialog;
};

/// `TFileName` properties: the string editor's edit and a square "..." button that opens the file dialog set
/// up from the `TFileNameProperty` (default extension, filter, start folder, options, title). "ReadOnly=True"
/// makes the edit read-only; the button stays.
class TVclFileNamePropertyEditor : public TStringPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  /// Raises `EInvalidCast` when the descriptor is not a `TFileNameProperty`.
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// Connects a read-only edit to a list of names (a QStringList or `TStringList` property of the buffer).
/// `Value` is the names, each quoted as an SQL identifier, joined with ", "; writing it splits the text at the
/// commas outside quotes and brackets and unquotes the names. `OnChange` fires when `List` changes.
class TFieldListHelper : public TControlEditorHelper {
  Q_OBJECT
  Q_PROPERTY(QStringList List READ List WRITE SetList)
  Q_PROPERTY(QString Value READ Value WRITE SetValue)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TFieldListHelper(QObject *Owner);
  ~TFieldListHelper() override;
  const QStringList &List() const { return FList; }
  /// Copies Value in when it differs, shows it and writes it to the buffer; fires `OnChange`.
  void SetList(const QStringList &Value);
  QString Value() const;
  void SetValue(const QString &Value);
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  /// Shows the buffer's list.
  void Refresh() override;
  /// With `OnGetItems`: the field selection over the names it supplies for the buffer (nothing when it
  /// supplies none); without: the text input for `Value`.
  void ButtonClick();

  QPointer<TOrloEdit> Edit;
  TGetItemsEvent OnGetItems;
  QString PropertyDisplayName;
  QString Prompt;
  QString Caption;

private:
  QStringList SourceList() const;
  void StoreList();

  QStringList FList;
  TNotifyEvent FOnChange;
  bool FRefreshing = false;
};

/// Properties with a `TFieldListProperty` descriptor: a read-only edit of the joined names and a square "..."
/// button (hidden for "ReadOnly=True") that opens the field selection or the text input, captioned from
/// "Label".
class TVclFieldListPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// `TOrloSyntaxHighlighterList` properties: a row of ten text boxes with a Modify button (hidden for
/// "ReadOnly=True") that has no action yet; nothing is bound.
class TVclHighlighterListPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
  int GetHeightUnits(TProperty *Property) const override;
};
