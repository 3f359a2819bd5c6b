/*
 * Paints the tool's label and a message or prompt, and keeps the value box beside them up to date.
 * The box is a child widget that StatusBar creates and places on each resize; painting then
 * measures its text room from the box's left edge. refreshStatusBar asks for the repaint and sets
 * the box's text itself, since the panel does not paint the box.
 */
#include "win/status_bar.h"

#include "editor/editor.h"
#include "win/app.h"
#include "win/dpi.h"
#include "win/panel.h"
#include "win/text.h"
#include "win/value_box.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace win {

namespace {

class StatusBar : public PanelWidget {
 public:
  explicit StatusBar(QWidget* parent) : PanelWidget(parent, "NorvaleStatus") {
    App::valueBox = new ValueBox(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = scaled(150);
    const int h = scaled(22);
    App::valueBox->setGeometry(width() - w - scaled(8), (height() - h) / 2, w, h);
    update();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), buttonFaceColour());
    if (!App::editor || !App::valueBox) return;
    const nv::Editor& editor = *App::editor;
    painter.setFont(App::font);
    const int labelRight = App::valueBox->geometry().left() - scaled(8);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    int labelWidth = 0;
    const QString label = editor.activeTool ? widen(editor.activeTool->label) : QString();
    if (!label.isEmpty()) {
      painter.setPen(buttonTextColour());
      painter.drawText(edgeRect(0, 0, labelRight, height()), Qt::AlignRight | flags, label);
      labelWidth = painter.fontMetrics().horizontalAdvance(label);
    }
    const bool message = !editor.message.empty();
    QString text = widen(message ? editor.message : editor.activeTool ? editor.activeTool->prompt : "");
    const QRect room = edgeRect(scaled(10), 0, labelRight - labelWidth - scaled(8), height());
    // In a narrow window the label can leave a negative width, which is taken as 0 for the
    // shortening.
    text = painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room.width()));
    painter.setPen(message ? kErrorRed : greyTextColour());
    painter.drawText(room, Qt::AlignLeft | flags, text);
  }
};

}  // namespace

QWidget* createStatusBar(QWidget* parent) { return new StatusBar(parent); }

void refreshStatusBar() {
  if (App::statusBar) App::statusBar->update();
  QLineEdit* box = App::valueBox;
  if (!box || !App::editor) return;
  if (!box->hasFocus()) {
    const nv::Editor& editor = *App::editor;
    // Typed text wins over the live value. Without an active tool the typed text is used even when
    // it is empty, so the null tool is not dereferenced.
    const std::string& live =
        !editor.typedText.empty() || !editor.activeTool ? editor.typedText : editor.activeTool->valueText;
    const QString shown = widen(live);
    if (box->text() != shown) box->setText(shown);
  }
  updateValueBoxColour(*box);
}

}  // namespace win
