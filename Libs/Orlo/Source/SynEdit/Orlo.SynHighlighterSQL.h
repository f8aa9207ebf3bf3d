// The program's SQL highlighter: a line scanner that carries its range state
// (open block comment or string) from one line to the next, and the QScintilla
// lexer that styles an editor's text with it.
#pragma once

#include "Orlo.Graphics.Font.h"

#include <Qsci/qscilexercustom.h>

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

/// A token's kind; its number is also the style number the lexer gives the
/// token in the editor.
enum TtkTokenKind {
  tkComment,
  tkDatatype,
  tkDefaultPackage,
  tkException,
  tkFunction,
  tkIdentifier,
  tkKey,
  tkNull,
  tkNumber,
  tkSpace,
  tkPLSQL,
  tkSQLPlus,
  tkString,
  tkSymbol,
  tkTableName,
  tkUnknown,
  tkVariable,
  tkConditionalComment,
  tkDelimitedIdentifier
};

/// Where a line starts: outside everything, inside a block comment, a string or
/// a conditional comment.
enum TRangeState { rsUnknown, rsComment, rsString, rsConditionalComment };

enum TSQLDialect {
  sqlStandard,
  sqlInterbase6,
  sqlMSSQL7,
  sqlMySQL,
  sqlOracle,
  sqlSybase,
  sqlIngres,
  sqlMSSQL2K,
  sqlPostgres,
  sqlNexus,
  sqlSQLite
};

/// One kind of token as the editor shows it: a name the stored form uses, a
/// name for people and a font style. Colours come from the colour schemes;
/// until one is applied they are the editor's own.
struct TSynHighlighterAttributes {
  QString Name;
  QString DisplayName;
  TFontStyles Style;
};

/// The SQL highlighter of every SQL editor. The scanning interface (`SetLine`,
/// `Next`, `GetEol`, `GetToken`, `GetTokenPos`, `GetTokenKind`, `GetRange` /
/// `SetRange`) works on plain text and needs no editor; as a QScintilla lexer
/// it styles an editor's lines with it, keeping each line's closing range in
/// the editor's line state. Words are looked up case-insensitively in a table
/// built from the dialect's keyword, function and data type lists and the names
/// in `TableNames` and `FunctionNames`. Main thread.
class TOrloSynSQLSyn : public QsciLexerCustom {
  Q_OBJECT
  Q_PROPERTY(QStringList TableNames READ TableNames WRITE SetTableNames)
  Q_PROPERTY(QStringList FunctionNames READ FunctionNames WRITE SetFunctionNames)
  Q_PROPERTY(int SQLDialect READ SQLDialectValue WRITE SetSQLDialectValue)
public:
  Q_INVOKABLE explicit TOrloSynSQLSyn(QObject *Owner = nullptr);
  ~TOrloSynSQLSyn() override;

  TSQLDialect SQLDialect() const { return fDialect; }
  /// Rebuilds the word table when the dialect changes.
  void SetSQLDialect(TSQLDialect Value);
  const QStringList &TableNames() const { return fTableNames; }
  void SetTableNames(const QStringList &Value);
  const QStringList &FunctionNames() const { return fFunctionNames; }
  void SetFunctionNames(const QStringList &Value);

  /// Attribute styles, name lists and the dialect of Source; the word table is rebuilt.
  void Assign(const TOrloSynSQLSyn &Source);

  /// The comma-separated word list of the current dialect for a token kind;
  /// empty for kinds without one.
  QString GetKeyWords(int TokenKind) const;
  /// True for a word whose table kind is a data type, default package,
  /// exception, function, key or PL/SQL word.
  bool IsKeyword(const QString &AKeyword) const;
  bool IsIdentChar(QChar C) const;
  QString GetSampleSource() const;
  static QString DefaultFilter();
  QString LanguageName() const { return QStringLiteral("SQL"); }
  QString FriendlyLanguageName() const { return tr("SQL"); }

