/*
 * Checks the declared actions and menus against a written-out table and a few sample layouts. Each
 * table row is split at '|' and compared by position with the list that DeclareActions fills, so
 * an entry that is moved, missing or changed fails. THandlers offers a few invokable methods to
 * show which handler names get bound, while passing null shows the unbound state. The menu tests
 * then look up the action names used by the items among the declarations. The localizer is global,
 * so the one test that needs translations sets it up and tears it down itself.
 */
#include "Tessera.ActionCatalogue.h"

#include "Orlo.Localization.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.Menus.h"

#include <QKeySequence>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Name | caption | image | shortcut | handler method.
const char *const ExpectedActions[] = {
      "acFileNew|New Database|pngFileNew||acFileNewExecute",
      "acFileNewMemory|New In-Memory Database|pngFileNew||acFileNewMemoryExecute",
      "acFileOpen|Open Database|pngFileOpen||acFileOpenExecute",
      "acFileOpenDemo|Open Demo Database|pngFileOpen||acFileOpenDemoExecute",
      "acFileClose|Close Database|pngFileClose||acFileCloseExecute",
      "acFileCloseAll|Close All Databases|pngFileCloseAll||acFileCloseAllExecute",
      "acFileRenameAlias|Rename Database Alias|pngRenameDatabase||acFileRenameAliasExecute",
      "acFileAttach|Attach Database|pngFileAttach||acFileAttachExecute",
      "acFileDetach|Detach Database|||acFileDetachExecute",
      "acFileSetEncryptionKey|Set/Modify Encryption Key|pngFileSetEncryptionKey||acFileSetEncryptionKeyExecute",
      "acFileSetDefaultEncryptionKey|Set Default Encryption Key|pngFileSetEncryptionKey||acFileSetDefaultEncryptionKeyExecute",
      "acFileExit|Exit|pngFileExit||acFileExitExecute",
      "acViewTreePanel|Tree panel|pngTree||acViewTreePanelExecute",
      "acViewDatabaseTab|Database tab|pngTab||acViewDatabaseTabExecute",
      "acViewExtensionsTab|Extensions tab|pngTab||acViewExtensionsTabExecute",
      "acViewSchemaTab|Schema tab|pngTab||acViewSchemaTabExecute",
      "acViewDataTab|Data tab|pngTab||acViewDataTabExecute",
      "acViewDDLTab|DDL tab|pngTab||acViewDDLTabExecute",
      "acViewDesignTab|Design tab|pngTab||acViewDesignTabExecute",
      "acViewSQLBuilderTab|SQL Builder tab|pngTab||acViewSQLBuilderTabExecute",
      "acViewSQLTab|SQL tab|pngTab||acViewSQLTabExecute",
      "acViewScriptingTab|Scripting tab|pngTab||acViewScriptingTabExecute",
      "acDatabaseRefresh|Refresh|pngDatabaseRefresh||",
      "acIntegrityCheck|Check|pngDatabaseCheck||",
      "acVacuum|Vacuum|pngDatabaseVacuum||",
      "acReindexAllTables|Reindex All Tables|pngReindexAllTables||",
      "acRepair|Repair|pngDatabaseRepair||",
      "acBackup|Backup|pngDatabaseBackup||",
      "acApplyDbProperties|Apply|pngApply||",
      "acCancelDbProperties|Cancel|pngCancel||",
      "acLoadExtension|Load Extension|pngFileLoadExtension||acLoadExtensionExecute",
      "acUnloadExtension|Unload Extension|||acUnloadExtensionExecute",
      "acDataTransferWizard|Data Transfer Wizard|pngDataTransferWizard||acDataTransferWizardExecute",
      "acImportTextFile|Import Text File (CSV, TSV)|pngTableImport||acImportTextFileExecute",
      "acExportToHTML|Export To HTML|pngTableExport||acExportToHTMLExecute",
      "acExportToXML|Export To XML|pngTableExport||acExportToXMLExecute",
      "acExportToJSON|Export To JSON|pngTableExport||acExportToJSONExecute",
      "acExportToExcel|Export To Excel (XLS, XLSX)|pngTableExport||acExportToExcelExecute",
      "acExportToODS|Export To Open Document Spreadsheet (ODS)|pngExportToODS||acExportToODSExecute",
      "acExportToTextFile|Export To Text File (CSV, TSV)|pngTableExport||acExportToTextFileExecute",
      "acExportToSQL|Export To SQL|pngExportToSQL||acExportToSQLExecute",
      "acNewTable|New Table|pngNewTable||acNewTableExecute",
      "acNewView|New View|pngNewView||acNewViewExecute",
      "acNewVirtualTable|New Virtual Table|pngNewVirtualTable||acNewVirtualTableExecute",
      "acRenameTable|Rename Table|pngRenameTable||acRenameTableExecute",
      "acReindexTable|Reindex Table|pngReindexTable||acReindexTableExecute",
      "acEmptyTable|Empty Table|pngEmptyTable||acEmptyTableExecute",
      "acDeleteItem|Delete|pngDeleteItem|Del|acDeleteItemExecute",
      "acDeleteItem_Menu|Delete|pngDeleteItem||acDeleteItemExecute",
      "acCopyItem|Copy|pngCopy|Ctrl+C|acCopyItemExecute",
      "acPasteItem|Paste|pngPaste|Ctrl+V|acPasteItemExecute",
      "acClearText|Clear|pngClear||acClearTextExecute",
      "acCutText|Cut|pngCut|Ctrl+X|acCutTextExecute",
      "acCopyText|Copy|pngCopy|Ctrl+C|acCopyTextExecute",
      "acPasteText|Paste|pngPaste|Ctrl+V|acPasteTextExecute",
      "acSelectAllText|Select All|pngSelectAll|Ctrl+A|acSelectAllTextExecute",
      "acDeleteText|Delete|pngDeleteItem|Del|acDeleteTextExecute",
      "acRecordEditor|Record Editor|pngRecordEditor||acRecordEditorExecute",
      "acTextEditor|Text Editor|pngTextEditor||acTextEditorExecute",
      "acImageEditor|Image Editor|pngImageEditor||acImageEditorExecute",
      "acHexEditor|Hex Editor|pngHexEditor||acHexEditorExecute",
      "acToggleCellSelect|Switch to Cell Select Mode|||acToggleCellSelectExecute",
      "acSetCellsToValue|Set Cells To Value|pngSetCellsToValue||acSetCellsToValueExecute",
      "acSetCellsToNull|Set Cells To Null|pngSetCellsToNull||acSetCellsToNullExecute",
      "acDeleteSelectedRows|Delete Selected Rows|pngDeleteItem||acDeleteSelectedRowsExecute",
      "acSelectColumns|Select Columns|pngSelectColumns||acSelectColumnsExecute",
      "acGenerateRandomData|Generate Random Data|pngGenerateRandomData||acGenerateRandomDataExecute",
      "acCopyRecords|Copy Records|pngCopy|Ctrl+C|acCopyRecordsExecute",
      "acPasteRecords|Paste Records|pngPaste|Ctrl+V|acPasteRecordsExecute",
      "acCloneRecord|Clone Record|pngCopy||acCloneRecordExecute",
      "acShowCustomFormatDialog|Custom Format Cells|||acShowCustomFormatDialogExecute",
      "acPrint|Print|pngPrint||acPrintExecute",
      "acPreview|Preview|pngPreview||acPreviewExecute",
      "acPrintSetup|Print Setup|pngPrintSetup||acPrintSetupExecute",
      "acPageSetup|Page Setup|pngPageSetup||acPageSetupExecute",
      "acViewSQLResults|Show results window|pngTab||acViewSQLResultsExecute",
      "acFormatSQL|Format SQL|pngFormatSQL||acFormatSQLExecute",
      "acExecuteSQL|Execute SQL|pngExecuteSQL|F5|acExecuteSQLExecute",
      "acExecuteCurrentSQLLine|Execute SQL (current line)|pngExecuteSQL|Shift+F5|acExecuteCurrentSQLLineExecute",
      "acExecuteCurrentSQLStatement|Execute SQL (current statement)|pngExecuteSQL|Ctrl+F5|acExecuteCurrentSQLStatementExecute",
      "acBuildSQL|Build SQL|pngBuildSQL|F4|acBuildSQLExecute",
      "acBuildAndExecuteSQL|Build and Execute SQL|pngBuildAndExecuteSQL|F6|acBuildAndExecuteSQLExecute",
      "acStopQuery|Stop Query|pngStopQuery||acStopQueryExecute",
      "acNewSQLTab|New SQL Tab|pngNewSQLTab||acNewSQLTabExecute",
      "acCloseSQLTab|Close SQL Tab|pngCloseSQLTab||acCloseSQLTabExecute",
      "acCloseSQLTabFromTab|Close SQL Tab|pngCloseSQLTab||acCloseSQLTabFromTabExecute",
      "acCloseOtherSQLTabsFromTab|Close Other SQL Tabs|pngCloseSQLTab||acCloseOtherSQLTabsFromTabExecute",
      "acOpenSQLScript|Open SQL Script|pngLoadSQLScript||acOpenSQLScriptExecute",
      "acSaveSQLScript|Save SQL Script|pngSaveSQLScript|Ctrl+S|acSaveSQLScriptExecute",
      "acSaveSQLScriptAs|Save SQL Script as...|pngSaveSQLScript||acSaveSQLScriptAsExecute",
      "acFind|Find...|pngFind|Ctrl+F|acFindExecute",
      "acFindNext|Find next...|pngFindNext|F3|acFindNextExecute",
      "acFindPrev|Find previous...|pngFindPrev|Shift+F3|acFindPrevExecute",
      "acReplace|Replace...|pngReplace|Ctrl+H|acReplaceExecute",
      "acCommentText|Comment/Uncomment Text|pngCommentText|Ctrl+/|acCommentTextExecute",
      "acLoadIntoSQLBuilder|Load into SQL builder|pngLoadSQLScript||acLoadIntoSQLBuilderExecute",
      "acSaveLayout|Save Layout|pngSaveLayout||acSaveLayoutExecute",
      "acLoadLayout|Load Layout|pngLoadLayout||acLoadLayoutExecute",
      "acBeginTransaction|Begin Transaction|pngBeginTransaction||acBeginTransactionExecute",
      "acSavepoint|New Savepoint|pngSavepoint||acSavepointExecute",
      "acCommit|Commit|pngCommit||acCommitExecute",
      "acReleaseSavepoint|Release Savepoint|pngReleaseSavepoint||acReleaseSavepointExecute",
      "acRollback|Rollback|pngRollback||acRollbackExecute",
      "acRollbackToSavepoint|Rollback To Savepoint|pngRollbackToSavepoint||acRollbackToSavepointExecute",
      "acNewScript|New Script|pngNewScript||acNewScriptExecute",
      "acExecuteScript|Execute Script|pngExecuteScript||acExecuteScriptExecute",
      "acOpenScript|Open Script|pngLoadScript||acOpenScriptExecute",
      "acSaveScript|Save Script|pngSaveScript||acSaveScriptExecute",
      "acSaveScriptAs|Save Script as...|pngSaveScript||acSaveScriptAsExecute",
      "acToolsOptions|Options|pngToolsOptions||acToolsOptionsExecute",
      "acDatabaseDDLCompare|Database DDL Compare|pngDatabaseDDLCompare||acDatabaseDDLCompareExecute",
      "acDatabaseSchemaCompare|Database Schema Compare|pngDatabaseDDLCompare||acDatabaseSchemaCompareExecute",
      "acRunAnalyzer|Run sqlite3_analyzer|pngChart||acRunAnalyzerExecute",
      "acIncreaseFontSize|Increase Font Size|pngIncreaseFontSize|Ctrl+Num++|acIncreaseFontSizeExecute",
      "acDecreaseFontSize|Decrease Font Size|pngDecreaseFontSize|Ctrl+Num+-|acDecreaseFontSizeExecute",
      "acHelpContents|Contents|pngHelpContents||acHelpContentsExecute",
      "acTesseraHomepage|Tessera Homepage|pngTesseraHomepage||acTesseraHomepageExecute",
      "acSQLiteOnlineHelp|SQLite Online Help|pngSQLiteOnlineHelp||acSQLiteOnlineHelpExecute",
      "acSQLiteHomepage|SQLite Homepage|pngSQLiteHomepage||acSQLiteHomepageExecute",
      "acSendFeedback|Send Feedback|pngSendFeedback||acSendFeedbackExecute",
      "acCheckForNewVersion|Check For New Version|pngCheckForNewVersion||acCheckForNewVersionExecute",
      "acGenerateSelectStatementToClipboard|SELECT|||acGenerateSelectStatementToClipboardExecute",
      "acGenerateUpdateStatementToClipboard|UPDATE|||acGenerateUpdateStatementToClipboardExecute",
      "acGenerateInsertStatementToClipboard|INSERT|||acGenerateInsertStatementToClipboardExecute",
      "acGenerateDeleteStatementToClipboard|DELETE|||acGenerateDeleteStatementToClipboardExecute",
      "acHelpAbout|About Tessera|pngHelpAbout||acHelpAboutExecute",
};

