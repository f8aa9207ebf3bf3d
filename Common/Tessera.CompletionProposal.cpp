#include "Tessera.CompletionProposal.h"

#include <memory>

namespace {

std::unique_ptr<TCompletionProposal> &Instance() {
  static std::unique_ptr<TCompletionProposal> Proposal;
  return Proposal;
}

} // namespace

TCompletionProposal::TCompletionProposal(QObject *Parent) : QObject(Parent) {}

TCompletionProposal::~TCompletionProposal() = default;

TCompletionProposal *GetCompletionProposal() {
  if (!Instance())
    Instance() = std::make_unique<TCompletionProposal>();
  return Instance().get();
}

void FinalizeCompletionProposal() { Instance().reset(); }
