/*
 * Scans SQL text line by line into typed tokens and paints an editor with them. SetLine and Next
 * move a cursor over the line, while fRange remembers an open comment or string and carries it
 * into the next line. Words get their kind from a table that is rebuilt, with a restyle of the
 * attached editor, when the dialect or a name list changes. styleText drives the same scanner over
 * the editor's lines, so a restyle overwrites the position and range of a scan done by hand on the
 * same object.
 */
#include "Orlo.SynHighlighterSQL.h"

#include <Qsci/qsciscintilla.h>

namespace {

// These lists are split into words by BuildWordTable, which lowercases them, so their letter case
// has no effect on the lookup.
const char *const SQLiteDataTypes = "INTEGER,REAL,TEXT,BLOB";
// The adjacent literals join without a separator, so a piece must end in a comma unless its last
// word runs on: "sqlite_compileoption_" and "used" form one name.
const char *const SQLiteFunctions = "abs,avg,changes,char,coalesce,count,date,datetime,group_concat,hex,ifnull,"
                                    "instr,julianday,last_insert_rowid,"
                                    "length,likelihood,likely,load_extension,lower,ltrim,max,min,nullif,printf,"
                                    "quote,random,randomblob,round,"
                                    "row_number,rtrim,soundex,sqlite_compileoption_get,sqlite_compileoption_"
                                    "used,sqlite_source_id,sqlite_version,"
                                    "strftime,substr,sum,time,total,total_changes,trim,typeof,unicode,unlikely,"
                                    "upper,zeroblob,acos,acosh,asin,"
                                    "asinh,atan,atan2,atanh,ceil,ceiling,cos,cosh,degrees,exp,floor,ln,log,"
                                    "log10,log2,mod,pi,pow,power,radians,"
                                    "sin,sinh,sqrt,tan,tanh,trunc";
const char *const SQLiteKeywords = "ABORT,ACTION,ADD,AFTER,ALL,ALTER,ALWAYS,ANALYZE,AND,AS,ASC,ATTACH,"
                                   "AUTOINCREMENT,BEFORE,BEGIN,BETWEEN,BY,"
                                   "CASCADE,CASE,CAST,CHECK,COLLATE,COLUMN,COMMIT,CONFLICT,CONSTRAINT,CREATE,"
                                   "CROSS,CURRENT,CURRENT_DATE,"
                                   "CURRENT_TIME,CURRENT_TIMESTAMP,DATABASE,DEFAULT,DEFERRABLE,DEFERRED,"
                                   "DELETE,DESC,DETACH,DISTINCT,DO,DROP,EACH,"
                                   "ELSE,END,ESCAPE,EXCEPT,EXCLUDE,EXCLUSIVE,EXISTS,EXPLAIN,FAIL,FILTER,FIRST,"
                                   "FOLLOWING,FOR,FOREIGN,FROM,FULL,"
                                   "GENERATED,GLOB,GROUP,GROUPS,HAVING,IF,IGNORE,IMMEDIATE,IN,INDEX,INDEXED,"
                                   "INITIALLY,INNER,INSERT,INSTEAD,"
                                   "INTERSECT,INTO,IS,ISNULL,JOIN,KEY,LAST,LEFT,LIKE,LIMIT,MATCH,MATERIALIZED,"
                                   "NATURAL,NO,NOT,NOTHING,NOTNULL,NULL,"
                                   "NULLS,OF,OFFSET,ON,OR,ORDER,OTHERS,OUTER,OVER,PARTITION,PLAN,PRAGMA,"
                                   "PRECEDING,PRIMARY,QUERY,RAISE,RANGE,"
                                   "RECURSIVE,REFERENCES,REGEXP,REINDEX,RELEASE,RENAME,REPLACE,RESTRICT,"
                                   "RETURNING,RIGHT,ROLLBACK,ROW,ROWS,"
                                   "SAVEPOINT,SELECT,SET,TABLE,TEMP,TEMPORARY,THEN,TIES,TO,TRANSACTION,"
                                   "TRIGGER,UNBOUNDED,UNION,UNIQUE,UPDATE,"
                                   "USING,VACUUM,VALUES,VIEW,VIRTUAL,WHEN,WHERE,WINDOW,WITH,WITHOUT";

bool IsAsciiLetter(QChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }

} // namespace

