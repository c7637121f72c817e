/*
 * Tests the fixed message for each result code, the way reportResult posts only codes that have a
 * message with a severity digit in front, and the mapping between severities and those leading
 * digits.
 */
#include "core/result_code.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace quill {
namespace {

TEST(ResultCode, MessagesHaveABlankBeforeTheExclamationMark)
{
    struct Case {
        int code;
        const char* message;
    } cases[] = {
        {2, "Not enough memory !"},
        {3, "File format is not supported !"},
        {4, "Compression method is not supported !"},
        {5, "File either is corrupted or contains invalid data !"},
        {6, "File already exists !"},
        {7, "Color mode is not supported for this operation !"},
        {9, "Application internal error !"},
        {10, "Unknown error !"},
    };
    // Codes 2 to 10 other than 8 have messages, each ending in a blank and an exclamation mark.
    for (const auto& c : cases)
        EXPECT_EQ(resultMessage(static_cast<ResultCode>(c.code)), c.message);
}

TEST(ResultCode, ReportResultPostsOnlyCodesWithAMessage)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    // Codes 0, 1 and 8 and the out-of-range values 11 and -3 post nothing.
    for (int code : {0, 1, 8, 11, -3})
        reportResult(static_cast<ResultCode>(code));
    EXPECT_TRUE(host.messages().empty());
    reportResult(ResultCode::Corrupt);
    ASSERT_EQ(host.messages().size(), 1u);
    // The posted entry is the Error digit 3 followed by the message.
    EXPECT_EQ(host.messages()[0], "3File either is corrupted or contains invalid data !");
}

TEST(ResultCode, SeverityPrefixes)
{
    EXPECT_EQ(prefixedMessage(Severity::Note, "n"), "1n");
    EXPECT_EQ(prefixedMessage(Severity::Warning, "w"), "2w");
    EXPECT_EQ(prefixedMessage(Severity::Error, "e"), "3e");
    EXPECT_EQ(severityOfEntry("1x"), Severity::Note);
    EXPECT_EQ(severityOfEntry("2x"), Severity::Warning);
    EXPECT_EQ(severityOfEntry("9x"), Severity::Error);
    // An unknown digit or an empty entry is treated as an Error.
    EXPECT_EQ(severityOfEntry(""), Severity::Error);
}

} // namespace
} // namespace quill
