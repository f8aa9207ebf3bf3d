// The edited class of the screen test: one property per editor kind that a buffered editor can copy.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectViewModel.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include "Platform.Classes.h"
#include "Platform.Interfaces.h"

#include <memory>

#include <QColor>
#include <QFont>


namespace ObjectEditorScreenTest {

// Properties declared with MEMBER are read and written directly in the fields, without a setter
// and without a change notification; Options goes through its getter and setter.
class TEverything : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER FName)
  Q_PROPERTY(bool Enabled MEMBER FEnabled)
  Q_PROPERTY(int Width MEMBER FWidth)
  Q_PROPERTY(qint64 Rows MEMBER FRows)
  Q_PROPERTY(TAlign Align MEMBER FAlign)
  Q_PROPERTY(TAlign Fallback MEMBER FFallback)
  Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(QString Notes MEMBER FNotes)
  Q_PROPERTY(QColor Colour MEMBER FColour)
  Q_PROPERTY(QFont Font MEMBER FFont)
  Q_PROPERTY(QString Query MEMBER FQuery)
public:
  // The order gives the values 0, 1 and 2, and Q_ENUM makes the names known to the meta-object,
  // from which pick lists are filled.
  enum TAlign { alLeft, alCentre, alRight };
  Q_ENUM(TAlign)
  enum TOption { opBold = 1, opItalic = 2, opUnderline = 4 };
  // Each option is one bit, so any combination fits into one value.
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)
  Q_INVOKABLE explicit TEverything(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TOptions Options() const { return FOptions; }
  void SetOptions(TOptions V) { FOptions = V; }

  QString FName = QStringLiteral("orders");
  bool FEnabled = true;
  int FWidth = 120;
  // Beyond the 32-bit range, unlike Width, so the editor has to work in 64 bits.
  qint64 FRows = 5000000000;
  TAlign FAlign = alCentre;
  TAlign FFallback = alLeft;
  // 1 | 4 = 5: the first and third boxes are ticked, the second is not.
  TOptions FOptions = TOptions(opBold) | opUnderline;
  QString FNotes = QStringLiteral("First line\nSecond line");
  QColor FColour = QColor(Qt::darkCyan);
  QFont FFont = QFont(QStringLiteral("Sans Serif"), 11);
  QString FQuery = QStringLiteral("select id, name\n  from orders\n where id > 10;");
};

/// Two pages: General (text, check box, spin edits, combo box, radio group) and Look (check list, colour, font,
/// memo).
class TEverythingViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  // Q_INVOKABLE allows the view model to be created through its meta-object.
  Q_INVOKABLE TEverythingViewModel() {
    Title = QStringLiteral("Every editor");
    // A misspelt name gives index -1 and with it an invalid property, so the names must match the
    // Q_PROPERTY lines exactly.
    const auto Meta = [](const char *Name) {
      return TEverything::staticMetaObject.property(TEverything::staticMetaObject.indexOfProperty(Name));
    };
    Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Page=General,Label=Name"));
    Add<TProperty>(QStringLiteral("Enabled"), QStringLiteral("Page=General,Label=State,Caption=Enabled"));
    Add<TProperty>(QStringLiteral("Width"), QStringLiteral("Page=General,Label=Width,Min=0,Max=10000"));
    Add<TProperty>(QStringLiteral("Rows"), QStringLiteral("Page=General,Label=Rows"));
    // Both have the type TAlign, so one enumeration is shown in two ways: Align as a drop-down
    // list, Fallback in the default radio group.
    for (const char *Name : {"Align", "Fallback"}) {
      std::unique_ptr<TProperty> P = CreateProperty(Meta(Name));
      P->SetProperties(QStringLiteral("Page=General,Group=Alignment,Label=") + QString::fromLatin1(Name));
      // Compares the characters; Name == "Align" would compare two pointers.
      if (QByteArray(Name) == "Align")
        static_cast<TPickListProperty *>(P.get())->EditorType = plDropDownList;
      // P is null after the move, so its settings have to be complete by now.
      Properties().Add(std::move(P));
    }
    // Made from the meta property, so the kind of property follows from the flag type, without
    // naming a class here.
    std::unique_ptr<TProperty> Options = CreateProperty(Meta("Options"));
    Options->SetProperties(QStringLiteral("Page=Look,Label=Options"));
    Properties().Add(std::move(Options));
    Add<TProperty>(QStringLiteral("Colour"), QStringLiteral("Page=Look,Label=Colour"));
    Add<TProperty>(QStringLiteral("Font"), QStringLiteral("Page=Look,Label=Font"));
    Add<TStringProperty>(QStringLiteral("Notes"), QStringLiteral("Page=Look,Label=Notes,MultiLine=True"));
    // Unlike Notes, the Syntax setting asks for the editor with highlighting and line numbers that
    // the screen test looks for.
    Add<TStringProperty>(QStringLiteral("Query"),
                         QStringLiteral("Page=Look,Label=Query,MultiLine=True,Syntax=SQL,AlignToClient=True"));
  }
  // The static form answers without an instance, the virtual one through a base pointer; both must
  // name the same class.
  static const QMetaObject *SourceClassType() { return &TEverything::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

/// A column of a table: a name, a check box and a type.
class TColumn : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)
  Q_PROPERTY(QString DataType READ DataType WRITE SetDataType)
