// The edited class of the screen test: one property per editor kind that a buffered editor can copy.
#pragma once

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectViewModel.h"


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
};

/// Two pages: General (text, check box, spin edits, combo box, radio group) and Look (check list, memo). Colour
/// and font properties are left out: the buffer copy (`CopyObject`) cannot copy QColor and QFont values yet.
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
    Add<TStringProperty>(QStringLiteral("Notes"), QStringLiteral("Page=Look,Label=Notes,MultiLine=True,AlignToClient=True"));
  }
  static const QMetaObject *SourceClassType() { return &TEverything::staticMetaObject; }
  const QMetaObject *GetSourceClassType() const override { return SourceClassType(); }
};

} // namespace ObjectEditorScreenTest
