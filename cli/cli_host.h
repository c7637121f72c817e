// The host of the command line: messages and progress on the terminal,
// Ctrl+C to stop, option prompts answered from the command's flags (over
// the built-in defaults, or the desktop's stored choices with --use-settings).
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/host.h"

namespace quill::cli {

class CliHost final : public Host {
public:
    // Messages and the progress bar go to `err` (stderr); the bar only when
    // it is a terminal.
    explicit CliHost(std::FILE* err = stderr);
    ~CliHost() override;

    // The run's own settings (the built-in defaults), or the desktop
    // program's stored ones once used (--use-settings).
    SettingsStore& settings() override { return stored_ ? *stored_ : settings_; }
    void useStoredSettings(std::unique_ptr<SettingsStore> stored) { stored_ = std::move(stored); }
    bool usesStoredSettings() const { return stored_ != nullptr; }
    void appendMessage(const std::string& entry) override;

    void showProgress(const std::string& caption) override;
    void setProgressText(const std::string& caption) override;
    void setProgressPercent(int percent) override;
    void hideProgress() override;

    // True once Ctrl+C was pressed (a second Ctrl+C ends the program at once).
    bool pumpEvents() override;

    // The command line never shows a file dialog: it always has the names.
    std::optional<std::vector<std::filesystem::path>> chooseFiles(FileChoice&) override { return std::nullopt; }
    // The record loads the stored settings; a command's answer for the
    // prompt's title, if installed, then applies its flags. Always confirmed.
    bool editOptions(OptionsPrompt& prompt) override;
    MessageBoxAnswer messageBox(const std::string& caption, const std::string& text,
                                MessageBoxButtons buttons) override;
    bool moveToTrash(const std::filesystem::path& path) override;

    // --max-megapixels sets the limit; the advice names the flag.
    uint64_t pixelLimitPerFile() override { return pixelLimit_; }
    std::string pixelLimitAdvice() override { return "--max-megapixels N raises it."; }
    void setPixelLimitPerFile(uint64_t limit) { pixelLimit_ = limit; }

    // Installs the answer to the option prompt of that title (a flag group
    // filling its options record).
    void answerOptions(const std::string& title, std::function<void(OptionsPrompt&)> answer);

    // Whether an Error was posted (the exit code then says failure).
    bool errorPosted() const { return errorPosted_; }

    // --quiet: notes and the progress bar are not shown (warnings and
    // errors still are).
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // While kept, every message entry shown is also kept, until taken: a
    // batch reports each file's messages. Held messages are kept without
    // being shown (a worker process hands them to the one that shows them).
    void keepMessages(bool keep) { keep_ = keep; }
    void holdMessages(bool hold) { hold_ = hold; }
    std::vector<std::string> takeMessages() { return std::exchange(kept_, {}); }

    // Catches Ctrl+C for the host's lifetime.
    void catchInterrupt();
    // A worker process: every Ctrl+C (from the terminal or passed on by the
    // parent) asks it to stop; none ends it at once, so that it always
    // cleans up.
    static void catchInterruptInWorker();

private:
    void drawBar();
    void clearBar();

    std::FILE* err_;
    bool barEnabled_;
    bool barShown_ = false;
    std::string caption_;
    int percent_ = -1;
    bool errorPosted_ = false;
    bool quiet_ = false;
    bool keep_ = false;
    bool hold_ = false;
    std::vector<std::string> kept_;
    uint64_t pixelLimit_ = kDefaultPixelLimit;
    MemorySettings settings_;
    std::unique_ptr<SettingsStore> stored_;
    std::map<std::string, std::function<void(OptionsPrompt&)>> answers_;
};

} // namespace quill::cli
