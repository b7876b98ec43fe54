/*
 * Two DuiLib buttons that handle presses and releases themselves and paint a picture over the
 * normal button images. Both share the helpers below: Press sets the pushed and captured bits,
 * FollowPushed updates the pushed bit while captured, and the release clears both. The first
 * button then decides between a delete notification and a click by where the mouse was released.
 * The second uses the drag to shift m_source, the part of the picture on show, and keeps
 * m_drawString in step with it for painting.
 */
#include "pages/hand_img_button_ui.h"

#include <algorithm>
#include <new>

#include "platform/dui/manager.h"
#include "platform/dui/winuser.h"

using namespace DuiLib;

namespace {

// Compares without regard to case, so a skin may write attribute and cursor names in any case.
bool NameIs(LPCTSTR name, LPCTSTR expected) { return CDuiString(name).CompareNoCase(expected) == 0; }

// Mouse enter and leave of both buttons: the hot state and "msenter" / "msleave" while enabled.
// The event then goes on to the button.
void NoteEnterLeave(CButtonUI* button, TEventUI& event) {
  if (!button->IsEnabled()) return;
  CPaintManagerUI* pm = button->GetManager();
  if (event.Type == UIEVENT_MOUSEENTER) {
    // The hot bit changes before the notification goes out, so a handler already finds the new
    // state.
    button->SetState(button->GetState() | UISTATE_HOT);
    if (pm) pm->SendNotify(button, L"msenter");
  } else if (event.Type == UIEVENT_MOUSELEAVE) {
    button->SetState(button->GetState() & ~UISTATE_HOT);
    if (pm) pm->SendNotify(button, L"msleave");
  }
}

// Pressed inside the enabled button: pushed and captured.
bool Press(CButtonUI* button, const TEventUI& event) {
  if (!RectContains(button->GetPos(), event.ptMouse) || !button->IsEnabled()) return false;
  // The captured bit marks a press that began inside the button. Release and FollowPushed test it,
  // so a mouse button pressed elsewhere and released here does nothing to the state.
  button->SetState(button->GetState() | UISTATE_PUSHED | UISTATE_CAPTURED);
  return true;
}

// While captured the pushed state follows whether the mouse is inside.
void FollowPushed(CButtonUI* button, const TEventUI& event) {
  if (!(button->GetState() & UISTATE_CAPTURED)) return;
  if (RectContains(button->GetPos(), event.ptMouse)) {
    button->SetState(button->GetState() | UISTATE_PUSHED);
  } else {
    button->SetState(button->GetState() & ~UISTATE_PUSHED);
  }
}

// The system cursors a skin may name.
struct CursorName {
  const wchar_t* name;
  int id;
};
constexpr CursorName kCursors[] = {
    {L"arrow", IDC_ARROW},       {L"ibeam", IDC_IBEAM},       {L"wait", IDC_WAIT},
    {L"cross", IDC_CROSS},       {L"uparrow", IDC_UPARROW},   {L"size", IDC_SIZE},
    {L"icon", IDC_ICON},         {L"sizenwse", IDC_SIZENWSE}, {L"sizenesw", IDC_SIZENESW},
    {L"sizewe", IDC_SIZEWE},     {L"sizens", IDC_SIZENS},     {L"sizeall", IDC_SIZEALL},
    {L"no", IDC_NO},             {L"hand", IDC_HAND},
};

}  // namespace

// CHandImgButtonUI -----------------------------------------------------------------------

LPCTSTR CHandImgButtonUI::GetClass() const { return L"HandImgButton"; }

// At 100 % scale a button whose right edge is 200 and bottom edge 100 gives left 170 and top 71,
// so the zone is 170..190 by 71..91. Without a manager there is no scale to ask for and the plain
// pixel values are used.
RECT CHandImgButtonUI::GetDeleteZone() const {
  auto scale = [this](int v) { return m_pManager ? m_pManager->GetDPIObj()->Scale(v) : v; };
  const int left = m_rcItem.right - scale(30);
  const int top = m_rcItem.bottom - scale(29);
  return RECT{left, top, left + scale(20), top + scale(20)};
}

void CHandImgButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, L"handimage")) {
    m_handImage = pstrValue;
    Invalidate();
  } else if (NameIs(pstrName, L"deletenormalimage")) {
    // Stored for later: m_deleteImage takes one of the two delete images at the next mouse move.
    m_deleteNormalImage = pstrValue;
  } else if (NameIs(pstrName, L"deletehotimage")) {
    m_deleteHotImage = pstrValue;
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CHandImgButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (Press(this, event)) Invalidate();
      // The base class is skipped for presses, releases and moves, so its own press handling does
      // not run on top of this one.
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Both bits are cleared before the notification or Activate, so a handler sees the button
        // as released.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        // The corner lies inside the button, so it has to be tested before m_rcItem; the other way
        // round each release there would count as a click. A release outside the button just ends
        // the press.
        if (RectContains(GetDeleteZone(), event.ptMouse) && m_deleteLock == 0) {
          if (m_pManager) m_pManager->SendNotify(this, L"click_handdelete");
        } else if (RectContains(m_rcItem, event.ptMouse)) {
          Activate();
        }
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      m_deleteImage = RectContains(GetDeleteZone(), event.ptMouse) ? m_deleteHotImage : m_deleteNormalImage;
      FollowPushed(this, event);
      Invalidate();
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      NoteEnterLeave(this, event);
      break;
    default:
      break;
  }
  CButtonUI::DoEvent(event);
}

void CHandImgButtonUI::PaintStatusImage(HDC hDC) {
  // Painting goes from back to front: the state images, then the picture, then the delete image.
  CButtonUI::PaintStatusImage(hDC);
  if (!m_handImage.IsEmpty()) CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_handImage);
  if ((m_uButtonState & UISTATE_HOT) && m_deleteLock == 0 && !m_deleteImage.IsEmpty()) {
    CRenderEngine::DrawImageString(hDC, m_pManager, GetDeleteZone(), m_rcPaint, m_deleteImage);
  }
}

// CHandImgSelectButtonUI -----------------------------------------------------------------

LPCTSTR CHandImgSelectButtonUI::GetClass() const { return L"HandImgSelectButton"; }

// Rebuilds the image string from m_handImage and m_source, for example file='a.png'
// source='10,0,110,50'. It has to run after a change of m_source, because painting reads the
// finished string.
void CHandImgSelectButtonUI::BuildSourceDrawString() {
  m_drawString.Format(L"file='%s' ", m_handImage.GetData());
  CDuiString source;
  source.Format(L"source='%d,%d,%d,%d'", m_source.left, m_source.top, m_source.right, m_source.bottom);
  m_drawString += source;
}

void CHandImgSelectButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, L"handimage")) {
    SIZE size{};
    bool loaded = false;
    if (m_pManager) {
      if (const TImageInfo* info = m_pManager->GetImageEx(pstrValue)) {
        size = SIZE{info->nX, info->nY};
        loaded = true;
      }
    } else {
      // Parsed from the skin before the button joins a window: the file's own header.
      loaded = ReadImageFileSize(CPaintManagerUI::ResolvePath(pstrValue).str(), &size);
    }
    if (!loaded) return;
    m_handImage = pstrValue;
    m_pictureWidth = size.cx;
    m_pictureHeight = size.cy;
    // Before the first layout the button has only its fixed size.
    const int width = m_rcItem.right > m_rcItem.left ? m_rcItem.right - m_rcItem.left : GetFixedWidth();
    const int height = m_rcItem.bottom > m_rcItem.top ? m_rcItem.bottom - m_rcItem.top : GetFixedHeight();
    // The source rectangle has the button's size and starts at the picture's top-left corner. Pan
    // shifts it without changing its size.
    m_source = RECT{0, 0, width, height};
    // Both sides must fit. A 100 x 50 button with an 80 x 60 picture is too low, so it gets the
    // source 0,0,100,50, and painting later cuts that to 0,0,80,50.
    if (width >= m_pictureWidth && height >= m_pictureHeight) {
      m_drawString = m_handImage;
    } else {
      BuildSourceDrawString();
    }
    Invalidate();
  } else if (NameIs(pstrName, L"cursor") && pstrValue != nullptr && pstrValue[0] != L'\0') {
    for (const CursorName& cursor : kCursors) {
      if (NameIs(pstrValue, cursor.name)) m_cursor = cursor.id;
    }
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

// Moves the source against the mouse so that the picture follows it: a drag 10 pixels to the left
// gives d = 10 and shifts the source 10 to the right. Both axes work independently.
void CHandImgSelectButtonUI::Pan(POINT pt) {
  auto axis = [](LONG& low, LONG& high, int extent, int d) {
    if (d > 0) {
      // The test is made before the step, and the whole step is taken. With a picture 300 wide, a
      // source of 195..295 and d = 10 give 205..305; PaintStatusImage then draws 205..300.
      if (high < extent) {
        low += d;
        high += d;
      }
    } else if (low > 0) {
      if (-d < low) {
        low += d;
        high += d;
      } else {
        // The step would pass the top or left edge, so the source stops at 0. The far side moves
        // by the same amount first, while low still holds it: 5..105 with d = -8 becomes 0..100.
        high -= low;
        low = 0;
      }
    }
  };
  axis(m_source.left, m_source.right, m_pictureWidth, m_last.x - pt.x);
  axis(m_source.top, m_source.bottom, m_pictureHeight, m_last.y - pt.y);
  // The next move is measured from here, so each call gets the distance since the last one, not
  // since the press.
  m_last = pt;
  BuildSourceDrawString();
}

void CHandImgSelectButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (Press(this, event)) {
        // The first Pan measures from the pressed point; with an older m_last the picture would
        // jump.
        m_last = event.ptMouse;
        Invalidate();
      }
      m_dragging = 1;
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      m_dragging = 0;
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_dragging) Pan(event.ptMouse);
      FollowPushed(this, event);
      Invalidate();
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      NoteEnterLeave(this, event);
      break;
    case UIEVENT_SETCURSOR:
      // Returning here keeps the base button from setting its own cursor over the chosen one. An
      // id of 0 leaves the choice to the base.
      if (m_cursor != 0) {
        ::SetCursor(::LoadCursor(nullptr, m_cursor));
        return;
      }
      break;
    default:
      break;
  }
  CButtonUI::DoEvent(event);
}

void CHandImgSelectButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  if (m_drawString.IsEmpty()) return;
  // A string equal to the bare path means that the picture fits and has no source part to cut.
  if (m_drawString == m_handImage) {
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_drawString);
    return;
  }
  // Panning may carry the source past the picture's right or bottom edge: only the part inside
  // the picture is drawn, at its own size from the button's top-left corner.
  RECT part{};
  if (!RectIntersect(&part, m_source, RECT{0, 0, m_pictureWidth, m_pictureHeight})) return;
  // Nothing was cut off, so the prepared string already describes the right part.
  if (part == m_source) {
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_drawString);
    return;
  }
  CDuiString clipped;
  // The destination is the visible part relative to the source's corner. With a 300 x 200 picture
  // and the source 250,0,350,50, the part is 250,0,300,50 and the destination 0,0,50,50. Without
  // it the narrower part could be stretched over the button.
  clipped.Format(L"file='%s' source='%d,%d,%d,%d' dest='%d,%d,%d,%d'", m_handImage.GetData(), part.left, part.top,
                 part.right, part.bottom, part.left - m_source.left, part.top - m_source.top,
                 part.right - m_source.left, part.bottom - m_source.top);
  CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, clipped);
}

// A failed allocation gives null instead of an exception, so the caller has to check.
CControlUI* CreateHandImgButtonUI() { return new (std::nothrow) CHandImgButtonUI; }
CControlUI* CreateHandImgSelectButtonUI() { return new (std::nothrow) CHandImgSelectButtonUI; }
