#pragma once
// How many files and folders the process may hold open at once.

namespace ptgx {

// Called once at start: raises the soft limit on open descriptors to the hard one, as
// many tools do, so that a run with many files in flight and a deep tree's folders held
// open is not cut short by the low default soft limit (often 1024). The program waits
// with poll, never select, so descriptors above 1024 are safe. Returns the limit now in
// force (0 when it cannot be read).
unsigned long RaiseDescriptorLimit();

} // namespace ptgx
