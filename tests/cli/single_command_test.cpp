/*
 * Tests the single command end to end: each test copies a sample image into its own temporary
 * folder, runs RunSingleCommand with three fresh temporary files as its streams, then reads back
 * both output streams. The checks cover the exit status (0 when every output is made, 1 when an
 * output is skipped or refused, 2 when the command line itself is refused), which files now exist,
 * and the exact report text.
 */
#include "cli/cli_commands.h"
#include "convert/conversion_run.h"
#include "read_stream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ptgx::cli {
namespace {

const QString kPhotoJpg = QStringLiteral(PTGX_TESTDATA_DIR "/jpg/libjpeg-turbo/testimgint.jpg");
const QString kSmallPng = QStringLiteral(PTGX_TESTDATA_DIR "/png/pngsuite/f00n2c08.png");

// ReadStream rewinds first, so this is everything the run wrote, decoded as UTF-8.
QString ReadAll(std::FILE* stream)
{
    return QString::fromUtf8(testing::ReadStream(stream));
}

// A file that cannot be opened records a failure but still yields the hash of no bytes, so the
// caller's comparison also fails.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

struct Ran {
    // Starts at -1 so a run whose status was never stored cannot pass as 0, 1 or 2.
    int status = -1;
    QString out;
    QString err;
};

class SingleCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Ends with a slash so file names can simply be appended.
        folder = dir.path() + u'/';
    }

    // Each call gets new streams, so one run's text never mixes with another's; standard input is
    // an empty file, so the command never gets an answer from it. Closing the temporary files
    // deletes them.
    Ran single(const QStringList& args)
    {
        CliIo io;
        io.out = std::tmpfile();
        io.err = std::tmpfile();
        io.in = std::tmpfile();
        Ran ran;
        ran.status = RunSingleCommand(args, io);
        ran.out = ReadAll(io.out);
        ran.err = ReadAll(io.err);
        for (std::FILE* f : {io.out, io.err, io.in})
            std::fclose(f);
        return ran;
    }

    QString copyIn(const QString& source, const QString& name)
    {
        EXPECT_TRUE(QFile::copy(source, folder + name));
        return folder + name;
    }

    QTemporaryDir dir;
    QString folder;
};

TEST_F(SingleCommandTest, JpgSweepFromARelativePath)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    const QByteArray before = Digest(input);
    const QString previous = QDir::currentPath();
    // The input is named relative to the working folder, which is restored right after the run,
    // before any ASSERT can end the test early.
    ASSERT_TRUE(QDir::setCurrent(folder));
    const Ran ran = single({"photo.jpg", "--to", "jpg", "--quality", "90:10:20"});
    QDir::setCurrent(previous);

    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.err, QString());
    EXPECT_EQ(Digest(input), before);
    QString expected;
    // "90:10:20" yields 90, 70, 50, 30, 10; each output adds two lines and a blank line, with
    // sizes taken from the real input and output files.
    for (const int quality : {90, 70, 50, 30, 10}) {
        const QString name = QStringLiteral("photo_q%1.jpg").arg(quality);
        ASSERT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
        expected +=
            QStringLiteral("photo.jpg (%1) converted to\n%2 (%3) with quality %4.\n\n")
                .arg(SizeText(QFileInfo(input).size()), name, SizeText(QFileInfo(folder + name).size()))
                .arg(quality);
    }
    EXPECT_EQ(ran.out, expected);
}

TEST_F(SingleCommandTest, FormatsInFixedOrderAndTheViewerPageNamed)
{
    // The name is upper case and the formats are given out of order ("Jpg,bmp"); the checks below
    // expect lower-case output names, BMP reported before JPG, and JPG at quality 90 when no
    // --quality is given.
    const QString input = copyIn(kSmallPng, QStringLiteral("Photo.PNG"));
    const Ran ran = single({input, "--to", "Jpg,bmp", "--view"});

    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    const qsizetype bmpAt = ran.out.indexOf(QStringLiteral("photo.bmp ("));
    const qsizetype jpgAt = ran.out.indexOf(QStringLiteral("photo.jpg ("));
    ASSERT_GE(bmpAt, 0);
    EXPECT_GT(jpgAt, bmpAt);
    EXPECT_TRUE(ran.out.contains(QStringLiteral("with quality 90.")));
    // The viewer page's full path is the report's last line.
    EXPECT_TRUE(
        ran.out.endsWith(QStringLiteral("Viewer file: ") + folder + QStringLiteral("viewer01.htm\n")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("viewer01.htm")));
}

