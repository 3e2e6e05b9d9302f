#pragma once
#include "runtime/QvString.h"

class QvDbDatabase;

// The tie of one file name an object stores (an image file, a font, a referenced
// drawing) to its database's list of file dependencies under the link's feature: the
// link counts one use of its (feature, file name) entry while the object is live.
class FileDependencyLink
{
public:
  explicit FileDependencyLink(const QvString& feature)
      : m_feature(feature)
  {
  }

  const QvString& fileName() const { return m_fileName; }
  // Takes the name. With updateList and a database the use moves from the entry of the
  // old name to that of the new one; without them only the name changes, and a link not
  // yet counted is counted when its object first closes.
  void changeFileName(const QvString& name, QvDbDatabase* database, bool updateList);
  // Counts the use once; nothing for an empty name.
  void registerOnce(QvDbDatabase* database);
  // An erased object gives its use back, an unerased one takes it again.
  void followEraseState(bool erased, QvDbDatabase* database);

private:
  bool m_registered = false;
  QvString m_fileName;
  QvString m_feature;
};
