/*
 * Turns image strings, colours and text into calls on a renderer, and reads picture sizes from
 * file headers. An image string is parsed into a TDrawInfo, which the paint manager hands out;
 * DrawImageInfo looks the picture up there, works out target and source rectangles and passes one
 * ImageDraw to the renderer. Drawing needs a device context, while measuring text can fall back on
 * the manager's renderer. The header readers stand apart from drawing: ReadImageSize works on
 * bytes in memory, and ReadImageFileSize feeds it from a file, reading further only for JPEG.
 */
#include "platform/dui/render.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <vector>

#include "platform/dui/manager.h"
#include "platform/win/winshell.h"

namespace DuiLib {

// Converts device pixels back to 96 DPI units in place. At 144 DPI, 150 becomes 150 * 96 / 144 =
// 100; integer division drops any fraction.
void CDPI::ScaleBack(RECT* rc) const {
  rc->left = rc->left * 96 / m_dpi;
  rc->top = rc->top * 96 / m_dpi;
  rc->right = rc->right * 96 / m_dpi;
  rc->bottom = rc->bottom * 96 / m_dpi;
}

void TDrawInfo::Clear() { *this = TDrawInfo(); }

// Applies one image string's keys; a string without '=' is a plain file name.
static void ParseImageKeys(TDrawInfo& info, const std::wstring& s) {
  // A plain name may contain inner spaces, and only the ends are trimmed. A string of nothing but
  // white space leaves the image name as it was.
  if (s.find(L'=') == std::wstring::npos) {
    std::wstring name = s;
    while (!name.empty() && std::iswspace(static_cast<wint_t>(name.back()))) name.pop_back();
    size_t b = 0;
    while (b < name.size() && std::iswspace(static_cast<wint_t>(name[b]))) ++b;
    if (b < name.size()) info.sImageName = name.substr(b);
    return;
  }
  size_t i = 0;
  // Each round reads one key and its value. For "file='a.png' dest='0,0,16,16'" the first round
  // sets the image name and the second the target rectangle. Keys not named in the chain below are
  // read and dropped.
  while (i < s.size()) {
    while (i < s.size() && (std::iswspace(static_cast<wint_t>(s[i])) || s[i] == L',')) ++i;
    size_t k = i;
    while (i < s.size() && s[i] != L'=' && !std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    std::wstring key = s.substr(k, i - k);
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    // A word without '=' after it is skipped. The extra step applies when only separators were
    // left, and takes the index past the end.
    if (i >= s.size() || s[i] != L'=') {
      if (key.empty()) ++i;
      continue;
    }
    ++i;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    std::wstring value;
    // A quoted value may hold spaces and runs to the same quote character, or to the end of the
    // string if that is absent. An unquoted one ends at white space only, so the commas of
    // dest=0,0,16,16 stay in it.
    if (i < s.size() && (s[i] == L'\'' || s[i] == L'"')) {
      wchar_t q = s[i++];
      size_t v = i;
      while (i < s.size() && s[i] != q) ++i;
      value = s.substr(v, i - v);
      if (i < s.size()) ++i;
    } else {
      size_t v = i;
      while (i < s.size() && !std::iswspace(static_cast<wint_t>(s[i]))) ++i;
      value = s.substr(v, i - v);
    }
    CDuiString lk(key);
    lk.MakeLower();
    const wchar_t* val = value.c_str();
    if (lk == L"file" || lk == L"res") {
      info.sImageName = value;
    } else if (lk == L"restype") {
      info.sResType = value;
    } else if (lk == L"dest") {
      info.rcDest = ParseRect(val);
    } else if (lk == L"source") {
      info.rcSource = ParseRect(val);
    } else if (lk == L"corner") {
      info.rcCorner = ParseRect(val);
    } else if (lk == L"mask") {
      info.dwMask = ParseColor(val);
    } else if (lk == L"fade") {
      int f = ParseInt(val);
      // Clamped before the cast, since a byte would wrap: 256 would become 0 instead of 255.
      info.uFade = static_cast<BYTE>(f < 0 ? 0 : (f > 255 ? 255 : f));
    } else if (lk == L"hole") {
      info.bHole = ParseBool(val);
    } else if (lk == L"xtiled") {
      info.bTiledX = ParseBool(val);
    } else if (lk == L"ytiled") {
      info.bTiledY = ParseBool(val);
    } else if (lk == L"hsl") {
      info.bHSL = ParseBool(val);
    }
  }
}

void TDrawInfo::Parse(LPCTSTR drawString, LPCTSTR modify) {
  // Values of an earlier parse must not survive, because only the keys present in the strings are
  // written.
  Clear();
  sDrawString = drawString;
  sDrawModify = modify;
  if (drawString) ParseImageKeys(*this, drawString);
  // Parsed second, so its keys replace those of the draw string while the others stay.
  if (modify && *modify) ParseImageKeys(*this, modify);
}

// Gives measuring a renderer even when no device context is at hand. The result is null when there
// is no manager either.
static IRenderer* RendererOf(HDC hDC, CPaintManagerUI* pManager) {
  if (hDC) return hDC;
  return pManager ? pManager->GetRenderer() : nullptr;
}

// Pen and text colours are often given without alpha; this forces it to 255, so 0x00102030 becomes
// 0xFF102030.
static DWORD Opaque(DWORD color) { return color | 0xFF000000; }

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  // Values up to 0x00FFFFFF have a zero alpha byte and paint nothing. A fill colour therefore
  // needs its alpha set, unlike the pen colours, which pass through Opaque.
  if (!hDC || color <= 0x00FFFFFF) return;
  hDC->FillRect(rc, color);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical,
                                 int nSteps) {
  if (!hDC) return;
  if (nSteps < 1) nSteps = 1;
  int span = bVertical ? RectHeight(rc) : RectWidth(rc);
  if (span <= 0) return;
  // More bands than pixels would leave some of them empty.
  if (nSteps > span) nSteps = span;
  for (int i = 0; i < nSteps; ++i) {
    // Blends one colour byte. With 5 steps from 0 to 100 the bands get 0, 25, 50, 75 and 100, so
    // both end colours appear exactly. A single step uses the first colour, and the divisor of 1
    // avoids dividing by zero.
    auto mix = [&](int shift) {
      int a = static_cast<int>((dwFirst >> shift) & 0xFF);
      int b = static_cast<int>((dwSecond >> shift) & 0xFF);
      return static_cast<DWORD>(a + (b - a) * i / (nSteps > 1 ? nSteps - 1 : 1)) << shift;
    };
    DWORD c = mix(24) | mix(16) | mix(8) | mix(0);
    RECT part = rc;
    if (bVertical) {
      // Each band ends where the next begins, as both edges use the same formula. A span of 5 in 2
      // steps gives 0 to 2 and 2 to 5, with no gap or overlap from rounding.
      part.top = rc.top + span * i / nSteps;
      part.bottom = rc.top + span * (i + 1) / nSteps;
    } else {
      part.left = rc.left + span * i / nSteps;
      part.right = rc.left + span * (i + 1) / nSteps;
    }
    DrawColor(hDC, part, c);
  }
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  if (!hDC || nSize <= 0) return;
  hDC->FrameRect(rc, nSize, Opaque(dwPenColor), nStyle);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize, DWORD dwPenColor,
                                  int nStyle) {
  if (!hDC || nSize <= 0) return;
  // Without any rounding this is a plain frame. Otherwise width and height are full corner sizes,
  // and the renderer gets half of each as radii.
  if (width <= 0 && height <= 0) {
    hDC->FrameRect(rc, nSize, Opaque(dwPenColor), nStyle);
    return;
  }
  hDC->FrameRoundRect(rc, nSize, width / 2, height / 2, Opaque(dwPenColor));
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  if (!hDC) return;
  // A size of 0 or less still draws a line one pixel wide, whereas the frame functions draw
  // nothing then.
  hDC->DrawLine(rc.left, rc.top, rc.right, rc.bottom, nSize > 0 ? nSize : 1, Opaque(dwPenColor), nStyle);
}

void CRenderEngine::DrawEllipse(HDC hDC, const RECT& rc, DWORD color) {
  if (hDC) hDC->FillEllipse(rc, color);
}

void CRenderEngine::DrawPie(HDC hDC, const RECT& rc, float startDeg, float sweepDeg, DWORD color) {
  if (hDC) hDC->FillPie(rc, startDeg, sweepDeg, color);
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                             int iFont, UINT uStyle) {
  // The controls' texts (names the user typed, language texts that list "&") are drawn as
  // written: an "&" is no mnemonic prefix here.
  uStyle |= DT_NOPREFIX;
  IRenderer* r = RendererOf(hDC, pManager);
  if (!r || !pstrText) return;
  FontSpec font = pManager ? pManager->GetFontSpec(iFont) : FontSpec();
  // Only measures: the right and bottom of rc are moved to fit the text and nothing is painted, so
  // no device context is needed. The width of rc limits the text only with word breaking;
  // otherwise 0 is passed as the maximum.
  if (uStyle & DT_CALCRECT) {
    int maxWidth = (uStyle & DT_WORDBREAK) ? RectWidth(rc) : 0;
    SIZE sz = r->MeasureText(pstrText, font, uStyle, maxWidth);
    rc.right = rc.left + sz.cx;
    rc.bottom = rc.top + sz.cy;
    return;
  }
  if (!hDC || !*pstrText) return;
  hDC->DrawText(rc, pstrText, Opaque(dwTextColor), iFont, font, uStyle);
}

// Removes tags in braces or angle brackets and turns the n tag into a line break:
// "{b}Hi{/b}{n}you" becomes "Hi", a line break and "you". A bracket that does not start a tag, as
// in "a < b", or that is never closed, is kept as text.
CDuiString CRenderEngine::StripHtml(LPCTSTR text) {
  std::wstring out;
  if (!text) return CDuiString();
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L'{' || *p == L'<') {
      wchar_t close = *p == L'{' ? L'}' : L'>';
      const wchar_t* q = p + 1;
      // A tag is a letter (or '/') followed by anything up to the closing bracket.
      if ((std::iswalpha(static_cast<wint_t>(*q)) || *q == L'/') && std::wcschr(q, close)) {
        if (q[0] == L'n' && q[1] == close) out += L'\n';
        // Stops on the closing bracket itself; the loop's own step then moves past it.
        p = std::wcschr(q, close);
        continue;
      }
    }
    out += *p;
  }
  return CDuiString(out);
}

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                                 RECT* pLinks, CDuiString* sLinks, int& nLinkRects, int iFont, UINT uStyle) {
  (void)pLinks;
  (void)sLinks;
  // Links are not tracked, so the caller is told there are none. The text is drawn in one colour
  // and font once its tags are gone.
  nLinkRects = 0;
  CDuiString plain = StripHtml(pstrText);
  DrawText(hDC, pManager, rc, plain, dwTextColor, iFont, uStyle);
}

