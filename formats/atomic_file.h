// Replacing a file in one step: a save either leaves the complete new file
// under the target's name or the old file byte for byte as it was.
//
//   target "pics/a.bmp"   ->  write "pics/~qlXXXXXX.tmp"  (same folder, so same file system)
//                          ->  flush it to the disk, when "pics/a.bmp" exists
//                          ->  rename it over "pics/a.bmp" (atomic)
//
// The flush is what keeps a crash from leaving neither version, so it is made
// only where an existing file is replaced (the rule desktop file libraries
// follow): a new name loses nothing in a crash, and many new files (the
// frames of an animation written one file each) are not held up by a flush
// each. Before an original is removed or moved to the trash after its
// conversion, syncToDisk makes the new file safe first.
//
// A symbolic link stays a link: the file it points to is the one replaced.
// The replaced file keeps its permission bits (and, where allowed, owner and
// group). Any failure removes the temporary file; problems the user can act
// on (read-only file or folder, full disk) are posted as an Error naming the
// file, and the result is then ResultCode::Reported.
#pragma once

#include <filesystem>

#include "core/file_stream.h"
#include "core/result_code.h"

namespace quill {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter() { discard(); }
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Resolves symbolic links, refuses a read-only target, creates the
    // temporary file beside the (resolved) target and opens it for writing.
    ResultCode open(const std::filesystem::path& target);
    FileStream& stream() { return stream_; }

    // Renames the temporary file over the target, first flushing it to the
    // disk when the target exists. A write error the stream recorded fails
    // the commit. Unless existing files are replaced, a target that appeared
    // meanwhile (another program writing the same name) fails it with Exists
    // and is left as it is.
    ResultCode commit(bool replaceExisting = true);
    // Closes and removes the temporary file; the target is not touched.
    void discard();

    const std::filesystem::path& temporaryPath() const { return temporary_; }
    const std::filesystem::path& resolvedTarget() const { return target_; }

private:
    ResultCode fail(const std::string& reason);

    FileStream stream_;
    std::filesystem::path requested_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

// Renames `from` to `to` unless `to` exists (a file, a folder, a link):
// false then, or when the rename fails, with errno saying why.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a written file and its folder entry to the disk: call it before
// removing or trashing an original that the file replaces under another
// name. False (errno set) when the file cannot be flushed.
bool syncToDisk(const std::filesystem::path& file);

// The file a path finally names after following symbolic links (the path
// itself when it is no link); links may dangle.
std::filesystem::path resolveSymbolicLinks(const std::filesystem::path& path);

} // namespace quill
