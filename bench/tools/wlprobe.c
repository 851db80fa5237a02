/* wlprobe: a Wayland client of known timing, for checking the measuring tools.
 *
 *   wlprobe [-d DECOY_MS] [-m MAP_MS] [-p PAINT_MS] [-k KEY_MS]
 *
 * Times count from the start of main. At DECOY_MS (default 0) it commits a
 * buffer to a surface without a role, which no tool may take for the window.
 * It then makes a toplevel, commits it empty, acks the first configure and
 * at MAP_MS (default 100) commits again without a buffer; at PAINT_MS
 * (default 200) it commits the window's first buffer. Afterwards each key
 * press waits KEY_MS (default 0) and then commits the other of two buffers,
 * which differ in a block, so every key changes the window's pixels.
 * Ends on the toplevel's close or on SIGTERM. Prints nothing.
 */
#define _GNU_SOURCE
#include "xdg-shell-client-protocol.h"
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

/* Takes one toplevel through a fixed timetable, then serves events until it is told to stop. main
   binds the globals, fills both buffers before the first timed wait and commits as each
   sleep_until returns; after that the listeners do the work from inside the dispatch calls.
   Listeners and main share the static variables without locks, as only the signal handler can
   interrupt them. The order is binding: globals before buffers, an empty commit before the
   configure, the ack before a buffer, and the first frame before keys count. */
enum { W = 400, H = 300 };

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wl_seat *seat;
static struct wl_keyboard *keyboard;
static struct wl_surface *surface;
static struct wl_buffer *buffers[2];
/* shown is 0 before the first frame, then the index of the committed buffer plus one, so 1 or 2. */
static int shown, configured, closed, key_ms;
static volatile sig_atomic_t terminated;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static double start;

/* Waits for a point counted from start, not for a length of time, so time spent in earlier steps
   does not add up. A point already past returns at once. The rest is worked out anew on each turn,
   so a signal cannot cut the wait short: with 1250.5 ms left, ts is 1 s and 250,500,000 ns. */
static void sleep_until(double ms)
{
    for (double left; (left = start + ms - now_ms()) > 0;) {
        struct timespec ts = {(time_t)(left / 1e3), (long)((left - (time_t)(left / 1e3) * 1e3) * 1e6)};
        nanosleep(&ts, NULL);
    }
}

static void die(const char *what)
{
    fprintf(stderr, "wlprobe: %s\n", what);
    exit(1);
}

/* Two buffers in one pool: grey, and grey with a dark block. */
static void make_buffers(void)
{
    /* 400 pixels of 4 bytes make a stride of 1600 and a size of 480,000 bytes. The second buffer
       starts at byte 480,000, which is px[120000], matching b * W * H above and b * size below. */
    const int stride = W * 4, size = stride * H;
    int fd = memfd_create("wlprobe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 2 * size) < 0)
        die("cannot make the buffers' memory");
    uint32_t *px = mmap(NULL, 2 * size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (px == MAP_FAILED)
        die("cannot map the buffers' memory");
    for (int b = 0; b < 2; b++)
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                px[b * W * H + y * W + x] =
                    b && x >= 20 && x < 120 && y >= 20 && y < 120 ? 0xff202020 : 0xffc0c0c0;
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 2 * size);
    for (int b = 0; b < 2; b++)
        buffers[b] = wl_shm_pool_create_buffer(pool, b * size, W, H, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffers keep the pool's memory alive on the compositor's side, and libwayland duplicated
       the descriptor when the request was made, so both can go now. */
    wl_shm_pool_destroy(pool);
    close(fd);
}

/* Attach and damage are only pending state until the commit applies them together. The pixels were
   drawn in make_buffers, so a swap costs no drawing time. */
static void show(int which)
{
    wl_surface_attach(surface, buffers[which], 0, 0);
    wl_surface_damage(surface, 0, 0, W, H);
    wl_surface_commit(surface);
}

/* A client that leaves pings unanswered may be treated as hung by the compositor. */
static void ping(void *data, struct xdg_wm_base *base, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void surface_configure(void *data, struct xdg_surface *xs, uint32_t serial)
{
    (void)data;
    /* Each configure is acked here, later ones too, but only main's wait for the first one reads
       the flag. */
    xdg_surface_ack_configure(xs, serial);
    configured = 1;
}
static const struct xdg_surface_listener xdg_surface_listener = {surface_configure};

/* The suggested size is ignored: the window stays W by H. */
static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t w, int32_t h, struct wl_array *s)
{
    (void)data, (void)t, (void)w, (void)h, (void)s;
}
static void toplevel_close(void *data, struct xdg_toplevel *t)
{
    (void)data, (void)t;
    closed = 1;
}
/* Bound at version 1: the later events never come; the listener has room for them. */
static void toplevel_bounds(void *data, struct xdg_toplevel *t, int32_t w, int32_t h)
{
    (void)data, (void)t, (void)w, (void)h;
}
static void toplevel_caps(void *data, struct xdg_toplevel *t, struct wl_array *caps)
{
    (void)data, (void)t, (void)caps;
}
static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close,
                                                               toplevel_bounds, toplevel_caps};

static void kb_keymap(void *data, struct wl_keyboard *k, uint32_t format, int32_t fd, uint32_t size)
{
    (void)data, (void)k, (void)format, (void)size;
    /* The descriptor belongs to the client once received; it would leak if left open. */
    close(fd);
}
static void kb_enter(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s, struct wl_array *keys)
{
    (void)data, (void)k, (void)serial, (void)s, (void)keys;
}
static void kb_leave(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s)
{
    (void)data, (void)k, (void)serial, (void)s;
}
static void kb_key(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t time, uint32_t key, uint32_t state)
{
    (void)data, (void)k, (void)serial, (void)time, (void)key;
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !shown)
        return;
    if (key_ms > 0) {
        struct timespec ts = {key_ms / 1000, (key_ms % 1000) * 1000000L};
        /* nanosleep writes the time left back into ts, so an interrupted wait goes on where it
           stopped. Nothing else is dispatched meanwhile: presses that come faster than KEY_MS are
           answered one after another. */
        while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
        }
    }
    shown ^= 3; /* 1 <-> 2 */
    show(shown - 1);
}
static void kb_modifiers(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t d, uint32_t l, uint32_t lo,
                         uint32_t g)
{
    (void)data, (void)k, (void)serial, (void)d, (void)l, (void)lo, (void)g;
}
static void kb_repeat(void *data, struct wl_keyboard *k, int32_t rate, int32_t delay)
{
    (void)data, (void)k, (void)rate, (void)delay;
}
static const struct wl_keyboard_listener keyboard_listener = {kb_keymap, kb_enter, kb_leave, kb_key,
                                                              kb_modifiers, kb_repeat};

