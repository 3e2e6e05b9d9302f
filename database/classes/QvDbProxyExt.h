#pragma once
#include "database/classes/QvProxyStuff.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

class QvDbObject;

// The protocol extension through which callers read what a proxy keeps about the class
// it stands for. Each operation takes the proxy, open for read, of the class the
// extension is attached to.
class QvDbProxyExt : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbProxyExt);

  // The proxy flags of the kept class; 0 without one.
  virtual std::uint32_t proxyFlags(const QvDbObject* proxy) const = 0;
  // The kept class's name, DXF name and application name; empty without one.
  virtual QvString originalClassName(const QvDbObject* proxy) const = 0;
  virtual QvString originalDxfName(const QvDbObject* proxy) const = 0;
  virtual QvString applicationDescription(const QvDbObject* proxy) const = 0;
  // A copy of the proxy's kept references with their kinds.
  virtual std::vector<QvProxyReference> references(const QvDbObject* proxy) const = 0;
  // The kept class itself; null without one. Setting it is for a proxy not yet filled,
  // as undo remakes one.
  virtual QvRxClass* keptClass(const QvDbObject* proxy) const = 0;
  virtual void setKeptClass(QvDbObject* proxy, QvRxClass* keptClass) const = 0;
};

// The class a drawing lists for the object: for a proxy the class it stands for, else
// the object's own class. A proxy is made resident before its data names the class (a
// loader reads into resident objects): until then it lists none.
QvRxClass* listedClassOf(const QvDbObject* object);

// Attaches the extension to the proxy entity and proxy object classes, and takes it off.
void attachProxyExtensions();
void detachProxyExtensions();
