/* Watches a program's window from outside, through the X server only, so that every contender is
 * observed the same way and no page is instrumented.
 *
 *   paint-probe window PID TIMEOUT_MS
 *       waits until PID maps a toplevel window; prints "X Y WIDTH HEIGHT".
 *   paint-probe wait PID TIMEOUT_MS TOLERANCE  RX RY RGB  CX CY RGB
 *       waits until the pixel RX,RY from the window's bottom-right corner shows the first colour and
 *       the pixel CX,CY from the window's centre shows the second; prints the CLOCK_MONOTONIC time
 *       in nanoseconds at which both were seen.
 *   paint-probe scan PID X TOLERANCE RGB
 *       prints the first row from the window's top whose pixel at column X shows the colour.
 *
 * Colours are written rrggbb. Exit status 2 on a timeout or a missing window. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define POLL_NS 2000000L

typedef struct {
  int x, y, width, height;
} Rect;

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void pause_poll(void) {
  struct timespec ts = {0, POLL_NS};
  nanosleep(&ts, NULL);
}

static int ignore_errors(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  return 0;
}

static long window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) == Success &&
      data != NULL) {
    if (count == 1 && format == 32) pid = (long)*(unsigned long*)data;
    XFree(data);
  }
  return pid;
}

/* The largest viewable toplevel of PID. Without a window manager toplevels are children of the root. */
static int find_window(Display* display, long pid, Rect* rect) {
  Window root = DefaultRootWindow(display), parent, *children = NULL;
  unsigned int count = 0;
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  int found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.width < 200 || attributes.height < 200) continue;
    if (window_pid(display, children[i], pid_atom) != pid) continue;
    if (!found || attributes.width * attributes.height > rect->width * rect->height) {
      rect->x = attributes.x;
      rect->y = attributes.y;
      rect->width = attributes.width;
      rect->height = attributes.height;
      found = 1;
    }
  }
  if (children) XFree(children);
  return found;
}

static int wait_window(Display* display, long pid, long long deadline, Rect* rect) {
  while (!find_window(display, pid, rect)) {
    if (now_ns() > deadline) return 0;
    pause_poll();
  }
  return 1;
}

static unsigned long pixel_at(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == NULL) return 0xffffffffUL;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

static int near_colour(unsigned long pixel, unsigned long colour, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = (int)((pixel >> shift) & 0xff), b = (int)((colour >> shift) & 0xff);
    if (abs(a - b) > tolerance) return 0;
  }
  return 1;
}

static int usage(void) {
  fprintf(stderr, "usage: paint-probe window PID TIMEOUT_MS | wait PID TIMEOUT_MS TOL RX RY RGB CX CY RGB | "
                  "scan PID X TOL RGB\n");
  return 64;
}

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "paint-probe: no X display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const char* mode = argv[1];
  long pid = strtol(argv[2], NULL, 10);
  Rect rect = {0, 0, 0, 0};

  if (strcmp(mode, "window") == 0 && argc == 4) {
    if (!wait_window(display, pid, now_ns() + atoll(argv[3]) * 1000000LL, &rect)) return 2;
    printf("%d %d %d %d\n", rect.x, rect.y, rect.width, rect.height);
    return 0;
  }
  if (strcmp(mode, "wait") == 0 && argc == 11) {
    long long deadline = now_ns() + atoll(argv[3]) * 1000000LL;
    int tolerance = atoi(argv[4]);
    int rx = atoi(argv[5]), ry = atoi(argv[6]), cx = atoi(argv[8]), cy = atoi(argv[9]);
    unsigned long corner = strtoul(argv[7], NULL, 16), centre = strtoul(argv[10], NULL, 16);
    if (!wait_window(display, pid, deadline, &rect)) return 2;
    for (;;) {
      /* Re-read the geometry: a window may be resized while it starts. */
      find_window(display, pid, &rect);
      int x1 = rect.x + rect.width - 1 - rx, y1 = rect.y + rect.height - 1 - ry;
      int x2 = rect.x + rect.width / 2 + cx, y2 = rect.y + rect.height / 2 + cy;
      if (near_colour(pixel_at(display, x1, y1), corner, tolerance) &&
          near_colour(pixel_at(display, x2, y2), centre, tolerance)) {
        printf("%lld\n", now_ns());
        return 0;
      }
      if (now_ns() > deadline) return 2;
      pause_poll();
    }
  }
  if (strcmp(mode, "scan") == 0 && argc == 6) {
    if (!find_window(display, pid, &rect)) return 2;
    int x = rect.x + atoi(argv[3]), tolerance = atoi(argv[4]);
    unsigned long colour = strtoul(argv[5], NULL, 16);
    for (int y = rect.y; y < rect.y + rect.height; y++) {
      if (near_colour(pixel_at(display, x, y), colour, tolerance)) {
        printf("%d\n", y - rect.y);
        return 0;
      }
    }
    return 2;
  }
  return usage();
}
