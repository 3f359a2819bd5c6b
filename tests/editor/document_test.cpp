#include "command_fixtures.h"
#include "support/failing_allocations.h"
#include "support/state_text.h"
#include "editor/export_file.h"
#include "heap/refusals.h"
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

// Memory refused at each allocation of an open in turn (that one only, or
// that and every later one), by operator new or by the C library's malloc
// family, which Open CASCADE's Booleans and fillets take their memory from
// and whose refusal they may report as an ordinary failure: the open either
// throws std::bad_alloc and leaves the old document whole (its steps,
// states, errors, hidden sets, undo, name, unsaved flag and the step a
// typed value edits) or gives the very document an open with memory to
// spare gives, with the same bodies and no step error a clean open has not.
TEST_F(Document, ALoadThatRunsOutOfMemoryChangesNothing) {
  nvtest::FakeHost other;
  // A cylinder whose top edge is rounded and whose bottom face is pulled
  // down, joined to it by a Boolean: small, and yet the fillet and the
  // Boolean run through Open CASCADE's allocations.
  nv::Editor source(other);
  source.model.addFeature(nvtest::sketchStep(1, {nvtest::circle(1, 0, 0, 5)}));
  source.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(source.scene(), 1), 10));
  source.model.addFeature(nvtest::blend(3, nv::kFillet, {nvtest::edgeRef(source.scene(), 2, {5, 0, 10})}, 1));
  source.model.addFeature(nvtest::pushPull(4, nvtest::faceRef(source.scene(), 2, {0, 0, -1}), 3));
  ASSERT_TRUE(source.model.errors.empty());
  const std::string file = nv::saveModel(9, source.model.features, {2}, {1});
  auto document = [](const nv::Editor& e) {
    return nv::saveModel(e.model, e.hiddenBodies, e.hiddenSketches);
  };
  std::string loaded;
  {
    nv::Editor clean(other);
    clean.load(file);
    ASSERT_EQ(document(clean), file);
    ASSERT_TRUE(clean.model.errors.empty());
    loaded = nvtest::describe(clean.model);
  }

  using nvtest::FailingAllocations;
  for (const auto kind : {FailingAllocations::kOperatorNew, FailingAllocations::kMallocFamily}) {
    if (kind == FailingAllocations::kMallocFamily && !heap::countsRefusals()) continue;  // a sanitizer's heap
    for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
      SCOPED_TRACE(std::string(kind == FailingAllocations::kOperatorNew ? "operator new" : "malloc family") +
                   (refused == FailingAllocations::kOnlyThatOne ? ", that one only" : ", that one and every later"));
      // The old document has a step that failed, whose error must stay.
      nvtest::FakeHost host;
      nv::Editor old(host);
      nvtest::twoCubes(old, 1);
      old.model.addFeature(nvtest::pushPull(5, nv::ShapeRef{42, true, "gone", {}, {}}, 5));
      old.hiddenSketches = {1};
      old.pushUndo();
      old.path = "part";
      old.currentStep = 2;
      old.lastDistance = 10;
      const std::string before = document(old);
      const nv::Model kept = old.model;
      auto outcome = [&](bool outOfMemory) -> std::string {
        if (!outOfMemory) {
          if (document(old) != file) return "the open gave another document";
          if (nvtest::describe(old.model) != loaded) return "the open built another model:\n" + nvtest::describe(old.model);
          if (!old.undoStack.empty() || old.dirty) return "the open kept the old undo or unsaved flag";
          return "";
        }
        if (document(old) != before) return "the old document changed";
        if (old.model.nextId != kept.nextId || old.model.errors != kept.errors) return "the old ids or errors changed";
        if (old.model.states.size() != kept.states.size()) return "the old states changed";
        for (size_t k = 0; k < kept.states.size(); ++k) {
          if (!old.model.states[k].bodies.sharesRootWith(kept.states[k].bodies) ||
              !old.model.states[k].sketches.sharesRootWith(kept.states[k].sketches))
            return "old state " + std::to_string(k) + " was rebuilt";
        }
        if (old.undoStack.size() != 1 || old.path != "part" || !old.dirty || old.currentStep != 2 ||
            old.lastDistance != 10)
          return "the old undo, name, unsaved flag or typed-value step changed";
        return "";
      };
      const nvtest::RefusalSweep sweep = nvtest::refuseEachInTurn(refused, kind, [&] { old.load(file); }, outcome);
      EXPECT_EQ(sweep.wrong, 0) << sweep.firstWrong;
      EXPECT_GT(sweep.outOfMemory, sweep.tried / 2);
    }
  }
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
// and every later one): the export throws std::bad_alloc or warns, leaving
// no file, or writes the very file an export with memory to spare writes and
// reports it, never a cube meshed to less or to nothing, and never a whole
// file with std::bad_alloc after it.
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
          // A file that stands is reported as written, and only so.
          ASSERT_EQ(bytes, whole);
          ASSERT_FALSE(outOfMemory) << "a whole file reported as not written";
          ASSERT_TRUE(host.warnings.empty());
          ASSERT_EQ(editor.message, "Exported " + name);
        } else {
          ASSERT_TRUE(editor.message.empty());
          ASSERT_TRUE(outOfMemory || !host.warnings.empty());
          ++failed;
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