// Measures without a width limit and with the same no-prefix flag as DrawText, so an "&" counts
// here as it does when drawn.
SIZE CRenderEngine::GetTextSize(HDC hDC, CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle) {
  IRenderer* r = RendererOf(hDC, pManager);
  if (!r || !pstrText) return SIZE{};
  FontSpec font = pManager ? pManager->GetFontSpec(iFont) : FontSpec();
  return r->MeasureText(pstrText, font, uStyle | DT_NOPREFIX, 0);
}

// Returns false when there is no image name, no manager or no such picture. A picture that is
// found but lies outside the paint area, or has no device context to go to, returns true without
// drawing.
bool CRenderEngine::DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                  TDrawInfo& drawInfo, bool tint, DWORD tintArgb, int tintAlpha) {
  if (drawInfo.sImageName.IsEmpty()) return false;
  if (!pManager) return false;
  const TImageInfo* info = pManager->GetImageEx(drawInfo.sImageName, drawInfo.sResType, drawInfo.dwMask, drawInfo.bHSL);
  if (!info) return false;
  drawInfo.bLoaded = true;
  RECT dest = rcItem;
  const RECT& d = drawInfo.rcDest;
  // An all-zero rectangle means the whole item. Otherwise its edges are offsets from the item's
  // top left corner, cut at the item's right and bottom. For an item from x 10 to 50, offsets 5 to
  // 100 give 15 to 50.
  if (d.left != 0 || d.top != 0 || d.right != 0 || d.bottom != 0) {
    dest.left = rcItem.left + d.left;
    dest.top = rcItem.top + d.top;
    dest.right = rcItem.left + d.right;
    dest.bottom = rcItem.top + d.bottom;
    if (dest.right > rcItem.right) dest.right = rcItem.right;
    if (dest.bottom > rcItem.bottom) dest.bottom = rcItem.bottom;
  }
  RECT clip;
  if (!RectIntersect(&clip, dest, rcPaint)) return true;
  if (!hDC) return true;
  ImageDraw img;
  img.file = info->sFile.str();
  img.dest = dest;
  img.source = drawInfo.rcSource;
  // An empty source means the whole picture. The limits that follow keep a given source within the
  // picture's right and bottom edges.
  if (RectEmpty(img.source)) img.source = MakeRect(0, 0, info->nX, info->nY);
  if (img.source.right > info->nX) img.source.right = info->nX;
  if (img.source.bottom > info->nY) img.source.bottom = info->nY;
  img.corner = drawInfo.rcCorner;
  img.fade = drawInfo.uFade;
  img.hole = drawInfo.bHole;
  img.xtiled = drawInfo.bTiledX;
  img.ytiled = drawInfo.bTiledY;
  img.mask = drawInfo.dwMask;
  img.tint = tint;
  img.tintColor = tintArgb;
  img.tintAlpha = tintAlpha < 0 ? 0 : (tintAlpha > 255 ? 255 : tintAlpha);
  return hDC->DrawImage(img);
}

