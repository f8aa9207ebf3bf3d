// The edited class of the screen test: one property per editor kind that a buffered editor can copy.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectViewModel.h"

#include <QColor>
#include <QFont>


namespace ObjectEditorScreenTest {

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
public:
  enum TAlign { alLeft, alCentre, alRight };
  Q_ENUM(TAlign)
  enum TOption { opBold = 1, opItalic = 2, opUnderline = 4 };
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)
  Q_INVOKABLE explicit TEverything(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TOptions Options() const { return FOptions; }
  void SetOptions(TOptions V) { FOptions = V; }

  QString FName = QStringLiteral("orders");
  bool FEnabled = true;
  int FWidth = 120;
  qint64 FRows = 5000000000;
  TAlign FAlign = alCentre;
  TAlign FFallback = alLeft;
  TOptions FOptions = TOptions(opBold) | opUnderline;
  QString FNotes = QStringLiteral("First line\nSecond line");
  QColor FColour = QColor(Qt::darkCyan);
  QFont FFont = QFont(QStringLiteral("Sans Serif"), 11);
};

/// Two pages: General (text, check box, spin edits, combo box, radio group) and Look (check list, colour, font,
/// memo).
class TEverythingViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TEverythingViewModel() {
    Title = QStringLiteral("Every editor");
    const auto Meta = [](const char *Name) {
      return TEverything::staticMetaObject.property(TEverything::staticMetaObject.indexOfProperty(Name));
    };
    Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Page=General,Label=Name"));
    Add<TProperty>(QStringLiteral("Enabled"), QStringLiteral("Page=General,Label=State,Caption=Enabled"));
    Add<TProperty>(QStringLiteral("Width"), QStringLiteral("Page=General,Label=Width,Min=0,Max=10000"));
    Add<TProperty>(QStringLiteral("Rows"), QStringLiteral("Page=General,Label=Rows"));
    for (const char *Name : {"Align", "Fallback"}) {
      std::unique_ptr<TProperty> P = CreateProperty(Meta(Name));
      P->SetProperties(QStringLiteral("Page=General,Group=Alignment,Label=") + QString::fromLatin1(Name));
      if (QByteArray(Name) == "Align")
        static_cast<TPickListProperty *>(P.get())->EditorType = plDropDownList;
      Properties().Add(std::move(P));
    }
    std::unique_ptr<TProperty> Options = CreateProperty(Meta("Options"));
    Options->SetProperties(QStringLiteral("Page=Look,Label=Options"));
    Properties().Add(std::move(Options));
    Add<TProperty>(QStringLiteral("Colour"), QStringLiteral("Page=Look,Label=Colour"));
    Add<TProperty>(QStringLiteral("Font"), QStringLiteral("Page=Look,Label=Font"));
    Add<TStringProperty>(QStringLiteral("Notes"), QStringLiteral("Page=Look,Label=Notes,MultiLine=True,AlignToClient=True"));
  }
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
  TColumn(const QString &AName, bool ANotNull, const QString &AType) : FName(AName), FNotNull(ANotNull), FDataType(AType) {}
  QString Name() const { return FName; }
  void SetName(const QString &V) {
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
  TColumnList *Columns() { return &FColumns; }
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
    Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Label=Name,ColumnTitle=Column"));
    Add<TProperty>(QStringLiteral("NotNull"), QStringLiteral("Label=Not null,Caption=Not null,ColumnTitle=Not null"));
    auto *Type = Add<TPickListProperty>(QStringLiteral("DataType"), QStringLiteral("Label=Type,ColumnTitle=Type"));
    Type->EditorType = plDropDown;
    Type->SetItems({QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("REAL"), QStringLiteral("BLOB")});
  }
  static const QMetaObject *SourceClassType() { return &TColumn::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

} // namespace ObjectEditorScreenTest
