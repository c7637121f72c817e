/*
 * Tests AtomicFileWriter, which writes into a temporary file beside the target and replaces the
 * target only on commit, along with the renameNoReplace and syncToDisk helpers. Each fixture
 * installs a ScriptedHost through ScopedHost, so messages reported during a save can be counted
 * and read. The cases check that permission bits and symbolic links survive a replacement, and
 * that an uncommitted or failing save leaves the old contents and no temporary file. They also
 * check that read-only and full file systems fail with ResultCode::Reported and one message. Cases
 * that need a small tmpfs skip when it cannot be mounted.
 */
#include "formats/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_bytes.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::folderListing;
using testing::writeText;

// Returns open's code without touching the stream when open fails. Otherwise, commit's code
// becomes the result of the whole save.
ResultCode saveText(const fs::path& target, const std::string& text)
{
    AtomicFileWriter file;
    if (const ResultCode rc = file.open(target); !succeeded(rc))
        return rc;
    file.stream().write(text.data(), text.size());
    return file.commit();
}

// A small tmpfs mounted over a folder for the test's lifetime; only root may
// mount, so tests needing one skip otherwise.
class ScopedTmpfs {
public:
    ScopedTmpfs(const fs::path& dir, const char* options) : dir_(dir)
    {
        // mount returns 0 only on success, so mounted_ is false when the caller is not root and
        // the destructor then does nothing.
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
    }
    ~ScopedTmpfs()
    {
        // MNT_DETACH unmounts lazily, so cleanup does not fail if a file in the folder is still
        // open.
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Remounts the existing tmpfs read-only in place, keeping the files already written to it.
    bool makeReadOnly() { return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    fs::path dir_;
    bool mounted_ = false;
};

class AtomicFile : public ::testing::Test {
protected:
    // Members are built in declaration order, so the host exists before ScopedHost installs it and
    // is destroyed after the scope ends.
    testing::ScriptedHost host;
    ScopedHost scope{host};
    testing::TempDir dir;
};

TEST_F(AtomicFile, ReplacesTheTargetKeepingItsPermissionBits)
{
    const fs::path target = dir / "a.bmp";
    writeText(target, "old");
    // A mode other than the usual default shows whether the replacement took the old file's bits.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(saveText(target, "new contents"), ResultCode::Ok);
    EXPECT_EQ(fileText(target), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // 07777 drops the file-type bits of st_mode, leaving the permission, setuid, setgid and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the target remains, so the temporary file was renamed over it rather than left behind.
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"a.bmp"});
}

TEST_F(AtomicFile, WithoutReplacingANameTakenMeanwhileIsLeftAlone)
{
    // Another program writes the name between the check and the save.
    const fs::path target = dir / "a.bmp";
    AtomicFileWriter file;
    ASSERT_EQ(file.open(target), ResultCode::Ok);
    file.stream().write("new", 3);
    // The name is taken after open but before commit. commit(false) must then refuse with Exists,
    // keep the other program's contents, and remove its own temporary file.
    writeText(target, "theirs");
    EXPECT_EQ(file.commit(false), ResultCode::Exists);
    EXPECT_EQ(fileText(target), "theirs");
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"a.bmp"});

    // The first rename finds b.bmp free; the second finds it taken, fails with errno EEXIST, and
    // leaves "theirs" in b.bmp.
    EXPECT_TRUE(renameNoReplace(target, dir / "b.bmp"));
    writeText(target, "again");
    EXPECT_FALSE(renameNoReplace(target, dir / "b.bmp"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fileText(dir / "b.bmp"), "theirs");
}

TEST_F(AtomicFile, SyncToDiskFlushesAWrittenFileAndRefusesAMissingOne)
{
    ASSERT_EQ(saveText(dir / "new.bmp", "new"), ResultCode::Ok);
    EXPECT_TRUE(syncToDisk(dir / "new.bmp"));
    EXPECT_FALSE(syncToDisk(dir / "missing.bmp"));
}

