/*
 * Carries out the renames of Move Original: setting the original aside as ".original", restoring
 * it after a failed write, and finishing after a successful one. To finish, the original returns
 * to its own name so the trash records that place, goes to the trash, and the output takes the
 * name. Every step uses renameNoReplace, so no rename overwrites an existing file. Each failure
 * posts a message naming the files involved and the errno text.
 */
#include "batch/original_moves.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/host.h"
#include "formats/atomic_file.h"
#include "formats/file_names.h"

namespace quill::batch {

namespace {

std::string quoted(const std::filesystem::path& path)
{
    std::string text(1, '"');
    text += path.string();
    text += '"';
    return text;
}

// Text for errno as left by the rename or flush that just failed; every message here ends with it.
std::string lastError() { return std::strerror(errno); }

// Swaps every occurrence of from for to, so the caller's list names the place where the converted
// file really is.
void replaceOutput(std::vector<std::filesystem::path>& outputs, const std::filesystem::path& from,
                   const std::filesystem::path& to)
{
    std::replace(outputs.begin(), outputs.end(), from, to);
}

} // namespace

std::filesystem::path setAsideName(const std::filesystem::path& original) { return original.string() + ".original"; }

std::filesystem::path movedAsideName(const std::filesystem::path& original) { return original.string() + ".new"; }

ResultCode setOriginalAside(const std::filesystem::path& original)
{
    if (renameNoReplace(original, setAsideName(original)))
        return ResultCode::Ok;
    postMessage(Severity::Error, "Cannot rename " + quoted(original) + " to " + quoted(setAsideName(original)) +
                                     ": " + lastError() + ".");
    return ResultCode::Reported;
}

ResultCode restoreOriginal(const std::filesystem::path& original)
{
    if (renameNoReplace(setAsideName(original), original))
        return ResultCode::Ok;
    postMessage(Severity::Error, "Cannot rename " + quoted(setAsideName(original)) + " back to " + quoted(original) +
                                     ": " + lastError() + ". The original is kept as " +
                                     quoted(setAsideName(original)) + ".");
    return ResultCode::Reported;
}

bool trashOriginal(const std::filesystem::path& original, std::vector<std::filesystem::path>& outputs)
{
    // The converted files reach the disk before the original leaves, so that
    // a crash never loses both.
    std::string keptBecause;
    // Only the first flush failure is recorded; once keptBecause is set, the remaining outputs are
    // not flushed.
    for (const auto& output : outputs)
        if (keptBecause.empty() && !syncToDisk(output))
            keptBecause = "Cannot flush " + quoted(output) + " to the disk: " + lastError() + ".";

    const std::filesystem::path aside = setAsideName(original);
    const std::filesystem::path movedAside = movedAsideName(original);
    // An output holding the original's name must move to ".new" first, because the set-aside
    // original cannot come back onto a taken name.
    const bool outputTookTheName = nameIsTaken(original);
    if (outputTookTheName && !renameNoReplace(original, movedAside)) {
        postMessage(Severity::Warning, "Cannot rename " + quoted(original) + " to " + quoted(movedAside) + ": " +
                                           lastError() + ". The original is kept as " + quoted(aside) + ".");
        return false;
    }
    if (!renameNoReplace(aside, original)) {
        postMessage(Severity::Warning, "Cannot rename " + quoted(aside) + " back to " + quoted(original) + ": " +
                                           lastError() + ". The original is kept as " + quoted(aside) + ".");
        // If the output cannot return to the original's name, it stays as ".new" and outputs is
        // changed to match.
        if (outputTookTheName && !renameNoReplace(movedAside, original))
            replaceOutput(outputs, original, movedAside);
        return false;
    }
    // A flush failure keeps the original out of the trash, because the outputs may not yet be on
    // disk.
    const bool trashed = keptBecause.empty() && currentHost().moveToTrash(original);
    if (!trashed && keptBecause.empty())
        keptBecause = "No trash takes " + quoted(original) + " here.";
    const std::string kept = keptBecause + " The original is kept where it was.";
    if (!outputTookTheName) {
        if (!trashed)
            postMessage(Severity::Warning, kept);
        return trashed;
    }
    // The normal end: the original is in the trash and the output is back under the original's
    // name. Otherwise the original still holds the name, or the final rename failed.
    if (trashed && renameNoReplace(movedAside, original))
        return true;
    // The original's name is not free: the output takes the first free "-N" name.
    std::filesystem::path landed = movedAside;
    // When unusedFileName finds no free name, or that rename fails, the output stays at the ".new"
    // name, and outputs and the warning say so.
    if (const auto unused = unusedFileName(original); unused && renameNoReplace(movedAside, *unused))
        landed = *unused;
    replaceOutput(outputs, original, landed);
    postMessage(Severity::Warning,
                (trashed ? "Cannot rename " + quoted(movedAside) + " to " + quoted(original) + "." : kept) +
                    " The converted file is " + quoted(landed) + ".");
    return trashed;
}

} // namespace quill::batch
