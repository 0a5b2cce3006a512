/* Asks an X11 window to close, as a window manager's close button does: sends it
 * WM_PROTOCOLS/WM_DELETE_WINDOW rather than destroying it, so the program runs its
 * own close path and its exit status means something.
 *   close-window WINDOW_ID        (decimal or 0x-prefixed hex, as xdotool prints)
 * Exit status: 0 sent, 1 bad usage or no display, 2 the window does not take the request. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

static int accepts_delete(Display *dpy, Window win, Atom wm_delete) {
  Atom *protocols = NULL;
  int count = 0;
  int found = 0;
  if (XGetWMProtocols(dpy, win, &protocols, &count)) {
    for (int i = 0; i < count; i++) found |= protocols[i] == wm_delete;
    XFree(protocols);
  }
  return found;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 1;
  }
  char *end = NULL;
  Window win = (Window)strtoul(argv[1], &end, 0);
  if (*argv[1] == '\0' || *end != '\0') {
    fprintf(stderr, "close-window: not a window id: %s\n", argv[1]);
    return 1;
  }
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "close-window: cannot open display\n");
    return 1;
  }
  Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  if (!accepts_delete(dpy, win, wm_delete)) {
    fprintf(stderr, "close-window: window 0x%lx does not take WM_DELETE_WINDOW\n", win);
    XCloseDisplay(dpy);
    return 2;
  }
  XEvent ev = {0};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = wm_protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)wm_delete;
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, win, False, NoEventMask, &ev);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return 0;
}
