// The light SQL tokenizer, the script splitter with its split cache and the token re-joiner.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

/// What a light token was made from.
enum TTokenType : quint8 {
  ttUnknown,    ///< a plain word, an operator word, a "..." or `...` quoted name, a [...] bracketed name
  ttPredicate,  ///< a run of "<", "=", ">", "|", or a lone "/"
  ttNumber,     ///< a number (decimal, with fraction and exponent, or hexadecimal with "0x")
  ttComma,      ///< ","
  ttDot,        ///< "."
  ttOpenParen,  ///< "("
  ttCloseParen, ///< ")"
  ttSemicolon,  ///< ";"
  ttParam,      ///< a word that begins with "$", ":", "?" or "@"
  ttLiteral     ///< a '...' string literal or an x'...' blob literal
};

/// One token of the light tokenizer. Plain data; owned by the tokenizer's token list.
class TToken {
public:
  virtual ~TToken() = default;

  /// What the token was made from.
  TTokenType FTokenType = ttUnknown;
  /// True for a token enclosed in quotes or brackets ("...", `...`, [...], '...', x'...').
  bool FIsIdent = false;
  /// The token's characters exactly as they stand in the text, quotes included.
  QString FValue;
  /// 1-based position of the token's first character in the tokenizer's text (UTF-16 code units).
  qsizetype FStartPos = 0;
  /// Length of the token in UTF-16 code units.
  qsizetype FSize = 0;
};

/// A list that owns its tokens: deleting, replacing or clearing frees them.
class TTokenList {
public:
  TTokenList() = default;
  TTokenList(const TTokenList &) = delete;
  TTokenList &operator=(const TTokenList &) = delete;

  /// The number of tokens.
  qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }
  /// The token at Index (not owned by the caller). Raises `EListError` "List index out of bounds (<n>)"
  /// for an index outside 0..Count-1.
  TToken *GetToken(qsizetype Index) const;
  /// Replaces the token at Index with Token (taking ownership) and frees the old one. Raises `EListError`
  /// for a bad index (Token is then freed).
  void SetToken(qsizetype Index, std::unique_ptr<TToken> Token);
  /// Same as `GetToken`.
  TToken *Items(qsizetype Index) const { return GetToken(Index); }
  /// Appends Token, taking ownership.
  void Add(std::unique_ptr<TToken> Token);
  /// Removes and frees the token at Index; raises `EListError` for a bad index.
  void Delete(qsizetype Index);
  /// Removes and frees every token.
  void Clear();

private:
  std::vector<std::unique_ptr<TToken>> FItems;
};

/// Cuts a text into a flat list of tokens without any grammar; never fails on any input. Comments ("--" up
/// to a line feed, "/* ... */" up to its end or the end of the text) are dropped; "//" is no comment, as in
/// SQLite. An unterminated quote or bracket falls back to beginning a plain word, so half-written text in an
/// editor still gives useful tokens. Tokens are built lazily on the first read after `Text` changes. Used by
/// one thread at a time. Subclasses (the statement classifier) override the three virtual operations; as
/// C++ constructors do not dispatch virtually, a subclass initializes its own reset state itself.
class TTokenizer {
public:
  /// An empty tokenizer: no text, no tokens.
  TTokenizer();
  /// Frees the token list and with it every token.
  virtual ~TTokenizer();
  TTokenizer(const TTokenizer &) = delete;
  TTokenizer &operator=(const TTokenizer &) = delete;

  /// The text being tokenized.
  const QString &Text() const { return FText; }
  /// Stores Value; the tokens are marked stale (`Reset`) only when Value differs from the stored text
  /// (exact comparison).
  void SetText(const QString &Value);
  /// Builds the tokens when stale, then returns their number.
  qsizetype TokenCount();
  /// Builds the tokens when stale, then returns token Index (0-based; owned by the tokenizer and valid until
  /// the text changes). Raises `EListError` "List index out of bounds (<n>)" for an index outside the list.
  TToken *GetTokens(qsizetype Index);
  /// Same as `GetTokens`.
  TToken *Tokens(qsizetype Index) { return GetTokens(Index); }

protected:
  /// Runs the tokenizing state machine over `FText` and appends the tokens to `FTokens`.
  virtual void Tokenize();
  /// A new, empty token object of the class this tokenizer produces.
  virtual std::unique_ptr<TToken> CreateToken() const;
  /// Marks the token list stale; it does not clear it.
  virtual void Reset();

  /// Clears the list, marks it built, then tokenizes when the text is not empty.
  void BuildTokens();
  /// `BuildTokens` when the list is stale.
  void EnsureTokens();
  /// Removes and frees token Index.
  void DeleteToken(qsizetype Index);

  QString FText;
  bool FInitialized = false;
  TTokenList FTokens;
};

/// At most this many script texts stay in the split cache; the oldest inserted is dropped first.
inline constexpr int SplitCacheCapacity = 64;
/// Scripts whose UTF-16 text takes more than this many bytes (1 MiB) are split but never cached.
inline constexpr qsizetype SplitCacheMaxTextBytes = qsizetype(1) << 20;

/// Clears List, then fills it with the statements of Script in script order; an empty script gives no
/// statements. The boundaries are those SQLite itself uses (`sqlite3_complete`): a ";" ends a statement only
/// outside strings, quoted names ("...", `...`, [...]) and comments ("--" ends at a line feed only); an
/// unterminated string, name or comment runs to the end of the text; a CREATE [TEMP] TRIGGER statement runs
/// to its "; END ;". When Script holds the words CREATE and TRIGGER (ASCII case, anywhere) the pieces start
/// at their first token (`SplitByTokens`), otherwise each piece keeps everything since the previous ";"
/// (`SplitByCharacters`). Results are cached by exact text (`SplitCacheCapacity` texts, oldest dropped
/// first; a hit does not move an entry; texts above `SplitCacheMaxTextBytes` are not cached). Never raises.
/// Any thread (the cache is locked).
void SplitSQLScript(const QString &Script, QStringList &List);

/// Splits Script with SQLite's boundaries into Out (cleared first), each piece starting at its first token
/// (the first piece at the start of the script) and ending with its last token (its ";"). When tokens
/// remain after the last ";" they form one more piece; any text after the last piece (white space,
/// comments) is appended as a last item. Never raises; not cached.
void SplitByTokens(const QString &Script, QStringList &Out);

/// Splits Script at every ";" outside strings, quoted names and comments into Out (cleared first); each
/// piece keeps everything since the previous ";" (leading white space and comments) and its own ";", and
/// the text after the last ";" (even white space alone) is the last item. Knows nothing of triggers. Never
/// raises; not cached.
void SplitByCharacters(const QString &Script, QStringList &Out);

/// Streams the statements of Script without copying it: calls Visit with each piece that `SplitSQLScript`
/// would return, in order, as a view into Script (valid while Script lives), until Visit returns false.
/// Returns false when Visit stopped the walk. Nothing is cached.
bool ForEachSQLStatement(QStringView Script, const std::function<bool(QStringView Statement)> &Visit);

/// The text re-joined from its light tokens (comments dropped): tokens separated by one blank, except
/// around "." tokens; after more than 20 tokens on a line the separator is CR LF. The result is trimmed.
QString NormalizeSQLTokens(const QString &Text);
