// What keeps the window working when memory runs short. Qt allocates as it
// builds, lists and draws a dialog, and parts of it cannot recover from a
// refused allocation, or wait for a thread that could not start; under an
// address-space limit the program may reach the limit while the user
// models, and must still let them save.
#pragma once

namespace win {

// Starts every thread of Qt's global thread pool now and keeps them for the
// program's life. Qt's painter shares large fills out to that pool and waits
// for them; a thread the pool fails to start (no room for its stack) would
// leave the window waiting for good, and the pool ends idle threads after
// 30 s, so it would start them again at any moment. With its threads kept,
// the pool never starts another. Their stacks are small, since they are
// kept. Call once, before the first window shows.
void keepPaintingThreads();

// 32 MiB of address space set aside at start-up (no memory, only room in
// the address space) and handed back while a dialog is open or the view
// paints, so that the dialog, and the GL driver compiling the shader of a
// kind of drawing it meets for the first time (a tool's preview), have the
// room they need even when modeling has used up the rest. Mesa's software
// driver ends the program when it finds no room for the compiled code.
void setRoomAside();

// Holds the set-aside room open for the dialog or the painting of its
// lifetime; nested ones share it. Once the last one ends the room is set
// aside again, or, when memory is still short, at the end of a later one.
class SetAsideRoom {
 public:
  SetAsideRoom();
  ~SetAsideRoom();
  SetAsideRoom(const SetAsideRoom&) = delete;
  SetAsideRoom& operator=(const SetAsideRoom&) = delete;
};

}  // namespace win
