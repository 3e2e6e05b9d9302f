#include "objects/styles/QvDbMlineStyle.h"

#include "database/classes/QvDbClassTable.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvSymbolNames.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbMlineStyle, QvDbObject, 73)
QV_DEFINE_DB_FACTORY(QvDbMlineStyle, QvDbMlineStyleImpl)

namespace {

constexpr int kMaxNameLength = 32;
constexpr int kMaxElements = 16;

}

bool isValidMlineStyleName(const QvString& name)
{
  const SymbolNameCursor cursor(name);
  return cursor.charCount() < kMaxNameLength && cursor.positionOf(u' ') < 0;
}

QvSmartPtr<QvDbMlineStyle> makeStandardMlineStyle(const QvDbObjectId& linetypeId)
{
  QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::makeObject();
  style->setStyleName(kStandardName);
  style->appendElement(0.5, QvCmColor(), linetypeId);
  style->appendElement(-0.5, QvCmColor(), linetypeId);
  return style;
}

int QvDbMlineStyleImpl::addElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId)
{
  elements.append(MlineStyleElement{color, linetypeId, offset});
  return int(elements.length()) - 1;
}

QvString QvDbMlineStyle::styleName() const
{
  requireReadAccess();
  return mlineStyleImpl()->name;
}

void QvDbMlineStyle::setStyleName(const QvString& name)
{
  if (!isValidMlineStyleName(name))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  mlineStyleImpl()->name = name;
}

int QvDbMlineStyle::elementCount() const
{
  requireReadAccess();
  return int(mlineStyleImpl()->elements.length());
}

MlineStyleElement QvDbMlineStyle::elementAt(int index) const
{
  requireReadAccess();
  const QvArray<MlineStyleElement>& elements = mlineStyleImpl()->elements;
  if (index < 0 || std::uint32_t(index) >= elements.length())
    throw QvError_InvalidIndex();
  return elements[std::uint32_t(index)];
}

int QvDbMlineStyle::appendElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId)
{
  requireWriteAccess();
  if (elementCount() >= kMaxElements)
    return -1;
  return mlineStyleImpl()->addElement(offset, color, linetypeId);
}
