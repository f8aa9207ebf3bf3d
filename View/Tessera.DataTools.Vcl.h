// Rows of a dataset shown as a text table in a read-only text box.
#pragma once

#include "Tessera.DataTools.h"

class QTextEdit;

/// Builds the table of DataSet with `DataSetToStrings` and shows it in RichEdit in one replacement of its whole
/// text, with painting held off meanwhile; the caret goes to the start with nothing selected. The wait cursor
/// shows during the work and the normal cursor comes back in every case; a failure to read the dataset leaves
/// the text box as it was and reaches the caller. Main thread.
void DataSetToRichEdit(TDataSet *DataSet, QTextEdit *RichEdit, qint64 MaxSize,
                       const TDataToolsProgressEvent &OnProgress = {});
