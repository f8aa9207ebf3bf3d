// Small reflectable classes with a published property of every kind, for the reflection and serializer tests.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.Rtti.h"
#include "Platform.Classes.h"
#include "Platform.Events.h"
#include "Platform.Types.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>

// A namespace keeps these apart from the program's own classes of the same simple names; reflection reports
// the simple names ("TFileAssociation", "TFont").
namespace ReflectionTest {

class TFont : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER FName)
  Q_PROPERTY(int Size MEMBER FSize)
  Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

public:
  enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
  Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
  Q_FLAG(TFontStyles)

  Q_INVOKABLE explicit TFont(QObject *Parent = nullptr) : QObject(Parent) {}

  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value) { FStyle = Value; }

  QString FName = QStringLiteral("Sans");
  int FSize = 10;
  TFontStyles FStyle;
};

/// One published property of every kind the helpers support, plus owned sub-objects (Font, Lines), a
/// non-owning reference (Ref), an event and a read-only property.
class TAllKinds : public QObject {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Font,Lines")
  Q_PROPERTY(int Int MEMBER FInt)
  Q_PROPERTY(qint64 Int64 MEMBER FInt64)
  Q_PROPERTY(uint UInt MEMBER FUInt)
  Q_PROPERTY(short Short MEMBER FShort)
  Q_PROPERTY(char Char MEMBER FChar)
  Q_PROPERTY(QChar WChar MEMBER FWChar)
  Q_PROPERTY(bool Bool MEMBER FBool)
  Q_PROPERTY(TColorKind Enum MEMBER FEnum)
  Q_PROPERTY(double Float MEMBER FFloat)
  Q_PROPERTY(TDateTime DateTime MEMBER FDateTime)
  Q_PROPERTY(TCurrency Currency MEMBER FCurrency)
  Q_PROPERTY(TOptions Set READ Set WRITE SetSet)
  Q_PROPERTY(QString Text MEMBER FText)
  Q_PROPERTY(TIdentString Ident MEMBER FIdent)
  Q_PROPERTY(TFont *Font READ Font)
  Q_PROPERTY(TStringList *Lines READ Lines)
  Q_PROPERTY(TFont *Ref MEMBER FRef)
  Q_PROPERTY(TNotifyEvent OnChange MEMBER FOnChange)
  Q_PROPERTY(QString ReadOnly READ ReadOnly)

public:
  enum class TColorKind { clNone, clRed, clGreen, clBlue };
  Q_ENUM(TColorKind)
  enum TOption { opFirst = 1, opSecond = 2, opThird = 4 };
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)

  Q_INVOKABLE explicit TAllKinds(QObject *Parent = nullptr) : QObject(Parent) {}

  TOptions Set() const { return FSet; }
  void SetSet(TOptions Value) { FSet = Value; }
  TFont *Font() const { return FFont.get(); }
  TStringList *Lines() const { return FLines.get(); }
  QString ReadOnly() const { return FReadOnly; }

  /// Gives every property a value other than its default.
  void Fill() {
    FInt = -42;
    FInt64 = Q_INT64_C(9007199254740993);
    FUInt = 4000000000u;
    FShort = -300;
    FChar = 'x';
    FWChar = QChar(0x00E9);
    FBool = true;
    FEnum = TColorKind::clGreen;
    FFloat = 0.1;
    FDateTime = TDateTime(45000.25);
    FCurrency = TCurrency::FromScaled(123456789);
    FSet = TOptions(opFirst | opThird);
    FText = QStringLiteral("a \"quoted\" C:\\path/x\u00FC");
    FIdent = QStringLiteral("Customers");
    FFont->FName = QStringLiteral("Mono");
    FFont->FSize = 12;
    FFont->FStyle = TFont::TFontStyles(TFont::fsBold | TFont::fsItalic);
    FLines->SetLines({QStringLiteral("one"), QStringLiteral("two")});
    FReadOnly = QStringLiteral("fixed");
  }
  void Changed(QObject *) {}

  int FInt = 0;
  qint64 FInt64 = 0;
  uint FUInt = 0;
  short FShort = 0;
  char FChar = 'a';
  QChar FWChar = QChar(u'b');
  bool FBool = false;
  TColorKind FEnum = TColorKind::clNone;
  double FFloat = 0;
  TDateTime FDateTime;
  TCurrency FCurrency;
  TOptions FSet;
  QString FText;
  TIdentString FIdent;
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  TFont *FRef = nullptr;
  TNotifyEvent FOnChange;
  QString FReadOnly;
};

class TAllKindsDerived : public TAllKinds {
  Q_OBJECT
  Q_PROPERTY(int Extra MEMBER FExtra)

public:
  Q_INVOKABLE explicit TAllKindsDerived(QObject *Parent = nullptr) : TAllKinds(Parent) {}

  int FExtra = 0;
};

/// A property name redeclared in another letter case by a descendant with another type.
class TCaptionBase : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER FCaption)

public:
  QString FCaption;
};

