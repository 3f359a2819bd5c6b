// nv::Editor: the one object that holds everything the user edits and sees:
// the model history, the camera, the selection, the tools, undo and redo,
// the typed text, the status texts, the hidden sets and the fit result. It
// reaches the platform only through nv::Host. The shell and the scenario
// runner drive it through its public operations and read its members.
#pragma once

#include "editor/host.h"
#include "editor/key_event.h"
#include "editor/preview.h"
#include "editor/tool.h"
#include "editor/view.h"
#include "model/feature.h"
#include "model/model.h"
#include "model/model_state.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nv {

struct FormSpec;  // editor/form.h

struct SelectionItem {
  enum Kind { kFace = 0, kEdge = 1, kBody = 2, kSketch = 3 };
  int kind = kFace;
  int id = 0;                   // a body id, or the id of a sketch step
  bool isSketchRegion = false;  // face or edge: the owner is a sketch's region body
  int index = 0;                // face or edge: its index in the owner's body

  // The owner is a sketch (whole sketch, or a face or edge of its regions).
  bool ownerIsSketch() const { return kind == kSketch || isSketchRegion; }
  bool operator==(const SelectionItem& o) const {
    return kind == o.kind && id == o.id && isSketchRegion == o.isSketchRegion && index == o.index;
  }
  bool operator!=(const SelectionItem& o) const { return !(*this == o); }
};

struct FitResult {
  std::vector<std::shared_ptr<Body>> overlaps;  // common body of each overlapping pair
  double volume = 0;                            // their total, mm³
  std::optional<Guide> gap;                     // closest-gap line when nothing overlaps
};

// The empty state every query reads while the model has none.
const ModelState& emptyModelState();

class Editor {
 public:
  explicit Editor(Host& host);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // ---- state, in this order ----
  Model model;
  View view;
  std::vector<SelectionItem> selection;  // in selection order
  Preview preview;                       // rebuilt whole by refresh
  std::string typedText;                 // UTF-8, not yet given to the tool
  std::optional<double> lastDistance;    // signed, of the last push/pull made or edited
  std::map<int, double> lastValues;      // by step kind: fillet, bevel, shell
  std::string path;                      // file stem of the document, "" untitled
  bool dirty = false;
  std::string message;                   // status message
  std::set<int> hiddenBodies;
  std::set<int> hiddenSketches;
  std::optional<FitResult> fit;
  std::string fitMessage;
  Host* host;
  std::array<std::unique_ptr<Tool>, kToolCount> tools;  // made on first use, kept
  Tool* activeTool = nullptr;
  int activeIndex = 0;
  std::optional<int> currentStep;               // the step a typed value edits afterwards
  std::vector<std::vector<Feature>> undoStack;  // oldest first, at most kUndoLimit
  std::vector<std::vector<Feature>> redoStack;  // most recent last
  int flashSerial = 0;

  static constexpr size_t kUndoLimit = 200;
  // How long the editor's status messages stay, in seconds.
  static constexpr double kFlashSeconds = 4;

  // ---- core ----
  // Makes tool `index` (0..16) active; the same tool again abandons its input.
  void setTool(int index);
  // Rebuilds `preview` from the tool, the selection and the fit result; tells the host.
  void refresh();
  // The active tool hovers again at the mouse point, then refresh; nothing
  // while the mouse is outside the view.
  void rehover();
  // The last rebuilt state, or emptyModelState().
  const ModelState& scene() const;
  // The first selected whole body.
  std::optional<int> selectedBody() const;
  // The last sketch step of the list, suppressed or not.
  std::optional<int> lastSketch() const;
  // The box of everything visible; (-60, -60, 0)..(60, 60, 40) when nothing is.
  void modelBounds(V3& min, V3& max) const;
  // Half the diagonal of modelBounds, at least 50.
  double sceneRadius() const;
  // A snapshot of the step list before a change: redo emptied, dirty set.
  // Memory running out leaves the stacks and the flag as they were.
  void pushUndo();
  // The model-change callback: selection and fit result dropped, re-hover,
  // refresh, history changed.
  void clearSelection();
  // Drops the fit result and, while it is still shown, its message.
  void clearFitResult();

  // ---- history commands ----
  // Each command that changes the step list (a new, changed, deleted or
  // suppressed step, undo, redo) is all or nothing: when memory runs out on
  // the way (std::bad_alloc), the steps, the undo and redo stacks and the
  // unsaved flag stay as they were. The model's change callback runs once
  // the history matches the new list; memory running out there leaves the
  // command done.
  // The model's next step id, incremented: every new step takes its id here.
  // None (with a message) when the next id is the largest int, as a file may
  // carry it, so that taking it would leave no id after it.
  std::optional<int> takeStepId();
  // Adds a new step. A step holding a number that is not finite is refused
  // with a beep; the answer says whether the step went in.
  bool commitFeature(const Feature& step);
  // A status message, cleared after `seconds` when seconds > 0.
  void flash(const std::string& text, double seconds);
  // Replaces the step with the same id; refused like commitFeature.
  bool updateFeature(const Feature& step);
  void deleteStep(int id);
  // Whole-list undo and redo; the active tool is cancelled first. Beep when empty.
  void undo();
  void redo();
  // Builds a drawn item in the plane it is given, with the shape id it is given.
  using ShapeBuilder = std::function<Shape2D(const Plane&, int)>;
  // Joins the item to a sketch step (the one named, or the last one when it
  // lies on the same plane and attach owner) or starts a new sketch step.
  void addSketchShape(const Plane& plane, const std::optional<ShapeRef>& attach,
                      std::optional<int> sketchId, const ShapeBuilder& builder);
  // A typed value for the current step when it has `kind`; false otherwise or
  // when the value is not finite.
  bool setLiveValue(int kind, double value);
  // The current step's amount when it has `kind`, else "".
  std::string liveValueText(int kind) const;
  // Removes the drawn item the edge of a sketch's region body comes from;
  // a polyline is split at that segment.
  void eraseSketchLine(int sketchId, int edgeIndex);
  // Adds a step that deletes a body or a sketch.
  void deleteBody(int id, bool isSketch);

