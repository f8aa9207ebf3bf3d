/*
 * Translates in both directions between declared SQL types and field types by searching an ordered
 * list of rows owned by each table. Reading a declared type splits off its size and scale, looks
 * up the bare name, falls back on name fragments, then adjusts text types. Writing a field type
 * prefers its canonical name and uses the row order to choose a substitute. One shared default
 * table sits behind a static pointer and has to be initialized before it is fetched.
 */
#include "Orlo.DbCommon.TypeMapping.h"

#include "Orlo.DbCommon.TypeMappingExt.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

#include <algorithm>
#include <limits>

namespace {

// Upper case of the ASCII letters only; every other character stays as it is.
QString UpperAscii(const QString &Text) {
  QString Result = Text;
  // Works on a copy, so the caller's text is untouched; 'a' (97) minus 32 gives 'A' (65).
  for (QChar &C : Result)
    if (C.unicode() >= u'a' && C.unicode() <= u'z')
      C = QChar(static_cast<char16_t>(C.unicode() - 32));
  return Result;
}

bool IsIntegerType(TFieldType DataType) {
  return DataType == ftSmallint || DataType == ftInteger || DataType == ftWord || DataType == ftAutoInc ||
         DataType == ftLargeint;
}

// A size or scale text as the engine accepts it (any signed number); only a whole number from 0 to the
// largest 32-bit value is one, anything else ("1e3", "-5", "0x10", "2147483648") gives Absent.
int WholeNumberOr(const QString &Text, int Absent) {
  QStringView Digits = QStringView(Text).trimmed();
  // One plus sign is dropped, with blanks after it: "+ 5" reads as 5, while "++5" fails the digit
  // test below.
  if (Digits.startsWith(QLatin1Char('+')))
    Digits = Digits.mid(1).trimmed();
  // The empty test is needed because all_of is true for an empty range.
  if (Digits.isEmpty() || !std::all_of(Digits.begin(), Digits.end(), [](QChar C) {
        return C.unicode() >= u'0' && C.unicode() <= u'9';
      }))
    return Absent;
  bool Ok = false;
  // Ok turns false when the digits overflow 64 bits, so very long numbers also end as Absent.
  const qlonglong Value = Digits.toLongLong(&Ok);
  return Ok && Value <= std::numeric_limits<int>::max() ? static_cast<int>(Value) : Absent;
}

// Returns a reference to the pointer itself, so that initialization and finalization can replace
// it; it is null outside that span.
TDLTypeMappings *&DefaultTableSlot() {
  static TDLTypeMappings *Table = nullptr;
  return Table;
}

} // namespace

TDLTypeMappings::TDLTypeMappings(QObject *Parent) : QObject(Parent) {}

TDLTypeMappings::~TDLTypeMappings() = default;

void TDLTypeMappings::CopyProperties(QObject *Source) {
  // A null Source fails both casts and therefore ends in EInvalidCast.
  if (auto *Editable = qobject_cast<TDLTypeMappingsExt *>(Source)) {
    Editable->AssignTo(*this);
    return;
  }
  auto *Table = qobject_cast<TDLTypeMappings *>(Source);
  if (!Table)
    throw EInvalidCast();
  Assign(*Table);
}

// The row stays owned by the table. Its address survives later appends, since the vector moves
// only the owning pointers, but not its removal.
TDLTypeMapping *TDLTypeMappings::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FItems[static_cast<size_t>(Index)].get();
}

int TDLTypeMappings::Add(std::unique_ptr<TDLTypeMapping> Row) {
  FItems.push_back(std::move(Row));
  return Count() - 1;
}

void TDLTypeMappings::Delete(int Index) {
  // Called for its range check alone; erasing with a bad index would be undefined behaviour.
  Items(Index);
  FItems.erase(FItems.begin() + Index);
}

// Matches by address, not by content. After a result of 0 or more, Row points to freed memory.
int TDLTypeMappings::Remove(const TDLTypeMapping *Row) {
  const int Index = IndexOf(Row);
  if (Index >= 0)
    FItems.erase(FItems.begin() + Index);
  return Index;
}

