#pragma once
// What screen readers hear of a drop-down list that has an accessible name: the name
// ("Input file format") as its name and the entry it shows as its value. Qt's own
// description on Linux gives the entry as the name, so "Select" would be announced.

namespace ptgx {

// Makes the accessibility framework describe such lists this way. Idempotent.
void InstallNamedListAccessibility();

} // namespace ptgx
