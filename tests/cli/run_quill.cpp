/*
 * Starts the quill program at QUILL_PROGRAM with posix_spawn, sending its stdout and stderr to
 * stdout.txt and stderr.txt in a temp dir. It then waits for the process and reads both files back
 * into an Outcome. runQuill starts and waits in one call. RunningQuill keeps the pid between the
 * two steps so a test can send SIGINT first, and its destructor waits if wait() was never called.
 * A pid of -1 stands for both a failed spawn and a process already waited for.
 */
#include "tests/cli/run_quill.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/file_bytes.h"

extern char** environ;

namespace quill::testing {

namespace {

// Starts quill with stdout and stderr going to files of dir; -1 on failure.
pid_t startQuill(const TempDir& dir, std::vector<std::string> args)
{
    // argv[0] is the program path, so posix_spawn gets it both as the file to run and as the
    // child's own argv[0].
    args.insert(args.begin(), QUILL_PROGRAM);
    // argv points into the strings held by args, which lives until the function returns, past the
    // spawn call.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::filesystem::path out = dir / "stdout.txt";
    const std::filesystem::path err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens happen in the child only. O_TRUNC empties output left by an earlier run in the
    // same dir.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // On failure pid becomes -1, which waitForQuill and RunningQuill treat as nothing to wait for.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits only for a positive pid. exitCode stays -1 after a failed spawn or when the child ends by
// a signal, and the two files are read either way.
Outcome waitForQuill(const TempDir& dir, pid_t pid)
{
    Outcome run;
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.out = fileText(dir / "stdout.txt");
    run.err = fileText(dir / "stderr.txt");
    return run;
}

} // namespace

Outcome runQuill(const TempDir& dir, std::vector<std::string> args)
{
    return waitForQuill(dir, startQuill(dir, std::move(args)));
}

RunningQuill::RunningQuill(const TempDir& dir, std::vector<std::string> args)
    : dir_(dir), pid_(startQuill(dir, std::move(args)))
{
}

RunningQuill::~RunningQuill()
{
    if (pid_ > 0)
        wait();
}

void RunningQuill::interrupt()
{
    if (pid_ > 0)
        ::kill(pid_, SIGINT);
}

Outcome RunningQuill::wait()
{
    const Outcome run = waitForQuill(dir_, pid_);
    // Marking the pid as reaped keeps the destructor from waiting again and interrupt from
    // signalling a reused id.
    pid_ = -1;
    return run;
}

} // namespace quill::testing
