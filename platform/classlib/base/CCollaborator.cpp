#include "CCollaborator.h"

#include <algorithm>
#include <new>
#include <span>

namespace {
void Erase(std::vector<CCollaborator*>& list, const CCollaborator* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}
}  // namespace

CCollaborator::~CCollaborator() {
  if (goneFlag) *goneFlag = true;
  // Take this object out of every list that names it, on both sides. Each erase changes the other
  // object's list, never this one's, so these are walked in place: a destructor must not allocate.
  for (CCollaborator* provider : providers) Erase(provider->dependents, this);
  for (CCollaborator* dependent : dependents) Erase(dependent->providers, this);
}

CCollaborator* CCollaborator::Clone() const { return new (std::nothrow) CCollaborator; }

void CCollaborator::Dispose() { delete this; }

void CCollaborator::AttachToProvider(CCollaborator* provider) {
  if (!provider || provider == this) return;
  // Both sides or neither: a link the dependent does not know of would outlive it.
  const bool known = provider->HasDependent(this);
  provider->AddDependent(this);
  try {
    AddProvider(provider);
  } catch (...) {
    if (!known) provider->RemoveDependent(this);
    throw;
  }
}

void CCollaborator::DetachFromProvider(CCollaborator* provider) {
  if (!provider) return;
  provider->RemoveDependent(this);
  RemoveProvider(provider);
}

void CCollaborator::NotifyDependents(long reason, void* info) {
  if (dependents.empty()) return;
  // The dependents as they are now, on the stack when they are few (as they nearly always are):
  // a notice sent from within an edit that must complete allocates nothing.
  constexpr std::size_t kOnStack = 16;
  CCollaborator* few[kOnStack];
  std::vector<CCollaborator*> many;
  std::span<CCollaborator*> snapshot;
  if (dependents.size() <= kOnStack) {
    std::copy(dependents.begin(), dependents.end(), few);
    snapshot = std::span<CCollaborator*>(few, dependents.size());
  } else {
    many = dependents;
    snapshot = many;
  }
  bool gone = false;
  // The flag points into this frame only while it lives: a dependent that raises leaves it as an
  // enclosing broadcast had it, or the object's destructor would later write into a stack frame
  // long gone.
  struct Flagged {
    CCollaborator* self;
    bool* outer;
    const bool& gone;
    ~Flagged() {
      if (gone) {
        // This object was destroyed by the notice: tell an enclosing broadcast.
        if (outer) *outer = true;
      } else {
        self->goneFlag = outer;
      }
    }
  } flagged{this, goneFlag, gone};
  goneFlag = &gone;
  for (CCollaborator* dependent : snapshot) {
    if (!HasDependent(dependent)) continue;
    dependent->ProviderChanged(this, reason, info);
    if (gone) return;
  }
}

void CCollaborator::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  OnProviderChange(provider, reason, info);
}

void CCollaborator::OnProviderChange(CCollaborator*, long, void*) {}

void CCollaborator::AddDependent(CCollaborator* dependent) {
  if (dependent && !HasDependent(dependent)) dependents.push_back(dependent);
}

void CCollaborator::RemoveDependent(CCollaborator* dependent) { Erase(dependents, dependent); }

void CCollaborator::AddProvider(CCollaborator* provider) {
  if (provider && !HasProvider(provider)) providers.push_back(provider);
}

void CCollaborator::RemoveProvider(CCollaborator* provider) { Erase(providers, provider); }

bool CCollaborator::HasDependent(const CCollaborator* dependent) const {
  return std::find(dependents.begin(), dependents.end(), dependent) != dependents.end();
}

bool CCollaborator::HasProvider(const CCollaborator* provider) const {
  return std::find(providers.begin(), providers.end(), provider) != providers.end();
}
