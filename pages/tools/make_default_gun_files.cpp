// Writes the four default gun files "ShootData_0.Shoot" to "ShootData_3.Shoot" into a folder
// (resources/DefaultData in the source tree) with the program's own writer, so that the shipped
// files are exactly what the gun page and WriteJsonFile produce. Each gun is a mild downward
// pull, the pattern a user starts from and tunes:
//   gun 0: a steady pull of 3 at 90 ms;
//   gun 1: a pull growing from 2 to 6 over the first bullets, 100 ms;
//   gun 2: a steady pull of 3 with a small drift to the left every third bullet, 85 ms;
//   gun 3: a pull of 4 for a slower weapon, drifting right every other bullet late in the
//          burst, 120 ms.
// Usage: make_default_gun_files <folder>
#include <cstdio>
#include <string>

#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/gun_file.h"

namespace {

gun_file::Bullet DefaultBullet(int gun, int b) {
  gun_file::Bullet bullet;  // moves right and down unless set
  switch (gun) {
    case 0:
      bullet.y = 3;
      bullet.delay = 90;
      break;
    case 1:
      bullet.y = 2 + (b < 8 ? b : 8) / 2;
      bullet.delay = 100;
      break;
    case 2:
      bullet.y = 3;
      bullet.left = true;
      bullet.x = b % 3 == 2 ? 1 : 0;
      bullet.delay = 85;
      break;
    default:
      bullet.y = 4;
      bullet.x = b >= 10 && b % 2 == 1 ? 1 : 0;
      bullet.delay = 120;
      break;
  }
  return bullet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::wstring folder = Utf8ToWide(argv[1]);
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  for (int gun = 0; gun < gun_file::kGunCount; ++gun) {
    Json::Value document;
    for (int b = 0; b < gun_file::kBulletCount; ++b) gun_file::WriteBullet(document, b, DefaultBullet(gun, b));
    const std::wstring path = folder + L"ShootData_" + std::to_wstring(gun) + L".Shoot";
    if (WriteJsonFile(path, document) != 0) {
      std::fprintf(stderr, "cannot write %s\n", WideToUtf8(path).c_str());
      return 1;
    }
  }
  return 0;
}
