/*
 * Runs SQL scripts on one database, shows one statement's rows as the result and handles the
 * script's file. A run goes from ExecuteScript, which keeps time, busy mark and status, through
 * RunScript, which splits the text into statements and dot commands, to ExecuteStatement, which
 * fills in parameters and executes or opens. TakeBaseline notes the database's counters once the
 * result is read; the periodic CheckForRefresh compares them and queues RefreshResults, which
 * reads the rows again and stores newer counters. Open and SaveAs update file name, encoding and
 * saved mark, and the caption follows the name and the mark.
 */
#include "Tessera.SQLViewModel.h"

#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.DataSetFields.h"
#include "Tessera.DocumentFiles.h"
#include "Tessera.Folders.h"
#include "Tessera.Tools.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.InputQuery.Intf.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.ParserTools.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Encoding.h"
#include "Orlo.System.FileTools.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include "Platform.DB.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <optional>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The canonical form of a folder or file; a path that does not exist keeps its clean absolute form.
QString CanonicalPath(const QString &Path) {
  const QFileInfo Info(Path);
  const QString Canonical = Info.canonicalFilePath();
  return Canonical.isEmpty() ? QDir::cleanPath(Info.absoluteFilePath()) : Canonical;
}

// Whether the whole file, read from its start, is valid UTF-8.
bool IsValidUtf8(QFile &File) {
  // The caller has already read the first bytes to look for a mark, so the position has to go
  // back.
  File.seek(0);
  QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() only wraps its input; the conversion to QString does the decoding. It must happen
  // before hasError() is asked, even though the text itself is not used.
  const QString Text = Decoder.decode(File.readAll());
  return !Decoder.hasError();
}

// Whether Encoding writes Text so that it reads back unchanged.
bool EncodingKeepsText(const TEncoding &Encoding, const QString &Text) {
  // A character the encoding lacks comes back as something else, so the comparison fails and
  // SaveAs switches to UTF-8.
  return Encoding.GetString(Encoding.GetBytes(Text)) == Text;
}

// Where the SQL scanner stands at the end of a line.
enum class TLexState { Code, String, QuotedName, BacktickName, BracketName, BlockComment };

// Advances State over Line (one line of SQL, without its line feed): strings, quoted names and block comments
// may run on over the line's end; a "--" comment ends with the line.
TLexState ScanLine(const QString &Line, TLexState State) {
  // The character that ends each quoted state. Code and BlockComment have none here because the
  // switch below handles them in cases of their own.
  const auto Closer = [](TLexState Inside) -> QChar {
    switch (Inside) {
    case TLexState::String:
      return QLatin1Char('\'');
    case TLexState::QuotedName:
      return QLatin1Char('"');
    case TLexState::BacktickName:
      return QLatin1Char('`');
    case TLexState::BracketName:
      return QLatin1Char(']');
    default:
      return QChar();
    }
  };
  for (qsizetype Index = 0; Index < Line.size(); ++Index) {
    const QChar Ch = Line[Index];
    // At the last character this is a null QChar, which matches none of the second characters
    // tested below, so no pair is read past the line's end.
    const QChar NextCh = Index + 1 < Line.size() ? Line[Index + 1] : QChar();
    switch (State) {
    case TLexState::Code:
      // The rest of the line is not scanned, so the apostrophe in "-- don't" opens no string.
      if (Ch == QLatin1Char('-') && NextCh == QLatin1Char('-'))
        return TLexState::Code;
      if (Ch == QLatin1Char('/') && NextCh == QLatin1Char('*')) {
        State = TLexState::BlockComment;
        ++Index;
      } else if (Ch == QLatin1Char('\''))
        State = TLexState::String;
      else if (Ch == QLatin1Char('"'))
        State = TLexState::QuotedName;
      else if (Ch == QLatin1Char('`'))
        State = TLexState::BacktickName;
      else if (Ch == QLatin1Char('['))
        State = TLexState::BracketName;
      break;
    case TLexState::BlockComment:
      if (Ch == QLatin1Char('*') && NextCh == QLatin1Char('/')) {
        State = TLexState::Code;
        ++Index;
      }
      break;
    default:
      // A doubled closing quote inside a string or name stands for itself; "]" is never doubled.
      if (Ch == Closer(State)) {
        // In 'it''s' the second quote sees a third one next to it: both are passed over and the
        // state stays String. The last quote has no such neighbour and returns the state to Code.
        if (State != TLexState::BracketName && NextCh == Ch)
          ++Index;
        else
          State = TLexState::Code;
      }
      break;
    }
  }
  return State;
}

// Splits one stretch of SQL lines into statements and adds them to Items. The line feeds are put
// back before splitting; without them a "--" comment would swallow the line after it.
void AppendStatements(const QStringList &Lines, QStringList &Items) {
  if (Lines.isEmpty())
    return;
  QStringList Statements;
  SplitSQLScript(Lines.join(QLatin1Char('\n')), Statements);
  Items << Statements;
}

// Marks a connection busy for the life of the mark and restores what it was (runs may nest).
class TBusyMark {
public:
  // The old value is read in the initializer list, before the body sets the mark. In a nested run
  // the inner mark therefore remembers true and leaves the connection busy for the outer one.
  explicit TBusyMark(TDLSQLiteDatabase *Database) : FDatabase(Database), FWasBusy(Database->Busy()) {
    Database->SetBusy(true);
  }
  ~TBusyMark() {
    if (FDatabase)
      FDatabase->SetBusy(FWasBusy);
  }
  // A copy would restore the flag a second time, possibly in the middle of a later run, so copying
  // is ruled out.
  TBusyMark(const TBusyMark &) = delete;
  TBusyMark &operator=(const TBusyMark &) = delete;

private:
  // Guarded because the connection may be destroyed while the mark is alive; the destructor then
  // has nothing to restore.
  QPointer<TDLSQLiteDatabase> FDatabase;
  bool FWasBusy;
};