// Every kind gets an attribute except tkNull and tkUnknown, whose slots stay empty because StyleOf
// maps them to other styles. The dialect is still sqlStandard here, so the first word table is
// empty.
TOrloSynSQLSyn::TOrloSynSQLSyn(QObject *Owner) : QsciLexerCustom(Owner) {
  const auto Define = [this](TtkTokenKind Kind, const char *Name, const QString &DisplayName, TFontStyles Style) {
    fAttributes[Kind] = {QString::fromLatin1(Name), DisplayName, Style};
  };
  Define(tkComment, "Comment", tr("Comment"), fsItalic);
  Define(tkConditionalComment, "ConditionalComment", tr("Conditional Comment"), fsItalic);
  Define(tkDatatype, "DataType", tr("Data Type"), fsBold);
  Define(tkDefaultPackage, "DefaultPackages", tr("Default Packages"), fsBold);
  Define(tkDelimitedIdentifier, "DelimitedIdentifier", tr("Delimited Identifier"), TFontStyles());
  Define(tkException, "Exception", tr("Exception"), fsItalic);
  Define(tkFunction, "Function", tr("Function"), fsBold);
  Define(tkIdentifier, "Identifier", tr("Identifier"), TFontStyles());
  Define(tkKey, "ReservedWord", tr("Reserved Word"), fsBold);
  Define(tkNumber, "Number", tr("Number"), TFontStyles());
  Define(tkPLSQL, "PLSQL-ReservedWord", tr("PL/SQL Reserved Word"), fsBold);
  Define(tkSpace, "Space", tr("Space"), TFontStyles());
  Define(tkSQLPlus, "SQLPlus-Command", tr("SQL*Plus Command"), fsBold);
  Define(tkString, "String", tr("String"), TFontStyles());
  Define(tkSymbol, "Symbol", tr("Symbol"), TFontStyles());
  Define(tkTableName, "TableName", tr("Table Name"), TFontStyles());
  Define(tkVariable, "Variable", tr("Variable"), TFontStyles());
  BuildWordTable();
}

TOrloSynSQLSyn::~TOrloSynSQLSyn() = default;

// Setting the same dialect again returns early, which saves a rebuild and a full restyle of the
// editor.
void TOrloSynSQLSyn::SetSQLDialect(TSQLDialect Value) {
  if (Value == fDialect)
    return;
  fDialect = Value;
  BuildWordTable();
}

void TOrloSynSQLSyn::SetTableNames(const QStringList &Value) {
  fTableNames = Value;
  BuildWordTable();
}

void TOrloSynSQLSyn::SetFunctionNames(const QStringList &Value) {
  fFunctionNames = Value;
  BuildWordTable();
}

// Copies the settings but neither the fonts nor the scan position.
void TOrloSynSQLSyn::Assign(const TOrloSynSQLSyn &Source) {
  if (&Source == this)
    return;
  fAttributes = Source.fAttributes;
  fTableNames = Source.fTableNames;
  fFunctionNames = Source.fFunctionNames;
  fDialect = Source.fDialect;
  // Setting each font again makes setFont apply the bold and italic of the attributes just copied;
  // without this the lexer would keep the old styles.
  for (int Kind = tkComment; Kind <= tkDelimitedIdentifier; ++Kind)
    setFont(font(Kind), Kind);
  BuildWordTable();
}

// Only SQLite has word lists here. In the other dialects a word gets a kind other than identifier
// only through TableNames or FunctionNames.
QString TOrloSynSQLSyn::GetKeyWords(int TokenKind) const {
  if (fDialect != sqlSQLite)
    return QString();
  switch (TokenKind) {
  case tkDatatype:
    return QString::fromLatin1(SQLiteDataTypes);
  case tkFunction:
    return QString::fromLatin1(SQLiteFunctions);
  case tkKey:
    return QString::fromLatin1(SQLiteKeywords);
  default:
    return QString();
  }
}

// A name from FunctionNames counts as a keyword because it is stored as tkFunction; one from
// TableNames does not.
bool TOrloSynSQLSyn::IsKeyword(const QString &AKeyword) const {
  switch (WordKind(AKeyword)) {
  case tkDatatype:
  case tkDefaultPackage:
  case tkException:
  case tkFunction:
  case tkKey:
  case tkPLSQL:
    return true;
  default:
    return false;
  }
}

