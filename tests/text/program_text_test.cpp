/*
 * Tests loading the program's text table from a file and reading texts back by number.
 * LoadProgramText reports a failure through one prompt, captured by ScriptedPrompts, whose text is
 * the ProgramTextLoadMessage for the loader's result code. GetProgramText then reads the texts
 * that the preceding load put in place. Temporary folders play the program folder and the
 * installed data folder.
 */
#include "program_text.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ptgx::testing::ScriptedPrompts;

TEST(ProgramTextPath, JoinsWithoutDoubledSeparator)
{
    // The folder and the name are joined by exactly one separator, whether or not the folder
    // already ends in one.
    EXPECT_EQ(ptgx::ProgramTextPath("/", "ptgx_text.dat"), "/ptgx_text.dat");
    EXPECT_EQ(
        ptgx::ProgramTextPath("/opt/pantoglyph/bin", "ptgx_text.dat"), "/opt/pantoglyph/bin/ptgx_text.dat");
    EXPECT_EQ(
        ptgx::ProgramTextPath("/opt/pantoglyph/bin/", "ptgx_text.dat"), "/opt/pantoglyph/bin/ptgx_text.dat");
#ifdef _WIN32
    EXPECT_EQ(ptgx::ProgramTextPath("C:\\", "ptgx_text.dat"), "C:\\ptgx_text.dat");
#endif
}

TEST(ProgramTextLoadMessage, CodesAndBoundaries)
{
    struct Case {
        int result;
        QString message;
    };
    for (const Case& c : {
             Case {1, ""},
             Case {12345, ""},
             Case {0, "No program text was read."},
             Case {-1, "Cannot open file containing program text.\r\n/p/ptgx_text.dat"},
             Case {-2, "Particular memory allocation error."},
             Case {-3, "Too much program text."},
             Case {-4, "Text not recovered."},
             Case {-5, "Error -5"},
             Case {-6, "File is empty."},
             Case {-7, "Error reading file."},
             Case {-8, "General memory allocation error."},
             Case {-9, "Error -9"},
             Case {-500, "Error -500"},
             Case {-501, "Missing string at line 1."},
             Case {-507, "Missing string at line 7."},
             Case {-1000, "Missing string at line 500."},
             Case {-1001, "String too long at line 1."},
             Case {-1003, "String too long at line 3."},
             Case {-1500, "String too long at line 500."},
             Case {-1501, "Duplicate in program text at line 1."},
             Case {-1512, "Duplicate in program text at line 12."},
         }) {
        EXPECT_EQ(ptgx::ProgramTextLoadMessage(c.result, "/p/ptgx_text.dat"), c.message) << c.result;
    }
}

// Builds that many comment lines, which pushes the next line of content to line number lines plus
// one.
QByteArray Comments(int lines)
{
    QByteArray s;
    for (int i = 0; i < lines; ++i)
        s += "# c\n";
    return s;
}

TEST(LoadProgramText, BadFilesShowTheirMessage)
{
    struct Case {
        const char* what;
        bool create;
        QByteArray content;
        QString message; // "%1" stands for the full path
    };
    // A text of 1024 bytes, one past the longest that comes back whole in the last test.
    const QByteArray tooLong = "2 " + QByteArray(1024, 'x') + "\n";
    for (const Case& c : {
             Case {"missing", false, {}, "Cannot open file containing program text.\r\n%1"},
             Case {"empty", true, "", "File is empty."},
             Case {"binary", true, QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), "Text not recovered."},
             Case {"duplicate at line 12", true, Comments(10) + "1 a\n1 b\n",
                 "Duplicate in program text at line 12."},
             Case {"too long at line 3", true, "1 a\n# c\n" + tooLong, "String too long at line 3."},
             Case {"missing text at line 7", true, Comments(6) + "1\n", "Missing string at line 7."},
         }) {
        QTemporaryDir dir;
        const QString path = dir.filePath("ptgx_text.dat");
        if (c.create) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        ScriptedPrompts prompts;
        // Every bad file makes the load fail with exactly one message that has a Stop icon, an OK
        // button and no title.
        EXPECT_FALSE(ptgx::LoadProgramText(prompts, "ptgx_text.dat", dir.path())) << c.what;
        ASSERT_EQ(prompts.messages.size(), 1u) << c.what;
        EXPECT_EQ(prompts.messages[0].title, "");
        EXPECT_EQ(prompts.messages[0].text, QString(c.message).replace("%1", path)) << c.what;
        EXPECT_EQ(prompts.messages[0].icon, ptgx::MessageIcon::Stop);
        EXPECT_EQ(prompts.messages[0].buttons, ptgx::MessageButtons::Ok);
    }
}

