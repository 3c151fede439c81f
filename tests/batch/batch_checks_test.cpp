// The checks of "Convert files" and "List", and the folder-box check, as tables.

#include "batch/batch_input.h"
#include "batch/folder_box.h"
#include "convert/run_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace ptgx {
namespace {

// One table row: the folders, list positions and quality text handed to CheckBatchInput, then the
// expected box (title, text, icon), the expected focusFolderButton and what the quality text reads
// afterwards, since the check can rewrite it.
struct InputCase {
    const char* name;
    QString inputFolder, outputFolder;
    // Position 0 is the "Select" entry, for which FormatAtPosition gives no format, so such a row
    // reads as a format not chosen.
    int inputPosition, outputPosition; // 1 BMP, 2 PNG, 3 JPG, 4 GIF
    QString qualityText;
    // Expected; title empty = the run may start.
    QString title, text;
    MessageIcon icon;
    // 0 in the input-side rows, 1 in the output-side rows, -1 in the quality and same-format rows.
    int focus;
    QString qualityAfter;
};

// Rows are ordered so each fills in what the one before lacked, and only the first failing check
// comes back: input folder, output folder, input format, output format, quality, then the
// same-format rule. With nothing given, just the input folder message is returned.
TEST(BatchInputChecks, TableOfChecksInTheirOrder)
{
    const QString folder = QStringLiteral("/photos/");
    const QString need = QStringLiteral("Need more input");
    const QString inputError = QStringLiteral("Input error");
    const QString range =
        QStringLiteral("For conversion to JPG the quality must be in the range 10 through 100.");
    const QString same =
        QStringLiteral("The output file format must be different from the input file format.");
    // Quality rows: "x5" is reduced to "5" and " 8 0 " to "80", "abc" to "" which fails as 0,
    // while "+10" stays as typed and passes. "65616" must fail, because cut to 16 bits it would be
    // 65616 - 65536 = 80, inside the range. Only JPG output has its quality looked at here, so "x"
    // passes for GIF to BMP.
    const std::vector<InputCase> cases = {
        {"nothing given: only the first message", "", "", 0, 0, "80", need,
            "Please specify the folder for the input images.", MessageIcon::None, 0, "80"},
        {"output folder missing", folder, "", 0, 0, "80", need,
            "Please specify the folder for the output images.", MessageIcon::None, 1, "80"},
        {"input format missing", folder, folder, 0, 0, "80", need,
            "Please specify the file format for the input images.", MessageIcon::None, 0, "80"},
        {"output format missing", folder, folder, 1, 0, "80", need,
            "Please specify the file format for the output images.", MessageIcon::None, 1, "80"},
        {"x5 becomes 5, below the range", folder, folder, 1, 3, "x5", inputError, range, MessageIcon::None,
            -1, "5"},
        {"above the range", folder, folder, 1, 3, "101", inputError, range, MessageIcon::None, -1, "101"},
        {"empty quality is 0", folder, folder, 1, 3, "abc", inputError, range, MessageIcon::None, -1, ""},
        {"a huge number does not wrap into the range", folder, folder, 1, 3, "65616", inputError, range,
            MessageIcon::None, -1, "65616"},
        {"blanks removed from a typed quality", folder, folder, 1, 3, " 8 0 ", "", "", MessageIcon::None, -1,
            "80"},
        {"quality bounds are allowed", folder, folder, 2, 3, "+10", "", "", MessageIcon::None, -1, "+10"},
        {"PNG to PNG refused", folder, folder, 2, 2, "80", inputError, same, MessageIcon::Exclamation, -1,
            "80"},
        {"JPG to JPG runs", folder, folder, 3, 3, "75", "", "", MessageIcon::None, -1, "75"},
        {"quality checked before the same-format check", folder, folder, 3, 3, "5", inputError, range,
            MessageIcon::None, -1, "5"},
        {"quality left alone for other outputs", folder, folder, 4, 1, "x", "", "", MessageIcon::None, -1,
            "x"},
    };
    // Fresh settings per row, so nothing from an earlier row carries over.
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSettings settings;
        settings.inputFolder = c.inputFolder;
        settings.outputFolder = c.outputFolder;
        settings.inputFormat = FormatAtPosition(FormatList::Input, c.inputPosition);
        settings.outputFormat = FormatAtPosition(FormatList::Output, c.outputPosition);
        // A copy, because CheckBatchInput rewrites the text it is given.
        QString qualityText = c.qualityText;
        const std::optional<InputProblem> problem = CheckBatchInput(settings, qualityText);
        // Compared for refused rows too: the cleaned text, such as "5" from "x5", is kept even
        // when the run may not start.
        EXPECT_EQ(qualityText, c.qualityAfter);
        if (c.title.isEmpty()) {
            // The streamed text is built only when the expectation fails, that is when a problem
            // exists, so the dereference then has a value.
            EXPECT_FALSE(problem.has_value()) << problem->box.text.toStdString();
            continue;
        }
        // An ASSERT ends the whole test, not just this row, since the lines below dereference the
        // problem.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->box.title, c.title);
        EXPECT_EQ(problem->box.text, c.text);
        EXPECT_EQ(problem->box.icon, c.icon);
        EXPECT_EQ(problem->focusFolderButton, c.focus);
    }
}

