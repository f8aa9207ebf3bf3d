/*
 * Keeps one completion object in a function-local static pointer, which GetCompletionProposal
 * fills on demand and FinalizeCompletionProposal empties.
 */
#include "Tessera.CompletionProposal.h"

#include "Orlo.Graphics.Font.h"

#include <memory>

namespace {

// Returns a reference, so callers can set or reset the stored pointer itself.
std::unique_ptr<TCompletionProposal> &Instance() {
  static std::unique_ptr<TCompletionProposal> Proposal;
  return Proposal;
}

} // namespace

TCompletionProposal::TCompletionProposal(QObject *Parent) : QObject(Parent), FFont(std::make_unique<TFont>()) {}

void TCompletionProposal::SetFont(const TFont *Value) {
  // Passing back the object's own Font() is skipped.
  if (Value && Value != FFont.get())
    FFont->Assign(*Value);
}

TCompletionProposal::~TCompletionProposal() = default;

TCompletionProposal *GetCompletionProposal() {
  if (!Instance())
    Instance() = std::make_unique<TCompletionProposal>();
  return Instance().get();
}

void FinalizeCompletionProposal() { Instance().reset(); }
