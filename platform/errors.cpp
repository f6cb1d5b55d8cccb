/*
 * Builds assertion texts of the form "Assertion failure (unit, line N)" or "text (unit, line N)"
 * and raises them as exceptions for the TS_ASSERT macro.
 */
#include "platform/errors.h"

namespace ts {

EAssertionFailed::EAssertionFailed(const char* unit, int line)
    : EError("Assertion failure (" + std::string(unit) + ", line " + std::to_string(line) + ")") {}

EAssertionFailed::EAssertionFailed(const std::string& text, const char* unit, int line)
    : EError(text + " (" + std::string(unit) + ", line " + std::to_string(line) + ")") {}

void AssertionFailure(const char* unit, int line) { throw EAssertionFailed(unit, line); }

}  // namespace ts