// Publishes the handlers of a few actions, as a main view model whose other commands have not landed yet.
class THandlers : public QObject {
  Q_OBJECT
public:
  // Filled in call order, so one comparison shows which handlers ran, how often and in what
  // sequence.
  QStringList Calls;
  // Adds the sender's object name, so the test can see that the sender reaches the handler: an
  // object named "tree" gives "new:tree".
  Q_INVOKABLE void acFileNewExecute(QObject *Sender) { Calls << QStringLiteral("new:") + Sender->objectName(); }
  // Serves both acDeleteItem and acDeleteItem_Menu, which name the same handler in the table. The
  // unused parameter is there because the signature is part of what makes a method a handler.
  Q_INVOKABLE void acDeleteItemExecute(QObject *) { Calls << QStringLiteral("delete"); }
  // Has the right name but takes no sender, so acFileOpen must stay unbound. If it were called
  // after all, this text would turn up in Calls.
  Q_INVOKABLE void acFileOpenExecute() { Calls << QStringLiteral("wrong signature"); }
};

// Both sizes are asserted before the loop, because it uses one index for the table, the list and
// the declarations.
TEST(ActionCatalogue, DeclaresEveryActionInOrder) {
  ASSERT_EQ(ActionDeclarations().size(), std::size(ExpectedActions));
  // Declared before the list and therefore destroyed after it, so the object behind the bound
  // handlers outlives the actions.
  THandlers Handlers;
  TOrloActionList List;
  DeclareActions(List, &Handlers);
  ASSERT_EQ(List.Count(), static_cast<int>(std::size(ExpectedActions)));
  for (int I = 0; I < List.Count(); ++I) {
    // Empty parts are kept, so each row yields five fields: "acFileDetach|Detach
    // Database|||acFileDetachExecute" has an empty image and an empty shortcut, and the handler is
    // still at index 4. A caption containing '|' would shift the fields after it.
    const QStringList Expected = QString::fromUtf8(ExpectedActions[I]).split(QLatin1Char('|'));
    const TOrloAction *Action = List.Items(I);
    const TActionDeclaration &Declared = ActionDeclarations()[I];
    EXPECT_EQ(Action->Name(), Expected[0]);
    EXPECT_EQ(Action->Caption(), Expected[1]) << Expected[0].toStdString();
    // No translation is in force here, so the shown caption and the default one have to be equal.
    EXPECT_EQ(Action->DefaultCaption(), Expected[1]);
    EXPECT_EQ(Action->ImageName(), Expected[2]);
    // The portable form gives the same text on every platform and in every language, for example
    // "Ctrl+C"; the native form can differ. "Ctrl+Num++" is the plus key of the number pad, and an
    // action without a shortcut gives an empty text.
    EXPECT_EQ(ShortCutToKeySequence(Action->Shortcut()).toString(QKeySequence::PortableText), Expected[3])
        << Expected[0].toStdString();
    // Handler is null for commands such as acVacuum whose row has no method, and that has to
    // compare equal to the empty fifth field.
    EXPECT_EQ(QString::fromLatin1(Declared.Handler ? Declared.Handler : ""), Expected[4]);
    // A command without a bound handler is greyed but not hidden: most of the actions have none
    // here and must still be visible.
    EXPECT_TRUE(Action->Visible());
  }
}

