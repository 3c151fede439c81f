/*
 * Builds the version string from two constants and a fixed last digit, appends it to the product
 * name for the window caption, and shows plain OK messages.
 */
#include "window_routines.h"

#include "prompts.h"

namespace ptgx {

namespace {
constexpr int kMajorVersion = 5;
constexpr int kMinorVersion = 9;
} // namespace

void ShowPlainMessage(Prompts& prompts, const QString& text)
{
    prompts.message(QString(), text, MessageIcon::None, MessageButtons::Ok);
}

QString VersionString()
{
    return QString::number(kMajorVersion) + u'.' + QString::number(kMinorVersion) + u'7';
}

QString MainWindowCaption(const QString& productName)
{
    return productName + u' ' + VersionString();
}

} // namespace ptgx