class TCaptionDerived : public TCaptionBase {
  Q_OBJECT
  Q_PROPERTY(int caption MEMBER FCaptionNumber)

public:
  int FCaptionNumber = 0;
};

class TFileAssociation : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Selected MEMBER FSelected)
  Q_PROPERTY(QString Extension MEMBER FExtension)

public:
  Q_INVOKABLE explicit TFileAssociation(QObject *Parent = nullptr) : QObject(Parent) {}
  TFileAssociation(bool Selected, const QString &Extension) : FSelected(Selected), FExtension(Extension) {}

  bool FSelected = false;
  QString FExtension;
};

class TFileAssociationList : public TOrloObjectList<TFileAssociation> {
  Q_OBJECT

public:
  Q_INVOKABLE TFileAssociationList() {}

  void AddItems(std::initializer_list<std::pair<bool, const char *>> Items) {
    for (const auto &[Selected, Extension] : Items)
      Add(std::make_unique<TFileAssociation>(Selected, QString::fromUtf8(Extension)));
  }
};

/// A settings-like object that owns a font, a string list and an object list.
class TSettingsLike : public QObject {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "EditorFont, RecentFiles, FileAssociations")
  Q_PROPERTY(QString Language MEMBER FLanguage)
  Q_PROPERTY(TFont *EditorFont READ EditorFont)
  Q_PROPERTY(TStringList *RecentFiles READ RecentFiles)
  Q_PROPERTY(TFileAssociationList *FileAssociations READ FileAssociations)
  Q_PROPERTY(int Width MEMBER FWidth)

public:
  Q_INVOKABLE explicit TSettingsLike(QObject *Parent = nullptr) : QObject(Parent) {}

  TFont *EditorFont() const { return FEditorFont.get(); }
  TStringList *RecentFiles() const { return FRecentFiles.get(); }
  TFileAssociationList *FileAssociations() const { return FFileAssociations.get(); }

  void Fill() {
    FLanguage = QStringLiteral("English");
    FEditorFont->FName = QStringLiteral("Courier");
    FEditorFont->FStyle = TFont::fsUnderline;
    FRecentFiles->SetLines({QStringLiteral("/home/u/a.db"), QStringLiteral("/home/u/\u00E4.db")});
    FFileAssociations->AddItems({{true, ".db"}, {false, ".sqlite"}});
    FWidth = 800;
  }

  QString FLanguage;
  std::unique_ptr<TFont> FEditorFont = std::make_unique<TFont>();
  std::unique_ptr<TStringList> FRecentFiles = std::make_unique<TStringList>();
  std::unique_ptr<TFileAssociationList> FFileAssociations = std::make_unique<TFileAssociationList>();
  int FWidth = 0;
};

/// Properties of kinds that cannot be stored (a variant) or copied at all (a string array), after a plain one.
class TUnsupported : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Plain MEMBER FPlain)
  Q_PROPERTY(QVariant Data MEMBER FData)
  Q_PROPERTY(QStringList Names MEMBER FNames)

public:
  Q_INVOKABLE explicit TUnsupported(QObject *Parent = nullptr) : QObject(Parent) {}

  int FPlain = 0;
  QVariant FData;
  QStringList FNames;
};

/// A string type of its own, as file and folder names are.
struct TPathName {
  QString Value;
  friend bool operator==(const TPathName &L, const TPathName &R) { return L.Value == R.Value; }
};

/// A record without equality: nothing to compare it by.
struct TOpaque {
  int Value = 0;
};

/// Record-typed properties.
class TWithRecords : public QObject {
  Q_OBJECT
  Q_PROPERTY(TPathName Path MEMBER FPath)
  Q_PROPERTY(TOpaque Opaque READ Opaque WRITE SetOpaque)

public:
  Q_INVOKABLE explicit TWithRecords(QObject *Parent = nullptr) : QObject(Parent) {}
  TOpaque Opaque() const { return FOpaque; }
  void SetOpaque(const TOpaque &Value) { FOpaque = Value; }

  TPathName FPath;
  TOpaque FOpaque;
};

/// A node that refers to another node without owning it, for reference cycles.
class TNode : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Value MEMBER FValue)
  Q_PROPERTY(TNode *Next MEMBER FNext)

public:
  Q_INVOKABLE explicit TNode(QObject *Parent = nullptr) : QObject(Parent) {}

  int FValue = 0;
  TNode *FNext = nullptr;
};

/// Registers classes for creation for the lifetime of the object, then forgets them.
class TScopedRegistration {
public:
  TScopedRegistration(std::initializer_list<const QMetaObject *> Classes) : FClasses(Classes) {
    for (const QMetaObject *Class : FClasses)
      RegisterClass(Class);
  }
  ~TScopedRegistration() {
    for (const QMetaObject *Class : FClasses)
      UnregisterClass(Class);
  }
  TScopedRegistration(const TScopedRegistration &) = delete;
  TScopedRegistration &operator=(const TScopedRegistration &) = delete;

private:
  QList<const QMetaObject *> FClasses;
};

} // namespace ReflectionTest
