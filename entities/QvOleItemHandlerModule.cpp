#include "entities/QvOleItemHandlerModule.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiMetafile.h"
#include "runtime/QvError.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

QvOleItemHandlerModule* g_oleModule = nullptr;

void makeHandler(QvRxObjectPtr* result)
{
  *result = QvRxObjectPtr::attachRaw(QvRxObjectImpl<QvOleItemHandlerModule::Handler>::createRaw());
}

// The descriptor of the handler class; eNotInitializedYet while it is not registered.
QvSmartPtr<QvRxClass> handlerClass()
{
  QvRxDictionary* classes = classDictionaryIfRunning();
  QvSmartPtr<QvRxClass> found;
  if (classes)
    found = QvSmartPtr<QvRxClass>(classes->itemByName(QvString(u"QvOleItemHandler")));
  if (!found)
    raiseError(eNotInitializedYet);
  return found;
}

// Draws the packed device-independent bitmap stretched onto the box; a header that
// asks for more bytes than there are, or a form not drawn here, draws nothing.
void drawPackedDib(HDC dc, const RECT& box, const std::vector<std::uint8_t>& dib)
{
  BITMAPINFOHEADER header;
  if (dib.size() < sizeof header)
    return;
  std::memcpy(&header, dib.data(), sizeof header);
  const std::uint32_t depth = header.biBitCount;
  if (header.biSize < sizeof header || header.biSize > dib.size() || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<LONG>::min() || header.biPlanes != 1 || header.biCompression != BI_RGB ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32))
    return;
  const std::uint64_t colors = header.biClrUsed ? header.biClrUsed : depth <= 8 ? 1u << depth : 0u;
  const std::uint64_t bitsOffset = header.biSize + colors * 4;
  const std::uint64_t rowBytes = (std::uint64_t(header.biWidth) * depth + 31) / 32 * 4;
  const std::uint64_t rows = std::uint64_t(header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight);
  if (colors > 256 || bitsOffset > dib.size() || rowBytes * rows > dib.size() - bitsOffset)
    return;
  StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, int(header.biWidth),
                int(rows), dib.data() + bitsOffset, reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS,
                SRCCOPY);
}

} // namespace

QvOleItemHandlerModule::Handler::Handler()
    : m_module(g_oleModule)
{
  if (m_module)
    m_module->retain();
}

QvOleItemHandlerModule::Handler::~Handler()
{
  if (m_module)
    m_module->releaseRef();
}

void QvOleItemHandlerModule::Handler::readStorage(std::uint32_t count, QvOleBlockReader& in)
{
  const std::uint8_t* bytes = in.take(count);
  m_storage.assign(bytes, bytes + count);
  m_presentation.reset();
}

const QvOlePresentation& QvOleItemHandlerModule::Handler::presentation() const
{
  if (!m_presentation) {
    try {
      m_presentation = readOlePresentation(m_storage.data(), m_storage.size());
    }
    catch (const QvError&) {
      m_presentation = QvOlePresentation();
    }
  }
  return *m_presentation;
}

void QvOleItemHandlerModule::Handler::drawIntoDc(QvGiCommonDraw*, HDC dc, const RECT& rect) const
{
  const QvOlePresentation& picture = presentation();
  if (picture.kind == QvOlePresentation::None || picture.data.empty())
    return;
  const RECT box{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                 std::max(rect.top, rect.bottom)};
  // The picture draws on the window's colour, as an object draws itself.
  const HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &box, paper);
  DeleteObject(paper);
  if (picture.kind == QvOlePresentation::Dib) {
    drawPackedDib(dc, box, picture.data);
    return;
  }
  const UINT size = UINT(picture.data.size());
  HENHMETAFILE metafile = 0;
  if (picture.kind == QvOlePresentation::Metafile) {
    const METAFILEPICT frame{MM_ANISOTROPIC, picture.width, picture.height, 0};
    metafile = SetWinMetaFileBits(size, picture.data.data(), 0, &frame);
  }
  else {
    metafile = SetEnhMetaFileBits(size, picture.data.data());
  }
  if (!metafile)
    return;
  PlayEnhMetaFile(dc, metafile, &box);
  DeleteEnhMetaFile(metafile);
}

void QvOleItemHandlerModule::startModule()
{
  QvSmartPtr<QvRxClass> descriptor = handlerClass();
  g_oleModule = this;
  m_handlerClass = descriptor;
  m_previousCreator = descriptor->constructorRoutine();
  m_classModule = descriptor->owningModule();
  if (m_classModule)
    m_classModule->retain();
  descriptor->setConstructorRoutine(&makeHandler);
}

void QvOleItemHandlerModule::stopModule()
{
  if (m_handlerClass) {
    if (m_handlerClass->constructorRoutine() == &makeHandler)
      m_handlerClass->setConstructorRoutine(m_previousCreator);
    m_handlerClass = nullptr;
  }
  if (m_classModule)
    m_classModule->releaseRef();
  m_classModule = nullptr;
  m_previousCreator = nullptr;
  if (g_oleModule == this)
    g_oleModule = nullptr;
}

QvOleItemHandlerModule* oleItemHandlerModule()
{
  return g_oleModule;
}