// Matches a keyword of a dot command in any letter case. A token of another type, or one marked
// FIsIdent, does not match even when its text is the same.
bool SameWord(const TToken *Token, const char *Word) {
  return Token->FTokenType == ttUnknown && !Token->FIsIdent &&
         Token->FValue.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

} // namespace

// Without a window state service the answer is false, and then no automatic refresh runs: both
// CheckForRefresh and RefreshResults ask here first.
bool IsMainWindowActive() {
  const std::shared_ptr<ITesseraWindowState> State = FindService<ITesseraWindowState>();
  return State && State->IsMainWindowActive();
}

bool IsGridEditorActive() {
  const std::shared_ptr<ITesseraWindowState> State = FindService<ITesseraWindowState>();
  return State && State->IsGridEditorActive();
}

// Null counts as not busy, so CheckForRefresh can ask before the query has a connection;
// ResultIsRefreshable turns the null down afterwards.
bool IsDatabaseBusy(const TDLSQLiteDatabase *Database) { return Database && Database->Busy(); }

TTesseraSQLViewModel::TTesseraSQLViewModel(QObject *Parent) : TViewModel(Parent) {
  FAsync = CreateAsync();
  SetTitle(Res(QStringLiteral("SQL")));
  FQuery = std::make_unique<TDLQuery>();
  FQuery->SetCacheBlobs(false);
  UpdateFileNameCaption();
  // Started last, since each tick may use the query created above. The tick does its work only
  // while this tab is selected, so a hidden tab catches up after it is selected again: its
  // baseline has not moved meanwhile.
  FAsync->DoEvery(
      [this] {
        try {
          if (Selected())
            CheckForRefresh();
        } catch (...) {
          // A failed look at the connection is tried again at the next tick.
        }
        return true;
      },
      100);
}

TTesseraSQLViewModel::~TTesseraSQLViewModel() {
  // The periodic check and a queued refresh use the query: they stop first.
  FAsync->StopAllTasks();
  FAsync.reset();
}

TDLSQLiteMetadata *TTesseraSQLViewModel::Metadata() const { return FMetadata.data(); }

TDataSet *TTesseraSQLViewModel::DataSet() const { return FQuery.get(); }

