#pragma once
// What went wrong in the run logic and the file routines below it, as a value: a code a
// caller may act on and the text the user is shown ("File not found: /photos/p3.bmp").
// A routine that can fail returns a Result: its value, or the Error. Nothing decides on
// the text; the code is for deciding.

#include <QString>

#include <utility>
#include <variant>

namespace ptgx {

enum class ErrorCode {
    FileNotFound, // a file of the run is not there (it vanished after the folder was read)
    PathNotFound, // a folder to be read is not there
    FolderUnreadable, // a folder could not be read
    FolderNotMade, // a folder for outputs could not be made or opened
    NoFreeName, // every numbered name (viewer01.htm to viewer99.htm) is taken
    WriteFailed, // a file could not be created, written or named
};

class Error {
public:
    Error(ErrorCode code, QString text) : code_(code), text_(std::move(text)) { }

    ErrorCode code() const { return code_; }
    const QString& text() const { return text_; }

    friend bool operator==(const Error&, const Error&) = default;

private:
    ErrorCode code_;
    QString text_;
};

// A value, or the Error why there is none. Result<> is a step that has no value: made
// with {} it succeeded.
template <typename T = std::monostate> class Result {
public:
    Result() requires std::is_default_constructible_v<T> : state_(T {}) { }
    Result(T value) : state_(std::move(value)) { }
    Result(Error error) : state_(std::move(error)) { }

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only when not ok().
    const Error& error() const { return std::get<Error>(state_); }

private:
    std::variant<T, Error> state_;
};

} // namespace ptgx