// Binding needs both a matching name and a matching signature. The test follows this through the
// enabled state, the callable itself and the reason given for a disabled command.
TEST(ActionCatalogue, OnlyActionsWithAPublishedHandlerStartEnabled) {
  THandlers Handlers;
  TOrloActionList List;
  DeclareActions(List, &Handlers);
  // Collected in list order, so the comparison also fixes the order of the three names.
  QStringList Enabled;
  for (int I = 0; I < List.Count(); ++I)
    if (List.Items(I)->Enabled())
      Enabled << List.Items(I)->Name();
  // acFileOpen's method takes no sender: not a handler
  EXPECT_EQ(Enabled, (QStringList{"acFileNew", "acDeleteItem", "acDeleteItem_Menu"}));

  // Any object with a name would do as the sender; only its object name is read.
  TOrloAction Sender;
  Sender.setObjectName(QStringLiteral("tree"));
  // The stored callable is run directly, without a menu or a key press. The second call uses the
  // menu variant of the delete action to show that it reaches the shared handler.
  List.GetItemByName(QStringLiteral("acFileNew"))->OnExecute()(&Sender);
  List.GetItemByName(QStringLiteral("acDeleteItem_Menu"))->OnExecute()(&Sender);
  EXPECT_EQ(Handlers.Calls, (QStringList{"new:tree", "delete"}));
  // An empty callable counts as false, so nothing was bound in spite of the matching method name.
  EXPECT_FALSE(List.GetItemByName(QStringLiteral("acFileOpen"))->OnExecute());
  // A command without a handler says why it is greyed, by its caption (dots and accelerators left out).
  EXPECT_EQ(List.GetItemByName(QStringLiteral("acFileOpen"))->DisabledReason(),
            QStringLiteral("\"Open Database\" is not available in this version."));
  // The caption is "Find...", so this one shows the dots being dropped; "Open Database" has none
  // to drop.
  EXPECT_EQ(List.GetItemByName(QStringLiteral("acFind"))->DisabledReason(),
            QStringLiteral("\"Find\" is not available in this version."));
  // An enabled command must give no reason.
  EXPECT_TRUE(List.GetItemByName(QStringLiteral("acFileNew"))->DisabledReason().isEmpty());

  // Declaring again replaces the list
  DeclareActions(List, nullptr);
  // Appending instead of replacing would double the count. With no handler object this time,
  // acFileNew also has to lose the binding it got from the first call.
  EXPECT_EQ(List.Count(), static_cast<int>(std::size(ExpectedActions)));
  EXPECT_FALSE(List.GetItemByName(QStringLiteral("acFileNew"))->Enabled());
}

