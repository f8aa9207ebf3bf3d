#include "Orlo.DBGrid.DX.h"

#include "Orlo.Data.BufferedData.h"
#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DataSet.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.RecData.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.SQLite3.SQLClasses.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.DataConversion.h"
#include "Orlo.UI.ImageTools.Intf.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QGlyphRun>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QModelRoleData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <utility>

namespace {

// Work posted behind the window's pending paint. The event loop delivers a widget's update request at a low
// priority, after every ordinary posted event; work queued the ordinary way (the rest of a window of rows, a
// scroll bar turned on again) would therefore run before the rows just bound are painted. This work is posted
// at a priority lower still, and runs only while the object it belongs to lives.
class TAfterPaintEvent : public QEvent {
public:
  static QEvent::Type EventType() {
    static const int Type = QEvent::registerEventType();
    return QEvent::Type(Type);
  }
  TAfterPaintEvent(QObject *Owner, std::function<void()> Work)
      : QEvent(EventType()), Owner(Owner), Work(std::move(Work)) {}
  QPointer<QObject> Owner;
  std::function<void()> Work;
};

class TAfterPaintReceiver : public QObject {
public:
  using QObject::QObject;
  bool event(QEvent *Event) override {
    if (Event->type() != TAfterPaintEvent::EventType())
      return QObject::event(Event);
    auto *Posted = static_cast<TAfterPaintEvent *>(Event);
    if (Posted->Owner)
      Posted->Work();
    return true;
  }
};

void PostAfterPaint(QObject *Owner, std::function<void()> Work) {
  static QPointer<TAfterPaintReceiver> Receiver;
  if (!Receiver)
    Receiver = new TAfterPaintReceiver(QCoreApplication::instance());
  QCoreApplication::postEvent(Receiver, new TAfterPaintEvent(Owner, std::move(Work)), Qt::LowEventPriority - 1);
}

constexpr qint64 LastRowWish = std::numeric_limits<qint64>::max();
constexpr int MaxDisplayLength = 1024;
constexpr int SniffBytes = 128;
constexpr int FilterDelayMs = 500;

bool IsBlobType(TFieldType Type) { return Type == ftBlob || Type == ftGraphic; }

bool IsTextType(TFieldType Type) {
  return Type == ftString || Type == ftWideString || Type == ftMemo || Type == ftWideMemo;
}

bool IsDateType(TFieldType Type) { return Type == ftDate || Type == ftTime || Type == ftDateTime; }

// A text longer than the limit is cut only when it has no break within the limit, so that a long single
// word (a hash, a base64 value) does not widen or slow the row.
QString CutDisplayText(const QString &Text) {
  if (Text.size() <= MaxDisplayLength)
    return Text;
  const QStringView Head = QStringView(Text).left(MaxDisplayLength);
  if (Head.contains(u' ') || Head.contains(u'\r') || Head.contains(u'\n'))
    return Text;
  return Head.toString() + QStringLiteral("(...)");
}

qsizetype LineBreakAt(const QString &Text) {
  for (qsizetype Index = 0; Index < Text.size(); ++Index)
    if (Text[Index] == u'\r' || Text[Index] == u'\n')
      return Index;
  return -1;
}

QString FirstLine(const QString &Text) {
  const qsizetype End = LineBreakAt(Text);
  return End < 0 ? Text : Text.left(End);
}

bool IsRecNoField(const TField *Field) {
  return Field && Field->FieldName().compare(RecNoFieldName, Qt::CaseInsensitive) == 0;
}

// The display text of a stored value, as the SQL dataset shows it.
QString StoredValueText(const QVariant &Value, const TField *Field) {
  const TFieldType Type = Field->DataType();
  if ((Type == ftDate || Type == ftTime || Type == ftDateTime) &&
      (Value.typeId() == QMetaType::LongLong || Value.typeId() == QMetaType::Double)) {
    const TDateTime Date = Value.typeId() == QMetaType::LongLong
                               ? Int64ToDateTime(Value.toLongLong(), StorageOptions().NumTimeType)
                               : NumberToDateTime(Value.toDouble(), StorageOptions().NumTimeType);
    if (Type == ftDate)
      return DateToSQLText(Date);
    if (Type == ftTime)
      return TimeToSQLText(Date);
    return DateTimeToSQLText(Date);
  }
  if (Value.typeId() == QMetaType::Double) {
    const auto *Float = qobject_cast<const TDLFloatField *>(Field);
    if (Float && !Float->DisplayFormat().isEmpty())
      return Float->DisplayTextOf(Value.toDouble());
    return RealToSQLiteText(Value.toDouble(), Float && Float->Precision() > 0 ? Float->Precision() : 15);
  }
  return Value.toString();
}

bool LooksLikeLink(const QString &Text) {
  return Text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         Text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
         Text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

bool IsPictureFormat(const QByteArray &Head) {
  IImageTools *Tools = ImageTools();
  if (!Tools)
    return false;
  QByteArray Copy = Head;
  QBuffer Stream(&Copy);
  Stream.open(QIODevice::ReadOnly);
  return Tools->GetImageFormat(Stream) != ifUnknown;
}

// The column header. Qt's own style option asks whether the neighbouring columns are selected, and that question
// walks every row of a column: it is left out here, so a header over millions of rows paints at once.
class TGridHeader : public QHeaderView {
public:
  explicit TGridHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent) {}
  QSize sizeHint() const override;

protected:
  void initStyleOptionForIndex(QStyleOptionHeader *Option, int LogicalIndex) const override {
    initStyleOption(Option);
    Option->section = LogicalIndex;
    Option->text = model() ? model()->headerData(LogicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    Option->textAlignment = defaultAlignment();
    Option->iconAlignment = Qt::AlignVCenter;
    Option->orientation = orientation();
    if (isSortIndicatorShown() && sortIndicatorSection() == LogicalIndex)
      Option->sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                        : QStyleOptionHeader::SortUp;
    const int Visual = visualIndex(LogicalIndex);
    const int Count = count();
    Option->position = Count == 1       ? QStyleOptionHeader::OnlyOneSection
                       : Visual == 0     ? QStyleOptionHeader::Beginning
                       : Visual == Count - 1 ? QStyleOptionHeader::End
                                             : QStyleOptionHeader::Middle;
    Option->selectedPosition = QStyleOptionHeader::NotAdjacent;
    if (window()->isActiveWindow())
      Option->state |= QStyle::State_Active;
    if (sectionsClickable())
      Option->state |= QStyle::State_Raised;
  }
};

// The height of the column header. The table view asks for it whenever the columns change, and Qt's answer
// measures the labels of up to 200 sections each time; labels of one line of Latin text are all as high as
// one line, so that height is measured once for the header's font and style, the way Qt measures a label.
// Other labels (empty ones, line breaks, other scripts that may come from a taller font) are measured by Qt.
QSize TGridHeader::sizeHint() const {
  const int Count = count();
  if (Count == 0 || !model() || Count > 1000)
    return QHeaderView::sizeHint();
  for (int Section = 0; Section < Count; ++Section) {
    const QString Label = model()->headerData(Section, orientation(), Qt::DisplayRole).toString();
    if (Label.isEmpty())
      return QHeaderView::sizeHint();
    for (const QChar Char : Label)
      if (Char.unicode() < 0x20 || Char.unicode() >= 0x0300)
        return QHeaderView::sizeHint();
  }
  // Shared by all grids: a new grid's header would otherwise measure it again before its first rows.
  struct TLineHeight {
    QFont Font;
    const QStyle *Style;
    const QMetaObject *StyleClass;
    bool Sorting;
    int Height;
  };
  static std::vector<TLineHeight> Known;
  for (const TLineHeight &Item : Known)
    if (Item.Style == style() && Item.StyleClass == style()->metaObject() && Item.Sorting == isSortIndicatorShown() && Item.Font == font())
      return QSize(length(), Item.Height);
  {
    QStyleOptionHeader Option;
    initStyleOption(&Option);
    Option.section = 0;
    QFont Bold = font();
    Bold.setBold(true);
    Option.fontMetrics = QFontMetrics(Bold);
    Option.text = QStringLiteral("W");
    if (isSortIndicatorShown())
      Option.sortIndicator = QStyleOptionHeader::SortDown;
    if (Known.size() >= 8)
      Known.erase(Known.begin());
    Known.push_back({font(), style(), style()->metaObject(), isSortIndicatorShown(),
                     style()->sizeFromContents(QStyle::CT_HeaderSection, &Option, QSize(), this).height()});
  }
  return QSize(length(), Known.back().Height);
}

// The row header: a narrow strip of fixed width. Qt's own size hint measures the contents of many sections
// whenever the rows change, only to be bounded by the fixed width: the width is answered directly.
class TGridRowHeader : public QHeaderView {
public:
  explicit TGridRowHeader(QWidget *Parent) : QHeaderView(Qt::Vertical, Parent) {}
  QSize sizeHint() const override { return QSize(std::max(minimumWidth(), 1), defaultSectionSize()); }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TColumnWidths

void TColumnWidths::Clear() {
  FItems.clear();
  FUpdated = true;
}

void TColumnWidths::SetWidths(int Index, int Value) {
  if (Index >= 0 && Index < FItems.size())
    FItems[Index].second = Value;
}

int TColumnWidths::IndexOf(const QString &Name) const {
  for (qsizetype Index = 0; Index < FItems.size(); ++Index)
    if (FItems[Index].first.compare(Name, Qt::CaseInsensitive) == 0)
      return int(Index);
  return -1;
}

int TColumnWidths::GetWidthsByName(const QString &Name) const {
  const int Index = IndexOf(Name);
  return Index < 0 ? 0 : FItems[Index].second;
}

void TColumnWidths::SetWidthsByName(const QString &Name, int Value) {
  const int Index = IndexOf(Name);
  if (Index < 0)
    FItems.append({Name, Value});
  else
    FItems[Index].second = Value;
  FUpdated = true;
}

void TColumnWidths::UpdateWidth(const QString &Name, int Value) {
  const int Index = IndexOf(Name);
  if (Index < 0 || Value > FItems[Index].second)
    SetWidthsByName(Name, Value);
}

// ---------------------------------------------------------------------------------------------------------
// TOrloGridModel

class TOrloGridModel::TLink : public TDataLink {
public:
  explicit TLink(TOrloGridModel *Model) : FModel(Model) {}

protected:
  void ActiveChanged() override { FModel->RebuildColumns(); }
  void LayoutChanged() override { FModel->RebuildColumns(); }
  void DataSetChanged() override {
    if (!FModel->FReading)
      FModel->Reset();
  }
  void DataSetScrolled(int) override {
    if (!FModel->FReading)
      FModel->SyncToDataSetCursor();
  }
  void RecordChanged(TField *) override {
    if (!FModel->FReading)
      FModel->SyncToDataSetCursor();
  }

private:
  TOrloGridModel *FModel;
};

TOrloGridModel::TOrloGridModel(QObject *Parent)
    : QAbstractTableModel(Parent), FLink(std::make_unique<TLink>(this)), FWindowSize(DataPageSize) {}

TOrloGridModel::~TOrloGridModel() {
  FDestroying = true;
  FLink->SetDataSource(nullptr);
}

TDataSource *TOrloGridModel::DataSource() const { return FLink->DataSource(); }

TDataSet *TOrloGridModel::DataSet() const { return FLink->DataSet(); }

void TOrloGridModel::SetDataSource(TDataSource *Value) {
  FWindowReads = 0;
  const quint64 Before = FRebuilds;
  FLink->SetDataSource(Value);
  // The link rebuilds when the dataset's state changes with it; otherwise the rows are read here.
  if (FRebuilds == Before)
    RebuildColumns();
}

void TOrloGridModel::SetWindowCapacity(int Value) {
  FWindowCapacity = std::max(4, Value);
  Evict();
}

void TOrloGridModel::SetNullText(const QString &Value) {
  if (FNullText == Value)
    return;
  FNullText = Value;
  AllCellsChanged();
}

void TOrloGridModel::AllCellsChanged() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TOrloGridModel::BlockRowCount(qint64 Total) const {
  return int(std::clamp<qint64>(Total - FBlockStart, 0, FBlockRows));
}

void TOrloGridModel::SetBlockStart(qint64 Value) {
  Value = std::clamp<qint64>(Value, 0, std::max<qint64>(0, FRowCount - FBlockRows));
  if (Value == FBlockStart)
    return;
  beginResetModel();
  FBlockStart = Value;
  endResetModel();
}

void TOrloGridModel::SetBlockRows(int Value) {
  Value = std::max(64, Value);
  if (Value == FBlockRows)
    return;
  beginResetModel();
  FBlockRows = Value;
  FBlockStart = std::clamp<qint64>(FBlockStart, 0, std::max<qint64>(0, FRowCount - FBlockRows));
  endResetModel();
}

void TOrloGridModel::SetShowImages(bool Value) {
  if (FShowImages == Value)
    return;
  FShowImages = Value;
  Reset();
}

void TOrloGridModel::UpdateWindowSize() {
  FWindowSize = DataPageSize;
  if (FSQLDataSet)
    if (auto *Recs = dynamic_cast<TDLBufferedData *>(FSQLDataSet->Recs()))
      FWindowSize = std::max<qint64>(1, Recs->Limit());
}

bool TOrloGridModel::EndKnown() const {
  if (FSQLDataSet)
    return FSQLDataSet->EofReached();
  return FEndSeen;
}

qint64 TOrloGridModel::KnownRowCount() const {
  if (FSQLDataSet && FSQLDataSet->Active())
    return std::max<qint64>(0, FSQLDataSet->LastRecNo());
  qint64 Count = 0;
  if (!FWindows.empty()) {
    const auto &Last = *FWindows.rbegin();
    Count = Last.first * WindowSize() + qint64(Last.second.Rows.size());
  }
  return Count;
}

void TOrloGridModel::RebuildColumns() {
  if (FDestroying)
    return;
  ++FRebuilds;
  emit ColumnsRebuilding();
  beginResetModel();
  FColumns.clear();
  FDeclared.clear();
  FWindows.clear();
  FRowCount = 0;
  FBlockStart = 0;
  FTargetRow = -1;
  FEndSeen = false;
  QObject::disconnect(FCountConnection);
  TDataSet *Data = DataSet();
  FSQLDataSet = qobject_cast<TDLSQLDataSet *>(Data);
  UpdateWindowSize();
  if (FSQLDataSet)
    FCountConnection = connect(FSQLDataSet, &TDLSQLDataSet::RecordCountArrived, this, &TOrloGridModel::OnCountArrived);
  if (Data && Data->Active()) {
    for (int Index = 0; Index < Data->FieldCount(); ++Index)
      if (Data->Fields()[Index]->Visible())
        FColumns.append(Data->Fields()[Index]);
    FDeclared.clear();
    for (TField *Field : std::as_const(FColumns))
      FDeclared.append(FSQLDataSet && !FSQLDataSet->GetDeclaredType(Field).isEmpty());
    if (FSQLDataSet)
      StoreContainerWindow(FirstRows);
    else
      StoreRowsByCursor();
    FRowCount = EndKnown() ? KnownRowCount() : KnownRowCount() + WindowSize();
  }
  endResetModel();
  emit TotalRowCountChanged();
  emit ColumnsRebuilt();
  // A dataset opened again (a refresh that found its record again) keeps its record the current row.
  if (Data && Data->Active())
    if (const qint64 Row = Data->RecNo() - 1; Row >= 0 && Row < FRowCount)
      emit DataSetCursorMoved(Row);
}

void TOrloGridModel::Reset() {
  TDataSet *Data = DataSet();
  if (!Data || !Data->Active()) {
    RebuildColumns();
    return;
  }
  QList<TField *> Visible;
  for (int Index = 0; Index < Data->FieldCount(); ++Index)
    if (Data->Fields()[Index]->Visible())
      Visible.append(Data->Fields()[Index]);
  if (Visible != FColumns) {
    RebuildColumns();
    return;
  }
  beginResetModel();
  FWindows.clear();
  FTargetRow = -1;
  FEndSeen = false;
  UpdateWindowSize();
  if (FSQLDataSet)
    StoreContainerWindow(FirstRows);
  else
    StoreRowsByCursor();
  FRowCount = EndKnown() ? KnownRowCount() : KnownRowCount() + WindowSize();
  // The block stays where it was as far as the rows allow: the view keeps its place.
  FBlockStart = std::clamp<qint64>(FBlockStart, 0, std::max<qint64>(0, FRowCount - FBlockRows));
  endResetModel();
  emit TotalRowCountChanged();
  if (const qint64 Row = Data->RecNo() - 1; Row >= 0 && Row < FRowCount)
    emit DataSetCursorMoved(Row);
}

void TOrloGridModel::ReadRecord(TRecordBuffer *Buffer, TRow &Row) const {
  auto *Record = dynamic_cast<TDLRecData *>(Buffer);
  auto *SQLRecord = dynamic_cast<TDLSQLiteRecData *>(Buffer);
  Row.assign(size_t(FColumns.size()), TCell());
  if (!Record)
    return;
  for (qsizetype Column = 0; Column < FColumns.size(); ++Column) {
    TField *Field = FColumns[Column];
    TCell &Cell = Row[size_t(Column)];
    try {
      if (IsRecNoField(Field)) {
        Cell.Text = QString::number(Record->Index());
        continue;
      }
      if (!SQLRecord) {
        Cell.Kind = Record->GetHasData(Field) ? TCellKind::Text : TCellKind::Null;
        continue;
      }
      const QVariant Value = SQLRecord->GetActualValue(Field);
      const TFieldType Type = Field->DataType();
      if (Value.isNull()) {
        // A value that exists but was left out of the window (too large) is a BLOB, not a NULL.
        Cell.Kind = IsBlobType(Type) && SQLRecord->GetHasData(Field) ? TCellKind::Blob : TCellKind::Null;
        continue;
      }
      if (FDeclared.value(Column))
        Cell.Suspicious = SQLRecord->IsSuspicious(Field);
      if (IsBlobType(Type)) {
        const QByteArray Bytes =
            Value.typeId() == QMetaType::QByteArray ? Value.toByteArray() : Value.toString().toUtf8();
        Cell.Kind = TCellKind::Blob;
        if (FShowImages && Bytes.size() <= MaxBlobSize() && IsPictureFormat(Bytes.left(SniffBytes))) {
          Cell.Kind = TCellKind::Picture;
          Cell.Picture = Bytes;
        }
        continue;
      }
      if (Value.typeId() == QMetaType::QByteArray) {
        // A BLOB in a column of another type (an expression of a query, a column without a type) is a BLOB too.
        if (Type == ftGuid && Value.toByteArray().size() == 16)
          Cell.Text = BytesToGUID(Value.toByteArray()).ToString();
        else
          Cell.Kind = TCellKind::Blob;
        continue;
      }
      Cell.Text = StoredValueText(Value, Field);
    } catch (const Exception &) {
      Cell = TCell();
    }
  }
}

void TOrloGridModel::StoreContainerWindow(qint64 MaxRows) {
  auto *Recs = FSQLDataSet ? dynamic_cast<TDLBufferedData *>(FSQLDataSet->Recs()) : nullptr;
  FContainerPartial = false;
  if (!Recs)
    return;
  const qint64 Size = WindowSize();
  const qint64 First = Recs->Offset();
  qint64 Count = Recs->LoadedCount();
  if (MaxRows >= 0 && MaxRows < Count) {
    // The rest of the window is taken on the next turn of the event loop, while the container still holds it.
    Count = MaxRows;
    FContainerPartial = true;
    FPartialOffset = First;
    FPartialReads = FWindowReads;
    ScheduleStep();
  }
  for (qint64 Position = First; Position < First + Count; ++Position) {
    if (!Recs->InWindow(Position))
      break;
    TWindow &Window = FWindows[Position / Size];
    Window.Used = ++FUseCounter;
    const size_t Slot = size_t(Position % Size);
    if (Window.Rows.size() <= Slot)
      Window.Rows.resize(Slot + 1);
    ReadRecord(Recs->GetItems(Position), Window.Rows[Slot]);
  }
  Evict();
}

void TOrloGridModel::StoreRowsByCursor() {
  TDataSet *Data = DataSet();
  if (!Data || Data->State() != dsBrowse || Data->IsEmpty()) {
    FEndSeen = true;
    return;
  }
  FReading = true;
  const TBookmark Position = Data->GetBookmark();
  Data->DisableControls();
  try {
    const qint64 Size = WindowSize();
    qint64 RowIndex = 0;
    Data->First();
    while (!Data->Eof()) {
      TWindow &Window = FWindows[RowIndex / Size];
      TRow Row(size_t(FColumns.size()));
      for (qsizetype Column = 0; Column < FColumns.size(); ++Column) {
        TField *Field = FColumns[Column];
        TCell &Cell = Row[size_t(Column)];
        if (Field->IsNull()) {
          Cell.Kind = IsBlobType(Field->DataType()) ? TCellKind::Blob : TCellKind::Null;
          if (Cell.Kind == TCellKind::Blob && !IsRecNoField(Field))
            Cell.Kind = TCellKind::Null;
        } else if (IsBlobType(Field->DataType())) {
          Cell.Kind = TCellKind::Blob;
        } else {
          Cell.Text = Field->DisplayText();
        }
      }
      Window.Rows.push_back(std::move(Row));
      ++RowIndex;
      Data->Next();
    }
    if (!Position.isEmpty())
      Data->GotoBookmark(Position);
  } catch (...) {
    Data->EnableControls();
    FReading = false;
    throw;
  }
  Data->EnableControls();
  FReading = false;
  FEndSeen = true;
}

void TOrloGridModel::Evict() {
  while (int(FWindows.size()) > FWindowCapacity) {
    auto Oldest = FWindows.begin();
    for (auto It = FWindows.begin(); It != FWindows.end(); ++It)
      if (It->second.Used < Oldest->second.Used)
        Oldest = It;
    FWindows.erase(Oldest);
  }
}

void TOrloGridModel::UpdateRowCount() {
  const qint64 Known = KnownRowCount();
  const qint64 Wanted = EndKnown() ? Known : Known + WindowSize();
  if (Wanted == FRowCount)
    return;
  if (FBlockStart > 0 && FBlockStart > std::max<qint64>(0, Wanted - FBlockRows)) {
    // Fewer rows than the block's place allows: the block moves back, which resets the model.
    beginResetModel();
    FRowCount = Wanted;
    FBlockStart = std::max<qint64>(0, Wanted - FBlockRows);
    endResetModel();
    emit TotalRowCountChanged();
      return;
  }
  const qint64 OldTotal = FRowCount;
  const int Old = rowCount();
  const int New = BlockRowCount(Wanted);
  FRowCount = Wanted;
  if (New > Old) {
    // The count is stored before the rows are announced, so undo it for the moment of the announcement.
    FRowCount = OldTotal;
    beginInsertRows(QModelIndex(), Old, New - 1);
    FRowCount = Wanted;
    endInsertRows();
  } else if (New < Old) {
    FRowCount = OldTotal;
    beginRemoveRows(QModelIndex(), New, Old - 1);
    FRowCount = Wanted;
    endRemoveRows();
  }
  emit TotalRowCountChanged();
}

void TOrloGridModel::OnCountArrived() {
  UpdateRowCount();
  if (FTargetRow == LastRowWish)
    FTargetRow = std::max<qint64>(0, KnownRowCount() - 1);
  ScheduleStep();
}

void TOrloGridModel::ReadWindow(qint64 WindowIndex) {
  const qint64 Size = WindowSize();
  auto *Recs = dynamic_cast<TDLBufferedData *>(FSQLDataSet->Recs());
  if (!Recs) {
    FTargetRow = -1;
    return;
  }
  FReading = true;
  try {
    // The container's window is placed on the window wished, exactly as its own moves place it.
    Recs->SetOffset(WindowIndex * Size);
    FSQLDataSet->LoadRecords(WindowIndex * Size, Size);
    if (Recs->LoadedCount() > 0)
      Recs->SetLastRecNo(std::max(Recs->LastRecNo(), Recs->Offset() + Recs->LoadedCount()));
  } catch (...) {
    FReading = false;
    FTargetRow = -1;
    throw;
  }
  FReading = false;
  ++FWindowReads;
  StoreContainerWindow();
  // A view repaints whenever rows are added: while windows stream in, the count grows a few times a second.
  if (EndKnown() || !FRowCountClock.isValid() || FRowCountClock.elapsed() >= 100) {
    FRowCountClock.start();
    UpdateRowCount();
  }
  const qint64 First = WindowIndex * Size;
  const qint64 Last = std::min(First + Size, KnownRowCount()) - 1;
  // Only the part of the window inside the block concerns the item model.
  const qint64 From = std::max(First, FBlockStart);
  const qint64 To = std::min<qint64>(Last, FBlockStart + rowCount() - 1);
  if (To >= From && columnCount() > 0)
    emit dataChanged(index(int(From - FBlockStart), 0), index(int(To - FBlockStart), columnCount() - 1));
  emit RowsArrived(First, Last);
}

bool TOrloGridModel::IsRowLoaded(qint64 Row) const {
  const qint64 Size = WindowSize();
  const auto It = FWindows.find(Row / Size);
  return It != FWindows.end() && size_t(Row % Size) < It->second.Rows.size() &&
         !It->second.Rows[size_t(Row % Size)].empty();
}

void TOrloGridModel::RequestRow(qint64 Row) {
  if (Row < 0 || !FSQLDataSet || !FSQLDataSet->Active())
    return;
  // The walk to the end goes on whatever rows are drawn meanwhile; only `EndLastRowWish` stops it.
  if (FTargetRow == LastRowWish)
    return;
  if (IsRowLoaded(Row))
    return;
  FTargetRow = Row;
  ScheduleStep();
}

void TOrloGridModel::EndLastRowWish() {
  if (FTargetRow == LastRowWish)
    FTargetRow = -1;
}

void TOrloGridModel::RequestLastRow() {
  if (!FSQLDataSet || !FSQLDataSet->Active())
    return;
  FTargetRow = EndKnown() ? std::max<qint64>(0, KnownRowCount() - 1) : LastRowWish;
  ScheduleStep();
}

void TOrloGridModel::ScheduleStep() {
  if (FStepQueued || (FTargetRow < 0 && !FContainerPartial))
    return;
  FStepQueued = true;
  PostAfterPaint(this, [this] {
    FStepQueued = false;
    if (Step()) {
      ScheduleStep();
    } else {
      UpdateRowCount();
      emit WishMet();
    }
  });
}

bool TOrloGridModel::Step() {
  if (FContainerPartial) {
    auto *Recs = FSQLDataSet ? dynamic_cast<TDLBufferedData *>(FSQLDataSet->Recs()) : nullptr;
    const bool Same = Recs && FSQLDataSet->Active() && Recs->Offset() == FPartialOffset && FWindowReads == FPartialReads;
    FContainerPartial = false;
    if (Same) {
      // Only the rows taken now changed: the first ones, painted already, are not painted again.
      StoreContainerWindow();
      const int First = std::max(0, ModelRow(FPartialOffset + FirstRows));
      const int Last = std::min(rowCount(), ModelRow(FPartialOffset + Recs->LoadedCount() - 1) + 1) - 1;
      if (ModelRow(FPartialOffset + FirstRows) < 0 || Last < First || columnCount() == 0)
        AllCellsChanged();
      else
        emit dataChanged(index(First, 0), index(Last, columnCount() - 1));
      return FTargetRow >= 0 && !IsRowLoaded(FTargetRow);
    }
  }
  if (FTargetRow < 0)
    return false;
  if (!FSQLDataSet || !FSQLDataSet->Active() || FReading) {
    FTargetRow = -1;
    return false;
  }
  const qint64 Size = WindowSize();
  if (FTargetRow == LastRowWish) {
    if (!EndKnown() && CanReadEndAtOnce()) {
      ReadLastWindow();
    } else if (!EndKnown()) {
      // Onward from the last window held: the end of such a result is found only by reading up to it.
      const qint64 Next = FWindows.empty() ? 0 : FWindows.rbegin()->first + 1;
      ReadWindow(Next);
      return true;
    }
    FTargetRow = std::max<qint64>(0, KnownRowCount() - 1);
  }
  if (EndKnown() && FTargetRow >= KnownRowCount())
    FTargetRow = std::max<qint64>(0, KnownRowCount() - 1);
  if (KnownRowCount() == 0 && EndKnown()) {
    FTargetRow = -1;
    return false;
  }
  if (IsRowLoaded(FTargetRow)) {
    FTargetRow = -1;
    return false;
  }
  // The window of the wished row is read at once, wherever it lies among the rows seen or counted; past the
  // rows seen of a result whose end is unknown, the next window not seen is read.
  qint64 Next = FTargetRow / Size;
  if (!EndKnown() && Next * Size > KnownRowCount())
    Next = KnownRowCount() / Size;
  ReadWindow(Next);
  // A read that found the end before the wished row ends the wish at the last row.
  if (EndKnown() && FTargetRow >= KnownRowCount())
    FTargetRow = std::max<qint64>(0, KnownRowCount() - 1);
  // The wished window read and the row still missing (rows deleted meanwhile): the wish ends.
  if (IsRowLoaded(FTargetRow) || Next == FTargetRow / Size) {
    FTargetRow = -1;
    return false;
  }
  return true;
}

bool TOrloGridModel::CanReadEndAtOnce() const {
  // Rows read in key order are counted and their last window read from the end of that order.
  return FSQLDataSet && !FSQLDataSet->KeyColumn().isEmpty() && FSQLDataSet->OrderClause().isEmpty();
}

void TOrloGridModel::ReadLastWindow() {
  FReading = true;
  try {
    FSQLDataSet->ReadToEnd();
  } catch (...) {
    FReading = false;
    FTargetRow = -1;
    throw;
  }
  FReading = false;
  ++FWindowReads;
  StoreContainerWindow();
  UpdateRowCount();
  auto *Recs = dynamic_cast<TDLBufferedData *>(FSQLDataSet->Recs());
  if (!Recs || Recs->LoadedCount() == 0)
    return;
  const qint64 First = Recs->Offset();
  const qint64 Last = First + Recs->LoadedCount() - 1;
  const qint64 From = std::max(First, FBlockStart);
  const qint64 To = std::min<qint64>(Last, FBlockStart + rowCount() - 1);
  if (To >= From && columnCount() > 0)
    emit dataChanged(index(int(From - FBlockStart), 0), index(int(To - FBlockStart), columnCount() - 1));
  emit RowsArrived(First, Last);
}

bool TOrloGridModel::SyncCursor(qint64 Row, bool Jump) {
  TDataSet *Data = DataSet();
  if (!Data || !Data->Active() || Row < 0 || !IsRowLoaded(Row) || Data->State() != dsBrowse)
    return false;
  if (Data->RecNo() == Row + 1)
    return true;
  if (FSQLDataSet && !Jump) {
    auto *Recs = dynamic_cast<TDLBufferedData *>(FSQLDataSet->Recs());
    // Only a record in the dataset's window, or in its first window, is reached without a jump.
    if (!Recs || (!Recs->InWindow(Row) && Row >= WindowSize()))
      return false;
  }
  FReading = true;
  try {
    Data->SetRecNo(Row + 1);
  } catch (...) {
    FReading = false;
    throw;
  }
  FReading = false;
  return Data->RecNo() == Row + 1;
}

void TOrloGridModel::SyncToDataSetCursor() {
  TDataSet *Data = DataSet();
  if (!Data || !Data->Active())
    return;
  if (FSQLDataSet) {
    // The dataset's own moves bring their window in: take it, and the current record's edits.
    const qint64 Before = KnownRowCount();
    StoreContainerWindow();
    if (TDLRecData *Current = FSQLDataSet->ActiveRecData()) {
      const qint64 Row = FSQLDataSet->RecNo() - 1;
      const qint64 Size = WindowSize();
      if (Row >= 0 && FWindows.count(Row / Size)) {
        TWindow &Window = FWindows[Row / Size];
        if (Window.Rows.size() > size_t(Row % Size))
          ReadRecord(Current, Window.Rows[size_t(Row % Size)]);
      }
    }
    if (KnownRowCount() != Before || EndKnown())
      UpdateRowCount();
  }
  AllCellsChanged();
  if (const qint64 Row = Data->RecNo() - 1; Row >= 0 && Row < FRowCount)
    emit DataSetCursorMoved(Row);
}

const TOrloGridModel::TCell *TOrloGridModel::Cell(qint64 Row, int Column) const {
  const qint64 Size = WindowSize();
  const auto It = FWindows.find(Row / Size);
  if (It == FWindows.end() || size_t(Row % Size) >= It->second.Rows.size())
    return nullptr;
  const TRow &Cells = It->second.Rows[size_t(Row % Size)];
  if (size_t(Column) >= Cells.size())
    return nullptr;
  const_cast<TWindow &>(It->second).Used = ++FUseCounter;
  return &Cells[size_t(Column)];
}

int TOrloGridModel::rowCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : BlockRowCount(FRowCount);
}

int TOrloGridModel::columnCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TOrloGridModel::data(const QModelIndex &Index, int Role) const {
  if (!Index.isValid())
    return QVariant();
  const TCell *Found = Cell(RecordRow(Index.row()), Index.column());
  if (!Found) {
    if (Role == Qt::DisplayRole)
      const_cast<TOrloGridModel *>(this)->RequestRow(RecordRow(Index.row()));
    return Role == LoadedRole ? QVariant(false) : QVariant();
  }
  switch (Role) {
  case Qt::DisplayRole:
    if (Found->Kind == TCellKind::Null)
      return FNullText;
    if (Found->Kind == TCellKind::Blob)
      return QStringLiteral("(blob)");
    if (Found->Kind == TCellKind::Picture)
      return QString();
    return CutDisplayText(Found->Text);
  case Qt::EditRole:
  case FullTextRole:
    return Found->Kind == TCellKind::Text ? Found->Text : QString();
  case CellKindRole:
    return int(Found->Kind);
  case SuspiciousRole:
    return Found->Suspicious;
  case PictureRole:
    return Found->Picture;
  case LoadedRole:
    return true;
  case Qt::TextAlignmentRole:
    if (Found->Kind == TCellKind::Null || Found->Kind == TCellKind::Blob)
      return int(Qt::AlignCenter);
    return QVariant();
  default:
    return QVariant();
  }
}

QVariant TOrloGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole)
    return QVariant();
  if (Orientation == Qt::Vertical)
    return QVariant();
  const TField *Field = FColumns.value(Section);
  return Field ? Field->DisplayLabel() : QVariant();
}

