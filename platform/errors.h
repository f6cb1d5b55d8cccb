#pragma once
// Errors that end an operation carry the user-visible text (UTF-8). Layers add context lines
// to the text and raise a new error. Exported so that a catch in the module matches an
// error thrown by the host even with hidden visibility.

#include <stdexcept>
#include <string>

#include "platform/hresult.h"

#define TS_EXPORT __attribute__((visibility("default")))

namespace ts {

class TS_EXPORT EError : public std::runtime_error {
public:
    explicit EError(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class TS_EXPORT EReadError : public EError {
public:
    EReadError() : EError("Stream read error") {}
};

class TS_EXPORT EWriteError : public EError {
public:
    EWriteError() : EError("Stream write error") {}
};

// A failing call of a framework interface; the text comes from the host's error log.
class TS_EXPORT EHResultError : public EError {
public:
    EHResultError(HRESULT code, const std::string& message) : EError(message), code_(code) {}
    HRESULT Code() const { return code_; }

private:
    HRESULT code_;
};

class TS_EXPORT EInvalidGraphic : public EError {
public:
    explicit EInvalidGraphic(const std::string& message) : EError(message) {}
};

// A programming error found by a consistency check (never user input).
class TS_EXPORT EAssertionFailed : public EError {
public:
    EAssertionFailed(const char* unit, int line);
    // A check that says what was wrong: "text (unit, line N)".
    EAssertionFailed(const std::string& text, const char* unit, int line);
};

[[noreturn]] void AssertionFailure(const char* unit, int line);

}  // namespace ts

// Kept in release builds on purpose: the check guards data that may reach the host.
#define TS_ASSERT(condition, unit) \
    do {                                                                   \
        if (!(condition)) ::ts::AssertionFailure(unit, __LINE__);          \
    } while (false)
