// The JSON text of the machine-readable output, and the loop and disposal
// words every command shares.
#include <gtest/gtest.h>

#include "cli/animation_words.h"
#include "cli/json_text.h"

namespace quill::cli {
namespace {

TEST(JsonText, StringsAreAlwaysValidJson)
{
    const struct {
        std::string text, json;
    } cases[] = {
        {"plain.gif", "\"plain.gif\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"tab\there\nline\x01", "\"tab\\there\\nline\\u0001\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Not UTF-8: a stray byte, an overlong form, a surrogate, a cut sequence.
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonString(c.text), c.json) << c.text;
    EXPECT_EQ(jsonLoop(-1), "\"forever\"");
    EXPECT_EQ(jsonLoop(0), "\"none\"");
    EXPECT_EQ(jsonLoop(3), "3");
}

TEST(AnimationWords, LoopAndDisposal)
{
    const struct {
        const char* text;
        std::optional<int16_t> loop;
    } loops[] = {{"forever", -1}, {"none", 0}, {"0", -1}, {"1", 1}, {"32767", 32767},
                 {"32768", std::nullopt}, {"-1", std::nullopt}, {"always", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : loops)
        EXPECT_EQ(parseLoopCount(c.text), c.loop) << c.text;
    for (int method = 0; method < 4; ++method)
        EXPECT_EQ(parseDisposal(disposalWord(method)), method);
    EXPECT_EQ(parseDisposal("restore"), std::nullopt);
    EXPECT_STREQ(disposalWord(5), "undefined");
}

} // namespace
} // namespace quill::cli