// On success the cleaned number lands in settings.quality (75 from "+75") while the typed text is
// left as it was; GIF is accepted as an input here.
TEST(BatchInputChecks, SuccessSetsTheQuality)
{
    RunSettings settings;
    settings.inputFolder = settings.outputFolder = QStringLiteral("/x/");
    settings.inputFormat = ImageFormat::Gif;
    settings.outputFormat = ImageFormat::Jpg;
    QString qualityText = QStringLiteral("+75");
    ASSERT_FALSE(CheckBatchInput(settings, qualityText).has_value());
    EXPECT_EQ(qualityText, QStringLiteral("+75"));
    EXPECT_EQ(settings.quality, 75);
}

// Positions are pinned here because they are stored. The output list lacks GIF and HEIC, so from
// WEBP on the two lists number differently: WEBP is 5 in the input list and 4 in the output list.
TEST(RunSettingsFormats, ListPositionsNamesAndFormatsMatch)
{
    EXPECT_EQ(RunSettings {}.quality, kDefaultQuality);
    // Stored state files keep list positions: these must never move.
    // Formats added later follow the first ones.
    EXPECT_EQ(FormatListEntries(FormatList::Input),
        (QStringList {"Select", "BMP", "PNG", "JPG", "GIF", "WEBP", "AVIF", "TIFF", "HEIC"}));
    EXPECT_EQ(FormatListEntries(FormatList::Output),
        (QStringList {"Select", "BMP", "PNG", "JPG", "WEBP", "AVIF", "TIFF"}));
    // Round trip per list: every position from 1 to FormatCount gives a format that maps back to
    // that position, and whose lower-cased name maps back to it. Positions 0 and FormatCount + 1
    // give none, so the count leaves out "Select".
    for (const FormatList list : {FormatList::Input, FormatList::Output}) {
        EXPECT_FALSE(FormatAtPosition(list, 0).has_value());
        EXPECT_FALSE(FormatAtPosition(list, FormatCount(list) + 1).has_value());
        for (int position = 1; position <= FormatCount(list); ++position) {
            const auto format = FormatAtPosition(list, position);
            ASSERT_TRUE(format.has_value());
            EXPECT_EQ(PositionOfFormat(list, format), position);
            EXPECT_EQ(FormatOfName(FormatName(*format).toLower()), format);
        }
    }
    // A format absent from a list gets position 0, the same as "Select".
    EXPECT_EQ(PositionOfFormat(FormatList::Output, ImageFormat::Gif), 0); // read, never written
    EXPECT_EQ(FormatNameOrAll(std::nullopt), QStringLiteral("*"));
    // Only the list names are recognised, so "JPEG" is not taken for JPG.
    EXPECT_FALSE(FormatOfName(QStringLiteral("JPEG")).has_value());
    // Extension matching ignores case and needs the dot: ".bmp" alone counts, while "photojpg" and
    // the ".jpeg" spelling do not.
    EXPECT_TRUE(HasExtensionOf("Photo.JPG", ImageFormat::Jpg));
    EXPECT_TRUE(HasExtensionOf(".bmp", ImageFormat::Bmp));
    EXPECT_FALSE(HasExtensionOf("photo.jpeg", ImageFormat::Jpg));
    EXPECT_FALSE(HasExtensionOf("photojpg", ImageFormat::Jpg));
}

