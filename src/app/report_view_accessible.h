#pragma once
// What screen readers see of the report window: read-only, multi-line text with its
// selection, reached through the accessibility text interface.

namespace ptgx {

// Makes the accessibility framework describe every ReportView this way. Idempotent.
void InstallReportViewAccessibility();

} // namespace ptgx