  // Scanning, one line at a time. SetLine takes the first token.
  void SetLine(const QString &Line);
  void Next();
  bool GetEol() const { return fTokenID == tkNull; }
  TRangeState GetRange() const { return fRange; }
  void SetRange(TRangeState Value) { fRange = Value; }
  void ResetRange() { fRange = rsUnknown; }
  TtkTokenKind GetTokenID() const { return fTokenID; }
  int GetTokenKind() const { return fTokenID; }
  QString GetToken() const { return fLine.mid(fTokenPos, fRun - fTokenPos); }
  int GetTokenPos() const { return fTokenPos; }
  /// The attribute of a kind: its own, `IdentifierAttri` for unknown tokens,
  /// none (null) for `tkNull`.
  const TSynHighlighterAttributes *GetTokenAttribute(TtkTokenKind Kind) const;
  const TSynHighlighterAttributes *GetTokenAttribute() const { return GetTokenAttribute(fTokenID); }
  /// The library's default attributes by index: comment, identifier, keyword,
  /// string, white space, symbol.
  enum TDefaultAttribute {
    SYN_ATTR_COMMENT,
    SYN_ATTR_IDENTIFIER,
    SYN_ATTR_KEYWORD,
    SYN_ATTR_STRING,
    SYN_ATTR_WHITESPACE,
    SYN_ATTR_SYMBOL
  };
  const TSynHighlighterAttributes *GetDefaultAttribute(int Index) const;

  TSynHighlighterAttributes &CommentAttri() { return Attri(tkComment); }
  TSynHighlighterAttributes &ConditionalCommentAttri() { return Attri(tkConditionalComment); }
  TSynHighlighterAttributes &DataTypeAttri() { return Attri(tkDatatype); }
  TSynHighlighterAttributes &DefaultPackageAttri() { return Attri(tkDefaultPackage); }
  TSynHighlighterAttributes &DelimitedIdentifierAttri() { return Attri(tkDelimitedIdentifier); }
  TSynHighlighterAttributes &ExceptionAttri() { return Attri(tkException); }
  TSynHighlighterAttributes &FunctionAttri() { return Attri(tkFunction); }
  TSynHighlighterAttributes &IdentifierAttri() { return Attri(tkIdentifier); }
  TSynHighlighterAttributes &KeyAttri() { return Attri(tkKey); }
  TSynHighlighterAttributes &NumberAttri() { return Attri(tkNumber); }
  TSynHighlighterAttributes &PLSQLAttri() { return Attri(tkPLSQL); }
  TSynHighlighterAttributes &SpaceAttri() { return Attri(tkSpace); }
  TSynHighlighterAttributes &SQLPlusAttri() { return Attri(tkSQLPlus); }
  TSynHighlighterAttributes &StringAttri() { return Attri(tkString); }
  TSynHighlighterAttributes &SymbolAttri() { return Attri(tkSymbol); }
  TSynHighlighterAttributes &TableNameAttri() { return Attri(tkTableName); }
  TSynHighlighterAttributes &VariableAttri() { return Attri(tkVariable); }

  /// The style number the lexer gives a token kind (unknown tokens share the
  /// identifier's style).
  static int StyleOf(TtkTokenKind Kind);

  // QsciLexer
  const char *language() const override { return "SQL"; }
  QString description(int Style) const override;
  void styleText(int Start, int End) override;
  using QsciLexer::defaultFont;
  QFont defaultFont(int Style) const override;
  /// Every style keeps its attribute's bold and italic on top of the given
  /// font.
  void setFont(const QFont &Font, int Style = -1) override;
  bool caseSensitive() const override { return false; }

signals:
  /// The word table was rebuilt (a name list or the dialect changed); the
  /// attached editor is already restyled.
  void HighlighterChanged();

private:
  TSynHighlighterAttributes &Attri(TtkTokenKind Kind) { return fAttributes[Kind]; }
  int SQLDialectValue() const { return fDialect; }
  void SetSQLDialectValue(int Value) { SetSQLDialect(static_cast<TSQLDialect>(Value)); }
  void BuildWordTable();
  void DefHighlightChange();
  TtkTokenKind WordKind(const QString &Word) const;
  QChar At(int Index) const { return Index < fLine.size() ? fLine.at(Index) : QChar(); }
  void ScanBlockComment(TtkTokenKind Kind, TRangeState Range, int SearchFrom);
  void ScanString(int SearchFrom);
  void ScanDelimited(QChar Close);
  void ScanToLineEnd(TtkTokenKind Kind);

  TRangeState fRange = rsUnknown;
  TtkTokenKind fTokenID = tkNull;
  QHash<QString, TtkTokenKind> fKeywords;
  QStringList fTableNames;
  QStringList fFunctionNames;
  TSQLDialect fDialect = sqlStandard;
  std::array<TSynHighlighterAttributes, tkDelimitedIdentifier + 1> fAttributes;
  QString fLine;
  int fRun = 0;
  int fTokenPos = 0;
};