// One row per format: list positions, the extension written, the names read and whether a quality
// is taken; each name must be claimed by its own format and by no other.
TEST(RunSettingsFormats, EveryFormatsExtensionsPositionsAndQuality)
{
    struct Case {
        ImageFormat format;
        int inputPosition, outputPosition; // 0: not offered
        // TIFF is written as "tif" though "tiff" is read as well; GIF and HEIC have an extension
        // yet output position 0.
        QByteArray outputExtension;
        QList<QByteArray> names; // file names of the format
        bool takesQuality;
    };
    const std::vector<Case> cases = {
        {ImageFormat::Bmp, 1, 1, "bmp", {"a.bmp", "A.BMP"}, false},
        {ImageFormat::Png, 2, 2, "png", {"a.png", "a.b.PnG"}, false},
        {ImageFormat::Jpg, 3, 3, "jpg", {"a.jpg", "A.JPG"}, true},
        {ImageFormat::Gif, 4, 0, "gif", {"a.gif"}, false},
        {ImageFormat::Webp, 5, 4, "webp", {"a.webp", "A.WEBP"}, true},
        {ImageFormat::Avif, 6, 5, "avif", {"a.avif", "a.AVIF"}, true},
        {ImageFormat::Tiff, 7, 6, "tif", {"a.tif", "a.tiff", "A.TIF", "A.TiFF"}, false},
        {ImageFormat::Heic, 8, 0, "heic", {"a.heic", "a.heif", "A.HEIC", "A.HEIF"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.format).toStdString());
        EXPECT_EQ(PositionOfFormat(FormatList::Input, c.format), c.inputPosition);
        EXPECT_EQ(PositionOfFormat(FormatList::Output, c.format), c.outputPosition);
        EXPECT_EQ(OutputExtension(c.format), c.outputExtension);
        EXPECT_EQ(TraitsOf(c.format).takesQuality, c.takesQuality);
        for (const QByteArray& name : c.names) {
            EXPECT_TRUE(HasExtensionOf(name, c.format)) << name.toStdString();
            EXPECT_EQ(FormatOfFileName(name), c.format) << name.toStdString();
            for (const Case& other : cases) {
                if (other.format != c.format) {
                    EXPECT_FALSE(HasExtensionOf(name, other.format)) << name.toStdString();
                }
            }
        }
    }
    // The format extension must be the last one and follow a dot: "a.tiff.bak", a bare "tif" or
    // "heif", and near spellings such as "a.hei" or "a.webpx" match nothing.
    for (const char* name : {"a.tiff.bak", "tif", "a.hei", "a.jpeg", "a.webpx", "heif"})
        EXPECT_FALSE(FormatOfFileName(name).has_value()) << name;
    // Only the last path part counts, so a folder named like a TIFF file gives no format.
    EXPECT_FALSE(FormatOfFileName("/photos.tif/scan").has_value());
    EXPECT_EQ(FormatOfExtension("TIFF"), ImageFormat::Tiff);
    // Each extension a format reads becomes one pattern, joined by semicolons.
    EXPECT_EQ(FileDialogPatterns(ImageFormat::Heic), QStringLiteral("*.heic;*.heif"));
}

// WEBP and AVIF get the same 10 to 100 range, with the output name in the message. A refused check
// leaves settings.quality at kDefaultQuality, and "6a0" gives 60. WEBP or AVIF to itself passes,
// while TIFF to TIFF is refused. Outputs without a quality keep the default even with "x" typed.
TEST(BatchInputChecks, NewFormatsTakeTheQualityTheirTableGivesThem)
{
    struct Case {
        ImageFormat input, output;
        QString qualityText;
        QString text; // expected message; empty: the run may start
        int quality; // settings.quality after the checks
    };
    const QString same =
        QStringLiteral("The output file format must be different from the input file format.");
    const auto range = [](const char* name) {
        return QStringLiteral("For conversion to %1 the quality must be in the range 10 through 100.")
            .arg(name);
    };
    const std::vector<Case> cases = {
        {ImageFormat::Jpg, ImageFormat::Webp, "x5", range("WEBP"), kDefaultQuality},
        {ImageFormat::Jpg, ImageFormat::Avif, "101", range("AVIF"), kDefaultQuality},
        {ImageFormat::Jpg, ImageFormat::Webp, "6a0", "", 60},
        {ImageFormat::Webp, ImageFormat::Webp, "50", "", 50}, // written again at another quality
        {ImageFormat::Avif, ImageFormat::Avif, "70", "", 70},
        {ImageFormat::Tiff, ImageFormat::Tiff, "70", same, kDefaultQuality},
        {ImageFormat::Heic, ImageFormat::Tiff, "x", "", kDefaultQuality}, // no quality read
        {ImageFormat::Tiff, ImageFormat::Png, "x", "", kDefaultQuality},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (FormatName(c.input) + " to " + FormatName(c.output) + " " + c.qualityText).toStdString());
        RunSettings settings;
        settings.inputFolder = settings.outputFolder = QStringLiteral("/photos/");
        settings.inputFormat = c.input;
        settings.outputFormat = c.output;
        QString qualityText = c.qualityText;
        const auto problem = CheckBatchInput(settings, qualityText);
        // No problem compares as an empty text, so one comparison covers both outcomes.
        EXPECT_EQ(problem ? problem->box.text : QString(), c.text);
        EXPECT_EQ(settings.quality, c.quality);
    }
}

