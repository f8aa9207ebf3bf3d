/*
 * Keeps one lazily made object in a function-local static pointer that both accessors share;
 * FinalizeAutoComplete frees it, so pointers obtained earlier become invalid.
 */
#include "Tessera.AutoComplete.h"

#include <memory>

namespace {

std::unique_ptr<TAutoComplete> &Instance() {
  static std::unique_ptr<TAutoComplete> AutoComplete;
  return AutoComplete;
}

} // namespace

TAutoComplete::TAutoComplete(QObject *Parent) : QObject(Parent) {}

TAutoComplete::~TAutoComplete() = default;

TAutoComplete *GlobalAutoComplete() {
  if (!Instance())
    Instance() = std::make_unique<TAutoComplete>();
  return Instance().get();
}

void FinalizeAutoComplete() { Instance().reset(); }
