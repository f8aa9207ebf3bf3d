/*
 * Holds the application's commands and menus as static tables and fills live action lists and
 * menus from them on request. Each command row names its handler as text, which is looked up in
 * the meta-object of the object the caller passes in; a row that resolves to nothing still becomes
 * an action, with a reason for being disabled. Menu rows refer to commands and to parent items by
 * name, so these links are strings the compiler cannot check. The tables keep source text and
 * captions go through Res during filling, so captions are looked up afresh on each fill.
 */
#include "Tessera.ActionCatalogue.h"

#include "Orlo.Binding.Meta.h"
#include "Orlo.Localization.h"
#include "Orlo.UI.Menus.h"

#include <QMetaMethod>

namespace {

// Captions that are SQL keywords, never translated.
bool IsFixedCaption(const QString &Caption) {
  // The comparison is exact and case-sensitive, so "DELETE" is held back from translation while
  // the ordinary command caption "Delete" is not. Other technical captions such as "SQL" or "HTML"
  // are not listed here and do go through Res.
  return Caption == QLatin1String("SELECT") || Caption == QLatin1String("UPDATE") ||
         Caption == QLatin1String("INSERT") || Caption == QLatin1String("DELETE");
}

// Turns a caption from the tables into the text handed to an action or menu. "New Database" is
// looked up through Res, "SELECT" comes back unchanged, and an empty caption stays empty.
QString ShownCaption(const char *Caption) {
  // Captions are decoded as UTF-8, unlike the names, images and handlers in the tables, which are
  // read as Latin-1 identifiers.
  const QString Text = QString::fromUtf8(Caption);
  // The two tests bind tighter than the conditional, so either one returns the text as it is. The
  // empty test matters because most menu rows leave their caption blank, and that blank must reach
  // the menu still blank instead of being used as a lookup key.
  return Text.isEmpty() || IsFixedCaption(Text) ? Text : Res(Text);
}

// Binds a command row to a method of Handlers found at run time by name. The result is an empty
// event when there is no handler object, no handler name, no method of that name or a method with
// the wrong parameter; DeclareActions tests for that emptiness. Action must be a row that stays in
// place, since its address is passed into the event. Rows that share a handler, such as
// acDeleteItem and acDeleteItem_Menu, therefore still pass different addresses.
TNotifyEvent PublishedHandler(QObject *Handlers, const TActionDeclaration &Action) {
  // Both pointers are tested before use: the lookup below dereferences Handlers, and a null
  // handler name is a normal table value for commands that have no code behind them.
  if (!Handlers || !Action.Handler)
    return {};
  // The lookup uses the meta-object of the object's actual class, so a handler must be known to
  // Qt's meta-object system to be found. Renaming a method without changing its row still
  // compiles, but the command then turns up with a disabled reason instead of an event.
  const std::optional<QMetaMethod> Method =
      FindPublishedMethod(Handlers->metaObject(), QString::fromLatin1(Action.Handler));
  // The order matters: the optional is checked before it is dereferenced, and the parameter count
  // before parameter 0 is read. The type must be exactly QObject *, because that is what the call
  // below passes; a method taking a derived pointer such as QWidget * is refused. The return type
  // is not examined, as the call asks for no result.
  if (!Method || Method->parameterCount() != 1 || Method->parameterType(0) != QMetaType::QObjectStar)
    return {};
  // Taken out of the optional so the lambda can hold its own copy; Method is a local and is gone
  // long before the event fires.
  const QMetaMethod Found = *Method;
  // Handlers is captured as a plain pointer and is not owned, so that object has to be alive
  // whenever the event is raised.
  return TNotifyEvent(Handlers, &Action, [Handlers, Found](QObject *Sender) {
    // A direct connection runs the handler at once in the calling thread. Sender is thus used only
    // while the caller is still inside the event, and the handler has finished when the event
    // returns. A queued call would give up both properties.
    Found.invoke(Handlers, Qt::DirectConnection, Q_ARG(QObject *, Sender));
  });
}

// The reason a command without a handler gives for being disabled, named by its caption.
QString UnavailableReason(const QString &Caption) {
  // Works on a copy, because the caller's caption must keep its marks and dots.
  QString Name = Caption;
  // In Qt captions an ampersand marks the accelerator key, which has no place inside a quoted
  // sentence. Translated captions may carry one even where the table's source text has none.
  Name.remove(QLatin1Char('&'));
  // Takes off the dots that end a caption such as "Save Script as...", one per pass: three passes
  // leave "Save Script as". Dots inside the text stay. A caption made of dots alone ends up empty,
  // and the loop stops there because an empty string ends with nothing.
  while (Name.endsWith(QLatin1Char('.')))
    Name.chop(1);
  // Res gets the sentence with %1 still in it, so a single translation serves all commands;
  // filling in the name first would make a different lookup key for each one. Trimming comes last
  // to drop a space that stood before the removed dots. For the untranslated caption "Vacuum" the
  // result reads "Vacuum" in quotes, followed by the rest of the sentence.
  return Res(QStringLiteral("\"%1\" is not available in this version.")).arg(Name.trimmed());
}

// Scope guard that pairs BeginUpdate with EndUpdate on whatever list it is given. L needs just
// those two methods, which lets the same guard serve both the action list and the menu; the type
// is deduced from the constructor argument.
template <typename L> class TUpdateBracket {
public:
  // The reference is bound before the body runs, so FList is ready when BeginUpdate is called. If
  // BeginUpdate throws, the destructor does not run and EndUpdate is not called for an update that
  // never began.
  explicit TUpdateBracket(L &List) : FList(List) { FList.BeginUpdate(); }
  // Runs on each way out of the scope, including an exception thrown halfway through filling, so
  // the list is not left stuck in its updating state.
  ~TUpdateBracket() { FList.EndUpdate(); }
  // A copy would call EndUpdate a second time for a single BeginUpdate, so copying is ruled out.
  TUpdateBracket(const TUpdateBracket &) = delete;
  // A reference member cannot be rebound, so assignment could not move the guard to another list
  // in any case.
  TUpdateBracket &operator=(const TUpdateBracket &) = delete;

private:
  // Not owned. The list must outlive the guard, which holds in both uses here because the list is
  // the caller's argument and the guard is a local.
  L &FList;
};

} // namespace

