#pragma once
// The program's side of the program-text store: the file is loaded once at start and
// texts are fetched by number wherever they are shown.

#include <QString>
#include <cstdint>

namespace ptgx {

class Prompts;

// The text numbers the program uses.
enum TextNumber : std::int16_t {
    kTextProductName = 1,
    kTextInputFolderPrompt = 3, // folder browser, input images folder
    kTextOutputFolderPrompt = 4, // folder browser, output images folder
    kTextNoGraphicsFilesTitle = 5, // folder summary, no graphics files
    kTextGraphicsFilesTitle = 6, // folder summary, one or more graphics files
    kTextOnlineManualAddress = 10, // quoted in the help text
    kTextMakerSiteAddress = 11, // the maker's web site (link label)
    kTextOnlineDocumentationAddress = 12, // the online documentation page (link label)
};

inline constexpr char kProgramTextFileName[] = "ptgx_text.dat";
inline constexpr int kProgramTextBufferSize = 1024;

// The file name in the program's folder, with no doubled separator after a root.
QString ProgramTextPath(const QString& programFolder, const QString& fileName);

// The message a load result stands for; empty for a result above 0 (loaded).
QString ProgramTextLoadMessage(std::int32_t result, const QString& path);

// Loads fileName from programFolder (the executable's folder when empty), or when it is
// not there from programFolder/../share/pantoglyph (the installed layout). On failure
// shows the load message (stop icon, empty title, OK) and returns false: the caller
// ends the program without opening a window.
bool LoadProgramText(Prompts& prompts, const QString& fileName, const QString& programFolder = QString());

// Text number `number`, or "" when there is none. No message either way.
QString GetProgramText(int number);

// Whether start-up has completed; handed on to every lookup as 1 or 0.
void SetStartupCompleted(bool completed);
bool StartupCompleted();

} // namespace ptgx
