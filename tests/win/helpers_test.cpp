/*
 * Checks small helpers that need no window: conversion between UTF-8 and QString, environment
 * values, pixel scaling and file stems. The tests do not depend on each other, but the environment
 * and the scale override belong to the whole process, so the tests that set them also put them
 * back.
 */
#include "win/document.h"
#include "win/dpi.h"
#include "win/environment.h"
#include "win/text.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextTest, WidenAndNarrowKeepEmbeddedZerosAndNonBmpCharacters) {
  // The length is given because a plain literal would end at the NUL: 3 single bytes, 2 for é and
  // 4 for the bolt make 9.
  const std::string text("a\0b\xC3\xA9\xF0\x9F\x94\xA9", 9);
  const QString wide = win::widen(text);
  ASSERT_EQ(wide.size(), 6);  // a, NUL, b, é, and the bolt as a surrogate pair
  EXPECT_EQ(wide.at(1), QChar(0));
  EXPECT_EQ(wide.mid(4).toUcs4().at(0), 0x1F529u);
  EXPECT_EQ(win::narrow(wide), text);
  EXPECT_TRUE(win::widen("").isEmpty());
  EXPECT_TRUE(win::narrow(QString()).empty());
}

TEST(TextTest, MalformedTextBecomesReplacementCharacters) {
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  EXPECT_EQ(win::widen("a\xFF" "b"), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
  QString lone("x");
  lone.append(QChar(0xD800));
  EXPECT_EQ(win::narrow(lone), "x\xEF\xBF\xBD");
}

TEST(EnvironmentTest, OnlyValuesOfOneTo2047CharactersCount) {
  const char* name = "NORVALE_TEST_VALUE";
  qputenv(name, QByteArray(2047, 'x'));
  EXPECT_EQ(win::environmentValue(name).size(), 2047u);
  qputenv(name, QByteArray(2048, 'x'));
  EXPECT_EQ(win::environmentValue(name), "");
  qputenv(name, "");
  EXPECT_EQ(win::environmentValue(name), "");
  // Counted in UTF-16 characters, not bytes: 2047 two-byte characters still count.
  QString accents(2047, QChar(0xE9));
  qputenv(name, accents.toUtf8());
  // The result is UTF-8, so 2047 characters of two bytes each have a size of 4094.
  EXPECT_EQ(win::environmentValue(name).size(), 4094u);
  qunsetenv(name);
  EXPECT_EQ(win::environmentValue(name), "");
}

TEST(DpiTest, ScaledRoundsHalvesAwayFromZero) {
  struct Case {
    float scale;
    int in;
    int out;
  };
  // The scales are exact in binary, so the halves are real ones: 1.25 x 2 = 2.5 gives 3, and 1.5 x
  // -3 = -4.5 gives -5. Rounding halves to even would give 2 and -4.
  const Case cases[] = {{1.0f, 40, 40}, {1.25f, 40, 50}, {1.25f, 2, 3}, {1.25f, 1, 1},
                        {1.5f, 1, 2},   {1.5f, 3, 5},    {1.5f, 28, 42}, {1.5f, -3, -5}};
  for (const Case& c : cases) {
    win::setDpiScaleOverride(c.scale);
    EXPECT_EQ(win::scaled(c.in), c.out) << c.scale << " x " << c.in;
  }
  win::setDpiScaleOverride(0);
}

TEST(DocumentTest, FileStemDropsFolderAndLastExtension) {
  // Both kinds of slash end a folder, and a dot in a folder's name is not an extension: v1.2/part
  // gives part.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/bracket.final.norvale", "bracket.final"},
      {"/home/ann/v1.2/part", "part"},
      {"C:\\models\\v1.2\\hinge.norvale", "hinge"},
      {"plate", "plate"},
      {"/home/ann/.norvale", ""},
      {"/home/ann/part.", "part"},
      {"", ""},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(win::fileStem(path), stem) << path;
}

}  // namespace