TEST_F(AtomicFile, AFailedWriteLeavesTheTargetUntouched)
{
    const fs::path target = dir / "a.bmp";
    writeText(target, "precious");
    {
        AtomicFileWriter file;
        ASSERT_EQ(file.open(target), ResultCode::Ok);
        // The temporary file lives in the target's own folder, so the final rename stays within
        // one file system. rfind with position 0 tests that its name starts with "~ql".
        EXPECT_EQ(file.temporaryPath().parent_path(), dir.path());
        EXPECT_EQ(file.temporaryPath().filename().string().rfind("~ql", 0), 0u);
        file.stream().write("half", 4);
        // The writer fails here: the file goes out of scope without commit.
    }
    // Destroying the writer without commit must discard the temporary file and leave the target as
    // it was.
    EXPECT_EQ(fileText(target), "precious");
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"a.bmp"});
}

TEST_F(AtomicFile, ASymbolicLinkStaysALink)
{
    fs::create_directory(dir / "real");
    writeText(dir / "real" / "pic.bmp", "old");
    // The link target is relative, so it resolves from the link's own folder.
    fs::create_symlink("real/pic.bmp", dir / "link.bmp");
    ASSERT_EQ(saveText(dir / "link.bmp", "new"), ResultCode::Ok);
    // The save writes through the link to the file it names. The link stays a link, and no
    // temporary file is left in real/.
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(fileText(dir / "real" / "pic.bmp"), "new");
    EXPECT_EQ(folderListing(dir / "real"), std::vector<std::string>{"pic.bmp"});
}

TEST_F(AtomicFile, ReadOnlyTargetAndFolderFailWithAMessage)
{
    const fs::path folder = dir / "ro";
    fs::create_directory(folder);
    // For root, file modes do not stop writes, so root gets a read-only tmpfs instead. For other
    // users the mount fails, and chmod alone makes the file and folder unwritable.
    ScopedTmpfs tmpfs(folder, "size=64k");
    const bool root = ::geteuid() == 0;
    if (root && !tmpfs.mounted())
        GTEST_SKIP() << "running as root without permission to mount: read-only modes do not apply";
    writeText(folder / "a.bmp", "precious");
    if (root) {
        ASSERT_TRUE(tmpfs.makeReadOnly());
    } else {
        ASSERT_EQ(::chmod((folder / "a.bmp").c_str(), 0444), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    // Replacing an existing file and creating a new one must each fail with exactly one message
    // that names the file.
    for (const char* name : {"a.bmp", "new.bmp"}) {
        host.clearMessages();
        EXPECT_EQ(saveText(folder / name, "new"), ResultCode::Reported) << name;
        ASSERT_EQ(host.messages().size(), 1u) << name;
        EXPECT_NE(host.messages()[0].find(name), std::string::npos) << host.messages()[0];
    }
    EXPECT_EQ(fileText(folder / "a.bmp"), "precious");
    EXPECT_EQ(folderListing(folder), std::vector<std::string>{"a.bmp"});
    // Write permission is restored so the temporary directory can be removed afterwards.
    if (!root)
        ::chmod(folder.c_str(), 0755);
}

TEST_F(AtomicFile, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    const fs::path folder = dir / "small";
    fs::create_directory(folder);
    ScopedTmpfs tmpfs(folder, "size=64k");
    if (!tmpfs.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    writeText(folder / "a.bmp", "precious");
    // 256 KiB cannot fit in the 64 KiB tmpfs, so the write runs out of space. The message must
    // carry the system's ENOSPC text.
    const std::string big(256 * 1024, 'x');
    EXPECT_EQ(saveText(folder / "a.bmp", big), ResultCode::Reported);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("No space left on device"), std::string::npos) << host.messages()[0];
    EXPECT_EQ(fileText(folder / "a.bmp"), "precious");
    EXPECT_EQ(folderListing(folder), std::vector<std::string>{"a.bmp"});
}

} // namespace
} // namespace quill
