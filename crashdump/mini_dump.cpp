/*
 * Writes a minidump of the process into a folder beside the program and then hands its path to an
 * optional callback. The work is split in two because the filter may run inside a signal handler,
 * where the heap cannot be used. Ordinary code fills static buffers ahead of time: creating an
 * object reads the version text, and installing the filter or asking for a dump directly takes the
 * folder and file names. The filter then joins these on its own stack. The buffers belong to the
 * process, so all objects share them.
 */
#include "crashdump/mini_dump.h"

#include <atomic>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "platform/win/winsync.h"

namespace {

// Library state, zero at load.
std::atomic<ostrel::CrashCallback> g_callback{nullptr};
wchar_t g_tag[MAX_PATH];
// Holds at most five digits, as the value is a 16-bit number. Empty also means "not found so far",
// so a failed lookup is tried again at the next call.
wchar_t g_versionText[16];
// The program folder (with its trailing "/") and the program's file name, taken before the
// filter can run: finding them allocates, which the filter must not.
wchar_t g_programFolder[MAX_PATH];
wchar_t g_programFile[MAX_PATH];

const wchar_t kApiLibrary[] = L"OstrelKeyboardAPI.dll";
const wchar_t kErrorFolder[] = L"Error/";

// Appends text to the zero-terminated path of length, as far as the path stays within
// MAX_PATH - 1 characters.
void AppendBounded(wchar_t (&path)[MAX_PATH], std::size_t& length, const wchar_t* text) {
  for (; *text && length < MAX_PATH - 1; ++text) path[length++] = *text;
  // Written even when text is empty, which is how SetTag(L"") clears the tag. The loop stops at
  // length 259 at the latest, so this index stays inside the array.
  path[length] = L'\0';
}

// value in decimal, with leading zeros up to width digits (printf's "%0<width>d").
void AppendNumber(wchar_t (&path)[MAX_PATH], std::size_t& length, unsigned value, int width) {
  wchar_t digits[12];
  int count = 0;
  // The digits come out lowest first and are reversed below. For value 3 and width 2, count is 1,
  // one zero is put in front, and "03" results; a value of 0 still gives one digit.
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value > 0);
  wchar_t text[24];
  int at = 0;
  for (int pad = width - count; pad > 0; --pad) text[at++] = L'0';
  while (count > 0) text[at++] = digits[--count];
  text[at] = L'\0';
  AppendBounded(path, length, text);
}

void PrepareNames() {
  const std::wstring folder = platform::ProgramFolder();
  std::size_t length = 0;
  g_programFolder[0] = L'\0';
  AppendBounded(g_programFolder, length, folder.c_str());
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  const wchar_t* slash = std::wcsrchr(module, L'/');
  length = 0;
  g_programFile[0] = L'\0';
  AppendBounded(g_programFile, length, slash ? slash + 1 : module);
  // The first reading of the local time loads the time zone; done here, not in the filter.
  SYSTEMTIME now;
  GetLocalTime(&now);
}

}  // namespace

namespace ostrel {

void CMiniDump::Install(bool install) {
  if (install) {
    // Must come before the filter is set: a failure right after that would otherwise build its
    // path from empty names.
    PrepareNames();
    SetUnhandledExceptionFilter(CrashFilter);
  } else {
    SetUnhandledExceptionFilter(nullptr);
  }
}

void CMiniDump::SetCallback(CrashCallback callback) { g_callback.store(callback); }

void CMiniDump::SetTag(const wchar_t* text) {
  if (!text) return;
  std::size_t length = 0;
  AppendBounded(g_tag, length, text);
}

const wchar_t* CurrentTagForTesting() { return g_tag; }

ICrashDump* CreateCrashDump() {
  auto* object = new (std::nothrow) CMiniDump;
  if (!object) return nullptr;
  g_tag[0] = L'\0';
  ReadApiVersionText();
  return object;
}

// The interface's destructor is protected and not virtual, so the delete has to go through the
// final class.
void FreeCrashDump(ICrashDump* object) { delete static_cast<CMiniDump*>(object); }

void DoCashDump() {
  PrepareNames();
  // Called as a plain function. Null means there is no failure to describe, so the dump gets no
  // exception information.
  CrashFilter(nullptr);
}

}  // namespace ostrel

LONG CrashFilter(EXCEPTION_POINTERS* exception) {
  // A fault while dumping ends the process at once.
  SetUnhandledExceptionFilter(nullptr);

  // <program folder>Error/[<file>][<local time>][<version>].dmp, cut at MAX_PATH - 1.
  wchar_t path[MAX_PATH] = {};
  std::size_t length = 0;
  AppendBounded(path, length, g_programFolder);
  AppendBounded(path, length, kErrorFolder);
  // Done while path still ends at "Error/"; once the file name is appended it no longer names just
  // folders.
  platform::CreateFoldersSignalSafe(path);
  AppendBounded(path, length, L"[");
  AppendBounded(path, length, g_programFile);
  AppendBounded(path, length, L"]");
  SYSTEMTIME now;
  GetLocalTime(&now);
  AppendBounded(path, length, L"[");
  AppendNumber(path, length, now.wYear, 4);
  AppendNumber(path, length, now.wMonth, 2);
  AppendNumber(path, length, now.wDay, 2);
  AppendNumber(path, length, now.wHour, 2);
  AppendNumber(path, length, now.wMinute, 2);
  AppendNumber(path, length, now.wSecond, 2);
  AppendBounded(path, length, L"]");
  AppendBounded(path, length, L"[");
  AppendBounded(path, length, g_versionText);
  AppendBounded(path, length, L"]");
  // With a long program folder the cut comes earlier, and the name may lack its closing parts,
  // this extension included.
  AppendBounded(path, length, L".dmp");

  HANDLE file = platform::CreateDumpFile(path);
  if (file == INVALID_HANDLE_VALUE) return EXCEPTION_EXECUTE_HANDLER;
  MINIDUMP_EXCEPTION_INFORMATION info;
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = exception;
  // The exception pointers are addresses in this process, not in another one being dumped.
  info.ClientPointers = FALSE;
  MINIDUMP_CALLBACK_INFORMATION callbackInfo;  // no callback routine
  const BOOL written =
      MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                        MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory, exception ? &info : nullptr,
                        nullptr, &callbackInfo);
  if (written) {
    // Loaded once into a local, so a SetCallback(nullptr) on another thread cannot turn it null
    // between the test and the call.
    if (ostrel::CrashCallback callback = g_callback.load()) callback(exception, path);
  }
  platform::CloseDumpFile(file);
  return EXCEPTION_EXECUTE_HANDLER;
}

const wchar_t* ReadApiVersionText() {
  if (g_versionText[0]) return g_versionText;
  const std::wstring path = platform::ProgramFolder() + kApiLibrary;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return g_versionText;
  std::vector<BYTE> block(size);
  void* value = nullptr;
  UINT valueLength = 0;
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", &value, &valueLength) || valueLength < sizeof(VS_FIXEDFILEINFO)) {
    return g_versionText;
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
  std::swprintf(g_versionText, sizeof g_versionText / sizeof g_versionText[0], L"%d",
                static_cast<int>(LOWORD(info->dwProductVersionLS)));
  return g_versionText;
}
