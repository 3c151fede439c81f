#pragma once
// Finds a window's control by its object name, as a user's tools (and accessibility)
// see it, so tests need no access to the window's members.

#include <QList>
#include <QString>
#include <QWidget>

namespace ptgx::testing {

// The control named `name` of type T; `index` picks among controls of one name (a control
// array), in the order the window made them. A missing control ends the test program
// with its name: every test of the window would fail anyway.
template <typename T = QWidget> T* Control(const QWidget& window, const char* name, int index = 0)
{
    const QList<T*> found = window.findChildren<T*>(QString::fromLatin1(name));
    if (index < 0 || index >= found.size())
        qFatal("%s has no control %s(%d)", qPrintable(window.objectName()), name, index);
    return found[index];
}

} // namespace ptgx::testing