// Decides both where Next ends a word and where BuildWordTable splits the lists, so a change here
// affects scanning and lookup together.
bool TOrloSynSQLSyn::IsIdentChar(QChar C) const {
  if (IsAsciiLetter(C) || IsDigit(C) || C == u'_')
    return true;
  switch (fDialect) {
  case sqlStandard:
    // The hyphen makes a-b one word in this dialect; Next still stops a word before a double
    // hyphen, so that a comment can start there.
    return C == u'-';
  case sqlMSSQL7:
  case sqlMSSQL2K:
    return C == u'@';
  case sqlOracle:
    return C == u'#' || C == u'$';
  case sqlNexus:
    return C == u'#' || C == u'$' || C == u'!' || C == u'^' || C == u'{' || C == u'}' || C == u'~';
  default:
    return false;
  }
}

QString TOrloSynSQLSyn::GetSampleSource() const {
  if (fDialect != sqlStandard && fDialect != sqlPostgres && fDialect != sqlSQLite)
    return QString();
  return QStringLiteral("-- ANSI SQL sample source\r\nSELECT *\r\nFROM "
                        "planets\r\nWHERE diameter < 13000\r\n"
                        "  AND name <> 'Earth'");
}

QString TOrloSynSQLSyn::DefaultFilter() { return tr("SQL Files (*.sql)|*.sql"); }

// The table's keys are lowercase, so the word is lowercased too; a word not in the table is an
// identifier.
TtkTokenKind TOrloSynSQLSyn::WordKind(const QString &Word) const {
  return fKeywords.value(Word.toLower(), tkIdentifier);
}

// Dialect words go in first, then table names, then function names. The dialect and lists must be
// set before the call, since GetKeyWords and IsIdentChar read them.
void TOrloSynSQLSyn::BuildWordTable() {
  fKeywords.clear();
  for (int Kind = tkComment; Kind <= tkConditionalComment; ++Kind) {
    const QString Words = GetKeyWords(Kind);
    int Start = 0;
    for (int I = 0; I <= Words.size(); ++I) {
      if (I < Words.size() && IsIdentChar(Words.at(I)))
        continue;
      // Skips the empty stretch between two separators. A word found in more than one list keeps
      // the kind with the highest number, as insert replaces the earlier entry.
      if (I > Start)
        fKeywords.insert(Words.mid(Start, I - Start).toLower(), static_cast<TtkTokenKind>(Kind));
      Start = I + 1;
    }
  }
  // Names never replace an entry already present: a table called Order stays a keyword where ORDER
  // is one, and a name in both lists counts as a table. The scanner looks up only runs of
  // identifier characters, so a name with a space never matches.
  const auto AddNames = [this](const QStringList &Names, TtkTokenKind Kind) {
    for (const QString &Name : Names)
      if (!fKeywords.contains(Name.toLower()))
        fKeywords.insert(Name.toLower(), Kind);
  };
  AddNames(fTableNames, tkTableName);
  AddNames(fFunctionNames, tkFunction);
  DefHighlightChange();
}

// Restyles the whole document, since a changed word may occur on any line. The signal comes last,
// so its receivers find the editor already restyled; without an editor only the signal is sent.
void TOrloSynSQLSyn::DefHighlightChange() {
  if (QsciScintilla *Editor = editor()) {
    Editor->SendScintilla(QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);
    styleText(0, Editor->length());
  }
  emit HighlighterChanged();
}

// The pointer leads into this object's own table, so it shows later changes to the attribute and
// is valid only while the highlighter lives.
const TSynHighlighterAttributes *TOrloSynSQLSyn::GetTokenAttribute(TtkTokenKind Kind) const {
  if (Kind == tkNull)
    return nullptr;
  return &fAttributes[Kind == tkUnknown ? tkIdentifier : Kind];
}