void TDLTypeMappings::Clear() { FItems.clear(); }

int TDLTypeMappings::IndexOf(const TDLTypeMapping *Row) const {
  for (int Index = 0; Index < Count(); ++Index)
    if (FItems[static_cast<size_t>(Index)].get() == Row)
      return Index;
  return -1;
}

TDLTypeMapping *TDLTypeMappings::FindDeclaredType(const QString &DeclaredType) const {
  for (const auto &Row : FItems)
    if (SameTextAscii(Row->DeclaredType(), DeclaredType))
      return Row.get();
  return nullptr;
}

TDLTypeMapping *TDLTypeMappings::FindDataType(TFieldType DataType) const {
  for (const auto &Row : FItems)
    if (Row->DataType() == DataType)
      return Row.get();
  return nullptr;
}

void TDLTypeMappings::AddTypeMapping(const QString &DeclaredType, TFieldType DataType) {
  ORLO_ASSERT(FindDeclaredType(DeclaredType) == nullptr);
  FItems.push_back(std::make_unique<TDLTypeMapping>(UpperAscii(DeclaredType), DataType));
}

void TDLTypeMappings::Assign(const TDLTypeMappings &Source) {
  // Without this exit, assigning a table to itself would clear the rows before they were copied.
  if (&Source == this)
    return;
  Clear();
  // Bypasses AddTypeMapping, so duplicates or lower-case names that came in through Add are copied
  // too instead of raising.
  for (const auto &Row : Source.FItems)
    FItems.push_back(std::make_unique<TDLTypeMapping>(Row->DeclaredType(), Row->DataType()));
}

QString TDLTypeMappings::DefaultDataTypeToSQLStr(TFieldType DataType) {
  switch (DataType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftLargeint:
    return QStringLiteral("INTEGER");
  case ftBoolean:
    return QStringLiteral("BOOLEAN");
  case ftFloat:
    return QStringLiteral("FLOAT");
  case ftCurrency:
    return QStringLiteral("CURRENCY");
  case ftDate:
    return QStringLiteral("DATE");
  case ftTime:
    return QStringLiteral("TIME");
  case ftDateTime:
    return QStringLiteral("DATETIME");
  case ftBlob:
    return QStringLiteral("BLOB");
  case ftGraphic:
    return QStringLiteral("GRAPHIC");
  case ftGuid:
    return QStringLiteral("GUID");
  default:
    return QStringLiteral("CHAR");
  }
}

QString TDLTypeMappings::DataTypeToSQLStr(TFieldType DataType) const {
  const QString Name = DefaultDataTypeToSQLStr(DataType);
  // Only the name has to be present; the field type of that row is not compared. With the default
  // rows ftInteger gives "INTEGER", though that row holds ftLargeint, and ftWideMemo gives "CHAR",
  // not "CLOB".
  if (FindDeclaredType(Name))
    return Name;
  const TDLTypeMapping *Row = FindDataType(DataType);
  if (!Row && (DataType == ftMemo || DataType == ftWideString || DataType == ftWideMemo))
    Row = FindDataType(ftString);
  // A table whose only row is BIGINT with ftLargeint thus answers "BIGINT" for ftSmallint.
  if (!Row && IsIntegerType(DataType))
    Row = FindDataType(ftLargeint);
  return Row ? Row->DeclaredType() : QStringLiteral("UNKNOWN");
}

QString TDLTypeMappings::DataTypeToSQLStr(TFieldType DataType, int Size, int Scale) const {
  const QString Name = DataTypeToSQLStr(DataType);
  // Without a size the scale is dropped as well.
  if (Size <= 0)
    return Name;
  if (Scale <= 0)
    return QStringLiteral("%1(%2)").arg(Name).arg(Size);
  return QStringLiteral("%1(%2,%3)").arg(Name).arg(Size).arg(Scale);
}

