// The engine's message and side become a value once, in ConvertGraphicsFile.
#include "convert/convert_graphics_file.h"

#include <gtest/gtest.h>

using namespace ptgx;

// OutcomeOfEngine sets the kind only on an exact match with a known message. It maps side code 1
// to Read, -1 to Write, and other codes such as 0 or 7 to None. Here it appends a point in every
// case, so an empty message becomes "." and succeeded() holds only for NoError.
TEST(EngineOutcome, KnownMessagesAndSidesBecomeValues)
{
    struct Case {
        const char* engineMessage;
        int sideCode;
        EngineMessage kind;
        FailedSide side;
    };
    const Case cases[] = {
        {"No Error", 0, EngineMessage::NoError, FailedSide::None},
        {"Unsupported file format option", 1, EngineMessage::UnsupportedOption, FailedSide::Read},
        {"Input file format not supported", 1, EngineMessage::InputFormatNotSupported, FailedSide::Read},
        {"Output file format not supported", -1, EngineMessage::OutputFormatNotSupported, FailedSide::Write},
        {"Invalid bits per pixel for this file format", -1, EngineMessage::InvalidBitsPerPixel,
            FailedSide::Write},
        {"File is truncated", 1, EngineMessage::Other, FailedSide::Read},
        // Only the exact text counts: a message that merely starts like a known one is Other.
        {"No Error at all", 0, EngineMessage::Other, FailedSide::None},
        {"", 7, EngineMessage::Other, FailedSide::None},
    };
    for (const Case& c : cases) {
        const ConversionOutcome outcome = OutcomeOfEngine(QString::fromUtf8(c.engineMessage), c.sideCode);
        EXPECT_EQ(outcome.kind, c.kind) << c.engineMessage;
        EXPECT_EQ(outcome.side, c.side) << c.engineMessage;
        EXPECT_EQ(outcome.message, QString::fromUtf8(c.engineMessage) + u'.');
        EXPECT_EQ(outcome.succeeded(), c.kind == EngineMessage::NoError);
    }
}
