// The profile bar of a device page set up the way every device's page build does it.
#pragma once

#include "pages/device_profile_ui.h"

// Gives the bar the device kind and the profile folders (the user data folder and the default
// profile), loads its profile list, selects operation tab 1 and returns the UUID of the profile
// the bar selected: the device's profile id.
inline DuiLib::CDuiString SetUpProfileBar(CDeviceProfileUI& bar, int kind, const DuiLib::CDuiString& userFolder,
                                          const DuiLib::CDuiString& defaultProfilePath) {
  bar.SetDeviceKind(kind);
  bar.SetProfilePaths(userFolder, defaultProfilePath);
  bar.LoadProfiles();
  bar.SelectOperationTab(1);
  return bar.GetCurrentProfileUUID();
}