static void seat_caps(void *data, struct wl_seat *s, uint32_t caps)
{
    (void)data;
    /* Capabilities can be announced more than once. A second keyboard object would deliver each
       press twice, and the two flips would cancel out. */
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);
    }
}
static void seat_name(void *data, struct wl_seat *s, const char *name)
{
    (void)data, (void)s, (void)name;
}
static const struct wl_seat_listener seat_listener = {seat_caps, seat_name};

static void global(void *data, struct wl_registry *r, uint32_t name, const char *iface, uint32_t version)
{
    (void)data, (void)version;
    if (!strcmp(iface, wl_compositor_interface.name))
        compositor = wl_registry_bind(r, name, &wl_compositor_interface, 4);
    else if (!strcmp(iface, wl_shm_interface.name))
        shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
    else if (!strcmp(iface, xdg_wm_base_interface.name)) {
        wm_base = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    } else if (!strcmp(iface, wl_seat_interface.name) && !seat) {
        /* At version 1 neither the seat's name nor the keyboard's repeat info is sent; their
           handlers only fill the listeners. */
        seat = wl_registry_bind(r, name, &wl_seat_interface, 1);
        wl_seat_add_listener(seat, &seat_listener, NULL);
    }
}
static void global_remove(void *data, struct wl_registry *r, uint32_t name)
{
    (void)data, (void)r, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void on_term(int sig)
{
    (void)sig;
    terminated = 1;
}

int main(int argc, char **argv)
{
    start = now_ms();
    int decoy_ms = 0, map_ms = 100, paint_ms = 200, opt;
    while ((opt = getopt(argc, argv, "d:m:p:k:")) != -1) {
        switch (opt) {
        case 'd': decoy_ms = atoi(optarg); break;
        case 'm': map_ms = atoi(optarg); break;
        case 'p': paint_ms = atoi(optarg); break;
        case 'k': key_ms = atoi(optarg); break;
        default: fprintf(stderr, "usage: wlprobe [-d DECOY_MS] [-m MAP_MS] [-p PAINT_MS] [-k KEY_MS]\n"); return 2;
        }
    }
    signal(SIGTERM, on_term);

    struct wl_display *dpy = wl_display_connect(NULL);
    if (!dpy)
        die("cannot connect to the compositor");
    wl_registry_add_listener(wl_display_get_registry(dpy), &registry_listener, NULL);
    /* Returns once the compositor has handled the registry request, so global has run for each
       interface announced by then and the check below is meaningful. */
    wl_display_roundtrip(dpy);
    if (!compositor || !shm || !wm_base)
        die("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    make_buffers();

    sleep_until(decoy_ms);
    struct wl_surface *decoy = wl_compositor_create_surface(compositor);
    wl_surface_attach(decoy, buffers[1], 0, 0);
    wl_surface_commit(decoy);

    surface = wl_compositor_create_surface(compositor);
    struct xdg_surface *xs = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xs, &xdg_surface_listener, NULL);
    struct xdg_toplevel *top = xdg_surface_get_toplevel(xs);
    xdg_toplevel_add_listener(top, &toplevel_listener, NULL);
    xdg_toplevel_set_title(top, "wlprobe");
    /* xdg-shell wants a first commit without a buffer; it brings the configure, and attaching a
       buffer before the ack is a protocol error. */
    wl_surface_commit(surface);
    while (!configured)
        if (wl_display_dispatch(dpy) < 0)
            die("lost the compositor before the first configure");

    sleep_until(map_ms);
    wl_surface_commit(surface);
    /* Requests sit in the client's buffer until flushed; without this the commit would leave only
       after the wait for PAINT_MS. */
    wl_display_flush(dpy);
    sleep_until(paint_ms);
    show(0);
    shown = 1;

    struct pollfd pfd = {wl_display_get_fd(dpy), POLLIN, 0};
    while (!closed && !terminated) {
        /* Reading may be announced only while the queue is empty, so queued events are dispatched
           first. Each success must be paired with one read_events or cancel_read. */
        while (wl_display_prepare_read(dpy) != 0)
            wl_display_dispatch_pending(dpy);
        wl_display_flush(dpy);
        /* SIGTERM makes poll return -1, which leads to the cancel and ends the loop. If it lands
           just before poll, the 100 ms limit bounds the delay. */
        if (poll(&pfd, 1, 100) > 0) {
            if (wl_display_read_events(dpy) < 0)
                break;
        } else {
            wl_display_cancel_read(dpy);
        }
        if (wl_display_dispatch_pending(dpy) < 0)
            break;
    }
    wl_display_disconnect(dpy);
    return 0;
}
