// SPDX-License-Identifier: MIT
// Runs a tool and watches what it does where the end-to-end tests cannot
// see from outside Windows. The tool gets this program's standard handles
// and working directory; this program ends with the tool's exit status.
//
//   tool_probe [no-input] [no-output] [unknown-input] [unknown-output] MODE PROGRAM [WORDS]
//
// starts PROGRAM with WORDS as its arguments (a tool takes none; a test
// program or a second probe may). no-input and no-output start it without
// a standard input or output handle (NULL), as a Windows program can be.
// unknown-input and unknown-output start it with a standard input or output
// handle that names nothing, of a type GetFileType cannot tell
// (FILE_TYPE_UNKNOWN): a handle to NUL that the program inherits, closed
// in the program once it is loaded, before any code of its own runs. (Wine
// starts a program whose standard handle is of no known type with that
// handle NULL, so the handle has to go after the start: the probe debugs
// the program until its loader's breakpoint, closes the handle there and
// lets the program go.)
// MODE is one of:
//   run          waits for the program to end.
//   box          watches for a window of the program. When one shows,
//                writes what it holds to the standard error, one
//                "key=value" line each:
//                    caption=<its caption>
//                    text=<the text of every static control with text, "|" between>
//                    buttons=<the text of every visible button, "," between>
//                    owner=none | <the owner window>
//                    icon=none | present (some control holds an icon)
//                    tool=running | ended (while the box is up, just before OK)
//                then presses its OK button. A run that shows no window
//                writes nothing.
//   hold-read FILE, hold-write FILE
//                holds FILE open for reading, or for writing, while the
//                program runs; the hold shares the file with everyone, so
//                only the program's own sharing can keep it out.
//
// A path from the Unix side (starting with /) is reached through Wine's
// drive Z:. A failure of the probe itself ends it with probe_failure and a
// line starting with "probe:" on the standard error.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

namespace {

constexpr UINT probe_failure = 250;
constexpr DWORD run_wait_ms = 30000;  // for the program to end, or to show a box
constexpr DWORD end_wait_ms = 10000;  // for the tool to end once OK is pressed

// What the program gets as a standard handle: the probe's own, none, or
// one that names nothing.
enum class handle_given { own, none, unknown };
handle_given input_given = handle_given::own;
handle_given output_given = handle_given::own;

char text_out[4096];
int text_len = 0;

void put(const char* s) {
    std::size_t n = std::strlen(s);
    if (text_len + static_cast<int>(n) > static_cast<int>(sizeof text_out)) return;
    std::memcpy(text_out + text_len, s, n);
    text_len += static_cast<int>(n);
}

void flush_text() {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD done = 0;
    if (text_len > 0) WriteFile(err, text_out, static_cast<DWORD>(text_len), &done, nullptr);
    text_len = 0;
}

[[noreturn]] void fail(const char* what) {
    put("probe: ");
    put(what);
    char number[32];
    wsprintfA(number, " (error %lu)\n", GetLastError());
    put(number);
    flush_text();
    ExitProcess(probe_failure);
}

// "/a/b" as "Z:\a\b"; other paths stay as they are.
void windows_path(const char* path, char* out, std::size_t cap) {
    std::size_t at = 0;
    if (path[0] == '/') {
        out[at++] = 'Z';
        out[at++] = ':';
    }
    for (const char* p = path; *p != '\0' && at + 1 < cap; ++p) out[at++] = *p == '/' ? '\\' : *p;
    out[at] = '\0';
}

HANDLE inheritable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// An inheritable handle to NUL, to be closed in the program.
HANDLE doomed_handle() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("cannot open NUL");
    return h;
}

HANDLE handle_for(handle_given given, DWORD which) {
    if (given == handle_given::none) return nullptr;
    if (given == handle_given::unknown) return doomed_handle();
    return inheritable(which);
}

