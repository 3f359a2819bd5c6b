#include "command_fixtures.h"
#include "support/failing_allocations.h"
#include "support/state_text.h"
#include "editor/export_file.h"
#include "model/file_io.h"
#include "model/model_file.h"
#include "run_command.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Document : nvtest::EditorTest {
  std::string saved() const {
    return nv::saveModel(editor.model, editor.hiddenBodies, editor.hiddenSketches);
  }
};

TEST_F(Document, ABadFileLeavesTheEditorAsItWas) {
  nvtest::box(editor);
  editor.hiddenSketches = {1};
  editor.pushUndo();
  editor.path = "part";
  const std::string before = saved();
  for (const char* text : {"{", "[1, 2]", "{\"features\": 3}"}) {
    EXPECT_THROW(editor.load(text), std::runtime_error) << text;
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(editor.undoStack.size(), 1u);
    EXPECT_TRUE(editor.dirty);
    EXPECT_EQ(editor.path, "part");
  }
}

TEST_F(Document, LoadReplacesModelHiddenSetsAndHistory) {
  nvtest::FakeHost other;
  nv::Editor source(other);
  nvtest::box(source);
  const std::string file = nv::saveModel(3, source.model.features, {2}, {});

  nvtest::twoCubes(editor, 1);
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  editor.pushUndo();
  editor.redoStack.push_back({});
  editor.selection = {whole(2)};
  spy.forget();
  editor.load(file);
  EXPECT_EQ(saved(), file);
  EXPECT_EQ(editor.hiddenBodies, (std::set<int>{2}));
  EXPECT_TRUE(editor.undoStack.empty() && editor.redoStack.empty());
  EXPECT_TRUE(editor.selection.empty());
  EXPECT_FALSE(editor.dirty);
  EXPECT_EQ(spy.calls.front(), "cancel");
  ASSERT_NE(editor.scene().bodyAt(2), nullptr);
}

// Memory refused at any allocation of an open (that one only, or that and
// every later one): the open either throws std::bad_alloc and leaves the old
// document whole (its steps, states, errors, hidden sets, undo, name,
// unsaved flag and the step a typed value edits) or gives the very document
// an open with memory to spare gives.
TEST_F(Document, ALoadThatRunsOutOfMemoryChangesNothing) {
  nvtest::FakeHost other;
  nv::Editor source(other);
  nvtest::boxWithCylinder(source);
  const std::string file = nv::saveModel(9, source.model.features, {2}, {3});
  // The old document has a step that failed, whose error must stay.
  auto leftByTheUser = [](nv::Editor& old) {
    nvtest::twoCubes(old, 1);
    old.model.addFeature(nvtest::pushPull(5, nv::ShapeRef{42, true, "gone", {}, {}}, 5));
    old.hiddenSketches = {1};
    old.pushUndo();
    old.path = "part";
    old.currentStep = 2;
    old.lastDistance = 10;
  };
  auto document = [](const nv::Editor& e) {
    return nv::saveModel(e.model, e.hiddenBodies, e.hiddenSketches);
  };

  long made = 0;
  std::string loaded;
  {
    nv::Editor clean(other);
    leftByTheUser(clean);
    const long start = nvtest::allocationCount();
    clean.load(file);
    made = nvtest::allocationCount() - start;
    ASSERT_EQ(document(clean), file);
    ASSERT_TRUE(clean.model.errors.empty());
    loaded = nvtest::describe(clean.model);
  }

  int threw = 0;
  using nvtest::FailingAllocations;
  for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
    for (long allowed = 0; allowed <= made; ++allowed) {
      SCOPED_TRACE("refused from allocation " + std::to_string(allowed) +
                   (refused == FailingAllocations::kOnlyThatOne ? " only" : " on"));
      nvtest::FakeHost host;
      nv::Editor old(host);
      leftByTheUser(old);
      const std::string before = document(old);
      const nv::Model kept = old.model;
      const bool outOfMemory = nvtest::runsOutOfMemory(allowed, refused, [&] { old.load(file); });
      if (!outOfMemory) {
        ASSERT_EQ(document(old), file);
        ASSERT_EQ(nvtest::describe(old.model), loaded);
        ASSERT_TRUE(old.undoStack.empty());
        ASSERT_FALSE(old.dirty);
        continue;
      }
      ++threw;
      ASSERT_EQ(document(old), before);
      ASSERT_EQ(old.model.nextId, kept.nextId);
      ASSERT_EQ(old.model.errors, kept.errors);
      ASSERT_EQ(old.model.states.size(), kept.states.size());
      for (size_t k = 0; k < kept.states.size(); ++k) {
        ASSERT_TRUE(old.model.states[k].bodies.sharesRootWith(kept.states[k].bodies)) << k;
        ASSERT_TRUE(old.model.states[k].sketches.sharesRootWith(kept.states[k].sketches)) << k;
      }
      ASSERT_EQ(old.undoStack.size(), 1u);
      ASSERT_EQ(old.path, "part");
      ASSERT_TRUE(old.dirty);
      ASSERT_EQ(old.currentStep, 2);
      ASSERT_EQ(old.lastDistance, 10);
    }
  }
  EXPECT_GT(threw, made);
}

