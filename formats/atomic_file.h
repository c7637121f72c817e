// Replacing a file in one step: a save either leaves the complete new file
// under the target's name or the old file byte for byte as it was.
//
//   target "pics/a.bmp"   ->  write "pics/~qlXXXXXX.tmp"  (same folder, so same file system)
//                          ->  flush it to the disk
//                          ->  rename it over "pics/a.bmp" (atomic)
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

    // Flushes the temporary file to the disk and renames it over the target.
    // A write error the stream recorded fails the commit. Unless existing
    // files are replaced, a target that appeared meanwhile (another program
    // writing the same name) fails it with Exists and is left as it is.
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

// The file a path finally names after following symbolic links (the path
// itself when it is no link); links may dangle.
std::filesystem::path resolveSymbolicLinks(const std::filesystem::path& path);

} // namespace quill
