// Stand-in for the product's main program (MAIN_PROGRAM_FILE): records how it was started and keeps a window open.
//
// At start it appends two lines to the file named by TK_STANDIN_RECORD (when set):
//   "cmdline: <command line after the program's own name>"
//   "cwd: <current folder>"   (each line ends with a line feed)
// then shows a top-level window of class MAIN_WINDOW_CLASS and runs its message loop until WM_CLOSE
// or until TK_STANDIN_SECONDS seconds have passed (default 5; 0 ends at once after recording).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/product.h"

namespace {

const UINT_PTR kLifeTimer = 1;
const DWORD kDefaultSeconds = 5;
const DWORD kEnvSize = MAX_PATH * 2;

// The command line minus argv[0], as the C runtime splits it: a quoted first word ends at its
// closing quote, an unquoted one at the first blank; the blanks after it are skipped.
const char *ArgumentsOf(const char *cmdline) {
  const char *p = cmdline;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

void AppendRecord() {
  char path[kEnvSize];
  DWORD n = GetEnvironmentVariableA("TK_STANDIN_RECORD", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  char cwd[MAX_PATH + 1];
  DWORD c = GetCurrentDirectoryA(sizeof cwd, cwd);
  if (c == 0 || c >= sizeof cwd) cwd[0] = '\0';
  FILE *f = std::fopen(path, "ab");
  if (!f) return;
  std::fprintf(f, "cmdline: %s\ncwd: %s\n", ArgumentsOf(GetCommandLineA()), cwd);
  std::fflush(f);
  std::fclose(f);
}

DWORD LifeSeconds() {
  char text[32];
  DWORD n = GetEnvironmentVariableA("TK_STANDIN_SECONDS", text, sizeof text);
  if (n == 0 || n >= sizeof text) return kDefaultSeconds;
  return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

LRESULT CALLBACK StandinWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      if (wp == kLifeTimer) DestroyWindow(wnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = StandinWndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = MAIN_WINDOW_CLASS;
  if (!RegisterClassA(&wc)) return 1;
  HWND wnd = CreateWindowA(MAIN_WINDOW_CLASS, "Tarvik", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           320, 200, nullptr, nullptr, inst, nullptr);
  if (!wnd) return 1;
  AppendRecord();
  DWORD seconds = LifeSeconds();
  if (seconds == 0) {
    DestroyWindow(wnd);
  } else {
    // Shown as the starter asks (the setup passes SW_SHOW), so that a user sees it started.
    ShowWindow(wnd, show);
    UpdateWindow(wnd);
    SetTimer(wnd, kLifeTimer, seconds * 1000, nullptr);
  }
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
