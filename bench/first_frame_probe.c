/* Times a program's first frame under X and its peak memory after it has rested.
 *
 *   first_frame_probe TITLE IDLE_MS command [args...]
 *
 * Watches the X server's top-level windows through the DAMAGE extension, starts the command, and
 * takes the time from its start until the first drawing into a mapped top-level window whose name
 * holds TITLE: the first frame the user sees, not merely the window being mapped. Then lets the
 * program rest IDLE_MS milliseconds, reads its peak resident size (VmHWM), ends it with SIGTERM and
 * prints one line: "FIRST_FRAME_MS MAPPED_MS PEAK_KB". Fails when no such frame comes in 60 s. */
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Whether the window's name (_NET_WM_NAME, else WM_NAME) holds `title`. */
static int named(xcb_connection_t* c, xcb_window_t w, xcb_atom_t net_wm_name, xcb_atom_t utf8, const char* title) {
    const xcb_atom_t props[2] = {net_wm_name, XCB_ATOM_WM_NAME};
    const xcb_atom_t types[2] = {utf8, XCB_ATOM_STRING};
    for (int i = 0; i < 2; ++i) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, props[i], types[i], 0, 1024), NULL);
        if (!r)
            continue;
        const int len = xcb_get_property_value_length(r);
        int found = 0;
        if (len > 0) {
            char* name = strndup((const char*)xcb_get_property_value(r), (size_t)len);
            found = name && strstr(name, title) != NULL;
            free(name);
        }
        free(r);
        if (found)
            return 1;
    }
    return 0;
}

static long peak_kb(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: first_frame_probe TITLE IDLE_MS command [args...]\n");
        return 2;
    }
    const char* title = argv[1];
    const long idle_ms = atol(argv[2]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "first_frame_probe: no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        fprintf(stderr, "first_frame_probe: the X server has no DAMAGE extension\n");
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t net_wm_name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_flush(c);

    const double t0 = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    /* Top-level windows get a damage object as soon as they are created, before anything can be drawn
     * into them; a window counts once it is mapped and carries the title. */
    enum { kMaxWindows = 256 };
    xcb_window_t windows[kMaxWindows];
    int mapped[kMaxWindows];
    int count = 0;
    double mapped_at = -1, frame_at = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (frame_at < 0 && now_ms() - t0 < 60000) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            struct pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 100);
            if (xcb_connection_has_error(c))
                break;
            continue;
        }
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const xcb_create_notify_event_t* ce = (const xcb_create_notify_event_t*)e;
            if (ce->parent == root && count < kMaxWindows) {
                xcb_damage_create(c, xcb_generate_id(c), ce->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                windows[count] = ce->window;
                mapped[count++] = 0;
                xcb_flush(c);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const xcb_map_notify_event_t* me = (const xcb_map_notify_event_t*)e;
            for (int i = 0; i < count; ++i)
                if (windows[i] == me->window && named(c, me->window, net_wm_name, utf8, title)) {
                    mapped[i] = 1;
                    if (mapped_at < 0)
                        mapped_at = now_ms();
                }
        } else if (type == ext->first_event + XCB_DAMAGE_NOTIFY) {
            const xcb_damage_notify_event_t* de = (const xcb_damage_notify_event_t*)e;
            for (int i = 0; i < count; ++i)
                if (windows[i] == de->drawable && (mapped[i] || named(c, de->drawable, net_wm_name, utf8, title))) {
                    /* Drawn into while mapped: a window drawn before its MapNotify reached us is mapped too,
                     * for an unmapped window keeps no drawing. */
                    frame_at = now_ms();
                    if (mapped_at < 0)
                        mapped_at = frame_at;
                }
        }
        free(e);
    }
    int status = 0;
    if (frame_at < 0) {
        fprintf(stderr, "first_frame_probe: no frame of \"%s\" within 60 s\n", title);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return 1;
    }
    usleep((useconds_t)(idle_ms * 1000));
    const long kb = peak_kb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    printf("%.1f %.1f %ld\n", frame_at - t0, mapped_at - t0, kb);
    xcb_disconnect(c);
    return 0;
}
