/* firstmap: start an X program and time how soon it shows its window.
 *
 *   firstmap [-t TIMEOUT_MS] [-s SETTLE_MS] COMMAND [ARGS...]
 *
 * Prints one line on standard output:
 *
 *   map_ms=M paint_ms=P rss_kib=R exit=E
 *
 * M  ms from just before fork+exec to the first MapNotify of a top-level
 *    window of COMMAND (by _NET_WM_PID when the window has one).
 * P  ms to the first look at that window whose pixels are not all one
 *    colour, or all one colour other than black (an X window nobody has
 *    drawn on reads as black here; an empty document may be all white).
 *    The window is looked at when it maps and on each XDamage report
 *    after that, and read only then (through shared memory when the
 *    server has it, about 0.2 ms for 800x600): no polling read can hide a
 *    frame that came while it ran, nor take CPU from COMMAND. A paint there
 *    at the map is dated at the end of that look; one after it at the
 *    report that brought it.
 * R  VmRSS of COMMAND's process in KiB, SETTLE_MS (default 1000) after P.
 * E  COMMAND's exit status after it was sent WM_DELETE_WINDOW, as a
 *    window manager's close button does.
 *
 * COMMAND must be the program itself, not a wrapper script, or R is the
 * wrapper's. Its standard output goes to our standard error, so ours
 * holds only the result. Exit status 0 if every step worked and COMMAND
 * exited with 0; otherwise a message on standard error and status 1.
 *
 * Needs a display with no window manager (the program's window must be
 * a direct child of the root) and nothing else starting windows on it.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child = -1;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(long ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

__attribute__((format(printf, 1, 2))) static void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("firstmap: ", stderr);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    exit(1);
}

/* The window may go away between two requests; that shows up as a failed
 * request, which the callers handle, not as a reason to die. */
static int x_error_handler(Display *dpy, XErrorEvent *ev)
{
    (void)dpy;
    (void)ev;
    return 0;
}

/* Fails the run if the child has already ended. */
static void check_child_alive(const char *stage)
{
    int status;
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) {
        child = -1;
        char what[64];
        if (WIFEXITED(status))
            snprintf(what, sizeof what, "exited with status %d", WEXITSTATUS(status));
        else
            snprintf(what, sizeof what, "died of signal %d", WTERMSIG(status));
        fprintf(stderr, "firstmap: the program %s %s\n", what, stage);
        exit(1);
    }
}

/* 1 if the window carries no _NET_WM_PID or one equal to the child's. */
static int window_is_childs(Display *dpy, Window w, Atom net_wm_pid)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    int ours = 1;
    if (XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                           &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && n == 1)
            ours = (pid_t) * (unsigned long *)data == child;
        XFree(data);
    }
    return ours;
}

/* 1 if every pixel of the image is black: nothing drawn yet. */
static int unpainted(XImage *img);

/* 1 if every pixel of the image has the same colour. */
static int uniform(XImage *img)
{
    unsigned long mask = img->red_mask | img->green_mask | img->blue_mask;
    if (!mask)
        mask = ~0UL;
    if (img->bits_per_pixel == 32) {
        const uint32_t first = *(const uint32_t *)img->data & mask;
        for (int y = 0; y < img->height; y++) {
            const uint32_t *row = (const uint32_t *)(img->data + (size_t)y * img->bytes_per_line);
            for (int x = 0; x < img->width; x++)
                if ((row[x] & mask) != first)
                    return 0;
        }
        return 1;
    }
    const unsigned long first = XGetPixel(img, 0, 0) & mask;
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++)
            if ((XGetPixel(img, x, y) & mask) != first)
                return 0;
    return 1;
}

/* A segment as large as the screen for the reads, when the server shares
 * memory; its pages are made now, not inside a timed look. */
static XShmSegmentInfo shm;
static int use_shm;

static void shm_setup(Display *dpy)
{
    Screen *s = DefaultScreenOfDisplay(dpy);
    size_t size = (size_t)WidthOfScreen(s) * HeightOfScreen(s) * 4;
    if (!XShmQueryExtension(dpy))
        return;
    shm.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shm.shmid < 0)
        return;
    shm.shmaddr = shmat(shm.shmid, NULL, 0);
    shmctl(shm.shmid, IPC_RMID, NULL); /* gone once both sides let go */
    if (shm.shmaddr == (char *)-1)
        return;
    memset(shm.shmaddr, 0, size);
    shm.readOnly = False;
    if (!XShmAttach(dpy, &shm))
        return;
    XSync(dpy, False);
    use_shm = 1;
}

/* The part of the window on the screen, or NULL when none of it is viewable. */
static XImage *grab(Display *dpy, Window w)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, w, &wa) || wa.map_state != IsViewable || wa.width < 2 || wa.height < 2)
        return NULL;
    int x, y;
    Window c;
    XTranslateCoordinates(dpy, w, wa.root, 0, 0, &x, &y, &c);
    const int sw = WidthOfScreen(wa.screen), sh = HeightOfScreen(wa.screen);
    const int x0 = x < 0 ? -x : 0, y0 = y < 0 ? -y : 0;
    const int x1 = x + wa.width > sw ? sw - x : wa.width, y1 = y + wa.height > sh ? sh - y : wa.height;
    if (x1 <= x0 || y1 <= y0)
        return NULL;
    if (!use_shm)
        return XGetImage(dpy, w, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
    XImage *img = XShmCreateImage(dpy, wa.visual, wa.depth, ZPixmap, shm.shmaddr, &shm, x1 - x0, y1 - y0);
    if (!img)
        return NULL;
    if ((size_t)img->bytes_per_line * img->height > (size_t)sw * sh * 4 || !XShmGetImage(dpy, w, img, x0, y0, AllPlanes)) {
        img->data = NULL;
        XDestroyImage(img);
        return NULL;
    }
    return img;
}

