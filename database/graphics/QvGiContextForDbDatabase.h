#pragma once
#include "graphics/gi/QvGiContext.h"

// The drawing context over a database, which it holds with a reference while bound. It
// never asks to abort.
class QvGiContextForDbDatabase : public QvGiContext
{
  QV_DECLARE_MEMBERS(QvGiContextForDbDatabase);

  QvGiContextForDbDatabase() = default;
  ~QvGiContextForDbDatabase() override;
  QvGiContextForDbDatabase(const QvGiContextForDbDatabase&) = delete;
  QvGiContextForDbDatabase& operator=(const QvGiContextForDbDatabase&) = delete;

  // Null unbinds.
  void bindDatabase(QvDbDatabase* database);
  QvDbDatabase* database() const override { return m_database; }
  // Opens the object of the id for read; null for a null id or one that cannot be had,
  // QvError_NotThatKindOfClass for an object that is not drawable.
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const override;
  // The host's LWDEFAULT; 0 without a database.
  std::int32_t defaultLineweight() const override;

private:
  QvDbDatabase* m_database = nullptr;
};
