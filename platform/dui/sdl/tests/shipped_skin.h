// The shipped skin's start-up as the program does it, for tests and benchmarks: resources from
// "skin/" beside the executable, "res.xml", the English texts and the fonts folder.
#pragma once

namespace platform::dui::testing {
void LoadShippedSkinResources();
}  // namespace platform::dui::testing
