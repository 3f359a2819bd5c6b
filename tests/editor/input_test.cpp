/*
 * Checks how the editor routes keys and mouse events: into the typed text, to a tool switch, to
 * the view or to the active tool. A spy tool at index 9 and the fixture's host record what reaches
 * them, and the tests compare those records in order. Typed text is the main shared state, since
 * the same key means different things when it is empty and when it is not.
 */
#include "command_fixtures.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

namespace {

using nv::KeyEvent;
using nvtest::key;

struct Input : nvtest::EditorTest {
  nvtest::SpyTool* spy = nullptr;
  Input() {
    // The records are emptied after the spy is installed, so a test can compare the whole list of
    // calls with what it caused itself.
    spy = &nvtest::installSpy(editor, 9);
    spy->forget();
    host.forget();
  }
};

TEST_F(Input, CharactersBuildValuesOrSwitchTools) {
  struct Case {
    const char* text;
    const char* typedBefore;
    bool handled;
    const char* typedAfter;
    int tool;
  };
  // With no text, m picks tool 7 and a space picks tool 0; after a digit both are plain text. The
  // degree sign and x need something typed before them. An invalid byte, two characters at once
  // and an empty string are refused and leave the text as it was.
  const Case cases[] = {
      {"2", "", true, "2", 9},        {"\"", "", true, "\"", 9},       {"m", "", true, "", 7},
      {"M", "", true, "", 7},         {"m", "1", true, "1m", 9},       {"x", "", false, "", 9},
      {"x", "10", true, "10x", 9},    {" ", "", true, "", 0},          {" ", "5", true, "5 ", 9},
      {"°", "", false, "", 9},        {"°", "45", true, "45°", 9},     {"µ", "5", false, "5", 9},
      {"\xff", "", false, "", 9},     {"\xff", "5", false, "5", 9},    {"ab", "5", false, "5", 9},
      {"", "5", false, "5", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' after '" + c.typedBefore + "'");
    // Tool and text are set again for every row, because some rows end on tool 7 or 0.
    editor.setTool(9);
    editor.typedText = c.typedBefore;
    EXPECT_EQ(editor.keyDown(key(KeyEvent::kText, c.text)), c.handled);
    EXPECT_EQ(editor.typedText, c.typedAfter);
    EXPECT_EQ(editor.activeIndex, c.tool);
  }
}

TEST_F(Input, ShiftZZoomsToTheExtentsAndCtrlKeysAreNotTheEditors) {
  nvtest::box(editor);
  const double distance = editor.view.distance;
  EXPECT_TRUE(editor.keyDown(key(KeyEvent::kText, "Z", true)));
  EXPECT_EQ(editor.activeIndex, 9);
  EXPECT_NE(editor.view.distance, distance);
  // With Ctrl held the editor reports the key as not handled and leaves the text alone, even for
  // Escape, Return and Backspace, which would otherwise act on it.
  for (int kind : {KeyEvent::kText, KeyEvent::kEscape, KeyEvent::kReturn, KeyEvent::kBackspace}) {
    editor.typedText = "5";
    EXPECT_FALSE(editor.keyDown(key(kind, "z", false, true)));
    EXPECT_EQ(editor.typedText, "5");
  }
  EXPECT_EQ(editor.activeIndex, 9);
}

TEST_F(Input, ReturnHandsTheTypedTextToTheTool) {
  editor.keyDown(key(KeyEvent::kText, "2"));
  editor.keyDown(key(KeyEvent::kText, "0"));
  EXPECT_EQ(host.count("statusChanged"), 2);
  EXPECT_TRUE(editor.keyDown(key(KeyEvent::kReturn)));
  EXPECT_TRUE(editor.typedText.empty());
  // The tool now refuses values. The first Return passes on 7, beeps and still empties the text,
  // which is why the second Return arrives as "finish" and not as another value.
  spy->acceptTyped = false;
  editor.typedText = "7";
  editor.keyDown(key(KeyEvent::kReturn));
  editor.keyDown(key(KeyEvent::kReturn));
  EXPECT_EQ(spy->calls, (std::vector<std::string>{"typedValue 20", "typedValue 7", "finish"}));
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(Input, TheValueBoxGoesStraightToTheTool) {
  // Leftover typed text must not be mixed in: the tool gets 12, not 9912, and the 99 is dropped.
  // An empty value means finish, just like Return with nothing typed.
  editor.typedText = "99";
  spy->acceptTyped = false;
  editor.typedValue("12");
  editor.typedValue("");
  EXPECT_EQ(spy->calls, (std::vector<std::string>{"typedValue 12", "finish"}));
  EXPECT_EQ(host.beeps, 1);
  EXPECT_TRUE(editor.typedText.empty());
}

TEST(TypedText, BackspaceRemovesOneWholeCharacter) {
  // In UTF-8 the degree sign takes two bytes and the euro sign three, so removing one byte would
  // leave a broken character. Two continuation bytes with no lead byte are removed together, and
  // an empty string stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"45°", "45"}, {"5µ", "5"}, {"a€", "a"}, {"12", "1"}, {"x", ""}, {"", ""}, {"\x80\x80", ""},
  };
  for (const auto& [text, left] : cases) EXPECT_EQ(nv::withoutLastCharacter(text), left) << text;
}

TEST_F(Input, BackspaceEditsTheTextOrDeletesTheSelection) {
  editor.typedText = "45°";
  EXPECT_TRUE(editor.keyDown(key(KeyEvent::kBackspace)));
  EXPECT_EQ(editor.typedText, "45");
  // Once the text is empty, Backspace turns to the selection.
  editor.typedText.clear();
  // This entry is not something Backspace can delete, so the user gets a hint, and the selection
  // is cleared all the same.
  editor.selection = {{0, 2, false, 0}};
  editor.keyDown(key(KeyEvent::kBackspace));
  EXPECT_EQ(editor.message, "Select a body (triple-click) or a sketch line to delete.");
  EXPECT_TRUE(editor.selection.empty());
}

TEST_F(Input, EscapeFirstDropsTheTypedTextThenTheToolsInput) {
  editor.typedText = "12";
  editor.selection = {whole(2)};
  // The first Escape uses itself up on the text: the selection survives and the tool hears
  // nothing. The second one reaches both.
  EXPECT_TRUE(editor.keyDown(key(KeyEvent::kEscape)));
  EXPECT_TRUE(editor.typedText.empty());
  EXPECT_EQ(editor.selection.size(), 1u);
  EXPECT_TRUE(spy->calls.empty());
  EXPECT_TRUE(editor.keyDown(key(KeyEvent::kEscape)));
  EXPECT_TRUE(editor.selection.empty());
  EXPECT_EQ(spy->calls.front(), "cancel");
}

TEST_F(Input, ArrowsLockAxes) {
  // Left is repeated to show that the editor passes on every press; it does not drop the second
  // one or turn it into an unlock.
  for (int kind : {KeyEvent::kLeft, KeyEvent::kLeft, KeyEvent::kRight, KeyEvent::kUp, KeyEvent::kDown}) {
    EXPECT_TRUE(editor.keyDown(key(kind)));
  }
  EXPECT_EQ(spy->calls, (std::vector<std::string>{"setAxisLock 1", "setAxisLock 1", "setAxisLock 0",
                                                  "setAxisLock 2", "setAxisLock none"}));
  EXPECT_FALSE(spy->axisLock);
}

TEST_F(Input, TheMouseReachesTheToolAndTheViewKeepsItsPoint) {
  nv::MouseEvent e;
  e.x = 10;
  e.y = 20;
  editor.mouseMove(e);
  e.x = 30;
  editor.mouseDown(e);
  ASSERT_TRUE(editor.view.mousePoint);
  // Still 10 from the earlier move, although the press was at 30. The drag then moves it to 40.
  EXPECT_EQ(editor.view.mousePoint->x, 10) << "a press does not move the mouse point";
  e.x = 40;
  editor.mouseDrag(e);
  EXPECT_EQ(editor.view.mousePoint->x, 40);
  editor.mouseUp(e);
  // A drag reaches the tool as a hover. The release, 10 pixels from the press, reaches it as a
  // second click.
  EXPECT_EQ(spy->calls, (std::vector<std::string>{"hover 10 20", "click 30 20 x1", "hover 40 20",
                                                  "click 40 20 x1"}));
  host.forget();
  // Leaving clears the mouse point and asks for a redraw, but the tool is not told: its record
  // stays at four calls.
  editor.mouseLeave();
  EXPECT_FALSE(editor.view.mousePoint);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"redraw"}));
  EXPECT_EQ(spy->calls.size(), 4u);
}

}  // namespace
