// What a command did: changed the document (one undo step), found nothing
// to do, or left the document as it was for a reason.
#pragma once

#include <string>

#include "core/result_code.h"

namespace quill::edit {

struct CommandResult {
    ResultCode code = ResultCode::Ok; // Ok: done, or nothing to do
    bool changed = false;             // an undo step was recorded
    int frame = -1;                   // the frame a refusal or failure is about; -1: none in particular
    // A refusal in words, for the front end to show where it shows such
    // things ("needs a 24-bit image, not 8-bit indexed colour"); empty for
    // plain failures (Memory, Aborted), whose code says it all.
    std::string reason;

    explicit operator bool() const { return code == ResultCode::Ok; }

    static CommandResult done() { return {ResultCode::Ok, true, -1, {}}; }
    static CommandResult nothing() { return {}; }
    static CommandResult failed(ResultCode code, int frame = -1, std::string reason = {})
    {
        return {code, false, frame, std::move(reason)};
    }
    // Refused before anything started: the command does not apply (busy
    // frames, no target, a frame outside the list).
    static CommandResult refused(std::string reason, int frame = -1)
    {
        return {ResultCode::Internal, false, frame, std::move(reason)};
    }
};

} // namespace quill::edit