TEST_F(SingleCommandTest, RefusedCommandLines)
{
    const QString png = copyIn(kSmallPng, QStringLiteral("photo.png"));
    const QString range = QStringLiteral("pantoglyph-cli: Input error: For conversion to JPG the quality "
                                         "must be in the range 10 through 100.\n");
    const QString special = folder + "special/";
    // A folder and a named pipe both carry an image file name but are not regular files.
    ASSERT_TRUE(QDir().mkpath(special + "folder.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(special + "fifo.jpg").constData(), 0600), 0);
    struct Case {
        QStringList args;
        QString errStart; // what standard error begins with
    };
    const Case cases[] = {
        {{png, "--to", "jpg", "--quality", "5"}, range},
        {{png, "--to", "jpg", "--quality", "90:101"}, range},
        {{png, "--to", "jpg", "--quality", ":"}, "pantoglyph-cli: Input error: No qualitiy specified.\n"},
        {{png, "--to", "jpg", "--quality", "90:10:15"}, "pantoglyph-cli: the quality step must be"},
        // Values are taken whole, never filtered as the window's box filters typing.
        {{png, "--to", "jpg", "--quality", "1e2"}, range},
        {{png, "--to", "jpg", "--quality", "90:1 0"}, range},
        {{png, "--to", "jpg", "--quality", "+90"}, range},
        {{png, "--to", "jpg", "--quality", "90:10:-10"}, "pantoglyph-cli: the quality step must be"},
        {{png, "--to", "png"}, "pantoglyph-cli: " + png + " is a PNG file already"},
        {{png, "--to", "gif"},
            "pantoglyph-cli: --to takes BMP, PNG, JPG, WEBP, AVIF and TIFF, separated by commas (GIF is "
            "read, "
            "never written)"},
        {{png, "--to", "jpg,avfi"},
            "pantoglyph-cli: --to takes BMP, PNG, JPG, WEBP, AVIF and TIFF, separated by commas (did you "
            "mean "
            "AVIF?)"},
        {{png, "--to", "webp", "--quality", "5"},
            "pantoglyph-cli: Input error: For conversion to WEBP the quality must be in the range 10 through "
            "100."},
        {{png}, "pantoglyph-cli: single needs --to"},
        {{"--to", "bmp"}, "pantoglyph-cli: single needs the FILE"},
        {{folder + "missing.png", "--to", "bmp"}, "pantoglyph-cli: no such file: " + folder + "missing.png"},
        {{special + "fifo.jpg", "--to", "bmp"},
            "pantoglyph-cli: not a regular file: " + special + "fifo.jpg"},
        {{special + "folder.jpg", "--to", "bmp"},
            "pantoglyph-cli: not a regular file: " + special + "folder.jpg"},
        {{png, "--to", "bmp", "--overwrite", "maybe"}, "pantoglyph-cli: --overwrite must be"},
    };
    // Every refused command line must exit with 2, print nothing on standard output, and start
    // standard error with the expected text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Ran ran = single(c.args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_TRUE(ran.err.startsWith(c.errStart)) << ran.err.toStdString();
        EXPECT_EQ(ran.out, QString());
    }
    // No refused case left any output file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"photo.png"});
}

// --quality is read only when an output takes a quality, as the dialog reads its row.
TEST_F(SingleCommandTest, AQualityIsReadOnlyForOutputsThatTakeOne)
{
    const QString png = copyIn(kSmallPng, QStringLiteral("photo.png"));
    // None of these values is a valid quality, yet BMP and TIFF outputs ignore them; TIFF output
    // takes the ".tif" extension.
    for (const char* quality : {"abc", "5", "90:10:15", "1:2:3:4"}) {
        for (const auto& [to, made] : {std::pair {"bmp", "photo.bmp"}, std::pair {"tiff", "photo.tif"}}) {
            SCOPED_TRACE(std::string(to) + " --quality " + quality);
            // Removed first, so the file's existence proves this run made it.
            QFile::remove(folder + made);
            const Ran ran = single({png, "--to", to, "--quality", quality, "--overwrite", "yes"});
            EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
            EXPECT_EQ(ran.err, QString());
            EXPECT_TRUE(QFileInfo::exists(folder + made));
        }
    }
}

// The command line asks no question with --overwrite yes (nor without a terminal), so an
// output that would replace the input file itself is refused with the batch's line.
TEST_F(SingleCommandTest, TheInputFileItselfIsNeverReplaced)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    const QByteArray before = Digest(input);
    // Skipping and replacing both refuse the output here: status 1, input bytes unchanged, and a
    // report line about the input.
    for (const char* overwrite : {"yes", "skip"}) {
        SCOPED_TRACE(overwrite);
        const Ran ran = single({input, "--to", "jpg", "--quality", "50", "--overwrite", overwrite});
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(Digest(input), before);
        EXPECT_TRUE(ran.out.startsWith(QStringLiteral("photo.jpg -- ")));
    }
    // With two outputs the refusal follows another block, hence the leading line feed, and the BMP
    // is still made.
    const Ran refused = single({input, "--to", "jpg,bmp", "--quality", "50", "--overwrite", "yes"});
    EXPECT_TRUE(refused.out.contains(
        "\nphoto.jpg -- Not converted: the output would replace the input file itself (photo.jpg).\n"))
        << refused.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "photo.bmp")) << "the other outputs are made";
    EXPECT_EQ(Digest(input), before);
}

TEST_F(SingleCommandTest, ExistingOutputSkippedGivesStatusOne)
{
    const QString input = copyIn(kSmallPng, QStringLiteral("photo.png"));
    // A seven-byte placeholder, so its size shows whether it was replaced.
    QFile existing(folder + QStringLiteral("photo.bmp"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    // Skipping one output still makes the other, but the run reports status 1.
    const Ran skipped = single({input, "--to", "bmp,jpg", "--overwrite", "skip"});
    EXPECT_EQ(skipped.status, 1);
    EXPECT_TRUE(
        skipped.out.startsWith(QStringLiteral("photo.png -- Existing BMP file not overwritten.\n\n")));
    EXPECT_EQ(QFileInfo(existing).size(), 7);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("photo.jpg")));

    const Ran replaced = single({input, "--to", "bmp", "--overwrite", "yes"});
    EXPECT_EQ(replaced.status, 0) << replaced.err.toStdString();
    // A real bitmap is larger than the seven-byte placeholder, so a larger size proves "yes"
    // replaced it.
    EXPECT_GT(QFileInfo(existing.fileName()).size(), 7);
}

} // namespace
} // namespace ptgx::cli