Qt::ItemFlags TOrloGridModel::flags(const QModelIndex &Index) const {
  if (!Index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags Result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TField *Field = FColumns.value(Index.column());
  const TDataSet *Data = DataSet();
  if (FEditable && Field && Data && Data->CanModify() && !Field->ReadOnly() && !Field->Calculated() &&
      !IsBlobType(Field->DataType()) && IsRowLoaded(RecordRow(Index.row())))
    Result |= Qt::ItemIsEditable;
  return Result;
}

bool TOrloGridModel::setData(const QModelIndex &Index, const QVariant &Value, int Role) {
  if (Role != Qt::EditRole || !Index.isValid() || !(flags(Index) & Qt::ItemIsEditable))
    return false;
  TField *Field = FColumns.value(Index.column());
  TDataSet *Data = DataSet();
  const qint64 Row = RecordRow(Index.row());
  // An editor left without a change writes nothing: a NULL stays NULL rather than becoming an empty text.
  if (const TCell *Shown = Cell(Row, Index.column()))
    if ((Shown->Kind == TCellKind::Null && Value.toString().isEmpty()) ||
        (Shown->Kind == TCellKind::Text && Shown->Text == Value.toString()))
      return true;
  if (!SyncCursor(Row)) {
    // An edit is the user's own request: the record is fetched even when that costs a read of its window.
    FReading = true;
    try {
      Data->SetRecNo(Row + 1);
    } catch (...) {
      FReading = false;
      throw;
    }
    FReading = false;
    if (Data->RecNo() != Row + 1)
      return false;
  }
  FReading = true;
  try {
    Data->Edit();
    const QString Text = Value.toString();
    if (Text.isEmpty() && !IsTextType(Field->DataType()))
      Field->Clear();
    else
      Field->SetAsString(Text);
    Data->Post();
  } catch (...) {
    Data->Cancel();
    FReading = false;
    throw;
  }
  FReading = false;
  const qint64 Size = WindowSize();
  if (TDLRecData *Current = FSQLDataSet ? FSQLDataSet->ActiveRecData() : nullptr)
    if (auto It = FWindows.find(Row / Size); It != FWindows.end() && It->second.Rows.size() > size_t(Row % Size))
      ReadRecord(Current, It->second.Rows[size_t(Row % Size)]);
  if (!FSQLDataSet)
    Reset();
  if (const int At = ModelRow(Row); At >= 0)
    emit dataChanged(index(At, 0), index(At, columnCount() - 1));
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// TOrloGridDelegate

TOrloGridDelegate::TOrloGridDelegate(TOrloDBGridDX *Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

QImage TOrloGridDelegate::DecodeThumbnail(const QByteArray &Bytes, const QSize &Bounds) {
  if (Bytes.isEmpty() || Bounds.isEmpty())
    return QImage();
  QByteArray Copy = Bytes;
  QBuffer Stream(&Copy);
  Stream.open(QIODevice::ReadOnly);
  QImageReader Reader(&Stream);
  Reader.setAllocationLimit(256);
  const QSize Size = Reader.size();
  // The declared size is checked before anything is decoded: a few bytes can declare a giant picture.
  if (!Size.isValid() || Size.isEmpty() || qint64(Size.width()) * Size.height() > 64LL * 1024 * 1024)
    return QImage();
  Reader.setScaledSize(Size.scaled(Bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  return Reader.read();
}

void TOrloGridDelegate::DrawCellText(QPainter *Painter, const QStyleOptionViewItem &Opt, TCellKind Kind,
                                     QString Text) const {
  if (Text.isEmpty())
    return;
  const bool Selected = Opt.state & QStyle::State_Selected;
  const QPalette::ColorGroup Group = !(Opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (Opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                           : QPalette::Inactive;
  const QColor Color = Opt.palette.color(Group, Selected ? QPalette::HighlightedText : QPalette::Text);
  const QRect Area = Opt.rect.adjusted(3, 0, -3, 0);
  Qt::Alignment Alignment = Kind == TCellKind::Null || Kind == TCellKind::Blob
                                ? Qt::Alignment(Qt::AlignCenter)
                                : (Opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
  if (!FGrid->CellAutoHeight()) {
    const qsizetype Break = LineBreakAt(Text);
    if (Break >= 0)
      Text.truncate(Break);
    // The option's metrics are those of its font (an underline for links changes no width).
    if (DrawPlainText(Painter, Opt.font, Opt.fontMetrics, Area, Alignment, Text, Color))
      return;
  }
  Painter->save();
  Painter->setFont(Opt.font);
  Painter->setPen(Color);
  if (FGrid->CellAutoHeight())
    Painter->drawText(Area, int(Alignment) | Qt::TextWordWrap, Text);
  else
    Painter->drawText(Area, int(Alignment) | Qt::TextSingleLine,
                      Opt.fontMetrics.elidedText(Text, Qt::ElideRight, Area.width()));
  Painter->restore();
}

void TOrloGridDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const {
  // The model gives a cell its text, its kind and, for NULL and BLOB labels, its alignment, and no fonts,
  // colours, icons or check states: those roles are read together here instead of through the style option's
  // own round of every role.
  std::array<QModelRoleData, 4> Roles = {QModelRoleData(Qt::DisplayRole), QModelRoleData(TOrloGridModel::CellKindRole),
                                         QModelRoleData(Qt::TextAlignmentRole),
                                         QModelRoleData(TOrloGridModel::SuspiciousRole)};
  Index.multiData(Roles);
  const auto Kind = TCellKind(Roles[1].data().toInt());
  // Most cells are neither selected, nor flagged, nor links: they are drawn from the option as given, which
  // spares a copy of it (its palette, font and locale) for every cell.
  if (Kind != TCellKind::Picture && Roles[1].data().isValid() &&
      !(Option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) &&
      !(Option.features & QStyleOptionViewItem::Alternate) &&
      !(FGrid->HighlightSuspiciousValues() && Roles[3].data().toBool())) {
    const QString Text = Roles[0].data().isValid() ? Roles[0].data().toString() : QString();
    if (!(FGrid->ShowHyperlinks() && Kind == TCellKind::Text && LooksLikeLink(Text))) {
      if (FGrid->AlternateRowColor())
        Painter->fillRect(Option.rect, (FGrid->GridModel()->RecordRow(Index.row()) % 2) ? FGrid->OddRowColor()
                                                                                         : FGrid->EvenRowColor());
      if (!Text.isEmpty()) {
        if (Roles[2].data().isValid() && Option.displayAlignment != Qt::Alignment(Roles[2].data().toInt())) {
          QStyleOptionViewItem Aligned(Option);
          Aligned.displayAlignment = Qt::Alignment(Roles[2].data().toInt());
          DrawCellText(Painter, Aligned, Kind, Text);
        } else {
          DrawCellText(Painter, Option, Kind, Text);
        }
      }
      if (FGrid->AdjustColumnByText() && Kind == TCellKind::Text)
        FGrid->AdjustColumnWidth(Index.column(), Text);
      if (Option.state & QStyle::State_HasFocus)
        DrawFocusFrame(Painter, Option.rect);
      return;
    }
  }
  QStyleOptionViewItem Opt(Option);
  if (Kind == TCellKind::Picture || !Roles[1].data().isValid()) {
    initStyleOption(&Opt, Index);
  } else {
    Opt.index = Index;
    Opt.backgroundBrush = QBrush();
    if (Roles[0].data().isValid()) {
      Opt.features |= QStyleOptionViewItem::HasDisplay;
      Opt.text = Roles[0].data().toString();
    }
    if (Roles[2].data().isValid())
      Opt.displayAlignment = Qt::Alignment(Roles[2].data().toInt());
  }
  const bool Focused = Opt.state & QStyle::State_HasFocus;
  Opt.state &= ~QStyle::State_HasFocus;
  const bool Selected = Opt.state & QStyle::State_Selected;
  if (!Selected && FGrid->AlternateRowColor()) {
    Opt.backgroundBrush = (FGrid->GridModel()->RecordRow(Index.row()) % 2) ? FGrid->OddRowColor() : FGrid->EvenRowColor();
  }
  if (!Selected && FGrid->HighlightSuspiciousValues() && Roles[3].data().toBool()) {
    const QPalette &Palette = Opt.palette;
    Opt.backgroundBrush = Palette.color(QPalette::Inactive, QPalette::Mid);
    Opt.palette.setColor(QPalette::Text, Palette.color(QPalette::Inactive, QPalette::Light));
  }
  if (FGrid->ShowHyperlinks() && Kind == TCellKind::Text && LooksLikeLink(Opt.text)) {
    Opt.font.setUnderline(true);
    Opt.palette.setColor(QPalette::Text, Opt.palette.color(QPalette::Link));
  }
  if (Kind == TCellKind::Picture) {
    Opt.text.clear();
    QStyle *Style = Opt.widget ? Opt.widget->style() : QApplication::style();
    Style->drawControl(QStyle::CE_ItemViewItem, &Opt, Painter, Opt.widget);
    const QByteArray Bytes = Index.data(TOrloGridModel::PictureRole).toByteArray();
    const QRect Area = Opt.rect.adjusted(1, 1, -1, -1);
    const QByteArray Key = Bytes.left(256) + QByteArray::number(qHash(Bytes)) + QByteArray::number(Area.width()) +
                           'x' + QByteArray::number(Area.height());
    auto It = FThumbnails.find(Key);
    if (It == FThumbnails.end()) {
      if (FThumbnails.size() > 256)
        FThumbnails.clear();
      It = FThumbnails.insert(Key, DecodeThumbnail(Bytes, Area.size()));
    }
    if (!It->isNull()) {
      const QImage &Image = *It;
      const QPoint At(Area.x() + (Area.width() - Image.width()) / 2, Area.y() + (Area.height() - Image.height()) / 2);
      Painter->drawImage(At, Image);
    }
  } else {
    // The text is drawn here, elided on one line by the font's metrics: the style's own text layout costs
    // more than the rest of a cell, and a grid repaints many cells.
    QString Text = Opt.text;
    Opt.text.clear();
    if (!Selected && !(Opt.state & QStyle::State_MouseOver) && !(Opt.features & QStyleOptionViewItem::Alternate)) {
      // An unselected cell's panel is its background brush, filled here without a round through the style.
      if (Opt.backgroundBrush.style() != Qt::NoBrush)
        Painter->fillRect(Opt.rect, Opt.backgroundBrush);
    } else {
      QStyle *Style = Opt.widget ? Opt.widget->style() : QApplication::style();
      Style->drawPrimitive(QStyle::PE_PanelItemViewItem, &Opt, Painter, Opt.widget);
    }
    DrawCellText(Painter, Opt, Kind, Text);
  }
  if (FGrid->AdjustColumnByText() && Kind == TCellKind::Text)
    FGrid->AdjustColumnWidth(Index.column(), Index.data(Qt::DisplayRole).toString());
  if (Focused)
    DrawFocusFrame(Painter, Opt.rect);
}

void TOrloGridDelegate::DrawFocusFrame(QPainter *Painter, const QRect &Rect) {
  Painter->save();
  Painter->setRenderHint(QPainter::Antialiasing, false);
  Painter->setPen(QPen(Qt::black, 0));
  Painter->setBrush(Qt::NoBrush);
  Painter->drawRect(Rect.adjusted(0, 0, -1, -1));
  Painter->restore();
}

namespace {

// The raw font of a font, shared by all grids: looking it up asks the font database and opens a font engine,
// which would otherwise be paid again by every new grid before its first rows. A few fonts are kept.
QRawFont SharedRawFont(const QFont &Font) {
  static std::vector<std::pair<QFont, QRawFont>> Fonts;
  for (const auto &[Of, Raw] : Fonts)
    if (Of == Font)
      return Raw;
  if (Fonts.size() >= 8)
    Fonts.erase(Fonts.begin());
  Fonts.emplace_back(Font, QRawFont::fromFont(Font));
  return Fonts.back().second;
}

} // namespace

qreal TOrloGridDelegate::PlainTextWidth(const QFont &Font, const QString &Text) const {
  return PlainRun(Font, Text).Width;
}

const TOrloGridDelegate::TPlainRun &TOrloGridDelegate::PlainRun(const QFont &Font, const QString &Text) const {
  if (!FRawFont.isValid() || !(Font == FRawFontOf)) {
    FRawFontOf = Font;
    FRawFont = SharedRawFont(Font);
    FRuns.clear();
    FRunGlyphs = 0;
  }
  if (const auto Found = FRuns.constFind(Text.constData()); Found != FRuns.cend() && Found->Text.size() == Text.size())
    return *Found;
  // A string no one else holds (a text cut for drawing) is not kept: its address is gone after the cell.
  const bool Keep = !Text.isDetached();
  if (Keep && (FRunGlyphs > 32768 || FRuns.size() >= 8192)) {
    FRuns.clear();
    FRunGlyphs = 0;
  }
  TPlainRun &Entry = Keep ? FRuns[Text.constData()] : FScratchRun;
  Entry = TPlainRun();
  Entry.Text = Text;
  if (Text.size() > 256 || Font.underline() || Font.strikeOut() || Font.overline() || !FRawFont.isValid())
    return Entry;
  for (const QChar Char : Text)
    if (Char.unicode() < 0x20 || Char.unicode() >= 0x0300 || (Char.unicode() >= 0x7F && Char.unicode() < 0xA0))
      return Entry;
  const QList<quint32> Glyphs = FRawFont.glyphIndexesForString(Text);
  if (Glyphs.size() != Text.size() || Glyphs.contains(0u))
    return Entry;
  const QList<QPointF> Advances = FRawFont.advancesForGlyphIndexes(Glyphs, QRawFont::KernedAdvances);
  if (Advances.size() != Glyphs.size())
    return Entry;
  QList<QPointF> Positions(Glyphs.size());
  qreal At = 0;
  for (qsizetype Index = 0; Index < Glyphs.size(); ++Index) {
    Positions[Index] = QPointF(At, 0);
    At += Advances[Index].x();
  }
  Entry.Run.setRawFont(FRawFont);
  Entry.Run.setGlyphIndexes(Glyphs);
  Entry.Run.setPositions(Positions);
  Entry.Width = At;
  if (Keep)
    FRunGlyphs += Glyphs.size() + 1;
  return Entry;
}

bool TOrloGridDelegate::DrawPlainText(QPainter *Painter, const QFont &Font, const QFontMetrics &Metrics,
                                      const QRect &Area, Qt::Alignment Alignment, const QString &Text,
                                      const QColor &Color) const {
  // Most cells hold short Latin texts, and shaping them is most of the cost of drawing a grid: their glyphs
  // are looked up and placed by their advances instead. Anything else (other scripts, combining marks,
  // control characters, characters the font lacks, underlined links, scaled painting) takes the text layout.
  if (Painter->deviceTransform().type() > QTransform::TxTranslate)
    return false;
  const TPlainRun &Plain = PlainRun(Font, Text);
  if (Plain.Width < 0)
    return false;
  const int Advance = qCeil(Plain.Width);
  if (Advance > Area.width())
    return false;
  const int X = (Alignment & Qt::AlignRight)     ? Area.right() + 1 - Advance
                : (Alignment & Qt::AlignHCenter) ? Area.left() + (Area.width() - Advance) / 2
                                                 : Area.left();
  // Only the pen's colour matters to a glyph run; the pen is put back as it was, without a saved state.
  const QPen Pen = Painter->pen();
  const bool OtherPen = Pen.color() != Color || Pen.style() != Qt::SolidLine || Pen.brush().style() != Qt::SolidPattern;
  if (OtherPen)
    Painter->setPen(Color);
  Painter->drawGlyphRun(QPointF(X, Area.top() + (Area.height() - Metrics.height()) / 2 + Metrics.ascent()), Plain.Run);
  if (OtherPen)
    Painter->setPen(Pen);
  return true;
}

QWidget *TOrloGridDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const {
  auto *Editor = new QLineEdit(Parent);
  Editor->setFrame(false);
  // A cell holds a text of any length, whatever size its column declares.
  Editor->setMaxLength(std::numeric_limits<int>::max());
  Editor->installEventFilter(const_cast<TOrloGridDelegate *>(this));
  return Editor;
}

void TOrloGridDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const {
  if (auto *Line = qobject_cast<QLineEdit *>(Editor))
    Line->setText(Index.data(Qt::EditRole).toString());
}

void TOrloGridDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const {
  auto *Line = qobject_cast<QLineEdit *>(Editor);
  if (!Line || !Model || FGrid->FPostErrorShowing)
    return;
  // The write runs inside the view's commit: nothing may leave it, or the view stays in the middle of a commit
  // and takes no edit again.
  try {
    Model->setData(Index, Line->text(), Qt::EditRole);
    if (FGrid->FFailedEditor == Editor)
      FGrid->FFailedEditor = nullptr;
  } catch (...) {
    FGrid->PostFailed(Editor, std::current_exception());
  }
}

bool TOrloGridDelegate::eventFilter(QObject *Object, QEvent *Event) {
  auto *Editor = qobject_cast<QLineEdit *>(Object);
  if (Editor && Event->type() == QEvent::KeyPress) {
    auto *Key = static_cast<QKeyEvent *>(Event);
    if (FGrid->AdjustColumnByText())
      FGrid->AdjustColumnWidth(FGrid->currentIndex().column(), Editor->text() + QStringLiteral("1H"));
    qint64 Move = 0;
    switch (Key->key()) {
    case Qt::Key_PageUp:
      Move = -std::max(1, FGrid->VisibleRowCount());
      break;
    case Qt::Key_PageDown:
      Move = std::max(1, FGrid->VisibleRowCount());
      break;
    case Qt::Key_Up:
      Move = -1;
      break;
    case Qt::Key_Down:
      Move = 1;
      break;
    default:
      break;
    }
    if (Move != 0) {
      // The edit is kept, the editor closed, and the record pointer moves; the key never reaches the editor.
      emit commitData(Editor);
      // A refused write keeps the editor, and the row with it.
      if (FGrid->FFailedEditor == Editor)
        return true;
      emit closeEditor(Editor, QAbstractItemDelegate::NoHint);
      FGrid->MoveCurrentRow(Move);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(Object, Event);
}

// ---------------------------------------------------------------------------------------------------------
// TOrloFilterRow

TOrloFilterRow::TOrloFilterRow(TOrloDBGridDX *Grid) : QWidget(Grid), FGrid(Grid) {
  FDelay.setSingleShot(true);
  FDelay.setInterval(FilterDelayMs);
  connect(&FDelay, &QTimer::timeout, this, &TOrloFilterRow::Apply);
  setAutoFillBackground(true);
  hide();
}

QString TOrloFilterRow::FilterName(const QString &FieldName) {
  return IsSQLKeyword(FieldName) ? QuoteIdentifier(FieldName) : QuoteIdentifierIfNeeded(FieldName);
}

QString TOrloFilterRow::Condition(const QString &QuotedName, const QString &Text, bool TextColumn) {
  const QString Trimmed = Text.trimmed();
  if (Trimmed.isEmpty())
    return QString();
  auto Literal = [](const QString &Value) {
    bool IsNumber = false;
    Value.toDouble(&IsNumber);
    if (IsNumber)
      return Value;
    return QLatin1Char('\'') + QString(Value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
  };
  static const char *const Operators[] = {"<=", ">=", "<>", "=", "<", ">"};
  for (const char *Operator : Operators) {
    const QString Op = QString::fromLatin1(Operator);
    if (Trimmed.startsWith(Op)) {
      const QString Rest = Trimmed.mid(Op.size()).trimmed();
      if (Rest.isEmpty())
        return QString();
      return QuotedName + QLatin1Char(' ') + Op + QLatin1Char(' ') + Literal(Rest);
    }
  }
  auto Quoted = [](const QString &Value) {
    return QLatin1Char('\'') + QString(Value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
  };
  if (Trimmed.contains(u'%') || Trimmed.contains(u'_'))
    return QuotedName + QStringLiteral(" like ") + Quoted(Trimmed);
  if (TextColumn)
    return QuotedName + QStringLiteral(" like ") + Quoted(Trimmed + QLatin1Char('%'));
  return QuotedName + QStringLiteral(" = ") + Literal(Trimmed);
}

void TOrloFilterRow::RebuildEditors() {
  TOrloGridModel *Model = FGrid->GridModel();
  QStringList Names;
  for (int Column = 0; Column < Model->columnCount(); ++Column)
    Names.append(Model->ColumnField(Column) ? Model->ColumnField(Column)->FieldName() : QString());
  // The same columns keep their editors: a filter being typed reopens the dataset under the editor.
  if (Names == FNames) {
    Relayout();
    return;
  }
  for (qsizetype Column = 0; Column < FEditors.size() && Column < FNames.size(); ++Column)
    if (FEditors[Column])
      FTexts.insert(FNames[Column], FEditors[Column]->text());
  for (QLineEdit *Editor : std::as_const(FEditors))
    if (Editor) {
      Editor->hide();
      Editor->deleteLater();
    }
  FEditors.clear();
  FNames = Names;
  for (int Column = 0; Column < Model->columnCount(); ++Column) {
    TField *Field = Model->ColumnField(Column);
    // Calculated and look-up fields are not in the data, so they cannot be filtered.
    if (!Field || Field->Calculated() || IsBlobType(Field->DataType())) {
      FEditors.append(nullptr);
      continue;
    }
    auto *Editor = new QLineEdit(this);
    Editor->setFrame(false);
    Editor->setText(FTexts.value(Field->FieldName()));
    if (IsDateType(Field->DataType()))
      connect(Editor, &QLineEdit::editingFinished, this, &TOrloFilterRow::Apply);
    else
      connect(Editor, &QLineEdit::textEdited, this, [this] { FDelay.start(); });
    connect(Editor, &QLineEdit::returnPressed, this, &TOrloFilterRow::Apply);
    Editor->show();
    FEditors.append(Editor);
  }
  Relayout();
}

void TOrloFilterRow::Relayout() {
  QHeaderView *Header = FGrid->horizontalHeader();
  for (qsizetype Column = 0; Column < FEditors.size(); ++Column) {
    QLineEdit *Editor = FEditors[Column];
    if (!Editor)
      continue;
    const int X = Header->sectionViewportPosition(int(Column));
    Editor->setGeometry(X, 0, Header->sectionSize(int(Column)) - 1, height() - 1);
    Editor->setVisible(!Header->isSectionHidden(int(Column)));
  }
}

QString TOrloFilterRow::FilterExpression() const {
  QStringList Conditions;
  for (qsizetype Column = 0; Column < FEditors.size(); ++Column) {
    const QLineEdit *Editor = FEditors[Column];
    TField *Field = FGrid->GridModel()->ColumnField(int(Column));
    if (!Editor || !Field || Field->FieldName() != FNames.value(Column))
      continue;
    const QString Condition =
        TOrloFilterRow::Condition(FilterName(Field->FieldName()), Editor->text(), IsTextType(Field->DataType()));
    if (!Condition.isEmpty())
      Conditions.append(Condition);
  }
  return Conditions.join(QStringLiteral(" and "));
}

void TOrloFilterRow::Apply() {
  FDelay.stop();
  FGrid->FilterChanged();
}

bool TOrloFilterRow::HasFocusedEditor() const {
  for (const QLineEdit *Editor : FEditors)
    if (Editor && Editor->hasFocus())
      return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// TOrloDBGridDX

TOrloDBGridDX::TOrloDBGridDX(QWidget *Parent) : QTableView(Parent) {
  setHorizontalHeader(new TGridHeader(this));
  setVerticalHeader(new TGridRowHeader(this));
  FModel = new TOrloGridModel(this);
  FDelegate = new TOrloGridDelegate(this);
  setModel(FModel);
  setItemDelegate(FDelegate);
  FFilterRow = new TOrloFilterRow(this);
  // The view's own vertical scroll bar scrolls within the block of rows; this one spans all rows.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  FRowBar = new QScrollBar(Qt::Vertical, this);
  // Not needed, the bar is given no room rather than hidden: showing a widget asks the window system where
  // the mouse is, which a grid bound to new rows need not wait for.
  FRowBar->setGeometry(QRect());
  connect(FRowBar, &QScrollBar::valueChanged, this, &TOrloDBGridDX::RowBarMoved);
  // While the thumb is dragged only the rows under it when it rests are read: each move restarts the pause.
  FThumbRest.setSingleShot(true);
  FThumbRest.setInterval(ThumbRestPause);
  connect(&FThumbRest, &QTimer::timeout, this, &TOrloDBGridDX::ThumbRested);
  connect(FRowBar, &QScrollBar::sliderReleased, this, &TOrloDBGridDX::ThumbRested);
  connect(FModel, &TOrloGridModel::TotalRowCountChanged, this, &TOrloDBGridDX::UpdateRowBar);
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
    if (FMovingBlock)
      return;
    FOutsideSelection.clear();
    FOutsideCurrentRow = -1;
    UpdateRowBar();
  });
  FOddRowColor = palette().color(QPalette::Button);
  FEvenRowColor = palette().color(QPalette::Base);
  FHintTimer.setSingleShot(true);
  connect(&FHintTimer, &QTimer::timeout, this, &TOrloDBGridDX::HintTimerTick);
  connect(FModel, &TOrloGridModel::ColumnsRebuilding, this, &TOrloDBGridDX::DeferRowBarPaint);
  connect(FModel, &TOrloGridModel::ColumnsRebuilt, this, &TOrloDBGridDX::ColumnsRebuilt);
  connect(FModel, &TOrloGridModel::RowsArrived, this, &TOrloDBGridDX::FollowLastRow);
  connect(FModel, &TOrloGridModel::WishMet, this, [this] { FollowLastRow(-1, -1); });
  connect(FModel, &TOrloGridModel::DataSetCursorMoved, this, [this](qint64 Row) {
    // The dataset moved on its own (a search, a navigator): the current row follows it.
    if (currentIndex().isValid() && CurrentRow() == Row)
      return;
    const int Column = currentIndex().isValid() ? currentIndex().column() : FOutsideCurrentColumn;
    if (!BlockHolds(Row, Row))
      MoveBlock(Row - FModel->BlockRows() / 2);
    const QModelIndex Target = FModel->index(FModel->ModelRow(Row), std::max(0, Column));
    if (!Target.isValid())
      return;
    FOutsideSelection.clear();
    FOutsideCurrentRow = -1;
    selectionModel()->setCurrentIndex(Target, QItemSelectionModel::ClearAndSelect |
                                                  (FCellSelect ? QItemSelectionModel::NoUpdate
                                                               : QItemSelectionModel::Rows));
    scrollTo(Target);
  });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TOrloDBGridDX::HeaderClicked);
  connect(horizontalHeader(), &QHeaderView::sectionResized, FFilterRow, &TOrloFilterRow::Relayout);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, FFilterRow, &TOrloFilterRow::Relayout);
  SetUpView();
}

TOrloDBGridDX::~TOrloDBGridDX() {
  // The model outlives this object's own part while QObject frees the children: it must not call back.
  disconnect(FModel, nullptr, this, nullptr);
  FModel->SetDataSource(nullptr);
}

void TOrloDBGridDX::SetUpView() {
  setSelectionBehavior(FCellSelect ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(FReadOnly ? QAbstractItemView::NoEditTriggers
                            : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  // The settings below are each made only when they differ: the table view answers some of them by
  // reconnecting its header or laying out all sections again, even when nothing changes.
  if (isSortingEnabled())
    setSortingEnabled(false);
  setWordWrap(false);
  QHeaderView *Rows = verticalHeader();
  QHeaderView *Columns = horizontalHeader();
  if (Rows->count() == 0 || Rows->sectionResizeMode(0) != QHeaderView::Fixed)
    Rows->setSectionResizeMode(QHeaderView::Fixed);
  if (const int RowHeight = fontMetrics().height() + 6; Rows->defaultSectionSize() != RowHeight)
    Rows->setDefaultSectionSize(RowHeight);
  Rows->setMinimumWidth(12);
  Rows->setFixedWidth(14);
  if (Columns->count() == 0 || Columns->sectionResizeMode(0) != QHeaderView::Interactive)
    Columns->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionsClickable(true);
  // A header that marks selected sections asks the selection about every row of a column on each paint, which
  // a table of millions of rows cannot afford.
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
}

void TOrloDBGridDX::SetDataSource(TDataSource *Value) {
  FSorting = false;
  FSortColumns.clear();
  // The view is set up before the rows come: its settings then apply to them once, not to rows already laid out.
  SetUpView();
  FModel->SetDataSource(Value);
}

void TOrloDBGridDX::DeferRowBarPaint() {
  // The rows are what a grid with new columns shows first; the row bar, which costs more to paint than the
  // rows, is painted after them, in its final state.
  if (!isVisible() || !FRowBar->updatesEnabled())
    return;
  FRowBar->setUpdatesEnabled(false);
  PostAfterPaint(FRowBar, [Bar = FRowBar] { Bar->setUpdatesEnabled(true); });
}

void TOrloDBGridDX::SetAlternateRowColor(bool Value) {
  FAlternateRowColor = Value;
  viewport()->update();
}

void TOrloDBGridDX::SetOddRowColor(const QColor &Value) {
  FOddRowColor = Value;
  viewport()->update();
}

void TOrloDBGridDX::SetEvenRowColor(const QColor &Value) {
  FEvenRowColor = Value;
  viewport()->update();
}

QString TOrloDBGridDX::ColumnFieldName(int Column) const {
  const TField *Field = FModel->ColumnField(Column);
  return Field ? Field->FieldName() : QString();
}

QString TOrloDBGridDX::OrderClause() const {
  QStringList Items;
  for (const auto &[Column, Descending] : FSortColumns) {
    const QString Name = ColumnFieldName(Column);
    if (Name.isEmpty())
      continue;
    QString Item = Name.contains(u']')
                       ? QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                             QLatin1Char('"')
                       : QLatin1Char('[') + Name + QLatin1Char(']');
    if (Descending)
      Item += QStringLiteral(" DESC");
    Items.append(Item);
  }
  const QString Clause = Items.join(QStringLiteral(", ")).trimmed();
  return Clause.isEmpty() ? QString() : QStringLiteral("order by ") + Clause;
}

void TOrloDBGridDX::SetSortColumns(const QList<std::pair<int, bool>> &Value) {
  FSortColumns = Value;
  if (FSortColumns.isEmpty())
    horizontalHeader()->setSortIndicatorShown(false);
  else {
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(FSortColumns.first().first,
                                         FSortColumns.first().second ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The arrow never clips the label: the sorted column grows when it lacks the room.
    const int Column = FSortColumns.first().first;
    if (const TField *Field = FModel->ColumnField(Column)) {
      const int Width = HeaderWidth(QFontMetrics(font()), Column);
      if (Width > columnWidth(Column)) {
        FColWidths.UpdateWidth(Field->FieldName(), Width);
        FColWidths.SetUpdated(true);
        ApplyColumnWidths();
      }
    }
  }
}

void TOrloDBGridDX::HeaderClicked(int Section) {
  if (!FSorting)
    return;
  QList<std::pair<int, bool>> Sort = FSortColumns;
  qsizetype Found = -1;
  for (qsizetype Index = 0; Index < Sort.size(); ++Index)
    if (Sort[Index].first == Section)
      Found = Index;
  const bool Adding = QApplication::keyboardModifiers() & Qt::ShiftModifier;
  if (Found < 0) {
    if (!Adding)
      Sort.clear();
    Sort.append({Section, false});
  } else if (!Sort[Found].second) {
    Sort[Found].second = true;
    if (!Adding)
      Sort = {Sort[Found]};
  } else {
    Sort.removeAt(Found);
    if (!Adding)
      Sort.clear();
  }
  SetSortColumns(Sort);
  ApplyGridSortOrder(this);
}

TField *TOrloDBGridDX::SelectedField() {
  CheckSelectedField();
  return FSelectedField;
}

void TOrloDBGridDX::CheckSelectedField() {
  TField *Field = currentIndex().isValid() ? FModel->ColumnField(currentIndex().column()) : nullptr;
  if (Field == FSelectedField)
    return;
  FSelectedField = Field;
  OnSelectedFieldChange(this);
}

void TOrloDBGridDX::SetCellSelect(bool Value) {
  if (FCellSelect == Value)
    return;
  FCellSelect = Value;
  setSelectionBehavior(Value ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void TOrloDBGridDX::SetCellAutoHeight(bool Value) {
  if (FCellAutoHeight == Value)
    return;
  FCellAutoHeight = Value;
  setWordWrap(Value);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void TOrloDBGridDX::SetShowCellHints(bool Value) {
  if (FShowCellHints == Value)
    return;
  FShowCellHints = Value;
  setMouseTracking(Value);
  viewport()->setMouseTracking(Value);
}

void TOrloDBGridDX::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FModel->setEditable(!Value);
  SetUpView();
}

void TOrloDBGridDX::SetStretchColumn(int Value) {
  FStretchColumn = Value;
  FColWidths.SetUpdated(true);
  ApplyColumnWidths();
}

void TOrloDBGridDX::SetShowFilter(bool Value) {
  if (FShowFilter == Value)
    return;
  FShowFilter = Value;
  FFilterRow->setVisible(Value);
  if (Value)
    FFilterRow->RebuildEditors();
  updateGeometries();
}

void TOrloDBGridDX::SetHighlightSuspiciousValues(bool Value) {
  if (FHighlightSuspiciousValues == Value)
    return;
  FHighlightSuspiciousValues = Value;
  viewport()->update();
}

void TOrloDBGridDX::SetShowNullValues(bool Value) {
  if (ShowNullValues() == Value)
    return;
  FModel->SetNullText(Value ? QStringLiteral("(null)") : QString());
  RefreshColumns();
}

void TOrloDBGridDX::SetShowHyperlinks(bool Value) {
  if (FShowHyperlinks == Value)
    return;
  FShowHyperlinks = Value;
  viewport()->update();
}

void TOrloDBGridDX::SetShowImages(bool Value) {
  if (ShowImages() == Value)
    return;
  FModel->SetShowImages(Value);
  viewport()->update();
}

void TOrloDBGridDX::SetImmediateEditor(bool Value) { FImmediateEditor = Value; }

void TOrloDBGridDX::ClearSelection() {
  FOutsideSelection.clear();
  clearSelection();
}

int TOrloDBGridDX::GetSelectedCount() const {
  qint64 Count = selectionModel() ? selectionModel()->selectedRows().size() : 0;
  const int LastColumn = FModel->columnCount() - 1;
  for (const TRowRange &Range : FOutsideSelection)
    if (Range.Left <= 0 && Range.Right >= LastColumn)
      Count += Range.Bottom - Range.Top + 1;
  return int(std::min<qint64>(Count, std::numeric_limits<int>::max()));
}

int TOrloDBGridDX::VisibleRowCount() const {
  const int RowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  return std::max(0, viewport()->height() / RowHeight);
}

bool TOrloDBGridDX::IsFilterRowFocused() const { return FShowFilter && FFilterRow->HasFocusedEditor(); }

void TOrloDBGridDX::ShowCustomFormatDialog() {
  MessageDlg(QStringLiteral("Conditional formatting is not offered."), mtInformation, {mbOK}, 0);
}

void TOrloDBGridDX::DeleteSelected(bool Confirm) {
  TDataSet *Data = FModel->DataSet();
  if (!Data || !Data->Active())
    return;
  if (Confirm && MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  QList<qint64> Rows;
  for (const TRowRange &Range : SelectedRanges())
    for (qint64 Row = Range.Top; Row <= Range.Bottom; ++Row)
      Rows.append(Row);
  std::sort(Rows.begin(), Rows.end(), std::greater<qint64>());
  Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
  if (Rows.isEmpty() && CurrentRow() >= 0)
    Rows.append(CurrentRow());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    for (qint64 Row : Rows) {
      Data->SetRecNo(Row + 1);
      if (Data->RecNo() == Row + 1)
        Data->Delete();
    }
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

void TOrloDBGridDX::EnableEditing(bool Value) { SetReadOnly(!Value); }

void TOrloDBGridDX::EditRecord() {}

void TOrloDBGridDX::DoDblClick() { OnDblClick(this); }

void TOrloDBGridDX::RefreshColumns() {
  if (FFiltering || FAdjustQueued)
    return;
  FAdjustQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FAdjustQueued = false;
        AdjustColumns();
      },
      Qt::QueuedConnection);
}

void TOrloDBGridDX::ColumnsRebuilt() {
  // The arrows show the dataset's order: a new table or statement starts unsorted, and so do they.
  if (const auto *Data = qobject_cast<const TDLSQLDataSet *>(FModel->DataSet());
      Data && Data->OrderClause().isEmpty() && !FSortColumns.isEmpty())
    SetSortColumns({});
  if (FShowFilter && !FFiltering)
    FFilterRow->RebuildEditors();
  if (FModel->columnCount() == 0) {
    FFieldsSignature.clear();
    return;
  }
  // The columns are new, and their first rows with them: the widths are measured now, so that the first paint
  // of the rows is already the right one instead of being followed by a second one at the measured widths.
  if (FFiltering)
    return;
  AdjustColumns();
  // The layout the reset asked for is done now too: left to the paint event, it would ask for a second paint.
  executeDelayedItemsLayout();
}

bool TOrloDBGridDX::IsPlainPaint() const {
  const QHeaderView *Columns = horizontalHeader();
  const QHeaderView *Rows = verticalHeader();
  if (isRightToLeft() || alternatingRowColors() || gridStyle() != Qt::SolidLine || FCellAutoHeight ||
      state() == EditingState || state() == DraggingState || itemDelegate() != FDelegate ||
      viewport()->testAttribute(Qt::WA_Hover) || Columns->sectionsHidden() || Columns->sectionsMoved() ||
      Rows->sectionsHidden() || Rows->sectionsMoved() || Columns->count() == 0 || Rows->count() == 0)
    return false;
  for (int Column = 0; Column < Columns->count(); ++Column)
    if (itemDelegateForColumn(Column))
      return false;
  if ((Columns->isHidden() || Rows->isHidden()) && style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines))
    return false;
  return true;
}

void TOrloDBGridDX::paintEvent(QPaintEvent *Event) {
  // The table view's own paint copies a style option for every cell, asks the style for a row panel of every
  // cell and draws every grid line by itself; the plain case (the grid's usual one) is painted here with the
  // same geometry, the same options and the same colours, and anything else by the table view.
  if (!IsPlainPaint()) {
    QTableView::paintEvent(Event);
    return;
  }
  PaintPlainCells(Event->region());
}

void TOrloDBGridDX::PaintPlainCells(const QRegion &Region) {
  QStyleOptionViewItem Option;
  initViewItemOption(&Option);
  const bool ShowGrid = showGrid();
  const int GridSize = ShowGrid ? 1 : 0;
  const QHeaderView *Columns = horizontalHeader();
  const QHeaderView *Rows = verticalHeader();
  QPainter Painter(viewport());
  // The right and bottom edges of the cells: nothing is painted beyond the last grid lines.
  const int RightEdge = Columns->length() - Columns->offset() - 1;
  const int BottomEdge = Rows->length() - Rows->offset() - 1;
  QRect Dirty = Region.boundingRect();
  Dirty.setBottom(std::min(Dirty.bottom(), BottomEdge));
  Dirty.setRight(std::min(Dirty.right(), RightEdge));
  if (!Dirty.isValid())
    return;
  int Left = Columns->visualIndexAt(Dirty.left());
  int Right = Columns->visualIndexAt(Dirty.right());
  if (Left == -1)
    Left = 0;
  if (Right == -1)
    Right = Columns->count() - 1;
  const int Top = Rows->visualIndexAt(Dirty.top());
  int Bottom = Rows->visualIndexAt(Dirty.bottom());
  if (Bottom == -1)
    Bottom = Rows->count() - 1;
  if (Top == -1 || Top > Bottom)
    return;
  const QStyle::State BaseState = Option.state;
  const QItemSelectionModel *Selection = selectionModel();
  const bool AnySelected = Selection && Selection->hasSelection();
  const QModelIndex Current = currentIndex();
  const bool Focus = (hasFocus() || viewport()->hasFocus()) && Current.isValid();
  QStyle *Style = style();
  const char *StyleClass = Style->metaObject()->className();
  const bool EmptyRowPanels = qstrcmp(StyleClass, "QFusionStyle") == 0 || qstrcmp(StyleClass, "QWindowsStyle") == 0 ||
                              qstrcmp(StyleClass, "QCommonStyle") == 0;
  QAbstractItemModel *Model = model();
  // The colour comes from the option as the view sets it up, before any cell changes its colour group.
  const QColor GridColor = QColor::fromRgba(QRgb(Style->styleHint(QStyle::SH_Table_GridLineColor, &Option, this)));
  for (int Row = Top; Row <= Bottom; ++Row) {
    Option.rect.setTop(rowViewportPosition(Row));
    Option.rect.setHeight(rowHeight(Row) - GridSize);
    for (int Column = Left; Column <= Right; ++Column) {
      const QModelIndex Index = Model->index(Row, Column, rootIndex());
      if (!Index.isValid())
        continue;
      Option.rect.setLeft(columnViewportPosition(Column));
      Option.rect.setWidth(columnWidth(Column) - GridSize);
      QStyle::State State = BaseState;
      if (AnySelected && Selection->isSelected(Index))
        State |= QStyle::State_Selected;
      if (BaseState & QStyle::State_Enabled) {
        if (!(Model->flags(Index) & Qt::ItemIsEnabled)) {
          State &= ~QStyle::State_Enabled;
          Option.palette.setCurrentColorGroup(QPalette::Disabled);
        } else {
          Option.palette.setCurrentColorGroup(QPalette::Normal);
        }
      }
      if (Focus && Index == Current)
        State |= QStyle::State_HasFocus;
      Option.state = State;
      // The common styles draw a row panel only behind selected cells: for the others the call (which makes
      // the style work out its colours for every cell) is skipped.
      if (!EmptyRowPanels || (State & QStyle::State_Selected) || (Option.features & QStyleOptionViewItem::Alternate))
        Style->drawPrimitive(QStyle::PE_PanelItemViewRow, &Option, &Painter, this);
      FDelegate->paint(&Painter, Option, Index);
    }
  }
  if (!ShowGrid)
    return;
  // The grid lines are the pixels the table view's one-pixel solid lines cover, filled as rectangles: the line
  // rasterizer would visit them one by one.
  for (int Row = Top; Row <= Bottom; ++Row) {
    const int Y = rowViewportPosition(Row) + rowHeight(Row) - GridSize;
    Painter.fillRect(QRect(Dirty.left(), Y, Dirty.width(), 1), GridColor);
  }
  for (int Column = Left; Column <= Right; ++Column) {
    const int X = columnViewportPosition(Column) + columnWidth(Column) - GridSize;
    Painter.fillRect(QRect(X, Dirty.top(), 1, Dirty.height()), GridColor);
  }
}

void TOrloDBGridDX::AdjustColumns() {
  if (FAdjustingColumns)
    return;
  FAdjustingColumns = true;
  const QFontMetrics Metrics(font());
  const int MinBlobWidth = 5 * Metrics.horizontalAdvance(QLatin1Char('W'));
  const int MaxWidth = 50 * Metrics.horizontalAdvance(QLatin1Char('W'));
  for (int Column = 0; Column < FModel->columnCount(); ++Column)
    if (!ColumnFieldName(Column).isEmpty())
      FColWidths.UpdateWidth(ColumnFieldName(Column), columnWidth(Column));
  QString Signature;
  for (int Column = 0; Column < FModel->columnCount(); ++Column)
    if (const TField *Field = FModel->ColumnField(Column))
      Signature += Field->FieldName() + u'\x1f' + Field->DisplayName() + u'\x1f' +
                   QString::number(int(Field->DataType())) + u'\x1f' + QString::number(Field->Size()) + u'\x1e';
  const bool Changed = Signature != FFieldsSignature;
  FFieldsSignature = Signature;
  if (Changed)
    FColWidths.Clear();
  for (int Column = 0; Column < FModel->columnCount(); ++Column) {
    const TField *Field = FModel->ColumnField(Column);
    if (!Field)
      continue;
    int Width = HeaderWidth(Metrics, Column);
    if (!Changed)
      Width = std::max(Width, columnWidth(Column));
    const int Rows = std::min(FModel->rowCount(), 49);
    for (int Row = 0; Row < Rows; ++Row) {
      const QModelIndex Index = FModel->index(Row, Column);
      if (!Index.data(TOrloGridModel::LoadedRole).toBool())
        break;
      Width = std::max(Width, TextWidth(Metrics, FirstLine(Index.data().toString())) + 8);
    }
    if (IsBlobType(Field->DataType()))
      Width = std::max(Width, MinBlobWidth);
    Width = std::min(Width, MaxWidth);
    FColWidths.UpdateWidth(Field->FieldName(), Width);
  }
  FColWidths.SetUpdated(true);
  ApplyColumnWidths();
  FAdjustingColumns = false;
}

int TOrloDBGridDX::HeaderWidth(const QFontMetrics &Metrics, int Column) const {
  const TField *Field = FModel->ColumnField(Column);
  if (!Field)
    return 0;
  int Width = TextWidth(Metrics, Field->DisplayLabel()) + 8;
  // A header that can show the sort arrow keeps room for it beside the label.
  if (FSorting || horizontalHeader()->isSortIndicatorShown()) {
    const int Margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    const int Mark = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, horizontalHeader());
    Width += std::max(Mark, Metrics.height()) + 2 * Margin;
  }
  return Width;
}

void TOrloDBGridDX::QueueShownRowsWidths() {
  if (FShownWidthsQueued || FModel->columnCount() == 0)
    return;
  FShownWidthsQueued = true;
  QMetaObject::invokeMethod(this, &TOrloDBGridDX::WidenForShownRows, Qt::QueuedConnection);
}

void TOrloDBGridDX::WidenForShownRows() {
  FShownWidthsQueued = false;
  if (FAdjustingColumns || IsEditing() || FModel->columnCount() == 0)
    return;
  const int First = rowAt(0);
  if (First < 0)
    return;
  int Last = rowAt(viewport()->height() - 1);
  if (Last < 0)
    Last = FModel->rowCount() - 1;
  const QFontMetrics Metrics(font());
  const int MaxWidth = 50 * Metrics.horizontalAdvance(QLatin1Char('W'));
  bool Wider = false;
  for (int Column = 0; Column < FModel->columnCount(); ++Column) {
    const TField *Field = FModel->ColumnField(Column);
    const int Current = columnWidth(Column);
    if (!Field || IsBlobType(Field->DataType()) || Current >= MaxWidth || isColumnHidden(Column))
      continue;
    int Width = Current;
    for (int Row = First; Row <= Last; ++Row) {
      const QModelIndex Index = FModel->index(Row, Column);
      if (Index.data(TOrloGridModel::CellKindRole).toInt() != int(TCellKind::Text))
        continue;
      Width = std::max(Width, TextWidth(Metrics, FirstLine(Index.data().toString())) + 8);
    }
    Width = std::min(Width, MaxWidth);
    if (Width > Current) {
      FColWidths.UpdateWidth(Field->FieldName(), Width);
      Wider = true;
    }
  }
  // All columns that grew are applied at once: one layout for the rows shown.
  if (Wider) {
    FColWidths.SetUpdated(true);
    ApplyColumnWidths();
  }
}

int TOrloDBGridDX::TextWidth(const QFontMetrics &Metrics, const QString &Text) const {
  // A text the delegate draws as a glyph run is measured by the same advances it is drawn with, which is
  // also much cheaper than the text layout; any other text is measured by the font's metrics.
  if (const qreal Width = FDelegate->PlainTextWidth(font(), Text); Width >= 0)
    return qCeil(Width);
  return Metrics.horizontalAdvance(Text);
}

void TOrloDBGridDX::AdjustColumnWidth(int Column, const QString &Text) {
  const TField *Field = FModel->ColumnField(Column);
  if (!Field || IsBlobType(Field->DataType()) || Field->DataType() == ftBoolean)
    return;
  const QFontMetrics Metrics(font());
  const QString Line = FirstLine(Text);
  int Width = Metrics.horizontalAdvance(Field->DataType() == ftCurrency ? QLatin1Char('$') + Line : Line) + 8;
  Width = std::clamp(Width, 64, 400);
  Width = std::max(Width, columnWidth(Column));
  const bool WasUpdated = FColWidths.Updated();
  FColWidths.UpdateWidth(Field->FieldName(), Width);
  if (FColWidths.Updated() && !WasUpdated && !FApplyQueued) {
    // Widths change while cells are drawn: they are applied once, after the current burst of drawing.
    FApplyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          FApplyQueued = false;
          ApplyColumnWidths();
        },
        Qt::QueuedConnection);
  }
}

void TOrloDBGridDX::ApplyColumnWidths() {
  if (!FColWidths.Updated())
    return;
  UpdateStretchColumn();
  bool Resized = false;
  {
    // The table view would answer each resized column with a repaint of its own, queued after the paint that
    // shows the new widths anyway (a second paint of the rows just bound): the view is laid out and updated
    // once here instead.
    const QSignalBlocker Quiet(horizontalHeader());
    for (int Column = 0; Column < FModel->columnCount(); ++Column) {
      const int Width = FColWidths.GetWidthsByName(ColumnFieldName(Column));
      if (Width > 0 && columnWidth(Column) != Width) {
        setColumnWidth(Column, Width);
        Resized = true;
      }
    }
  }
  if (Resized) {
    updateGeometries();
    viewport()->update();
  }
  FColWidths.SetUpdated(false);
  FFilterRow->Relayout();
}

void TOrloDBGridDX::UpdateStretchColumn() {
  const int Columns = FModel->columnCount();
  if (FStretchColumn < 0 || FStretchColumn >= Columns || FColWidths.Count() != Columns)
    return;
  int Others = 0;
  for (int Column = 0; Column < Columns; ++Column)
    if (Column != FStretchColumn && !isColumnHidden(Column))
      Others += FColWidths.GetWidthsByName(ColumnFieldName(Column));
  FColWidths.SetWidthsByName(ColumnFieldName(FStretchColumn), std::max(8, viewport()->width() - Others));
}

void TOrloDBGridDX::FilterChanged() {
  TDataSet *Data = FModel->DataSet();
  if (!Data)
    return;
  const QString Expression = FFilterRow->FilterExpression();
  if (Expression == Data->Filter() && Data->Filtered() == !Expression.isEmpty())
    return;
  FFiltering = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    Data->SetFilterText(Expression);
    Data->SetFiltered(!Expression.isEmpty());
  } catch (...) {
    FFiltering = false;
    QApplication::restoreOverrideCursor();
    throw;
  }
  FFiltering = false;
  QApplication::restoreOverrideCursor();
  if (FShowFilter)
    FFilterRow->RebuildEditors();
}

bool TOrloDBGridDX::OpenLink(const QString &Link) {
  const QUrl Url(Link.trimmed(), QUrl::StrictMode);
  const QString Scheme = Url.scheme().toLower();
  if (!Url.isValid() || (Scheme != QLatin1String("http") && Scheme != QLatin1String("https") &&
                         Scheme != QLatin1String("mailto")))
    return false;
  return QDesktopServices::openUrl(Url);
}

QString TOrloDBGridDX::WrapHintText(const QString &Text, int Width) {
  QString Result = Text;
  int Count = 1;
  qsizetype BreakAt = -1;
  for (qsizetype Index = 0; Index < Result.size(); ++Index) {
    const QChar Char = Result[Index];
    if (Char == u'\r' || Char == u'\n') {
      Count = 1;
      BreakAt = -1;
      continue;
    }
    if (Char == u' ') {
      BreakAt = Index;
      continue;
    }
    ++Count;
    if (Count > Width && BreakAt >= 0) {
      Result.replace(BreakAt, 1, QStringLiteral("\r\n"));
      // The new line starts after the break: count what follows it up to here.
      Index += 1;
      Count = int(Index - (BreakAt + 1));
      BreakAt = -1;
    }
  }
  return Result;
}

QString TOrloDBGridDX::CellHint(const QModelIndex &Index) {
  if (!Index.isValid() || Index == FLastHintCell)
    return QString();
  const QString Wrapped = WrapHintText(Index.data(TOrloGridModel::FullTextRole).toString(), 80);
  if (Wrapped != FLastHintText)
    FIsHintDataReady = false;
  FLastHintText = Wrapped;
  QString Result;
  if (FIsHintDataReady) {
    FCurrentHintCell = Index;
    FHintTimer.setInterval(std::clamp(int(std::min<qsizetype>(Wrapped.size(), 1000000)) * 100, HintHidePause,
                                      10 * HintHidePause));
    Result = Wrapped;
  } else {
    FHintTimer.setInterval(HintPause);
  }
  FHintTimer.start();
  return Result;
}

void TOrloDBGridDX::HintTimerTick() {
  FHintTimer.stop();
  FLastHintCell = FCurrentHintCell;
  FIsHintDataReady = !FIsHintDataReady;
  if (!FShowCellHints)
    return;
  const QPoint Where = viewport()->mapFromGlobal(QCursor::pos());
  const QModelIndex Index = indexAt(Where);
  const QString Hint = CellHint(Index);
  if (Hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), Hint, viewport(), visualRect(Index), FHintTimer.interval());
}

void TOrloDBGridDX::MoveCurrentRow(qint64 Rows) {
  const qint64 From = std::max<qint64>(0, CurrentRow());
  GoToRow(std::clamp<qint64>(From + Rows, 0, std::max<qint64>(0, FModel->TotalRowCount() - 1)));
}

qint64 TOrloDBGridDX::CurrentRow() const {
  const QModelIndex Current = currentIndex();
  return Current.isValid() ? FModel->RecordRow(Current.row()) : FOutsideCurrentRow;
}

qint64 TOrloDBGridDX::RecordRowAt(int Y) const {
  const int Row = rowAt(Y);
  return Row < 0 ? -1 : FModel->RecordRow(Row);
}

qint64 TOrloDBGridDX::TopRow() const { return FModel->BlockStart() + std::max(0, verticalScrollBar()->value()); }

void TOrloDBGridDX::GoToRow(qint64 Row, int Column) {
  if (Row < 0 || Row >= FModel->TotalRowCount())
    return;
  if (Column < 0)
    Column = currentIndex().isValid() ? currentIndex().column() : FOutsideCurrentColumn;
  if (!BlockHolds(Row, Row))
    MoveBlock(Row - FModel->BlockRows() / 2);
  const QModelIndex Target = FModel->index(FModel->ModelRow(Row), std::max(0, Column));
  if (!Target.isValid())
    return;
  FOutsideCurrentRow = -1;
  setCurrentIndex(Target);
  scrollTo(Target);
}

void TOrloDBGridDX::ScrollToRow(qint64 Row) {
  const qint64 Page = std::max(1, VisibleRowCount());
  Row = std::clamp<qint64>(Row, 0, std::max<qint64>(0, FModel->TotalRowCount() - Page));
  if (!BlockHolds(Row, Row + Page - 1))
    MoveBlock(Row + Page / 2 - FModel->BlockRows() / 2);
  const bool Syncing = FSyncingBar;
  FSyncingBar = true;
  verticalScrollBar()->setValue(int(Row - FModel->BlockStart()));
  ViewScrolled();
  FSyncingBar = Syncing;
}

// True when the block holds the rows First to Last and some room around them, where there are rows around.
bool TOrloDBGridDX::BlockHolds(qint64 First, qint64 Last) const {
  const qint64 Start = FModel->BlockStart();
  const qint64 End = Start + FModel->rowCount();
  const qint64 Room = FModel->BlockRows() / 4;
  return First >= (Start > 0 ? Start + Room : Start) &&
         Last < (End < FModel->TotalRowCount() ? End - Room : End);
}

void TOrloDBGridDX::MoveBlock(qint64 Start) {
  Start = std::clamp<qint64>(Start, 0, std::max<qint64>(0, FModel->TotalRowCount() - FModel->BlockRows()));
  if (Start == FModel->BlockStart())
    return;
  // An open editor keeps its text: it is committed before its row goes away.
  if (state() == QAbstractItemView::EditingState)
    if (QWidget *Editor = QApplication::focusWidget(); Editor && viewport()->isAncestorOf(Editor)) {
      commitData(Editor);
      closeEditor(Editor, QAbstractItemDelegate::NoHint);
    }
  const qint64 Top = TopRow();
  const QList<TRowRange> Selected = SelectedRanges();
  const qint64 Current = CurrentRow();
  const int CurrentColumn = currentIndex().isValid() ? currentIndex().column() : FOutsideCurrentColumn;
  FMovingBlock = true;
  FModel->SetBlockStart(Start);
  updateGeometries();
  // The selection and the current cell come back as far as the block holds them; the rest is kept aside.
  const qint64 First = FModel->BlockStart();
  const qint64 End = First + FModel->rowCount();
  FOutsideSelection.clear();
  QItemSelection Inside;
  for (const TRowRange &Range : Selected) {
    if (Range.Top < First)
      FOutsideSelection.append({Range.Top, std::min(Range.Bottom, First - 1), Range.Left, Range.Right});
    if (Range.Bottom >= End)
      FOutsideSelection.append({std::max(Range.Top, End), Range.Bottom, Range.Left, Range.Right});
    const qint64 Top = std::max(Range.Top, First);
    const qint64 Bottom = std::min(Range.Bottom, End - 1);
    if (Top <= Bottom)
      Inside.select(FModel->index(int(Top - First), Range.Left), FModel->index(int(Bottom - First), Range.Right));
  }
  if (!Inside.isEmpty())
    selectionModel()->select(Inside, QItemSelectionModel::Select);
  FOutsideCurrentRow = -1;
  if (Current >= First && Current < End)
    selectionModel()->setCurrentIndex(FModel->index(int(Current - First), CurrentColumn), QItemSelectionModel::NoUpdate);
  else if (Current >= 0) {
    FOutsideCurrentRow = Current;
    FOutsideCurrentColumn = CurrentColumn;
  }
  const bool Syncing = FSyncingBar;
  FSyncingBar = true;
  verticalScrollBar()->setValue(int(std::clamp<qint64>(Top - First, 0, verticalScrollBar()->maximum())));
  FSyncingBar = Syncing;
  FMovingBlock = false;
}

QList<TOrloDBGridDX::TRowRange> TOrloDBGridDX::SelectedRanges() const {
  QList<TRowRange> Result = FOutsideSelection;
  if (selectionModel())
    for (const QItemSelectionRange &Range : selectionModel()->selection())
      Result.append({FModel->RecordRow(Range.top()), FModel->RecordRow(Range.bottom()), Range.left(), Range.right()});
  return Result;
}

void TOrloDBGridDX::selectAll() {
  QTableView::selectAll();
  if (selectionMode() != QAbstractItemView::ExtendedSelection && selectionMode() != QAbstractItemView::MultiSelection)
    return;
  FOutsideSelection.clear();
  const int LastColumn = FModel->columnCount() - 1;
  const qint64 First = FModel->BlockStart();
  const qint64 End = First + FModel->rowCount();
  if (LastColumn < 0)
    return;
  if (First > 0)
    FOutsideSelection.append({0, First - 1, 0, LastColumn});
  if (End < FModel->TotalRowCount())
    FOutsideSelection.append({End, FModel->TotalRowCount() - 1, 0, LastColumn});
}

QItemSelectionModel::SelectionFlags TOrloDBGridDX::selectionCommand(const QModelIndex &Index,
                                                                    const QEvent *Event) const {
  const QItemSelectionModel::SelectionFlags Flags = QTableView::selectionCommand(Index, Event);
  // A selection started anew drops the part kept outside the block.
  if (Flags & QItemSelectionModel::Clear)
    const_cast<TOrloDBGridDX *>(this)->FOutsideSelection.clear();
  return Flags;
}

void TOrloDBGridDX::RowBarMoved(int Value) {
  if (FSyncingBar)
    return;
  // The thumb taken elsewhere ends a walk to the end: the rows there are read instead.
  FFollowLast = false;
  FollowBottom(Value == FRowBar->maximum());
  if (!FFollowScroll)
    FModel->EndLastRowWish();
  ScrollToRow(Value);
}

// The rows brought to the bottom while the end is unknown: they are read on to the end, and the view stays at
// the bottom as they arrive; any other scroll ends that.
void TOrloDBGridDX::FollowBottom(bool AtBottom) {
  if (FRowBar->isSliderDown()) {
    FFollowScroll = false;
    FThumbRest.start();
    return;
  }
  FFollowScroll = AtBottom && FRowBar->maximum() > 0 && !FModel->EndKnown();
  if (FFollowScroll)
    FModel->RequestLastRow();
}

void TOrloDBGridDX::ViewScrolled() {
  const bool Syncing = FSyncingBar;
  if (!Syncing && !FFollowingScroll) {
    FollowBottom(verticalScrollBar()->value() == verticalScrollBar()->maximum() &&
                 FModel->BlockStart() + FModel->rowCount() >= FModel->TotalRowCount());
    // Scrolled elsewhere (the wheel, a key, the dataset's own move): the rows there are read instead.
    if (!FFollowScroll && !FFollowLast)
      FModel->EndLastRowWish();
  }
  FSyncingBar = true;
  if (const int Top = int(std::min<qint64>(TopRow(), std::numeric_limits<int>::max())); FRowBar->value() != Top)
    FRowBar->setValue(Top);
  FSyncingBar = Syncing;
  RequestVisibleRows();
  QueueShownRowsWidths();
  if (!FBlockCheckQueued && !FMovingBlock) {
    // The block moves once the scrolling of this turn is done, before the rows shown reach its edge.
    FBlockCheckQueued = true;
    QMetaObject::invokeMethod(this, &TOrloDBGridDX::CheckBlock, Qt::QueuedConnection);
  }
}

void TOrloDBGridDX::dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                                const QList<int> &Roles) {
  // Rows changed below or above the rows shown need no paint (the table view would repaint the whole
  // viewport for any range); an open editor still hears of every change.
  if (state() != EditingState && TopLeft.isValid() && BottomRight.isValid() && model()) {
    const int Top = rowAt(0);
    const int Bottom = rowAt(viewport()->height() - 1);
    const int LastShown = Bottom < 0 ? model()->rowCount() - 1 : Bottom;
    if (Top >= 0 && (BottomRight.row() < Top || TopLeft.row() > LastShown))
      return;
  }
  QTableView::dataChanged(TopLeft, BottomRight, Roles);
}

void TOrloDBGridDX::CheckBlock() {
  FBlockCheckQueued = false;
  const qint64 Top = TopRow();
  const qint64 Page = std::max(1, VisibleRowCount());
  if (!BlockHolds(Top, Top + Page - 1)) {
    const bool Syncing = FSyncingBar;
    FSyncingBar = true;
    ScrollToRow(Top);
    FSyncingBar = Syncing;
  }
}

void TOrloDBGridDX::UpdateRowBar() {
  if (!FRowBar)
    return;
  const qint64 Page = std::max(1, VisibleRowCount());
  const int Maximum = int(std::clamp<qint64>(FModel->TotalRowCount() - Page, 0, std::numeric_limits<int>::max()));
  const bool Syncing = FSyncingBar;
  FSyncingBar = true;
  FRowBar->setRange(0, Maximum);
  FRowBar->setPageStep(int(Page));
  FRowBar->setSingleStep(1);
  FRowBar->setValue(int(std::min<qint64>(TopRow(), std::numeric_limits<int>::max())));
  FSyncingBar = Syncing;
  if (FRowBarShown != (Maximum > 0) && !FPlacingBar)
    updateGeometries();
}

void TOrloDBGridDX::keyPressEvent(QKeyEvent *Event) {
  if (OnKeyDown)
    OnKeyDown(Event);
  if (OnKeyPress && !Event->text().isEmpty())
    OnKeyPress(Event);
  const bool Control = Event->modifiers() & Qt::ControlModifier;
  if (Control && Event->key() == Qt::Key_End) {
    FFollowLast = true;
    FModel->RequestLastRow();
    MoveCurrentRow(FModel->TotalRowCount());
    Event->accept();
    return;
  }
  FFollowLast = false;
  // Any other key (not a modifier alone) ends a walk to the end: what it moves to is read instead.
  if (Event->key() != Qt::Key_Shift && Event->key() != Qt::Key_Control && Event->key() != Qt::Key_Alt &&
      Event->key() != Qt::Key_Meta && !FFollowScroll)
    FModel->EndLastRowWish();
  if (Control && Event->key() == Qt::Key_Home && FModel->BlockStart() > 0 && !(Event->modifiers() & Qt::ShiftModifier)) {
    GoToRow(0);
    Event->accept();
    return;
  }
  // The current cell is outside the block: the keys move on from it.
  if (!currentIndex().isValid() && FOutsideCurrentRow >= 0)
    GoToRow(FOutsideCurrentRow, FOutsideCurrentColumn);
  QTableView::keyPressEvent(Event);
}

void TOrloDBGridDX::keyReleaseEvent(QKeyEvent *Event) {
  if (OnKeyUp)
    OnKeyUp(Event);
  QTableView::keyReleaseEvent(Event);
}

void TOrloDBGridDX::FollowLastRow(qint64 First, qint64 Last) {
  // Rows read where the view shows them may need wider columns.
  if (const qint64 Top = TopRow(); Last >= Top && First <= Top + VisibleRowCount())
    QueueShownRowsWidths();
  // While rows stream in, the view moves on a few times a second, not after every window: each move repaints.
  const bool Resting = FModel->PendingRow() < 0;
  if ((FFollowScroll || FFollowLast) && !Resting && FFollowClock.isValid() && FFollowClock.elapsed() < 100)
    return;
  FFollowClock.start();
  if (FFollowScroll) {
    FFollowingScroll = true;
    ScrollToRow(FModel->TotalRowCount());
    FFollowingScroll = false;
    if (FModel->EndKnown() && FModel->PendingRow() < 0)
      FFollowScroll = false;
  }
  if (FFollowLast) {
    const qint64 Target = std::max<qint64>(0, FModel->KnownRowCount() - 1);
    if (Target != CurrentRow() || !currentIndex().isValid())
      GoToRow(Target);
    else
      scrollTo(currentIndex());
    if (FModel->EndKnown() && FModel->PendingRow() < 0)
      FFollowLast = false;
  }
  // The dataset's record follows the current row once the reads have come to rest.
  if (FModel->PendingRow() < 0 && currentIndex().isValid())
    FModel->SyncCursor(CurrentRow(), true);
}

void TOrloDBGridDX::mousePressEvent(QMouseEvent *Event) {
  FFollowLast = false;
  FFollowScroll = false;
  FModel->EndLastRowWish();
  if (Event->button() == Qt::RightButton)
    setFocus(Qt::MouseFocusReason);
  const QModelIndex Hit = indexAt(Event->pos());
  if (Event->button() == Qt::LeftButton && !Hit.isValid() && FModel->rowCount() > 0) {
    // Below the rows: the nearest row above the click is selected, as if it had been clicked.
    for (int Y = Event->pos().y(); Y >= 0; Y -= 4) {
      const int Row = rowAt(Y);
      if (Row < 0)
        continue;
      const int Column = columnAt(Event->pos().x()) >= 0 ? columnAt(Event->pos().x())
                                                          : std::max(0, currentIndex().column());
      const QModelIndex Target = FModel->index(Row, Column);
      setCurrentIndex(Target);
      selectionModel()->select(Target, QItemSelectionModel::ClearAndSelect |
                                           (FCellSelect ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
      setFocus(Qt::MouseFocusReason);
      CheckSelectedField();
      return;
    }
  }
  QTableView::mousePressEvent(Event);
  if (Event->button() == Qt::LeftButton && FShowHyperlinks && Hit.isValid() && !IsEditing()) {
    const QString Text = Hit.data(TOrloGridModel::FullTextRole).toString();
    if (LooksLikeLink(Text))
      OpenLink(Text);
  }
  CheckSelectedField();
}

void TOrloDBGridDX::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (!indexAt(Event->pos()).isValid() || IsFilterRowFocused()) {
    Event->accept();
    return;
  }
  if (FRecordEditorOnDblClick)
    EditRecord();
  else
    DoDblClick();
  Event->accept();
}

void TOrloDBGridDX::mouseMoveEvent(QMouseEvent *Event) {
  QTableView::mouseMoveEvent(Event);
  if (!FShowCellHints)
    return;
  const QModelIndex Index = indexAt(Event->pos());
  const QString Hint = CellHint(Index);
  if (!Hint.isEmpty())
    QToolTip::showText(Event->globalPosition().toPoint(), Hint, viewport(), visualRect(Index), FHintTimer.interval());
}

bool TOrloDBGridDX::viewportEvent(QEvent *Event) {
  // Hints follow their own timing (CellHint); the style's tool tips would show at once.
  if (Event->type() == QEvent::ToolTip)
    return true;
  return QTableView::viewportEvent(Event);
}

void TOrloDBGridDX::resizeEvent(QResizeEvent *Event) {
  QTableView::resizeEvent(Event);
  if (FStretchColumn >= 0) {
    FColWidths.SetUpdated(true);
    ApplyColumnWidths();
  }
  RequestVisibleRows();
}

void TOrloDBGridDX::scrollContentsBy(int Dx, int Dy) {
  QTableView::scrollContentsBy(Dx, Dy);
  if (Dy != 0)
    ViewScrolled();
  else
    RequestVisibleRows();
  if (Dx != 0)
    FFilterRow->Relayout();
}

void TOrloDBGridDX::ThumbRested() {
  FThumbRest.stop();
  FollowBottom(FRowBar->value() == FRowBar->maximum());
  if (!FFollowScroll)
    FModel->EndLastRowWish();
  ReadVisibleRows();
}

void TOrloDBGridDX::RequestVisibleRows() {
  if (FRowBar && FRowBar->isSliderDown()) {
    FThumbRest.start();
    return;
  }
  ReadVisibleRows();
}

void TOrloDBGridDX::ReadVisibleRows() {
  const int First = rowAt(0);
  if (First < 0)
    return;
  int Last = rowAt(viewport()->height() - 1);
  if (Last < 0)
    Last = FModel->rowCount() - 1;
  for (int Row = First; Row <= Last; ++Row)
    if (!FModel->IsRowLoaded(FModel->RecordRow(Row))) {
      FModel->RequestRow(FModel->RecordRow(Row));
      return;
    }
}

void TOrloDBGridDX::updateGeometries() {
  QTableView::updateGeometries();
  if (!FFilterRow || !FRowBar)
    return;
  PlaceRowBar();
  const bool Filter = FShowFilter;
  const int Right = FRowBarShown ? FRowBar->sizeHint().width() : 0;
  if (!Filter && Right == 0)
    return;
  // The filter row sits between the header and the rows, and the scroll bar over all rows right of them: the
  // viewport gets margins for them and the headers are placed again around it.
  const int FilterHeight = Filter ? fontMetrics().height() + 8 : 0;
  const int HeaderHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
  const int Left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
  const QMargins Margins = viewportMargins();
  if (Margins.top() != HeaderHeight + FilterHeight || Margins.left() != Left || Margins.right() != Right)
    setViewportMargins(Left, HeaderHeight + FilterHeight, Right, Margins.bottom());
  const QRect Rows = viewport()->geometry();
  if (!horizontalHeader()->isHidden())
    horizontalHeader()->setGeometry(Rows.left(), Rows.top() - FilterHeight - HeaderHeight, Rows.width(), HeaderHeight);
  if (Filter)
    FFilterRow->setGeometry(Rows.left(), Rows.top() - FilterHeight, Rows.width(), FilterHeight);
  if (!verticalHeader()->isHidden())
    verticalHeader()->setGeometry(Rows.left() - Left, Rows.top(), Left, Rows.height());
  if (Right > 0)
    FRowBar->setGeometry(Rows.right() + 1, Rows.top() - FilterHeight - HeaderHeight, Right,
                         Rows.height() + FilterHeight + HeaderHeight);
  if (Filter)
    FFilterRow->Relayout();
}

// The scroll bar over all rows is shown when the rows do not fit, with the range of the rows in all.
void TOrloDBGridDX::PlaceRowBar() {
  if (FPlacingBar)
    return;
  FPlacingBar = true;
  UpdateRowBar();
  const qint64 Page = std::max(1, VisibleRowCount());
  FRowBarShown = FModel->TotalRowCount() > Page;
  if (!FRowBarShown)
    FRowBar->setGeometry(QRect());
  FPlacingBar = false;
}

void TOrloDBGridDX::currentChanged(const QModelIndex &Current, const QModelIndex &Previous) {
  QTableView::currentChanged(Current, Previous);
  // While the block moves, the current cell goes and comes back: that is no change of the record or field.
  if (FMovingBlock)
    return;
  if (Current.isValid() && Current.row() != Previous.row())
    FModel->SyncCursor(FModel->RecordRow(Current.row()), true);
  CheckSelectedField();
}

void TOrloDBGridDX::closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) {
  if (Editor && Editor == FFailedEditor) {
    if (Hint != QAbstractItemDelegate::RevertModelCache)
      return;
    FFailedEditor = nullptr;
  }
  QTableView::closeEditor(Editor, Hint);
}

void TOrloDBGridDX::PostFailed(QWidget *Editor, std::exception_ptr Error) {
  FFailedEditor = Editor;
  FPostError = std::move(Error);
  QMetaObject::invokeMethod(this, &TOrloDBGridDX::ShowPostError, Qt::QueuedConnection);
}

void TOrloDBGridDX::ShowPostError() {
  const std::exception_ptr Error = std::exchange(FPostError, nullptr);
  if (!Error || FPostErrorShowing)
    return;
  FPostErrorShowing = true;
  try {
    std::rethrow_exception(Error);
  } catch (...) {
    HandleApplicationException();
  }
  FPostErrorShowing = false;
  if (QWidget *Editor = FFailedEditor) {
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
  }
}

void ApplyGridSortOrder(TOrloDBGridDX *Grid) {
  auto *Data = qobject_cast<TDLSQLDataSet *>(Grid->GridModel()->DataSet());
  if (!Data)
    return;
  try {
    Data->SetOrderClause(Grid->OrderClause());
    Grid->ClearSelection();
  } catch (const std::exception &) {
    Grid->SetSortColumns({});
    try {
      Data->SetOrderClause(QString());
    } catch (const std::exception &) {
    }
  }
}
