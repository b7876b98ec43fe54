// Looking a child control of a page up by name inside the page itself: every device page repeats
// the same control names, so a page never searches the whole window.
#pragma once

#include "platform/dui/container.h"
#include "platform/dui/manager.h"

namespace pages {

// The first control named name below page (the page's paint manager answers when the page has
// one), as T; null when it is missing or of another type.
template <class T = DuiLib::CControlUI>
T* FindPageControl(DuiLib::CContainerUI* page, LPCTSTR name) {
  if (page == nullptr) return nullptr;
  DuiLib::CPaintManagerUI* manager = page->GetManager();
  DuiLib::CControlUI* control =
      manager != nullptr ? manager->FindSubControlByName(page, name) : page->FindSubControl(name);
  return dynamic_cast<T*>(control);
}

// Caches the lookup in slot on first success.
template <class T>
T* CachedPageControl(DuiLib::CContainerUI* page, T*& slot, LPCTSTR name) {
  if (slot == nullptr) slot = FindPageControl<T>(page, name);
  return slot;
}

}  // namespace pages
