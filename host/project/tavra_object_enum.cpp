/*
 * Steps through a layer's object IDs lazily, like the cursor. Start fetches the project before its
 * started_ check, so every call does the lookup.
 */
#include "host/project/tavra_object_enum.h"

#include "platform/errors.h"

namespace tavra {

void TTavraObjectEnum::Start() {
    session_->ProjectOf(generation_);
    if (started_) return;
    started_ = true;
    eof_ = !statement_.Step();
}

bool TTavraObjectEnum::Eof() {
    Start();
    return eof_;
}

std::string TTavraObjectEnum::ID() {
    Start();
    if (eof_) throw ts::EError("The object enumerator is past its last object");
    // Only the first column is read, taken as the object ID.
    return statement_.Text(0);
}

void TTavraObjectEnum::Next() {
    Start();
    if (!eof_) eof_ = !statement_.Step();
}

}  // namespace tavra