// Gives the full command table in the order in which DeclareActions adds it. The columns are name,
// source caption, image name, shortcut and handler name. Names are the keys that menu rows use, so
// renaming a command means changing its menu rows too. A null handler is allowed and leads to a
// disabled reason, as with acBackup. The reference stays valid until the program's static objects
// are destroyed.
const std::vector<TActionDeclaration> &ActionDeclarations() {
  // Built once, on the first call, and const afterwards, so row addresses never move;
  // PublishedHandler relies on that. A shortcut is a key code combined by OR with modifier flags:
  // acFindPrev is ScShift | 0x72, the key of acFindNext plus a modifier. Shortcuts are not unique,
  // for instance ScCtrl | 'C' belongs to acCopyItem, acCopyText and acCopyRecords.
  // acDeleteItem_Menu repeats acDeleteItem with the same handler but shortcut 0; the main menu
  // uses the former and the tree popup the latter.
  static const std::vector<TActionDeclaration> Actions = {
    {"acFileNew", "New Database", "pngFileNew", 0, "acFileNewExecute"},
    {"acFileNewMemory", "New In-Memory Database", "pngFileNew", 0, "acFileNewMemoryExecute"},
    {"acFileOpen", "Open Database", "pngFileOpen", 0, "acFileOpenExecute"},
    {"acFileOpenDemo", "Open Demo Database", "pngFileOpen", 0, "acFileOpenDemoExecute"},
    {"acFileClose", "Close Database", "pngFileClose", 0, "acFileCloseExecute"},
    {"acFileCloseAll", "Close All Databases", "pngFileCloseAll", 0, "acFileCloseAllExecute"},
    {"acFileRenameAlias", "Rename Database Alias", "pngRenameDatabase", 0, "acFileRenameAliasExecute"},
    {"acFileAttach", "Attach Database", "pngFileAttach", 0, "acFileAttachExecute"},
    {"acFileDetach", "Detach Database", "", 0, "acFileDetachExecute"},
    {"acFileSetEncryptionKey", "Set/Modify Encryption Key", "pngFileSetEncryptionKey", 0, "acFileSetEncryptionKeyExecute"},
    {"acFileSetDefaultEncryptionKey", "Set Default Encryption Key", "pngFileSetEncryptionKey", 0, "acFileSetDefaultEncryptionKeyExecute"},
    {"acFileExit", "Exit", "pngFileExit", 0, "acFileExitExecute"},
    {"acViewTreePanel", "Tree panel", "pngTree", 0, "acViewTreePanelExecute"},
    {"acViewDatabaseTab", "Database tab", "pngTab", 0, "acViewDatabaseTabExecute"},
    {"acViewExtensionsTab", "Extensions tab", "pngTab", 0, "acViewExtensionsTabExecute"},
    {"acViewSchemaTab", "Schema tab", "pngTab", 0, "acViewSchemaTabExecute"},
    {"acViewDataTab", "Data tab", "pngTab", 0, "acViewDataTabExecute"},
    {"acViewDDLTab", "DDL tab", "pngTab", 0, "acViewDDLTabExecute"},
    {"acViewDesignTab", "Design tab", "pngTab", 0, "acViewDesignTabExecute"},
    {"acViewSQLBuilderTab", "SQL Builder tab", "pngTab", 0, "acViewSQLBuilderTabExecute"},
    {"acViewSQLTab", "SQL tab", "pngTab", 0, "acViewSQLTabExecute"},
    {"acViewScriptingTab", "Scripting tab", "pngTab", 0, "acViewScriptingTabExecute"},
    {"acDatabaseRefresh", "Refresh", "pngDatabaseRefresh", 0, nullptr},
    {"acIntegrityCheck", "Check", "pngDatabaseCheck", 0, nullptr},
    {"acVacuum", "Vacuum", "pngDatabaseVacuum", 0, nullptr},
    {"acReindexAllTables", "Reindex All Tables", "pngReindexAllTables", 0, nullptr},
    {"acRepair", "Repair", "pngDatabaseRepair", 0, nullptr},
    {"acBackup", "Backup", "pngDatabaseBackup", 0, nullptr},
    {"acApplyDbProperties", "Apply", "pngApply", 0, nullptr},
    {"acCancelDbProperties", "Cancel", "pngCancel", 0, nullptr},
    {"acLoadExtension", "Load Extension", "pngFileLoadExtension", 0, "acLoadExtensionExecute"},
    {"acUnloadExtension", "Unload Extension", "", 0, "acUnloadExtensionExecute"},
    {"acDataTransferWizard", "Data Transfer Wizard", "pngDataTransferWizard", 0, "acDataTransferWizardExecute"},
    {"acImportTextFile", "Import Text File (CSV, TSV)", "pngTableImport", 0, "acImportTextFileExecute"},
    {"acExportToHTML", "Export To HTML", "pngTableExport", 0, "acExportToHTMLExecute"},
    {"acExportToXML", "Export To XML", "pngTableExport", 0, "acExportToXMLExecute"},
    {"acExportToJSON", "Export To JSON", "pngTableExport", 0, "acExportToJSONExecute"},
    {"acExportToExcel", "Export To Excel (XLS, XLSX)", "pngTableExport", 0, "acExportToExcelExecute"},
    {"acExportToODS", "Export To Open Document Spreadsheet (ODS)", "pngExportToODS", 0, "acExportToODSExecute"},
    {"acExportToTextFile", "Export To Text File (CSV, TSV)", "pngTableExport", 0, "acExportToTextFileExecute"},
    {"acExportToSQL", "Export To SQL", "pngExportToSQL", 0, "acExportToSQLExecute"},
    {"acNewTable", "New Table", "pngNewTable", 0, "acNewTableExecute"},
    {"acNewView", "New View", "pngNewView", 0, "acNewViewExecute"},
    {"acNewVirtualTable", "New Virtual Table", "pngNewVirtualTable", 0, "acNewVirtualTableExecute"},
    {"acRenameTable", "Rename Table", "pngRenameTable", 0, "acRenameTableExecute"},
    {"acReindexTable", "Reindex Table", "pngReindexTable", 0, "acReindexTableExecute"},
    {"acEmptyTable", "Empty Table", "pngEmptyTable", 0, "acEmptyTableExecute"},
    {"acDeleteItem", "Delete", "pngDeleteItem", 0x2E, "acDeleteItemExecute"},
    {"acDeleteItem_Menu", "Delete", "pngDeleteItem", 0, "acDeleteItemExecute"},
    {"acCopyItem", "Copy", "pngCopy", ScCtrl | 'C', "acCopyItemExecute"},
    {"acPasteItem", "Paste", "pngPaste", ScCtrl | 'V', "acPasteItemExecute"},
    {"acClearText", "Clear", "pngClear", 0, "acClearTextExecute"},
    {"acCutText", "Cut", "pngCut", ScCtrl | 'X', "acCutTextExecute"},
    {"acCopyText", "Copy", "pngCopy", ScCtrl | 'C', "acCopyTextExecute"},
    {"acPasteText", "Paste", "pngPaste", ScCtrl | 'V', "acPasteTextExecute"},
    {"acSelectAllText", "Select All", "pngSelectAll", ScCtrl | 'A', "acSelectAllTextExecute"},
    {"acDeleteText", "Delete", "pngDeleteItem", 0x2E, "acDeleteTextExecute"},
    {"acRecordEditor", "Record Editor", "pngRecordEditor", 0, "acRecordEditorExecute"},
    {"acTextEditor", "Text Editor", "pngTextEditor", 0, "acTextEditorExecute"},
    {"acImageEditor", "Image Editor", "pngImageEditor", 0, "acImageEditorExecute"},
    {"acHexEditor", "Hex Editor", "pngHexEditor", 0, "acHexEditorExecute"},
    {"acToggleCellSelect", "Switch to Cell Select Mode", "", 0, "acToggleCellSelectExecute"},
    {"acSetCellsToValue", "Set Cells To Value", "pngSetCellsToValue", 0, "acSetCellsToValueExecute"},
    {"acSetCellsToNull", "Set Cells To Null", "pngSetCellsToNull", 0, "acSetCellsToNullExecute"},
    {"acDeleteSelectedRows", "Delete Selected Rows", "pngDeleteItem", 0, "acDeleteSelectedRowsExecute"},
    {"acSelectColumns", "Select Columns", "pngSelectColumns", 0, "acSelectColumnsExecute"},
    {"acGenerateRandomData", "Generate Random Data", "pngGenerateRandomData", 0, "acGenerateRandomDataExecute"},
    {"acCopyRecords", "Copy Records", "pngCopy", ScCtrl | 'C', "acCopyRecordsExecute"},
    {"acPasteRecords", "Paste Records", "pngPaste", ScCtrl | 'V', "acPasteRecordsExecute"},
    {"acCloneRecord", "Clone Record", "pngCopy", 0, "acCloneRecordExecute"},
    {"acShowCustomFormatDialog", "Custom Format Cells", "", 0, "acShowCustomFormatDialogExecute"},
    {"acPrint", "Print", "pngPrint", 0, "acPrintExecute"},
    {"acPreview", "Preview", "pngPreview", 0, "acPreviewExecute"},
    {"acPrintSetup", "Print Setup", "pngPrintSetup", 0, "acPrintSetupExecute"},
    {"acPageSetup", "Page Setup", "pngPageSetup", 0, "acPageSetupExecute"},
    {"acViewSQLResults", "Show results window", "pngTab", 0, "acViewSQLResultsExecute"},
    {"acFormatSQL", "Format SQL", "pngFormatSQL", 0, "acFormatSQLExecute"},
    {"acExecuteSQL", "Execute SQL", "pngExecuteSQL", 0x74, "acExecuteSQLExecute"},
    {"acExecuteCurrentSQLLine", "Execute SQL (current line)", "pngExecuteSQL", ScShift | 0x74, "acExecuteCurrentSQLLineExecute"},
    {"acExecuteCurrentSQLStatement", "Execute SQL (current statement)", "pngExecuteSQL", ScCtrl | 0x74, "acExecuteCurrentSQLStatementExecute"},
    {"acBuildSQL", "Build SQL", "pngBuildSQL", 0x73, "acBuildSQLExecute"},
    {"acBuildAndExecuteSQL", "Build and Execute SQL", "pngBuildAndExecuteSQL", 0x75, "acBuildAndExecuteSQLExecute"},
    {"acStopQuery", "Stop Query", "pngStopQuery", 0, "acStopQueryExecute"},
    {"acNewSQLTab", "New SQL Tab", "pngNewSQLTab", 0, "acNewSQLTabExecute"},
    {"acCloseSQLTab", "Close SQL Tab", "pngCloseSQLTab", 0, "acCloseSQLTabExecute"},
    {"acCloseSQLTabFromTab", "Close SQL Tab", "pngCloseSQLTab", 0, "acCloseSQLTabFromTabExecute"},
    {"acCloseOtherSQLTabsFromTab", "Close Other SQL Tabs", "pngCloseSQLTab", 0, "acCloseOtherSQLTabsFromTabExecute"},
    {"acOpenSQLScript", "Open SQL Script", "pngLoadSQLScript", 0, "acOpenSQLScriptExecute"},
    {"acSaveSQLScript", "Save SQL Script", "pngSaveSQLScript", ScCtrl | 'S', "acSaveSQLScriptExecute"},
    {"acSaveSQLScriptAs", "Save SQL Script as...", "pngSaveSQLScript", 0, "acSaveSQLScriptAsExecute"},
    {"acFind", "Find...", "pngFind", ScCtrl | 'F', "acFindExecute"},
    {"acFindNext", "Find next...", "pngFindNext", 0x72, "acFindNextExecute"},
    {"acFindPrev", "Find previous...", "pngFindPrev", ScShift | 0x72, "acFindPrevExecute"},
    {"acReplace", "Replace...", "pngReplace", ScCtrl | 'H', "acReplaceExecute"},
    {"acCommentText", "Comment/Uncomment Text", "pngCommentText", ScCtrl | 0xBF, "acCommentTextExecute"},
    {"acLoadIntoSQLBuilder", "Load into SQL builder", "pngLoadSQLScript", 0, "acLoadIntoSQLBuilderExecute"},
    {"acSaveLayout", "Save Layout", "pngSaveLayout", 0, "acSaveLayoutExecute"},
    {"acLoadLayout", "Load Layout", "pngLoadLayout", 0, "acLoadLayoutExecute"},
    {"acBeginTransaction", "Begin Transaction", "pngBeginTransaction", 0, "acBeginTransactionExecute"},
    {"acSavepoint", "New Savepoint", "pngSavepoint", 0, "acSavepointExecute"},
    {"acCommit", "Commit", "pngCommit", 0, "acCommitExecute"},
    {"acReleaseSavepoint", "Release Savepoint", "pngReleaseSavepoint", 0, "acReleaseSavepointExecute"},
    {"acRollback", "Rollback", "pngRollback", 0, "acRollbackExecute"},
    {"acRollbackToSavepoint", "Rollback To Savepoint", "pngRollbackToSavepoint", 0, "acRollbackToSavepointExecute"},
    {"acNewScript", "New Script", "pngNewScript", 0, "acNewScriptExecute"},
    {"acExecuteScript", "Execute Script", "pngExecuteScript", 0, "acExecuteScriptExecute"},
    {"acOpenScript", "Open Script", "pngLoadScript", 0, "acOpenScriptExecute"},
    {"acSaveScript", "Save Script", "pngSaveScript", 0, "acSaveScriptExecute"},
    {"acSaveScriptAs", "Save Script as...", "pngSaveScript", 0, "acSaveScriptAsExecute"},
    {"acToolsOptions", "Options", "pngToolsOptions", 0, "acToolsOptionsExecute"},
    {"acDatabaseDDLCompare", "Database DDL Compare", "pngDatabaseDDLCompare", 0, "acDatabaseDDLCompareExecute"},
    {"acDatabaseSchemaCompare", "Database Schema Compare", "pngDatabaseDDLCompare", 0, "acDatabaseSchemaCompareExecute"},
    {"acRunAnalyzer", "Run sqlite3_analyzer", "pngChart", 0, "acRunAnalyzerExecute"},
    {"acIncreaseFontSize", "Increase Font Size", "pngIncreaseFontSize", ScCtrl | 0x6B, "acIncreaseFontSizeExecute"},
    {"acDecreaseFontSize", "Decrease Font Size", "pngDecreaseFontSize", ScCtrl | 0x6D, "acDecreaseFontSizeExecute"},
    {"acHelpContents", "Contents", "pngHelpContents", 0, "acHelpContentsExecute"},
    {"acTesseraHomepage", "Tessera Homepage", "pngTesseraHomepage", 0, "acTesseraHomepageExecute"},
    {"acSQLiteOnlineHelp", "SQLite Online Help", "pngSQLiteOnlineHelp", 0, "acSQLiteOnlineHelpExecute"},
    {"acSQLiteHomepage", "SQLite Homepage", "pngSQLiteHomepage", 0, "acSQLiteHomepageExecute"},
    {"acSendFeedback", "Send Feedback", "pngSendFeedback", 0, "acSendFeedbackExecute"},
    {"acCheckForNewVersion", "Check For New Version", "pngCheckForNewVersion", 0, "acCheckForNewVersionExecute"},
    {"acGenerateSelectStatementToClipboard", "SELECT", "", 0, "acGenerateSelectStatementToClipboardExecute"},
    {"acGenerateUpdateStatementToClipboard", "UPDATE", "", 0, "acGenerateUpdateStatementToClipboardExecute"},
    {"acGenerateInsertStatementToClipboard", "INSERT", "", 0, "acGenerateInsertStatementToClipboardExecute"},
    {"acGenerateDeleteStatementToClipboard", "DELETE", "", 0, "acGenerateDeleteStatementToClipboardExecute"},
    {"acHelpAbout", "About Tessera", "pngHelpAbout", 0, "acHelpAboutExecute"},
  };
  return Actions;
}

