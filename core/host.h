// The host seam: the services only an application can give the engine.
//
// The GUI implements Host with Qt, the command line from its flags and the
// terminal, tests with a scripted fake. HeadlessHost is the default: it never
// blocks, keeps messages in memory and answers every prompt from the stored
// settings. The engine reaches the host of the process through currentHost().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/image_size.h"
#include "core/settings.h"

namespace quill {

// An option dialog's record (export options, palette options, ...). The host
// shows its dialog, or, headless, just loads the stored values. A record only
// stores its values when its dialog is confirmed.
class OptionsPrompt {
public:
    virtual ~OptionsPrompt() = default;
    // The dialog's title, which also identifies it to the host.
    virtual std::string title() const = 0;
    virtual void load(SettingsStore& settings) = 0;
    virtual void store(SettingsStore& settings) const = 0;
};

// A request for the file dialog.
struct FileChoice {
    bool forOpening = true;
    bool allowMultiple = false;
    std::string title;                // empty: the host's default title
    std::vector<std::string> filters; // "Display name | *.a; *.b" entries
    int filterIndex = 1;              // 1-based, in and out
    std::filesystem::path initialFolder;
    std::string defaultName = "untitled";
};

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

class Host {
public:
    virtual ~Host() = default;

    virtual SettingsStore& settings() = 0;

    // Message window sink: receives prefixed entries (see prefixedMessage).
    virtual void appendMessage(const std::string& entry) = 0;

    // Progress display sink (the status bar in the GUI).
    virtual void showProgress(const std::string& caption) = 0; // indicator appears
    virtual void setProgressText(const std::string& caption) = 0;
    virtual void setProgressPercent(int percent) = 0; // of 100
    virtual void hideProgress() = 0;                  // indicator gone, idle text shown

    // Keeps the application responsive during a long operation; true when the
    // user asked to stop (Escape, a quit request).
    virtual bool pumpEvents() = 0;

    // Modal prompts. Each returns nothing / false when the user cancels.
    virtual std::optional<std::vector<std::filesystem::path>> chooseFiles(FileChoice& choice) = 0;
    virtual bool editOptions(OptionsPrompt& prompt) = 0;
    virtual MessageBoxAnswer messageBox(const std::string& caption, const std::string& text,
                                        MessageBoxButtons buttons) = 0;

    virtual bool moveToTrash(const std::filesystem::path& path) = 0;

    // Largest number of pixels, over all frames, that one file may decode to.
    virtual uint64_t pixelLimitPerFile() { return kDefaultPixelLimit; }
    // How the user raises that limit, said after the message of a file over
    // it ("--max-megapixels N raises it."); empty when there is no way.
    virtual std::string pixelLimitAdvice() { return {}; }
};

// Never blocks: messages are kept in memory, prompts answer from the stored
// settings (options) or cancel (file choice), message boxes take the default.
class HeadlessHost : public Host {
public:
    HeadlessHost() = default;
    explicit HeadlessHost(SettingsStore& settings) : external_(&settings) {}

    SettingsStore& settings() override { return external_ ? *external_ : settings_; }
    void appendMessage(const std::string& entry) override { messages_.push_back(entry); }
    void showProgress(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void setProgressPercent(int) override {}
    void hideProgress() override {}
    bool pumpEvents() override { return false; }
    std::optional<std::vector<std::filesystem::path>> chooseFiles(FileChoice&) override { return std::nullopt; }
    bool editOptions(OptionsPrompt& prompt) override;
    MessageBoxAnswer messageBox(const std::string&, const std::string&, MessageBoxButtons buttons) override;
    bool moveToTrash(const std::filesystem::path& path) override;
    uint64_t pixelLimitPerFile() override { return pixelLimit_; }

    void setPixelLimitPerFile(uint64_t limit) { pixelLimit_ = limit; }
    const std::vector<std::string>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }

private:
    MemorySettings settings_;
    SettingsStore* external_ = nullptr;
    std::vector<std::string> messages_;
    uint64_t pixelLimit_ = kDefaultPixelLimit;
};

// The host of this process. Until setCurrentHost is called it is a
// HeadlessHost owned by the library.
Host& currentHost();
void setCurrentHost(Host* host); // null restores the built-in headless host

// Installs a host for the lifetime of a scope (tests, the CLI's main).
class ScopedHost {
public:
    explicit ScopedHost(Host& host) : previous_(&currentHost()) { setCurrentHost(&host); }
    ~ScopedHost() { setCurrentHost(previous_); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    Host* previous_;
};

} // namespace quill
