// A Windows program with a window of its own gets no console: started from
// Explorer it has none, and that is right (the window holds the last words
// for a moment). Started from a console window it may borrow that one, and
// write there in UTF-16, which the console shows whatever its code page.
// Standard output sent to a file or a pipe gets the UTF-8 bytes as they are.
#include "platform/sdl/terminal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace vk::sdl {

namespace {

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

// The parent's console, borrowed; false when there is none.
bool borrowConsole() {
    if (GetConsoleWindow() != nullptr) return true;
    return AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
}

bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) || wrote == 0) return false;
        bytes.remove_prefix(wrote);
    }
    return true;
}

void writeConsole(HANDLE console, std::string_view utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return;
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    for (std::size_t at = 0; at < text.size();) {
        DWORD wrote = 0;
        if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(text.size() - at), &wrote, nullptr) ||
            wrote == 0)
            return;
        at += wrote;
    }
}

}  // namespace

void attachTerminal() {
    if (!usable(GetStdHandle(STD_OUTPUT_HANDLE)) || !usable(GetStdHandle(STD_ERROR_HANDLE))) borrowConsole();
}

void tellTerminal(std::FILE* stream, std::string_view utf8) {
    std::fflush(stream);
    HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    HANDLE opened = nullptr;
    if (!usable(h)) {
        if (!borrowConsole()) return;  // started from Explorer: no one to tell
        opened = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return;
        h = opened;
    }
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode))
        writeConsole(h, utf8);
    else
        writeAll(h, utf8);
    if (opened) CloseHandle(opened);
}

}  // namespace vk::sdl
