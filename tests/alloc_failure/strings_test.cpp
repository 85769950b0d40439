// The string builders, widening, narrowing, the growing appends and UTF-16
// narrowing with each allocation failing in turn.
#include <string.h>
#include <wchar.h>

#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

// Holds sequences of two, three and four bytes and a stray continuation byte (80), so the builders
// meet malformed input as well as valid text.
const char kUtf8[] = "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80 bad\x80 end";
const wchar_t kWide[] = L"h\u00E9llo \u20AC \U0001F600 end";

// A call whose whole result is one block or NULL.
template <class Result, class Call, class Release>
void nullOnFailure(Call call, Release release) {
  // Works by equivalence: the result must be NULL exactly when the n-th allocation was reached.
  // The release function runs in failing runs too, so it has to accept NULL.
  exhaust([&](size_t n) {
    Result result = nullptr;
    size_t attempts = armed(n, [&] { result = call(); });
    EXPECT_EQ(result == nullptr, attempts >= n);
    release(result);
    return attempts;
  });
}

TEST(AllocationFailure, BuildersGiveNullAndReleaseWhatTheyMade) {
  for (uint32_t tag : kTextTags) {
    nullOnFailure<XML_STRING *>([&] { return xmlstringfromchar8(tag, kUtf8, strlen(kUtf8)); },
                                xmlstringfree);
    nullOnFailure<XML_STRING *>([&] { return xmlstringfromUtf8(tag, kUtf8, strlen(kUtf8)); },
                                xmlstringfree);
    nullOnFailure<XML_STRING *>([&] { return xmlstringfromwchar_t(tag, kWide, wcslen(kWide)); },
                                xmlstringfree);
    nullOnFailure<XML_STRING *>([&] { return xmlstringalloc(tag, 40); }, xmlstringfree);
    // Built while nothing is armed, so only the allocations of the copy and the widening below are
    // counted, not those of their source.
    String source(xmlstringfromUtf8(tag, kUtf8, strlen(kUtf8)));
    nullOnFailure<XML_STRING *>([&] { return xmlstrdupe(source.get()); }, xmlstringfree);
    nullOnFailure<wchar_t *>([&] { return xmlstringtowchar_t(source.get()); }, free);
  }
  nullOnFailure<XML_STRING *>(
      [&] { return xmlstringfromUtf8(XML_ENC_UTF16, kUtf8, strlen(kUtf8)); }, xmlstringfree);
  nullOnFailure<wchar_t *>([&] { return asciiTowchar(kUtf8); }, free);
  nullOnFailure<char *>([&] { return unicodeToAscii(kWide); }, free);
}

TEST(AllocationFailure, GrowingAppendsKeepTheTextOnFailure) {
  // The last argument has room for old text, new text and terminator: 3 + 4 + 1 = 8 here, and 3 +
  // 1 + 1 = 5 wide characters in the second scenario. When the append fails, pointer and text must
  // both be as before, since the caller still owns and frees that block.
  exhaust([&](size_t n) {
    char *text = strdup("abc");
    char *before = text;
    size_t attempts = armed(n, [&] { strAppend_char(&text, "defg", 8); });
    if (attempts >= n) {
      EXPECT_EQ(text, before);
      EXPECT_STREQ(text, "abc");
    } else {
      EXPECT_STREQ(text, "abcdefg");
    }
    free(text);
    return attempts;
  });
  exhaust([&](size_t n) {
    wchar_t *text = static_cast<wchar_t *>(calloc(4, sizeof(wchar_t)));
    wcscpy(text, L"abc");
    wchar_t *before = text;
    size_t attempts = armed(n, [&] { strAppend_wchar(&text, L"\u20AC", 5); });
    if (attempts >= n) {
      EXPECT_EQ(text, before);
      EXPECT_STREQ(text, L"abc");
    } else {
      EXPECT_STREQ(text, L"abc\u20AC");
    }
    free(text);
    return attempts;
  });
}

TEST(AllocationFailure, Utf16NarrowingGivesNullAndLeavesTheFlag) {
  // Little-endian units after the FF FE mark. The last two before the terminator, 3D D8 and 00 DE,
  // are the surrogates D83D and DE00, which together encode U+1F600. That one character narrows to
  // a single '?', hence "<?xml>?" below.
  char document[] = "\xFF\xFE<\0?\0x\0m\0l\0>\0=\xD8\0\xDE\0\0";
  exhaust([&](size_t n) {
    uint8_t flag = 0;
    char *text = nullptr;
    size_t attempts = armed(n, [&] { text = convertUTF16(document, &flag); });
    if (attempts >= n) {
      EXPECT_EQ(text, nullptr);
      // The flag may turn 1 only together with a result; a failed conversion leaves the caller's 0
      // in place.
      EXPECT_EQ(flag, 0);
    } else {
      EXPECT_EQ(flag, 1);
      EXPECT_STREQ(text, "<?xml>?");
      free(text);
    }
    return attempts;
  });
}

}  // namespace
}  // namespace kxtest
