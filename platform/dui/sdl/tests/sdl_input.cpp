/*
 * Builds native SDL mouse and window events for a window of the backend and queues them with
 * InjectEvent, so tests go through the backend's own translation. Each public function first looks
 * up the SDL window id and returns false, with nothing queued, when there is none. The events of
 * one gesture are queued in the order a user would cause them. Nothing here runs the message loop,
 * so a caller must pump before it checks the outcome.
 */
#include "platform/dui/sdl/tests/sdl_input.h"

#include <SDL.h>

namespace platform::dui::testing {

namespace {

bool WindowId(CSdlWindowBackend& backend, HWND hwnd, Uint32* id) {
  CSdlWindowBackend::Window* w = backend.Find(hwnd);
  if (w == nullptr || w->window == nullptr) return false;
  *id = SDL_GetWindowID(w->window);
  return true;
}

void Button(CSdlWindowBackend& backend, Uint32 id, POINT pt, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = id;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  // Always a single click: two quick calls of InjectLeftClick do not add up to a double click,
  // which the backend reads from a count of 2.
  e.button.clicks = 1;
  e.button.x = pt.x;
  e.button.y = pt.y;
  backend.InjectEvent(e);
}

// buttons: the SDL button mask held during the move.
void Motion(CSdlWindowBackend& backend, Uint32 id, POINT pt, Uint32 buttons) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.which = 0;
  e.motion.state = buttons;
  e.motion.x = pt.x;
  e.motion.y = pt.y;
  backend.InjectEvent(e);
}

}  // namespace

bool InjectPointerMove(CSdlWindowBackend& backend, HWND hwnd, POINT pt) {
  Uint32 id = 0;
  if (!WindowId(backend, hwnd, &id)) return false;
  Motion(backend, id, pt, 0);
  return true;
}

bool InjectLeftClick(CSdlWindowBackend& backend, HWND hwnd, POINT pt) {
  Uint32 id = 0;
  if (!WindowId(backend, hwnd, &id)) return false;
  InjectPointerMove(backend, hwnd, pt);
  Button(backend, id, pt, true);
  Button(backend, id, pt, false);
  return true;
}

bool InjectLeftButton(CSdlWindowBackend& backend, HWND hwnd, POINT pt, bool down) {
  Uint32 id = 0;
  if (!WindowId(backend, hwnd, &id)) return false;
  Button(backend, id, pt, down);
  return true;
}

bool InjectLeftDrag(CSdlWindowBackend& backend, HWND hwnd, POINT from, POINT to) {
  Uint32 id = 0;
  if (!WindowId(backend, hwnd, &id)) return false;
  Motion(backend, id, from, 0);
  Button(backend, id, from, true);
  // A stop halfway, so that the window sees a move with the button held before the last one: from
  // (10, 10) to (30, 20) it is (20, 15).
  Motion(backend, id, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, SDL_BUTTON_LMASK);
  Motion(backend, id, to, SDL_BUTTON_LMASK);
  Button(backend, id, to, false);
  return true;
}

namespace {

void WindowEvent(CSdlWindowBackend& backend, Uint32 id, Uint8 event, int data1, int data2) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  backend.InjectEvent(e);
}

}  // namespace

bool MoveAsTheSystem(CSdlWindowBackend& backend, HWND hwnd, POINT pt) {
  Uint32 id = 0;
  if (!WindowId(backend, hwnd, &id)) return false;
  // Find cannot give null here, as WindowId has just found the window.
  SDL_SetWindowPosition(backend.Find(hwnd)->window, pt.x, pt.y);
  // The system's report, which SDL may also give by itself (the second finds no change).
  WindowEvent(backend, id, SDL_WINDOWEVENT_MOVED, pt.x, pt.y);
  return true;
}

bool InjectCloseRequest(CSdlWindowBackend& backend, HWND hwnd) {
  Uint32 id = 0;
  if (!WindowId(backend, hwnd, &id)) return false;
  WindowEvent(backend, id, SDL_WINDOWEVENT_CLOSE, 0, 0);
  return true;
}

}  // namespace platform::dui::testing
