/*
 * Implements the one out-of-line method: it creates a recording helper for a property and tells it
 * the property's name.
 */
#include "EditorModelTestClasses.h"

namespace EditorModelTest {

void TAnyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName, TProperty *, QObject *,
                                   TObjectEditorHelper *Helper) const {
  auto *Editor = new TRecordingPropertyHelper(Helper);
  Editor->SetPropertyName(PropertyName);
}

} // namespace EditorModelTest
