#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

class QvDbObject;

// One hyperlink of an object: its address (name), a description, a location inside the
// target and flags.
class QvDbHyperlink
{
public:
  QvString name() const { return m_name; }
  void setName(const QvString& name) { m_name = name; }
  QvString description() const { return m_description; }
  void setDescription(const QvString& description) { m_description = description; }
  QvString subLocation() const { return m_subLocation; }
  void setSubLocation(const QvString& subLocation) { m_subLocation = subLocation; }
  std::int32_t flags() const { return m_flags; }
  void setFlags(std::int32_t flags) { m_flags = flags; }
  // The description; without one, the name and " - " and the sub-location, or the name.
  QvString getDisplayString() const;

private:
  QvString m_name;
  QvString m_description;
  QvString m_subLocation;
  std::int32_t m_flags = 0;
};

// The hyperlinks of an object, in order. Index errors throw QvError_InvalidIndex.
class QvDbHyperlinkCollection
{
public:
  void addHead(const QvString& name, const QvString& description, const QvString& subLocation);
  void addTail(const QvString& name, const QvString& description, const QvString& subLocation);
  // Before the item of the index; at the count appends; beyond it does nothing.
  void addAt(std::size_t index, const QvString& name, const QvString& description, const QvString& subLocation);
  void removeHead();
  void removeTail();
  void removeAt(std::size_t index);
  std::size_t count() const { return m_items.size(); }
  // The item itself: changes through it stay in the collection.
  QvDbHyperlink& item(std::size_t index);
  const QvDbHyperlink& item(std::size_t index) const;

private:
  std::vector<QvDbHyperlink> m_items;
};

// The hyperlinks of entities and fields, kept in their extended data under "PE_URL":
// per hyperlink a 1000 name, then, when it has a description, 1002 "{", 1000 description,
// 1000 sub-location (when it has one too) and 1002 "}". Reading also takes a nested
// flags group (1002 "{", an integer, 1002 "}") before the closing brace; a block that
// breaks this layout ends the reading where it breaks, keeping the hyperlinks before.
// Attached to the entity and field classes as their protocol extension.
class QvDbEntityHyperlinkPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbEntityHyperlinkPE);

public:
  // The object's hyperlinks (at most the first with oneOnly), under read access.
  virtual QvDbHyperlinkCollection getHyperlinkCollection(const QvDbObject* object, bool oneOnly) const;
  // Those of the objects in turn, each opened for read (null and erased ids throw); with
  // oneOnly up to the first object that has one.
  virtual QvDbHyperlinkCollection getHyperlinkCollection(const std::vector<QvDbObjectId>& ids, bool oneOnly) const;
  // Under write access: registers "PE_URL" in the object's database and makes the
  // collection its "PE_URL" extended data; an empty collection removes them.
  virtual void setHyperlinkCollection(QvDbObject* object, const QvDbHyperlinkCollection& collection) const;
  virtual std::size_t getHyperlinkCount(const QvDbObject* object) const;
  virtual std::size_t getHyperlinkCount(const std::vector<QvDbObjectId>& ids) const;
  // Whether the first hyperlink of the object reads.
  virtual bool hasHyperlink(const QvDbObject* object) const;
  virtual bool hasHyperlink(const std::vector<QvDbObjectId>& ids) const;
};

// Registers the class and attaches its instance to the entity and field classes; the
// reverse at shut-down.
void startHyperlinkExtension();
void stopHyperlinkExtension();
