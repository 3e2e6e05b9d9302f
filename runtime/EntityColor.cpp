#include "runtime/EntityColor.h"

#include "runtime/QvColorTable.h"
#include "runtime/QvError.h"

void EntityColor::assignMethod(std::uint8_t method)
{
  switch (method) {
  case kColorByLayer:
  case kColorByBlock:
  case kColorByColor:
  case kColorNone:
    m_word = std::uint32_t(method) << 24;
    break;
  case kColorByACI:
    m_word = std::uint32_t(kColorByACI) << 24 | (m_word & 0xFFFF);
    break;
  case kColorForeground:
    m_word = std::uint32_t(kColorByACI) << 24 | kColorIndexForeground;
    break;
  default:
    throw QvError(eInvalidInput);
  }
}

void EntityColor::assignIndex(int index)
{
  if (index < 0 || index > kColorIndexNone)
    throw QvError(eInvalidInput);
  m_word = 0;
  if (index == kColorIndexByBlock) {
    assignMethod(kColorByBlock);
  }
  else if (index == kColorIndexByLayer) {
    assignMethod(kColorByLayer);
  }
  else {
    assignMethod(kColorByACI);
    m_word |= std::uint32_t(index);
  }
}

void EntityColor::setFrom(const EntityColor& other)
{
  EntityColor result(m_word);
  const std::uint8_t method = other.colorMethod();
  result.assignMethod(method);
  if (method == kColorByACI)
    result.assignIndex(other.toIndexed());
  else if (method == kColorByColor)
    result.m_word |= other.m_word & 0xFFFFFF;
  m_word = result.m_word;
}

std::int16_t EntityColor::toIndexed() const
{
  switch (colorMethod()) {
  case kColorByLayer:
    return kColorIndexByLayer;
  case kColorByColor:
    return std::int16_t(nearestColorIndex(red(), green(), blue()));
  case kColorByACI:
    return std::int16_t(m_word & 0xFFFF);
  case kColorForeground:
    return kColorIndexForeground;
  case kColorNone:
    return kColorIndexNone;
  default:
    return kColorIndexByBlock;
  }
}
