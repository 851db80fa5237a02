/* wlfirstmap: start a Wayland program and time how soon it shows its window.
 *
 *   wlfirstmap [-t TIMEOUT_MS] [-s SETTLE_MS] [-l LOG] COMMAND [ARGS...]
 *
 * Runs COMMAND with WAYLAND_DEBUG=client, so the client library writes every
 * request and event to the program's standard error, each stamped with the
 * wall clock in microseconds at the moment of sending or dispatching. We read
 * that through a pipe and print one line on standard output:
 *
 *   map_ms=M paint_ms=P rss_kib=R lines=N
 *
 * M  ms from just before fork+exec to the program's first wl_surface.commit
 *    of its first xdg_toplevel's surface after it acked a configure: the
 *    compositor may map the window from then on.
 * P  ms to the first commit of that surface with a buffer attached: the
 *    first frame of the window handed to the compositor.
 * R  VmRSS of COMMAND's process in KiB, SETTLE_MS (default 1000) after P.
 * N  protocol lines the program logged up to P: what the log itself cost it.
 *
 * Then COMMAND gets SIGTERM (SIGKILL 3 s later). With -l the whole standard
 * error goes to LOG; without it, the lines that are not protocol go to ours.
 * Exit status 0 if every step worked; otherwise a message and status 1.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

/* The client library's stamp: wall-clock microseconds cut to 32 bits. */
static uint32_t wall_us32(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (uint32_t)((uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u);
}

__attribute__((format(printf, 1, 2))) static void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("wlfirstmap: ", stderr);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    exit(1);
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

/* What the log has told us so far about the program's first toplevel. */
static struct {
    unsigned xdg_surfaces[64][2]; /* xdg_surface id, wl_surface id */
    int n_xdg;
    unsigned top_xdg, top_surface; /* 0 until the first get_toplevel */
    int acked, attached, has_buffer;
    double map, paint; /* ms after the start; 0 until seen */
    long lines;
} st;

static uint32_t t0_wall;
static double t0_mono;
static FILE *logf;

/* One line of the program's standard error. */
static void take_line(const char *line)
{
    unsigned ms, us;
    int used = 0;
    if (logf)
        fprintf(logf, "%s\n", line);
    if (sscanf(line, "[%u.%u] %n", &ms, &us, &used) != 2 || !used || line[0] != '[') {
        if (!logf)
            fprintf(stderr, "%s\n", line);
        return;
    }
    if (st.paint)
        return;
    st.lines++;
    const char *msg = line + used;
    if (strncmp(msg, "-> ", 3))
        return; /* an event */
    msg += 3;
    const double t = (double)(uint32_t)(ms * 1000u + us - t0_wall) / 1e3;
    /* The stamp was taken before the line reached us. */
    if (t > now_ms() - t0_mono + 1.0)
        fail("the log's clock runs ahead of ours (%.3f ms): %s", t, line);
    char iface[64], method[64];
    unsigned id, a, b;
    int args = 0;
    if (sscanf(msg, "%63[a-z_0-9]@%u.%63[a-z_0-9](%n", iface, &id, method, &args) != 3 || !args)
        return;
    const char *arg = msg + args;
    if (!strcmp(method, "get_xdg_surface") && !strcmp(iface, "xdg_wm_base")) {
        if (sscanf(arg, "new id xdg_surface@%u, wl_surface@%u", &a, &b) != 2)
            fail("cannot read %s", line);
        if (st.n_xdg < 64) {
            st.xdg_surfaces[st.n_xdg][0] = a;
            st.xdg_surfaces[st.n_xdg][1] = b;
            st.n_xdg++;
        }
    } else if (!strcmp(method, "get_toplevel") && !strcmp(iface, "xdg_surface") && !st.top_xdg) {
        for (int i = 0; i < st.n_xdg; i++)
            if (st.xdg_surfaces[i][0] == id) {
                st.top_xdg = id;
                st.top_surface = st.xdg_surfaces[i][1];
            }
        if (!st.top_xdg)
            fail("a toplevel of an xdg_surface we did not see made: %s", line);
    } else if (!strcmp(method, "ack_configure") && !strcmp(iface, "xdg_surface") && id == st.top_xdg) {
        st.acked = 1;
    } else if (!strcmp(method, "attach") && !strcmp(iface, "wl_surface") && id == st.top_surface) {
        st.attached = 1;
        st.has_buffer = strncmp(arg, "nil", 3) != 0;
    } else if (!strcmp(method, "commit") && !strcmp(iface, "wl_surface") && id == st.top_surface && st.acked) {
        if (!st.map)
            st.map = t;
        if (st.attached && st.has_buffer)
            st.paint = t;
        st.attached = 0;
    }
}

/* Reads what the pipe holds, line by line; 0 at its end. */
static int drain(int fd, int wait_ms)
{
    static char buf[1 << 16];
    static size_t have;
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, wait_ms) <= 0)
        return 1;
    ssize_t n = read(fd, buf + have, sizeof buf - 1 - have);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
        if (have) {
            buf[have] = 0;
            take_line(buf);
            have = 0;
        }
        return 0;
    }
    have += (size_t)n;
    char *start = buf, *nl;
    while ((nl = memchr(start, '\n', have - (size_t)(start - buf)))) {
        *nl = 0;
        take_line(start);
        start = nl + 1;
    }
    have -= (size_t)(start - buf);
    memmove(buf, start, have);
    if (have == sizeof buf - 1) { /* a line longer than the buffer: take it in pieces */
        buf[have] = 0;
        take_line(buf);
        have = 0;
    }
    return 1;
}

