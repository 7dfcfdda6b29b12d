// SPDX-License-Identifier: MIT
// Message boxes that differ from the tools' in one way each, so that the
// tests can show the probe telling them apart:
//   box_sample icon      caption "Error", one OK button, an error icon
//   box_sample owned     caption "Error", one OK button, an owner window
//   box_sample lower     caption "error", buttons OK and Cancel
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    const char* variant = argc > 1 ? argv[1] : "";
    if (std::strcmp(variant, "icon") == 0) return MessageBoxA(nullptr, "with an icon", "Error", MB_OK | MB_ICONERROR);
    if (std::strcmp(variant, "owned") == 0) {
        HWND owner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                   nullptr);
        return MessageBoxA(owner, "with an owner", "Error", MB_OK);
    }
    if (std::strcmp(variant, "lower") == 0) return MessageBoxA(nullptr, "two buttons", "error", MB_OKCANCEL);
    return 100;
}
