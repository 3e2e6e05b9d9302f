#pragma once
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

class QvDbField;

// What fields evaluate through. None is supplied here: fields show their stored texts.
class QvFdFieldEvaluator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFdFieldEvaluator);
};

// A source of evaluators, asked by the engine for the one of an evaluator id.
class QvFdFieldEvaluatorLoader : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFdFieldEvaluatorLoader);

  virtual QvFdFieldEvaluator* getEvaluator(const QvString& evaluatorId) = 0;
  virtual QvFdFieldEvaluator* findEvaluator(QvDbField* field, const QvString& evaluatorId) = 0;
};

class QvFdFieldReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFdFieldReactor);
};

class QvFdFieldResult : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFdFieldResult);
};

// The registry of evaluator loaders and field reactors ("FieldEngine" of the system
// registry). It holds no references: a loader or reactor unregisters itself before it goes.
class QvFdFieldEngine : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFdFieldEngine);

  // The engine of the system registry; null while the database module is not started.
  static QvSmartPtr<QvFdFieldEngine> current();

  // Appends the loader unless it is listed.
  void registerLoader(QvFdFieldEvaluatorLoader* loader);
  void unregisterLoader(QvFdFieldEvaluatorLoader* loader);
  std::uint32_t loaderCount() const { return std::uint32_t(m_loaders.size()); }
  // Null past the end.
  QvFdFieldEvaluatorLoader* loaderAt(std::uint32_t index) const;
  // The first evaluator a loader gives, asked in registration order; null when none does.
  QvFdFieldEvaluator* findEvaluator(const QvString& evaluatorId) const;
  // The same for a field, through the loaders' second operation.
  QvFdFieldEvaluator* findEvaluatorFor(QvDbField* field, const QvString& evaluatorId) const;
  void registerReactor(QvFdFieldReactor* reactor);
  void unregisterReactor(QvFdFieldReactor* reactor);
  std::uint32_t reactorCount() const { return std::uint32_t(m_reactors.size()); }

private:
  std::vector<QvFdFieldEvaluatorLoader*> m_loaders;
  std::vector<QvFdFieldReactor*> m_reactors;
};

// The engine's classes, then one engine under "FieldEngine" in the system registry. At
// shut-down the engine leaves the registry first (a missing one is no error), and the
// classes go later.
void startFieldEngine();
void withdrawFieldEngine();
void stopFieldEngine();
