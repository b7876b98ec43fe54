// A device's section of a profile file.
//
// A profile file ("<UUID>.Json" in the device's user data folder) is a JSON object whose "Device"
// array holds the device's section at the device index (0 for every device): {"Device": [section]}.
// Other root members (the profile bar's name and UUID) and other elements are never touched: every
// save reads the file, replaces "Device"[index] and writes the whole document back. The default
// profile file in "DefaultData" has the same layout; its section is the template for a profile
// that lacks one.
//
// The Read operations decode the loaded section and keep what they decoded; the Write operations
// change only the section in memory; nothing reaches the file before Save (SaveOtherProfileSection
// for the other-profile section). Values of the wrong type in a hand-edited file read like absent
// ones (zeros, empty lists, defaults).
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "device_core/key_list_entry.h"
#include "device_core/light_info.h"
#include "platform/win/wintypes.h"

class CBasicProfiledata {
 public:
  CBasicProfiledata();
  virtual ~CBasicProfiledata() = default;
  CBasicProfiledata(const CBasicProfiledata&) = default;
  CBasicProfiledata& operator=(const CBasicProfiledata&) = default;

  // An empty path is ignored by both setters.
  void SetProfilePath(const std::wstring& path);
  std::wstring GetProfilePath() const;
  void SetDefaultProfilePath(const std::wstring& path);
  // Kept also when empty.
  void SetLightConfigPath(const std::wstring& path);
  std::wstring GetLightConfigPath() const;
  // The index into the file's "Device" array. A negative index reads no section and saves nothing.
  void SetDeviceIndex(int index);

  // Loads "Device"[index] of the file as the section and returns a copy. When the file has no
  // such section (missing or unreadable file, no element, an element that is not an object), the
  // default profile file's section is taken, stored into the file and written at once (also when
  // the template has none, which leaves a null element). A file that holds content the program
  // cannot read as a profile is first kept beside it as "<name>.damaged"; when that fails, the
  // file is left alone and the template is only taken in memory.
  Json::Value LoadDeviceSection(const std::wstring& path);
  // The same into the other-profile section, to inspect or rewrite a profile that is not loaded;
  // the loaded section stays.
  Json::Value LoadOtherProfileSection(const std::wstring& path);

  // Save, SaveSection, SaveOtherProfileSection and WriteDocument return 0 when the file was
  // written and -1 when it was not (WriteJsonFile's result; -1 also for a negative device index
  // or a damaged file that could not be kept aside).
  //
  // Saves the section into the file at the profile path.
  virtual int Save();
  // Stores section as "Device"[index] of the file and writes it; a missing or invalid file
  // becomes {"Device": [section]} (an invalid one kept as "<name>.damaged" first).
  virtual int SaveSection(const Json::Value& section, const std::wstring& path);
  // Saves the other-profile section into that file.
  virtual int SaveOtherProfileSection(const std::wstring& path);
  // Writes the document as the whole file.
  virtual int WriteDocument(const Json::Value& document, const std::wstring& path);

  // "LightInfo": bytes 0-7 and 11-13 (MultiColor as a flag 0/1); the default LightInfo (zeros)
  // when absent. Also kept.
  LightInfo ReadLightInfo();
  void WriteLightInfo(LightInfo info);
  // "AudioLightInfo": nine zeros when absent; when present, ColorTypeFlags reads 1 whatever the
  // file holds and SevenColorFlags as a flag. Also kept.
  AudioLightInfo ReadAudioLightInfo();
  void WriteAudioLightInfo(AudioLightInfo info);
  // "LightList" as per-LED entries (Present set for the LEDs the file has an entry for); empty
  // when absent. Replaces the kept list.
  std::vector<LightInfo> ReadLightList();

  // Reads the light-config file (null when missing or invalid), keeps it and returns a copy.
  Json::Value LoadLightConfig(const std::wstring& path);
  // When a light config is loaded and the kept light mode is not a built-in one: the steps of the
  // custom effect file named by the config's "LightInfo"[index][mode - built-in count]["Guid"]
  // + ".light" in the program folder. The Guid must be a plain file name; otherwise, and when
  // anything is missing, the list is empty. Replaces the kept steps.
  std::vector<LedEffectStep> ReadCustomLightEffect();

  // "KeyList" as entries (empty when absent); replaces the kept list.
  std::vector<KeyListEntry> ReadKeyList();
  std::vector<KeyListEntry> ReadOtherProfileKeyList();
  // Keeps the list and sets "Assignment" of item i of "KeyList" for each entry i; the entry's own
  // key index is not used, "DefaultAssignment" is never written, and items past the list stay.
  void WriteKeyList(const std::vector<KeyListEntry>& list);
  void WriteOtherProfileKeyList(const std::vector<KeyListEntry>& list);

 protected:
  // Loads "Device"[index] of path into target (see LoadDeviceSection).
  Json::Value LoadSection(const std::wstring& path, Json::Value& target);

  std::wstring m_profilePath;
  std::wstring m_defaultProfilePath;
  int m_builtInModeCount = 0;  // light modes below this count are built in; nothing changes it
  LightInfo m_lightInfo;
  LightInfo m_defaultLightInfo;
  AudioLightInfo m_audioLightInfo;
  std::vector<LightInfo> m_lightList;
  Json::Value m_section;
  Json::Value m_otherSection;
  std::wstring m_lightConfigPath;
  std::vector<LedEffectStep> m_customEffectSteps;
  Json::Value m_lightConfig;
  std::vector<KeyListEntry> m_keyList;
  std::vector<KeyListEntry> m_otherKeyList;
  int m_deviceIndex = 0;
};