void close_in(HANDLE process, HANDLE h) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(process, h, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
        fail("cannot close the handle in the program");
    CloseHandle(copy);
}

// Runs the program, started under this probe's debugging, to its loader's
// breakpoint, closes the given handles in it there, and lets it go on by
// itself.
void close_at_start(const PROCESS_INFORMATION& pi, HANDLE first, HANDLE second) {
    for (;;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, run_wait_ms)) fail("the program did not reach its start");
        DWORD go_on = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                fail("the program ended before its start");
            case EXCEPTION_DEBUG_EVENT:
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    go_on = DBG_EXCEPTION_NOT_HANDLED;
                    break;
                }
                if (first != nullptr) close_in(pi.hProcess, first);
                if (second != nullptr) close_in(pi.hProcess, second);
                if (!ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE) ||
                    !DebugActiveProcessStop(pi.dwProcessId))
                    fail("cannot let the program go");
                return;
            default:
                break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, go_on);
    }
}

// Starts words[0] with the words after it as its arguments, each quoted.
PROCESS_INFORMATION start_tool(char** words, int count) {
    static char command[4 * MAX_PATH];
    char path[MAX_PATH];
    windows_path(words[0], path, sizeof path);
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const char* word = i == 0 ? path : words[i];
        if (at + std::strlen(word) + 4 > sizeof command) fail("the command is too long");
        at += static_cast<std::size_t>(wsprintfA(command + at, i == 0 ? "\"%s\"" : " \"%s\"", word));
    }
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = handle_for(input_given, STD_INPUT_HANDLE);
    si.hStdOutput = handle_for(output_given, STD_OUTPUT_HANDLE);
    si.hStdError = inheritable(STD_ERROR_HANDLE);
    bool doomed = input_given == handle_given::unknown || output_given == handle_given::unknown;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(path, command, nullptr, nullptr, TRUE, doomed ? DEBUG_ONLY_THIS_PROCESS : 0, nullptr,
                        nullptr, &si, &pi))
        fail("cannot start the tool");
    if (doomed)
        close_at_start(pi, input_given == handle_given::unknown ? si.hStdInput : nullptr,
                       output_given == handle_given::unknown ? si.hStdOutput : nullptr);
    return pi;
}

[[noreturn]] void end_with_tool(const PROCESS_INFORMATION& pi, DWORD wait_ms) {
    if (WaitForSingleObject(pi.hProcess, wait_ms) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, probe_failure);
        fail("the tool did not end");
    }
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    flush_text();
    ExitProcess(status);
}

struct window_search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK match_tool_window(HWND w, LPARAM data) {
    window_search* s = reinterpret_cast<window_search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w)) return TRUE;
    s->found = w;
    return FALSE;
}

void window_text(HWND w, char* out, int cap) {
    out[0] = '\0';
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, static_cast<WPARAM>(cap), reinterpret_cast<LPARAM>(out), SMTO_ABORTIFHUNG,
                             2000, &got))
        out[0] = '\0';
    out[cap - 1] = '\0';
}

struct box_contents {
    char texts[1024];
    char buttons[256];
    bool icon;
};

void append(char* list, std::size_t cap, const char* separator, const char* item) {
    if (list[0] != '\0' && std::strlen(list) + std::strlen(separator) < cap) std::strcat(list, separator);
    if (std::strlen(list) + std::strlen(item) < cap) std::strcat(list, item);
}

