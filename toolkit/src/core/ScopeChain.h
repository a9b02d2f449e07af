// Thread-local chains of scopes (the current session, its texts, its log field). Scopes
// normally end innermost first; one that ends out of order (two applications built in one
// test and deleted in the order they were made) is unlinked where it stands.
#ifndef WT_CORE_SCOPE_CHAIN_H_
#define WT_CORE_SCOPE_CHAIN_H_

namespace Wt {
namespace core {

template <typename Scope>
void unlinkScope(Scope*& innermost, Scope* scope, Scope* Scope::*previous) {
  if (innermost == scope) {
    innermost = scope->*previous;
    return;
  }
  for (Scope* s = innermost; s; s = s->*previous)
    if (s->*previous == scope) {
      s->*previous = scope->*previous;
      return;
    }
}

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_SCOPE_CHAIN_H_
