/*
 * Records whether the converting-file label is visible and logs each show or hide, in call order,
 * as an event string.
 */
#include "recording_host.h"

namespace ptgx::testing {

void RecordingHost::showConvertingFile(const QString& caption)
{
    labelVisible = true;
    events << QStringLiteral("show ") + caption;
}

void RecordingHost::hideConvertingFile()
{
    labelVisible = false;
    events << QStringLiteral("hide");
}

} // namespace ptgx::testing