bool CRenderEngine::DrawImage(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              TDrawInfo& drawInfo) {
  return DrawImageInfo(hDC, pManager, rcItem, rcPaint, drawInfo, false, 0, 0);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    LPCTSTR pStrImage, LPCTSTR pStrModify) {
  if (!pManager || !pStrImage || !*pStrImage) return false;
  // The entry comes from the manager and is passed on by reference, so the loaded mark set while
  // drawing stays on it.
  TDrawInfo* info = pManager->GetDrawInfo(pStrImage, pStrModify);
  return info && DrawImageInfo(hDC, pManager, rcItem, rcPaint, *info, false, 0, 0);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    LPCTSTR pStrImage, DWORD dwColor, int nAlpha, BYTE bFlag) {
  return DrawImageString(hDC, pManager, rcItem, rcPaint, pStrImage, nullptr, dwColor, nAlpha, bFlag);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    LPCTSTR pStrImage, LPCTSTR pStrModify, DWORD dwColor, int nAlpha, BYTE bFlag) {
  if (!pManager || !pStrImage || !*pStrImage) return false;
  TDrawInfo* info = pManager->GetDrawInfo(pStrImage, pStrModify);
  // The flag alone decides on tinting. The colour and alpha are passed along in either case.
  return info && DrawImageInfo(hDC, pManager, rcItem, rcPaint, *info, bFlag != 0, LightWordToArgb(dwColor), nAlpha);
}