BOOL CALLBACK read_control(HWND w, LPARAM data) {
    box_contents* box = reinterpret_cast<box_contents*>(data);
    char cls[64];
    char text[512];
    GetClassNameA(w, cls, sizeof cls);
    window_text(w, text, sizeof text);
    bool visible = (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0;
    if (lstrcmpiA(cls, "Button") == 0 && visible) append(box->buttons, sizeof box->buttons, ",", text);
    if (lstrcmpiA(cls, "Static") == 0) {
        if (text[0] != '\0') append(box->texts, sizeof box->texts, "|", text);
        DWORD_PTR icon = 0;
        DWORD_PTR image = 0;
        SendMessageTimeoutA(w, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
        SendMessageTimeoutA(w, STM_GETIMAGE, IMAGE_ICON, 0, SMTO_ABORTIFHUNG, 2000, &image);
        if (icon != 0 || image != 0) box->icon = true;
    }
    return TRUE;
}

[[noreturn]] void watch_for_box(char** words, int count) {
    PROCESS_INFORMATION pi = start_tool(words, count);
    window_search search{pi.dwProcessId, nullptr};
    DWORD started = GetTickCount();
    for (;;) {
        EnumWindows(match_tool_window, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) break;
        if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) end_with_tool(pi, 0);  // no box at all
        if (GetTickCount() - started > run_wait_ms) {
            TerminateProcess(pi.hProcess, probe_failure);
            fail("the tool neither showed a window nor ended");
        }
    }
    HWND box = search.found;
    Sleep(100);  // a box that closes by itself would be gone by now

    char caption[256];
    GetWindowTextA(box, caption, sizeof caption);
    box_contents contents{};
    EnumChildWindows(box, read_control, reinterpret_cast<LPARAM>(&contents));
    HWND owner = GetWindow(box, GW_OWNER);
    bool running = WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;

    char line[64];
    put("caption=");
    put(caption);
    put("\ntext=");
    put(contents.texts);
    put("\nbuttons=");
    put(contents.buttons);
    put("\nowner=");
    if (owner == nullptr) {
        put("none");
    } else {
        wsprintfA(line, "%p", static_cast<void*>(owner));
        put(line);
    }
    put(contents.icon ? "\nicon=present" : "\nicon=none");
    put(running ? "\ntool=running\n" : "\ntool=ended\n");

    HWND ok = GetDlgItem(box, IDOK);
    if (ok == nullptr) {
        PostMessageA(box, WM_CLOSE, 0, 0);
        put("probe: the box has no OK button\n");
    } else {
        PostMessageA(ok, BM_CLICK, 0, 0);
    }
    end_with_tool(pi, end_wait_ms);
}

[[noreturn]] void hold_while_running(const char* file, bool for_writing, char** words, int count) {
    char path[MAX_PATH];
    windows_path(file, path, sizeof path);
    HANDLE held = CreateFileA(path, for_writing ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) fail("cannot hold the file");
    // The hold ends with this process, after the program has ended.
    end_with_tool(start_tool(words, count), run_wait_ms);
}

[[noreturn]] void usage() {
    put("usage: tool_probe [no-input] [no-output] [unknown-input] [unknown-output]\n"
        "                  run|box|hold-read FILE|hold-write FILE PROGRAM [WORDS]\n");
    flush_text();
    ExitProcess(probe_failure);
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    for (; at < argc; ++at) {
        if (std::strcmp(argv[at], "no-input") == 0) {
            input_given = handle_given::none;
        } else if (std::strcmp(argv[at], "no-output") == 0) {
            output_given = handle_given::none;
        } else if (std::strcmp(argv[at], "unknown-input") == 0) {
            input_given = handle_given::unknown;
        } else if (std::strcmp(argv[at], "unknown-output") == 0) {
            output_given = handle_given::unknown;
        } else {
            break;
        }
    }
    if (at + 1 >= argc) usage();
    const char* mode = argv[at];
    if (std::strcmp(mode, "run") == 0) end_with_tool(start_tool(argv + at + 1, argc - at - 1), run_wait_ms);
    if (std::strcmp(mode, "box") == 0) watch_for_box(argv + at + 1, argc - at - 1);
    bool hold_write = std::strcmp(mode, "hold-write") == 0;
    if ((hold_write || std::strcmp(mode, "hold-read") == 0) && at + 2 < argc)
        hold_while_running(argv[at + 1], hold_write, argv + at + 2, argc - at - 2);
    usage();
}
