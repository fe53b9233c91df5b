// What a user feels of a running program: how long its windows go without answering. Run beside
// the program on the same X display:
//
//   window_ping [--class NAME] [--interval MS] [--pid PID] [--seconds S]
//
// finds the top-level windows whose WM_CLASS holds NAME (default "tamsel") and that take
// _NET_WM_PING, and sends each of them a ping every MS milliseconds (default 5), one at a time per
// window, as a window manager does to find a window that does not answer. The program answers on
// its main thread, at its next turn of the event loop, so the time a ping waits is how long that
// thread stayed away from its event loop.
//
// The program sends its answer to the root window for the client that redirects the root's
// substructure, and the X server gives it to that client alone: the display's window manager.
// So this tool is the window manager of its display (a display without one, such as a bare
// Xvfb): it maps the windows that ask to be mapped, gives them the frames they ask for and the
// keyboard focus, and draws no decorations. It refuses to run beside another window manager.
//
// Prints a line "stall_ms=<ms> at_s=<seconds since start>" for every wait above 50 ms. SIGUSR1 ends
// a span: it prints "max_stall_ms=<ms>" and "pings=<answered pings>" of the span and begins the
// next one. The last span ends with the tool (SIGINT or SIGTERM, after S seconds, or once PID has
// ended and its windows have gone), which prints the same and, when windows were seen and all have
// gone, "windows_gone_s=" (from the span's start to the moment the last of them was gone) and
// "process_gone_s=" for PID.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_spanEnded = 0;

extern "C" void onStop(int)
{
    g_stop = 1;
}

extern "C" void onSpanEnd(int)
{
    g_spanEnded = 1;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

struct Options
{
    std::string windowClass = "tamsel";
    int intervalMs = 5;
    pid_t pid = 0;
    double seconds = 0;
};

std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--class" && hasValue) {
            options.windowClass = argv[++i];
        } else if (argument == "--interval" && hasValue) {
            options.intervalMs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--pid" && hasValue) {
            options.pid = pid_t(std::atol(argv[++i]));
        } else if (argument == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The value of a property of `window`, empty when it has none.
std::vector<uint8_t> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                              xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, window, name, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply) {
        return {};
    }
    const auto *value = static_cast<const uint8_t *>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::vector<uint8_t>(value, value + std::max(0, length));
}

struct Atoms
{
    xcb_atom_t protocols;
    xcb_atom_t ping;
};

// Whether `window` is one of the program's windows that take pings.
bool isPingable(xcb_connection_t *connection, const Atoms &atoms, xcb_window_t window,
                const std::string &windowClass)
{
    const std::vector<uint8_t> classes
        = property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // Instance and class, each ended by a zero byte.
    const std::string text(classes.begin(), classes.end());
    if (text.find(windowClass) == std::string::npos) {
        return false;
    }
    const std::vector<uint8_t> protocols
        = property(connection, window, atoms.protocols, XCB_ATOM_ATOM);
    for (size_t i = 0; i + sizeof(xcb_atom_t) <= protocols.size(); i += sizeof(xcb_atom_t)) {
        xcb_atom_t protocol;
        std::memcpy(&protocol, protocols.data() + i, sizeof protocol);
        if (protocol == atoms.ping) {
            return true;
        }
    }
    return false;
}

bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The program's viewable windows that take pings, at any depth below `parent` (a window manager
// puts each client window into a frame of its own).
void findWindows(xcb_connection_t *connection, const Atoms &atoms, xcb_window_t parent,
                 const std::string &windowClass, int depth, std::vector<xcb_window_t> *found)
{
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr), &std::free);
    if (!tree) {
        return;
    }
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (isPingable(connection, atoms, children[i], windowClass)) {
            if (isViewable(connection, children[i])) {
                found->push_back(children[i]);
            }
        } else if (depth < 2) {
            findWindows(connection, atoms, children[i], windowClass, depth + 1, found);
        }
    }
}

struct Pinged
{
    bool waiting = false;
    uint32_t stamp = 0;
    Clock::time_point sentAt;
    Clock::time_point lastSent;
};

