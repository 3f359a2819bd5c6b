#include "update/base64.h"

#include <gtest/gtest.h>

namespace {

struct Base64Case {
  const char* text;
  std::string bytes;
};

std::string allBytes() {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  return all;
}

TEST(Base64, DecodesSkippingStrayBytesAndDroppingLeftoverBits) {
  const Base64Case cases[] = {
      Base64Case{"", ""}, Base64Case{"TWFu", "Man"}, Base64Case{"TWE=", "Ma"}, Base64Case{"TQ==", "M"},
      // padding is skipped like any other stray byte, so its absence changes nothing
      Base64Case{"TWE", "Ma"}, Base64Case{"TQ", "M"},
      // line breaks, spaces and junk inside are skipped
      Base64Case{"TW\r\nF u\t-*.", "Man"}, Base64Case{"T=W=F=u", "Man"},
      // all 64 characters, "+" and "/" included
      Base64Case{"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0"
                 "+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9"
                 "fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb"
                 "6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==",
                 allBytes()},
      // a single character holds six bits: not a byte, dropped; seven characters give five bytes
      Base64Case{"T", ""}, Base64Case{"TWFuTWF", "ManMa"}};
  for (const Base64Case& c : cases) EXPECT_EQ(nv::base64Decode(c.text), c.bytes) << c.text;
}

}  // namespace
