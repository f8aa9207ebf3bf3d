/*
 * Registers the view-model unit and, on undo, drops the property editors before that unit.
 */
#include "Orlo.EditorModel.Registration.h"

#include "Orlo.UI.ObjectEditor.h"
#include "Orlo.UI.ObjectViewModel.h"

void RegisterOrloEditorModel() { RegisterObjectViewModelUnit(); }

void UnregisterOrloEditorModel() {
  TObjectEditor::UnregisterPropertyEditors();
  UnregisterObjectViewModelUnit();
}