// A typed value after opening or clearing edits nothing of the new model,
// even where a step there carries the id of the one edited last.
TEST_F(Document, LoadAndClearForgetTheStepATypedValueEdits) {
  nvtest::FakeHost other;
  nv::Editor source(other);
  nvtest::box(source);  // push/pull step 2 of 20
  const std::string file = nv::saveModel(3, source.model.features, {}, {});
  for (const bool clear : {false, true}) {
    nvtest::box(editor);
    // As right after the user pushed step 2 up by 20.
    editor.currentStep = 2;
    editor.lastDistance = 20;
    editor.setTool(6);  // Push/Pull, nothing picked
    clear ? editor.clear() : editor.load(file);
    EXPECT_FALSE(editor.currentStep);
    EXPECT_FALSE(editor.lastDistance);
    const std::string before = saved();
    editor.typedValue("7");
    EXPECT_EQ(saved(), before) << (clear ? "clear" : "load");
    editor.model.setFeatures({});
  }
}

TEST_F(Document, LoadTakesTheFilesNextIdRaisedPastItsSteps) {
  nvtest::FakeHost other;
  nv::Editor source(other);
  nvtest::box(source);  // steps 1 and 2
  const std::pair<int, int> cases[] = {{5, 5}, {1, 3}, {3, 3}};
  for (const auto& [inFile, next] : cases) {
    editor.model.nextId = 50;
    editor.load(nv::saveModel(inFile, source.model.features, {}, {}));
    EXPECT_EQ(editor.model.nextId, next) << inFile;
  }
}

TEST_F(Document, ClearKeepsStepIdsGoing) {
  nvtest::box(editor);
  editor.model.nextId = 3;
  editor.hiddenBodies = {2};
  editor.path = "part";
  editor.pushUndo();
  editor.clear();
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_TRUE(editor.hiddenBodies.empty());
  EXPECT_TRUE(editor.undoStack.empty());
  EXPECT_TRUE(editor.path.empty());
  EXPECT_FALSE(editor.dirty);
  EXPECT_EQ(editor.model.nextId, 3);
}

// Three cubes: bodies 2, 4 and 6.
struct Export : Document {
  nvtest::TempFolder folder;
  void threeCubes() {
    nvtest::cubeAt(editor, 1, 0, 0);
    nvtest::cubeAt(editor, 3, 20, 0);
    nvtest::cubeAt(editor, 5, 40, 0);
  }
};