// A process that has ended but that its parent has not yet waited for (a zombie) still takes
// signals: it counts as gone, as its work and its windows are (a parent that waits late, a shell
// that started it in the background, made a quit look two seconds longer than it was).
bool processRuns(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0) {
        return false;
    }
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE *stat = std::fopen(path.c_str(), "r");
    if (!stat) {
        return true;
    }
    char line[512] = {};
    const size_t read = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // "pid (name) state ...": the name may hold spaces and parentheses, the state follows the
    // last ')'.
    const char *end = std::strrchr(line, ')');
    return !(read > 0 && end && end[1] == ' ' && end[2] == 'Z');
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--class NAME] [--interval MS] [--pid PID] [--seconds S]\n",
                     argv[0]);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Atoms atoms{atom(connection, "WM_PROTOCOLS"), atom(connection, "_NET_WM_PING")};
    // The replies reach only the client that redirects the root's substructure: that client is
    // this one, as the window manager of the display.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    if (xcb_generic_error_t *refused = xcb_request_check(
            connection,
            xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(refused);
        std::fprintf(stderr,
                     "%s: another window manager runs on this display; the pings' answers reach "
                     "only the window manager, so run this in its place\n",
                     argv[0]);
        xcb_disconnect(connection);
        return 1;
    }

    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGUSR1, onSpanEnd);

    Clock::time_point start = Clock::now();
    const auto interval = std::chrono::milliseconds(options->intervalMs);
    std::map<xcb_window_t, Pinged> windows;
    bool sawWindows = false;
    // Seconds from the span's start; negative while not gone.
    double windowsGoneAt = -1;
    double processGoneAt = -1;
    double longestMs = 0;
    long answered = 0;
    uint32_t nextStamp = 1;
    Clock::time_point lastLook;

    const auto recordWait = [&](Clock::time_point from, Clock::time_point to) {
        const double ms = std::chrono::duration<double, std::milli>(to - from).count();
        longestMs = std::max(longestMs, ms);
        if (ms > 50) {
            std::printf("stall_ms=%.1f at_s=%.3f\n", ms, secondsBetween(start, from));
            std::fflush(stdout);
        }
    };

    while (!g_stop) {
        const Clock::time_point now = Clock::now();
        if (g_spanEnded) {
            g_spanEnded = 0;
            std::printf("max_stall_ms=%.1f\npings=%ld\n", longestMs, answered);
            std::fflush(stdout);
            longestMs = 0;
            answered = 0;
            start = now;
        }
        if (options->seconds > 0 && secondsBetween(start, now) >= options->seconds) {
            break;
        }
        if (options->pid > 0 && processGoneAt < 0 && !processRuns(options->pid)) {
            processGoneAt = secondsBetween(start, now);
        }
        // The windows are looked for again every 100 ms: new ones appear, closed ones go.
        if (windows.empty() || now - lastLook >= std::chrono::milliseconds(100)) {
            lastLook = now;
            std::vector<xcb_window_t> found;
            findWindows(connection, atoms, root, options->windowClass, 0, &found);
            std::map<xcb_window_t, Pinged> kept;
            for (const xcb_window_t window : found) {
                const auto known = windows.find(window);
                kept[window] = known == windows.end() ? Pinged{} : known->second;
            }
            for (const auto &[window, pinged] : windows) {
                // A window that went while its ping waited answered no more: its wait counts.
                if (!kept.count(window) && pinged.waiting) {
                    recordWait(pinged.sentAt, now);
                }
            }
            windows = std::move(kept);
            if (!windows.empty()) {
                sawWindows = true;
                windowsGoneAt = -1;
            } else if (sawWindows && windowsGoneAt < 0) {
                windowsGoneAt = secondsBetween(start, now);
            }
        }
        if (processGoneAt >= 0 && (!sawWindows || windowsGoneAt >= 0)) {
            break;
        }
        for (auto &[window, pinged] : windows) {
            if (pinged.waiting || now - pinged.lastSent < interval) {
                continue;
            }
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = atoms.protocols;
            event.data.data32[0] = atoms.ping;
            event.data.data32[1] = nextStamp;
            event.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&event));
            pinged.waiting = true;
            pinged.stamp = nextStamp++;
            pinged.sentAt = now;
            pinged.lastSent = now;
        }
        xcb_flush(connection);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_REQUEST) {
                const auto *request = reinterpret_cast<const xcb_map_request_event_t *>(event);
                xcb_map_window(connection, request->window);
                xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, request->window,
                                    XCB_CURRENT_TIME);
            } else if (type == XCB_CONFIGURE_REQUEST) {
                const auto *request
                    = reinterpret_cast<const xcb_configure_request_event_t *>(event);
                // The values in the order of their bits in the mask.
                const uint32_t all[]
                    = {uint32_t(request->x), uint32_t(request->y),  request->width,
                       request->height,      request->border_width, request->sibling,
                       request->stack_mode};
                const uint16_t bits[] = {XCB_CONFIG_WINDOW_X,
                                         XCB_CONFIG_WINDOW_Y,
                                         XCB_CONFIG_WINDOW_WIDTH,
                                         XCB_CONFIG_WINDOW_HEIGHT,
                                         XCB_CONFIG_WINDOW_BORDER_WIDTH,
                                         XCB_CONFIG_WINDOW_SIBLING,
                                         XCB_CONFIG_WINDOW_STACK_MODE};
                uint32_t values[7];
                int count = 0;
                for (int i = 0; i < 7; ++i) {
                    if (request->value_mask & bits[i]) {
                        values[count++] = all[i];
                    }
                }
                xcb_configure_window(connection, request->window, request->value_mask, values);
            } else if (type == XCB_CIRCULATE_REQUEST) {
                const auto *request
                    = reinterpret_cast<const xcb_circulate_request_event_t *>(event);
                xcb_circulate_window(connection, request->place, request->window);
            }
            if (type == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                const auto pinged = windows.find(message->data.data32[2]);
                if (message->type == atoms.protocols && message->data.data32[0] == atoms.ping
                    && pinged != windows.end() && pinged->second.waiting
                    && pinged->second.stamp == message->data.data32[1]) {
                    recordWait(pinged->second.sentAt, Clock::now());
                    pinged->second.waiting = false;
                    ++answered;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "%s: the X connection broke\n", argv[0]);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const Clock::time_point end = Clock::now();
    for (const auto &[window, pinged] : windows) {
        if (pinged.waiting) {
            recordWait(pinged.sentAt, end);
        }
    }
    std::printf("max_stall_ms=%.1f\npings=%ld\n", longestMs, answered);
    if (windowsGoneAt >= 0) {
        std::printf("windows_gone_s=%.3f\n", windowsGoneAt);
    }
    if (processGoneAt >= 0) {
        std::printf("process_gone_s=%.3f\n", processGoneAt);
    }
    xcb_disconnect(connection);
    return 0;
}