static void check_child_alive(const char *stage)
{
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        if (WIFEXITED(status))
            fail("the program exited with status %d %s", WEXITSTATUS(status), stage);
        fail("the program died of signal %d %s", WTERMSIG(status), stage);
    }
}

int main(int argc, char **argv)
{
    double timeout_ms = 10000;
    long settle_ms = 1000;
    int opt;
    while ((opt = getopt(argc, argv, "+t:s:l:")) != -1) {
        if (opt == 't')
            timeout_ms = atof(optarg);
        else if (opt == 's')
            settle_ms = atol(optarg);
        else if (opt == 'l') {
            if (!(logf = fopen(optarg, "a")))
                fail("cannot write %s", optarg);
        } else
            return 2;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: wlfirstmap [-t TIMEOUT_MS] [-s SETTLE_MS] [-l LOG] COMMAND [ARGS...]\n");
        return 2;
    }
    if (!getenv("WAYLAND_DISPLAY"))
        fail("WAYLAND_DISPLAY is not set");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0)
        fail("pipe: %s", strerror(errno));

    t0_wall = wall_us32();
    t0_mono = now_ms();
    child = fork();
    if (child < 0)
        fail("fork: %s", strerror(errno));
    if (child == 0) {
        setenv("WAYLAND_DEBUG", "client", 1);
        dup2(2, 1);
        dup2(fds[1], 2);
        execvp(argv[optind], argv + optind);
        fprintf(stderr, "wlfirstmap: cannot run %s: %s\n", argv[optind], strerror(errno));
        _exit(127);
    }
    close(fds[1]);
    const int in = fds[0];

    while (!st.paint) {
        if (!drain(in, 5))
            break;
        if (now_ms() - t0_mono > timeout_ms)
            fail("no buffer committed to a toplevel within %.0f ms (map %s)", timeout_ms,
                 st.map ? "seen" : "not seen");
    }
    if (!st.paint) {
        check_child_alive("before showing a window");
        fail("the program closed its standard error before showing a window");
    }

    const double settle_end = now_ms() + settle_ms;
    while (now_ms() < settle_end) {
        drain(in, 10);
        check_child_alive("while settling after its first frame");
    }
    const long rss = vm_rss_kib(child);
    if (rss < 0)
        fail("cannot read VmRSS of the program");

    kill(child, SIGTERM);
    const double kill_at = now_ms() + 3000;
    int status;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (now_ms() > kill_at) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        drain(in, 10);
    }
    child = -1;
    /* What the program wrote last, for the log; a child of its own may keep the pipe open. */
    for (struct pollfd pfd = {in, POLLIN, 0}; poll(&pfd, 1, 0) > 0 && drain(in, 0);) {
    }
    if (logf)
        fclose(logf);
    printf("map_ms=%.3f paint_ms=%.3f rss_kib=%ld lines=%ld\n", st.map, st.paint, rss, st.lines);
    return 0;
}