// Gives the rows of one menu. The columns are kind, item name, parent item name, action name,
// caption and image name. DeclareMenu adds rows from top to bottom, so row order is menu order,
// and in each table a parent comes before the rows that name it; keep it so when moving rows. Item
// names identify an item within one menu only, since names such as miFind occur in several tables.
// An empty parent means the row hangs directly under the menu itself.
const std::vector<TMenuEntry> &MenuDeclarations(TMenuKind Kind) {
  // Each case has its own braces because each declares a static called Entries, and the names
  // would clash in a shared scope. A table is built the first time its kind is asked for. There is
  // no default label, so a compiler can warn when a new enumerator lacks a case.
  switch (Kind) {
  case TMenuKind::MainMenu: {
    // The ten headings, miFile to miHelp, are ordinary items with a caption but neither parent nor
    // action. The three SubItem rows for recent files have no child rows, so DeclareMenu leaves
    // them empty, and entries for them have to be added after it has run. Rows below a heading
    // mostly leave the caption blank; miViewSQLResults supplies "SQL tab results", although the
    // caption of its action is "Show results window".
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miFile", "", "", "File", ""},
        {TMenuEntryKind::Item, "miFileNew", "miFile", "acFileNew", "", ""},
        {TMenuEntryKind::Item, "miFileNewMemory", "miFile", "acFileNewMemory", "", ""},
        {TMenuEntryKind::Item, "miFileOpen", "miFile", "acFileOpen", "", ""},
        {TMenuEntryKind::SubItem, "miFileReopen", "miFile", "", "Open Recent Database", "pngFileOpen"},
        {TMenuEntryKind::Item, "miFileOpenDemo", "miFile", "acFileOpenDemo", "", ""},
        {TMenuEntryKind::Item, "miFileClose", "miFile", "acFileClose", "", ""},
        {TMenuEntryKind::Item, "miFileCloseAll", "miFile", "acFileCloseAll", "", ""},
        {TMenuEntryKind::Item, "miFileRenameAlias", "miFile", "acFileRenameAlias", "", ""},
        {TMenuEntryKind::Separator, "", "miFile", "", "", ""},
        {TMenuEntryKind::Item, "miFileAttach", "miFile", "acFileAttach", "", ""},
        {TMenuEntryKind::Item, "miFileDetach", "miFile", "acFileDetach", "Detach Database", ""},
        {TMenuEntryKind::Separator, "", "miFile", "", "", ""},
        {TMenuEntryKind::Item, "miFileSetEncryptionKey", "miFile", "acFileSetEncryptionKey", "", ""},
        {TMenuEntryKind::Item, "miFileSetDefaultEncryptionKey", "miFile", "acFileSetDefaultEncryptionKey", "", ""},
        {TMenuEntryKind::Separator, "", "miFile", "", "", ""},
        {TMenuEntryKind::Item, "miFileExit", "miFile", "acFileExit", "", ""},
        {TMenuEntryKind::Item, "miView", "", "", "View", ""},
        {TMenuEntryKind::Item, "miViewTreePanel", "miView", "acViewTreePanel", "", ""},
        {TMenuEntryKind::Item, "miViewDatabaseTab", "miView", "acViewDatabaseTab", "", ""},
        {TMenuEntryKind::Item, "miViewExtensionsTab", "miView", "acViewExtensionsTab", "", ""},
        {TMenuEntryKind::Item, "miViewSchemaTab", "miView", "acViewSchemaTab", "", ""},
        {TMenuEntryKind::Item, "miViewDataTab", "miView", "acViewDataTab", "", ""},
        {TMenuEntryKind::Item, "miViewDDLTab", "miView", "acViewDDLTab", "", ""},
        {TMenuEntryKind::Item, "miViewDesignTab", "miView", "acViewDesignTab", "", ""},
        {TMenuEntryKind::Item, "miViewSQLBuilderTab", "miView", "acViewSQLBuilderTab", "", ""},
        {TMenuEntryKind::Item, "miViewSQLTab", "miView", "acViewSQLTab", "", ""},
        {TMenuEntryKind::Item, "miViewSQLResults", "miView", "acViewSQLResults", "SQL tab results", ""},
        {TMenuEntryKind::Item, "miViewScriptingTab", "miView", "acViewScriptingTab", "", ""},
        {TMenuEntryKind::Item, "miDatabase", "", "", "Database", ""},
        {TMenuEntryKind::Item, "miDatabaseRefresh", "miDatabase", "acDatabaseRefresh", "", ""},
        {TMenuEntryKind::Item, "miIntegrityCheck", "miDatabase", "acIntegrityCheck", "", ""},
        {TMenuEntryKind::Item, "miVacuum", "miDatabase", "acVacuum", "", ""},
        {TMenuEntryKind::Item, "miReindexAllTables", "miDatabase", "acReindexAllTables", "", ""},
        {TMenuEntryKind::Item, "miRepair", "miDatabase", "acRepair", "", ""},
        {TMenuEntryKind::Item, "miBackup", "miDatabase", "acBackup", "", ""},
        {TMenuEntryKind::Item, "miImportExport", "", "", "Import/Export", ""},
        {TMenuEntryKind::Item, "miDataTransferWizard", "miImportExport", "acDataTransferWizard", "", ""},
        {TMenuEntryKind::Item, "miImportTextFile", "miImportExport", "acImportTextFile", "", ""},
        {TMenuEntryKind::Item, "miExportToHTML", "miImportExport", "acExportToHTML", "", ""},
        {TMenuEntryKind::Item, "miExportToXML", "miImportExport", "acExportToXML", "", ""},
        {TMenuEntryKind::Item, "miExportToJSON", "miImportExport", "acExportToJSON", "", ""},
        {TMenuEntryKind::Item, "miExportToExcel", "miImportExport", "acExportToExcel", "", ""},
        {TMenuEntryKind::Item, "miExportToODS", "miImportExport", "acExportToODS", "", ""},
        {TMenuEntryKind::Item, "miExportToTextFile", "miImportExport", "acExportToTextFile", "", ""},
        {TMenuEntryKind::Item, "miExportToSQL", "miImportExport", "acExportToSQL", "", ""},
        {TMenuEntryKind::Item, "miObject", "", "", "Object", ""},
        {TMenuEntryKind::Item, "miNewTable", "miObject", "acNewTable", "", ""},
        {TMenuEntryKind::Item, "miNewView", "miObject", "acNewView", "", ""},
        {TMenuEntryKind::Item, "miNewVirtualTable", "miObject", "acNewVirtualTable", "", ""},
        {TMenuEntryKind::Item, "miRenameTable", "miObject", "acRenameTable", "", ""},
        {TMenuEntryKind::Item, "miReindexTable", "miObject", "acReindexTable", "", ""},
        {TMenuEntryKind::Item, "miEmptyTable", "miObject", "acEmptyTable", "", ""},
        {TMenuEntryKind::Item, "miDeleteItem", "miObject", "acDeleteItem_Menu", "", ""},
        {TMenuEntryKind::Item, "miSQL", "", "", "SQL", ""},
        {TMenuEntryKind::Item, "miExecuteSQL", "miSQL", "acExecuteSQL", "", ""},
        {TMenuEntryKind::Item, "miExecuteCurrentSQLLine", "miSQL", "acExecuteCurrentSQLLine", "", ""},
        {TMenuEntryKind::Item, "miExecuteCurrentSQLStatement", "miSQL", "acExecuteCurrentSQLStatement", "", ""},
        {TMenuEntryKind::Separator, "", "miSQL", "", "", ""},
        {TMenuEntryKind::Item, "miFormatSQL", "miSQL", "acFormatSQL", "", ""},
        {TMenuEntryKind::Separator, "", "miSQL", "", "", ""},
        {TMenuEntryKind::Item, "miBuildSQL", "miSQL", "acBuildSQL", "", ""},
        {TMenuEntryKind::Item, "miBuildAndExecuteSQL", "miSQL", "acBuildAndExecuteSQL", "", ""},
        {TMenuEntryKind::Separator, "", "miSQL", "", "", ""},
        {TMenuEntryKind::Item, "miLoadIntoSQLBuilder", "miSQL", "acLoadIntoSQLBuilder", "", ""},
        {TMenuEntryKind::Separator, "", "miSQL", "", "", ""},
        {TMenuEntryKind::Item, "miLoadLayout", "miSQL", "acLoadLayout", "", ""},
        {TMenuEntryKind::Item, "miSaveLayout", "miSQL", "acSaveLayout", "", ""},
        {TMenuEntryKind::Separator, "", "miSQL", "", "", ""},
        {TMenuEntryKind::Item, "miNewSQLTab", "miSQL", "acNewSQLTab", "", ""},
        {TMenuEntryKind::Item, "miCloseSQLTab", "miSQL", "acCloseSQLTab", "", ""},
        {TMenuEntryKind::Separator, "", "miSQL", "", "", ""},
        {TMenuEntryKind::Item, "miOpenSQLScript", "miSQL", "acOpenSQLScript", "", ""},
        {TMenuEntryKind::SubItem, "miOpenRecentSQLScript", "miSQL", "", "Open Recent SQL Script", "pngLoadSQLScript"},
        {TMenuEntryKind::Item, "miSaveSQLScript", "miSQL", "acSaveSQLScript", "", ""},
        {TMenuEntryKind::Item, "miSaveSQLScriptAs", "miSQL", "acSaveSQLScriptAs", "", ""},
        {TMenuEntryKind::Item, "miTransaction", "", "", "Transaction", ""},
        {TMenuEntryKind::Item, "miBeginTransaction", "miTransaction", "acBeginTransaction", "", ""},
        {TMenuEntryKind::Item, "miSavepoint", "miTransaction", "acSavepoint", "", ""},
        {TMenuEntryKind::Item, "miCommit", "miTransaction", "acCommit", "", ""},
        {TMenuEntryKind::Item, "miReleaseSavepoint", "miTransaction", "acReleaseSavepoint", "", ""},
        {TMenuEntryKind::Item, "miRollback", "miTransaction", "acRollback", "", ""},
        {TMenuEntryKind::Item, "miRollbackToSavepoint", "miTransaction", "acRollbackToSavepoint", "", ""},
        {TMenuEntryKind::Item, "miScripting", "", "", "Scripting", ""},
        {TMenuEntryKind::Item, "miNewScript", "miScripting", "acNewScript", "", ""},
        {TMenuEntryKind::Item, "miExecuteScript", "miScripting", "acExecuteScript", "", ""},
        {TMenuEntryKind::Item, "miOpenScript", "miScripting", "acOpenScript", "", ""},
        {TMenuEntryKind::SubItem, "miOpenRecentScript", "miScripting", "", "Open Recent Script", "pngLoadScript"},
        {TMenuEntryKind::Item, "miSaveScript", "miScripting", "acSaveScript", "", ""},
        {TMenuEntryKind::Item, "miSaveScriptAs", "miScripting", "acSaveScriptAs", "", ""},
        {TMenuEntryKind::Item, "miTools", "", "", "Tools", ""},
        {TMenuEntryKind::Item, "miToolsOptions", "miTools", "acToolsOptions", "", ""},
        {TMenuEntryKind::Separator, "", "miTools", "", "", ""},
        {TMenuEntryKind::Item, "miDatabaseDDLCompare", "miTools", "acDatabaseDDLCompare", "", ""},
        {TMenuEntryKind::Item, "miDatabaseSchemaCompare", "miTools", "acDatabaseSchemaCompare", "", ""},
        {TMenuEntryKind::Item, "miRunAnalyzer", "miTools", "acRunAnalyzer", "", ""},
        {TMenuEntryKind::Separator, "", "miTools", "", "", ""},
        {TMenuEntryKind::Item, "miIncreaseFontSize", "miTools", "acIncreaseFontSize", "", ""},
        {TMenuEntryKind::Item, "miDecreaseFontSize", "miTools", "acDecreaseFontSize", "", ""},
        {TMenuEntryKind::Item, "miHelp", "", "", "Help", ""},
        {TMenuEntryKind::Item, "miHelpContents", "miHelp", "acHelpContents", "", ""},
        {TMenuEntryKind::Item, "miTesseraHomepage", "miHelp", "acTesseraHomepage", "", ""},
        {TMenuEntryKind::Item, "miSQLiteOnlineHelp", "miHelp", "acSQLiteOnlineHelp", "", ""},
        {TMenuEntryKind::Item, "miSQLiteHomepage", "miHelp", "acSQLiteHomepage", "", ""},
        {TMenuEntryKind::Item, "miSendFeedback", "miHelp", "acSendFeedback", "", ""},
        {TMenuEntryKind::Item, "miCheckForNewVersion", "miHelp", "acCheckForNewVersion", "", ""},
        {TMenuEntryKind::Separator, "", "miHelp", "", "", ""},
        {TMenuEntryKind::Item, "miHelpAbout", "miHelp", "acHelpAbout", "", ""},
    };
    return Entries;
  }
  case TMenuKind::ToolbarMenu: {
    // A shorter tree than the main menu, made of plain items with no separators and no nested
    // SubItem rows. It is not a strict subset: it has a miTable heading in place of miObject, no
    // miView, and it offers acLoadExtension, which the main menu does not. A command added to the
    // main menu does not appear here by itself.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miFile", "", "", "File", ""},
        {TMenuEntryKind::Item, "miFileNew", "miFile", "acFileNew", "", ""},
        {TMenuEntryKind::Item, "miFileNewMemory", "miFile", "acFileNewMemory", "", ""},
        {TMenuEntryKind::Item, "miFileOpen", "miFile", "acFileOpen", "", ""},
        {TMenuEntryKind::Item, "miFileClose", "miFile", "acFileClose", "", ""},
        {TMenuEntryKind::Item, "miFileRenameAlias", "miFile", "acFileRenameAlias", "", ""},
        {TMenuEntryKind::Item, "miFileAttach", "miFile", "acFileAttach", "", ""},
        {TMenuEntryKind::Item, "miFileLoadExtension", "miFile", "acLoadExtension", "", ""},
        {TMenuEntryKind::Item, "miFileExit", "miFile", "acFileExit", "", ""},
        {TMenuEntryKind::Item, "miDatabase", "", "", "Database", ""},
        {TMenuEntryKind::Item, "miDatabaseRefresh", "miDatabase", "acDatabaseRefresh", "", ""},
        {TMenuEntryKind::Item, "miIntegrityCheck", "miDatabase", "acIntegrityCheck", "", ""},
        {TMenuEntryKind::Item, "miVacuum", "miDatabase", "acVacuum", "", ""},
        {TMenuEntryKind::Item, "miReindexAllTables", "miDatabase", "acReindexAllTables", "", ""},
        {TMenuEntryKind::Item, "miRepair", "miDatabase", "acRepair", "", ""},
        {TMenuEntryKind::Item, "miBackup", "miDatabase", "acBackup", "", ""},
        {TMenuEntryKind::Item, "miImportExport", "", "", "Import/Export", ""},
        {TMenuEntryKind::Item, "miDataTransferWizard", "miImportExport", "acDataTransferWizard", "", ""},
        {TMenuEntryKind::Item, "miImportTextFile", "miImportExport", "acImportTextFile", "", ""},
        {TMenuEntryKind::Item, "miTable", "", "", "Table", ""},
        {TMenuEntryKind::Item, "miNewTable", "miTable", "acNewTable", "", ""},
        {TMenuEntryKind::Item, "miReindexTable", "miTable", "acReindexTable", "", ""},
        {TMenuEntryKind::Item, "miNewView", "miTable", "acNewView", "", ""},
        {TMenuEntryKind::Item, "miSQL", "", "", "SQL", ""},
        {TMenuEntryKind::Item, "miExecuteSQL", "miSQL", "acExecuteSQL", "", ""},
        {TMenuEntryKind::Item, "miBuildSQL", "miSQL", "acBuildSQL", "", ""},
        {TMenuEntryKind::Item, "miBuildAndExecuteSQL", "miSQL", "acBuildAndExecuteSQL", "", ""},
        {TMenuEntryKind::Item, "miTransaction", "", "", "Transaction", ""},
        {TMenuEntryKind::Item, "miBeginTransaction", "miTransaction", "acBeginTransaction", "", ""},
        {TMenuEntryKind::Item, "miCommit", "miTransaction", "acCommit", "", ""},
        {TMenuEntryKind::Item, "miRollback", "miTransaction", "acRollback", "", ""},
        {TMenuEntryKind::Item, "miScripting", "", "", "Scripting", ""},
        {TMenuEntryKind::Item, "miNewScript", "miScripting", "acNewScript", "", ""},
        {TMenuEntryKind::Item, "miExecuteScript", "miScripting", "acExecuteScript", "", ""},
        {TMenuEntryKind::Item, "miOpenScript", "miScripting", "acOpenScript", "", ""},
        {TMenuEntryKind::Item, "miSaveScript", "miScripting", "acSaveScript", "", ""},
        {TMenuEntryKind::Item, "miSaveScriptAs", "miScripting", "acSaveScriptAs", "", ""},
        {TMenuEntryKind::Item, "miTools", "", "", "Tools", ""},
        {TMenuEntryKind::Item, "miToolsOptions", "miTools", "acToolsOptions", "", ""},
        {TMenuEntryKind::Item, "miDatabaseDDLCompare", "miTools", "acDatabaseDDLCompare", "", ""},
        {TMenuEntryKind::Item, "miDatabaseSchemaCompare", "miTools", "acDatabaseSchemaCompare", "", ""},
        {TMenuEntryKind::Item, "miRunAnalyzer", "miTools", "acRunAnalyzer", "", ""},
        {TMenuEntryKind::Item, "miIncreaseFontSize", "miTools", "acIncreaseFontSize", "", ""},
        {TMenuEntryKind::Item, "miDecreaseFontSize", "miTools", "acDecreaseFontSize", "", ""},
        {TMenuEntryKind::Item, "miHelp", "", "", "Help", ""},
        {TMenuEntryKind::Item, "miHelpContents", "miHelp", "acHelpContents", "", ""},
        {TMenuEntryKind::Item, "miCheckForNewVersion", "miHelp", "acCheckForNewVersion", "", ""},
        {TMenuEntryKind::Item, "miHelpAbout", "miHelp", "acHelpAbout", "", ""},
    };
    return Entries;
  }
  case TMenuKind::TreePopupMenu: {
    // A flat list: all rows have an empty parent. miFileReopen is a SubItem with no child rows, as
    // in the main menu, but with a different image. Deleting goes through acDeleteItem, the
    // variant that carries a shortcut.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miFileNew", "", "acFileNew", "", ""},
        {TMenuEntryKind::Item, "miFileNewMemory", "", "acFileNewMemory", "", ""},
        {TMenuEntryKind::Item, "miFileOpen", "", "acFileOpen", "", ""},
        {TMenuEntryKind::SubItem, "miFileReopen", "", "", "Open Recent Database", "pngDatabaseReopen"},
        {TMenuEntryKind::Item, "miFileOpenDemo", "", "acFileOpenDemo", "", ""},
        {TMenuEntryKind::Item, "miFileClose", "", "acFileClose", "", ""},
        {TMenuEntryKind::Item, "miFileCloseAll", "", "acFileCloseAll", "", ""},
        {TMenuEntryKind::Item, "miFileRenameAlias", "", "acFileRenameAlias", "", ""},
        {TMenuEntryKind::Item, "miDatabaseRefresh", "", "acDatabaseRefresh", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFileAttach", "", "acFileAttach", "", ""},
        {TMenuEntryKind::Item, "miFileDetach", "", "acFileDetach", "Detach Database", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFileLoadExtension", "", "acLoadExtension", "", ""},
        {TMenuEntryKind::Item, "miFileUnloadExtension", "", "acUnloadExtension", "Unload Extension", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFileSetEncryptionKey", "", "acFileSetEncryptionKey", "", ""},
        {TMenuEntryKind::Item, "miFileSetDefaultEncryptionKey", "", "acFileSetDefaultEncryptionKey", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miNewTable", "", "acNewTable", "", ""},
        {TMenuEntryKind::Item, "miNewVirtualTable", "", "acNewVirtualTable", "", ""},
        {TMenuEntryKind::Item, "miRenameTable", "", "acRenameTable", "", ""},
        {TMenuEntryKind::Item, "miReindexTable", "", "acReindexTable", "", ""},
        {TMenuEntryKind::Item, "miEmptyTable", "", "acEmptyTable", "", ""},
        {TMenuEntryKind::Item, "miDeleteItem", "", "acDeleteItem", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miNewView", "", "acNewView", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miCopyItem", "", "acCopyItem", "", ""},
        {TMenuEntryKind::Item, "miPasteItem", "", "acPasteItem", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miDataTransferWizard", "", "acDataTransferWizard", "", ""},
        {TMenuEntryKind::Item, "miImportTextFile", "", "acImportTextFile", "", ""},
    };
    return Entries;
  }
  case TMenuKind::MainDataPopupMenu: {
    // Nested rows find their place through the parent column and not through their position. The
    // separator after the four statement rows has an empty parent, so it belongs to the top level
    // again. Those four rows carry SQL keywords as captions, which ShownCaption leaves alone,
    // while the caption of their parent is translated. The export rows use short captions such as
    // "HTML" because they are read after "Export to"; the action's own caption would be "Export To
    // HTML".
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miRecordEditor", "", "acRecordEditor", "", ""},
        {TMenuEntryKind::Item, "miTextEditor", "", "acTextEditor", "", ""},
        {TMenuEntryKind::Item, "miImageEditor", "", "acImageEditor", "", ""},
        {TMenuEntryKind::Item, "miHexEditor", "", "acHexEditor", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miSetCellsToValue", "", "acSetCellsToValue", "", ""},
        {TMenuEntryKind::Item, "miSetCellsToNull", "", "acSetCellsToNull", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miDeleteSelectedRows", "", "acDeleteSelectedRows", "", ""},
        {TMenuEntryKind::Item, "miGenerateRandomData", "", "acGenerateRandomData", "", ""},
        {TMenuEntryKind::SubItem, "miGenerateStatementToClipboard", "", "", "Generate statement to Clipboard", "pngGenerateStatement"},
        {TMenuEntryKind::Item, "miGenerateSelectStatementToClipboard", "miGenerateStatementToClipboard", "acGenerateSelectStatementToClipboard", "SELECT", ""},
        {TMenuEntryKind::Item, "miGenerateUpdateStatementToClipboard", "miGenerateStatementToClipboard", "acGenerateUpdateStatementToClipboard", "UPDATE", ""},
        {TMenuEntryKind::Item, "miGenerateInsertStatementToClipboard", "miGenerateStatementToClipboard", "acGenerateInsertStatementToClipboard", "INSERT", ""},
        {TMenuEntryKind::Item, "miGenerateDeleteStatementToClipboard", "miGenerateStatementToClipboard", "acGenerateDeleteStatementToClipboard", "DELETE", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miToggleCellSelect", "", "acToggleCellSelect", "", ""},
        {TMenuEntryKind::Item, "miSelectColumns", "", "acSelectColumns", "", ""},
        {TMenuEntryKind::Item, "miShowCustomFormatDialog", "", "acShowCustomFormatDialog", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miCopyRecords", "", "acCopyRecords", "", ""},
        {TMenuEntryKind::Item, "miPasteRecords", "", "acPasteRecords", "", ""},
        {TMenuEntryKind::Item, "miCloneRecord", "", "acCloneRecord", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFind", "", "acFind", "", ""},
        {TMenuEntryKind::Item, "miFindNext", "", "acFindNext", "", ""},
        {TMenuEntryKind::Item, "miFindPrev", "", "acFindPrev", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miPrinting", "", "", "Printing", "pngPrint"},
        {TMenuEntryKind::Item, "miPrint", "miPrinting", "acPrint", "", ""},
        {TMenuEntryKind::Item, "miPreview", "miPrinting", "acPreview", "", ""},
        {TMenuEntryKind::Item, "miPrintSetup", "miPrinting", "acPrintSetup", "", ""},
        {TMenuEntryKind::Item, "miPageSetup", "miPrinting", "acPageSetup", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miExport", "", "", "Export to", "pngTableExport"},
        {TMenuEntryKind::Item, "miExportToHTML", "miExport", "acExportToHTML", "HTML", ""},
        {TMenuEntryKind::Item, "miExportToXML", "miExport", "acExportToXML", "XML", ""},
        {TMenuEntryKind::Item, "miExportToJSON", "miExport", "acExportToJSON", "JSON", ""},
        {TMenuEntryKind::Item, "miExportToExcel", "miExport", "acExportToExcel", "Excel", ""},
        {TMenuEntryKind::Item, "miExportToODS", "miExport", "acExportToODS", "Open Document Spreadsheet (ODS)", ""},
        {TMenuEntryKind::Item, "miExportToTextFile", "miExport", "acExportToTextFile", "Text File (CSV, TSV)", ""},
        {TMenuEntryKind::Item, "miExportToSQL", "miExport", "acExportToSQL", "SQL", ""},
    };
    return Entries;
  }
  case TMenuKind::DataPopupMenu: {
    // Each row here also occurs in the MainDataPopupMenu table, but the editing commands, such as
    // setting cells, deleting rows and pasting, are left out. The two tables are separate copies,
    // so a change to the export or printing rows has to be made in both to keep them alike.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miCopyRecords", "", "acCopyRecords", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFind", "", "acFind", "", ""},
        {TMenuEntryKind::Item, "miFindNext", "", "acFindNext", "", ""},
        {TMenuEntryKind::Item, "miFindPrev", "", "acFindPrev", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miPrinting", "", "", "Printing", "pngPrint"},
        {TMenuEntryKind::Item, "miPrint", "miPrinting", "acPrint", "", ""},
        {TMenuEntryKind::Item, "miPreview", "miPrinting", "acPreview", "", ""},
        {TMenuEntryKind::Item, "miPrintSetup", "miPrinting", "acPrintSetup", "", ""},
        {TMenuEntryKind::Item, "miPageSetup", "miPrinting", "acPageSetup", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miExport", "", "", "Export to", "pngTableExport"},
        {TMenuEntryKind::Item, "miExportToHTML", "miExport", "acExportToHTML", "HTML", ""},
        {TMenuEntryKind::Item, "miExportToXML", "miExport", "acExportToXML", "XML", ""},
        {TMenuEntryKind::Item, "miExportToJSON", "miExport", "acExportToJSON", "JSON", ""},
        {TMenuEntryKind::Item, "miExportToExcel", "miExport", "acExportToExcel", "Excel", ""},
        {TMenuEntryKind::Item, "miExportToODS", "miExport", "acExportToODS", "Open Document Spreadsheet (ODS)", ""},
        {TMenuEntryKind::Item, "miExportToTextFile", "miExport", "acExportToTextFile", "Text File (CSV, TSV)", ""},
        {TMenuEntryKind::Item, "miExportToSQL", "miExport", "acExportToSQL", "SQL", ""},
    };
    return Entries;
  }
  case TMenuKind::SQLPopupMenu: {
    // The clipboard and selection commands sit one level down, under miEdit, whereas the scripting
    // popup lists the same item names at its top level. Code that looks for miCutText by parent
    // has to allow for the difference.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miViewSQLResults", "", "acViewSQLResults", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miExecuteSQL", "", "acExecuteSQL", "", ""},
        {TMenuEntryKind::Item, "miExecuteCurrentSQLLine", "", "acExecuteCurrentSQLLine", "", ""},
        {TMenuEntryKind::Item, "miExecuteCurrentSQLStatement", "", "acExecuteCurrentSQLStatement", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFormatSQL", "", "acFormatSQL", "", ""},
        {TMenuEntryKind::Item, "miCommentText", "", "acCommentText", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miLoadIntoSQLBuilder", "", "acLoadIntoSQLBuilder", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miNewSQLTab", "", "acNewSQLTab", "", ""},
        {TMenuEntryKind::Item, "miCloseSQLTab", "", "acCloseSQLTab", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miOpenSQLScript", "", "acOpenSQLScript", "", ""},
        {TMenuEntryKind::SubItem, "miOpenRecentSQLScript", "", "", "Open Recent SQL Script", "pngLoadSQLScript"},
        {TMenuEntryKind::Item, "miSaveSQLScript", "", "acSaveSQLScript", "", ""},
        {TMenuEntryKind::Item, "miSaveSQLScriptAs", "", "acSaveSQLScriptAs", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFind", "", "acFind", "", ""},
        {TMenuEntryKind::Item, "miFindNext", "", "acFindNext", "", ""},
        {TMenuEntryKind::Item, "miFindPrev", "", "acFindPrev", "", ""},
        {TMenuEntryKind::Item, "miReplace", "", "acReplace", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miEdit", "", "", "Edit", ""},
        {TMenuEntryKind::Item, "miCutText", "miEdit", "acCutText", "", ""},
        {TMenuEntryKind::Item, "miCopyText", "miEdit", "acCopyText", "", ""},
        {TMenuEntryKind::Item, "miPasteText", "miEdit", "acPasteText", "", ""},
        {TMenuEntryKind::Item, "miSelectAllText", "miEdit", "acSelectAllText", "", ""},
        {TMenuEntryKind::Item, "miDeleteText", "miEdit", "acDeleteText", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miPrinting", "", "", "Printing", "pngPrint"},
        {TMenuEntryKind::Item, "miPrint", "miPrinting", "acPrint", "", ""},
        {TMenuEntryKind::Item, "miPreview", "miPrinting", "acPreview", "", ""},
        {TMenuEntryKind::Item, "miPrintSetup", "miPrinting", "acPrintSetup", "", ""},
        {TMenuEntryKind::Item, "miPageSetup", "miPrinting", "acPageSetup", "", ""},
    };
    return Entries;
  }
  case TMenuKind::SQLTabPopupMenu: {
    // The close items run the FromTab actions. miCloseSQLTab therefore leads to
    // acCloseSQLTabFromTab here but to acCloseSQLTab in the main menu and the SQL popup: same item
    // name and same caption, but a different handler.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miNewSQLTab", "", "acNewSQLTab", "", ""},
        {TMenuEntryKind::Item, "miCloseSQLTab", "", "acCloseSQLTabFromTab", "", ""},
        {TMenuEntryKind::Item, "miCloseOtherSQLTabs", "", "acCloseOtherSQLTabsFromTab", "", ""},
        {TMenuEntryKind::Item, "miOpenSQLScript", "", "acOpenSQLScript", "", ""},
        {TMenuEntryKind::SubItem, "miOpenRecentSQLScript", "", "", "Open Recent SQL Script", "pngLoadSQLScript"},
    };
    return Entries;
  }
  case TMenuKind::ScriptingPopupMenu: {
    // Shares its find, text and printing actions with the SQL popup, so changing one of those
    // action rows affects both menus. miOpenRecentScript has no child rows and starts out empty.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miExecuteScript", "", "acExecuteScript", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miOpenScript", "", "acOpenScript", "", ""},
        {TMenuEntryKind::SubItem, "miOpenRecentScript", "", "", "Open Recent Script", "pngLoadScript"},
        {TMenuEntryKind::Item, "miSaveScript", "", "acSaveScript", "", ""},
        {TMenuEntryKind::Item, "miSaveScriptAs", "", "acSaveScriptAs", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFind", "", "acFind", "", ""},
        {TMenuEntryKind::Item, "miFindNext", "", "acFindNext", "", ""},
        {TMenuEntryKind::Item, "miFindPrev", "", "acFindPrev", "", ""},
        {TMenuEntryKind::Item, "miReplace", "", "acReplace", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miCutText", "", "acCutText", "", ""},
        {TMenuEntryKind::Item, "miCopyText", "", "acCopyText", "", ""},
        {TMenuEntryKind::Item, "miPasteText", "", "acPasteText", "", ""},
        {TMenuEntryKind::Item, "miSelectAllText", "", "acSelectAllText", "", ""},
        {TMenuEntryKind::Item, "miDeleteText", "", "acDeleteText", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miPrinting", "", "", "Printing", "pngPrint"},
        {TMenuEntryKind::Item, "miPrint", "miPrinting", "acPrint", "", ""},
        {TMenuEntryKind::Item, "miPreview", "miPrinting", "acPreview", "", ""},
        {TMenuEntryKind::Item, "miPrintSetup", "miPrinting", "acPrintSetup", "", ""},
        {TMenuEntryKind::Item, "miPageSetup", "miPrinting", "acPageSetup", "", ""},
    };
    return Entries;
  }
  case TMenuKind::ScriptingOutputPopupMenu: {
    // The one table that uses acClearText, under the item name miClear. Cutting, pasting and
    // deleting text are not offered here.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miClear", "", "acClearText", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miCopyText", "", "acCopyText", "", ""},
        {TMenuEntryKind::Item, "miSelectAllText", "", "acSelectAllText", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFind", "", "acFind", "", ""},
        {TMenuEntryKind::Item, "miFindNext", "", "acFindNext", "", ""},
        {TMenuEntryKind::Item, "miFindPrev", "", "acFindPrev", "", ""},
        {TMenuEntryKind::Item, "miReplace", "", "acReplace", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miPrinting", "", "", "Printing", "pngPrint"},
        {TMenuEntryKind::Item, "miPrint", "miPrinting", "acPrint", "", ""},
        {TMenuEntryKind::Item, "miPreview", "miPrinting", "acPreview", "", ""},
        {TMenuEntryKind::Item, "miPrintSetup", "miPrinting", "acPrintSetup", "", ""},
        {TMenuEntryKind::Item, "miPageSetup", "miPrinting", "acPageSetup", "", ""},
    };
    return Entries;
  }
  case TMenuKind::TextPopupMenu: {
    // Matches the scripting output table from its third row on; the only difference is that
    // clearing, with its separator, is absent.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miCopyText", "", "acCopyText", "", ""},
        {TMenuEntryKind::Item, "miSelectAllText", "", "acSelectAllText", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::Item, "miFind", "", "acFind", "", ""},
        {TMenuEntryKind::Item, "miFindNext", "", "acFindNext", "", ""},
        {TMenuEntryKind::Item, "miFindPrev", "", "acFindPrev", "", ""},
        {TMenuEntryKind::Item, "miReplace", "", "acReplace", "", ""},
        {TMenuEntryKind::Separator, "", "", "", "", ""},
        {TMenuEntryKind::SubItem, "miPrinting", "", "", "Printing", "pngPrint"},
        {TMenuEntryKind::Item, "miPrint", "miPrinting", "acPrint", "", ""},
        {TMenuEntryKind::Item, "miPreview", "miPrinting", "acPreview", "", ""},
        {TMenuEntryKind::Item, "miPrintSetup", "miPrinting", "acPrintSetup", "", ""},
        {TMenuEntryKind::Item, "miPageSetup", "miPrinting", "acPageSetup", "", ""},
    };
    return Entries;
  }
  case TMenuKind::ExtensionPopupMenu: {
    // The same two actions appear in the tree popup as miFileLoadExtension and
    // miFileUnloadExtension, so a lookup by item name needs the name that belongs to the menu at
    // hand.
    static const std::vector<TMenuEntry> Entries = {
        {TMenuEntryKind::Item, "miLoadExtension", "", "acLoadExtension", "", ""},
        {TMenuEntryKind::Item, "miUnloadExtension", "", "acUnloadExtension", "", ""},
    };
    return Entries;
  }
  }
  // Reached when Kind matches no case, for example a value cast from an integer or an enumerator
  // added without a table. It is static because the function returns a reference; DeclareMenu then
  // clears the menu and adds nothing.
  static const std::vector<TMenuEntry> None;
  return None;
}

// Refills List from the command table and binds each row to a method of Handlers. Handlers may be
// null: the list is still complete, but then no action has an event and each one gets a disabled
// reason. It can be called again, for example after a change of language, and each call replaces
// the previous content.
void DeclareActions(TOrloActionList &List, QObject *Handlers) {
  // The guard needs a name. As an unnamed temporary it would be destroyed at the end of this
  // statement, and the filling would run outside the update. It comes before Clear so that
  // emptying and refilling count as a single change.
  const TUpdateBracket Bracket(List);
  // Without this, a second call would add the whole table on top of the existing actions.
  List.Clear();
  // The loop variable has to be a reference. PublishedHandler passes its address into the event,
  // and with a copy that would be the address of a loop local that is gone after each pass.
  for (const TActionDeclaration &Declaration : ActionDeclarations()) {
    const TNotifyEvent Handler = PublishedHandler(Handlers, Declaration);
    // The arguments do not follow the column order of the table: the handler comes before the
    // shortcut. An action is added even when Handler is empty, so menu rows that name it still
    // have an action to refer to.
    TOrloAction *Action =
        List.Add(QString::fromLatin1(Declaration.Name), ShownCaption(Declaration.Caption),
                 QString::fromLatin1(Declaration.ImageName), Handler, Declaration.Shortcut);
    // This comes after Add because the reason is built from the caption the action now holds, in
    // the language shown to the user, not from the table's source text. It covers rows with no
    // handler name, such as acRepair, as well as names that could not be resolved on Handlers.
    if (!Handler)
      Action->SetDisabledReason(UnavailableReason(Action->Caption()));
  }
}

// Refills Menu with the rows for Kind, passing action names on as text without checking them
// against the command table. Since the menu is cleared first, entries added at run time, such as
// recent files, must be added again after each call.
void DeclareMenu(TOrloMenu &Menu, TMenuKind Kind) {
  // Held to the end of the function, so clearing and all additions fall within one BeginUpdate and
  // EndUpdate pair.
  const TUpdateBracket Bracket(Menu);
  Menu.Clear();
  for (const TMenuEntry &Entry : MenuDeclarations(Kind)) {
    // Converted for all kinds of row, though separators have an empty name and make no use of it.
    const QString Name = QString::fromLatin1(Entry.Name);
    const QString Parent = QString::fromLatin1(Entry.ParentName);
    // The kind decides which columns count, and the rest are ignored. A kind without a case would
    // add nothing.
    switch (Entry.Kind) {
    case TMenuEntryKind::Separator:
      // Just the parent matters here: it decides whether the line goes into a submenu, such as
      // miFile, or to the top level when it is empty.
      Menu.AddSeparator(Parent);
      break;
    case TMenuEntryKind::SubItem:
      // No action name is passed, as a SubItem opens a submenu and runs no command; any text in
      // that column would be lost. Caption and image therefore have to come from the row itself.
      Menu.AddSubItem(Name, Parent, ShownCaption(Entry.Caption), QString::fromLatin1(Entry.ImageName));
      break;
    case TMenuEntryKind::Item:
      // The action name is empty for headings such as miFile, and the caption is blank for most
      // rows that name an action. Both are passed on as they are, so it is up to the menu to
      // combine the row with its action.
      Menu.Add(Name, Parent, QString::fromLatin1(Entry.ActionName), ShownCaption(Entry.Caption),
               QString::fromLatin1(Entry.ImageName));
      break;
    }
  }
}
