/*
 * Converts a batch plan either one file after another in this process or in forked worker
 * processes, handing each file's result to a sink in plan order. A worker converts one file,
 * encodes its FileResult as text and writes it to a pipe; the parent polls the pipes, collects the
 * bytes, and decodes them once the worker closes its end and has been reaped. Results that finish
 * out of order wait until every earlier file has one, so the sink sees indices 0, 1, 2 and so on.
 * A stop request from the host's events halts new work, sends SIGINT to running workers and still
 * collects them.
 */
#include "cli/batch_jobs.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "batch/original_moves.h"
#include "core/progress.h"
#include "formats/file_names.h"

namespace quill::cli {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string progressCaption(const batch::PlannedFile& file, size_t index, size_t count)
{
    return "Converting " + file.input.filename().string() + " (" + std::to_string(index + 1) + "/" +
           std::to_string(count) + ")";
}

// Messages are kept while the loop runs and taken after each file, so each result carries only its
// own. The inner block ends the progress caption as soon as that file is converted.
bool runInThisProcess(const batch::BatchRequest& request, const std::vector<batch::PlannedFile>& plan, CliHost& host,
                      const FileResultSink& sink)
{
    host.keepMessages(true);
    bool stopped = false;
    for (size_t i = 0; i < plan.size() && !stopped; ++i) {
        // A true result from pumpEvents is a stop request. It is checked before each file, so a
        // stop lands between files.
        if (host.pumpEvents()) {
            stopped = true;
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        FileResult result;
        {
            ProgressScope caption(progressCaption(plan[i], i, plan.size()));
            result.outcome = batch::convertPlannedFile(request, plan[i], appProgress().callbacks());
        }
        result.seconds = secondsSince(start);
        result.messages = host.takeMessages();
        // An aborted conversion is still passed to the sink, and then the loop ends.
        stopped = result.outcome.code == ResultCode::Aborted;
        sink(i, result);
    }
    host.keepMessages(false);
    return !stopped;
}

// A worker's result on the pipe: numbers as "digits;", texts as "length:bytes".
void putNumber(std::string& out, long long value) { out += std::to_string(value) + ";"; }
// For example, the number 42 is written as "42;" and the text "ab" as "2:ab".
void putText(std::string& out, const std::string& text) { out += std::to_string(text.size()) + ":" + text; }

// The field order is code, original kept, microseconds, output count, the output paths, message
// count, then the messages; decode reads them in the same order. For example, 1.5 seconds is
// written as "1500000;".
std::string encode(const FileResult& result)
{
    std::string out;
    putNumber(out, toInt(result.outcome.code));
    putNumber(out, result.outcome.originalKept ? 1 : 0);
    putNumber(out, (long long)(result.seconds * 1e6));
    putNumber(out, (long long)result.outcome.outputs.size());
    for (const auto& path : result.outcome.outputs)
        putText(out, path.string());
    putNumber(out, (long long)result.messages.size());
    for (const auto& message : result.messages)
        putText(out, message);
    return out;
}

class Decoder {
public:
    explicit Decoder(const std::string& bytes) : bytes_(bytes) {}
    // Reads digits up to the terminator and refuses an empty field, any non-digit (so no sign) and
    // more than 18 digits. This keeps the value below 10^18, inside long long. On failure the
    // position does not move.
    std::optional<long long> number(char end = ';')
    {
        const size_t stop = bytes_.find(end, at_);
        if (stop == std::string::npos || stop == at_ || stop - at_ > 18)
            return std::nullopt;
        long long value = 0;
        for (size_t i = at_; i < stop; ++i) {
            const char c = bytes_[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        at_ = stop + 1;
        return value;
    }
    std::optional<std::string> text()
    {
        const auto length = number(':');
        // The length must fit in the bytes that remain, so a truncated message is refused instead
        // of read past its end.
        if (!length || size_t(*length) > bytes_.size() - at_)
            return std::nullopt;
        std::string out = bytes_.substr(at_, size_t(*length));
        at_ += size_t(*length);
        return out;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

std::optional<FileResult> decode(const std::string& bytes)
{
    Decoder in(bytes);
    FileResult result;
    const auto code = in.number();
    const auto kept = in.number();
    const auto micros = in.number();
    const auto outputs = in.number();
    // The code is range-checked before it is cast to ResultCode.
    if (!code || !kept || !micros || !outputs || *code > 10)
        return std::nullopt;
    result.outcome.code = ResultCode(*code);
    result.outcome.originalKept = *kept != 0;
    result.seconds = double(*micros) / 1e6;
    for (long long i = 0; i < *outputs; ++i) {
        auto path = in.text();
        if (!path)
            return std::nullopt;
        result.outcome.outputs.emplace_back(std::move(*path));
    }
    const auto messages = in.number();
    if (!messages)
        return std::nullopt;
    for (long long i = 0; i < *messages; ++i) {
        auto message = in.text();
        if (!message)
            return std::nullopt;
        result.messages.push_back(std::move(*message));
    }
    // Leftover bytes make the whole message invalid, just as missing bytes do.
    if (!in.atEnd())
        return std::nullopt;
    return result;
}

// Retries after EINTR and continues after partial writes. On any other error it stops quietly; the
// parent then receives a short message, decode refuses it, and lostWorker reports the file.
void writeAll(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += size_t(n);
    }
}

// The worker: converts one file with this process's own host state and
// hands the result to the parent.
[[noreturn]] void workOn(const batch::BatchRequest& request, const batch::PlannedFile& file, CliHost& host, int fd)
{
    // With SIGPIPE ignored, a write to a pipe whose reader has gone fails with EPIPE instead of
    // killing the worker.
    std::signal(SIGPIPE, SIG_IGN);
    CliHost::catchInterruptInWorker();
    host.holdMessages(true);
    const auto start = std::chrono::steady_clock::now();
    FileResult result;
    // The abort callback polls the host's events; the worker reports no progress of its own.
    result.outcome = batch::convertPlannedFile(request, file, Callbacks{[&host] { return host.pumpEvents(); }, {}});
    result.seconds = secondsSince(start);
    result.messages = host.takeMessages();
    // _exit skips the atexit handlers and static destructors copied from the parent, and leaves
    // stdio buffers unflushed.
    writeAll(fd, encode(result));
    ::_exit(0);
}

// Holds the worker's index into the plan, the read end of its pipe and the bytes received so far.
struct Worker {
    size_t index;
    int fd;
    std::string bytes;
};

// A worker that ended without a result may have left its original set aside.
FileResult lostWorker(const batch::BatchRequest& request, const batch::PlannedFile& file)
{
    // Restores the original only when its own name is free and the set-aside name exists, so
    // nothing already in place is overwritten.
    if (request.moveOriginal && !nameIsTaken(file.input) && nameIsTaken(batch::setAsideName(file.input)))
        batch::restoreOriginal(file.input);
    FileResult result;
    result.outcome.code = ResultCode::Reported;
    result.messages.push_back(prefixedMessage(
        Severity::Error, file.input.string() + ": the process converting it ended without finishing."));
    return result;
}

bool runInWorkers(const batch::BatchRequest& request, const std::vector<batch::PlannedFile>& plan, int jobs,
                  CliHost& host, const FileResultSink& sink)
{
    std::map<pid_t, Worker> running;
    // Indexed by plan position; each entry stays empty until that file is finished.
    std::vector<std::optional<FileResult>> results(plan.size());
    size_t next = 0, emitted = 0, done = 0;
    bool stopped = false;
    ProgressScope caption("Converting " + std::to_string(plan.size()) + " files");

    // Retries waitpid after EINTR. Only a clean exit with status 0 and bytes that decode counts as
    // a result; a signal, a crash or a garbled message becomes lostWorker's report.
    const auto finish = [&](pid_t pid, Worker& worker) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(worker.fd);
        auto result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? decode(worker.bytes) : std::nullopt;
        results[worker.index] = result ? std::move(*result) : lostWorker(request, plan[worker.index]);
        stopped = stopped || results[worker.index]->outcome.code == ResultCode::Aborted;
        progressCallback(int32_t(++done), int32_t(plan.size()));
    };

    while (emitted < plan.size()) {
        // On the first stop request, SIGINT goes to every running worker. Their pipes are still
        // read and they are reaped below.
        if (!stopped && host.pumpEvents()) {
            stopped = true;
            for (const auto& [pid, worker] : running)
                ::kill(pid, SIGINT);
        }
        // Starts workers until jobs of them are running or the plan is used up; nothing new starts
        // after a stop.
        while (!stopped && running.size() < size_t(jobs) && next < plan.size()) {
            int fds[2] = {-1, -1};
            // Flushes stdio before forking, so the child does not inherit pending output it could
            // write a second time.
            std::fflush(nullptr);
            // O_CLOEXEC keeps the pipe ends out of any program a process execs. When pipe2 fails,
            // pid is -1 and the fds may still be -1.
            const pid_t pid = ::pipe2(fds, O_CLOEXEC) == 0 ? ::fork() : -1;
            if (pid == 0) {
                ::close(fds[0]);
                workOn(request, plan[next], host, fds[1]);
            }
            // When pipe or fork fails, the file gets a Reported result and the loop moves to the
            // next file. Only the fds that were actually opened are closed.
            if (pid < 0) {
                const std::string why = std::strerror(errno);
                for (int fd : fds)
                    if (fd >= 0)
                        ::close(fd);
                FileResult failed;
                failed.outcome.code = ResultCode::Reported;
                failed.messages.push_back(prefixedMessage(
                    Severity::Error, plan[next].input.string() + ": cannot start a process to convert it: " + why));
                results[next++] = std::move(failed);
                progressCallback(int32_t(++done), int32_t(plan.size()));
                continue;
            }
            ::close(fds[1]);
            running[pid] = Worker{next++, fds[0], {}};
        }
        std::vector<pollfd> polls;
        std::vector<pid_t> pids;
        for (const auto& [pid, worker] : running) {
            polls.push_back(pollfd{worker.fd, POLLIN, 0});
            pids.push_back(pid);
        }
        // The 100 ms timeout makes the loop pump host events about every tenth of a second, even
        // while no worker writes.
        if (!polls.empty() && ::poll(polls.data(), polls.size(), 100) > 0) {
            for (size_t k = 0; k < polls.size(); ++k) {
                if (!polls[k].revents)
                    continue;
                Worker& worker = running.at(pids[k]);
                char buffer[4096];
                // Reads at most 4096 bytes per wake-up. End of file, or an error other than EINTR,
                // finishes the worker. Erasing it from the map is safe here because the loop walks
                // the pids copied above.
                const ssize_t n = ::read(worker.fd, buffer, sizeof buffer);
                if (n > 0) {
                    worker.bytes.append(buffer, size_t(n));
                } else if (n == 0 || errno != EINTR) {
                    finish(pids[k], worker);
                    running.erase(pids[k]);
                }
            }
        }
        // Passes on the finished results in plan order, appending each one's messages to the host
        // before calling the sink. A gap at emitted holds back every later result.
        for (; emitted < plan.size() && results[emitted]; ++emitted) {
            for (const std::string& entry : results[emitted]->messages)
                host.appendMessage(entry);
            sink(emitted, *results[emitted]);
        }
        // After a stop, the loop ends once no worker is left. Files never started get no result
        // and never reach the sink.
        if (stopped && running.empty())
            break;
    }
    // Returns false when a stop request or an aborted conversion ended the batch.
    return !stopped;
}

} // namespace

bool convertPlannedFiles(const batch::BatchRequest& request, const std::vector<batch::PlannedFile>& plan, int jobs,
                         CliHost& host, const FileResultSink& sink)
{
    // One job or at most one file converts in this process, with no fork.
    if (jobs <= 1 || plan.size() <= 1)
        return runInThisProcess(request, plan, host, sink);
    return runInWorkers(request, plan, jobs, host, sink);
}

} // namespace quill::cli