void CRenderEngine::DrawPixels(HDC hDC, const RECT& dest, const std::uint32_t* pixels, int width, int height,
                               int stride) {
  if (hDC && pixels && width > 0 && height > 0) hDC->DrawPixels(dest, pixels, width, height, stride);
}

// The low byte becomes red, the next one blue and the third green; the top byte is ignored and
// alpha is 255. For example 0x00112233 gives 0xFF331122.
DWORD CRenderEngine::LightWordToArgb(DWORD word) {
  DWORD r = word & 0xFF;
  DWORD b = (word >> 8) & 0xFF;
  DWORD g = (word >> 16) & 0xFF;
  return 0xFF000000 | (r << 16) | (g << 8) | b;
}

// Picture headers -------------------------------------------------------------------------

static std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
static std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The size in a JPEG's frame header (the first SOFn marker segment); false when the markers
// before it are damaged or the scan comes first.
static bool JpegFrameSize(const unsigned char* b, std::size_t n, SIZE* size) {
  std::size_t at = 2;  // after SOI
  // Four bytes cover a marker and its length field, so both can be read without passing the end of
  // the data.
  while (at + 4 <= n) {
    if (b[at] != 0xFF) return false;
    const unsigned char marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a segment
      at += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false;  // no frame before the data
    // The length is big-endian and counts its own two bytes but not the marker. Less than 2 is
    // thus impossible, and the whole segment must lie within the data.
    const std::size_t length = (std::size_t(b[at + 2]) << 8) | b[at + 3];
    if (length < 2 || at + 2 + length > n) return false;
    // The three codes left out share the range with the frame headers but do not carry a picture
    // size.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Seven bytes hold the length, one precision byte, the height and the width, in that order.
      // Together with the check above, this keeps the reads up to at + 8 within the data.
      if (length < 7) return false;
      size->cy = (b[at + 5] << 8) | b[at + 6];
      size->cx = (b[at + 7] << 8) | b[at + 8];
      return size->cx > 0 && size->cy > 0;  // a height given later in the file is not known here
    }
    // Skips the two marker bytes and the segment, landing on the next marker.
    at += 2 + length;
  }
  return false;
}

