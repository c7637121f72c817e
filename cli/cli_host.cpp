/*
 * Implements the terminal host: each message entry is classified by severity, kept or held for a
 * batch when asked, and printed to the error stream with a label, while a one-line progress bar is
 * cleared and redrawn around it. Ctrl+C sets a shared flag that pumpEvents reports. The parent's
 * handler restores the default action, so a second press ends the program, while the worker's
 * handler stays in place. Option prompts load the current settings and, when an answer is
 * registered under the prompt's title, apply it and store the result back.
 */
#include "cli/cli_host.h"

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <unistd.h>

#include "cli/trash.h"
#include "core/result_code.h"

namespace quill::cli {

namespace {

// Written only by the two signal handlers and read by pumpEvents; volatile sig_atomic_t makes a
// write from a handler visible to the interrupted code.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
    // Only the first SIGINT reaches this handler; the next one gets the default action, which
    // terminates the process.
    std::signal(SIGINT, SIG_DFL); // a second Ctrl+C ends the program at once
}

// Never resets itself, so every SIGINT in a worker only raises the flag.
extern "C" void onInterruptInWorker(int) { g_interrupted = 1; }

constexpr int kBarWidth = 30;

} // namespace

// The bar is enabled only when the stream's descriptor is a terminal, so redirected output gets no
// control sequences.
CliHost::CliHost(std::FILE* err) : err_(err), barEnabled_(::isatty(::fileno(err)) != 0) {}

CliHost::~CliHost() { clearBar(); }

void CliHost::catchInterrupt()
{
    g_interrupted = 0;
    std::signal(SIGINT, onInterrupt);
}

void CliHost::catchInterruptInWorker()
{
    // Zero flags: no SA_RESETHAND, so the handler stays installed after each signal.
    struct sigaction action = {};
    action.sa_handler = onInterruptInWorker;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void CliHost::appendMessage(const std::string& entry)
{
    // An Error is recorded even when held or kept, so errorPosted also counts messages that were
    // never shown.
    const Severity severity = severityOfEntry(entry);
    if (severity == Severity::Error)
        errorPosted_ = true;
    if (keep_ || hold_)
        kept_.push_back(entry);
    // Held entries are never printed here; quiet suppresses only notes, not warnings or errors.
    if (hold_ || (quiet_ && severity == Severity::Note))
        return;
    // The bar is erased first so the message starts on a clean line, then redrawn below it.
    clearBar();
    // The first character of the entry is dropped and only the rest is printed; an empty entry
    // prints an empty text.
    const std::string text = entry.empty() ? std::string() : entry.substr(1);
    const char* label = severity == Severity::Note ? "note: " : severity == Severity::Warning ? "warning: " : "";
    std::fprintf(err_, "quill: %s%s\n", label, text.c_str());
    if (barShown_)
        drawBar();
}

void CliHost::showProgress(const std::string& caption)
{
    caption_ = caption;
    percent_ = 0;
    // Visible only on a terminal and when neither quiet nor holding; the other progress calls
    // still update the caption and percent.
    barShown_ = barEnabled_ && !quiet_ && !hold_;
    drawBar();
}

void CliHost::setProgressText(const std::string& caption)
{
    caption_ = caption;
    drawBar();
}

void CliHost::setProgressPercent(int percent)
{
    // Skips a redraw when nothing changed; percent_ starts at -1, so the first call always draws.
    if (percent == percent_)
        return;
    percent_ = percent;
    drawBar();
}

void CliHost::hideProgress()
{
    clearBar();
    barShown_ = false;
}

void CliHost::drawBar()
{
    if (!barShown_)
        return;
    // Clamped to 0..100, then scaled to 30 cells: 50 gives 15 '#' and 15 '.', 33 gives 9 '#'.
    const int filled = std::max(0, std::min(percent_, 100)) * kBarWidth / 100;
    // "\r\033[K" returns to the line start and erases it, so each draw overwrites the last one in
    // place.
    std::fprintf(err_, "\r\033[K%s [%s%s] %3d%%", caption_.c_str(), std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kBarWidth - filled), '.').c_str(), std::max(0, percent_));
    std::fflush(err_);
}

void CliHost::clearBar()
{
    if (!barShown_)
        return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
}

// No events are processed; this only reports whether Ctrl+C was seen since catchInterrupt cleared
// the flag.
bool CliHost::pumpEvents() { return g_interrupted != 0; }

bool CliHost::editOptions(OptionsPrompt& prompt)
{
    prompt.load(settings());
    if (auto it = answers_.find(prompt.title()); it != answers_.end()) {
        it->second(prompt);
        prompt.store(settings());
    }
    return true;
}

MessageBoxAnswer CliHost::messageBox(const std::string& caption, const std::string& text, MessageBoxButtons buttons)
{
    clearBar();
    std::fprintf(err_, "quill: %s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    // Nothing is read from the user: a Yes/No question is always answered No, any other is Ok.
    return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
}

bool CliHost::moveToTrash(const std::filesystem::path& path) { return moveFileToTrash(path); }

void CliHost::answerOptions(const std::string& title, std::function<void(OptionsPrompt&)> answer)
{
    answers_[title] = std::move(answer);
}

} // namespace quill::cli
