/*
 * Hands the engine four event kinds, one template call each. The template argument supplies the
 * event type, the signature and the maker of source infos; the two strings are stored beside them
 * as plain names.
 */
#include "Orlo.Binding.ActionHandlers.h"

void RegisterActionHandlers(TActionBinding &Engine) {
  Engine.RegisterEventHandler<TNotifyEvent>(QStringLiteral("TNotifyEvent"), QStringLiteral("TNotifyEventSourceInfo"));
  Engine.RegisterEventHandler<TCloseEvent>(QStringLiteral("TCloseEvent"), QStringLiteral("TCloseEventSourceInfo"));
  Engine.RegisterEventHandler<TCloseQueryEvent>(QStringLiteral("TCloseQueryEvent"),
                                                QStringLiteral("TCloseQueryEventSourceInfo"));
  Engine.RegisterEventHandler<TApplyChangesEvent>(QStringLiteral("TApplyChangesEvent"),
                                                  QStringLiteral("TApplyChangesEventSourceInfo"));
}