static void drop(XImage *img)
{
    if (use_shm)
        img->data = NULL; /* the segment is used again */
    XDestroyImage(img);
}

/* 1 once the window holds a drawing. */
static int painted(Display *dpy, Window w)
{
    XImage *img = grab(dpy, w);
    if (!img)
        return 0;
    const int blank = unpainted(img);
    drop(img);
    return !blank;
}

static long vm_rss_kib(pid_t pid)
{
    char path[64], line[256];
    long kib = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    fclose(f);
    return kib;
}

static void drain_events(Display *dpy)
{
    XEvent ev;
    while (XPending(dpy))
        XNextEvent(dpy, &ev);
}

static int has_delete_protocol(Display *dpy, Window w, Atom wm_delete)
{
    Atom *protocols = NULL;
    int n = 0, found = 0;
    if (XGetWMProtocols(dpy, w, &protocols, &n)) {
        for (int i = 0; i < n; i++)
            found |= protocols[i] == wm_delete;
        XFree(protocols);
    }
    return found;
}

int main(int argc, char **argv)
{
    double timeout_ms = 10000;
    long settle_ms = 1000;
    int opt;
    while ((opt = getopt(argc, argv, "+t:s:")) != -1) {
        if (opt == 't')
            timeout_ms = atof(optarg);
        else if (opt == 's')
            settle_ms = atol(optarg);
        else
            return 2;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: firstmap [-t TIMEOUT_MS] [-s SETTLE_MS] COMMAND [ARGS...]\n");
        return 2;
    }

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        fail("cannot open display %s", getenv("DISPLAY") ? getenv("DISPLAY") : "(DISPLAY unset)");
    XSetErrorHandler(x_error_handler);
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    Window root = DefaultRootWindow(dpy);
    Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    /* Drawing anywhere on the screen is reported to a damage object on the root. */
    int damage_event, damage_error;
    if (!XDamageQueryExtension(dpy, &damage_event, &damage_error))
        fail("the display has no DAMAGE extension");
    Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
    /* It starts out damaged; a report of that would be dropped below, and
     * none would come again. */
    XDamageSubtract(dpy, damage, None, None);
    shm_setup(dpy);
    /* The selection must be in force before the child can map anything. */
    XSync(dpy, True);

    const double t0 = now_ms();
    child = fork();
    if (child < 0)
        fail("fork: %s", strerror(errno));
    if (child == 0) {
        dup2(2, 1);
        execvp(argv[optind], argv + optind);
        fprintf(stderr, "firstmap: cannot run %s: %s\n", argv[optind], strerror(errno));
        _exit(127);
    }

    /* Map, then paint: the window is looked at when it maps and again on
     * each damage report until it holds a drawing. */
    Window win = None;
    double t_map = 0, t_paint = 0;
    struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
    while (t_paint == 0) {
        while (XPending(dpy) && t_paint == 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            const double t = now_ms();
            if (ev.type == MapNotify && win == None && ev.xmap.event == root && !ev.xmap.override_redirect &&
                window_is_childs(dpy, ev.xmap.window, net_wm_pid)) {
                t_map = t;
                win = ev.xmap.window;
                if (painted(dpy, win))
                    t_paint = now_ms();
            } else if (ev.type == damage_event + XDamageNotify) {
                /* Subtract first: whatever is drawn after it brings a new report. */
                XDamageSubtract(dpy, damage, None, None);
                if (win != None && painted(dpy, win))
                    t_paint = t;
            }
        }
        if (t_paint != 0)
            break;
        check_child_alive(win == None ? "before mapping a window" : "before painting its window");
        if (now_ms() - t0 > timeout_ms)
            fail(win == None ? "no window mapped within %.0f ms" : "the window was not painted within %.0f ms",
                 timeout_ms);
        poll(&pfd, 1, 10);
    }
    XDamageDestroy(dpy, damage);
    XFlush(dpy);

    /* Memory once start-up has settled. */
    const double settle_end = now_ms() + settle_ms;
    while (now_ms() < settle_end) {
        drain_events(dpy);
        check_child_alive("while settling after its first paint");
        sleep_ms(10);
    }
    const long rss = vm_rss_kib(child);
    if (rss < 0)
        fail("cannot read VmRSS of the program");

    /* Close it as a window manager would. */
    if (!has_delete_protocol(dpy, win, wm_delete))
        fail("the window does not take WM_DELETE_WINDOW");
    XEvent close = {0};
    close.xclient.type = ClientMessage;
    close.xclient.window = win;
    close.xclient.message_type = wm_protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long)wm_delete;
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &close);
    XFlush(dpy);

    int status = 0;
    const double close_end = now_ms() + 5000;
    for (;;) {
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child)
            break;
        if (now_ms() > close_end)
            fail("the program did not exit within 5 s of WM_DELETE_WINDOW");
        drain_events(dpy);
        sleep_ms(2);
    }
    child = -1;
    if (!WIFEXITED(status)) {
        fprintf(stderr, "firstmap: the program died of signal %d after the close request\n",
                WTERMSIG(status));
        return 1;
    }
    printf("map_ms=%.1f paint_ms=%.1f rss_kib=%ld exit=%d\n", t_map - t0, t_paint - t0, rss,
           WEXITSTATUS(status));
    XCloseDisplay(dpy);
    return WEXITSTATUS(status) == 0 ? 0 : 1;
}

static int unpainted(XImage *img)
{
    unsigned long mask = img->red_mask | img->green_mask | img->blue_mask;
    if (!mask)
        mask = ~0UL;
    return uniform(img) && (XGetPixel(img, 0, 0) & mask) == 0;
}
