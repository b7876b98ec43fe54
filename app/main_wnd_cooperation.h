// The blocks the main window exchanges with the audio capture and with other programs.
#pragma once

#include <array>
#include <cstdint>

#include "app/capture/audio_manager.h"  // SpectrumFrame, the capture's dwData values
#include "platform/win/wintypes.h"

// Spectrum frames since the band levels last went to a keyboard (UI thread).
extern int g_keyboardSpectrumCount;

// dwData of the outside light data (6 values of 32 bits) and of the device-table export.
inline constexpr ULONG_PTR kCopyDataExternalLight = 2;
inline constexpr ULONG_PTR kCopyDataDeviceTable = 5;
inline constexpr DWORD kExternalLightBytes = 6 * 4;

// What the main window does with a block of copy data.
enum class CopyDataVerdict { Spectrum, ExternalLight, Ignored, Refused };
// The allow-list of copy data (a block with data; fromPeer: it came from another program).
CopyDataVerdict JudgeCopyData(ULONG_PTR dwData, DWORD cbData, bool fromPeer);

// The window of another program that receives the device table.
inline constexpr wchar_t kExportWindowTitle[] = L"Quorlan";
inline constexpr int kDeviceTableExportBytes = 1024;
inline constexpr int kDeviceTableExportRowCount = 4;
struct DeviceTableRow {
  std::int32_t vendorId;
  std::int32_t productId;
  std::int32_t kind;
};
// The device-tab template rows in table order: mouse, keyboard, mouse pad, headset.
extern const DeviceTableRow kDeviceTableExportRows[kDeviceTableExportRowCount];
// The export block: 32-bit little-endian values 2, 3, 0, 2, the row count, then VID, PID and
// kind of each row; zero to the end.
std::array<BYTE, kDeviceTableExportBytes> BuildDeviceTableExport();
