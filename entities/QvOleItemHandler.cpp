#include "entities/QvOleItemHandler.h"

#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRuntime.h"

#include <cstring>

namespace {

void makeThroughModule(QvRxObjectPtr* result);

}

QV_DEFINE_MEMBERS_WITH(QvOleItemHandler, QvGiSelfGdiDrawable, u"QvOleItemHandler", &makeThroughModule,
                       QvClassFilingData{})
QV_DEFINE_MEMBERS_WITH(QvOleItemHandlerBase, QvOleItemHandler, u"QvOleItemHandlerBase", nullptr, QvClassFilingData{})

namespace {

// The module's handler when the module "QvOleItemHandler" runs and has put its own
// creator in place; else the simplest handler.
void makeThroughModule(QvRxObjectPtr* result)
{
  const QvSmartPtr<QvRxModule> module = moduleRegistry()->obtainModule(QvString(u"QvOleItemHandler"), true);
  QvRxClass* descriptor = QvOleItemHandler::classDescriptor();
  if (module && descriptor && descriptor->constructorRoutine() != &makeThroughModule) {
    *result = QvSmartPtr<QvOleItemHandler>(descriptor->instantiate());
    return;
  }
  *result = QvRxObjectPtr::attachRaw(QvRxObjectImpl<QvOleItemSimplestHandler>::createRaw());
}

}

// ---- Block bytes ----

const std::uint8_t* QvOleBlockReader::take(std::size_t count)
{
  if (count > left())
    throw QvError(m_pastEndCode);
  const std::uint8_t* at = m_bytes + m_position;
  m_position += count;
  return at;
}

std::uint16_t QvOleBlockReader::word()
{
  const std::uint8_t* p = take(2);
  return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t QvOleBlockReader::dword()
{
  const std::uint8_t* p = take(4);
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

double QvOleBlockReader::real()
{
  const std::uint8_t* p = take(8);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = bits << 8 | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void QvOleBlockWriter::word(std::uint16_t value)
{
  byte(std::uint8_t(value));
  byte(std::uint8_t(value >> 8));
}

void QvOleBlockWriter::dword(std::uint32_t value)
{
  word(std::uint16_t(value));
  word(std::uint16_t(value >> 16));
}

void QvOleBlockWriter::real(double value)
{
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  dword(std::uint32_t(bits));
  dword(std::uint32_t(bits >> 32));
}

// ---- Handlers ----

QvSmartPtr<QvOleItemHandler> QvOleItemHandler::makeHandler()
{
  return makeThroughClass();
}

void QvOleItemHandlerBase::readItem(QvOleBlockReader& in)
{
  m_headerWord1 = in.dword();
  m_itemNumber = in.dword();
  m_headerWord3 = in.dword();
  m_headerShort = in.word();
  m_aspect = in.dword();
  const std::uint32_t size = in.dword();
  // Checked before the handler makes room for the document.
  if (size > in.left())
    throw QvError(in.pastEndCode());
  readStorage(size, in);
}

void QvOleItemHandlerBase::writeItem(QvOleBlockWriter& out) const
{
  out.dword(m_headerWord1);
  out.dword(m_itemNumber);
  out.dword(m_headerWord3);
  out.word(m_headerShort);
  out.dword(m_aspect);
  out.dword(storageSize());
  writeStorage(out);
}

void QvOleItemSimplestHandler::readStorage(std::uint32_t count, QvOleBlockReader& in)
{
  const std::uint8_t* bytes = in.take(count);
  m_storage.assign(bytes, bytes + count);
}
