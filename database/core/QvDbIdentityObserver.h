#pragma once

class QvDbDwgFiler;
class QvDbObject;

// Kept by an object's implementation when its class must follow hand-overs of its
// identity: told when the object receives an identity, it writes into the undo record
// of the hand-over what it needs to give the identity back, and replays it.
class QvDbIdentityObserver
{
public:
  virtual ~QvDbIdentityObserver() = default;

  virtual void identityReceived(QvDbObject* object, QvDbObject* formerHolder) = 0;
  virtual void writeIdentityUndo(QvDbDwgFiler* filer) const = 0;
  virtual void replayIdentityUndo(QvDbDwgFiler* filer) = 0;
};
