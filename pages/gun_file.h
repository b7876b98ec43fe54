// The gun file: one JSON object whose "Events" array holds 180 macro event items, six per bullet
// (bullet b at 6b to 6b+5): left button down (delay 10) and up, the horizontal move (delay 5),
// the vertical move (the bullet's delay) and two moves of distance 0. The mouse uploads every
// item as it stands; the gun page reads and writes one bullet at a time.
#pragma once

#include <json/value.h>

namespace gun_file {

inline constexpr int kGunCount = 4;
inline constexpr int kBulletCount = 30;
inline constexpr int kEventsPerBullet = 6;
inline constexpr int kEventCount = kBulletCount * kEventsPerBullet;  // 180
// A move distance travels as one byte, a delay as 16 bits.
inline constexpr int kMaxDistance = 255;
inline constexpr int kMaxDelay = 65535;

// One bullet as the page shows it.
struct Bullet {
  bool left = false;  // horizontal move to the left ("Action" "down"), else to the right
  bool up = false;    // vertical move up ("Action" "down"), else down
  int x = 0;          // horizontal distance
  int y = 0;          // vertical distance
  int delay = 0;      // delay of the vertical move in milliseconds

  friend bool operator==(const Bullet&, const Bullet&) = default;
};

// Whether a document read from a gun file can be written into without losing anything: an
// object (or null, nothing read) whose "Events" is an array or absent. Any other shape is
// damaged and is kept aside before a write replaces it.
bool HasGunFileShape(const Json::Value& document);

// Bullet b of the document: "Action" of a move counts as "down" in any case (so "DOWN" shows
// left while the upload sets the down bit only for exactly "down"); "Button" read as an integer
// and "Delay" as the upload reads it ("80" gives 80). Missing or wrong-typed values read as
// "up" and 0. b must be 0..29.
Bullet ReadBullet(const Json::Value& document, int bullet);

// Sets the six items of bullet b (0..29) in the document; all other items and members stay.
// The document becomes an object and "Events" an array first when they are not; a shorter
// array grows with null items. Distances and delay must already be within their ranges.
void WriteBullet(Json::Value& document, int bullet, const Bullet& values);

// A value typed into an edit: optional white space and sign, then decimal digits up to the
// first other character (none: 0), clamped to 0..max.
int ParseClamped(const wchar_t* text, int max);

}  // namespace gun_file
