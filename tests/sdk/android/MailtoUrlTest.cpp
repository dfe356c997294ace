/*
 * Checks that PercentEncode and BuildMailtoUrl turn free text into a mailto URL whose address,
 * subject and body stay separate. The tables pair an input with its exact output, and a failing
 * row prints its text or expected result so that it can be found.
 */
#include "sdk/android/MailtoUrl.h"

#include <gtest/gtest.h>

namespace sdk::android {
namespace {

TEST(MailtoUrl, EveryReservedOrUnsafeByteIsEncoded) {
    struct Case {
        const char* Text;
        const char* Encoded;
    };
    // Encoding works on bytes, not characters: the two UTF-8 bytes of the accented e give %C3%A9
    // and the three of the star give %E2%98%85.
    const Case cases[] = {
        {"plain-Text_1.2~", "plain-Text_1.2~"},
        {"a b", "a%20b"},
        {"a&b=c", "a%26b%3Dc"},
        {"why?#top", "why%3F%23top"},
        {"100%", "100%25"},
        {"1+1", "1%2B1"},
        {"line\nnext", "line%0Anext"},
        {"caf\xC3\xA9 \xE2\x98\x85", "caf%C3%A9%20%E2%98%85"},
        {"Zolvane (TicketId: T10000001)", "Zolvane%20%28TicketId%3A%20T10000001%29"},
        {"zolvane.support@corvellan.com", "zolvane.support%40corvellan.com"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncode(c.Text), c.Encoded) << c.Text;
    }
}

TEST(MailtoUrl, PartsCannotLeakIntoEachOther) {
    // A subject with "&body=" or an address with "?cc=" must stay inside its own field.
    EXPECT_EQ(BuildMailtoUrl("a@b.example?cc=evil@x.example", "Hi&body=fake", "text"),
              "mailto:a%40b.example%3Fcc%3Devil%40x.example?subject=Hi%26body%3Dfake&body=text");
}

TEST(MailtoUrl, BodyLineBreaksBecomeCrLf) {
    struct Case {
        const char* Body;
        const char* Encoded;
    };
    // A CR LF pair counts as one break, so "\n\r\n" is a lone LF and then a pair: two times
    // %0D%0A, not three.
    const Case cases[] = {
        {"one\ntwo", "one%0D%0Atwo"},
        {"one\r\ntwo", "one%0D%0Atwo"},
        {"one\rtwo", "one%0D%0Atwo"},
        {"good game\n\n\n1-12.5-4\n", "good%20game%0D%0A%0D%0A%0D%0A1-12.5-4%0D%0A"},
        {"\n\r\n", "%0D%0A%0D%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildMailtoUrl("s@x.example", "S", c.Body),
                  std::string("mailto:s%40x.example?subject=S&body=") + c.Encoded)
            << c.Encoded;
    }
}

}  // namespace
}  // namespace sdk::android
