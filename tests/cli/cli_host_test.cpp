/*
 * Checks the command-line host, which answers options prompts from registered answers or stored
 * settings instead of asking, refuses every file choice, and writes messages to the error stream
 * it was given. QualityPrompt is a one-value options record keyed by its title. drain reads back
 * what the host wrote.
 */
#include "cli/cli_host.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "core/result_code.h"

namespace quill {
namespace {

// An options record with one value, as the export and palette options are.
class QualityPrompt final : public OptionsPrompt {
public:
    int quality = 0;
    std::string title() const override { return "Quality"; }
    void load(SettingsStore& s) override { quality = s.readInt("Test", "Quality", 75); }
    void store(SettingsStore& s) const override { s.writeInt("Test", "Quality", quality); }
};

// Rewinds first, so the file must be open for both reading and writing, as a tmpfile is.
std::string drain(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

TEST(CliHost, OptionPromptsAnswerFromFlagsElseFromSettings)
{
    std::FILE* err = std::tmpfile();
    cli::CliHost host(err);
    QualityPrompt prompt;
    EXPECT_TRUE(host.editOptions(prompt));
    EXPECT_EQ(prompt.quality, 75);
    // The answer is matched to the prompt by its title, applied by editOptions, and stored back,
    // so the settings then read 40.
    host.answerOptions("Quality", [](OptionsPrompt& p) { static_cast<QualityPrompt&>(p).quality = 40; });
    EXPECT_TRUE(host.editOptions(prompt));
    EXPECT_EQ(prompt.quality, 40);
    EXPECT_EQ(host.settings().readInt("Test", "Quality", 0), 40);
    FileChoice choice;
    EXPECT_FALSE(host.chooseFiles(choice)) << "never a file dialog";
    std::fclose(err);
}

TEST(CliHost, MessagesGoToTheErrorStreamWithoutABarWhenNotATerminal)
{
    std::FILE* err = std::tmpfile();
    cli::CliHost host(err);
    ScopedHost scope(host);
    host.showProgress("Reading a.bmp");
    host.setProgressPercent(50);
    // On a stream that is not a terminal no progress bar is drawn, so only the two messages
    // appear. A warning carries "warning: " while an error carries only its text, and only the
    // error sets errorPosted.
    postMessage(Severity::Warning, "careful");
    EXPECT_FALSE(host.errorPosted());
    postMessage(Severity::Error, "a.bmp: broken");
    host.hideProgress();
    EXPECT_TRUE(host.errorPosted());
    EXPECT_EQ(drain(err), "quill: warning: careful\nquill: a.bmp: broken\n");
    std::fclose(err);
}

} // namespace
} // namespace quill
