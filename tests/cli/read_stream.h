#pragma once
// Everything written so far to a stream a command ran with (a std::tmpfile standing in for
// standard output or standard error), from its start.

#include <QByteArray>

#include <cstdio>

namespace ptgx::testing {

inline QByteArray ReadStream(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.append(chunk, static_cast<qsizetype>(got));
    return bytes;
}

} // namespace ptgx::testing
