#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <vector>

class QvDbDatabase;
class QvDbDxfFiler;
class QvDbLayerTableRecord;
class QvDbObject;
class QvLyExpression;

// A named filter of the layer list: a filter of an expression (kept, not evaluated: it
// passes no layer) with child filters, in a tree under a root. The tree is kept in
// xrecords under the layer table (QvLyLayerFilterManager).
class QvLyLayerFilter : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvLyLayerFilter);

  QvLyLayerFilter() = default;
  explicit QvLyLayerFilter(const QvString& name)
      : m_name(name)
  {
  }

  const QvString& filterName() const { return m_name; }
  // Refuses (false, nothing changed) a name with "$", "#" or "*" in it.
  bool setFilterName(const QvString& name);
  virtual bool canRename() const { return true; }
  QvLyLayerFilter* parentFilter() const { return m_parent; }
  const std::vector<QvSmartPtr<QvLyLayerFilter>>& children() const { return m_children; }
  // Appends the filter and makes this its parent; neither duplicates nor cycles are checked.
  void appendChild(QvLyLayerFilter* filter);
  // Removes the first child that is the filter; its parent stays as it was.
  void removeChild(const QvLyLayerFilter* filter);
  virtual bool isBuiltIn() const { return false; }
  virtual bool canRemove() const { return true; }
  virtual bool isLayerIdFilter() const { return false; }
  virtual bool passes(const QvDbLayerTableRecord* layer) const { return false; }
  const QvString& expression() const { return m_expression; }
  void setExpression(const QvString& text) { m_expression = text; }
  // Expressions are kept as text and never parsed: none.
  virtual const QvLyExpression* parsedExpression() const { return nullptr; }
  virtual bool canHoldChildren() const { return true; }
  virtual bool isPlaceholderFilter() const { return false; }
  // Only the filter itself is the same filter, whatever the other's name and contents.
  virtual bool isSameFilter(const QvLyLayerFilter* other) const { return other == this; }

  // The stored fields after the class name: 90 1, 300 the name, then 301 the expression.
  virtual int loadFields(QvDbDxfFiler* filer);
  virtual void saveFields(QvDbDxfFiler* filer) const;

private:
  QvString m_name;
  QvLyLayerFilter* m_parent = nullptr;
  std::vector<QvSmartPtr<QvLyLayerFilter>> m_children;
  QvString m_expression;
};

// The root of every tree, "All": passes every layer.
class QvLyRootFilter : public QvLyLayerFilter
{
  QV_DECLARE_MEMBERS(QvLyRootFilter);

  QvLyRootFilter()
      : QvLyLayerFilter(u"All")
  {
  }
  bool canRename() const override { return false; }
  bool isBuiltIn() const override { return true; }
  bool canRemove() const override { return false; }
  bool passes(const QvDbLayerTableRecord*) const override { return true; }
};

// "All Used Layers": passes the layers in use.
class QvLyInUseFilter : public QvLyLayerFilter
{
  QV_DECLARE_MEMBERS(QvLyInUseFilter);

  QvLyInUseFilter()
      : QvLyLayerFilter(u"All Used Layers")
  {
  }
  bool canRename() const override { return false; }
  bool isBuiltIn() const override { return true; }
  bool canRemove() const override { return false; }
  bool passes(const QvDbLayerTableRecord* layer) const override;
};

// A group of layers named by id.
class QvLyLayerGroup : public QvLyLayerFilter
{
  QV_DECLARE_MEMBERS(QvLyLayerGroup);

  bool isLayerIdFilter() const override { return true; }
  bool passes(const QvDbLayerTableRecord* layer) const override;
  void addLayerId(const QvDbObjectId& id) { m_layerIds.append(id); }
  // Removes the first equal id.
  void removeLayerId(const QvDbObjectId& id);
  const QvArray<QvDbObjectId>& layerIds() const { return m_layerIds; }

  // After the name, one 330 per layer id instead of the expression.
  int loadFields(QvDbDxfFiler* filer) override;
  void saveFields(QvDbDxfFiler* filer) const override;

private:
  QvArray<QvDbObjectId> m_layerIds;
};

// Loads and saves a drawing's layer filter tree.
class QvLyLayerFilterManager : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvLyLayerFilterManager);

  // A new tree: the root, "All Used Layers" as its first child, then the stored
  // filters; the current filter is the stored one marked so, else the root.
  virtual int loadFilters(QvSmartPtr<QvLyLayerFilter>& root, QvSmartPtr<QvLyLayerFilter>& current) = 0;
  // Replaces the stored tree by the root's children, built-in filters left out.
  virtual void saveFilters(const QvLyLayerFilter* root, const QvLyLayerFilter* current) = 0;
};

// The manager of one database's tree, kept in "ACLYDICTIONARY" dictionaries of xrecords:
// one under the layer table's extension dictionary for the root's children, and one under
// each xrecord's extension dictionary for that filter's children. Trees deeper than
// kMaxDepth, or that contain their own xrecords, fail with eInvalidInput.
class QvLyLayerFilterManagerImpl : public QvLyLayerFilterManager
{
  QV_DECLARE_MEMBERS(QvLyLayerFilterManagerImpl);

  static constexpr int kMaxDepth = 64;

  void setDatabase(QvDbDatabase* database) { m_database = database; }
  int loadFilters(QvSmartPtr<QvLyLayerFilter>& root, QvSmartPtr<QvLyLayerFilter>& current) override;
  void saveFilters(const QvLyLayerFilter* root, const QvLyLayerFilter* current) override;

private:
  int loadChildren(QvLyLayerFilter* parent, const QvDbObject* owner, QvSmartPtr<QvLyLayerFilter>& current,
                   std::vector<QvDbObjectId>& path);
  void saveChildren(const QvLyLayerFilter* parent, QvDbObject* owner, const QvLyLayerFilter* current, int depth);

  QvDbDatabase* m_database = nullptr;
};
