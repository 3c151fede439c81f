#pragma once
// A Launcher that records what it was asked to open and succeeds or fails as told.

#include "support/launcher.h"

#include <QStringList>

namespace ptgx::testing {

class RecordingLauncher : public Launcher {
public:
    explicit RecordingLauncher(bool succeed = true) : succeed(succeed) { }
    bool open(const QString& target) override
    {
        opened << target;
        return succeed;
    }

    bool succeed;
    QStringList opened;
};

} // namespace ptgx::testing
