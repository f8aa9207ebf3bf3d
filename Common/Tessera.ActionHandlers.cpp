#include "Tessera.ActionHandlers.h"

#include "Orlo.Binding.Action.h"

void RegisterTesseraActionHandlers() {
  ActionBinding().RegisterEventHandler<TCopyObjectsEvent>(QStringLiteral("TCopyObjectsEvent"),
                                                          QStringLiteral("TCopyObjectsEventSourceInfo"));
  // A file event has the signature of the connection's statement event: when that kind is registered first, it
  // serves both.
  if (!ActionBinding().FindEventHandler(QMetaType::fromType<TFileEvent>()))
    ActionBinding().RegisterEventHandler<TFileEvent>(QStringLiteral("TFileEvent"),
                                                     QStringLiteral("TFileEventSourceInfo"));
}
