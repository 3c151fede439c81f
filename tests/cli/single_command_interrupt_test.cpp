// Ctrl-C during "single" acts as Stop; its own program, since the interrupt stays set.
#include "cli/cli_commands.h"
#include "cli/interrupt.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace ptgx::cli {
namespace {

TEST(SingleCommandInterrupt, CtrlCStopsAfterTheConversionInHand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PTGX_TESTDATA_DIR "/jpg/libjpeg-turbo/testimgint.jpg"), input));

    CliIo io;
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    io.in = std::tmpfile();
    // The interrupt is set before the command starts, yet the expected result is the first output
    // of the sweep (quality 90) made, the next (70) never begun, and status 1.
    RequestInterrupt();
    const int status = RunSingleCommand({input, "--to", "jpg", "--quality", "90:10:20"}, io);

    // Only the first 4095 bytes are read, enough for this short report; the zeroed last byte is
    // never filled.
    std::rewind(io.out);
    char text[4096] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, io.out);
    const QString out = QString::fromUtf8(text, static_cast<qsizetype>(got));
    for (std::FILE* f : {io.out, io.err, io.in})
        std::fclose(f);

    EXPECT_EQ(status, 1);
    // "90:10:20" sweeps from 90 down to 10 in steps of 20, so 90 is the conversion in hand and 70
    // would come next.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/photo_q90.jpg")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/photo_q70.jpg")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("Operation stopped.\n"))) << out.toStdString();
}

} // namespace
} // namespace ptgx::cli
