// The program's application object.
#pragma once

#include <QApplication>

namespace win {

// A QApplication whose event handling survives running out of memory: a
// std::bad_alloc that leaves an event handler (Qt's own drawing allocates
// too, and throws when the system refuses) ends what the user was doing
// instead of the program. The gesture in the view ends at once, its tool
// starting over with nothing committed. Every open modal dialog is then
// cancelled, so a save, open or export that asked for a file goes no
// further, and the user is told, once for failures until the message has
// been seen, with the out-of-memory message; a message that memory was too
// short to show is tried again later, cancelling nothing. The document stays
// as it was: everything that changes it does so whole or not at all.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace win
