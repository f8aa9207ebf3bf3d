// Start-up of the control wrappers: the event kinds they add to the event binding engine.
#pragma once

/// Registers the wrappers' own event kinds (`TKeyPressEvent`) with the event binding engine, so that views can
/// bind them to view-model methods. Called once on the main thread after `InitializeUiFramework`.
void RegisterOrloControls();
