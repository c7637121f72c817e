/*
 * Saves through a temporary file made in the target's folder, which replaces the target only at
 * commit's rename. open resolves symbolic links, rejects a folder or an unwritable file, creates
 * the temporary file and opens stream_ on it. commit closes the stream, gives the temporary file
 * the replaced file's owner and mode, and renames it. fail and discard remove the temporary file,
 * and fail also posts an error naming the path the caller asked for. commit needs a successful
 * open first.
 */
#include "formats/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/host.h"

namespace quill {

namespace {

// An errno of 0 becomes EIO, so a reason never reads as success.
std::string systemReason(int err) { return std::strerror(err ? err : EIO); }

// Creates a new, empty file named "~ql" + random letters in the folder, with
// the permissions a new file gets (0666 less the umask). Returns its name or
// an empty path with errno set.
std::filesystem::path createTemporaryFile(const std::filesystem::path& folder)
{
    std::random_device seed;
    std::mt19937 random(seed());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // O_EXCL makes the create fail on an existing name instead of opening it. Only EEXIST leads to
    // a new random name, up to 100 tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "~ql";
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        name += ".tmp";
        const std::filesystem::path candidate = folder / name;
        int fd;
        do {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

bool syncPath(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // errno is saved across close so the caller sees fsync's error.
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

} // namespace

bool syncToDisk(const std::filesystem::path& file)
{
    if (!syncPath(file, O_RDONLY))
        return false;
    const std::filesystem::path folder = file.parent_path();
    // The folder is synced too so its entry for the file reaches the disk; a bare file name uses
    // ".".
    return syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

std::filesystem::path resolveSymbolicLinks(const std::filesystem::path& path)
{
    std::filesystem::path current = path;
    // Stops after 40 links or at the first error and returns the path reached so far. Writing to
    // the resolved path keeps the link and replaces the file it names.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec))
            return current;
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec)
            return current;
        // A relative link is read from the link's folder; for example "a/pic" pointing at "b.png"
        // gives "a/b.png".
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

ResultCode AtomicFileWriter::fail(const std::string& reason)
{
    discard();
    // The name shown is the one asked for, not the resolved one.
    postMessage(Severity::Error, "Cannot save \"" + requested_.string() + "\": " + reason);
    return ResultCode::Reported;
}

ResultCode AtomicFileWriter::open(const std::filesystem::path& target)
{
    discard();
    requested_ = target;
    target_ = resolveSymbolicLinks(target);
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty())
        folder = ".";

    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail("it is a folder.");
        // A missing target passes; an existing one must be writable before any temporary file is
        // made.
        if (::access(target_.c_str(), W_OK) != 0)
            return fail(errno == EROFS ? systemReason(EROFS) + "." : "the file is read-only.");
    }

    temporary_ = createTemporaryFile(folder);
    if (temporary_.empty()) {
        const int err = errno;
        return fail("no new file can be made in the folder \"" + folder.string() + "\" (" + systemReason(err) + ").");
    }
    if (!stream_.open(temporary_, FileStream::Mode::Write))
        return fail(systemReason(errno) + ".");
    return ResultCode::Ok;
}

ResultCode AtomicFileWriter::commit(bool replaceExisting)
{
    // After a successful commit temporary_ is empty, so a second commit answers Internal.
    if (temporary_.empty() || !stream_.isOpen())
        return ResultCode::Internal;
    struct stat st {};
    const bool replacing = ::stat(target_.c_str(), &st) == 0;
    if (replacing)
        stream_.flushToDisk();
    stream_.close();
    // Checked after close so that errors reported while closing also fail the save.
    if (stream_.hasError())
        return fail(systemReason(stream_.error()) + ".");

    // The replaced file keeps its mode, owner and group (owner and group only
    // where the system lets us set them).
    if (replacing) {
        // chown before chmod: changing the owner may clear set-id bits.
        if (::chown(temporary_.c_str(), st.st_uid, st.st_gid) != 0) {
            // Not permitted for another user's file: the new file is then ours.
        }
        // 07777 keeps permission, set-id and sticky bits and drops the file-type bits. A failed
        // chown is ignored, but a failed chmod fails the save.
        if (::chmod(temporary_.c_str(), st.st_mode & 07777) != 0)
            return fail(systemReason(errno) + ".");
    }
    // When the target exists and must not be replaced, the temporary file is removed and Exists is
    // returned without a message.
    if (!replaceExisting && !renameNoReplace(temporary_, target_)) {
        if (errno != EEXIST)
            return fail(systemReason(errno) + ".");
        discard();
        return ResultCode::Exists;
    }
    if (replaceExisting && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(systemReason(errno) + ".");
    // Cleared so that a later discard does not delete the renamed file.
    temporary_.clear();
    return ResultCode::Ok;
}

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the call or flag is unsupported, so the code falls back; EEXIST and
    // other errors are returned as they are.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // After the link the file has both names; removing the temporary one leaves only the
        // target. If that fails, the new name is removed instead, keeping unlink's errno.
        if (::unlink(from.c_str()) == 0)
            return true;
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // Neither: look, then rename (another program may still come between).
    struct stat st {};
    // lstat counts a dangling symbolic link as existing.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void AtomicFileWriter::discard()
{
    stream_.close();
    // The stream is closed first, and a failed removal is ignored.
    if (!temporary_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
        temporary_.clear();
    }
}

} // namespace quill