const TSynHighlighterAttributes *TOrloSynSQLSyn::GetDefaultAttribute(int Index) const {
  switch (Index) {
  case SYN_ATTR_COMMENT:
    return &fAttributes[tkComment];
  case SYN_ATTR_IDENTIFIER:
    return &fAttributes[tkIdentifier];
  case SYN_ATTR_KEYWORD:
    return &fAttributes[tkKey];
  case SYN_ATTR_STRING:
    return &fAttributes[tkString];
  case SYN_ATTR_WHITESPACE:
    return &fAttributes[tkSpace];
  case SYN_ATTR_SYMBOL:
    return &fAttributes[tkSymbol];
  default:
    return nullptr;
  }
}

// Starts at the first character and takes the first token at once. fRange is left alone, so the
// line continues in the state the last one ended in; call ResetRange or SetRange beforehand to
// start in another.
void TOrloSynSQLSyn::SetLine(const QString &Line) {
  fLine = Line;
  fRun = 0;
  fTokenPos = 0;
  fTokenID = tkUnknown;
  Next();
}

void TOrloSynSQLSyn::ScanToLineEnd(TtkTokenKind Kind) {
  fTokenID = Kind;
  fRun = fLine.size();
}

void TOrloSynSQLSyn::ScanBlockComment(TtkTokenKind Kind, TRangeState Range, int SearchFrom) {
  fTokenID = Kind;
  const int Close = fLine.indexOf(QLatin1String("*/"), SearchFrom);
  if (Close < 0) {
    fRange = Range;
    fRun = fLine.size();
  } else {
    fRange = rsUnknown;
    fRun = Close + 2;
  }
}

void TOrloSynSQLSyn::ScanString(int SearchFrom) {
  fTokenID = tkString;
  // Assumes the string stays open; only a closing quote resets this, so running off the line
  // carries the string into the next one.
  fRange = rsString;
  for (int I = SearchFrom; I < fLine.size(); ++I) {
    // In MySQL \' does not end the string: this step and the loop's own pass over both characters.
    if (fDialect == sqlMySQL && fLine.at(I) == u'\\' && At(I + 1) == u'\'') {
      ++I;
      continue;
    }
    // A doubled quote needs no special case: 'it''s' closes after it and opens again at once,
    // giving two string tokens in the same style.
    if (fLine.at(I) == u'\'') {
      fRange = rsUnknown;
      fRun = I + 1;
      return;
    }
  }
  fRun = fLine.size();
}

// Takes the name from its opening mark at fRun. A doubled closing mark is part of the name, so
// [a]]b] is one token of 6 characters. A name left open ends with the line, as no range is set for
// it.
void TOrloSynSQLSyn::ScanDelimited(QChar Close) {
  fTokenID = tkDelimitedIdentifier;
  int I = fRun + 1;
  while (I < fLine.size()) {
    if (fLine.at(I) == Close) {
      if (At(I + 1) == Close) {
        I += 2;
        continue;
      }
      fRun = I + 1;
      return;
    }
    ++I;
  }
  fRun = fLine.size();
}

