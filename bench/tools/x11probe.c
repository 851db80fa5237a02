/* x11probe: an X client of known timing, for checking firstmap.
 *
 *   x11probe [-d DECOY_MS] [-m MAP_MS] [-p PAINT_MS]
 *
 * Times count from the start of main. At DECOY_MS (default 0) it maps an
 * override-redirect window and draws on it, which no tool may take for the
 * window. At MAP_MS (default 100) it maps a black 800x600 window, which reads
 * as not yet drawn on; at PAINT_MS (default 200) it puts the whole window at
 * once, grey with a dark block, as one image the way a toolkit hands over a
 * frame. Ends on WM_DELETE_WINDOW (exit status 0) or on SIGTERM. Prints
 * nothing.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum { W = 800, H = 600 };

static double start;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_until(double ms)
{
    for (double left; (left = start + ms - now_ms()) > 0;) {
        struct timespec ts = {(time_t)(left / 1e3), (long)((left - (time_t)(left / 1e3) * 1e3) * 1e6)};
        nanosleep(&ts, NULL);
    }
}

static Window make(Display *dpy, int w, int h, int override)
{
    int s = DefaultScreen(dpy);
    XSetWindowAttributes a;
    a.override_redirect = override;
    a.background_pixel = BlackPixel(dpy, s);
    Window win = XCreateWindow(dpy, RootWindow(dpy, s), 0, 0, w, h, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    long pid = getpid();
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char *)&pid, 1);
    return win;
}

int main(int argc, char **argv)
{
    start = now_ms();
    double decoy_ms = 0, map_ms = 100, paint_ms = 200;
    int opt;
    while ((opt = getopt(argc, argv, "d:m:p:")) != -1) {
        if (opt == 'd')
            decoy_ms = atof(optarg);
        else if (opt == 'm')
            map_ms = atof(optarg);
        else if (opt == 'p')
            paint_ms = atof(optarg);
        else
            return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "x11probe: cannot open the display\n");
        return 1;
    }
    int s = DefaultScreen(dpy);
    Visual *visual = DefaultVisual(dpy, s);
    if (DefaultDepth(dpy, s) < 24 || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) {
        fprintf(stderr, "x11probe: the screen is not 24-bit true colour\n");
        return 1;
    }
    GC gc = XCreateGC(dpy, DefaultRootWindow(dpy), 0, NULL);
    /* The frame is made before any timing starts. */
    uint32_t *px = malloc((size_t)W * H * 4);
    if (!px)
        return 1;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            px[y * W + x] = x >= 20 && x < 120 && y >= 20 && y < 120 ? 0x202020 : 0xc0c0c0;
    XImage *frame =
        XCreateImage(dpy, visual, DefaultDepth(dpy, s), ZPixmap, 0, (char *)px, W, H, 32, W * 4);

    sleep_until(decoy_ms);
    Window decoy = make(dpy, 100, 100, True);
    XMapWindow(dpy, decoy);
    XSetForeground(dpy, gc, WhitePixel(dpy, s));
    XFillRectangle(dpy, decoy, gc, 10, 10, 20, 20);
    XSync(dpy, False);

    sleep_until(map_ms);
    Window win = make(dpy, W, H, False);
    Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &wm_delete, 1);
    XMapWindow(dpy, win);
    XSync(dpy, False);

    sleep_until(paint_ms);
    XPutImage(dpy, win, gc, frame, 0, 0, 0, 0, W, H);
    XSync(dpy, False);

    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == wm_protocols &&
            (Atom)ev.xclient.data.l[0] == wm_delete)
            return 0;
    }
}
