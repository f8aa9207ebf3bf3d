// Start-up registration of the object editor's model and core.
#pragma once

/// Registers the descriptor classes in their fixed order. Called once on the main thread after
/// `RegisterOrloBinding`.
void RegisterOrloEditorModel();
/// Undoes `RegisterOrloEditorModel`: empties the descriptor, view-model and property-editor registries.
void UnregisterOrloEditorModel();