// Takes the token that starts at fRun and leaves fRun behind it, so the token is the text from
// fTokenPos to fRun. The order of the branches matters: the word branch comes before the symbol
// branches and claims the dialect's additional identifier characters.
void TOrloSynSQLSyn::Next() {
  fTokenPos = fRun;
  // Past the end, further calls go on giving tkNull, so a caller may ask again without harm.
  if (fRun > fLine.size() || (fRun == fLine.size() && fTokenID == tkNull)) {
    fTokenID = tkNull;
    return;
  }
  // Tested before the range, so an empty line inside a comment or string leaves that range open.
  if (fRun == fLine.size()) {
    // The line's terminating character.
    fTokenID = tkNull;
    ++fRun;
    return;
  }
  // Inside an open range the line starts with the rest of that comment or string, and no character
  // there may be read as a new token.
  switch (fRange) {
  case rsComment:
    ScanBlockComment(tkComment, rsComment, fRun);
    return;
  case rsConditionalComment:
    ScanBlockComment(tkConditionalComment, rsConditionalComment, fRun);
    return;
  case rsString:
    ScanString(fRun);
    return;
  case rsUnknown:
    break;
  }
  const QChar C = fLine.at(fRun);
  const QChar N = At(fRun + 1);
  const auto Symbol = [this](int Length) {
    fTokenID = tkSymbol;
    fRun += Length;
  };
  const auto SymbolTaking = [&](const char *Followers) {
    // At the end of the line At gives a null character, which must not be taken as a follower.
    Symbol(N != QChar() && QLatin1String(Followers).contains(N) ? 2 : 1);
  };
  if (C == u'\n') {
    fTokenID = tkSpace;
    ++fRun;
  } else if (C == u'\r') {
    fTokenID = tkSpace;
    fRun += N == u'\n' ? 2 : 1;
  } else if (C.unicode() <= 32) {
    fTokenID = tkSpace;
    while (fRun < fLine.size() && fLine.at(fRun).unicode() <= 32 && fLine.at(fRun) != u'\r' && fLine.at(fRun) != u'\n')
      ++fRun;
  } else if (IsAsciiLetter(C) || C == u'_' || (IsIdentChar(C) && !IsDigit(C) && C != u'-')) {
    int End = fRun + 1;
    while (End < fLine.size() && IsIdentChar(fLine.at(End)) && !(fLine.at(End) == u'-' && At(End + 1) == u'-'))
      ++End;
    fTokenID = WordKind(fLine.mid(fRun, End - fRun));
    fRun = End;
    if (fTokenID == tkComment)
      ScanToLineEnd(tkComment);
  } else if (IsDigit(C)) {
    fTokenID = tkNumber;
    ++fRun;
    while (fRun < fLine.size()) {
      const QChar D = fLine.at(fRun);
      // A dot followed by another dot ends the number, so 1..5 gives 1, two dot symbols and 5,
      // while 1.5 stays whole.
      if (!(IsDigit(D) || D == u'.' || D == u'-') || (D == u'.' && At(fRun + 1) == u'.'))
        break;
      ++fRun;
    }
  } else if (C == u'\'') {
    ScanString(fRun + 1);
  } else if (C == u'"') {
    ScanDelimited(u'"');
  } else if (C == u'[' && (fDialect == sqlSQLite || fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K)) {
    ScanDelimited(u']');
  } else if (C == u'`' && (fDialect == sqlSQLite || fDialect == sqlMySQL)) {
    ScanDelimited(u'`');
  } else if (C == u'-') {
    if (N == u'-')
      ScanToLineEnd(tkComment);
    else
      Symbol(1);
  } else if (C == u'#' && fDialect == sqlMySQL) {
    ScanToLineEnd(tkComment);
  } else if (C == u'/') {
    if (N == u'*') {
      if (fDialect == sqlMySQL && At(fRun + 2) == u'!')
        ScanBlockComment(tkConditionalComment, rsConditionalComment, fRun + 3);
      else
        ScanBlockComment(tkComment, rsComment, fRun + 3);
    } else if (N == u'/' && fDialect == sqlNexus) {
      ScanToLineEnd(tkComment);
    } else {
      SymbolTaking("=");
    }
  } else if (C == u'@' && fDialect != sqlMySQL && fDialect != sqlOracle) {
    fTokenID = tkVariable;
    ++fRun;
    while (fRun < fLine.size() && IsIdentChar(fLine.at(fRun)))
      ++fRun;
  } else if (C == u':' && (fDialect == sqlOracle || fDialect == sqlIngres)) {
    fTokenID = tkVariable;
    ++fRun;
    while (fRun < fLine.size() && IsIdentChar(fLine.at(fRun)))
      ++fRun;
  } else if (C == u'=' || C == u'>') {
    SymbolTaking("=>");
  } else if (C == u'<') {
    // Takes <=, << and <<= whole; <> comes out as two symbols, which share one style.
    if (N == u'=')
      Symbol(2);
    else if (N == u'<')
      Symbol(At(fRun + 2) == u'=' ? 3 : 2);
    else
      Symbol(1);
  } else if (C == u'!' || C == u'%' || C == u'*' || C == u'^') {
    SymbolTaking("=");
  } else if (C == u'&') {
    SymbolTaking("&=");
  } else if (C == u'+') {
    SymbolTaking("+=");
  } else if (C == u'|') {
    SymbolTaking("|=");
  } else if (QLatin1String(":(),.;?]{}~[@").contains(C)) {
    Symbol(1);
  } else {
    fTokenID = tkUnknown;
    // A surrogate pair must stay in one token: styleText measures tokens in UTF-8 bytes, and half
    // a pair does not encode to its share of them.
    fRun += C.isHighSurrogate() && N.isLowSurrogate() ? 2 : 1;
  }
}

