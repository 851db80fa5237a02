/* keylat: time from a key press to the changed pixels of a window.
 *
 *   keylat [-n KEYS] [-p PAGES] [-g GAP_MS] WINDOW_ID
 *
 * Focuses WINDOW_ID (a top-level window on a display without a window
 * manager), presses Page Down PAGES times (default 0) and Right once to move
 * the caret off a line's start, then presses KEYS keys (default 200, an even number), Backspace and 'x' in turn,
 * so the text keeps its length; a full text takes no more. Each press goes
 * in through XTest; its time runs until the X server reports damage to the
 * window's pixels (XDamage), so it covers the program's handling, its
 * drawing and its putting the pixels on the screen. Between keys it waits
 * GAP_MS (default 30) and forgets damage from anything else (the caret's
 * blinking), like a person typing fast.
 *
 * Prints one line on standard output:
 *
 *   keys=N median_ms=M p90_ms=P min_ms=L max_ms=H missed=K
 *
 * missed: keys whose damage did not come within 1 s (left out of the
 * figures). Exit status 0 when every key was seen, 1 otherwise.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int damage_base;

/* Waits until the window reports damage or `timeout_ms` passes; returns
 * whether it did. Every other event is dropped. */
static int wait_damage(Display *dpy, double timeout_ms)
{
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == damage_base + XDamageNotify)
                return 1;
        }
        double left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&pfd, 1, left < 1 ? 1 : (int)left);
    }
}

/* Drops what is queued and clears the window's damage. */
static void forget_damage(Display *dpy, Damage damage)
{
    XDamageSubtract(dpy, damage, None, None);
    XSync(dpy, False);
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
    }
}

static void press(Display *dpy, KeyCode code)
{
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XFlush(dpy);
}

static void release(Display *dpy, KeyCode code)
{
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
}

static void sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

static int by_value(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv)
{
    int keys = 200, pages = 0, gap = 30, opt;
    while ((opt = getopt(argc, argv, "n:p:g:")) != -1) {
        switch (opt) {
        case 'n': keys = atoi(optarg); break;
        case 'p': pages = atoi(optarg); break;
        case 'g': gap = atoi(optarg); break;
        default: goto usage;
        }
    }
    if (optind + 1 != argc || keys < 2 || keys % 2 || pages < 0 || gap < 0) {
    usage:
        fprintf(stderr, "usage: keylat [-n KEYS] [-p PAGES] [-g GAP_MS] WINDOW_ID\n");
        return 2;
    }
    Window win = (Window)strtoul(argv[optind], NULL, 0);

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "keylat: cannot open the display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor) ||
        !XDamageQueryExtension(dpy, &damage_base, &error)) {
        fprintf(stderr, "keylat: the display lacks XTest or XDamage\n");
        return 1;
    }
    KeyCode backspace = XKeysymToKeycode(dpy, XK_BackSpace);
    KeyCode letter = XKeysymToKeycode(dpy, XK_x);
    KeyCode next = XKeysymToKeycode(dpy, XK_Next);
    KeyCode right = XKeysymToKeycode(dpy, XK_Right);
    if (!backspace || !letter || !next || !right) {
        fprintf(stderr, "keylat: the keyboard map lacks BackSpace, x, Next or Right\n");
        return 1;
    }

    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XSync(dpy, False);
    sleep_ms(200);
    for (int i = 0; i < pages; i++) {
        press(dpy, next);
        release(dpy, next);
        sleep_ms(20);
    }
    /* Backspace at the text's start would change nothing. */
    press(dpy, right);
    release(dpy, right);
    Damage damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);
    sleep_ms(300);

    double *times = calloc((size_t)keys, sizeof *times);
    int seen = 0, missed = 0;
    for (int i = 0; i < keys; i++) {
        KeyCode code = i % 2 ? letter : backspace;
        forget_damage(dpy, damage);
        double start = now_ms();
        press(dpy, code);
        if (wait_damage(dpy, 1000))
            times[seen++] = now_ms() - start;
        else
            missed++;
        release(dpy, code);
        sleep_ms(gap);
    }
    XDamageDestroy(dpy, damage);
    XCloseDisplay(dpy);
    if (!seen) {
        fprintf(stderr, "keylat: no key changed the window's pixels\n");
        return 1;
    }
    qsort(times, (size_t)seen, sizeof *times, by_value);
    double median = seen % 2 ? times[seen / 2] : (times[seen / 2 - 1] + times[seen / 2]) / 2;
    printf("keys=%d median_ms=%.3f p90_ms=%.3f min_ms=%.3f max_ms=%.3f missed=%d\n", seen, median,
           times[(seen * 9) / 10 < seen ? (seen * 9) / 10 : seen - 1], times[0], times[seen - 1], missed);
    free(times);
    return missed ? 1 : 0;
}
