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
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const override;

private:
  QvDbDatabase* m_database = nullptr;
};