// Recognises the format by its first bytes and needs enough of them to reach the size fields: 24
// for PNG, 26 for BMP, 10 for GIF. The size counts only when the result is true, as a rejected one
// may already have been written.
bool ReadImageSize(const unsigned char* h, std::size_t got, SIZE* size) {
  if (!h) return false;
  if (got >= 24 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
    const std::uint32_t w = Be32(h + 16), hgt = Be32(h + 20);
    // The fields are unsigned but LONG is signed, so larger values would turn negative in the
    // cast.
    if (w > 0x7FFFFFFF || hgt > 0x7FFFFFFF) return false;
    size->cx = static_cast<LONG>(w);
    size->cy = static_cast<LONG>(hgt);
    return size->cx > 0 && size->cy > 0;
  }
  if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
    if (Le32(h + 14) == 12) {  // the old core header: 16-bit sizes
      size->cx = h[18] | (h[19] << 8);
      size->cy = static_cast<std::int16_t>(h[20] | (h[21] << 8));
    } else {
      size->cx = static_cast<std::int32_t>(Le32(h + 18));
      size->cy = static_cast<std::int32_t>(Le32(h + 22));
    }
    // INT32_MIN has no positive counterpart, so it is left negative and the next check rejects it.
    if (size->cy < 0 && size->cy != INT32_MIN) size->cy = -size->cy;  // top-down rows
    return size->cx > 0 && size->cy > 0;
  }
  if (got >= 10 && std::memcmp(h, "GIF8", 4) == 0) {
    size->cx = h[6] | (h[7] << 8);
    size->cy = h[8] | (h[9] << 8);
    return size->cx > 0 && size->cy > 0;
  }
  if (got >= 4 && h[0] == 0xFF && h[1] == 0xD8) return JpegFrameSize(h, got, size);
  return false;
}

bool ReadImageFileSize(const std::wstring& path, SIZE* size) {
  std::ifstream in(platform::ToUtf8(path), std::ios::binary);
  if (!in) return false;
  unsigned char h[32] = {};
  in.read(reinterpret_cast<char*>(h), sizeof(h));
  const std::streamsize got = in.gcount();
  // Other formats keep their size within these 32 bytes, so nothing more is read for them.
  if (got < 4 || h[0] != 0xFF || h[1] != 0xD8) return ReadImageSize(h, static_cast<std::size_t>(got), size);
  // A JPEG's frame header may follow long metadata: the file is read up to it, 64 KiB at a time.
  std::vector<unsigned char> bytes(h, h + got);
  // Each round appends a chunk and parses again from the start. A short read at the end of the
  // file ends the loop, and the limit of 1024 chunks caps the data read at about 64 MiB.
  for (int chunk = 0; chunk < 1024 && in; ++chunk) {
    const std::size_t had = bytes.size();
    bytes.resize(had + (1 << 16));
    in.read(reinterpret_cast<char*>(bytes.data() + had), 1 << 16);
    // Cuts the buffer to the bytes really read, so the parser never takes the zero padding for
    // file data.
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    if (ReadImageSize(bytes.data(), bytes.size(), size)) return true;
  }
  // A JPEG shorter than 32 bytes has already ended the stream, so the loop does not run and this
  // call is its only check.
  return ReadImageSize(bytes.data(), bytes.size(), size);
}

}  // namespace DuiLib