public:
  Q_INVOKABLE explicit TColumn(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  // Fills the fields directly, so no notification is raised, and sets no parent.
  TColumn(const QString &AName, bool ANotNull, const QString &AType) : FName(AName), FNotNull(ANotNull), FDataType(AType) {}
  QString Name() const { return FName; }
  void SetName(const QString &V) {
    // Only when AssignField reports true is a notification sent, under the name of the property as
    // declared above; the other setters follow the same rule.
    if (AssignField(FName, V))
      NotifyPropertyChanged(QStringLiteral("Name"));
  }
  bool NotNull() const { return FNotNull; }
  void SetNotNull(bool V) {
    if (AssignField(FNotNull, V))
      NotifyPropertyChanged(QStringLiteral("NotNull"));
  }
  QString DataType() const { return FDataType; }
  void SetDataType(const QString &V) {
    if (AssignField(FDataType, V))
      NotifyPropertyChanged(QStringLiteral("DataType"));
  }

private:
  QString FName;
  bool FNotNull = false;
  QString FDataType;
};

// A template cannot carry Q_OBJECT, so this plain class gives the list a meta-object of its own,
// needed to register it and use it as a property type.
class TColumnList : public TOrloObjectList<TColumn> {
  Q_OBJECT
public:
  Q_INVOKABLE TColumnList() = default;
};

/// A table whose columns are edited as a list.
class TTable : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Columns")
  Q_PROPERTY(TColumnList *Columns READ Columns)
public:
  Q_INVOKABLE explicit TTable(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  // The list is a member and lives exactly as long as the table, so callers must not delete it.
  // There is no setter: an edit changes the contents, not the pointer.
  TColumnList *Columns() { return &FColumns; }
  // Keeps the order of the list and any duplicates, so a pasted "id" appears twice.
  QStringList Names() const {
    QStringList Result;
    for (const TColumn *Column : FColumns)
      Result << Column->Name();
    return Result;
  }

private:
  TColumnList FColumns;
};

class TTableViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TTableViewModel() {
    Title = QStringLiteral("Columns");
    // AllowCopyPaste=True asks for the copy and paste that the screen test drives with btnCopy and
    // btnPaste.
    Add<TProperty>(QStringLiteral("Columns"),
                   QStringLiteral("Label=Columns,Sortable=True,AllowCopyPaste=True,AlignToClient=True"));
  }
  static const QMetaObject *SourceClassType() { return &TTable::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

class TColumnViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TColumnViewModel() {
    Title = QStringLiteral("Column");
    // Added first; the screen test reads the names from column 0 of the grid.
    Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Label=Name,ColumnTitle=Column"));
    Add<TProperty>(QStringLiteral("NotNull"), QStringLiteral("Label=Not null,Caption=Not null,ColumnTitle=Not null"));
    // Add gives back a pointer to the stored property, so it can still be set up after it was
    // added.
    auto *Type = Add<TPickListProperty>(QStringLiteral("DataType"), QStringLiteral("Label=Type,ColumnTitle=Type"));
    Type->EditorType = plDropDown;
    // DataType is plain text without an enumeration behind it, so the choices have to be listed
    // here.
    Type->SetItems({QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("REAL"), QStringLiteral("BLOB")});
  }
  static const QMetaObject *SourceClassType() { return &TColumn::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

/// The text, path and field-list editors: a SQL script, a string list, a file name, key columns and the
/// highlighter list.
class TTexts : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Script MEMBER FScript)
  Q_PROPERTY(TStringList *Lines READ Lines)
  Q_PROPERTY(TFileName File MEMBER FFile)
  Q_PROPERTY(TStringList *Columns READ Columns)
  Q_PROPERTY(TOrloSyntaxHighlighterList *Highlighters MEMBER FHighlighters)
public:
  // The lists already exist here, because member initialisers run before the constructor's body.
  Q_INVOKABLE explicit TTexts(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {
    FLines->SetLines({QStringLiteral("alpha"), QStringLiteral("beta")});
    FColumns->SetLines({QStringLiteral("id")});
  }
  // The list remains owned by this object; a caller may change its contents but must not delete
  // it.
  TStringList *Lines() const { return FLines.get(); }
  TStringList *Columns() const { return FColumns.get(); }

  QString FScript;
  TFileName FFile = TFileName(QStringLiteral("/data/orders.db"));
  // Not owned and null from the start, so its editor has to cope with a missing list.
  TOrloSyntaxHighlighterList *FHighlighters = nullptr;

private:
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  std::unique_ptr<TStringList> FColumns = std::make_unique<TStringList>();
};

/// Two pages, edited without a buffer (file names cannot be copied into one yet): Text (the SQL script and the
/// lines) and Paths (file name, key columns, highlighter list).
class TTextsViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  // With all three buttons off the editor has no buffer, so each keystroke can be checked in the
  // source right away.
  Q_INVOKABLE TTextsViewModel() {
    Title = QStringLiteral("Text editors");
    ShowOkButton = false;
    ShowCancelButton = false;
    ShowApplyButton = false;
    Add<TStringProperty>(QStringLiteral("Script"),
                         QStringLiteral("Page=Text,Label=Script,MultiLine=True,Syntax=SQL,AlignToClient=True"));
    Add<TProperty>(QStringLiteral("Lines"), QStringLiteral("Page=Text,Label=Lines"));
    // Added under its own class to reach Filter, which pairs a caption with a pattern, separated
    // by a bar.
    auto *File = Add<TFileNameProperty>(QStringLiteral("File"), QStringLiteral("Page=Paths,Label=Database file"));
    File->Filter = QStringLiteral("Databases|*.db");
    // Columns and Lines are both string lists; naming TFieldListProperty is what gives this one
    // the field-list editor instead of a memo.
    Add<TFieldListProperty>(QStringLiteral("Columns"), QStringLiteral("Page=Paths,Label=Key columns"));
    Add<TProperty>(QStringLiteral("Highlighters"), QStringLiteral("Page=Paths,Label=Highlighters"));
  }
  static const QMetaObject *SourceClassType() { return &TTexts::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

/// An open dialog that "chooses" a prepared file.
class TChoosingOpenDialog : public IInterface, public IOpenDialog {
public:
  // Apart from the file name, getters give empty or default values and setters drop what they get,
  // so a caller cannot read back a filter or title it has set.
  QString GetDefaultExt() override { return QString(); }
  QString GetFileName() override { return FFileName; }
  QString GetFilter() override { return QString(); }
  QString GetInitialDir() override { return QString(); }
  TOpenOptions GetOptions() override { return TOpenOptions(); }
  QString GetTitle() override { return QString(); }
  void SetDefaultExt(const QString &) override {}
  // Kept, but overwritten by Answer as soon as Execute runs.
  void SetFileName(const QString &V) override { FFileName = V; }
  void SetFilter(const QString &) override {}
  void SetInitialDir(const QString &) override {}
  void SetOptions(TOpenOptions) override {}
  void SetTitle(const QString &) override {}
  bool GetIsSaveDialog() override { return false; }
  void SetIsSaveDialog(bool) override {}
  TOpenOptionsEx GetOptionsEx() override { return TOpenOptionsEx(); }
  void SetOptionsEx(TOpenOptionsEx) override {}
  // Opens no window and cannot be cancelled: the result is true each time. Answer must be set
  // before, and the caller then reads it through GetFileName.
  bool Execute() override {
    FFileName = Answer;
    return true;
  }
  QString Answer;

private:
  QString FFileName;
};

} // namespace ObjectEditorScreenTest
