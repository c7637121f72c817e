/*
 * Sends the JPEG library's failures back to the program instead of ending the process.
 * installErrorManager swaps the standard exit for a longjmp to the recovery point stored in the
 * ErrorManager, silences printing while still keeping the text, and adds our three messages after
 * the library's own codes. resultOfFailure and causeOfFailure then turn the recorded code and text
 * into a result and a message cause.
 */
#include "formats/jpeg/jpeg_format.h"

namespace quill::jpeg {

namespace {

// Texts of the add-on messages, first_addon_message .. last_addon_message.
const char* const kAddOnTexts[] = {"Operation aborted !", "Unknown color space !", "Too many scans !", nullptr};

// Nothing is printed; exitToRecoveryPoint still formats the text into message first.
void outputNothing(j_common_ptr) {}

// Never returns: back to the recovery point of the step that was running.
[[noreturn]] void exitToRecoveryPoint(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(errors->recovery, 1);
}

} // namespace

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = exitToRecoveryPoint;
    errors.base.output_message = outputNothing;
    // The library indexes this table from first_addon_message, so the texts must follow the
    // AddOnMessage order.
    errors.base.addon_message_table = kAddOnTexts;
    errors.base.first_addon_message = kMessageAborted;
    errors.base.last_addon_message = kMessageTooManyScans;
}

ResultCode resultOfFailure(const ErrorManager& errors)
{
    switch (errors.base.msg_code) {
    case kMessageAborted: return ResultCode::Aborted;
    case kMessageTooManyScans: return ResultCode::Corrupt;
    case JERR_OUT_OF_MEMORY: return ResultCode::Memory;
    default: return ResultCode::Unknown;
    }
}

std::string causeOfFailure(const ErrorManager& errors)
{
    // An abort is the user's choice rather than a library fault, so it gets no cause.
    if (errors.base.msg_code == kMessageAborted || errors.message[0] == 0)
        return {};
    std::string text = errors.message;
    // "Premature end of JPEG file. " becomes "Premature end of JPEG file", so the added period
    // never doubles.
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return "The JPEG library reports: " + text + ".";
}

void raise(j_common_ptr cinfo, AddOnMessage message)
{
    cinfo->err->msg_code = message;
    (*cinfo->err->error_exit)(cinfo);
    std::abort(); // error_exit does not return
}

} // namespace quill::jpeg