void TDLTypeMappings::SQLStrToDataType(const QString &DeclaredType, QString &DataType, QString &Size,
                                       QString &Scale) {
  DataType = DeclaredType.trimmed();
  Size.clear();
  Scale.clear();
  const qsizetype Open = DataType.indexOf(QLatin1Char('('));
  if (Open < 0)
    return;
  // A missing ")" gives -1 and so raises too, as does text after the bracket, such as "CHAR(10)
  // X".
  if (DataType.indexOf(QLatin1Char(')')) != DataType.size() - 1)
    throw Exception(QStringLiteral("Error reading field size"));
  // For "DECIMAL(10, 2)" the length is 14 and Open is 7, so 5 characters from position 8 are
  // taken: "10, 2".
  const QString Arguments = DataType.mid(Open + 1, DataType.size() - Open - 2).trimmed();
  const qsizetype Comma = Arguments.indexOf(QLatin1Char(','));
  if (Comma < 0) {
    Size = Arguments;
  } else {
    // Only the first comma splits: "1,2,3" leaves "2,3" as the scale, which the integer overload
    // reads as -1.
    Size = Arguments.left(Comma);
    Scale = Arguments.mid(Comma + 1);
  }
  DataType = DataType.left(Open).trimmed();
}

void TDLTypeMappings::SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, QString &Size,
                                       QString &Scale) const {
  QString TypeName;
  SQLStrToDataType(DeclaredType, TypeName, Size, Scale);
  // The fragment tests below are case-sensitive, unlike FindDeclaredType.
  TypeName = UpperAscii(TypeName);
  const TDLTypeMapping *Row = FindDeclaredType(TypeName);
  if (!Row) {
    // The order of the tests decides: "POINT" contains "INT" and becomes INT, and "TEXTBLOB"
    // becomes TEXT because that test precedes BLOB.
    QString Fallback = QStringLiteral("TEXT");
    if (TypeName.contains(QLatin1String("INT")))
      Fallback = QStringLiteral("INT");
    else if (TypeName.contains(QLatin1String("CHAR")) || TypeName.contains(QLatin1String("TEXT")) ||
             TypeName.contains(QLatin1String("CLOB")))
      Fallback = QStringLiteral("TEXT");
    else if (TypeName.contains(QLatin1String("BLOB")))
      Fallback = QStringLiteral("BLOB");
    else if (TypeName.contains(QLatin1String("REAL")) || TypeName.contains(QLatin1String("FLOA")) ||
             TypeName.contains(QLatin1String("DOUB")))
      Fallback = QStringLiteral("FLOAT");
    Row = FindDeclaredType(Fallback);
  }
  // With no row found, the caller's incoming DataType passes through the adjustments below, so it
  // must be set beforehand.
  if (Row)
    DataType = Row->DataType();
  // A size of 8000 stays a string; 8001 becomes a memo. "NVARCHAR(MAX)" counts as 0 here, so it
  // stays ftWideString and keeps "MAX" as its size text.
  if (DataType == ftWideString && WholeNumberOr(Size, 0) > 8000) {
    DataType = ftWideMemo;
    Size.clear();
  }
  if (DataType == ftString && WholeNumberOr(Size, 0) > 8000) {
    DataType = ftMemo;
    Size.clear();
  }
  // Runs last, so ftString and ftMemo never leave this method; ftString with size 9000 has become
  // ftMemo above and ends as ftWideMemo.
  if (DataType == ftString)
    DataType = ftWideString;
  else if (DataType == ftMemo)
    DataType = ftWideMemo;
}

void TDLTypeMappings::SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, int &Size,
                                       int &Scale) const {
  QString SizeText;
  QString ScaleText;
  SQLStrToDataType(DeclaredType, DataType, SizeText, ScaleText);
  Size = WholeNumberOr(SizeText, 0);
  // The -1 keeps "DECIMAL(10)" distinct from "DECIMAL(10,0)", whose scale is 0.
  Scale = WholeNumberOr(ScaleText, -1);
}

void TDLTypeMappings::GetDeclaredTypes(QStringList &Values) const {
  for (const auto &Row : FItems)
    Values.append(Row->DeclaredType());
}