TEST_F(Export, MessagesTellWhatWasWritten) {
  struct Case {
    const char* name;
    bool cubes;
    std::set<int> hidden;
    bool as3mf;
    std::vector<int> ids;
    const char* file;  // under the folder; "" when no dialog is expected
    const char* message;
  };
  const Case cases[] = {
      {"all hidden", true, {2, 4, 6}, true, {}, "",
       "Every solid is hidden. Unhide All (Edit menu) to export them."},
      {"no solid", false, {}, true, {}, "", "There is no solid to export. Push/pull a shape first."},
      {"2 of 3 from the menu", true, {4}, false, {}, "parts.stl",
       "Exported parts.stl: 2 of 3 objects (hidden ones left out)"},
      {"1 of 3 from the context menu", true, {}, true, {4}, "one.3mf", "Exported one.3mf: 1 of 3 objects"},
      {"a hidden body named by the menu", true, {4}, true, {4}, "one.3mf",
       "Exported one.3mf: 1 of 3 objects"},
      {"all", true, {}, true, {}, "all.3mf", "Exported all.3mf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.model.setFeatures({});
    if (c.cubes) threeCubes();
    else nvtest::rectangleSketch(editor);
    editor.hiddenBodies = c.hidden;
    host.saveRequests.clear();
    host.savePath = folder.path() + "/" + c.file;
    editor.exportSolids(c.as3mf, c.ids);
    EXPECT_EQ(editor.message, c.message);
    EXPECT_EQ(host.saveRequests.size(), *c.file ? 1u : 0u);
    std::string bytes;
    if (*c.file) {
      EXPECT_TRUE(nv::readFile(host.savePath, bytes));
    }
  }
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(Export, TheDialogProposesTheDocumentName) {
  threeCubes();
  host.savePath = "";
  editor.exportSolids(true, {});
  editor.path = "bracket";
  editor.exportSolids(false, {});
  EXPECT_EQ(host.saveRequests, (std::vector<std::string>{"Untitled.3mf|3mf", "bracket.stl|stl"}));
  // A cancelled dialog says nothing.
  EXPECT_TRUE(editor.message.empty());
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(Export, AWriteThatFailsWarns) {
  threeCubes();
  host.savePath = folder.path() + "/missing/parts.stl";
  editor.exportSolids(false, {});
  EXPECT_EQ(host.warnings, (std::vector<std::string>{"Could not write " + host.savePath}));
  EXPECT_TRUE(editor.message.empty());
}

// Memory refused at any allocation of an export (that one only, or that
// and every later one): the export throws std::bad_alloc or warns, or
// reports the very file an export with memory to spare writes. A file it
// leaves is that file, never a cube meshed to less or to nothing; one that
// warns leaves none.
TEST_F(Export, AnExportThatRunsOutOfMemoryWritesTheWholeFileOrNone) {
  nvtest::cubeAt(editor, 1, 0, 0);
  using nvtest::FailingAllocations;
  for (const bool as3mf : {false, true}) {
    const std::string name = as3mf ? "cube.3mf" : "cube.stl";
    SCOPED_TRACE(name);
    host.savePath = folder.path() + "/" + name;
    const long start = nvtest::allocationCount();
    editor.exportSolids(as3mf, {});
    const long made = nvtest::allocationCount() - start;
    std::string whole, bytes;
    ASSERT_TRUE(nv::readFile(host.savePath, whole));
    int failed = 0;
    for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
      for (long allowed = 0; allowed <= made; ++allowed) {
        SCOPED_TRACE("refused from allocation " + std::to_string(allowed) +
                     (refused == FailingAllocations::kOnlyThatOne ? " only" : " on"));
        std::remove(host.savePath.c_str());
        editor.message.clear();
        host.warnings.clear();
        const bool outOfMemory = nvtest::runsOutOfMemory(allowed, refused, [&] { editor.exportSolids(as3mf, {}); });
        ASSERT_FALSE(nv::readFile(host.savePath + ".tmp", bytes));
        const bool written = nv::readFile(host.savePath, bytes);
        if (written) {
          ASSERT_EQ(bytes, whole);
        } else {
          ASSERT_TRUE(editor.message.empty());
        }
        if (!host.warnings.empty()) {
          ASSERT_FALSE(written);
        }
        if (outOfMemory || !host.warnings.empty()) {
          ++failed;
        } else {
          ASSERT_TRUE(written);
          ASSERT_EQ(editor.message, "Exported " + name);
        }
      }
    }
    EXPECT_GT(failed, made);
  }
}

// The 3MF writer refuses a package beyond the ZIP limits with a text for
// the user: that text is the warning, and no file is left behind.
TEST(ExportFile, ABuilderThatRefusesWritesNothing) {
  nvtest::TempFolder folder;
  const std::string target = folder.path() + "/big.3mf";
  const std::optional<std::string> failure = nv::writeExport(target, [](const std::string&) -> bool {
    throw std::runtime_error("The package is too large for a ZIP file (4 GiB or more).");
  });
  EXPECT_EQ(failure, "The package is too large for a ZIP file (4 GiB or more).");
  std::string bytes;
  EXPECT_FALSE(nv::readFile(target, bytes));
  EXPECT_FALSE(nv::readFile(target + ".tmp", bytes));
  EXPECT_EQ(nv::writeExport(target, [](const std::string& file) { return nv::writeFileAtomic(file, "solid"); }),
            std::nullopt);
  EXPECT_TRUE(nv::readFile(target, bytes));
  EXPECT_EQ(bytes, "solid");
  EXPECT_EQ(nv::fileNameOf("C:\\parts\\a.stl"), "a.stl");
  EXPECT_EQ(nv::fileNameOf("a.stl"), "a.stl");
}

TEST_F(Export, FilesReadBack) {
  nvtest::cubeAt(editor, 1, 0, 0);
  nvtest::cubeAt(editor, 3, 20, 0);
  host.savePath = folder.path() + "/cubes.stl";
  editor.exportSolids(false, {});
  std::string stl;
  ASSERT_TRUE(nv::readFile(host.savePath, stl));
  ASSERT_GE(stl.size(), 84u);
  uint32_t triangles = 0;
  std::memcpy(&triangles, stl.data() + 80, 4);
  EXPECT_EQ(triangles, 24u);
  EXPECT_EQ(stl.size(), 84u + 50u * triangles);

  if (!nvtest::haveTool("python3")) GTEST_SKIP() << "python3 is needed";
  host.savePath = folder.path() + "/cubes.3mf";
  editor.exportSolids(true, {});
  std::string script = __FILE__;
  script = script.substr(0, script.find_last_of('/')) + "/../model/check_3mf.py";
  EXPECT_EQ(nvtest::run("python3 '" + script + "' '" + host.savePath + "' 2>&1"),
            "object 1 vertices 8 triangles 12\n"
            "object 2 vertices 8 triangles 12\n"
            "items 1 2\n");
}

}  // namespace
