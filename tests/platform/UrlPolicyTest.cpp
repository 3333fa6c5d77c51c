#include <gtest/gtest.h>

#include <ostream>

#include "platform/device/UrlPolicy.h"

struct UrlCase {
    std::string url;
    bool openable;
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << (c.openable ? "opens " : "refuses ") << ::testing::PrintToString(c.url.substr(0, 60));
}

class UrlPolicy : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlPolicy, OpensOnlyPlainWebAddresses)
{
    EXPECT_EQ(isOpenableUrl(GetParam().url), GetParam().openable) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlPolicy,
    ::testing::Values(UrlCase{"https://play.google.com/store/apps/details?id=com.example.dots", true},
                      UrlCase{"http://example.com", true},
                      UrlCase{"HTTPS://Example.COM/Path", true},
                      UrlCase{"HtTp://example.com:8080/a#frag", true},
                      UrlCase{"https://user:pw@example.com/", true},
                      UrlCase{"http://[::1]:8000/", true},
                      UrlCase{"http://127.0.0.1/privacy.html", true},
                      UrlCase{"https://example.com?x=1", true},
                      UrlCase{"", false},
                      UrlCase{"example.com", false},
                      UrlCase{"ftp://example.com/file", false},
                      UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false},
                      UrlCase{"intent://scan/#Intent;scheme=zxing;end", false},
                      UrlCase{"market://details?id=com.example", false},
                      UrlCase{"mailto:a@example.com", false},
                      UrlCase{"https://", false},
                      UrlCase{"https:///path", false},
                      UrlCase{"https://:443/", false},
                      UrlCase{"https://user@/", false},
                      UrlCase{"http:example.com", false},
                      UrlCase{" https://example.com", false},
                      UrlCase{"https://exa mple.com", false},
                      UrlCase{"https://example.com/a b", false},
                      UrlCase{"https://example.com/\n", false},
                      UrlCase{"https://example.com/\t", false},
                      UrlCase{std::string("https://example.com/\0x", 22), false},
                      UrlCase{"https://example.com/\x7f", false},
                      UrlCase{"https://evil.com\\@good.com/", false},
                      UrlCase{"https://example.com:99999/", false},
                      UrlCase{"https://example.com:80a/", false},
                      UrlCase{"https://[::1/", false},
                      UrlCase{"https://" + std::string(9000, 'a') + ".com/", false}));

TEST(UrlPolicy, LogFormDropsCredentialsQueryAndControlCharacters)
{
    EXPECT_EQ(urlForLog("https://user:secret@example.com/a?token=abc"), "https://example.com/a...");
    EXPECT_EQ(urlForLog("https://example.com/page#top"), "https://example.com/page...");
    EXPECT_EQ(urlForLog("https://example.com/x\ny"), "https://example.com/x?y");
    EXPECT_EQ(urlForLog("ftp://me:pw@host/f"), "ftp://host/f");
    EXPECT_LE(urlForLog("https://example.com/" + std::string(1000, 'p')).size(), 200u);
}