int TOrloSynSQLSyn::StyleOf(TtkTokenKind Kind) {
  switch (Kind) {
  case tkUnknown:
    return tkIdentifier;
  case tkNull:
    return tkSpace;
  default:
    return Kind;
  }
}

// An empty description tells QScintilla that a style number is not in use; this covers the two
// kinds that StyleOf never returns.
QString TOrloSynSQLSyn::description(int Style) const {
  if (Style < 0 || Style > tkDelimitedIdentifier || Style == tkNull || Style == tkUnknown)
    return QString();
  return fAttributes[Style].DisplayName;
}

// Bold and italic come from the attribute, not the base font; style numbers outside the table keep
// the base font as it is.
QFont TOrloSynSQLSyn::defaultFont(int Style) const {
  QFont Font = QsciLexerCustom::defaultFont(Style);
  if (Style >= 0 && Style <= tkDelimitedIdentifier) {
    Font.setBold(fAttributes[Style].Style.testFlag(fsBold));
    Font.setItalic(fAttributes[Style].Style.testFlag(fsItalic));
  }
  return Font;
}

void TOrloSynSQLSyn::setFont(const QFont &Font, int Style) {
  if (Style >= 0) {
    QFont Styled = Font;
    if (Style <= tkDelimitedIdentifier) {
      Styled.setBold(fAttributes[Style].Style.testFlag(fsBold));
      Styled.setItalic(fAttributes[Style].Style.testFlag(fsItalic));
    }
    QsciLexerCustom::setFont(Styled, Style);
    return;
  }
  // A negative style means all styles. The loop then gives each kind its own bold and italic; its
  // calls pass a style of 0 or more, so they take the branch above and the recursion ends.
  QsciLexerCustom::setFont(Font, -1);
  for (int Kind = tkComment; Kind <= tkDelimitedIdentifier; ++Kind)
    setFont(Font, Kind);
}

// Start and End are byte positions, widened here to whole lines because the scanner can only begin
// at the start of a line.
void TOrloSynSQLSyn::styleText(int Start, int End) {
  QsciScintilla *Editor = editor();
  if (!Editor)
    return;
  const int LineCount = Editor->lines();
  int Line = static_cast<int>(Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Start));
  const int LastLine = static_cast<int>(Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, End));
  // Line states hold TRangeState numbers. A line without a stored state reads as 0, which is
  // rsUnknown.
  const auto LineState = [Editor](int AtLine) {
    return static_cast<int>(Editor->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, AtLine));
  };
  // Each line keeps the range it ends in; a line's scan starts from the range
  // the line above ended in.
  fRange = Line > 0 ? static_cast<TRangeState>(LineState(Line - 1)) : rsUnknown;
  // Styling must begin at the line's first byte, not at Start, because the lengths passed below
  // are counted from there.
  startStyling(static_cast<int>(Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Line)));
  for (; Line < LineCount; ++Line) {
    QString Text = Editor->text(Line);
    int EolLength = 0;
    // The line break is cut off before scanning and styled separately, so the scanner sees only
    // the line's own text.
    while (EolLength < Text.size() &&
           (Text.at(Text.size() - 1 - EolLength) == u'\n' || Text.at(Text.size() - 1 - EolLength) == u'\r'))
      ++EolLength;
    const QByteArray Eol = Text.right(EolLength).toUtf8();
    Text.chop(EolLength);
    SetLine(Text);
    while (!GetEol()) {
      // The editor counts UTF-8 bytes, not QString units: é is one unit but two bytes. The lengths
      // must add up to the whole line, or the styles of all later text would shift.
      setStyling(static_cast<int>(GetToken().toUtf8().size()), StyleOf(fTokenID));
      Next();
    }
    if (!Eol.isEmpty())
      setStyling(static_cast<int>(Eol.size()), StyleOf(tkSpace));
    const int Previous = LineState(Line);
    Editor->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, Line, static_cast<long>(fRange));
    // Past the asked end, go on only while the lines below start in a range
    // other than the one they last had.
    if (Line >= LastLine && Previous == fRange)
      break;
  }
}
