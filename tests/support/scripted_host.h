// A scripted Host for tests: records what the engine showed and answers
// prompts from queues the test fills in advance.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "core/host.h"

namespace quill::testing {

class ScriptedHost : public HeadlessHost {
public:
    // Progress display events, e.g. "show:Reading", "text:A", "percent:33", "hide".
    std::vector<std::string> progressEvents;
    // pumpEvents() answers true (the user pressed Escape) once this many
    // pumps have happened; negative never.
    int abortAfterPumps = -1;
    int pumps = 0;
    // Answers for editOptions: true = OK (after the edit function, if any,
    // changed the record), false = Cancel. Empty: behave headless.
    std::deque<bool> optionAnswers;
    std::function<void(OptionsPrompt&)> editOptionsWith;
    std::vector<std::string> optionPromptsShown;
    // Answers for chooseFiles; empty: cancel.
    std::deque<std::vector<std::filesystem::path>> fileAnswers;
    std::vector<FileChoice> fileChoicesShown;
    std::deque<MessageBoxAnswer> messageBoxAnswers;
    std::vector<std::string> messageBoxesShown; // "caption|text"
    // The trash: files moved into this folder when it is set; refused (as
    // headless) when it is empty. Each path taken is recorded.
    std::filesystem::path trashFolder;
    std::vector<std::filesystem::path> trashed;

    void showProgress(const std::string& caption) override { progressEvents.push_back("show:" + caption); }
    void setProgressText(const std::string& caption) override { progressEvents.push_back("text:" + caption); }
    void setProgressPercent(int percent) override { progressEvents.push_back("percent:" + std::to_string(percent)); }
    void hideProgress() override { progressEvents.push_back("hide"); }

    bool pumpEvents() override
    {
        ++pumps;
        return abortAfterPumps >= 0 && pumps > abortAfterPumps;
    }

    bool editOptions(OptionsPrompt& prompt) override
    {
        optionPromptsShown.push_back(prompt.title());
        prompt.load(settings());
        if (optionAnswers.empty())
            return true;
        const bool ok = optionAnswers.front();
        optionAnswers.pop_front();
        if (ok) {
            if (editOptionsWith)
                editOptionsWith(prompt);
            prompt.store(settings());
        }
        return ok;
    }

    std::optional<std::vector<std::filesystem::path>> chooseFiles(FileChoice& choice) override
    {
        fileChoicesShown.push_back(choice);
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    bool moveToTrash(const std::filesystem::path& path) override
    {
        std::error_code ec;
        if (trashFolder.empty())
            return false;
        std::filesystem::rename(path, trashFolder / path.filename(), ec);
        if (!ec)
            trashed.push_back(path);
        return !ec;
    }

    MessageBoxAnswer messageBox(const std::string& caption, const std::string& text, MessageBoxButtons buttons) override
    {
        messageBoxesShown.push_back(caption + "|" + text);
        if (messageBoxAnswers.empty())
            return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
        const MessageBoxAnswer a = messageBoxAnswers.front();
        messageBoxAnswers.pop_front();
        return a;
    }
};

} // namespace quill::testing
