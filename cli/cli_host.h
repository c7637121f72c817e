// The host of the command line: messages and progress on the terminal,
// Ctrl+C to stop, option prompts answered from the command's flags.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/host.h"

namespace quill::cli {

class CliHost final : public Host {
public:
    // Messages and the progress bar go to `err` (stderr); the bar only when
    // it is a terminal.
    explicit CliHost(std::FILE* err = stderr);
    ~CliHost() override;

    SettingsStore& settings() override { return settings_; }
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
    bool moveToTrash(const std::filesystem::path&) override { return false; }

    // --max-megapixels sets the limit; the advice names the flag.
    uint64_t pixelLimitPerFile() override { return pixelLimit_; }
    std::string pixelLimitAdvice() override { return "--max-megapixels N raises it."; }
    void setPixelLimitPerFile(uint64_t limit) { pixelLimit_ = limit; }

    // Installs the answer to the option prompt of that title (a flag group
    // filling its options record).
    void answerOptions(const std::string& title, std::function<void(OptionsPrompt&)> answer);

    // Whether an Error was posted (the exit code then says failure).
    bool errorPosted() const { return errorPosted_; }

    // Catches Ctrl+C for the host's lifetime.
    void catchInterrupt();

private:
    void drawBar();
    void clearBar();

    std::FILE* err_;
    bool barEnabled_;
    bool barShown_ = false;
    std::string caption_;
    int percent_ = -1;
    bool errorPosted_ = false;
    uint64_t pixelLimit_ = kDefaultPixelLimit;
    MemorySettings settings_;
    std::map<std::string, std::function<void(OptionsPrompt&)>> answers_;
};

} // namespace quill::cli
