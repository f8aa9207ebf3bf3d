/*
 * Turns a filter text into a small tree of nodes once and computes values from that tree as often
 * as asked. The scanner cuts the text into symbols; the parser's methods, one per precedence
 * level, call down from OrExpr to Primary, append nodes to FNodes and hand each other indexes.
 * Evaluate compiles when needed, then walks the tree from FRoot, asking the owner's handler for
 * identifiers and leaving arithmetic and comparison to the variant functions. A new text or a
 * failed parse empties the tree, so the next evaluation parses again.
 */
#include "Orlo.Data.Expr.h"

#include "Orlo.Data.Like.h"

#include "Platform.Types.h"
#include "Platform.Variants.h"

#include <QDateTime>

#include <cmath>

QString EDLExprError::ClassName() const { return QStringLiteral("EDLExprError"); }

namespace {

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// Characters that continue a plain identifier.
bool IsIdentChar(char16_t C) {
  return C == u'!' || C == u'#' || C == u'$' || IsDigit(C) || (C >= 0x40 && C <= 0x7B) || C >= 0x7D;
}

// Characters of a general bracket body besides the identifier characters.
bool IsBodyChar(char16_t C) {
  // Tabs and line feeds are allowed in a bracket body; a carriage return is not, as it ends the
  // token.
  return (C < 0x20 && C != u'\r' && C != 0) || QStringView(u" %&()*+,-./:;<=>?|").contains(QChar(C));
}

bool EndsBracket(char16_t C) { return C == u'\r' || C == u'"' || C == u'\''; }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TDLExprScanner

TDLExprScanner::TDLExprScanner() {
  const struct {
    const char *Word;
    int Kind;
  } Keywords[] = {{"and", esAnd},   {"between", esBetween}, {"false", esFalse}, {"in", esIn}, {"is", esIs},
                  {"like", esLike}, {"not", esNot},         {"null", esNull},   {"or", esOr}, {"true", esTrue}};
  // The words are stored in lower case because IdentifierToken lowers a text before looking it up.
  for (const auto &Keyword : Keywords)
    FKeywords.insert(QString::fromLatin1(Keyword.Word), Keyword.Kind);
}

// Consumes the rest of the source and reports its end. For "a = 'abc" the parser thus sees "a ="
// and then the end, where a value is due.
TCocoToken TDLExprScanner::LostToken() {
  Skip(SourceEnd() - Position());
  return TakeToken(esEOF, 0);
}

TCocoToken TDLExprScanner::IdentifierToken(qsizetype Start, qsizetype End) {
  // The text still has its quotes or brackets here, so "and" in double quotes matches no keyword
  // and stays an identifier.
  const QString Text = AsciiLowerCase(QStringView(Source()).mid(Start, End - Start));
  return TakeToken(FKeywords.value(Text, esIdent), End - Start);
}

TCocoToken TDLExprScanner::NumberToken(qsizetype Start) {
  qsizetype P = Start;
  bool Float = false;
  while (IsDigit(CharAt(P)))
    ++P;
  if (CharAt(P) == u'.') {
    ++P;
    Float = true;
    while (IsDigit(CharAt(P)))
      ++P;
  }
  // Q looks ahead while P stays put, so the E is taken only when digits really follow. "2E5" is
  // one float; "1E+" gives the integer 1, the identifier E and a plus.
  if (CharAt(P) == u'E') {
    qsizetype Q = P + 1;
    if (CharAt(Q) == u'+' || CharAt(Q) == u'-')
      ++Q;
    if (IsDigit(CharAt(Q))) {
      while (IsDigit(CharAt(Q)))
        ++Q;
      P = Q;
      Float = true;
    }
  }
  return TakeToken(Float ? esFloat : esInteger, P - Start);
}

TCocoToken TDLExprScanner::StringToken(qsizetype Start) {
  for (qsizetype P = Start + 1;; ++P) {
    if (P >= SourceEnd())
      return LostToken();
    const char16_t C = CharAt(P);
    if (C == u'\r')
      return TakeToken(esNoSymbol, P - Start + 1);
    if (C == u'\'') {
      // A quote followed by another is content, and both are stepped over; a single one closes the
      // string. The token keeps its outer quotes and doubled quotes, which Primary resolves later.
      if (CharAt(P + 1) != u'\'')
        return TakeToken(esString, P - Start + 1);
      ++P;
    }
  }
}

TCocoToken TDLExprScanner::QuotedIdentifierToken(qsizetype Start) {
  for (qsizetype P = Start + 1;; ++P) {
    if (P >= SourceEnd())
      return LostToken();
    const char16_t C = CharAt(P);
    // An empty pair of quotes names nothing and becomes an unacceptable symbol of length 2.
    if (C == u'"')
      return P == Start + 1 ? TakeToken(esNoSymbol, 2) : IdentifierToken(Start, P + 1);
    if (C == u'\r' || C == u'\'' || C == u'[' || C == u']')
      return TakeToken(esNoSymbol, P - Start + 1);
  }
}

// Two forms share the opening bracket. While only identifier characters have been seen, the
// closing bracket does not end the token: "[Name]x" is one identifier. Once a body character such
// as a blank appears, the token ends exactly at the closing bracket, as in "[Order No]".
TCocoToken TDLExprScanner::BracketedIdentifierToken(qsizetype Start) {
  auto PlainFrom = [this, Start](qsizetype P) {
    // Both brackets are identifier characters themselves, so this loop also runs through further
    // brackets, and "[a][b]" is a single token.
    while (IsIdentChar(CharAt(P)) && P < SourceEnd())
      ++P;
    return IdentifierToken(Start, P);
  };
  auto Body = [this, Start](qsizetype P) -> TCocoToken {
    for (;; ++P) {
      if (P >= SourceEnd())
        return LostToken();
      const char16_t C = CharAt(P);
      if (C == u']')
        return IdentifierToken(Start, P + 1);
      if (EndsBracket(C) || C == u'[')
        return TakeToken(esNoSymbol, P - Start + 1);
    }
  };
  const qsizetype First = Start + 1;
  // A bracket with nothing usable after it is an identifier of one character.
  if (First >= SourceEnd() || EndsBracket(CharAt(First)))
    return IdentifierToken(Start, First);
  const char16_t C1 = CharAt(First);
  if (C1 == u'[' || C1 == u']')
    return PlainFrom(First);
  if (IsBodyChar(C1))
    return Body(First);
  // A name: identifier characters until a bracket, a body character or an ending character.
  for (qsizetype P = First + 1;; ++P) {
    if (P >= SourceEnd())
      return LostToken();
    const char16_t C = CharAt(P);
    if (C == u'[')
      return PlainFrom(P);
    if (C == u']')
      return PlainFrom(P + 1);
    if (IsBodyChar(C))
      return Body(P);
    // The name ends before the quote or carriage return, which is left to start the next token.
    if (EndsBracket(C))
      return IdentifierToken(Start, P);
  }
}

TCocoToken TDLExprScanner::Get() {
  while (Position() < SourceEnd() && CharAt(Position()) == u' ')
    Skip(1);
  const qsizetype P = Position();
  if (P >= SourceEnd())
    return TakeToken(esEOF, 0);
  const char16_t C = CharAt(P);
  // Tabs and line breaks end up here as well, since the loop above skips nothing but blanks.
  if (C < 0x20)
    return TakeToken(esNoSymbol, 1);
  switch (C) {
  case u'%':
  case u'&':
  case u':':
  case u';':
  case u'?':
  case u'|':
    return TakeToken(esNoSymbol, 1);
  case u'(':
    return TakeToken(esLeftParen, 1);
  case u')':
    return TakeToken(esRightParen, 1);
  case u'*':
    return TakeToken(esStar, 1);
  case u'+':
    return TakeToken(esPlus, 1);
  case u',':
    return TakeToken(esComma, 1);
  case u'-':
    return TakeToken(esMinus, 1);
  case u'/':
    return TakeToken(esSlash, 1);
  case u'=':
    return TakeToken(esEqual, 1);
  case u'<':
    // Two-character operators are tried first; otherwise "<=" would be split into a less-than and
    // an equals sign.
    if (CharAt(P + 1) == u'>')
      return TakeToken(esNotEqual, 2);
    if (CharAt(P + 1) == u'=')
      return TakeToken(esLessEqual, 2);
    return TakeToken(esLess, 1);
  case u'>':
    if (CharAt(P + 1) == u'=')
      return TakeToken(esGreaterEqual, 2);
    return TakeToken(esGreater, 1);
  case u'\'':
    return StringToken(P);
  case u'"':
    return QuotedIdentifierToken(P);
  case u'[':
    return BracketedIdentifierToken(P);
  case u'.':
    return IsDigit(CharAt(P + 1)) ? NumberToken(P) : TakeToken(esNoSymbol, 1);
  default:
    break;
  }
  if (IsDigit(C))
    return NumberToken(P);
  // Every character that could not start a name has been handled above, so the first one is
  // accepted without a test.
  qsizetype End = P + 1;
  while (End < SourceEnd() && IsIdentChar(CharAt(End)))
    ++End;
  return IdentifierToken(P, End);
}

// ---------------------------------------------------------------------------------------------------------
// TDLExpr

// One node of the parsed tree. Operator chains of one precedence level are one node with a list of steps, so
// that evaluating a long chain never recurses.
struct TDLExpr::TNode {
  // A fresh node is a Const with a null value. It serves as the NULL literal and as the
  // placeholder the parser returns after an error.
  enum TKind { Const, Ident, Chain, Not, Neg, Plus };
  struct TStep {
    int Op = 0;          // the operator symbol
    bool Negated = false; // IS NOT NULL, NOT LIKE
    // Operands are indexes into FNodes, as is First: two for BETWEEN, one per list item for IN,
    // none for IS.
    std::vector<int> Operands;
  };
  TKind Kind = Const;
  QVariant Value;
  QString Name;
  int First = -1;
  std::vector<TStep> Steps;
};

TDLExpr::TDLExpr() : TCocoRGrammar(std::make_unique<TDLExprScanner>(), esTooDeep, 1000) {
  SetGenListWhen(glNever);
}

TDLExpr::~TDLExpr() = default;

// Parsing waits for the next Compile or Evaluate. The last result stays in Value until then.
void TDLExpr::SetExpression(const QString &Value) {
  FExpression = Value;
  FCompiled = false;
  FNodes.clear();
  FRoot = -1;
}

namespace {

// Upper-case letters count as separators too, as only a to z are passed over: "dd.mm.yyyy" gives
// the dot.
QChar SeparatorOf(const QString &Format, QChar Previous) {
  for (const QChar C : Format)
    if (!(C >= u'a' && C <= u'z'))
      return C;
  return Previous;
}

} // namespace

void TDLExpr::SetDateFormat(const QString &Value) {
  FDateFormat = Value;
  FDateSeparator = SeparatorOf(Value, FDateSeparator);
}

void TDLExpr::SetTimeFormat(const QString &Value) {
  FTimeFormat = Value;
  FTimeSeparator = SeparatorOf(Value, FTimeSeparator);
}

QString TDLExpr::ErrorStr(int ErrorCode, const QString &Data) const {
  // The position is the error code, so the order must follow TDLExprSymbol from esEOF (0) to
  // esInvalidTerm (30). A symbol inserted in the enum needs its text at the same place here.
  static const char *const Texts[] = {
      "EOF expected",        "ident expected",   "int expected",         "float expected",
      "string expected",     "\"=\" expected",   "\">\" expected",       "\"<\" expected",
      "\"<>\" expected",     "\">=\" expected",  "\"<=\" expected",      "\"AND\" expected",
      "\"OR\" expected",     "\"IS\" expected",  "\"NOT\" expected",     "\"NULL\" expected",
      "\"LIKE\" expected",   "\"+\" expected",   "\"-\" expected",       "\"BETWEEN\" expected",
      "\"IN\" expected",     "\",\" expected",   "\"*\" expected",       "\"/\" expected",
      "\"TRUE\" expected",   "\"FALSE\" expected", "\"(\" expected",     "\")\" expected",
      "not expected",        "invalid Factor",   "invalid Term"};
  if (ErrorCode >= 0 && ErrorCode < int(std::size(Texts)))
    return QString::fromLatin1(Texts[ErrorCode]);
  if (ErrorCode == esTooDeep)
    return QStringLiteral("Expression nested too deeply");
  return TCocoRGrammar::ErrorStr(ErrorCode, Data);
}

void TDLExpr::BeforeParse() {
  TCocoRGrammar::BeforeParse();
  FNodes.clear();
  FRoot = -1;
}

// Returns an index and not a reference, because adding a node may move the whole vector. A
// reference into FNodes is good only until the next call.
int TDLExpr::NewNode() {
  FNodes.emplace_back();
  return int(FNodes.size()) - 1;
}

void TDLExpr::RootRule() {
  FRoot = OrExpr();
  // Without this, "a = 1 b" would be accepted and the trailing b silently dropped.
  Expect(esEOF);
}

int TDLExpr::OrExpr() {
  int Node = AndExpr();
  // A lone operand passes up without a node of its own, so a plain "a" costs one node and not one
  // per level.
  if (LaKind() != esOr)
    return Node;
  const int Chain = NewNode();
  FNodes[size_t(Chain)].Kind = TNode::Chain;
  FNodes[size_t(Chain)].First = Node;
  while (LaKind() == esOr) {
    Get();
    // The step is complete before FNodes is indexed: AndExpr adds nodes and may move the vector,
    // which would leave an earlier reference dangling. The other chain methods keep the same
    // order.
    TNode::TStep Step{esOr, false, {AndExpr()}};
    FNodes[size_t(Chain)].Steps.push_back(std::move(Step));
  }
  return Chain;
}

int TDLExpr::AndExpr() {
  int Node = Comparison();
  if (LaKind() != esAnd)
    return Node;
  const int Chain = NewNode();
  FNodes[size_t(Chain)].Kind = TNode::Chain;
  FNodes[size_t(Chain)].First = Node;
  while (LaKind() == esAnd) {
    Get();
    TNode::TStep Step{esAnd, false, {Comparison()}};
    FNodes[size_t(Chain)].Steps.push_back(std::move(Step));
  }
  return Chain;
}

int TDLExpr::Comparison() {
  static constexpr TSymbolSet Operators{esEqual, esGreater, esLess,    esNotEqual, esGreaterEqual,
                                        esLessEqual, esIs,  esNot,     esLike,     esBetween, esIn};
  const int Node = Additive();
  if (!StartOf(Operators))
    return Node;
  const int Chain = NewNode();
  FNodes[size_t(Chain)].Kind = TNode::Chain;
  FNodes[size_t(Chain)].First = Node;
  // Comparisons can follow one another and apply to the result so far: "1 < 2 = TRUE" compares the
  // outcome of "1 < 2" with TRUE.
  while (StartOf(Operators)) {
    TNode::TStep Step;
    Step.Op = LaKind();
    Get();
    switch (Step.Op) {
    case esIs:
      if (LaKind() == esNot) {
        Get();
        Step.Negated = true;
      }
      Expect(esNull);
      break;
    // After an operand, NOT can only introduce LIKE; "x NOT IN 1" is a syntax error.
    case esNot:
      Step.Op = esLike;
      Step.Negated = true;
      Expect(esLike);
      Step.Operands.push_back(Additive());
      break;
    case esBetween:
      // The bounds are parsed below the AND level, so in "x BETWEEN 1 AND 5 AND y" the first AND
      // separates the bounds and the second is left for AndExpr.
      Step.Operands.push_back(Additive());
      Expect(esAnd);
      Step.Operands.push_back(Additive());
      break;
    case esIn:
      // An opening parenthesis here always opens the list, and its items may be whole OR
      // expressions. Items of a bare list stop at the additive level, so "x IN 1, 2 AND y" ends
      // the list before AND.
      if (LaKind() == esLeftParen) {
        TNestingGuard Guard(*this);
        if (Guard.TooDeep())
          return Chain;
        Get();
        Step.Operands.push_back(OrExpr());
        while (LaKind() == esComma) {
          Get();
          Step.Operands.push_back(OrExpr());
        }
        Expect(esRightParen);
      } else {
        Step.Operands.push_back(Additive());
        while (LaKind() == esComma) {
          Get();
          Step.Operands.push_back(Additive());
        }
      }
      break;
    default: // = > < <> >= <= LIKE
      Step.Operands.push_back(Additive());
      break;
    }
    FNodes[size_t(Chain)].Steps.push_back(std::move(Step));
  }
  return Chain;
}

int TDLExpr::Additive() {
  const int Node = Multiplicative();
  if (LaKind() != esPlus && LaKind() != esMinus)
    return Node;
  const int Chain = NewNode();
  FNodes[size_t(Chain)].Kind = TNode::Chain;
  FNodes[size_t(Chain)].First = Node;
  while (LaKind() == esPlus || LaKind() == esMinus) {
    // The operator must be kept before Get moves on to the next symbol.
    const int Op = LaKind();
    Get();
    TNode::TStep Step{Op, false, {Multiplicative()}};
    FNodes[size_t(Chain)].Steps.push_back(std::move(Step));
  }
  return Chain;
}

int TDLExpr::Multiplicative() {
  const int Node = Unary();
  if (LaKind() != esStar && LaKind() != esSlash)
    return Node;
  const int Chain = NewNode();
  FNodes[size_t(Chain)].Kind = TNode::Chain;
  FNodes[size_t(Chain)].First = Node;
  while (LaKind() == esStar || LaKind() == esSlash) {
    const int Op = LaKind();
    Get();
    TNode::TStep Step{Op, false, {Unary()}};
    FNodes[size_t(Chain)].Steps.push_back(std::move(Step));
  }
  return Chain;
}

namespace {

constexpr TSymbolSet FactorStart{esIdent, esInteger, esFloat, esString, esNull, esTrue, esFalse, esLeftParen};
constexpr TSymbolSet UnaryStart{esNot, esMinus, esPlus};

} // namespace

// Prefix operators bind tighter than anything else, NOT included: "NOT a = 1" means (NOT a) = 1.
// Each prefix recurses once, hence the nesting guard.
int TDLExpr::Unary() {
  if (StartOf(FactorStart))
    return Primary();
  if (!StartOf(UnaryStart)) {
    SynErr(esInvalidTerm);
    // Callers always need a valid index, so even a failure returns a node; Compile discards the
    // tree when an error was recorded.
    return NewNode();
  }
  TNestingGuard Guard(*this);
  if (Guard.TooDeep())
    return NewNode();
  const int Op = LaKind();
  Get();
  int Operand;
  if (StartOf(FactorStart) || StartOf(UnaryStart))
    Operand = Unary();
  else {
    SynErr(esInvalidFactor);
    Operand = NewNode();
  }
  const int Node = NewNode();
  FNodes[size_t(Node)].Kind = Op == esNot ? TNode::Not : Op == esMinus ? TNode::Neg : TNode::Plus;
  FNodes[size_t(Node)].First = Operand;
  return Node;
}

int TDLExpr::Primary() {
  const int Kind = LaKind();
  if (Kind == esLeftParen) {
    TNestingGuard Guard(*this);
    if (Guard.TooDeep())
      return NewNode();
    Get();
    const int Inner = OrExpr();
    Expect(esRightParen);
    // Parentheses leave no node behind; the grouping lives in the shape of the tree.
    return Inner;
  }
  if (!StartOf(FactorStart)) {
    SynErr(esInvalidFactor);
    return NewNode();
  }
  Get();
  const int Node = NewNode();
  // This reference holds because no further node is made before the return.
  TNode &Made = FNodes[size_t(Node)];
  const QString Text = LexString();
  switch (Kind) {
  case esIdent:
    Made.Kind = TNode::Ident;
    Made.Name = Text;
    break;
  case esInteger: {
    bool Ok = false;
    // Tries 32 bits, then 64: 2147483647 stays small, 2147483648 becomes 64-bit, and a number
    // beyond 9223372036854775807 is an error. The minus sign is a separate node, so -2147483648 is
    // the negation of a 64-bit value.
    const qint32 Small = Text.toInt(&Ok);
    if (Ok)
      Made.Value = QVariant(Small);
    else if (const qint64 Large = Text.toLongLong(&Ok); Ok)
      Made.Value = QVariant(Large);
    else {
      Made.Value = QVariant(qint32(0));
      SemErr(esBadNumber, T(), Text);
    }
    break;
  }
  case esFloat: {
    bool Ok = false;
    const double Real = Text.toDouble(&Ok);
    if (Ok && std::isfinite(Real))
      Made.Value = QVariant(Real);
    else
      SemErr(esBadNumber, T(), Text);
    break;
  }
  case esString:
    // Drops the outer quotes first, then halves the inner ones: 'it''s' becomes it's.
    Made.Value = Text.mid(1, Text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    break;
  case esTrue:
    Made.Value = QVariant(true);
    break;
  case esFalse:
    Made.Value = QVariant(false);
    break;
  default: // NULL
    break;
  }
  return Node;
}

void TDLExpr::Compile() {
  if (FCompiled)
    return;
  SetSource(FExpression);
  Execute();
  if (!Successful()) {
    const TCocoError &First = Errors().front();
    FNodes.clear();
    FRoot = -1;
    throw EDLExprError(ErrorStr(First.ErrorCode, First.Data));
  }
  // Set only on success, so a faulty text is parsed again, and raises again, at each call.
  FCompiled = true;
}

QVariant TDLExpr::Evaluate() {
  // Cleared before Compile because both steps below can throw; a failure must not leave the
  // previous record's result in place.
  FValue = QVariant();
  Compile();
  FValue = Eval(FRoot);
  return FValue;
}

QVariant TDLExpr::Eval(int Index) {
  // The reference points into FNodes for the whole walk, so a handler called from here must not
  // set a new expression on this object.
  const TNode &Node = FNodes[size_t(Index)];
  switch (Node.Kind) {
  case TNode::Const:
    return Node.Value;
  case TNode::Ident: {
    QVariant Value;
    // Nothing is cached: a name that occurs twice in the expression is asked for twice per
    // evaluation.
    FOnGetIdentifier(Node.Name, Value);
    return Value;
  }
  case TNode::Chain:
    return EvalChain(Node);
  case TNode::Not:
    return VarNot(Eval(Node.First));
  case TNode::Neg:
    return VarNeg(Eval(Node.First));
  case TNode::Plus:
    return Eval(Node.First);
  }
  return QVariant();
}

// Folds the steps from left to right, so "8 / 4 / 2" is (8 / 4) / 2 = 1. AND and OR do not
// short-circuit: the right side is evaluated even when the left decides, and its errors reach the
// caller.
QVariant TDLExpr::EvalChain(const TNode &Node) {
  QVariant Value = Eval(Node.First);
  for (const TNode::TStep &Step : Node.Steps) {
    switch (Step.Op) {
    case esOr:
      Value = VarOr(Value, Eval(Step.Operands[0]));
      break;
    case esAnd:
      Value = VarAnd(Value, Eval(Step.Operands[0]));
      break;
    case esPlus:
      Value = VarAdd(Value, Eval(Step.Operands[0]));
      break;
    case esMinus:
      Value = VarSub(Value, Eval(Step.Operands[0]));
      break;
    case esStar:
      Value = VarMul(Value, Eval(Step.Operands[0]));
      break;
    case esSlash:
      Value = VarDiv(Value, Eval(Step.Operands[0]));
      break;
    case esIs:
      // The inequality flips the test when Negated is set: for null, IS gives true and IS NOT
      // gives true != true, that is false.
      Value = QVariant(VarIsNull(Value) != Step.Negated);
      break;
    case esLike:
      // Since LIKE with a null is false, NOT LIKE with a null is true.
      Value = QVariant(Like(Value, Eval(Step.Operands[0])) != Step.Negated);
      break;
    case esBetween: {
      const QVariant Low = Eval(Step.Operands[0]), High = Eval(Step.Operands[1]);
      // Both bounds are inclusive, and bounds in the wrong order match nothing.
      Value = QVariant(Compare(Value, Low, esGreaterEqual) && Compare(Value, High, esLessEqual));
      break;
    }
    case esIn: {
      bool Found = false;
      for (const int Operand : Step.Operands)
        Found = Compare(Value, Eval(Operand), esEqual) || Found;
      Value = QVariant(Found);
      break;
    }
    default:
      Value = QVariant(Compare(Value, Eval(Step.Operands[0]), Step.Op));
      break;
    }
  }
  return Value;
}

// Converts only a text that faces a date-time, and only when both formats are set; anything else
// comes back unchanged.
QVariant TDLExpr::DateOperand(const QVariant &Value, const QVariant &Other) const {
  if (!VarIsStr(Value) || Other.metaType() != QMetaType::fromType<TDateTime>() || FDateFormat.isEmpty() ||
      FTimeFormat.isEmpty())
    return Value;
  QString DateFormat = FDateFormat;
  // Qt reads M as month and m as minute, so "yyyy-mm-dd" becomes "yyyy-MM-dd". In the time format
  // n turns into m, and H asks for the 24-hour clock.
  DateFormat.replace(u'm', u'M');
  QString TimeFormat = FTimeFormat;
  TimeFormat.replace(u'h', u'H').replace(u'n', u'm');
  const QString Text = Value.toString().trimmed();
  QString ShortTime = TimeFormat;
  // Cuts the milliseconds together with the separator before them: "HH:mm:ss.zzz" has zzz at 9,
  // and the first 8 characters leave "HH:mm:ss".
  if (const qsizetype Millis = ShortTime.indexOf(QLatin1String("zzz")); Millis > 0)
    ShortTime = ShortTime.left(Millis - 1);
  // Day 0 of TDateTime.
  const QDate Zero(1899, 12, 30);
  for (const QString &Format : {DateFormat + u' ' + TimeFormat, DateFormat + u' ' + ShortTime, DateFormat}) {
    const QDateTime Moment = QDateTime::fromString(Text, Format);
    if (Moment.isValid()) {
      const double Days = double(Zero.daysTo(Moment.date()));
      const double Fraction = Moment.time().msecsSinceStartOfDay() / 86400000.0;
      // Before day 0 the time part still counts away from zero, so it is subtracted: 1899-12-29
      // 06:00 is -1 - 0.25 = -1.25, while 1900-01-01 12:00 is 2.5.
      return QVariant::fromValue(TDateTime(Days < 0 ? Days - Fraction : Days + Fraction));
    }
  }
  // A text with a time alone falls on day 0: "06:00:00" gives 0.25.
  for (const QString &Format : {TimeFormat, ShortTime}) {
    const QTime Time = QTime::fromString(Text, Format);
    if (Time.isValid())
      return QVariant::fromValue(TDateTime(Time.msecsSinceStartOfDay() / 86400000.0));
  }
  throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
}

bool TDLExpr::Compare(const QVariant &A, const QVariant &B, int Op) {
  // Each side is converted by the original type of the other, so at most one of them changes.
  const TVariantRelationship Relation = VarCompareValue(DateOperand(A, B), DateOperand(B, A), FCaseInsensitive);
  switch (Op) {
  case esEqual:
    return Relation == vrEqual;
  case esNotEqual:
    // True for every relation but equality, including operands that cannot be ordered; the
    // ordering operators below are false for those.
    return Relation != vrEqual;
  case esLess:
    return Relation == vrLessThan;
  case esGreater:
    return Relation == vrGreaterThan;
  case esLessEqual:
    return Relation == vrLessThan || Relation == vrEqual;
  case esGreaterEqual:
    return Relation == vrGreaterThan || Relation == vrEqual;
  default:
    return false;
  }
}

bool TDLExpr::Like(const QVariant &Source, const QVariant &Pattern) {
  // Nulls are settled before the custom handler, which therefore never receives one.
  if (VarIsNull(Source) || VarIsNull(Pattern))
    return false;
  if (FOnCustomLike) {
    bool Result = false;
    // The handler gets the values as they are, without case folding; honouring CaseInsensitive is
    // left to it.
    FOnCustomLike(Source, Pattern, Result);
    return Result;
  }
  QString Text = VarToStr(Source), Mask = VarToStr(Pattern);
  // Both sides are folded, as folding one alone would make "A%" miss "abc".
  if (FCaseInsensitive) {
    Text = Text.toCaseFolded();
    Mask = Mask.toCaseFolded();
  }
  return MatchesLike(Text, Mask, u'%', u'_');
}