// Captions are translated while the actions and menus are being declared, so the language has to
// be chosen before either call.
TEST(ActionCatalogue, CaptionsAreLocalizedExceptTheStatementKeywords) {
  InitializeLocalizer();
  Localizer()->RegisterText(QStringLiteral("Deutsch"), QStringLiteral("New Database"), QStringLiteral("Neue Datenbank"));
  // Registered on purpose: without a translation on offer, an unchanged "SELECT" would prove
  // nothing.
  Localizer()->RegisterText(QStringLiteral("Deutsch"), QStringLiteral("SELECT"), QStringLiteral("AUSWAHL"));
  Localizer()->RegisterText(QStringLiteral("Deutsch"), QStringLiteral("Printing"), QStringLiteral("Drucken"));
  Localizer()->FCurrentLanguage = QStringLiteral("Deutsch");
  TOrloActionList List;
  DeclareActions(List, nullptr);
  TOrloMenu Menu;
  DeclareMenu(Menu, TMenuKind::MainDataPopupMenu);
  // Taken down before the checks, which shows that the captions were stored as text and are not
  // looked up on reading. It also keeps German out of the other tests, which compare English
  // captions.
  FinalizeLocalizer();
  EXPECT_EQ(List.GetItemByName(QStringLiteral("acFileNew"))->Caption(), QStringLiteral("Neue Datenbank"));
  EXPECT_EQ(List.GetItemByName(QStringLiteral("acGenerateSelectStatementToClipboard"))->Caption(),
            QStringLiteral("SELECT"));
  // The menu item has a caption of its own beside that of its action, so the exception has to hold
  // here as well.
  EXPECT_EQ(Menu.GetItemByName(QStringLiteral("miGenerateSelectStatementToClipboard"))->Caption(),
            QStringLiteral("SELECT"));
  // Shows that the captions of this menu are translated at all, which makes the untouched "SELECT"
  // above a real exception.
  EXPECT_EQ(Menu.GetItemByName(QStringLiteral("miPrinting"))->Caption(), QStringLiteral("Drucken"));
}

