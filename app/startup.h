// Start-up and shutdown of the program: the steps that prepare the process, create the main
// window and run the message loop, and their undoing in reverse order. The steps go through
// IStartupSystem, so that tests can record their order with a fake; RealStartupSystem does them.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace ostrel {
class ICrashDump;
}
class CMainWnd;

// The program's private font: the file is read whole and handed to the renderer from memory.
class CPrivateFont {
 public:
  CPrivateFont();
  // folder + relative path; false when the file cannot be read or the font is refused.
  bool Load(const wchar_t* relativePath);
  void Unload();
  const std::wstring& Folder() const { return m_folder; }

 private:
  std::wstring m_folder;  // the program folder, ending in "/"
  HANDLE m_font = nullptr;
};

class IStartupSystem {
 public:
  virtual ~IStartupSystem() = default;
  virtual void SetInstance(HINSTANCE instance) = 0;
  virtual bool LoadPrivateFont() = 0;
  virtual void UnloadPrivateFont() = 0;
  virtual bool InitializeCom() = 0;  // COM and OLE
  virtual void UninitializeCom() = 0;
  // Creates the crash-dump object, installs its filter and sets its tag; false without one.
  virtual bool CreateCrashDump() = 0;
  // Removes the filter, then frees the object.
  virtual void FreeCrashDump() = 0;
  virtual void RegisterShowMessage() = 0;
  // Takes the single-instance guard; false when another instance holds it.
  virtual bool TakeInstanceLock() = 0;
  virtual void ReleaseInstanceLock() = 0;
  // Tells the running instance to show itself.
  virtual void BroadcastShow() = 0;
  // The user data folder, checked once; false (after a box naming it) when it cannot be had.
  virtual bool CheckUserDataFolder() = 0;
  virtual void EnsureRegistryKey() = 0;
  virtual void WriteStartLog() = 0;
  virtual void LoadFontFolder() = 0;
  virtual void SetUiInstance() = 0;
  virtual void LoadSkinResources() = 0;
  virtual void RegisterGuidMessages() = 0;
  // Messages from other programs, termination signals, power notices and the tray.
  virtual void StartSessionServices() = 0;
  virtual void StopSessionServices() = 0;
  // Allocates, creates (800 x 572, centred) and checks the main window; false when it or its
  // skin cannot be had.
  virtual bool CreateMainWindow() = 0;
  virtual int RunMessageLoop() = 0;
  virtual void DeleteMainWindow() = 0;
  virtual void ReleaseResources() = 0;
};

// The whole run; returns the exit code: 0 after "exit" and for a second instance, 1 when the
// crash-dump object, the main window or its skin, or the user data folder cannot be had.
int RunProgram(IStartupSystem& system);

// The steps for real, on the windows of the installed backend.
class RealStartupSystem : public IStartupSystem {
 public:
  explicit RealStartupSystem(HINSTANCE instance = nullptr);
  ~RealStartupSystem() override;

  void SetInstance(HINSTANCE instance) override;
  bool LoadPrivateFont() override;
  void UnloadPrivateFont() override;
  bool InitializeCom() override;
  void UninitializeCom() override;
  bool CreateCrashDump() override;
  void FreeCrashDump() override;
  void RegisterShowMessage() override;
  bool TakeInstanceLock() override;
  void ReleaseInstanceLock() override;
  void BroadcastShow() override;
  bool CheckUserDataFolder() override;
  void EnsureRegistryKey() override;
  void WriteStartLog() override;
  void LoadFontFolder() override;
  void SetUiInstance() override;
  void LoadSkinResources() override;
  void RegisterGuidMessages() override;
  void StartSessionServices() override;
  void StopSessionServices() override;
  bool CreateMainWindow() override;
  int RunMessageLoop() override;
  void DeleteMainWindow() override;
  void ReleaseResources() override;

 private:
  HINSTANCE m_instance;
  CPrivateFont m_font;
  ostrel::ICrashDump* m_crashDump = nullptr;
  HANDLE m_mutex = nullptr;
  DWORD m_uiThread = 0;
  CMainWnd* m_window = nullptr;
};