TEST(LoadProgramText, LooksBesideTheProgramFirstThenInTheInstalledDataFolder)
{
    struct Case {
        const char* what;
        bool beside;
        bool installed;
        bool loads;
    };
    const QByteArray text = "1 Pantoglyph\n";
    for (const Case& c : {
             Case {"installed layout: bin/ and share/pantoglyph/", false, true, true},
             Case {"a portable copy with its file beside it", true, false, true},
             Case {"both: the one beside the program wins (here an empty one)", true, true, false},
             Case {"neither", false, false, false},
         }) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // Builds usr/bin as the program folder and usr/share/pantoglyph as the installed data
        // folder, so the installed file must be found relative to the program folder.
        ASSERT_TRUE(QDir(dir.path()).mkpath("usr/bin"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("usr/share/pantoglyph"));
        const QString program = dir.filePath("usr/bin");
        if (c.beside) {
            QFile file(program + "/ptgx_text.dat");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // When both files exist, the one beside the program is written empty, so the load
            // fails only if that copy is the one chosen.
            file.write(c.installed ? QByteArray() : text);
        }
        if (c.installed) {
            QFile file(dir.filePath("usr/share/pantoglyph/ptgx_text.dat"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        ScriptedPrompts prompts;
        EXPECT_EQ(ptgx::LoadProgramText(prompts, "ptgx_text.dat", program), c.loads);
        if (!c.loads) {
            ASSERT_EQ(prompts.messages.size(), 1u);
            // What cannot be found is reported where it was looked for first.
            EXPECT_TRUE(prompts.messages[0].text.endsWith(program + "/ptgx_text.dat") || c.beside)
                << prompts.messages[0].text.toStdString();
        }
    }
}

TEST(LoadProgramText, ShippedFileLoadsSilentlyAndHasItsTexts)
{
    // Splits the shipped file's path into the folder and the name that LoadProgramText expects.
    const QFileInfo shipped(PTGX_PROGRAM_TEXT_FILE);
    ScriptedPrompts prompts;
    ASSERT_TRUE(ptgx::LoadProgramText(prompts, shipped.fileName(), shipped.absolutePath()));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(ptgx::GetProgramText(ptgx::kTextProductName), "Pantoglyph");
    for (int number : {3, 4, 5, 6})
        EXPECT_FALSE(ptgx::GetProgramText(number).isEmpty()) << number;
    EXPECT_EQ(
        ptgx::GetProgramText(ptgx::kTextOnlineManualAddress), "https://pantoglyph.example.org/ptgx/ptgx.htm");
    EXPECT_EQ(ptgx::GetProgramText(ptgx::kTextMakerSiteAddress), "https://pantoglyph.example.org/");
    EXPECT_EQ(ptgx::GetProgramText(ptgx::kTextOnlineDocumentationAddress),
        "https://pantoglyph.example.org/ptgx/ptgx.htm");
    EXPECT_EQ(ptgx::GetProgramText(2), "") << "a number without text gives the empty text";
}

TEST(GetProgramText, LongestTextComesBackWhole)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("t.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A text of 1023 bytes, the longest accepted, must come back through GetProgramText without
    // being cut.
    file.write("1 " + QByteArray(1023, 'y') + "\n");
    file.close();
    ScriptedPrompts prompts;
    ASSERT_TRUE(ptgx::LoadProgramText(prompts, "t.dat", dir.path()));
    EXPECT_EQ(ptgx::GetProgramText(1), QString(1023, u'y'));
}

} // namespace
