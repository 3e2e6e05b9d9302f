#pragma once
#include "database/core/QvDbFilerController.h"

// The controller that writes a whole DXF file. Only its class and its list of owned
// objects still to be written are part of the toolkit: the file filers append to the
// list every owned object they write a reference to.
class QvDbDxfWriter : public QvDbFilerController
{
  QV_DECLARE_MEMBERS(QvDbDxfWriter);

  void appendObjectToWrite(const QvDbObjectId& id) { m_objectsToWrite.append(id); }
  const QvArray<QvDbObjectId>& objectsToWrite() const { return m_objectsToWrite; }

private:
  QvArray<QvDbObjectId> m_objectsToWrite;
};