  // ---- selection and hiding ----
  // The owner of every selection entry, each once, in selection order.
  void selectedIds(std::vector<int>& bodies, std::vector<int>& sketches) const;
  // Delete or Backspace with nothing typed: selected bodies and sketches
  // become delete steps; a selected sketch edge erases its line and ends it.
  void deleteSelection();
  // Hidden ids that still name a body or a built sketch.
  int hiddenCount() const;
  void hide(const std::vector<int>& bodies, const std::vector<int>& sketches);
  // Shows the given objects and hides every other one.
  void isolate(const std::vector<int>& bodies, const std::vector<int>& sketches);
  void hideSelection();
  void isolateSelection();
  void unhideAll();

  // ---- fit check ----
  // Checks `ids`, else the selected bodies, else every visible solid, for
  // overlaps and the closest gap; the result stays until the next change.
  void checkFit(const std::vector<int>& ids);

  // ---- input ----
  void mouseMove(const MouseEvent& event);
  void mouseDown(const MouseEvent& event);
  void mouseDrag(const MouseEvent& event);
  void mouseUp(const MouseEvent& event);
  void mouseLeave();
  // Memory ran out in the middle of what the user was doing: the active
  // tool starts over, its unfinished input and any press or drag dropped,
  // never committed, and the typed text is emptied. The document is left as
  // it is; the caller refreshes once memory allows.
  void abandonInput();
  // Shows the context menu for what is under the cursor.
  void rightClick(const MouseEvent& event);
  // True when the editor handled the key.
  bool keyDown(const KeyEvent& event);
  // The value box's text, confirmed with Return.
  void typedValue(const std::string& text);

  // ---- step forms (editor/form.h) ----
  // The numbers, result mode, error and suppressed flag of step `id`; the
  // empty form when there is no such step.
  FormSpec form(int id) const;
  // Applies the edited texts (one per editable row) and the result mode
  // through one updateFeature; false, changing nothing, when the step is gone
  // or no longer the one the form was made for, or a text is not a length.
  bool applyForm(int id, const FormSpec& spec, const std::vector<std::string>& texts, int result);
  void toggleSuppressed(int id);

  // ---- document ----
  // Replaces the model with a model file's text, emptying the undo and redo
  // stacks and forgetting the step a typed value would edit. All or nothing:
  // a bad file throws std::runtime_error, and memory running out (any
  // allocation refused while the file is read and rebuilt) std::bad_alloc,
  // with the editor's document as it was.
  void load(const std::string& text);
  // An empty, unchanged, untitled model; step ids continue. Memory running
  // out while the model empties leaves the document and its history as they
  // were; once it has emptied, the rest of the new document follows, and
  // memory running out while the change is told leaves it done.
  void clear();
  // Writes `ids`, or every visible solid, as 3MF or binary STL. A failure
  // is a warning and leaves no file; memory running out throws
  // std::bad_alloc, leaving no file either. Once the file is written,
  // nothing throws: its report is shown as far as memory allows.
  void exportSolids(bool as3mf, const std::vector<int>& ids);

 private:
  // Runs `change`, a change of the model that is all or nothing, as a
  // command of the history: the list before it becomes the newest undo
  // snapshot (the oldest dropped beyond kUndoLimit), the redo stack empties,
  // the document counts as changed and `current`, when given, becomes the
  // current step, all only once the change has succeeded.
  void changeSteps(const std::function<void()>& change, std::optional<int> current = std::nullopt);
  // Room in `stack` for one more snapshot, so that adding it cannot fail.
  static void makeRoomForOneMore(std::vector<std::vector<Feature>>& stack);
  // Room for the next undo snapshot, which recordUndo then adds.
  void makeRoomForUndo();
  // The undo snapshot added after makeRoomForUndo; redo emptied, dirty set.
  void recordUndo(std::vector<Feature> before) noexcept;
  // Undo and redo: the last snapshot of `from` becomes the step list, the
  // current list goes onto `to`.
  void swapHistory(std::vector<std::vector<Feature>>& from, std::vector<std::vector<Feature>>& to);
  // A step that may go in: every number finite; otherwise a beep.
  bool acceptable(const Feature& step);
  // Shows `message` as it stands, as flash does.
  void showMessage(double seconds);
  // Flashes the model's error for the step, when it has one.
  void flashError(int id);
  // After a change of the hidden sets: dirty, fit result dropped, refresh,
  // history changed.
  void hiddenSetChanged();
  // Return or the value box: an empty text finishes the tool's input.
  void giveTypedValue(const std::string& text);
};

}  // namespace nv
