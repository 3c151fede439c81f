#pragma once
// What screen readers hear of a drop-down list that has an accessible name: the name
// ("Input file format") as its name, and the entry it shows as its value, as its text
// and as the selected item of its list of entries (AT-SPI carries no text value of its
// own: readers take a list's value from its text or its selected item). Qt's own
// description on Linux gives the entry as the name and the name nowhere. The name must
// be set before anything asks for the list's description (items added while a screen
// reader listens do).

namespace ptgx {

// Makes the accessibility framework describe such lists this way. Idempotent.
void InstallNamedListAccessibility();

} // namespace ptgx