// Checks rules that hold for each listed menu whatever its contents; MenuLayouts checks the exact
// order for some of them.
TEST(ActionCatalogue, MenusAreWellFormedAndRunDeclaredActions) {
  // Written out by hand, so a new kind of menu is checked only once it is added here.
  const TMenuKind Kinds[] = {TMenuKind::MainMenu,           TMenuKind::ToolbarMenu,    TMenuKind::TreePopupMenu,
                             TMenuKind::MainDataPopupMenu,  TMenuKind::DataPopupMenu,  TMenuKind::SQLPopupMenu,
                             TMenuKind::SQLTabPopupMenu,    TMenuKind::ScriptingPopupMenu,
                             TMenuKind::ScriptingOutputPopupMenu, TMenuKind::TextPopupMenu,
                             TMenuKind::ExtensionPopupMenu};
  // Taken from the declarations and not from the expected table, so the menus are checked against
  // the actions that really exist.
  QSet<QString> Actions;
  for (const TActionDeclaration &Action : ActionDeclarations())
    Actions.insert(QString::fromLatin1(Action.Name));
  for (const TMenuKind Kind : Kinds) {
    TOrloMenu Menu;
    DeclareMenu(Menu, Kind);
    // An empty menu would pass the loop below without a single check.
    ASSERT_GT(Menu.Count(), 0);
    for (int I = 0; I < Menu.Count(); ++I) {
      const TOrloMenuItem *Item = Menu.Items(I);
      // Separators are exempt from the naming rule and need neither an action nor a caption.
      if (Item->IsSeparator())
        continue;
      EXPECT_TRUE(Item->Name().startsWith(QLatin1String("mi"))) << Item->Name().toStdString();
      // An item with an action may leave its caption empty, but the action must be declared, so a
      // misspelt name fails here. An item without an action, such as a submenu, has nothing to
      // borrow a text from and needs its own.
      if (!Item->ActionName().isEmpty())
        EXPECT_TRUE(Actions.contains(Item->ActionName())) << Item->ActionName().toStdString();
      else
        EXPECT_FALSE(Item->Caption().isEmpty()) << Item->Name().toStdString();
    }
  }
}

