#include "Orlo.SQLite3.BaseParser.Scanner.h"

#include "Orlo.SQLite3.BaseParser.Terminals.h"

#include <QStringView>

#include <array>

namespace {

// Character classes of a token's first character. Everything from U+0080 on is a word character, as in
// SQLite, where every byte of a multi-byte UTF-8 sequence counts as one.
enum TCharClass : quint8 {
  ccWord, // letters and "_"
  ccX,    // x or X: a blob literal or a word
  ccDigit,
  ccDollar,   // "$"
  ccVarAlpha, // "@", "#", ":"
  ccVarNum,   // "?"
  ccSpace,
  ccQuote,   // ' " `
  ccBracket, // [
  ccPipe,
  ccMinus,
  ccLess,
  ccGreater,
  ccEqual,
  ccBang,
  ccSlash,
  ccOpenParen,
  ccCloseParen,
  ccSemicolon,
  ccPlus,
  ccStar,
  ccPercent,
  ccComma,
  ccAmpersand,
  ccTilde,
  ccDot,
  ccIllegal,
};

constexpr std::array<TCharClass, 128> CharClasses = [] {
  std::array<TCharClass, 128> Result{};
  for (auto &Class : Result)
    Class = ccIllegal;
  for (char16_t C = u'A'; C <= u'Z'; ++C)
    Result[C] = Result[C + (u'a' - u'A')] = ccWord;
  Result[u'_'] = ccWord;
  Result[u'X'] = Result[u'x'] = ccX;
  for (char16_t C = u'0'; C <= u'9'; ++C)
    Result[C] = ccDigit;
  Result[u'$'] = ccDollar;
  Result[u'@'] = Result[u'#'] = Result[u':'] = ccVarAlpha;
  Result[u'?'] = ccVarNum;
  Result[u' '] = Result[u'\t'] = Result[u'\n'] = Result[u'\f'] = Result[u'\r'] = ccSpace;
  Result[u'\''] = Result[u'"'] = Result[u'`'] = ccQuote;
  Result[u'['] = ccBracket;
  Result[u'|'] = ccPipe;
  Result[u'-'] = ccMinus;
  Result[u'<'] = ccLess;
  Result[u'>'] = ccGreater;
  Result[u'='] = ccEqual;
  Result[u'!'] = ccBang;
  Result[u'/'] = ccSlash;
  Result[u'('] = ccOpenParen;
  Result[u')'] = ccCloseParen;
  Result[u';'] = ccSemicolon;
  Result[u'+'] = ccPlus;
  Result[u'*'] = ccStar;
  Result[u'%'] = ccPercent;
  Result[u','] = ccComma;
  Result[u'&'] = ccAmpersand;
  Result[u'~'] = ccTilde;
  Result[u'.'] = ccDot;
  return Result;
}();

TCharClass ClassOf(char16_t C) { return C < 128 ? CharClasses[C] : ccWord; }

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

bool IsHexDigit(char16_t C) { return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'); }

// White space that continues a run of blanks (a vertical tab too, though it cannot start one).
bool IsSpace(char16_t C) { return C == u' ' || (C >= u'\t' && C <= u'\r'); }

// A character that may stand inside a word or a named parameter.
bool IsWordChar(char16_t C) {
  return C >= 128 || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || IsDigit(C) || C == u'_' || C == u'$';
}

constexpr char16_t ByteOrderMark = 0xFEFF;

} // namespace

TCocoToken TSQLiteBaseParserScanner::Get() {
  // Blanks and comments.
  for (;;) {
    const qsizetype P = Position();
    if (P >= SourceEnd())
      return TakeToken(syEOF, 0);
    const char16_t C = CharAt(P);
    if (ClassOf(C) == ccSpace) {
      qsizetype End = P + 1;
      while (IsSpace(CharAt(End)))
        ++End;
      Skip(End - P);
    } else if (C == ByteOrderMark) {
      Skip(1);
    } else if (C == u'-' && CharAt(P + 1) == u'-') {
      qsizetype End = P + 2;
      while (End < SourceEnd() && CharAt(End) != u'\n')
        ++End;
      // The carriage return of a CR LF line end belongs to the line end, not to the comment text.
      if (End - 1 >= P + 2 && CharAt(End - 1) == u'\r' && CharAt(End) == u'\n')
        --End;
      TakeComment(End - P);
    } else if (C == u'/' && CharAt(P + 1) == u'*' && P + 2 < SourceEnd()) {
      qsizetype End = P + 3;
      while (End < SourceEnd() && !(CharAt(End - 1) == u'*' && CharAt(End) == u'/'))
        ++End;
      if (End < SourceEnd())
        ++End;
      TakeComment(End - P);
    } else {
      break;
    }
  }

  const qsizetype P = Position();
  const auto At = [this, P](qsizetype Offset) { return CharAt(P + Offset); };
  const char16_t C = At(0);
  qsizetype I = 1;
  switch (ClassOf(C)) {
  case ccMinus:
    if (At(1) == u'>')
      return At(2) == u'>' ? TakeToken(syDoubleArrow, 3) : TakeToken(syArrow, 2);
    return TakeToken(syMinus, 1);
  case ccOpenParen:
    return TakeToken(syOpenParen, 1);
  case ccCloseParen:
    return TakeToken(syCloseParen, 1);
  case ccSemicolon:
    return TakeToken(sySemicolon, 1);
  case ccPlus:
    return TakeToken(syPlus, 1);
  case ccStar:
    return TakeToken(syStar, 1);
  case ccSlash:
    return TakeToken(sySlash, 1);
  case ccPercent:
    return TakeToken(syPercent, 1);
  case ccComma:
    return TakeToken(syComma, 1);
  case ccAmpersand:
    return TakeToken(syAmpersand, 1);
  case ccTilde:
    return TakeToken(syTilde, 1);
  case ccEqual:
    return At(1) == u'=' ? TakeToken(syEqualEqual, 2) : TakeToken(syEqual, 1);
  case ccLess:
    if (At(1) == u'=')
      return TakeToken(syLessEqual, 2);
    if (At(1) == u'>')
      return TakeToken(syLessGreater, 2);
    if (At(1) == u'<')
      return TakeToken(syShiftLeft, 2);
    return TakeToken(syLess, 1);
  case ccGreater:
    if (At(1) == u'=')
      return TakeToken(syGreaterEqual, 2);
    if (At(1) == u'>')
      return TakeToken(syShiftRight, 2);
    return TakeToken(syGreater, 1);
  case ccBang:
    return At(1) == u'=' ? TakeToken(syNotEqual, 2) : TakeToken(syNoToken, 1);
  case ccPipe:
    return At(1) == u'|' ? TakeToken(syConcat, 2) : TakeToken(syPipe, 1);

  case ccQuote: {
    // The quote doubled is the quote itself; an open quote runs to the end of the text.
    for (; P + I < SourceEnd(); ++I) {
      if (At(I) != C)
        continue;
      if (At(I + 1) != C)
        return TakeToken(C == u'\'' ? syStringLiteral : syIdent, I + 1);
      ++I;
    }
    return TakeToken(syNoToken, I);
  }
  case ccBracket: {
    for (; P + I < SourceEnd(); ++I)
      if (At(I) == u']')
        return TakeToken(syIdent, I + 1);
    return TakeToken(syNoToken, I);
  }

  case ccDot:
    if (!IsDigit(At(1)))
      return TakeToken(syDot, 1);
    [[fallthrough]];
  case ccDigit: {
    if (C == u'0' && (At(1) == u'x' || At(1) == u'X') && IsHexDigit(At(2))) {
      for (I = 3; IsHexDigit(At(I)); ++I) {
      }
      return TakeToken(syIntegerLiteral, I);
    }
    int Kind = syIntegerLiteral;
    for (I = 0; IsDigit(At(I)); ++I) {
    }
    if (At(I) == u'.') {
      Kind = syFloatingPointLiteral;
      for (++I; IsDigit(At(I)); ++I) {
      }
    }
    if ((At(I) == u'e' || At(I) == u'E') &&
        (IsDigit(At(I + 1)) || ((At(I + 1) == u'+' || At(I + 1) == u'-') && IsDigit(At(I + 2))))) {
      Kind = syFloatingPointLiteral;
      for (I += 2; IsDigit(At(I)); ++I) {
      }
    }
    // SQLite reads a number run into word characters ("1abc", "1e", "0x") as one unrecognized token.
    if (IsWordChar(At(I))) {
      Kind = syNoToken;
      while (IsWordChar(At(I)))
        ++I;
    }
    return TakeToken(Kind, I);
  }

  case ccVarNum:
    while (IsDigit(At(I)))
      ++I;
    return TakeToken(syBindParam, I);
  case ccDollar:
  case ccVarAlpha: {
    int Kind = syBindParam;
    qsizetype NameChars = 0;
    for (; P + I < SourceEnd(); ++I) {
      const char16_t D = At(I);
      if (IsWordChar(D)) {
        ++NameChars;
      } else if (D == u'(' && NameChars > 0) {
        // A Tcl array element "$name(index)": the index runs to ")" without blanks.
        do
          ++I;
        while (P + I < SourceEnd() && !IsSpace(At(I)) && At(I) != u')');
        if (At(I) == u')')
          ++I;
        else
          Kind = syNoToken;
        break;
      } else if (D == u':' && At(I + 1) == u':') {
        ++I;
      } else {
        break;
      }
    }
    // "#1" is a register reference, which SQLite accepts only in its own nested statements.
    if (NameChars == 0 || (C == u'#' && IsDigit(At(1))))
      Kind = syNoToken;
    return TakeToken(Kind, I);
  }

  case ccX:
    if (At(1) == u'\'') {
      for (I = 2; IsHexDigit(At(I)); ++I) {
      }
      int Kind = syBlobLiteral;
      if (At(I) != u'\'' || I % 2 != 0) {
        Kind = syNoToken;
        while (P + I < SourceEnd() && At(I) != u'\'')
          ++I;
      }
      if (P + I < SourceEnd())
        ++I;
      return TakeToken(Kind, I);
    }
    [[fallthrough]];
  case ccWord: {
    while (IsWordChar(At(I)))
      ++I;
    TCocoToken Token = TakeToken(syIdent, I);
    Token.Kind = SQLiteKeywordSymbol(TokenText(Token));
    return Token;
  }

  case ccSpace:
  case ccIllegal:
    break;
  }
  return TakeToken(syNoToken, 1);
}
