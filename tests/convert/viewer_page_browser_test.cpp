// A viewer page made by a real run, opened in headless Chromium: every image on it
// decodes, whatever characters the file names hold, and the paths read as written.
#include "convert/conversion_run.h"
#include "recording_host.h"
#include "test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::RecordingHost;
using testing::WriteImage;

const QString kChromium = QStringLiteral("/usr/bin/chromium");

// Loads the page in a frame of a small page beside it and writes, for every image of
// the page, its natural size, then the page's text.
const char* const kProbePage = R"(<html><body><iframe id="page" src="%1"></iframe>
<script>
document.getElementById('page').onload = function () {
  var doc = this.contentDocument;
  var sizes = [];
  for (var i = 0; i < doc.images.length; ++i)
    sizes.push(doc.images[i].naturalWidth + 'x' + doc.images[i].naturalHeight);
  var out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = 'IMA' + 'GES=' + sizes.join(',') + ';\n' + doc.body.innerText;
  document.body.appendChild(out);
};
</script></body></html>
)";

QString RunChromium(const QString& probePath, const QString& profile)
{
    QProcess chromium;
    chromium.setProgram(kChromium);
    chromium.setArguments({"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + profile, "--allow-file-access-from-files", "--virtual-time-budget=5000",
        "--dump-dom", QUrl::fromLocalFile(probePath).toString()});
    chromium.setProcessChannelMode(QProcess::SeparateChannels);
    chromium.start();
    if (!chromium.waitForStarted())
        return {};
    chromium.waitForFinished(-1);
    return QString::fromUtf8(chromium.readAllStandardOutput());
}

// Opens the viewer page inside a probe page written beside it, which lists the size of
// each image the browser decoded; returns the probe's DOM ("" when it cannot be written).
QString BrowseThroughProbe(const QString& folder, const QString& viewerFilepath, const QString& profile)
{
    const QString probe = folder + "probe.html";
    QFile probeFile(probe);
    if (!probeFile.open(QIODevice::WriteOnly))
        return {};
    probeFile.write(QString::fromLatin1(kProbePage).arg(QFileInfo(viewerFilepath).fileName()).toUtf8());
    probeFile.close();
    return RunChromium(probe, profile);
}

TEST(ViewerPageBrowserTest, EveryImageOfARealRunDecodesWhateverTheNames)
{
    if (!QFileInfo(kChromium).isExecutable())
        GTEST_SKIP() << "chromium is not installed";

    QTemporaryDir dir;
    QTemporaryDir profile;
    ASSERT_TRUE(dir.isValid() && profile.isValid());
    const QString folder = dir.path() + QStringLiteral("/in & <out> 50%/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("A<b> & \"c\" #1 50% \u00e9t\u00e9.bmp");
    WriteImage(folder + name, 37, 23);

    RunSettings state;
    state.inputFolder = folder;
    state.outputFolder = folder;
    state.inputFormat = FormatOfName("BMP");
    state.quality = 85;
    RecordingHost host;
    ConversionRun run(state, host);
    run.progress().viewInBrowser = true;
    for (const char* format : {"PNG", "JPG"}) {
        run.settings().outputFormat = FormatOfName(format);
        ASSERT_EQ(run.ProcessFile(Operation::SingleFileConversion, name, ""), FileResult::Done)
            << host.report.toStdString();
    }
    run.CloseViewerPage();
    ASSERT_TRUE(run.progress().viewerHasImages);

    QFile pageFile(run.progress().viewerFilepath);
    ASSERT_TRUE(pageFile.open(QIODevice::ReadOnly));
    const QByteArray page = pageFile.readAll();
    for (const char byte : page)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80u) << "the page is ASCII only";

    const QString dom = BrowseThroughProbe(folder, run.progress().viewerFilepath, profile.path());
    const QRegularExpressionMatch images = QRegularExpression("IMAGES=([0-9x,]*);").match(dom);
    ASSERT_TRUE(images.hasMatch()) << dom.left(2000).toStdString();
    EXPECT_EQ(images.captured(1), "37x23,37x23,37x23");

    // The text shows the names as they are (the DOM dump escapes & < > again).
    const QString lower = name.toLower();
    const QString shownName = QString(lower).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    const QString shownFolder =
        QString(folder).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    const QString shownInput = QString(name).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    EXPECT_TRUE(dom.contains(shownFolder + shownInput + ", ")) << dom.toStdString();
    EXPECT_TRUE(dom.contains(shownFolder + QString(shownName).replace(".bmp", ".png") + ", "));
    EXPECT_TRUE(dom.contains("(from " + shownInput + ")"));
}

// WEBP and AVIF outputs decode in the browser; a TIFF input, which it cannot show, is
// listed with its path and a line in place of an image, so no image of the page is broken.
TEST(ViewerPageBrowserTest, WebpAndAvifDecodeAndATiffInputHasNoBrokenImage)
{
    if (!QFileInfo(kChromium).isExecutable())
        GTEST_SKIP() << "chromium is not installed";

    QTemporaryDir dir;
    QTemporaryDir profile;
    ASSERT_TRUE(dir.isValid() && profile.isValid());
    const QString folder = dir.path() + u'/';
    WriteImage(folder + "scan.bmp", 37, 23);
    {
        RunSettings made;
        made.inputFolder = made.outputFolder = folder;
        made.inputFormat = ImageFormat::Bmp;
        made.outputFormat = ImageFormat::Tiff;
        RecordingHost host;
        ConversionRun run(made, host);
        ASSERT_EQ(run.ProcessFile(Operation::SingleFileConversion, "scan.bmp", ""), FileResult::Done);
    }
    ASSERT_TRUE(QFile::rename(folder + "scan.tif", folder + "Scan.TIFF"));
    ASSERT_TRUE(QFile::remove(folder + "scan.bmp"));

    RunSettings state;
    state.inputFolder = state.outputFolder = folder;
    state.inputFormat = ImageFormat::Tiff;
    state.quality = 60;
    RecordingHost host;
    ConversionRun run(state, host);
    run.progress().viewInBrowser = true;
    for (const ImageFormat format : {ImageFormat::Webp, ImageFormat::Avif, ImageFormat::Png}) {
        run.settings().outputFormat = format;
        ASSERT_EQ(run.ProcessFile(Operation::SingleFileConversion, "Scan.TIFF", ""), FileResult::Done)
            << host.report.toStdString();
    }
    run.CloseViewerPage();
    ASSERT_TRUE(run.progress().viewerHasImages);

    const QString dom = BrowseThroughProbe(folder, run.progress().viewerFilepath, profile.path());
    const QRegularExpressionMatch images = QRegularExpression("IMAGES=([0-9x,]*);").match(dom);
    ASSERT_TRUE(images.hasMatch()) << dom.left(2000).toStdString();
    EXPECT_EQ(images.captured(1), "37x23,37x23,37x23") << "the three outputs, each decoded";
    EXPECT_TRUE(dom.contains(folder + "Scan.TIFF, ")) << dom.toStdString();
    EXPECT_TRUE(dom.contains("TIFF file, not shown by web browsers"));
    EXPECT_TRUE(dom.contains(folder + "scan.webp, "));
    EXPECT_TRUE(dom.contains(folder + "scan.avif, "));
}

} // namespace
} // namespace ptgx