void TTesseraSQLViewModel::SetSQL(const QString &Value) {
  if (!AssignField(FSQL, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("SQL"));
  // A change leaves something to save unless the script has no file and its text is blank.
  // Emptying an untitled script therefore counts as saved, while emptying one with a file name
  // does not. Open calls SetSaved(true) afterwards to override this.
  SetSaved(FFileName.trimmed().isEmpty() && FSQL.trimmed().isEmpty());
  if (FSelectedSQL.isEmpty())
    SetSelectedSQL(FSQL);
  UpdateFileNameCaption();
}

void TTesseraSQLViewModel::SetSelectedSQL(const QString &Value) {
  if (AssignField(FSelectedSQL, Value))
    NotifyPropertyChanged(QStringLiteral("SelectedSQL"));
}

void TTesseraSQLViewModel::SetCurrentSQLLine(const QString &Value) {
  if (AssignField(FCurrentSQLLine, Value))
    NotifyPropertyChanged(QStringLiteral("CurrentSQLLine"));
}

void TTesseraSQLViewModel::SetMetadata(TDLSQLiteMetadata *Value) {
  if (FMetadata.data() == Value)
    return;
  FMetadata = Value;
  // The new database's counters become the starting point. Compared with the counters of the
  // previous database they would look like a change and cause a needless refresh.
  if (Value)
    TakeBaseline();
  NotifyPropertyChanged(QStringLiteral("Metadata"));
  ClearStatus();
}

void TTesseraSQLViewModel::SetMetadataList(QObject *Value) {
  if (FMetadataList.data() == Value)
    return;
  FMetadataList = Value;
  NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

void TTesseraSQLViewModel::SetShowImages(bool Value) {
  if (FShowImages == Value)
    return;
  FShowImages = Value;
  FQuery->SetCacheBlobs(Value);
  // Unlike the two setters below, this one reads the result again at once. If that fails the
  // result is closed rather than left with blobs cached under the old setting.
  if (QueryInBrowseState() && AutoRefreshData()) {
    try {
      RefreshResults();
    } catch (...) {
      FQuery->Close();
    }
  }
  NotifyPropertyChanged(QStringLiteral("ShowImages"));
}

void TTesseraSQLViewModel::SetNumTimeType(OrloStorage::TNumTimeType Value) {
  if (FNumTimeType == Value)
    return;
  FNumTimeType = Value;
  // The setting moves none of the database's counters, so the periodic check would not notice it;
  // the refresh is asked for here.
  if (QueryInBrowseState() && AutoRefreshData())
    ScheduleRefresh();
  NotifyPropertyChanged(QStringLiteral("NumTimeType"));
}

void TTesseraSQLViewModel::SetMaxBlobSize(int Value) {
  if (FMaxBlobSize == Value)
    return;
  FMaxBlobSize = Value;
  if (QueryInBrowseState() && AutoRefreshData())
    ScheduleRefresh();
  NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
}

void TTesseraSQLViewModel::SetFileName(const QString &Value) {
  if (!AssignField(FFileName, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("FileName"));
  UpdateFileNameCaption();
}

void TTesseraSQLViewModel::SetFileNameCaption(const QString &Value) {
  if (AssignField(FFileNameCaption, Value))
    NotifyPropertyChanged(QStringLiteral("FileNameCaption"));
}

void TTesseraSQLViewModel::SetFileNameHint(const QString &Value) {
  if (AssignField(FFileNameHint, Value))
    NotifyPropertyChanged(QStringLiteral("FileNameHint"));
}

void TTesseraSQLViewModel::SetSaved(bool Value) {
  if (!AssignField(FSaved, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Saved"));
  UpdateFileNameCaption();
}

void TTesseraSQLViewModel::SetQueryStatus(const QString &Value) {
  if (AssignField(FQueryStatus, Value))
    NotifyPropertyChanged(QStringLiteral("QueryStatus"));
}

void TTesseraSQLViewModel::SetRecordNumberStatus(const QString &Value) {
  if (AssignField(FRecordNumberStatus, Value))
    NotifyPropertyChanged(QStringLiteral("RecordNumberStatus"));
}

void TTesseraSQLViewModel::SetRowsAffectedStatus(const QString &Value) {
  if (AssignField(FRowsAffectedStatus, Value))
    NotifyPropertyChanged(QStringLiteral("RowsAffectedStatus"));
}

void TTesseraSQLViewModel::SetShowRecordNumbers(bool Value) {
  if (FShowRecordNumbers == Value)
    return;
  FShowRecordNumbers = Value;
  // The record number column is made when the result's fields are built in OpenResultDataSet, so
  // showing or hiding it needs the result opened again.
  if (AutoRefreshData() && QueryInBrowseState())
    RefreshResults();
  NotifyPropertyChanged(QStringLiteral("ShowRecordNumbers"));
}

bool TTesseraSQLViewModel::ShowRecordCount() const { return FQuery->RecordCounting(); }

void TTesseraSQLViewModel::SetShowRecordCount(bool Value) { FQuery->SetRecordCounting(Value); }

void TTesseraSQLViewModel::SetEncoding(std::unique_ptr<TEncoding> Value) {
  // Compares objects, not code pages: another object for the same code page replaces the old one
  // and is announced. The view model owns what it is given, and null means that no encoding is
  // set.
  if (Value.get() == FEncoding.get())
    return;
  FEncoding = std::move(Value);
  NotifyPropertyChanged(QStringLiteral("Encoding"));
}

void TTesseraSQLViewModel::SetSelected(bool Value) {
  TViewModel::SetSelected(Value);
  ClearStatus();
}

void TTesseraSQLViewModel::ClearStatus() {
  SetQueryStatus(QString());
  SetRecordNumberStatus(QString());
  SetRowsAffectedStatus(QString());
}

void TTesseraSQLViewModel::UpdateFileNameCaption() {
  QString Caption = FFileName.isEmpty() ? QStringLiteral("<Untitled>") : QFileInfo(FFileName).fileName();
  QString Hint = FFileName;
  if (!FSaved) {
    Caption.prepend(QLatin1Char('*'));
    if (!Hint.isEmpty())
      Hint.prepend(QLatin1Char('*'));
  }
  SetFileNameCaption(Caption);
  SetFileNameHint(Hint);
  SetTitle(Caption);
}

bool TTesseraSQLViewModel::SelectSQLFileName(QString &FileName, bool IsSave) {
  return SelectDocumentFileName(FileName, IsSave, QStringLiteral("sql"), Res(QStringLiteral("SQL files")),
                                QStringLiteral("LastSQLScriptFolder"));
}

// Tells whether the file lies directly in one of the two Settings folders; a file in a subfolder
// does not count. Both sides are made canonical, so a folder reached through a symbolic link still
// matches.
bool TTesseraSQLViewModel::IsInSettingsFolder(const QString &FileName) {
  if (FileName.trimmed().isEmpty())
    return false;
  const QString Folder = CanonicalPath(QFileInfo(FileName).absolutePath());
  QStringList SettingsFolders;
  try {
    SettingsFolders << CanonicalPath(GetUserDataFolder() + QStringLiteral("Settings"));
  } catch (const Exception &) {
    // Without a usable home there is no per-user settings folder to compare with.
  }
  SettingsFolders << CanonicalPath(GetCommonDataFolder() + QStringLiteral("Settings"));
  return SettingsFolders.contains(Folder);
}

void TTesseraSQLViewModel::AddToRecentScripts(const QString &FileName) const {
  const std::shared_ptr<ITesseraBaseSettings> Settings = TesseraBaseSettings();
  if (TStringList *Recent = Settings->RecentSQLScripts())
    AddRecentItem(FileName, *Recent);
}

// Finds the encoding in three steps: a byte-order mark wins, then a check of the whole file for a
// large one detected as the default code page, then the detector's own answer. The encoding is
// kept so that SaveAs can write the script back in it.
void TTesseraSQLViewModel::Open(const QString &FileName) {
  QString Name = FileName;
  if (Name.isEmpty() && !SelectSQLFileName(Name, false))
    return;
  std::unique_ptr<TEncoding> Detected = DetectFileEncoding(Name);
  {
    QFile File(Name);
    if (File.open(QIODevice::ReadOnly)) {
      // The byte-order mark decides how the text is read, so it also decides how it is written back.
      qsizetype MarkLength = 0;
      if (std::unique_ptr<TEncoding> Marked = TEncoding::FindPreambleEncoding(File.read(4), MarkLength))
        Detected = std::move(Marked);
      else if (Detected && Detected->CodePage() == TEncoding::Default()->CodePage() &&
               File.size() > MaxEncodingDetectionBytes && IsValidUtf8(File))
        // The detector saw only the head of a large file: plain ASCII there says nothing of the rest.
        Detected = TEncoding::UTF8();
    }
  }
  // Nothing in the view model has changed up to here, so a read that throws leaves the open
  // script, its name and its saved mark as they were.
  const QString Text = LoadTextFromFile(Name, Detected.get());
  SetSQL(Text);
  SetEncoding(std::move(Detected));
  if (IsInSettingsFolder(Name)) {
    // Without a file name the next Save asks for one instead of writing over the file in the
    // settings folder.
    SetFileName(QString());
    SetSaved(true);
    return;
  }
  SetFileName(Name);
  SetSaved(true);
  AddToRecentScripts(Name);
}

bool TTesseraSQLViewModel::Save() { return SaveAs(FFileName); }

// Writes the script and only then changes the file name and the saved mark, so a failure that
// throws leaves the script marked unsaved under its old name. A cancelled dialog returns the mark
// as it stands, which makes CanClose refuse when unsaved text remains.
bool TTesseraSQLViewModel::SaveAs(const QString &FileName) {
  QString Name = FileName;
  if (Name.isEmpty() && !SelectSQLFileName(Name, true))
    return FSaved;
  const QString Folder = QFileInfo(Name).absolutePath();
  if (!QDir().mkpath(Folder))
    throw Exception(QStringLiteral("Failed to create folder: ") + Folder);
  // A text the script's encoding cannot hold is written as UTF-8 with its mark rather than with lost characters.
  const bool Fallback = FEncoding && !EncodingKeepsText(*FEncoding, FSQL);
  // Never written in place: a failure must leave the old script whole.
  SaveTextToFile(FSQL, Name, Fallback ? nullptr : FEncoding.get(), false);
  // From here on the script is a UTF-8 one, so later saves do not try the narrower encoding again.
  if (Fallback)
    SetEncoding(TEncoding::UTF8());
  if (!IsInSettingsFolder(Name))
    AddToRecentScripts(Name);
  SetFileName(Name);
  SetSaved(true);
  return FSaved;
}

// Goes through SetSQL, so a text that formatting really changes is marked unsaved and one that
// comes back identical is left alone.
void TTesseraSQLViewModel::FormatSQL() { SetSQL(FormatSQLScript(FSQL)); }

// Asks only when there are unsaved changes. "Yes" lets the tab close only if Save ends with the
// script saved, so cancelling the file dialog keeps it open; "No" gives the changes up, and any
// other answer keeps the tab.
bool TTesseraSQLViewModel::CanClose() {
  if (FSaved)
    return true;
  switch (MessageDlg(Res(QStringLiteral("Save SQL script?")), mtWarning, {mbYes, mbNo, mbCancel}, 0)) {
  case mrYes:
    return Save();
  case mrNo:
    return true;
  default:
    return false;
  }
}

void TTesseraSQLViewModel::ShowSQLResults() {
  if (FOnShowSQLResults)
    FOnShowSQLResults(this);
}

void TTesseraSQLViewModel::DropFile(QObject *, const QString &FileName) { Open(FileName); }

bool TTesseraSQLViewModel::IsSingleStatement(const QString &SQL) {
  QStringList Statements;
  SplitSQLScript(SQL.trimmed(), Statements);
  // Blank text splits into no statement at all and also passes; the callers' other tests have to
  // deal with it.
  return Statements.size() <= 1;
}

bool TTesseraSQLViewModel::AutoRefreshData() {
  const std::shared_ptr<ITesseraBaseSettings> Settings = TesseraBaseSettings();
  return Settings && Settings->AutoRefreshData();
}

// False while a row is being edited or inserted, so a refresh does not throw away input that has
// not been posted.
bool TTesseraSQLViewModel::QueryInBrowseState() const { return FQuery->Active() && FQuery->State() == dsBrowse; }

// The gate before a result is read again: there must be an open result in browse state, made by
// one statement that has a cursor. CheckForRefresh asks before scheduling and RefreshResults asks
// again, because the state may change while the refresh waits in the queue.
bool TTesseraSQLViewModel::ResultIsRefreshable() const {
  TDLSQLiteDatabase *Database = FQuery->Database();
  if (!Database || !QueryInBrowseState())
    return false;
  const QString Text = FQuery->SQLStr();
  if (!IsSingleStatement(Text))
    return false;
  // A statement that writes (INSERT, UPDATE or DELETE with RETURNING) has no cursor here: it ran once, when it
  // was executed, and running it again would repeat its changes.
  try {
    return Database->HasSQLCursor(Text.trimmed());
  } catch (const Exception &) {
    // A statement that can no longer be examined, for instance after its table was dropped, counts
    // as one not to be run again.
    return false;
  }
}

// Notes the four counters that CheckForRefresh compares. Rollbacks are counted separately because
// undoing changes does not lower SQLite's total change count, so the rows could differ while that
// number stays the same. Without a database the old values remain.
void TTesseraSQLViewModel::TakeBaseline() {
  TDLSQLiteDatabase *Database = FMetadata ? FMetadata->Database() : nullptr;
  if (!Database)
    return;
  FLastSchemaVersion = Database->SchemaVersion();
  FLastDataVersion = Database->DataVersion();
  FLastChanges = Database->TotalChanges();
  FLastRollbacks = Database->Rollbacks();
}

void TTesseraSQLViewModel::CheckForRefresh() {
  // While a run executes the check waits: the baseline stays, so the first check after the run sees the change.
  if (IsDatabaseBusy(FQuery->Database()) || !IsMainWindowActive() || !AutoRefreshData() || FRefreshPending ||
      !ResultIsRefreshable())
    return;
  TDLSQLiteDatabase *Database = FQuery->Database();
  const bool Moved = Database->SchemaVersion() != FLastSchemaVersion || Database->DataVersion() != FLastDataVersion ||
                     Database->GetTotalChanges() != FLastChanges || Database->Rollbacks() != FLastRollbacks;
  // While a grid editor is open nothing is scheduled and the baseline stays old, so the first
  // check after it closes still finds the difference.
  if (Moved && !IsGridEditorActive())
    ScheduleRefresh();
}

// Lets a reported change be looked at without waiting for the next tick. Reports about databases
// other than the result's are ignored, and CheckForRefresh still decides by the counters whether
// anything moved.
void TTesseraSQLViewModel::MetadataChange(QObject *Sender) {
  auto *Changed = qobject_cast<TDLSQLiteMetadata *>(Sender);
  if (!Changed || !AutoRefreshData() || FRefreshPending || !FQuery->Active())
    return;
  if (Changed->Database() != FQuery->Database() || !ResultIsRefreshable())
    return;
  CheckForRefresh();
}

void TTesseraSQLViewModel::TypeMappingsChanged(QObject *) {
  if (AutoRefreshData())
    ScheduleRefresh();
}

// The mark is set before queueing and holds back CheckForRefresh and MetadataChange until
// RefreshResults clears it. Otherwise each tick would ask again, since the counters go on
// differing until the refresh has run.
void TTesseraSQLViewModel::ScheduleRefresh() {
  FRefreshPending = true;
  FAsync->DoLater(this, &TTesseraSQLViewModel::RefreshResults, toIfNotQueued);
}

// Used both for a new run and for a refresh, so the two build the same fields from the query's
// current SQL and parameters.
void TTesseraSQLViewModel::OpenResultDataSet() {
  CreateDataSetFields(FQuery.get(), nullptr, QString(), FShowRecordNumbers);
}

void TTesseraSQLViewModel::RefreshResults() {
  TDLSQLiteDatabase *Database = FQuery->Database();
  // A refresh that comes due while another window is active is dropped; the baseline stays old, so the first
  // check once the main window is active again schedules it anew.
  // So is one that comes due while the user's SQL runs on the connection.
  if (!IsMainWindowActive() || !Database || Database->Busy()) {
    // The mark must be cleared on this way out too, or no later check would ever schedule a
    // refresh.
    FRefreshPending = false;
    return;
  }
  // Read before the rows are. A change that arrives during the reading then still differs from the
  // stored values and brings another refresh; counters read afterwards would hide it.
  const QString SchemaVersion = Database->SchemaVersion();
  const QString DataVersion = Database->DataVersion();
  const qint32 Changes = Database->GetTotalChanges();
  const int Rollbacks = Database->Rollbacks();
  FQuery->DisableControls();
  // Remembers the current row, so that the user stays on it when it can be found in the new rows.
  TBookmark Bookmark;
  try {
    if (FQuery->Active())
      Bookmark = FQuery->GetBookmark();
    // A result that may not run again (one that wrote, or several statements) stays as it is.
    const bool Refreshable = ResultIsRefreshable();
    // A statement that a schema change has made invalid is not run; the branch below closes the
    // result instead of showing rows that can no longer be read again.
    if (Refreshable && Database->IsValidSQL(FQuery->SQLStr())) {
      FQuery->SetKeepOrderClause(true);
      FQuery->Close();
      FQuery->SetCacheBlobs(FShowImages);
      OpenResultDataSet();
    } else if (Refreshable)
      FQuery->Close();
  } catch (...) {
    // Closing may fail as well, and neither error is reported: the refresh was not asked for by
    // the user, and the result simply ends closed.
    try {
      FQuery->Close();
    } catch (...) {
    }
  }
  if (FQuery->Active() && !Bookmark.isEmpty())
    FQuery->TryGotoBookmark(Bookmark);
  // Stored whether the rows were read again, the result was closed or it was left alone, so that
  // the same change does not ask for a refresh a second time.
  FLastSchemaVersion = SchemaVersion;
  FLastDataVersion = DataVersion;
  FLastChanges = Changes;
  FLastRollbacks = Rollbacks;
  FQuery->EnableControls();
  FRefreshPending = false;
}

bool TTesseraSQLViewModel::IsDotCommandLine(const QString &Line) {
  return Line.trimmed().startsWith(QLatin1Char('.'));
}

// Cuts a script into statements and dot command lines, in their order. "select 1;", ".set param :a
// = 2" and "select :a;" on three lines give three items: the command ends the first stretch, goes
// in whole, and a new stretch begins. A line beginning with "." inside a string, quoted name or
// block comment stays part of the SQL, because ScanLine's state is not Code there.
void TTesseraSQLViewModel::SplitScriptItems(const QString &Text, QStringList &Items) {
  QStringList Stretch;
  TLexState State = TLexState::Code;
  for (const QString &Line : Text.split(QLatin1Char('\n'))) {
    if (State == TLexState::Code && IsDotCommandLine(Line)) {
      AppendStatements(Stretch, Items);
      Stretch.clear();
      Items << Line;
      continue;
    }
    Stretch << Line;
    State = ScanLine(Line, State);
  }
  AppendStatements(Stretch, Items);
}

// Decides by the first telling character, skipping digits, blanks and the like. ".set" meets its
// dot first and is a command; "-- v1.2" meets the dash first, so a statement that opens with a
// comment stays SQL whatever dots the comment holds. Text with no telling character counts as SQL.
bool TTesseraSQLViewModel::IsSQLItem(const QString &Item) {
  for (const QChar Ch : Item) {
    if (Ch == QLatin1Char('.'))
      return false;
    const bool Letter = (Ch >= QLatin1Char('A') && Ch <= QLatin1Char('Z')) || (Ch >= QLatin1Char('a') && Ch <= QLatin1Char('z'));
    if (Letter || Ch == QLatin1Char('_') || Ch == QLatin1Char('*') || Ch == QLatin1Char('-') || Ch == QLatin1Char('/'))
      return true;
  }
  return true;
}

// Turns typed text into a typed parameter value; the first form that fits wins, so the order
// matters. NULL in any letter case is a null, while 'NULL' in quotes is the four-letter text.
// Whatever fits no form is kept as text, so no input is refused here.
void TTesseraSQLViewModel::AssignParamValue(const QString &Text, TParam &Param) {
  if (Text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
    Param.Clear();
    Param.SetBound(true);
    return;
  }
  // The length test keeps a single quote character from being taken for both ends. 'it''s' loses
  // its outer quotes and has the doubled one halved, giving it's.
  if (Text.size() > 1 && Text.startsWith(QLatin1Char('\'')) && Text.endsWith(QLatin1Char('\''))) {
    QString Inner = Text.mid(1, Text.size() - 2);
    Param.SetAsString(Inner.replace(QStringLiteral("''"), QStringLiteral("'")));
    return;
  }
  if (Text.size() >= 3 && (Text.startsWith(QLatin1String("x'")) || Text.startsWith(QLatin1String("X'"))) &&
      Text.endsWith(QLatin1Char('\''))) {
    Param.SetAsBlob(LiteralToBytes(Text));
    return;
  }
  // Has to come before the integer test, which would read 007 as 7 and lose the zeros of a code or
  // number kept as text.
  if (IsTextWithLeadingZero(Text)) {
    Param.SetAsString(Text);
    return;
  }
  bool Ok = false;
  // Whole numbers are tried before fractions so that they keep all 64 bits. 9223372036854775808,
  // one above the largest value, fails here and becomes a floating point number below.
  const qint64 Integer = Text.toLongLong(&Ok, 10);
  if (Ok) {
    Param.SetAsLargeInt(Integer);
    return;
  }
  // Numbers read as SQL writes them first, then as the user's locale writes them.
  double Number = QLocale::c().toDouble(Text, &Ok);
  if (!Ok)
    Number = QLocale().toDouble(Text, &Ok);
  if (Ok && std::isfinite(Number)) {
    Param.SetAsFloat(Number);
    return;
  }
  Param.SetAsString(Text);
}

// Carries out one dot command on the parameters of the current run. ".reset params" has three
// tokens and empties them; ".set param :x = 5" has six and creates or replaces one value. A
// trailing semicolon is dropped before the tokens are counted.
void TTesseraSQLViewModel::ExecuteDotCommand(const QString &Line, TParams &RunParams) {
  TTokenizer Tokenizer;
  Tokenizer.SetText(Line);
  QList<TToken *> Tokens;
  for (qsizetype Index = 0; Index < Tokenizer.TokenCount(); ++Index)
    Tokens << Tokenizer.Tokens(Index);
  if (!Tokens.isEmpty() && Tokens.last()->FTokenType == ttSemicolon)
    Tokens.removeLast();
  // A leading "-" belongs to the number it stands before; the tokenizer keeps it in one word with the digits
  // before a ".", as in "-2" ".5", or alone, as in "- 3".
  bool Negative = false;
  QString NumberText;
  if (Tokens.size() == 7 && Tokens[5]->FTokenType == ttUnknown && !Tokens[5]->FIsIdent &&
      Tokens[5]->FValue.startsWith(QLatin1Char('-')) && Tokens[6]->FTokenType == ttNumber) {
    const QString Head = Tokens[5]->FValue.mid(1);
    const bool Adjacent = Tokens[5]->FStartPos + Tokens[5]->FSize == Tokens[6]->FStartPos;
    // For "-2.5" the tokens "-2" and ".5" touch, so NumberText becomes "2.5" and the seventh token
    // goes. In "- 3" the head is empty and the gap is allowed. "-2 .5" does not touch, keeps seven
    // tokens and ends as a syntax error.
    if (Head.isEmpty() || (Adjacent && std::all_of(Head.begin(), Head.end(), [](QChar Ch) { return Ch.isDigit(); }))) {
      Negative = true;
      NumberText = Head + Tokens[6]->FValue;
      Tokens.removeLast();
    }
  }
  // A negative whole number such as "-2" arrives as one token: its sign is noted and "2" is left
  // to be read as the number.
  if (Tokens.size() == 6 && !Negative && Tokens[5]->FTokenType == ttUnknown && !Tokens[5]->FIsIdent &&
      Tokens[5]->FValue.size() > 1 && Tokens[5]->FValue.startsWith(QLatin1Char('-')) && Tokens[5]->FValue[1].isDigit()) {
    Negative = true;
    NumberText = Tokens[5]->FValue.mid(1);
  }
  const auto SyntaxError = [] { return Exception(QStringLiteral("Extended syntax error")); };
  if (Tokens.isEmpty() || Tokens[0]->FTokenType != ttDot)
    throw SyntaxError();
  if (Tokens.size() == 3) {
    if (!SameWord(Tokens[1], "RESET") || !SameWord(Tokens[2], "PARAMS"))
      throw SyntaxError();
    RunParams.Clear();
    return;
  }
  if (Tokens.size() != 6)
    throw SyntaxError();
  const TToken *Value = Tokens[5];
  if (Value->FTokenType == ttNumber)
    NumberText = Value->FValue;
  const bool IsNumber = Value->FTokenType == ttNumber || Negative;
  const bool IsNull = SameWord(Value, "NULL");
  if (!SameWord(Tokens[1], "SET") || !SameWord(Tokens[2], "PARAM") || Tokens[3]->FTokenType != ttParam ||
      Tokens[4]->FValue != QLatin1String("=") ||
      (!IsNumber && Value->FTokenType != ttLiteral && !IsNull))
    return;
  double Number = 0;
  if (IsNumber) {
    bool Ok = false;
    Number = QLocale::c().toDouble(NumberText, &Ok);
    if (!Ok)
      throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Value->FValue));
  }
  // Setting a name a second time overwrites its value, so statements further down the script see
  // the latest one.
  TParam *Param = RunParams.FindParam(Tokens[3]->FValue);
  if (!Param)
    Param = RunParams.CreateParam(ftUnknown, Tokens[3]->FValue, ptInput);
  if (IsNull) {
    Param->Clear();
    Param->SetBound(true);
  } else if (Value->FTokenType == ttLiteral)
    AssignParamValue(Value->FValue, *Param);
  else
    Param->SetAsFloat(Negative ? -Number : Number);
}

void TTesseraSQLViewModel::ExecuteSQL() { ExecuteScript(FSelectedSQL); }

void TTesseraSQLViewModel::ExecuteSQLCurrentLine() { ExecuteScript(FCurrentSQLLine); }

void TTesseraSQLViewModel::ExecuteSQLCurrentStatement() { ExecuteScript(GetCurrentSQLStatement()); }

// Empty when no handler is set or the handler finds no statement; ExecuteScript then ends at once
// without touching the database.
QString TTesseraSQLViewModel::GetCurrentSQLStatement() {
  QString SQL;
  if (FOnGetCurrentSQLStatement)
    FOnGetCurrentSQLStatement(this, SQL);
  return SQL;
}

// Runs Text from start to stop notice. The stop handler is called on each way out: after a normal
// end, when there is nothing to run and before an error is passed on, so a view that changed its
// state at the start can always change it back.
void TTesseraSQLViewModel::ExecuteScript(const QString &Text) {
  const auto Stopped = [this] {
    if (FOnQueryStopped)
      FOnQueryStopped(this);
  };
  try {
    if (FOnQueryStarted)
      FOnQueryStarted(this);
    // Held by guarded pointers, because handlers called during the run may close the database or
    // drop the model; both are tested again before their later use.
    QPointer<TDLSQLiteMetadata> Model = FMetadata;
    QPointer<TDLSQLiteDatabase> Database = Model ? Model->Database() : nullptr;
    if (Text.isEmpty() || !Model || !Database) {
      Stopped();
      return;
    }
    Model->BeginUpdate();
    SetQueryStatus(QStringLiteral("Executing query..."));
    FTimer.Start();
    const qint32 Changes0 = Database->GetTotalChanges();
    // An error of the script is held here instead of leaving at once, so that the status texts are
    // still set and BeginUpdate gets its matching EndUpdate.
    std::exception_ptr Error;
    bool ResultOpened = false;
    // A stop comes through the connection's progress event (the view's): the run notes it there, whichever
    // statement it interrupted.
    bool Interrupted = false;
    {
      // This inner block ends the busy mark and puts the progress handler back before the status
      // is set and EndUpdate is called.
      const TBusyMark Busy(Database.data());
      const TProgressEvent Outer = Database->OnProgress();
      static const char ProgressKey = 0;
      // Works on its own copy of the outer handler but refers to Interrupted on this stack, so it
      // must not stay installed after the block; the guard below sees to that even when the script
      // throws.
      const auto Noted = [Outer, &Interrupted](QObject *Sender, bool &Continue) {
        Outer(Sender, Continue);
        if (!Continue)
          Interrupted = true;
      };
      // Only an outer handler can ask for a stop, so without one there is nothing to note and the
      // connection's handler is left as it is.
      if (Outer)
        Database->SetOnProgress(TProgressEvent(this, &ProgressKey, Noted));
      const auto Restore = qScopeGuard([&Database, &Outer] {
        if (Database && Outer)
          Database->SetOnProgress(Outer);
      });
      try {
        RunScript(Text, *Database, ResultOpened);
      } catch (...) {
        Error = std::current_exception();
      }
    }
    // A run that opened no result says nothing of how an earlier result ended.
    ShowElapsedStatus(FTimer.TotalElapsed(), Interrupted || (ResultOpened && FQuery->Aborted()));
    if (Database) {
      const qint32 Changes1 = Database->GetTotalChanges();
      // Subtracted as unsigned numbers because the 32-bit count may wrap: from 2147483647 to
      // -2147483648 the difference is 1, where a signed subtraction would overflow.
      const qint32 Diff = static_cast<qint32>(static_cast<quint32>(Changes1) - static_cast<quint32>(Changes0));
      SetRowsAffectedStatus((Diff == 1 ? QStringLiteral("%1 row affected, %2 total")
                                       : QStringLiteral("%1 rows affected, %2 total"))
                                .arg(Diff)
                                .arg(Changes1));
    }
    if (Model) {
      try {
        Model->EndUpdate();
      } catch (...) {
        // The script's own error came first and is the one reported; a failure of EndUpdate shows
        // only when the script had none.
        if (!Error)
          Error = std::current_exception();
      }
    }
    if (Error)
      std::rethrow_exception(Error);
  } catch (...) {
    Stopped();
    throw;
  }
  Stopped();
}

// Runs the items in order and opens one of them as the result. With "select 1" followed by an
// insert that returns no rows, the select is the result and the insert still runs after it; the
// changes it makes come later than the baseline, so the next check can see them.
void TTesseraSQLViewModel::RunScript(const QString &Text, TDLSQLiteDatabase &Database, bool &ResultOpened) {
  FQuery->SetDatabase(&Database);
  QStringList Items;
  SplitScriptItems(Text, Items);
  for (QString &Item : Items)
    Item = Item.trimmed();
  // Blank items go before the result is chosen, so the positions compared below stay valid for the
  // whole run.
  Items.removeAll(QString());
  // The result is chosen before anything runs: the last statement that gives rows.
  qsizetype ResultIndex = -1;
  for (qsizetype Index = Items.size() - 1; Index >= 0; --Index) {
    if (IsSQLItem(Items[Index]) && ReturnsRows(Database, Items[Index])) {
      ResultIndex = Index;
      break;
    }
  }
  // Values set by dot commands last for this run only, unlike the answers to prompts, which
  // FParamCache keeps for later runs.
  TParams RunParams;
  for (qsizetype Index = 0; Index < Items.size(); ++Index) {
    if (!IsSQLItem(Items[Index])) {
      ExecuteDotCommand(Items[Index], RunParams);
      continue;
    }
    bool Cancelled = false;
    ExecuteStatement(Items[Index], RunParams, Index == ResultIndex, Cancelled);
    // A cancelled prompt ends the run as a stop does: later statements may rely on the one left out.
    if (Cancelled)
      return;
    if (Index == ResultIndex) {
      ResultOpened = true;
      // The rows just read are current: only changes made after this point call for reading them again.
      TakeBaseline();
    }
  }
}

// The first test finds statements that can be read again, the second those that give their rows
// only once. Both can be shown as a result, but ResultIsRefreshable accepts only the first kind.
bool TTesseraSQLViewModel::ReturnsRows(TDLSQLiteDatabase &Database, const QString &Item) {
  return Database.HasSQLCursor(Item) || Database.ReturnsRowsOnce(Item);
}

// Gives the text last typed for this parameter, or an empty string when there is none. Names that
// differ only in the case of ASCII letters share one answer.
QString TTesseraSQLViewModel::CachedParamValue(const QString &Name) const {
  return FParamCache.value(AsciiLowerCase(Name));
}

// Fills the statement's parameters, first from the run's dot commands and then by asking the user,
// and runs it. A declined prompt sets Cancelled before anything of this statement has run.
void TTesseraSQLViewModel::ExecuteStatement(const QString &SQL, TParams &RunParams, bool IsResult, bool &Cancelled) {
  TDLSQLiteDatabase *Database = FQuery->Database();
  ORLO_ASSERT(Database);
  TParams Params;
  Database->CreateParams(SQL, Params);
  for (int Index = 0; Index < Params.Count(); ++Index) {
    TParam *Param = Params.Items(Index);
    if (const TParam *Given = RunParams.FindParam(Param->Name())) {
      Param->SetDataType(Given->DataType());
      Param->SetValue(Given->Value());
    }
  }
  // An EXPLAIN never asks for its parameters; the statement is parsed for that only when one is missing.
  std::optional<bool> Explain;
  for (int Index = 0; Index < Params.Count(); ++Index) {
    TParam *Param = Params.Items(Index);
    if (Param->Bound())
      continue;
    if (!Explain)
      Explain = TSQLiteParser::GetParser(SQL)->IsExplainSQL();
    if (*Explain)
      break;
    // The time the user spends answering is not the statement's.
    FTimer.Pause();
    // Resumes the clock at the end of each round of the loop, also when the prompt is declined or
    // throws.
    const auto Resume = qScopeGuard([this] { FTimer.Resume(); });
    QString Value = CachedParamValue(Param->Name());
    const bool Accepted = GetService<IInputQuery>()->InputQuery(
        QStringLiteral("Missing parameter value"),
        QStringLiteral("Please enter the value for ") + Param->Name() + QStringLiteral(":"), Value, Value, true,
        false, true);
    if (!Accepted) {
      Cancelled = true;
      return;
    }
    AssignParamValue(Value, *Param);
    // The text is kept as typed, not as converted, so the next prompt offers quotes or NULL again
    // and they are read the same way.
    FParamCache.insert(AsciiLowerCase(Param->Name()), Value);
  }
  // A statement whose rows are not shown runs directly on the connection. The chosen one runs only
  // through the opening below, so it is not executed twice.
  if (!IsResult) {
    Database->Execute(SQL, &Params);
    return;
  }
  // A filter left from the previous result may name columns the new one lacks, or hide its rows,
  // so it is removed before the query changes.
  FQuery->SetFilterText(QString());
  FQuery->SetFiltered(false);
  FQuery->SetSQL(QStringList{SQL});
  FQuery->Params().Assign(Params);
  OpenResultDataSet();
}

void TTesseraSQLViewModel::ShowElapsedStatus(qint64 Milliseconds, bool Aborted) {
  SetQueryStatus((Aborted ? QStringLiteral("Query aborted after ") : QStringLiteral("Query executed in ")) +
                 FormatMilliseconds(Milliseconds));
}
