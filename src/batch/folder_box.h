#pragma once
// The check a folder box gets when it loses the focus: complete what the user typed into a
// full folder path ending in a separator, and say when the folder is not there.

#include "batch/box_message.h"

#include <QString>

#include <optional>

namespace ptgx {

struct FolderBoxOutcome {
    QString text; // what the box holds afterwards
    std::optional<BoxMessage> message; // a box to show, if any
};

// index 0 is the input folder box, 1 the output folder box. A relative path is completed from
// currentFolder, "~" and "~/..." from homeFolder; "." and ".." steps are resolved. Blanks
// only give an empty box and no message. Nothing is lower-cased: Linux names are case-sensitive.
FolderBoxOutcome CheckFolderBox(
    int index, const QString& boxText, const QString& currentFolder, const QString& homeFolder);

// The same with the process's current folder and the user's home folder.
FolderBoxOutcome CheckFolderBox(int index, const QString& boxText);

} // namespace ptgx