// CheckListFolder takes 0 for the input folder and 1 for the output folder. When that folder is
// empty it returns "Need more input" with the focus on that side; its wording lacks the "the" of
// the batch check. Once the folder is set, the check passes.
TEST(ListChecks, EmptyFolderQuestionAndFormats)
{
    RunSettings state;
    auto problem = CheckListFolder(1, state);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->box.title, QStringLiteral("Need more input"));
    EXPECT_EQ(problem->box.text, QStringLiteral("Please specify folder for output images."));
    EXPECT_EQ(problem->focusFolderButton, 1);
    EXPECT_EQ(CheckListFolder(0, state)->box.text, QStringLiteral("Please specify folder for input images."));
    state.inputFolder = QStringLiteral("/in/");
    EXPECT_FALSE(CheckListFolder(0, state).has_value());

    EXPECT_EQ(ListAllFilesQuestion(0),
        (BoxMessage {QStringLiteral("List all files?"), QStringLiteral("List all files in the input folder?"),
            MessageIcon::None}));
    EXPECT_EQ(ListAllFilesQuestion(1).text, QStringLiteral("List all files in the output folder?"));
}

// CheckFolderBox completes a typed folder against the current and home folders it is given,
// temporary here so the results are known. Blanks are trimmed, relative paths and dot steps are
// resolved, "~" is expanded, and the result ends in exactly one separator. A folder that is not
// there still gets the completed text, plus an "Error" box with the exclamation icon naming the
// input or output side.
TEST(FolderBoxCheck, CompletesPathsWithTheLinuxRules)
{
    QTemporaryDir current, home;
    ASSERT_TRUE(QDir(current.path()).mkpath(QStringLiteral("Photos/2024")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("pics")));
    const QString cur = current.path() + u'/';
    const QString hom = home.path() + u'/';
    const QString inputMissing = QStringLiteral("Input images folder not found!");
    const QString outputMissing = QStringLiteral("Output images folder not found!");

    struct Case {
        const char* name;
        int index;
        QString typed;
        QString expected;
        QString message; // "" for none
    };
    // Case is kept, so "photos" misses "Photos". A backslash and a colon are ordinary name
    // characters, and blanks only give empty text with no box.
    const std::vector<Case> cases = {
        {"relative from the current folder", 0, "Photos", cur + "Photos/", ""},
        {"blanks around are removed", 0, "  Photos/2024  ", cur + "Photos/2024/", ""},
        {"absolute path", 1, cur + "Photos", cur + "Photos/", ""},
        {"absolute path with separator kept single", 1, cur + "Photos/", cur + "Photos/", ""},
        {"dot steps resolved", 0, "Photos/../Photos/./2024", cur + "Photos/2024/", ""},
        {"tilde is the home folder", 0, "~", hom, ""},
        {"tilde slash is below home", 1, "~/pics", hom + "pics/", ""},
        {"root stays one separator", 0, "/", "/", ""},
        {"blanks only: empty, no message", 0, "   ", "", ""},
        {"case kept on Linux, so a wrong case is missing", 0, "photos", cur + "photos/", inputMissing},
        {"missing output folder", 1, "nowhere", cur + "nowhere/", outputMissing},
        {"a colon is an ordinary character", 0, "c:\\pics", cur + "c:\\pics/", inputMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderBoxOutcome outcome = CheckFolderBox(c.index, c.typed, current.path(), home.path());
        EXPECT_EQ(outcome.text, c.expected);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(outcome.message.has_value());
        } else {
            ASSERT_TRUE(outcome.message.has_value());
            EXPECT_EQ(*outcome.message,
                (BoxMessage {QStringLiteral("Error"), c.message, MessageIcon::Exclamation}));
        }
    }
}

} // namespace
} // namespace ptgx