// Rows sharing a field type collapse: the 47 default rows give 12 types.
TDataTypes TDLTypeMappings::GetDataTypes() const {
  TDataTypes Result;
  for (const auto &Row : FItems)
    Result.Include(Row->DataType());
  return Result;
}

// Stricter than DataTypeToSQLStr, as integer types get no substitute: with the default rows
// ftInteger is false here.
bool TDLTypeMappings::SupportsDataType(TFieldType DataType) const {
  if (FindDataType(DataType))
    return true;
  if (DataType == ftMemo)
    return FindDataType(ftString) != nullptr;
  if (DataType == ftWideMemo)
    return FindDataType(ftWideString) != nullptr;
  return false;
}

void LoadDefaultTypeMappings(TDLTypeMappings &Mappings) {
  struct TRow {
    const char *DeclaredType;
    TFieldType DataType;
  };
  // Order matters: FindDataType answers the first match, so INTEGER stands for ftLargeint and CHAR
  // for ftWideString. The rows INT, TEXT, BLOB and FLOAT are also the fallback targets of
  // SQLStrToDataType.
  static constexpr TRow Rows[] = {
      {"INTEGER", ftLargeint},       {"INT", ftLargeint},         {"SMALLINT", ftLargeint},
      {"TINYINT", ftLargeint},       {"WORD", ftLargeint},        {"DEC", ftFloat},
      {"DECIMAL", ftFloat},          {"DOUBLE", ftFloat},         {"DOUBLE PRECISION", ftFloat},
      {"FLOAT", ftFloat},            {"NUMERIC", ftFloat},        {"NUMBER", ftFloat},
      {"REAL", ftFloat},             {"BIGINT", ftLargeint},      {"LARGEINT", ftLargeint},
      {"INT64", ftLargeint},         {"GUID", ftGuid},            {"UNIQUEIDENTIFIER", ftGuid},
      {"CHAR", ftWideString},        {"VARCHAR", ftWideString},   {"VARCHAR2", ftWideString},
      {"TEXT", ftWideString},        {"DATETEXT", ftWideString},  {"NCHAR", ftWideString},
      {"NVARCHAR", ftWideString},    {"NVARCHAR2", ftWideString}, {"NTEXT", ftWideString},
      {"BLOB_TEXT", ftWideString},   {"CLOB", ftWideMemo},        {"MEMO", ftWideMemo},
      {"CURRENCY", ftCurrency},      {"MONEY", ftCurrency},       {"SMALLMONEY", ftCurrency},
      {"BLOB", ftBlob},              {"RAW", ftBlob},             {"BINARY", ftBlob},
      {"VARBINARY", ftBlob},         {"DATE", ftDate},            {"TIME", ftTime},
      {"DATETIME", ftDateTime},      {"TIMESTAMP", ftDateTime},   {"BOOLEAN", ftBoolean},
      {"BOOL", ftBoolean},           {"GRAPHIC", ftGraphic},      {"IMAGE", ftGraphic},
      {"PICTURE", ftGraphic},        {"PHOTO", ftGraphic},
  };
  static_assert(std::size(Rows) == 47);
  // If a name is already present, the rows appended before it remain in Mappings.
  for (const TRow &Row : Rows)
    Mappings.AddTypeMapping(QString::fromLatin1(Row.DeclaredType), Row.DataType);
}

TDLTypeMappings &DefaultTypeMappings() {
  TDLTypeMappings *Table = DefaultTableSlot();
  ORLO_ASSERT(Table);
  return *Table;
}

void InitializeTypeMappings() {
  // A repeated call keeps the existing table, including any changes made to its rows.
  if (DefaultTableSlot())
    return;
  auto Table = std::make_unique<TDLTypeMappings>();
  LoadDefaultTypeMappings(*Table);
  // Published only once filled; if loading raises, the unique_ptr frees the table and the slot
  // stays null.
  DefaultTableSlot() = Table.release();
}

void FinalizeTypeMappings() {
  delete DefaultTableSlot();
  // Resetting the slot makes a second call harmless and lets InitializeTypeMappings build a new
  // table. References obtained earlier from DefaultTypeMappings are invalid from here on.
  DefaultTableSlot() = nullptr;
}