// Compares the children of one parent per case, in order and with their separators. The cases are
// samples: they do not cover all menus or all submenus.
TEST(ActionCatalogue, MenuLayouts) {
  struct TCase {
    TMenuKind Kind;
    // Empty selects the top level; otherwise it is the name of the item whose submenu is compared.
    QString Parent;
    QStringList Children; // names, "-" for a separator, caption after ":" where the item has its own
  };
  const TCase Cases[] = {
      {TMenuKind::MainMenu,
       "",
       {"miFile:File", "miView:View", "miDatabase:Database", "miImportExport:Import/Export", "miObject:Object",
        "miSQL:SQL", "miTransaction:Transaction", "miScripting:Scripting", "miTools:Tools", "miHelp:Help"}},
      {TMenuKind::ToolbarMenu,
       "",
       {"miFile:File", "miDatabase:Database", "miImportExport:Import/Export", "miTable:Table", "miSQL:SQL",
        "miTransaction:Transaction", "miScripting:Scripting", "miTools:Tools", "miHelp:Help"}},
      {TMenuKind::DataPopupMenu,
       "miExport",
       {"miExportToHTML:HTML", "miExportToXML:XML", "miExportToJSON:JSON", "miExportToExcel:Excel",
        "miExportToODS:Open Document Spreadsheet (ODS)", "miExportToTextFile:Text File (CSV, TSV)",
        "miExportToSQL:SQL"}},
      {TMenuKind::SQLTabPopupMenu,
       "",
       {"miNewSQLTab", "miCloseSQLTab", "miCloseOtherSQLTabs", "miOpenSQLScript",
        "miOpenRecentSQLScript:Open Recent SQL Script"}},
      {TMenuKind::ScriptingOutputPopupMenu,
       "",
       {"miClear", "-", "miCopyText", "miSelectAllText", "-", "miFind", "miFindNext", "miFindPrev", "miReplace", "-",
        "miPrinting:Printing"}},
      {TMenuKind::ExtensionPopupMenu, "", {"miLoadExtension", "miUnloadExtension"}},
  };
  for (const TCase &Case : Cases) {
    TOrloMenu Menu;
    DeclareMenu(Menu, Case.Kind);
    QStringList Children;
    for (int I = 0; I < Menu.Count(); ++I) {
      const TOrloMenuItem *Item = Menu.Items(I);
      // The menu is one flat list in which each item names its parent. Filtering by that name
      // keeps the declared order, so the children come out as they appear in the menu.
      if (Item->ParentName() != Case.Parent)
        continue;
      // The separator test comes first, so a separator is written as "-" whatever its name. An
      // item without its own caption gives just its name, like "miFindNext", and one with a
      // caption gives both, like "miPrinting:Printing".
      Children << (Item->IsSeparator() ? QStringLiteral("-")
                                       : Item->Caption().isEmpty() ? Item->Name()
                                                                   : Item->Name() + ':' + Item->Caption());
    }
    EXPECT_EQ(Children, Case.Children);
  }
  // The main menu and the tree menu use the same item names for different things, so both are
  // built and compared. Deleting from the main menu runs acDeleteItem_Menu, which has no shortcut,
  // while the tree menu uses acDeleteItem, which has Del. Both end in the same handler.
  TOrloMenu Main;
  DeclareMenu(Main, TMenuKind::MainMenu);
  EXPECT_EQ(Main.GetItemByName(QStringLiteral("miDeleteItem"))->ActionName(), QStringLiteral("acDeleteItem_Menu"));
  // This item opens a submenu and takes its image from the menu declaration, which is why the
  // picture can differ between the two menus.
  EXPECT_TRUE(Main.GetItemByName(QStringLiteral("miFileReopen"))->IsSubItem());
  EXPECT_EQ(Main.GetItemByName(QStringLiteral("miFileReopen"))->ImageName(), QStringLiteral("pngFileOpen"));
  TOrloMenu Tree;
  DeclareMenu(Tree, TMenuKind::TreePopupMenu);
  EXPECT_EQ(Tree.GetItemByName(QStringLiteral("miFileReopen"))->ImageName(), QStringLiteral("pngDatabaseReopen"));
  EXPECT_EQ(Tree.GetItemByName(QStringLiteral("miDeleteItem"))->ActionName(), QStringLiteral("acDeleteItem"));
}

} // namespace

#include "Tessera.ActionCatalogue.Test.moc"
